/*
 * Runs work on a thread that serves its own GLib context; callers block on a promise until the
 * loop has executed their job.
 */
#include "host/shell/glib_thread.h"

#include <glib.h>

#include <future>

namespace host::shell {

namespace {

struct Job {
  const std::function<void()>* work;
  std::promise<void> done;
};

gboolean run_job(gpointer data) {
  auto* job = static_cast<Job*>(data);
  (*job->work)();
  job->done.set_value();
  return G_SOURCE_REMOVE;
}

gboolean quit_loop(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

GlibThread::GlibThread()
    : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)), thread_([this] {
        g_main_context_push_thread_default(context_);
        g_main_loop_run(loop_);
        g_main_context_pop_thread_default(context_);
      }) {}

GlibThread::~GlibThread() {
  // Queued, the quit takes effect even if the loop has not started yet. The join must precede the
  // unrefs, because the thread uses both objects.
  g_main_context_invoke(context_, quit_loop, loop_);
  thread_.join();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

void GlibThread::run(const std::function<void()>& work) {
  // May live on the stack, since this call waits until the job is done.
  Job job{&work, {}};
  std::future<void> done = job.done.get_future();
  g_main_context_invoke(context_, run_job, &job);
  done.wait();
}

}  // namespace host::shell
