#include "src/account/service_address.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "src/deployment/deployment.h"

namespace kivora::account {
namespace {

TEST(ServiceAddress, HttpsAnywhereHttpOnlyOnTheLoopback) {
  struct Case {
    const char* address;
    bool web;
    bool secure;
  };
  const Case cases[] = {
      {"https://kivora.example", true, true},
      {"HTTPS://kivora.example/path", true, true},
      {"http://127.0.0.1:8080", true, true},
      {"http://127.12.0.3/", true, true},
      {"http://localhost:1", true, true},
      {"http://[::1]:99/x", true, true},
      {"http://user@127.0.0.1/", true, true},
      {"http://kivora.example", true, false},
      {"http://127.0.0.1.evil.example/", true, false},
      {"http://127.evil/", true, false},
      {"http://evil.example@", false, false},
      {"ftp://127.0.0.1/", false, false},
      {"file:///etc/passwd", false, false},
      {"https://", false, false},
      {"https://a b/", false, false},
      {"kivora.example", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_web_address(c.address), c.web) << c.address;
    EXPECT_EQ(is_secure_service_address(c.address), c.secure) << c.address;
  }
}

TEST(ServiceAddress, TheEnvironmentReplacesTheSignInOriginOnlyWithASecureAddress) {
  unsetenv("KIVORA_SIGNIN_URL");
  EXPECT_EQ(signin_base_url(), deployment::signin_origin);
  setenv("KIVORA_SIGNIN_URL", "http://127.0.0.1:4000//", 1);
  EXPECT_EQ(signin_base_url(), "http://127.0.0.1:4000");
  setenv("KIVORA_SIGNIN_URL", "http://signin.example", 1);
  EXPECT_EQ(signin_base_url(), deployment::signin_origin);
  unsetenv("KIVORA_SIGNIN_URL");
}

}  // namespace
}  // namespace kivora::account
