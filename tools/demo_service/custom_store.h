#pragma once

// The custom-subscription side of the demo service: the catalogue, the member's points and
// subscriptions.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "src/core/service_records/account_status.h"
#include "src/core/service_records/custom_catalog.h"
#include "src/core/service_records/custom_subscription.h"

namespace kivora::demo {

struct CreateOrder {
  int64_t designer_id = 0;
  std::string aspect_ratio;
  std::string resolution;
  std::vector<int64_t> source_ids;
};

// A refusal the service explains: its status and the text of the answer's "error".
struct Refusal {
  int status = 400;
  std::string error;
};

class CustomStore {
 public:
  explicit CustomStore(std::string origin);

  CustomCatalog catalog(std::string_view language) const;
  PointsSummary points() const;
  std::vector<CustomSubscription> subscriptions() const;
  void set_points(PointsSummary points);

  // Creates one subscription per source and charges its cost; refuses unknown designers,
  // sources and resolutions (400) and orders the points cannot pay for (402).
  std::optional<Refusal> create(const CreateOrder& order);
  // False when no subscription has the id.
  bool set_enabled(int64_t id, bool enabled);
  bool remove(int64_t id);
  std::optional<CustomSubscription> find_by_combo(std::string_view combo_uuid) const;

 private:
  PointsSummary points_locked() const;

  const std::string origin_;
  mutable std::mutex mutex_;
  PointsSummary points_;
  std::vector<CustomSubscription> subscriptions_;
  int64_t next_id_ = 9000000001;  // above 2^32, so that ids must travel whole
};

}  // namespace kivora::demo
