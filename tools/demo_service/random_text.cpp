#include "tools/demo_service/random_text.h"

#include <mutex>
#include <random>

namespace kivora::demo {

std::string random_text(std::string_view alphabet, std::size_t length) {
  static std::mutex mutex;
  static std::mt19937_64 engine{std::random_device{}()};
  std::lock_guard lock(mutex);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string out;
  for (std::size_t i = 0; i < length; ++i) out.push_back(alphabet[pick(engine)]);
  return out;
}

std::string random_token() { return random_text("0123456789abcdef", 32); }

}  // namespace kivora::demo
