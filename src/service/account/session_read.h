#pragma once

// The session token kept between runs, asked of the session store on a thread of its own. A
// keyring that does not answer (a session bus left behind by an X session that died, where
// the Secret Service call runs into D-Bus's 25-second time-out) must not hold up the start:
// the program goes on signed out and takes the session up when the answer comes.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "host/shell/session_store.h"

namespace kivora::account {

class SessionRead {
 public:
  using Answer = std::optional<std::string>;

  // Starts reading and waits at most `wait` for the answer.
  static std::shared_ptr<SessionRead> start(std::shared_ptr<host::shell::SessionStore> store,
                                            std::chrono::milliseconds wait);

  // What the store answered, once it has.
  std::optional<Answer> answer() const;

  // Runs `handler` once on the reading thread when the answer comes after the wait, or at once
  // when it already has; never when the answer came within the wait.
  void on_late_answer(std::function<void()> handler);

 private:
  void read(host::shell::SessionStore& store);

  mutable std::mutex mutex_;
  std::condition_variable answered_;
  std::optional<Answer> answer_;
  bool waited_out_ = false;
  std::function<void()> late_handler_;
};

}  // namespace kivora::account
