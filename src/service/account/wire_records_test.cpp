#include "src/service/account/wire_records.h"

#include <gtest/gtest.h>

#include "lib/json/json.h"

namespace kivora::account {
namespace {

template <class T>
std::string failure_of(std::string_view body) {
  auto read = json::json_read_document<T>(body);
  return read.ok() ? "read" : read.error().to_string();
}

TEST(WireRecords, RequiredKeysAreNamedWhenMissing) {
  EXPECT_NE(failure_of<StartResponse>(R"({"device_code":"d","user_code":"u","verification_uri_complete":"v","expires_in":1})")
                .find("missing field `interval`"),
            std::string::npos);
  EXPECT_NE(failure_of<PollResponse>("{}").find("missing field `status`"), std::string::npos);
  EXPECT_NE(failure_of<TokenResponse>(R"({"access_token":"a"})").find("missing field `expires_at`"), std::string::npos);
  EXPECT_NE(failure_of<MeResponse>(R"({"user":{"email":"e"},"tier":{"slug":"pro"}})").find("missing field `name`"),
            std::string::npos);
  EXPECT_NE(failure_of<CustomSubscriptionsResponse>(R"({"subscriptions":[]})").find("missing field `points`"),
            std::string::npos);
}

TEST(WireRecords, AValueOfTheWrongTypeNamesTheRecord) {
  EXPECT_NE(failure_of<StartResponse>("true").find("struct StartResponse"), std::string::npos);
  EXPECT_NE(failure_of<PollResponse>("7").find("struct PollResponse"), std::string::npos);
  EXPECT_NE(failure_of<MeResponse>(R"({"user":"e"})").find("struct MeUser"), std::string::npos);
  EXPECT_NE(failure_of<MeResponse>(R"({"user":{"email":"e"},"memberships":[1]})").find("struct MeMembership"),
            std::string::npos);
  EXPECT_NE(failure_of<TokenResponse>(R"("x")").find("struct TokenResponse"), std::string::npos);
}

TEST(WireRecords, PollAnswersKeepWhatIsGivenAndSkipUnknownKeys) {
  auto ok = json::json_read_document<PollResponse>(
      R"({"status":"ok","session_token":"s","access_token":"a","access_expires_at":-5,"tiers":["pro"],"email":"e","extra":{"x":1}})");
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->session_token, "s");
  EXPECT_EQ(ok->access_expires_at, -5);
  EXPECT_EQ(ok->tiers, std::vector<std::string>{"pro"});

  auto bare = json::json_read_document<PollResponse>(R"({"status":"pending"})");
  ASSERT_TRUE(bare.ok());
  EXPECT_FALSE(bare->session_token.has_value());
  EXPECT_FALSE(bare->access_expires_at.has_value());
}

TEST(WireRecords, WholeBodiesAllowOnlyWhiteSpaceAfterTheValue) {
  EXPECT_TRUE(json_value_from_slice(" {\"error\":\"x\"} \r\n\t").ok());
  EXPECT_FALSE(json_value_from_slice("{} x").ok());
  EXPECT_FALSE(json_value_from_slice(std::string(200, '[') + std::string(200, ']')).ok());
}

}  // namespace
}  // namespace kivora::account
