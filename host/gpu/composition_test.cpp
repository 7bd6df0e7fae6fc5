#include "host/gpu/composition.h"

#include <gtest/gtest.h>

#include <array>

#include "host/gpu/factory.h"
#include "host/gpu/testing/pictures.h"
#include "host/gpu/testing/test_device.h"

namespace host::gpu {
namespace {

using testing::made;
using Bgra = std::array<uint8_t, 4>;

constexpr Bgra red{0, 0, 255, 255};
constexpr Bgra blue{255, 0, 0, 255};
constexpr Bgra half_green{0, 128, 0, 128};  // premultiplied
constexpr Bgra clear{0, 0, 0, 0};

class GpuCompositionTest : public ::testing::Test {
 protected:
  GpuCompositionTest() {
    const FeatureLevel levels[] = {FeatureLevel::level_11_1};
    created = create_device(software_adapter(), levels, {testing::test_programs(), 1});
    composition = made(create_composition_device(created.device));
    target = made(composition->create_target_for_window(window));
  }

  // A composition swap chain that has presented one colour.
  std::shared_ptr<SwapChain> solid(uint32_t width, uint32_t height, Bgra colour) {
    SwapChainDesc desc{width, height};
    desc.swap_effect = SwapEffect::flip_sequential;
    auto chain = made(factory->create_swap_chain_for_composition(created.device, desc));
    paint(*chain, colour);
    return chain;
  }

  void paint(SwapChain& chain, Bgra colour) {
    std::vector<uint8_t> pixels;
    for (uint32_t i = 0; i < chain.desc().width * chain.desc().height; ++i) pixels.insert(pixels.end(), colour.begin(), colour.end());
    testing::fill(*created.context, *made(chain.get_buffer(0)), pixels);
    ASSERT_EQ(chain.present(0, 0), Status::ok);
  }

  std::shared_ptr<CompositionVisual> visual(std::shared_ptr<SwapChain> content, float x = 0, float y = 0) {
    auto v = made(composition->create_visual());
    EXPECT_EQ(v->set_content(std::move(content)), Status::ok);
    v->set_offset_x(x);
    v->set_offset_y(y);
    return v;
  }

