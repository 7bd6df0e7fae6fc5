#include "framework/text_system/text_system.h"

#include <algorithm>
#include <bit>
#include <deque>

#include <fmt/format.h>

#include "base/log.h"
#include "base/panic.h"
#include "framework/text_system/utf8.h"

namespace brix {

namespace {

constexpr std::string_view kFastTextTarget = "brix::fast::text";
constexpr std::string_view kTextSystemTarget = "brix::text_system";
constexpr size_t kThreadCacheSize = 16;

constexpr std::array<std::string_view, 10> kFallbackFamilies = {
    ".VeskMono", ".VeskSans", "Helvetica", "Segoe UI",    "Ubuntu",
    "Adwaita Sans", "Cantarell", "Noto Sans", "DejaVu Sans", "Arial"};

// A thread's most recent resolutions, newest last. The weak reference tells whether the
// text system an entry came from is still the one at that address.
struct ThreadResolution {
  std::weak_ptr<const TextSystem> owner;
  const TextSystem* address;
  uint64_t generation;
  Font font;
  FontId id;
};
thread_local std::deque<ThreadResolution> thread_resolutions;

std::optional<FontId> usable_id(const FontIdEntry& entry) {
  return std::visit(
      [](const auto& kind) -> std::optional<FontId> {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, font_id_entry::Failed>) {
          return std::nullopt;
        } else {
          return kind.id;
        }
      },
      entry);
}

}  // namespace

std::string_view font_family_alias(std::string_view family, std::string_view system_ui_family) {
  if (family == ".VeskSans" || family == "Vesk Plex Sans") return "IBM Plex Sans";
  if (family == ".VeskMono" || family == "Vesk Plex Mono") return "Lilex";
  if (family == ".SystemUIFont") return system_ui_family;
  return family;
}

struct TextSystem::WrapperPool {
  struct Key {
    size_t font_id;
    uint32_t font_size_bits;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    size_t operator()(const Key& key) const {
      base::FxHasher hasher;
      hasher.add_word(key.font_id);
      hasher.add_word(key.font_size_bits);
      return hasher.finish();
    }
  };
  static Key key(FontId id, Pixels size) { return {id.value, std::bit_cast<uint32_t>(size.value)}; }

  std::mutex mutex;
  std::unordered_map<Key, std::vector<std::unique_ptr<LineWrapper::WidthCaches>>, KeyHash> stacks;
};

TextSystem::TextSystem(std::shared_ptr<PlatformTextSystem> platform)
    : platform_(std::move(platform)),
      font_generation_(std::make_shared<std::atomic<uint64_t>>(0)),
      wrapper_pool_(std::make_unique<WrapperPool>()) {
  for (size_t i = 0; i < kFallbackFamilies.size(); ++i) {
    fallback_font_stack_[i].family = SharedString::from_static(kFallbackFamilies[i]);
  }
}

TextSystem::~TextSystem() = default;

std::optional<FontIdEntry> TextSystem::cached_entry(const Font& font) {
  SharedLockGuard guard(font_ids_lock_);
  auto found = font_ids_by_font_.find(font);
  if (found == font_ids_by_font_.end()) return std::nullopt;
  return found->second;
}

void TextSystem::store_entry(const Font& font, FontIdEntry entry) {
  ExclusiveLockGuard guard(font_ids_lock_);
  font_ids_by_font_.insert_or_assign(font, std::move(entry));
}

std::optional<FontId> TextSystem::try_font_id(const Font& font, const Font& requested,
                                              std::shared_ptr<const base::Error>& last_error) {
  std::optional<FontIdEntry> entry = cached_entry(font);
  if (!entry) {
    base::Result<FontId> answer = platform_->font_id(font);
    if (answer.ok()) {
      entry = font_id_entry::Resolved{*answer};
    } else {
      entry = font_id_entry::Failed{std::make_shared<const base::Error>(std::move(answer).error())};
    }
    store_entry(font, *entry);
  }
  return std::visit(
      [&](const auto& kind) -> std::optional<FontId> {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, font_id_entry::Resolved>) {
          return kind.id;
        } else if constexpr (std::is_same_v<Kind, font_id_entry::Failed>) {
          if (font == requested) last_error = kind.error;
          return std::nullopt;
        } else {
          return std::nullopt;
        }
      },
      *entry);
}

