/*
 * Keeps a stack of image cache providers in an App global, which each Scope extends for its own
 * lifetime. Scopes must end in reverse order, since the destructor pops whatever is last.
 */
#include "framework/elements/img/image_cache_providers.h"

#include "framework/app/app.h"

namespace brix {

std::optional<ImageCacheProvider> ImageCacheProviders::innermost(App& app) {
  const ImageCacheProviders* providers = app.try_read_global<ImageCacheProviders>();
  if (!providers || providers->stack_.empty()) return std::nullopt;
  return providers->stack_.back();
}

ImageCacheProviders::Scope::Scope(ImageCacheProviderSource* source, ElementWindow& window, App& app) : app_(app) {
  if (!source || !*source) return;
  std::optional<ImageCacheProvider> provider = (*source)(window, app);
  if (!provider) return;
  app.global_or_insert_default<ImageCacheProviders>().stack_.push_back(std::move(*provider));
  // Set only after a push, so a scope without a provider pops nothing.
  pushed_ = true;
}

ImageCacheProviders::Scope::~Scope() {
  if (pushed_) app_.global_or_insert_default<ImageCacheProviders>().stack_.pop_back();
}

}  // namespace brix
