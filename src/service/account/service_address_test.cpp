#include "src/service/account/service_address.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "src/core/deployment/deployment.h"

namespace kivora::account {
namespace {

TEST(ServiceAddress, WebAddressesAreHttpOrHttpsWithAHost) {
  for (const char* address : {"https://kivora.example", "HTTP://127.0.0.1:8080/device?x=1", "http://user@host/"}) {
    EXPECT_TRUE(is_web_address(address)) << address;
  }
  for (const char* address : {"file:///etc/passwd", "ftp://host/", "https://", "http://user@", "https://:80/",
                              "https://a b/", "javascript:alert(1)", "-https://x"}) {
    EXPECT_FALSE(is_web_address(address)) << address;
  }
}

TEST(ServiceAddress, TheEnvironmentReplacesTheSignInOriginOnlyWithAnAllowedAddress) {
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
