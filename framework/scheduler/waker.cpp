/*
 * Builds the raw waker whose clone yields the same again and whose other operations do nothing.
 */
#include "framework/scheduler/waker.h"

namespace brix {

RawWaker Waker::noop_raw() {
  static constexpr WakerVTable vtable{
      [](void*) { return RawWaker{nullptr, &vtable}; },
      [](void*) {},
      [](void*) {},
      [](void*) {},
  };
  return RawWaker{nullptr, &vtable};
}

}  // namespace brix
