/*
 * Checks that an atomic writer keeps new content in a temporary file until commit, and that
 * discard gives it up. The tests compare what the file system holds around these calls.
 */
#include "host/shell/atomic_file.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"

namespace host::shell {
namespace {

using base::testing::read_file;
using base::testing::TempDir;
using base::testing::write_file;

TEST(AtomicFileWriterTest, PiecesAppearUnderTheTargetOnlyOnCommit) {
  TempDir dir;
  const auto target = dir / "day/image.jpg";
  auto writer = AtomicFileWriter::create(target).take();
  ASSERT_TRUE(writer.write("first ").ok());
  ASSERT_TRUE(writer.write("second").ok());
  EXPECT_FALSE(std::filesystem::exists(target));
  // The test never makes the directory day itself, and the temporary has to sit there beside the
  // target.
  EXPECT_EQ(writer.temporary().parent_path(), dir / "day");
  ASSERT_TRUE(writer.commit(Durability::flushed).ok());
  EXPECT_EQ(read_file(target), "first second");
  EXPECT_FALSE(std::filesystem::exists(writer.temporary()));
}

TEST(AtomicFileWriterTest, DiscardLeavesTheOldFileAndNoTemporary) {
  TempDir dir;
  const auto target = dir / "image.jpg";
  write_file(target, "old");
  auto writer = AtomicFileWriter::create(target).take();
  ASSERT_TRUE(writer.write("half of the new").ok());
  writer.discard();
  EXPECT_EQ(read_file(target), "old");
  // One entry left means the old image alone, with no temporary beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

}  // namespace
}  // namespace host::shell
