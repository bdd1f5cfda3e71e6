/*
 * Checks the ASCII helpers against hand-computed answers: all 256 byte values go through folding
 * and the letter test, then tables of equality and prefix cases run, each under SCOPED_TRACE so a
 * failure names its case.
 */
#include "text/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon {
namespace {

TEST(AsciiToLower, OnlyCapitalLettersChange) {
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    const auto byte = static_cast<unsigned char>(c);
    // The offset 32 is 'a' minus 'A', so 65 ('A') should map to 97 ('a').
    const unsigned char expect = (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : byte;
    EXPECT_EQ(ascii_to_lower(byte), expect);
    // The char overload must agree on every byte, including those above 127, which are negative
    // where char is signed.
    EXPECT_EQ(ascii_to_lower(static_cast<char>(byte)), static_cast<char>(expect));
    EXPECT_EQ(ascii_is_letter(byte), (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
  }
}

TEST(EqualsIgnoreAsciiCase, FoldsLettersOnly) {
  struct {
    std::string a, b;
    bool expect;
  } cases[] = {
      {"Content-Length", "content-length", true},
      {"SET-COOKIE", "set-cookie", true},
      {"", "", true},
      {"a", "", false},
      {"abc", "abd", false},
      {"abc", "abcd", false},
      // '@' and '`', '[' and '{' differ from letters by 0x20 but do not fold.
      {"@", "`", false},
      {"[", "{", false},
      {"\xC1", "\xE1", false},  // Latin-1 letters are not ASCII
      {std::string("a\0b", 3), std::string("A\0B", 3), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " | " + c.b);
    // Each pair is tried in both orders, since equality must not depend on argument order.
    EXPECT_EQ(equals_ignore_ascii_case(c.a, c.b), c.expect);
    EXPECT_EQ(equals_ignore_ascii_case(c.b, c.a), c.expect);
  }
}

TEST(StartsWithIgnoreAsciiCase, PrefixesOfAnyCase) {
  struct {
    std::string text, prefix;
    bool expect;
  } cases[] = {
      {"Content-Length: 5", "content-length:", true},
      {"content-length: 5", "CONTENT-LENGTH:", true},
      {"Content-Type: x", "content-length:", false},
      {"abc", "", true},
      {"", "", true},
      {"ab", "abc", false},
      {"", "a", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " | " + c.prefix);
    // An empty prefix always matches, and a prefix longer than the text always fails before any
    // bytes are compared.
    EXPECT_EQ(starts_with_ignore_ascii_case(c.text, c.prefix), c.expect);
  }
}

}  // namespace
}  // namespace quillon
