#pragma once

// A run time on a manual clock and the program's clients, shared by the tests of this folder,
// which fetch from the loopback servers of src/service/net/test_server.h.

#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "src/service/net/net_clients.h"
#include "src/service/net/test_server.h"
#include "src/runtime/runtime.h"

namespace kivora::net::testing {

class FetchFixture : public ::testing::Test {
 protected:
  FetchFixture() { clock_->set_auto_advance(true); }

  // Runs the operation to its end on the run time.
  template <class T>
  T run(rt::Async<T> operation) {
    return runtime_->handle().block_on(std::move(operation)).take();
  }

  std::shared_ptr<rt::ManualClock> clock_ = std::make_shared<rt::ManualClock>();
  std::unique_ptr<rt::Runtime> runtime_ = rt::Runtime::create({clock_, 2}).take();
  NetClients net_ = make_net_clients(4, nullptr).take();
};

}  // namespace kivora::net::testing
