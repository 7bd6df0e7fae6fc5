#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "framework/platform/platform_input.h"
#include "framework_windows/fast/frame_schedule.h"
#include "framework_windows/frame_request.h"
#include "host/win/types.h"

// Touchpad gestures of a framework window. The window system's touchpad gestures (swipe,
// pinch, smooth scrolling) move a viewport's content; every draw updates the viewport,
// whose content changes become the framework's pixel scroll and pinch events, queued for
// the draw to deliver. While a gesture runs the window keeps asking for frames.
namespace brix_windows {

// The viewport content's scale and offset, device pixels.
struct ContentTransform {
  float scale = 1;
  float offset_x = 0;
  float offset_y = 0;
  friend bool operator==(const ContentTransform&, const ContentTransform&) = default;
};

// Turns the viewport's reports into pan and pinch events.
class ManipulationEventHandler {
 public:
  struct Environment {
    std::shared_ptr<float> scale_cell;  // the window's scale factor, shared with the window
    std::shared_ptr<std::vector<brix::PlatformInputEvent>> pending;
    std::shared_ptr<WindowFrameRequest> frame_request;
    // The pointer, logical client pixels, and the modifiers held, when an event is made.
    std::function<brix::Point<brix::Pixels>()> pointer;
    std::function<brix::Modifiers()> modifiers;
    // Puts the content back to identity.
    std::function<void()> reset_content;
  };
  explicit ManipulationEventHandler(Environment environment);

  void on_viewport_status_changed(ManipulationStatus current, ManipulationStatus previous);
  void on_content_updated(ContentTransform transform);

 private:
  enum class Gesture : uint8_t { None = 0, Pan = 1, Pinch = 2 };
  void end_gesture();
  void queue(brix::PlatformInputEvent event);

  Environment env_;
  float last_scale_ = 1;
  float last_offset_x_ = 0;
  float last_offset_y_ = 0;
  Gesture gesture_ = Gesture::None;
  bool pan_started_ = false;
};

// The viewport the touchpad's contacts move: changes wait for the next update, which
// reports them to the handler as a manual-update viewport does.
class TouchpadViewport : public ManipulationViewport, public ManipulationUpdateManager {
 public:
  void set_handler(ManipulationEventHandler* handler) { handler_ = handler; }
  base::Result<ManipulationStatus> status() override { return status_; }
  // Fingers touch down; the interaction runs once they move the content.
  void set_contact() { contact_ = true; }
  // The contacts move the content by device pixels, or scale it around its origin.
  void pan_by(float dx, float dy);
  void scale_by(float factor);
  // The fingers lift; without inertia the interaction is over.
  void release_contact();
  // Reports what changed since the last update.
  base::Result<void> update() override;
  // Back to scale 1 and offset 0, without a report.
  void zoom_to_identity() { target_ = reported_ = ContentTransform{}; }

 private:
  void report_status(ManipulationStatus next);
  void moved();

  ManipulationEventHandler* handler_ = nullptr;
  ManipulationStatus status_ = ManipulationStatus::ready;
  bool contact_ = false;
  bool start_pending_ = false;
  bool end_pending_ = false;
  ContentTransform target_;
  ContentTransform reported_;
};

// The window's touchpad gesture state.
class DirectManipulationHandler {
 public:
  DirectManipulationHandler(host::win::WindowHandle window, float scale_factor,
                            std::shared_ptr<WindowFrameRequest> frame_request);
  DirectManipulationHandler(const DirectManipulationHandler&) = delete;
  DirectManipulationHandler& operator=(const DirectManipulationHandler&) = delete;

  // A pointer came down on the window (wparam: its id in the low word): a touchpad's
  // contact is handed to the viewport, any other pointer is left alone.
  void on_pointer_hit_test(uint64_t wparam);
  // The contact's fingers moved or lifted: the viewport follows them.
  void on_pointer_input(uint64_t wparam);
  // A touchpad contact began: the viewport takes it and frames keep coming.
  void on_contact();
  TouchpadViewport& viewport() { return *viewport_; }
  // Updates the viewport; asks for another frame while a gesture may run.
  void pump();
  std::vector<brix::PlatformInputEvent> take_pending_events();
  void set_scale_factor(float scale) { *scale_cell_ = scale; }

 private:
  std::shared_ptr<float> scale_cell_;
  std::shared_ptr<std::vector<brix::PlatformInputEvent>> pending_;
  std::shared_ptr<TouchpadViewport> viewport_;
  std::unique_ptr<ManipulationEventHandler> handler_;
  DirectManipulationState schedule_;
  std::optional<uint32_t> contact_;  // the touchpad contact the viewport follows
};

}  // namespace brix_windows