FontId TextSystem::resolve_font(const Font& font) {
  uint64_t generation = font_generation_->load(std::memory_order_relaxed);
  for (auto entry = thread_resolutions.rbegin(); entry != thread_resolutions.rend(); ++entry) {
    if (entry->address == this && !entry->owner.expired() && entry->generation == generation &&
        entry->font == font) {
      return entry->id;
    }
  }
  FontId id = [&] {
    if (std::optional<FontIdEntry> entry = cached_entry(font)) {
      if (std::optional<FontId> id = usable_id(*entry)) return *id;
    }
    std::shared_ptr<const base::Error> last_error;
    if (std::optional<FontId> id = try_font_id(font, font, last_error)) return *id;

    for (const Font& fallback : fallback_font_stack_) {
      Font candidate{fallback.family, font.features, fallback.fallbacks, fallback.weight, fallback.style};
      if (std::optional<FontId> id = try_font_id(candidate, font, last_error)) {
        if (last_error) LOG_WARN(kFastTextTarget, "failed to load font {}: {}", font, last_error->to_string());
        store_entry(font, font_id_entry::ViaFallback{*id});
        return *id;
      }
    }

    bool a_fallback_resolves = false;
    for (const Font& fallback : fallback_font_stack_) {
      std::shared_ptr<const base::Error> ignored;
      if (try_font_id(fallback, fallback, ignored)) {
        a_fallback_resolves = true;
        break;
      }
    }
    if (!a_fallback_resolves) {
      if (std::optional<FontId> first = first_resolved_font()) {
        LOG_ERROR(kFastTextTarget, "failed to resolve font {} or any of the fallbacks{}; using {}, the first font that resolved",
                  font, last_error ? fmt::format(" ({})", last_error->to_string()) : std::string(), *first);
        store_entry(font, font_id_entry::ViaFallback{*first});
        return *first;
      }
    }
    return resolve_in_final_pass(font);
  }();

  if (thread_resolutions.size() >= kThreadCacheSize) thread_resolutions.pop_front();
  thread_resolutions.push_back({weak_from_this(), this, generation, font, id});
  return id;
}

std::optional<FontId> TextSystem::first_resolved_font() {
  SharedLockGuard guard(font_ids_lock_);
  std::optional<FontId> first;
  for (const auto& [font, entry] : font_ids_by_font_) {
    if (const auto* resolved = std::get_if<font_id_entry::Resolved>(&entry)) {
      if (!first || resolved->id < *first) first = resolved->id;
    }
  }
  return first;
}

