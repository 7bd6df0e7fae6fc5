#pragma once

#include <cstddef>
#include <deque>

namespace flexbox {

// Buffers a layout algorithm fills on every run, kept for the whole layout so that a run
// reuses the room an earlier run allocated instead of asking the heap again. Runs nest (a
// parent's run sizes its children while its own buffers are in use), so each level of
// nesting has buffers of its own. `T` has a clear() that keeps its capacity.
template <class T>
class ScratchStack {
 public:
  // The buffers of one run, cleared, until the run ends.
  class Lease {
   public:
    explicit Lease(ScratchStack& stack) : stack_(stack), buffers_(stack.push()) {}
    ~Lease() { --stack_.depth_; }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    T& operator*() const { return buffers_; }

   private:
    ScratchStack& stack_;
    T& buffers_;
  };

 private:
  T& push() {
    if (depth_ == levels_.size()) levels_.emplace_back();
    T& buffers = levels_[depth_++];
    buffers.clear();
    return buffers;
  }

  // A deque keeps the outer runs' buffers in place when a deeper level is added.
  std::deque<T> levels_;
  size_t depth_ = 0;
};

}  // namespace flexbox
