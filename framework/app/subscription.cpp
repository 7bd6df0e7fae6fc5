#include "framework/app/subscription.h"

namespace brix {

Subscription& Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    unsubscribe();
    unsubscribe_ = std::move(other.unsubscribe_);
  }
  return *this;
}

void Subscription::unsubscribe() {
  if (!unsubscribe_) return;
  base::UniqueFunction<void()> run = std::move(unsubscribe_);
  unsubscribe_ = nullptr;
  run();
}

}  // namespace brix
