#pragma once

#include <optional>
#include <vector>

#include "base/unique_function.h"
#include "framework/asset_cache/image_assets.h"

namespace brix {

class App;
class ElementWindow;

// What a div offers the images of its subtree to load through, asked in each of its phases.
using ImageCacheProviderSource = base::UniqueFunction<std::optional<ImageCacheProvider>(ElementWindow&, App&)>;

// The providers the divs being drawn offer their subtrees, innermost last. One window draws
// at a time, so the App keeps one stack for all of them.
class ImageCacheProviders {
 public:
  // The innermost provider, the one an image without its own loads through.
  static std::optional<ImageCacheProvider> innermost(App& app);

  // Offers the source's provider, when it gives one, until the scope ends.
  class Scope {
   public:
    Scope(ImageCacheProviderSource* source, ElementWindow& window, App& app);
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope();

   private:
    App& app_;
    bool pushed_ = false;
  };

 private:
  std::vector<ImageCacheProvider> stack_;
};

}  // namespace brix
