/*
 * Exercises the Bytes operations on edge input: 1-based starts and counts outside the data, NULs
 * inside values, replacements that grow, shrink or keep size, concatenation past the largest
 * value, and little-endian unit reads. Expected values use the s suffix so that embedded NULs stay
 * part of them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "text/primitives.h"
#include "text/testing/reserved_region.h"

namespace quillon {
namespace {

Bytes B(std::string_view s) { return Bytes(s); }
using namespace std::string_literals;

TEST(BytesLeftMid, CountsAndStartsOutsideTheData) {
  // Five bytes with NULs at positions 2 and 4, so a length cut at the first NUL would be caught.
  const Bytes b = B("a\0c\0e"s);
  struct {
    std::int32_t start, n;
    std::string expect;
  } mid_cases[] = {
      {1, 2, "a\0"s},      {0, 2, "a\0"s},     {INT_MIN, 1, "a"},  {3, 100, "c\0e"s},
      {3, INT_MAX, "c\0e"s}, {5, 1, "e"},      {6, 1, ""},         {INT_MAX, 1, ""},
      {2, 0, ""},          {2, -1, ""},         {2, INT_MIN, ""},
  };
  for (const auto& c : mid_cases) {
    SCOPED_TRACE(::testing::Message() << c.start << "," << c.n);
    EXPECT_EQ(bytes_mid(b, c.start, c.n).str(), c.expect);
  }
  struct {
    std::int32_t n;
    std::string expect;
  } left_cases[] = {{INT_MIN, ""}, {0, ""}, {2, "a\0"s}, {5, "a\0c\0e"s}, {INT_MAX, "a\0c\0e"s}};
  for (const auto& c : left_cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(bytes_left(b, c.n).str(), c.expect);
  }
  EXPECT_EQ(bytes_length(b), 5);
  EXPECT_EQ(bytes_length(Bytes()), 0);
}

// Matches are found left to right; scanning resumes after each match, so "aaa" with "aa" gives
// "ba", and inserted replacement bytes are never searched again.
TEST(ReplaceBytes, LeftToRightNonOverlappingExactBytes) {
  struct {
    const char* name;
    std::string in, find, replacement, expect;
  } cases[] = {
      {"grows", "a<P>b<P>", "<P>", "\0\1\2\3"s, "a\0\1\2\3b\0\1\2\3"s},
      {"shrinks", "xxaxx", "xx", "", "a"},
      {"same size", "abab", "b", "c", "acac"},
      {"nul in find", "a\0b\0"s, "\0"s, "-", "a-b-"},
      {"no overlap", "aaa", "aa", "b", "ba"},
      {"inserted bytes not searched", "aa", "a", "aa", "aaaa"},
      {"not found", "abc", "x", "y", "abc"},
      {"empty find", "abc", "", "y", "abc"},
      {"empty input", "", "a", "y", ""},
      {"whole input", "abc", "abc", "", ""},
      {"find longer than input", "ab", "abc", "x", "ab"},
      {"high bytes are plain bytes", "\xB0\x61", "a", "b", "\xB0" "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(replace_bytes(B(c.in), B(c.find), B(c.replacement)).str(), c.expect);
  }
}

TEST(BlankBytes, ZerosOrEmpty) {
  EXPECT_EQ(blank_bytes(3).str(), "\0\0\0"s);
  // Zero and every negative count give the empty value instead of a huge allocation.
  for (std::int32_t n : {0, -1, INT_MIN}) EXPECT_TRUE(blank_bytes(n).empty()) << n;
}

TEST(BytesConcat, KeepsNulsAndAddsUp) {
  EXPECT_EQ(bytes_concat(B("a\0"s), B(""), B("\0b"s)).str(), "a\0\0b"s);
  EXPECT_TRUE(bytes_concat(Bytes(), Bytes()).empty());
}

// Two reserved, never-touched regions whose sizes add up past the largest
// value: the concatenations must refuse before copying anything.
TEST(Concat, ResultTooLargeForAValueGivesEmpty) {
  // half is 1073741839, so two of them make 2147483678, 31 more than INT32_MAX.
  const std::size_t half = static_cast<std::size_t>(INT32_MAX / 2) + 16;
  const testing::ReservedRegion region(half);
  const std::string_view big = region.view();
  ASSERT_EQ(big.size(), half);
  EXPECT_TRUE(bytes_concat_list({big, big}).empty());
  EXPECT_TRUE(text_concat_list({big, big}).empty());
}

TEST(BytesEqual, CountAndBytes) {
  EXPECT_TRUE(bytes_equal(Bytes(), B("")));
  EXPECT_TRUE(bytes_equal(B("a\0b"s), B("a\0b"s)));
  EXPECT_FALSE(bytes_equal(B("a\0b"s), B("a\0c"s)));
  // Equality compares counts as well as bytes, so a trailing NUL makes values differ.
  EXPECT_FALSE(bytes_equal(B("a"s), B("a\0"s)));
}

TEST(BytesPointer, CopiesAndAddresses) {
  const char raw[] = {'x', '\0', 'y'};
  EXPECT_EQ(bytes_from_pointer(raw, 3).str(), "x\0y"s);
  EXPECT_TRUE(bytes_from_pointer(raw, 0).empty());
  EXPECT_TRUE(bytes_from_pointer(raw, -3).empty());
  EXPECT_TRUE(bytes_from_pointer(nullptr, 3).empty());

  // Four bytes read as two little-endian code units.
  const Bytes b = B("\x34\x12\xFE\xFF");
  ASSERT_NE(bytes_data(b), nullptr);
  EXPECT_EQ(bytes_data(b)[0], 0x34);
  EXPECT_EQ(bytes_data(Bytes()), nullptr);
  // 0x34 | 0x12 << 8 gives 0x1234.
  EXPECT_EQ(read_code_unit(bytes_data(b)), 0x1234);
  // The high bytes FE then FF read as 0xFFFE, with no sign extension.
  EXPECT_EQ(read_code_unit(bytes_data(b) + 2), 0xFFFE);
}

}  // namespace
}  // namespace quillon
