#include "framework/support/shared_string.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>

namespace brix {

namespace {

// A heap text is one allocation: this header, then the bytes. Its strong count is the only
// count: nothing holds a heap text weakly.
struct HeapHeader {
  std::atomic<uint32_t> strong;
};

constexpr size_t kHeaderSize = 8;
static_assert(sizeof(HeapHeader) <= kHeaderSize);

HeapHeader* header_of(const char* data) {
  return std::launder(reinterpret_cast<HeapHeader*>(const_cast<char*>(data) - kHeaderSize));
}

}  // namespace

SharedString::SharedString(std::string_view text) {
  if (text.size() <= kInlineCapacity) {
    if (!text.empty()) std::memcpy(bytes_, text.data(), text.size());
    bytes_[kTagByte] = static_cast<char>(text.size());
    return;
  }
  std::byte* block = std::allocator<std::byte>().allocate(kHeaderSize + text.size());
  ::new (block) HeapHeader{1};
  char* data = reinterpret_cast<char*>(block + kHeaderSize);
  std::memcpy(data, text.data(), text.size());
  set_outline(data, text.size(), kHeapTag);
}

SharedString::SharedString(const SharedString& other) noexcept {
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  retain();
}

SharedString::SharedString(SharedString&& other) noexcept {
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  other.bytes_[kTagByte] = 0;
}

SharedString& SharedString::operator=(const SharedString& other) noexcept {
  if (this != &other) {
    other.retain();
    release();
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  }
  return *this;
}

SharedString& SharedString::operator=(SharedString&& other) noexcept {
  if (this != &other) {
    release();
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.bytes_[kTagByte] = 0;
  }
  return *this;
}

SharedString SharedString::from_static(std::string_view text) {
  SharedString shared;
  shared.set_outline(text.data(), text.size(), kStaticTag);
  return shared;
}

void SharedString::set_outline(const char* data, size_t size, uint8_t tag) {
  Outline outline{data, size};
  std::memcpy(bytes_, &outline, sizeof outline);
  bytes_[kTagByte] = static_cast<char>(tag);
}

void SharedString::retain() const {
  if (tag() == kHeapTag) header_of(outline().data)->strong.fetch_add(1, std::memory_order_relaxed);
}

void SharedString::release() noexcept {
  if (tag() != kHeapTag) return;
  Outline text = outline();
  HeapHeader* header = header_of(text.data);
  if (header->strong.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  header->~HeapHeader();
  std::allocator<std::byte>().deallocate(reinterpret_cast<std::byte*>(header), kHeaderSize + text.size);
}

SharedString::Form SharedString::form() const {
  switch (tag()) {
    case kStaticTag:
      return Form::Static;
    case kHeapTag:
      return Form::Heap;
    default:
      return Form::Inline;
  }
}

uint32_t SharedString::share_count() const {
  if (tag() != kHeapTag) return 0;
  return header_of(outline().data)->strong.load(std::memory_order_relaxed);
}

bool operator==(const SharedString& a, const SharedString& b) {
  std::string_view left = a.view();
  std::string_view right = b.view();
  if (left.data() == right.data() && left.size() == right.size()) return true;
  return left == right;
}

}  // namespace brix
