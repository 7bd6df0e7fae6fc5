#pragma once

#include <functional>
#include <memory>
#include <thread>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace host::shell {

// A thread that runs a GLib main loop on a context of its own (never the default one), so
// that what is attached there (D-Bus signal handlers, exported objects) is served by it and
// by nothing else.
class GlibThread {
 public:
  GlibThread();
  // Ends the loop and joins the thread; sources still queued there are dropped.
  ~GlibThread();
  GlibThread(const GlibThread&) = delete;
  GlibThread& operator=(const GlibThread&) = delete;

  // Runs `work` on the thread, with the thread's context as the thread-default one, and
  // waits for it. Never call it from the thread itself.
  void run(const std::function<void()>& work);

 private:
  GMainContext* context_;
  GMainLoop* loop_;
  std::thread thread_;
};

}  // namespace host::shell
