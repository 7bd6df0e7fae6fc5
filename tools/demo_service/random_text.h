#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kivora::demo {

// `length` characters drawn from `alphabet`, from a source seeded by the system.
std::string random_text(std::string_view alphabet, std::size_t length);

// 32 hexadecimal digits: session and access tokens, device codes.
std::string random_token();

}  // namespace kivora::demo
