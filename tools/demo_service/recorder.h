#pragma once

// What the demo service was asked, for tests to check, and the answers a test has queued
// in place of the usual ones.

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kivora::demo {

struct RecordedRequest {
  std::string method;
  std::string target;  // the path and the query as sent
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, as they came
  std::string body;
  int status = 0;  // of the answer

  // The first value of the header; none when the request had no such header.
  std::optional<std::string> header(std::string_view name) const;
};

struct CannedAnswer {
  CannedAnswer() = default;
  CannedAnswer(int status, std::string body, std::string content_type = "application/json")
      : status(status), body(std::move(body)), content_type(std::move(content_type)) {}

  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
};

class Recorder {
 public:
  void record(RecordedRequest request);
  std::vector<RecordedRequest> requests() const;
  void clear();

  // The next `times` requests of the method to the path get this answer.
  void queue(std::string method, std::string path, CannedAnswer answer, int times);
  std::optional<CannedAnswer> take(const std::string& method, const std::string& path);

 private:
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
  std::map<std::pair<std::string, std::string>, std::deque<CannedAnswer>> canned_;
};

}  // namespace kivora::demo
