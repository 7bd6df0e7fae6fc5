#pragma once

#include <string>

#include <gtest/gtest.h>

#include "tools/scene_render/png_image.h"

namespace scene_render {

// Writes what was drawn to the test's output folder, to be looked at, and compares it channel
// by channel with the reference PNG kept beside the test.
inline void expect_reference_picture(const Picture& drawn, const std::string& reference_png, const std::string& name,
                                     int tolerance) {
  ASSERT_TRUE(write_png(::testing::TempDir() + name + ".png", drawn).ok());
  base::Result<Picture> reference = read_png(reference_png);
  ASSERT_TRUE(reference.ok()) << reference.error().to_string();
  ASSERT_EQ(drawn.width, reference.value().width) << name;
  ASSERT_EQ(drawn.height, reference.value().height) << name;
  EXPECT_EQ(count_differing(drawn, reference.value(), tolerance), 0u) << name;
}

}  // namespace scene_render
