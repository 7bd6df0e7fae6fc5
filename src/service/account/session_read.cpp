#include "src/service/account/session_read.h"

#include <thread>

namespace kivora::account {

std::shared_ptr<SessionRead> SessionRead::start(std::shared_ptr<host::shell::SessionStore> store,
                                                std::chrono::milliseconds wait) {
  auto read = std::make_shared<SessionRead>();
  // Detached: a store that never answers must not hold up the program's end either. The
  // thread keeps what it touches alive.
  std::thread([read, store = std::move(store)] { read->read(*store); }).detach();
  std::unique_lock lock(read->mutex_);
  if (!read->answered_.wait_for(lock, wait, [&] { return read->answer_.has_value(); })) read->waited_out_ = true;
  return read;
}

void SessionRead::read(host::shell::SessionStore& store) {
  Answer answer = store.read();
  std::function<void()> handler;
  {
    std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
    if (waited_out_) handler = std::move(late_handler_);
  }
  answered_.notify_all();
  if (handler) handler();
}

std::optional<SessionRead::Answer> SessionRead::answer() const {
  std::lock_guard lock(mutex_);
  return answer_;
}

void SessionRead::on_late_answer(std::function<void()> handler) {
  {
    std::lock_guard lock(mutex_);
    if (!waited_out_) return;
    if (!answer_) {
      late_handler_ = std::move(handler);
      return;
    }
  }
  handler();
}

}  // namespace kivora::account