FontId TextSystem::resolve_in_final_pass(const Font& font) {
  std::optional<FontId> id;
  std::shared_ptr<const base::Error> own_error;
  {
    UpgradableLockGuard guard(font_ids_lock_);
    auto lookup = [&](const Font& wanted) -> FontIdEntry {
      auto found = font_ids_by_font_.find(wanted);
      if (found != font_ids_by_font_.end()) return found->second;
      base::Result<FontId> answer = platform_->font_id(wanted);
      FontIdEntry entry = answer.ok() ? FontIdEntry(font_id_entry::Resolved{*answer})
                                      : FontIdEntry(font_id_entry::Failed{
                                            std::make_shared<const base::Error>(std::move(answer).error())});
      guard.upgrade();
      font_ids_by_font_.insert_or_assign(wanted, entry);
      guard.downgrade();
      return entry;
    };
    auto found = font_ids_by_font_.find(font);
    if (found != font_ids_by_font_.end() && usable_id(found->second)) return *usable_id(found->second);

    FontIdEntry own = lookup(font);
    if (const auto* resolved = std::get_if<font_id_entry::Resolved>(&own)) {
      id = resolved->id;
    } else {
      if (const auto* failed = std::get_if<font_id_entry::Failed>(&own)) own_error = failed->error;
      for (const Font& fallback : fallback_font_stack_) {
        FontIdEntry entry = lookup(fallback);
        if (const auto* resolved = std::get_if<font_id_entry::Resolved>(&entry)) {
          id = resolved->id;
          guard.upgrade();
          font_ids_by_font_.insert_or_assign(font, font_id_entry::ViaFallback{*id});
          guard.downgrade();
          break;
        }
      }
    }
  }
  if (own_error) LOG_WARN(kTextSystemTarget, "failed to load font {}: {}", font, own_error->to_string());
  if (!id) {
    std::string families;
    for (const Font& fallback : fallback_font_stack_) {
      if (!families.empty()) families += ", ";
      families += fallback.family.view();
    }
    base::fatal(fmt::format("failed to resolve font '{}' or any of the fallbacks: {}", font.family.view(), families));
  }
  return *id;
}

FontMetrics TextSystem::metrics(FontId font_id) {
  UpgradableLockGuard guard(font_metrics_lock_);
  auto found = font_metrics_.find(font_id);
  if (found != font_metrics_.end()) return found->second;
  guard.upgrade();
  FontMetrics metrics = platform_->font_metrics(font_id);
  font_metrics_.emplace(font_id, metrics);
  return metrics;
}

Pixels TextSystem::ascent(FontId font_id, Pixels font_size) {
  FontMetrics m = metrics(font_id);
  return Pixels(m.ascent * font_size.value / static_cast<float>(m.units_per_em));
}

Pixels TextSystem::descent(FontId font_id, Pixels font_size) {
  FontMetrics m = metrics(font_id);
  return Pixels(m.descent * font_size.value / static_cast<float>(m.units_per_em));
}

Pixels TextSystem::cap_height(FontId font_id, Pixels font_size) {
  FontMetrics m = metrics(font_id);
  return Pixels(m.cap_height * font_size.value / static_cast<float>(m.units_per_em));
}

Bounds<Pixels> TextSystem::bounding_box(FontId font_id, Pixels font_size) {
  FontMetrics m = metrics(font_id);
  float upem = static_cast<float>(m.units_per_em);
  auto scale = [&](float v) { return Pixels(v * font_size.value / upem); };
  const Bounds<float>& box = m.bounding_box;
  return {{scale(box.origin.x), scale(box.origin.y)}, {scale(box.size.width), scale(box.size.height)}};
}

std::vector<std::string> TextSystem::all_font_names() const {
  std::vector<std::string> names = platform_->all_font_names();
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

LineWrapperHandle TextSystem::line_wrapper(const Font& font, Pixels font_size) {
  std::unique_ptr<LineWrapper::WidthCaches> caches;
  FontId id;
  {
    std::lock_guard guard(wrapper_pool_->mutex);
    id = resolve_font(font);
    auto& stack = wrapper_pool_->stacks[WrapperPool::key(id, font_size)];
    if (stack.empty()) {
      caches = std::make_unique<LineWrapper::WidthCaches>();
    } else {
      caches = std::move(stack.back());
      stack.pop_back();
    }
  }
  return LineWrapperHandle(shared_from_this(), LineWrapper(platform_, id, font_size, std::move(caches)));
}

void TextSystem::return_wrapper_caches(FontId font_id, Pixels font_size,
                                       std::unique_ptr<LineWrapper::WidthCaches> caches) {
  std::lock_guard guard(wrapper_pool_->mutex);
  wrapper_pool_->stacks[WrapperPool::key(font_id, font_size)].push_back(std::move(caches));
}

}  // namespace brix