  Bgra at(int x, int y) const {
    auto pixels = window->pixels();
    size_t i = (size_t(y) * window->width() + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
  }

  void save(const std::string& name) {
    testing::write_png(::testing::TempDir() + name + ".png", window->pixels(), window->width(), window->height());
  }

  CreatedDevice created;
  std::shared_ptr<Factory> factory = create_factory();
  std::shared_ptr<OffscreenTarget> window = std::make_shared<OffscreenTarget>();
  std::shared_ptr<CompositionDevice> composition;
  std::shared_ptr<CompositionTarget> target;
};

TEST_F(GpuCompositionTest, ChangesShowOnlyAfterCommit) {
  auto root = visual(solid(8, 8, red));
  target->set_root(root);
  EXPECT_EQ(window->presents(), 0u);
  ASSERT_EQ(composition->commit(), Status::ok);
  EXPECT_EQ(window->width(), 8u);
  EXPECT_EQ(at(3, 3), red);
  root->set_offset_x(2);
  EXPECT_EQ(at(0, 0), red);
  ASSERT_EQ(composition->commit(), Status::ok);
  EXPECT_EQ(window->width(), 10u);
  EXPECT_EQ(at(0, 0), clear);
  EXPECT_EQ(at(2, 0), red);
}

// Children draw after their parent in order, at summed offsets, inside every clip on the way
// and faded by every opacity on the way.
TEST_F(GpuCompositionTest, TreeComposesOffsetsClipsOpacityAndOrder) {
  auto root = visual(solid(40, 30, red));
  auto group = visual(nullptr, 10, 5);
  auto green = visual(solid(20, 20, half_green));
  auto topmost = visual(solid(10, 10, blue), 5, 5);
  auto faded = visual(solid(4, 4, blue), 30, 0);
  faded->set_opacity(0.5f);
  auto clip = made(composition->create_rectangle_clip());
  clip->set_left(0);
  clip->set_top(0);
  clip->set_right(12);
  clip->set_bottom(100);
  group->set_clip(clip);
  ASSERT_EQ(root->add_visual(group, true, nullptr), Status::ok);
  ASSERT_EQ(group->add_visual(green, true, nullptr), Status::ok);
  ASSERT_EQ(group->add_visual(topmost, true, green.get()), Status::ok);
  ASSERT_EQ(root->add_visual(faded, true, group.get()), Status::ok);
  target->set_root(root);
  ASSERT_EQ(composition->commit(), Status::ok);
  save("composition_tree");

  EXPECT_EQ(window->width(), 40u);
  EXPECT_EQ(window->height(), 30u);
  EXPECT_EQ(at(9, 5), red);                                  // left of the group
  EXPECT_EQ(at(10, 5), (Bgra{0, 128, 127, 255}));            // green over red
  EXPECT_EQ(at(15, 10), blue);                               // the later child on top
  EXPECT_EQ(at(21, 10), blue);                               // still inside the clip
  EXPECT_EQ(at(22, 10), red);                                // cut by the group's clip
  EXPECT_EQ(at(21, 24), (Bgra{0, 128, 127, 255}));           // green below the blue child
  EXPECT_EQ(at(31, 1), (Bgra{128, 0, 127, 255}));            // blue at half opacity
  EXPECT_EQ(at(34, 1), red);
}

TEST_F(GpuCompositionTest, NestedOpacityMultiplies) {
  auto root = visual(solid(4, 4, clear));
  auto outer = visual(nullptr);
  auto inner = visual(solid(4, 4, blue));
  outer->set_opacity(0.5f);
  inner->set_opacity(0.5f);
  ASSERT_EQ(root->add_visual(outer, true, nullptr), Status::ok);
  ASSERT_EQ(outer->add_visual(inner, true, nullptr), Status::ok);
  target->set_root(root);
  ASSERT_EQ(composition->commit(), Status::ok);
  EXPECT_EQ(at(0, 0), (Bgra{64, 0, 0, 64}));
}

TEST_F(GpuCompositionTest, PresentOfShownContentComposesAgainWithoutCommit) {
  auto content = solid(6, 6, red);
  target->set_root(visual(content));
  ASSERT_EQ(composition->commit(), Status::ok);
  const uint64_t presents = window->presents();
  paint(*content, blue);
  EXPECT_EQ(window->presents(), presents + 1);
  EXPECT_EQ(at(5, 5), blue);
}

// A target that notes the rectangles of each present.
class RectRecordingTarget : public PresentTarget {
 public:
  Status present(const ImageView& image, std::span<const Rect> rects) override {
    presents.emplace_back(rects.begin(), rects.end());
    return shown.present(image, rects);
  }
  std::vector<std::vector<Rect>> presents;
  OffscreenTarget shown;
};

// A window that shows one swap chain as it is takes only its dirty rectangles, once it showed
// that swap chain's previous picture.
TEST_F(GpuCompositionTest, DirtyRectanglesOfTheShownContentReachTheWindow) {
  auto recording = std::make_shared<RectRecordingTarget>();
  auto recorded = made(composition->create_target_for_window(recording));
  auto content = solid(8, 8, red);
  auto root = visual(content);
  recorded->set_root(root);
  ASSERT_EQ(composition->commit(), Status::ok);
  const Rect dirty[] = {{1, 1, 3, 3}};
  paint(*content, blue);  // the first present after a commit shows all
  ASSERT_EQ(content->present1(0, 0, dirty), Status::ok);
  // Moved: composed, so whole again.
  root->set_offset_x(1);
  ASSERT_EQ(composition->commit(), Status::ok);
  ASSERT_EQ(content->present1(0, 0, dirty), Status::ok);
  ASSERT_EQ(recording->presents.size(), 5u);
  EXPECT_TRUE(recording->presents[1].empty());
  EXPECT_EQ(recording->presents[2], std::vector<Rect>(dirty, dirty + 1));
  EXPECT_TRUE(recording->presents[3].empty());
  EXPECT_TRUE(recording->presents[4].empty());
}

TEST_F(GpuCompositionTest, ChildOrderFollowsTheReference) {
  auto root = visual(nullptr);
  auto a = visual(solid(2, 2, red));
  auto b = visual(solid(2, 2, blue));
  auto c = visual(solid(2, 2, half_green));
  ASSERT_EQ(root->add_visual(a, true, nullptr), Status::ok);
  // Without a reference: at the bottom when inserted above, at the top otherwise.
  ASSERT_EQ(root->add_visual(b, true, nullptr), Status::ok);
  target->set_root(root);
  ASSERT_EQ(composition->commit(), Status::ok);
  EXPECT_EQ(at(0, 0), red);
  ASSERT_EQ(root->remove_visual(*b), Status::ok);
  ASSERT_EQ(root->add_visual(b, false, nullptr), Status::ok);
  ASSERT_EQ(composition->commit(), Status::ok);
  EXPECT_EQ(at(0, 0), blue);
  // Below the reference.
  ASSERT_EQ(root->remove_visual(*b), Status::ok);
  ASSERT_EQ(root->add_visual(b, true, a.get()), Status::ok);
  ASSERT_EQ(root->add_visual(c, false, a.get()), Status::ok);
  ASSERT_EQ(composition->commit(), Status::ok);
  EXPECT_EQ(at(0, 0), blue);
  ASSERT_EQ(root->remove_visual(*b), Status::ok);
  ASSERT_EQ(composition->commit(), Status::ok);
  EXPECT_EQ(at(0, 0), red);
  root->remove_all_visuals();
  ASSERT_EQ(composition->commit(), Status::ok);
  EXPECT_EQ(window->width(), 0u) << "a tree that draws nothing shows nothing";
}

TEST_F(GpuCompositionTest, TreeEditsThatBreakTheTreeAreRefused) {
  auto root = visual(nullptr);
  auto child = visual(nullptr);
  auto stranger = visual(nullptr);
  ASSERT_EQ(root->add_visual(child, true, nullptr), Status::ok);
  EXPECT_EQ(stranger->add_visual(child, true, nullptr), Status::invalid_arg);  // has a parent
  EXPECT_EQ(child->add_visual(root, true, nullptr), Status::invalid_arg);      // a cycle
  EXPECT_EQ(root->add_visual(stranger, true, stranger.get()), Status::invalid_arg);
  EXPECT_EQ(root->remove_visual(*stranger), Status::invalid_arg);
  auto window_chain = made(factory->create_swap_chain_for_window(created.device, window, {2, 2}));
  EXPECT_EQ(child->set_content(window_chain), Status::invalid_arg);
}

TEST_F(GpuCompositionTest, CommitAfterDeviceRemovalFails) {
  target->set_root(visual(solid(2, 2, red)));
  created.device->test_control().remove_device(Status::device_reset);
  EXPECT_EQ(composition->commit(), Status::device_removed);
  EXPECT_EQ(composition->create_visual().status, Status::device_removed);
  EXPECT_EQ(window->presents(), 0u);
}

}  // namespace
}  // namespace host::gpu
