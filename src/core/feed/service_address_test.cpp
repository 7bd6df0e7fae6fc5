#include "src/core/feed/service_address.h"

#include <gtest/gtest.h>

#include <string>

#include "src/core/deployment/deployment.h"

namespace kivora::sync {
namespace {

// Built from the deployment's host names, so that the tests hold for any build.
const std::string kBare(deployment::service_hosts[0]);
const std::string kCdn(deployment::service_hosts.back());

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return text;
}

TEST(ServiceAddressTest, ServiceHosts) {
  for (std::string_view host : deployment::service_hosts) EXPECT_TRUE(is_service_host(host)) << host;
  EXPECT_TRUE(is_service_host(" \t" + upper(kCdn) + "\n "));
  EXPECT_FALSE(is_service_host(""));
  EXPECT_FALSE(is_service_host("other.test"));
  EXPECT_FALSE(is_service_host("x." + kBare));
  EXPECT_FALSE(is_service_host(kBare + "."));
  EXPECT_FALSE(is_service_host(kBare + ":443"));
}

TEST(ServiceAddressTest, AssetsOnServiceHostsBecomePaths) {
  struct Case {
    std::string address;
    std::string kept;
  };
  const Case cases[] = {
      {"https://" + kCdn + "/images/a/b.jpg?w=1", "/images/a/b.jpg"},
      {"http://" + kBare + "/images/a.jpg#top", "/images/a.jpg"},
      {"https://" + kCdn + "/favicon/x.png?v=2", "/favicon/x.png"},
      {"https://" + kCdn + ":8443/images/a.jpg", "/images/a.jpg"},
      {"https://" + upper(kCdn) + "/images/a.jpg", "/images/a.jpg"},
      {"https://" + kCdn + "/images/", "/images/"},
      // Unchanged: another host, scheme, path or form.
      {"https://other.test/images/a.jpg", "https://other.test/images/a.jpg"},
      {"HTTPS://" + kCdn + "/images/a.jpg", "HTTPS://" + kCdn + "/images/a.jpg"},
      {"ftp://" + kCdn + "/images/a.jpg", "ftp://" + kCdn + "/images/a.jpg"},
      {"//" + kCdn + "/images/a.jpg", "//" + kCdn + "/images/a.jpg"},
      {"https://" + kCdn + "/images", "https://" + kCdn + "/images"},
      {"https://" + kCdn + "/favicon", "https://" + kCdn + "/favicon"},
      {"https://" + kCdn + "/favicon.ico", "https://" + kCdn + "/favicon.ico"},
      {"https://" + kCdn + "/favicons/x.png", "https://" + kCdn + "/favicons/x.png"},
      {"https://" + kCdn + "/news/images/a.jpg", "https://" + kCdn + "/news/images/a.jpg"},
      {"https://" + kCdn + "/images?x=/images/", "https://" + kCdn + "/images?x=/images/"},
      {"https://" + kCdn, "https://" + kCdn},
      {"https://user@" + kCdn + "/images/a.jpg", "https://user@" + kCdn + "/images/a.jpg"},
      {"/images/a.jpg", "/images/a.jpg"},
      {"images/a.jpg", "images/a.jpg"},
      {"   ", "   "},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(relative_asset_url(c.address), c.kept) << c.address;
    EXPECT_EQ(relative_asset_url(c.kept), c.kept) << "a second pass changes " << c.kept;
  }
}

TEST(ServiceAddressTest, BundleAddressPerLanguage) {
  EXPECT_EQ(bundle_url("https://kivora.example", "en"), "https://kivora.example/feeds/thumb.json");
  EXPECT_EQ(bundle_url("https://kivora.example", "zh-CN"), "https://kivora.example/feeds/zh-CN/thumb.json");
  EXPECT_EQ(bundle_url("https://kivora.example", "ja"), "https://kivora.example/feeds/ja/thumb.json");
  EXPECT_EQ(bundle_url("http://127.0.0.1:8080/", "ja"), "http://127.0.0.1:8080/feeds/ja/thumb.json");
  EXPECT_EQ(bundle_url("https://kivora.example/base//", "en"), "https://kivora.example/base/feeds/thumb.json");
}

}  // namespace
}  // namespace kivora::sync
