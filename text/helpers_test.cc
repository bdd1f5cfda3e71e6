/*
 * Table-driven checks of the helper operations. Each case wraps literals in Text, calls one helper
 * and compares str() with the expected bytes, and SCOPED_TRACE names the failing case. The cases
 * fix the behaviour on empty input, on missing markers and on code page 936 double-byte characters
 * whose trail byte equals an ASCII byte.
 */
#include "text/helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon {
namespace {

// An absent marker, a marker at offset 0 and an empty marker all give empty text. In the last
// case, bytes 3A 20 at offset 1 match the marker byte for byte, but 3A is the trail of B0, so the
// first match counted is at offset 4.
TEST(TextBefore, EverythingBeforeTheFirstMarker) {
  struct {
    std::string text, marker, expect;
  } cases[] = {
      {"Content-Type: a: b", ": ", "Content-Type"},
      {": x", ": ", ""},
      {"no marker", ": ", ""},
      {"abc", "", ""},
      {"", ": ", ""},
      {"\xB0\x3A x: y", ": ", "\xB0\x3A x"},  // B0 3A is one character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(text_before(Text(c.text), Text(c.marker)).str(), c.expect);
  }
}

// The end marker is searched only behind the start marker. In "]a[b]" the "]" at offset 0 is
// skipped, "[" is found at 2, and the result runs from 3 up to the "]" at 4, giving "b". An empty
// start marker begins the result at offset 0.
TEST(TextBetween, FirstStartMarkerThenFirstEndBehindIt) {
  struct {
    const char* name;
    std::string text, start, end, expect;
  } cases[] = {
      {"plain", "UserUploadsDir = 'up/2024'; x", "UserUploadsDir = '", "'", "up/2024"},
      {"start missing", "abc", "x", "c", ""},
      {"end missing behind start", "'a' Ticket = 'abc", "Ticket = '", "'", ""},
      {"end earlier is ignored", "]a[b]", "[", "]", "b"},
      {"start twice cuts behind first", "[a][b]", "[", "]", "a"},
      {"end right behind start", "[]x", "[", "]", ""},
      {"empty end marker", "[ab]", "[", "", ""},
      {"empty start marker", "ab]", "", "]", "ab"},
      {"start marker at the end", "ab[", "[", "]", ""},
      {"quote token", "name=\"pic.png\" rest", "name=#\xD2\xFD\xBA\xC5", "#\xD2\xFD\xBA\xC5",
       "pic.png"},
      {"quote token in longer marker", "\"file\":\"a.jpg\"}", "#\xD2\xFD\xBA\xC5" "file"
       "#\xD2\xFD\xBA\xC5:#\xD2\xFD\xBA\xC5", "#\xD2\xFD\xBA\xC5", "a.jpg"},
      {"double-byte text", "\xCD\xBC[\xCD\xBC]", "[", "]", "\xCD\xBC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text_between(Text(c.text), Text(c.start), Text(c.end)).str(), c.expect);
  }
}

// Both '/' and '\\' end a directory, so a trailing separator leaves an empty name. The extension
// runs from the name's last '.' to its end, dot included, so ".bashrc" is all extension; a dot in
// a directory does not count.
TEST(PathParts, NameAndExtensionOfTheLastComponent) {
  struct {
    std::string path, name, extension;
  } cases[] = {
      {"C:\\pics\\cat.png", "cat.png", ".png"},
      {"/home/u/cat.tar.gz", "cat.tar.gz", ".gz"},
      {"cat.jpg", "cat.jpg", ".jpg"},
      {"cat", "cat", ""},
      {"C:\\pics\\", "", ""},
      {"pics/", "", ""},
      {"a.dir\\noext", "noext", ""},
      {"mixed/seps\\x.y", "x.y", ".y"},
      {".bashrc", ".bashrc", ".bashrc"},
      {"a.", "a.", "."},
      {"", "", ""},
      // 95 5C is one character: its trail byte is not a backslash.
      {"d\\\x95\x5C.png", "\x95\x5C.png", ".png"},
      {"\xCD\xBC.bmp", "\xCD\xBC.bmp", ".bmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(file_name_of_path(Text(c.path)).str(), c.name);
    EXPECT_EQ(path_extension(Text(c.path)).str(), c.extension);
  }
}

// Tokens compare exactly, so "A=1" and "a=1" both stay. A trailing separator is dropped, and an
// empty token counts like any other: in "a; ; b; ; c" the second empty token is a repeat and goes.
TEST(DedupeTokens, LaterRepeatsDroppedOrderKept) {
  struct {
    std::string text, separator, expect;
  } cases[] = {
      {"a=1; b=2; c=3; b=2", "; ", "a=1; b=2; c=3"},
      {"a=1; b=2; ", "; ", "a=1; b=2"},
      {"A=1; a=1", "; ", "A=1; a=1"},
      {"a; ; b; ; c", "; ", "a; ; b; c"},
      {"; ", "; ", ""},
      {"", "; ", ""},
      {"a; a; a", "; ", "a"},
      {"x;y", "", "x;y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(dedupe_tokens(Text(c.text), Text(c.separator)).str(), c.expect);
  }
}

// Positions are 1-based, -1 means absent, and comparison is exact, so "b" does not find "B".
TEST(ListIndexOf, FirstEqualItem) {
  const TextList list{Text("a"), Text(), Text("B"), Text("a")};
  EXPECT_EQ(list_index_of(list, Text("a")), 1);
  EXPECT_EQ(list_index_of(list, Text()), 2);
  EXPECT_EQ(list_index_of(list, Text("b")), -1);
  EXPECT_EQ(list_index_of(TextList{}, Text()), -1);
}

TEST(ReplacePairs, FiveReplacementsInTurnIgnoringCase) {
  EXPECT_EQ(replace_pairs(Text("a.b.c.png"), Text("."), Text()).str(), "abcpng");
  EXPECT_EQ(replace_pairs(Text("x.PNG"), Text("."), Text()).str(), "xPNG");
  // Later pairs see what earlier ones put in; letters fold.
  EXPECT_EQ(replace_pairs(Text("Ab"), Text("a"), Text("c"), Text("CB"), Text("d")).str(), "d");
  // A pair with an empty find does nothing. Traced: ("","x") skips, ("B","-") folds and turns
  // "abc" into "a-c", two empty pairs skip, and ("c","C") gives "a-C".
  EXPECT_EQ(replace_pairs(Text("abc"), Text(), Text("x"), Text("B"), Text("-"), Text(), Text(),
                          Text(), Text(), Text("c"), Text("C"))
                .str(),
            "a-C");
  // Trail bytes of double-byte characters never fold.
  EXPECT_EQ(replace_pairs(Text("\x8f" "z.PNG"), Text("\x8f" "Z"), Text(), Text(".png"), Text("!")).str(),
            "\x8f" "z!");
}

}  // namespace
}  // namespace quillon
