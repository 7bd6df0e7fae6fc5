#include "src/app/account_view.h"

#include <glib.h>

#include <memory>

#include "src/app/preset_labels/preset_labels.h"

namespace kivora::app {
namespace {

// The text with its first character upper-cased, which may make it several characters.
std::string first_upper(std::string_view text) {
  if (text.empty() || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    return std::string(text);
  }
  const char* next = g_utf8_next_char(text.data());
  const auto first_size = static_cast<gssize>(next - text.data());
  std::unique_ptr<gchar, decltype(&g_free)> upper(g_utf8_strup(text.data(), first_size), g_free);
  return std::string(upper.get()) + std::string(text.substr(static_cast<std::size_t>(first_size)));
}

uint32_t low_bits(int64_t value) { return static_cast<uint32_t>(value); }

}  // namespace

std::string tier_label(const Status& status) {
  if (!status.tier.empty()) return status.tier;
  if (status.tiers.empty()) return "";
  return first_upper(status.tiers.back());
}

AccountView build_account_view(bool signed_in, const std::optional<Status>& status, const SignInProgress& sign_in) {
  AccountView view;
  view.sign_in_code = sign_in.code;
  view.sign_in_status = sign_in.status;
  view.signed_in = signed_in;
  view.sign_in_running = sign_in.running;
  if (!status) return view;
  view.email = status->email;
  view.tier_label = tier_label(*status);
  view.expires_on = local_date_label(status->expires_at);
  if (const std::optional<PointsSummary>& points = status->points) {
    view.points_reset_on = local_date_label(points->resets_at);
    view.points_total = low_bits(points->total_remaining);
    view.points_monthly_remaining = low_bits(points->monthly_remaining);
    view.points_monthly_quota = low_bits(points->monthly_quota);
    view.points_bonus = low_bits(points->bonus_points);
    view.custom_subs_active = low_bits(points->active_custom_subs);
    view.custom_subs_max = low_bits(points->max_custom_subs);
  }
  return view;
}

}  // namespace kivora::app
