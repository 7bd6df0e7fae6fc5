#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "framework/scheduler/executor.h"
#include "framework/scheduler/task.h"

// A user name and a secret per URL in the desktop's credential store; the store is called
// from the background executor, one task per call.
namespace brix_windows {

// The store holds at most this many bytes of a secret.
inline constexpr size_t kMostCredentialBytes = 2560;

brix::Task<base::Result<void>> write_credentials(const brix::BackgroundExecutor& executor, std::string url,
                                                 std::string username, std::vector<uint8_t> password);
// None when nothing is stored for the URL.
brix::Task<base::Result<std::optional<std::pair<std::string, std::vector<uint8_t>>>>> read_credentials(
    const brix::BackgroundExecutor& executor, std::string url);
// An error when nothing is stored for the URL.
brix::Task<base::Result<void>> delete_credentials(const brix::BackgroundExecutor& executor, std::string url);

}  // namespace brix_windows
