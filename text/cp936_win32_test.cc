// What the system's code page tables make of input the conversions cannot
// carry, as MultiByteToWideChar and WideCharToMultiByte give it with flags 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "text/encoders.h"

namespace quillon {
namespace {

using namespace std::string_literals;

TEST(Cp936Win32, InvalidSequencesBecomeTheDefaultCharacter) {
  // A lead byte without a valid trail byte becomes the code page's default
  // character "?". Wine's table takes a lead byte and the byte after it as
  // one pair; a system that keeps the second byte as a character of its own
  // is accepted as well.
  struct {
    const char* name;
    std::string in;
    std::vector<std::string> accepted;  // terminated UTF-16LE
  } cases[] = {
      {"invalid pair", "\x81\x20", {"?\0\0\0"s, "?\0\x20\0\0\0"s}},
      {"lone lead byte", "a\x81", {"a\0?\0\0\0"s}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string got = multibyte_to_utf16(Bytes(c.in), kCodePage936).str();
    EXPECT_NE(std::find(c.accepted.begin(), c.accepted.end(), got), c.accepted.end())
        << testing::PrintToString(got);
  }
}

TEST(Cp936Win32, ByteFFAndTheEuroSignFollowTheSystemTable) {
  EXPECT_EQ(multibyte_to_utf16(Bytes("\xFF"s), kCodePage936).str(), "\xF5\xF8\0\0"s);  // U+F8F5
  EXPECT_EQ(utf16_to_multibyte(Bytes("\xF5\xF8"s), kCodePage936).str(), "\xFF");
  EXPECT_EQ(multibyte_to_utf16(Bytes("\x80"s), kCodePage936).str(), "\xAC\x20\0\0"s);
}

TEST(Cp936Win32, CharacterOutsideTheBmpBecomesAQuestionMarkPerCodeUnit) {
  EXPECT_EQ(utf16_to_multibyte(Bytes("\x3D\xD8\x00\xDE" "a\0"s), kCodePage936).str(), "??a");
  EXPECT_EQ(utf8_to_ansi(Text("a\xF0\x9F\x98\x80" "b")).str(), "a??b");
}

}  // namespace
}  // namespace quillon
