#include <gtest/gtest.h>

#include <cstdlib>

#include "src/core/deployment/deployment.h"
#include "src/service/telemetry/display_profile.h"
#include "src/service/telemetry/endpoint.h"

namespace kivora::telemetry {
namespace {

TEST(DisplayProfile, ScreenBuckets) {
  struct Case {
    uint32_t width, height;
    const char* ratio;
    const char* tier;
  };
  const Case cases[] = {
      {2560, 1080, "21:9", "2k"},     {1920, 1200, "16:10", "1080p"}, {3840, 2160, "16:9", "4k"},
      {5120, 1440, "32:9", "5k_plus"}, {1280, 1024, "4:3", "1080p"},   {1000, 1000, "other", "1080p"},
      {1080, 1920, "16:9", "1080p"},   {3200, 1800, "16:9", "2k"},     {0, 0, "other", "1080p"},
  };
  for (const Case& c : cases) {
    DisplayProfile profile = profile_of(1, c.width, c.height, 1);
    EXPECT_EQ(profile.screen_ratio, c.ratio) << c.width << "x" << c.height;
    EXPECT_EQ(profile.screen_tier, c.tier) << c.width << "x" << c.height;
  }
  EXPECT_EQ(profile_of(0, 1, 1, 0).displays, "1");
  EXPECT_EQ(profile_of(2, 1, 1, 0).displays, "2");
  EXPECT_EQ(profile_of(5, 1, 1, 0).displays, "3_plus");
  EXPECT_EQ(profile_of(1, 1, 1, 0).appearance, "dark");
  EXPECT_EQ(profile_of(1, 1, 1, 7).appearance, "light");
  EXPECT_EQ(profile_of(1, 1, 1, std::nullopt).appearance, "unknown");
}

TEST(TelemetryEndpoint, TheServicesOwnSiteReportsToTheStatisticsHost) {
  unsetenv("KIVORA_STATS_URL");
  std::string own(deployment::site_url);
  for (char& c : own) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(telemetry_endpoint("  " + own + "///  "), deployment::stats_url);
  const std::string www = "https://www." + std::string(deployment::site_url).substr(8) + "/";
  EXPECT_EQ(telemetry_endpoint(www), deployment::stats_url);
  setenv("KIVORA_STATS_URL", "http://127.0.0.1:9/stats", 1);
  EXPECT_EQ(telemetry_endpoint(std::string(deployment::site_url)), "http://127.0.0.1:9/stats");
  unsetenv("KIVORA_STATS_URL");

  EXPECT_EQ(telemetry_endpoint("http://127.0.0.1:8080/"), "http://127.0.0.1:8080/api/telemetry");
  EXPECT_EQ(telemetry_endpoint("https://mirror.example/base"), "https://mirror.example/base/api/telemetry");
  EXPECT_EQ(telemetry_endpoint("  "), "/api/telemetry");
}

}  // namespace
}  // namespace kivora::telemetry
