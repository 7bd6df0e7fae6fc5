#include "framework/window/element_id.h"

#include <gtest/gtest.h>

#include "framework/window/global_element_id.h"

namespace brix {
namespace {

uint64_t text_hash(std::string_view text) {
  IdHasher hasher;
  hasher.write_text(text);
  return hasher.finish();
}

uint64_t id_hash(const ElementId& id, uint64_t seed = 0) {
  IdHasher hasher(seed);
  id.hash_into(hasher);
  return hasher.finish();
}

TEST(IdHasherTest, FoldsEveryLengthClassOfBytes) {
  struct Case {
    std::string_view text;
    uint64_t hash;
  };
  // Lengths 0, 1, 3 (one to three bytes), 4 and 8 (words), 16, 17 and 43 (the 16-byte loop).
  for (const Case& c : std::initializer_list<Case>{
           {"", 0xc15c636231f9c328},
           {"a", 0x54494a0e72ff0634},
           {"abc", 0x46984880e1507cc2},
           {"rowx", 0x05e0cd8530f9eca7},
           {"hello wo", 0x9d276bce31ecdf97},
           {"0123456789abcdef", 0x0c818c9da794c260},
           {"0123456789abcdefg", 0x836b652f4c68a07f},
           {"the quick brown fox jumps over the lazy dog", 0xe6dc20256d11d757},
       }) {
    EXPECT_EQ(text_hash(c.text), c.hash) << c.text;
  }
  EXPECT_EQ(IdHasher::hash_word(0), 0u);
}

TEST(ElementIdTest, HashWritesTheKindThenThePayloadAndPathsRunFromTheirParent) {
  EXPECT_EQ(id_hash(ElementId(uint64_t{42})), 0x634e662fae9bb796u);
  // An Integer 1 and a Name "1" differ from the first word written, the kind.
  EXPECT_NE(ElementId(uint64_t{1}), ElementId("1"));
  EXPECT_NE(id_hash(ElementId(uint64_t{1})), id_hash(ElementId("1")));

  ElementIdStack stack;
  stack.push(ElementId(uint64_t{7}));
  EXPECT_EQ(stack.top_hash(), 0x51f07157f2b2785eu);
  stack.push(ElementId("x"));
  EXPECT_EQ(stack.top_hash(), 0x5bf2400fb4d4de6eu);
  EXPECT_EQ(stack.top_hash(), id_hash(ElementId("x"), 0x51f07157f2b2785e));
  stack.pop();
  stack.pop();
  stack.pop();  // popping an empty path does nothing
  EXPECT_TRUE(stack.empty());
  EXPECT_EQ(stack.top_hash(), 0u);
}

TEST(ElementIdTest, Texts) {
  std::array<uint8_t, 16> uuid{0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  std::array<uint8_t, 20> opaque{};
  for (uint8_t i = 0; i < 20; ++i) opaque[i] = static_cast<uint8_t>(i * 13);
  ElementId view = ElementId::view(EntityId{42, 0});
  struct Case {
    ElementId id;
    std::string text;
  };
  for (const Case& c : std::initializer_list<Case>{
           {ElementId::view(EntityId{3, 1}), "view-4294967299"},
           {ElementId(uint64_t{18446744073709551615u}), "18446744073709551615"},
           {ElementId("settings"), "settings"},
           {ElementId(element_id::Uuid{uuid}), "12345678-9abc-def0-0123-456789abcdef"},
           {ElementId(element_id::FocusHandle{FocusId{5, 1}}), "FocusHandle"},
           {ElementId::named_integer("row", 3), "row-3"},
           {ElementId::path("/tmp/a\xff" "b"), "/tmp/a\xEF\xBF\xBD" "b"},
           {ElementId(element_id::CodeLocation{"src/x.cpp", 12, 7}), "src/x.cpp:12:7"},
           {ElementId::named_child(view, "x"), "view-42-x"},
           {ElementId(element_id::OpaqueId{opaque}),
            "[0, 13, 26, 39, 52, 65, 78, 91, 104, 117, 130, 143, 156, 169, 182, 195, 208, 221, 234, 247]"},
       }) {
    EXPECT_EQ(c.id.to_string(), c.text);
    EXPECT_EQ(fmt::format("{}", c.id), c.text);
  }
}

TEST(ElementIdTest, EqualityAndHashAgree) {
  struct Case {
    ElementId a, b;
    bool equal;
  };
  ElementId parent("list");
  for (const Case& c : std::initializer_list<Case>{
           {ElementId::path("a/b"), ElementId::path("a//b"), true},
           {ElementId::path("a/b"), ElementId::path("a/./b/"), true},
           {ElementId::path("/a/b"), ElementId::path("a/b"), false},
           {ElementId::path("./a"), ElementId::path("a"), false},
           {ElementId::named_child(parent, "x"), ElementId::named_child(ElementId("list"), "x"), true},
           {ElementId::named_child(parent, "x"), ElementId::named_child(parent, "y"), false},
           {ElementId::named_integer("row", 3), ElementId::named_integer("row", 4), false},
           {ElementId(element_id::CodeLocation{"a.cpp", 1, 2}), ElementId(element_id::CodeLocation{"a.cpp", 1, 2}), true},
           {ElementId(element_id::CodeLocation{"a.cpp", 1, 2}), ElementId(element_id::CodeLocation{"a.cpp", 2, 1}), false},
           {ElementId::view(EntityId{1, 2}), ElementId(element_id::FocusHandle{FocusId{1, 2}}), false},
       }) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.a.to_string() << " vs " << c.b.to_string();
    if (c.equal) {
      EXPECT_EQ(id_hash(c.a), id_hash(c.b)) << c.a.to_string();
    }
  }
}

TEST(GlobalIdInternerTest, PathsKeepOneSharedSliceWhileUsedInConsecutiveDraws) {
  GlobalIdInterner interner;
  ElementIdStack stack;
  GlobalElementId root = interner.intern(stack);
  EXPECT_EQ(root.hash, 0u);
  EXPECT_EQ(root.size(), 0u);
  EXPECT_EQ(interner.intern(stack).path, root.path);

  stack.push(ElementId("a"));
  stack.push(ElementId("row"));
  GlobalElementId first = interner.intern(stack);
  stack.pop();
  stack.push(ElementId("rox"));
  GlobalElementId other = interner.intern(stack);
  EXPECT_NE(first, other);
  stack.pop();
  stack.push(ElementId("row"));

  interner.rotate();  // draw N+1 uses the path again
  GlobalElementId again = interner.intern(stack);
  EXPECT_EQ(again.path, first.path);
  EXPECT_EQ(again, first);

  interner.rotate();  // unused in N+2 ...
  interner.rotate();
  GlobalElementId later = interner.intern(stack);  // ... so N+3 builds a new slice, equal in value
  EXPECT_NE(later.path, first.path);
  EXPECT_EQ(later, first);
}

}  // namespace
}  // namespace brix
