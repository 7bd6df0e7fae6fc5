/*
 * Builds a loader icon from the spinner's settings and hands it to a repeating animation that
 * rotates it by each frame's progress. The rvalue-qualified render uses up the spinner.
 */
#include "kit/spinner/spinner.h"

#include <numbers>

#include "framework/app/app.h"
#include "kit/icon/icon.h"
#include "kit/icon/icon_set.h"
#include "kit/locale/locale.h"
#include "kit/theme/theme.h"

namespace brix_kit {

brix::AnimationElement<brix::Svg> Spinner::render(brix::App& app) && {
  Icon loader(brix::SharedString::from_static(icons::kLoader));
  loader = std::move(loader).size(size_);
  if (color_) loader = std::move(loader).color(*color_);
  brix::Svg icon = std::move(loader).render(app).id(id_);
  // Assistive tools get an image with a translated label, since the turning shape alone tells them
  // nothing.
  icon.interactivity().role = host::a11y::Role::image;
  icon.interactivity().a11y_props = std::make_unique<brix::A11yProps>();
  icon.interactivity().a11y_props->label = translate(app, "Spinner.loading");
  brix::Animation turn = brix::animation(kTurn);
  turn.repeat().with_easing(brix::Easing(brix::SpriteEasing::QuadraticInOut));
  // Progress 0.5 gives pi, half a turn; progress 1 gives a full turn, which looks like 0, so the
  // repeat shows no jump.
  return brix::with_animation(std::move(icon), id_, std::move(turn), [](brix::Svg icon, uint64_t, float progress) {
    return std::move(icon).with_transformation(
        brix::SvgTransformation::rotate(2 * std::numbers::pi_v<float> * progress));
  });
}

}  // namespace brix_kit
