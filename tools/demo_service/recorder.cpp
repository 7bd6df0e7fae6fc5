#include "tools/demo_service/recorder.h"

#include "base/ascii.h"

namespace kivora::demo {

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (base::equal_ignoring_ascii_case(key, name)) return value;
  }
  return std::nullopt;
}

void Recorder::record(RecordedRequest request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(request));
}

std::vector<RecordedRequest> Recorder::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void Recorder::clear() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void Recorder::queue(std::string method, std::string path, CannedAnswer answer, int times) {
  std::lock_guard lock(mutex_);
  auto& answers = canned_[{std::move(method), std::move(path)}];
  for (int i = 0; i < times; ++i) answers.push_back(answer);
}

std::optional<CannedAnswer> Recorder::take(const std::string& method, const std::string& path) {
  std::lock_guard lock(mutex_);
  auto found = canned_.find({method, path});
  if (found == canned_.end() || found->second.empty()) return std::nullopt;
  CannedAnswer answer = std::move(found->second.front());
  found->second.pop_front();
  return answer;
}

}  // namespace kivora::demo
