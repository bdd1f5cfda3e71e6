#include "uploader/notice_text.h"

#include <string>

#include <gtest/gtest.h>

namespace quillon {
namespace {

const std::string kEllipsis = "\xA1\xAD";  // …
const std::string kWide = "\xCD\xBC";      // 图, one character of two bytes

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(NoticeExcerpt, KeepsTheFirstTwoThousandCharactersWhole) {
  const std::string ascii_limit = repeat("a", kNoticeMaxCharacters);
  const std::string wide_limit = repeat(kWide, kNoticeMaxCharacters);
  const std::string almost = repeat("a", kNoticeMaxCharacters - 1);
  const struct {
    const char* label;
    std::string in;
    std::string expect;
  } cases[] = {
      {"empty", "", ""},
      {"short", "<b>short</b>", "<b>short</b>"},
      {"ascii at the limit", ascii_limit, ascii_limit},
      {"ascii over the limit", ascii_limit + "b", ascii_limit + kEllipsis},
      {"double-byte at the limit", wide_limit, wide_limit},
      {"double-byte over the limit", wide_limit + "x", wide_limit + kEllipsis},
      // The last kept character is a double-byte one: both its bytes stay.
      {"double-byte last", almost + kWide + "tail", almost + kWide + kEllipsis},
      // The cut falls before a double-byte character, never inside it.
      {"double-byte first cut", almost + "x" + kWide, almost + "x" + kEllipsis},
      // A lone lead byte at the very end counts as one character.
      {"lone lead byte at the end", "ab\x81", "ab\x81"},
      {"lone lead byte over the limit", ascii_limit + "\x81", ascii_limit + kEllipsis},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(notice_excerpt(Text(c.in)).str(), c.expect);
  }
}

// A reply of any size gives the same short excerpt; cutting an excerpt again
// changes nothing.
TEST(NoticeExcerpt, HugeTextGivesTheSameExcerpt) {
  std::string huge(64 << 20, 'z');
  huge.replace(0, 4, "head");
  const Text excerpt = notice_excerpt(Text(std::move(huge)));
  EXPECT_EQ(excerpt.str(), "head" + repeat("z", kNoticeMaxCharacters - 4) + kEllipsis);
  EXPECT_EQ(notice_excerpt(excerpt), excerpt);
}

}  // namespace
}  // namespace quillon
