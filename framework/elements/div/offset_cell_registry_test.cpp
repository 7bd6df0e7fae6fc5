/*
 * Takes two scroll states of one layer through entering, the death of one, a sweep, a move of the
 * layer and leaving, checking translations and entry counts on the way.
 */
#include "framework/elements/div/offset_cell_registry.h"

#include <gtest/gtest.h>

#include <memory>

namespace brix {
namespace {

TEST(OffsetCellRegistryTest, AStateReadsItsLayersMoveUntilItLeavesOrIsGone) {
  auto cell = std::make_shared<Point<Pixels>>(Point<Pixels>{Pixels(0), Pixels(-40)});
  auto kept = std::make_shared<int>(1);
  auto dropped = std::make_shared<int>(2);
  // Taken while the state lives, since after the reset get() would answer null.
  const void* dropped_address = dropped.get();
  offset_cell_registry::enter(kept, cell);
  offset_cell_registry::enter(dropped, cell);
  EXPECT_EQ(offset_cell_registry::translation(kept.get()), (Point<Pixels>{Pixels(0), Pixels(-40)}));

  dropped.reset();
  EXPECT_EQ(offset_cell_registry::translation(dropped_address), (Point<Pixels>{}))
      << "a gone state's address may already name another";
  // Both entries still count here, the dead one included: the sweep takes one and the remove the
  // other.
  const size_t before = offset_cell_registry::entry_count();
  const uint64_t generation = offset_cell_registry::generation();
  offset_cell_registry::sweep();
  EXPECT_EQ(offset_cell_registry::entry_count(), before - 1);
  EXPECT_EQ(offset_cell_registry::generation(), generation + 1);

  *cell = {Pixels(0), Pixels(-55)};
  // The registry shares the cell, so the change from -40 to -55 shows without entering again.
  EXPECT_EQ(offset_cell_registry::translation(kept.get()), (Point<Pixels>{Pixels(0), Pixels(-55)}));
  offset_cell_registry::remove(kept.get());
  EXPECT_EQ(offset_cell_registry::translation(kept.get()), (Point<Pixels>{}));
  EXPECT_EQ(offset_cell_registry::entry_count(), before - 2);
}

}  // namespace
}  // namespace brix
