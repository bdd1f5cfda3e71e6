// What the ICU adapter makes of input the code page conversions cannot carry.
#include <gtest/gtest.h>

#include <string>

#include "text/encoders.h"

namespace quillon {
namespace {

using namespace std::string_literals;

TEST(Cp936Icu, InvalidSequencesBecomeReplacementCharacter) {
  struct {
    const char* name;
    std::string in, expect;  // expect: terminated UTF-16LE
  } cases[] = {
      {"invalid pair gives U+FFFD, next byte kept", "\x81\x20", "\xFD\xFF\x20\0\0\0"s},
      {"lone lead byte gives U+FFFD", "a\x81", "a\0\xFD\xFF\0\0"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(multibyte_to_utf16(Bytes(c.in), kCodePage936).str(), c.expect);
  }
}

TEST(Cp936Icu, CharacterOutsideTheBmpBecomesOneQuestionMark) {
  EXPECT_EQ(utf16_to_multibyte(Bytes("\x3D\xD8\x00\xDE" "a\0"s), kCodePage936).str(), "?a");
  EXPECT_EQ(utf8_to_ansi(Text("a\xF0\x9F\x98\x80" "b")).str(), "a?b");
}

}  // namespace
}  // namespace quillon
