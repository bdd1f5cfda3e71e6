/*
 * Tests the ini reader and writer on files laid out as Windows leaves them: CR LF lines, an
 * optional zero-byte head, and double-byte code page 936 names. Each test builds a file in a
 * TempDir with write_file_bytes and calls write_profile_string or read_profile_string on its path
 * Text. Most tests then compare the whole file with read_file_bytes, so any byte the writer moves,
 * adds or drops shows. The cases cover where new sections and keys go, in-place replacement,
 * ASCII-only case matching, skipped leading control bytes, the value length cap, refused
 * multi-line input and several writers at once.
 */
#include "uploader/profile_ini.h"

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "uploader/testing/temp_dir.h"

namespace quillon {
namespace {

using testing::read_file_bytes;
using testing::TempDir;
using testing::write_file_bytes;

// kSite and kAccount both begin with the bytes of kSection, so a lookup that matched a section
// name, or a prefix of a key, would give a wrong value here.
const Text kSection{"\xB1\xE0\xBC\xAD\xBF\xF2"};                        // 编辑框
const Text kSite{"\xB1\xE0\xBC\xAD\xBF\xF2\xCD\xF8\xD6\xB7"};          // 编辑框网址
const Text kAccount{"\xB1\xE0\xBC\xAD\xBF\xF2\xD3\xC3\xBB\xA7\xC3\xFB"};  // 编辑框用户名
// Tests compare whole files against this line, so it must stay exactly kSection in brackets
// followed by CR LF.
const std::string kSectionLine = "[\xB1\xE0\xBC\xAD\xBF\xF2]\r\n";

TEST(ProfileIni, NewFileGetsSectionAndKeysInWriteOrder) {
  TempDir dir;
  const Text path = dir.text("new.ini");
  // The file does not exist yet, so this first write creates it with the section header and one
  // key.
  ASSERT_TRUE(write_profile_string(kSection, kSite, Text("http://a"), path));
  ASSERT_TRUE(write_profile_string(kSection, kAccount, Text("bob"), path));
  // A section not yet in the file is added at the end of the file.
  ASSERT_TRUE(write_profile_string(Text("Other"), Text("k"), Text("v"), path));
  // An empty value still writes the key, with nothing after '='.
  ASSERT_TRUE(write_profile_string(kSection, Text("last"), Text(), path));
  // The key written after [Other] exists still goes to the end of its own section, ahead of
  // [Other], not to the end of the file.
  EXPECT_EQ(read_file_bytes(dir.file("new.ini")),
            kSectionLine + kSite.str() + "=http://a\r\n" + kAccount.str() +
                "=bob\r\nlast=\r\n[Other]\r\nk=v\r\n");
  EXPECT_EQ(read_profile_string(kSection, kAccount, path), Text("bob"));
  // The empty value reads back as an empty Text, the same result a missing key gives.
  EXPECT_EQ(read_profile_string(kSection, Text("last"), path), Text());
}

// A file sized with zero bytes first (as the login makes it) keeps them as its
// head; they never read as a section or a key.
TEST(ProfileIni, ZeroByteHeadIsKeptAndNeverTakenForAName) {
  TempDir dir;
  const std::string name = dir.file("sized.ini");
  const std::string zeros(10240, '\0');
  // 10240 zero bytes with no line break, the form create_sized_file leaves.
  write_file_bytes(name, zeros);
  const Text path = dir.text("sized.ini");
  ASSERT_TRUE(write_profile_string(kSection, kSite, Text("x"), path));
  ASSERT_TRUE(write_profile_string(kSection, kAccount, Text("y"), path));
  // The zeros stay untouched at the front, and the new section starts directly after them.
  EXPECT_EQ(read_file_bytes(name),
            zeros + kSectionLine + kSite.str() + "=x\r\n" + kAccount.str() + "=y\r\n");
  EXPECT_EQ(read_profile_string(kSection, kSite, path), Text("x"));
  EXPECT_EQ(read_profile_string(kSection, kAccount, path), Text("y"));
}

TEST(ProfileIni, ReadsFileAsWindowsLeavesIt) {
  TempDir dir;
  const std::string name = dir.file("win.ini");
  // Zero head, then the section and keys, 936 bytes and CR LF lines.
  write_file_bytes(name, std::string(10240, '\0') + kSectionLine +
                             "\xB1\xE0\xBC\xAD\xBF\xF2\xC3\xDC\xC2\xEB=pw\r\n" +  // 编辑框密码
                             kAccount.str() + "=\xD5\xC5\xC8\xFD\r\n" +          // 张三
                             kSite.str() + "=http://forum.example\r\n" +
                             "\xB1\xE0\xBC\xAD\xBF\xF2\xCE\xC4\xBC\xFE=C:\\a b\\#\xD2\xFD\xBA\xC5.png\r\n");
  const Text path = dir.text("win.ini");
  // The value with backslashes, a space and '#' must come back whole, because none of these starts
  // a comment or an escape inside a value.
  const struct {
    Text key;
    Text expect;
  } cases[] = {
      {Text("\xB1\xE0\xBC\xAD\xBF\xF2\xC3\xDC\xC2\xEB"), Text("pw")},
      {kAccount, Text("\xD5\xC5\xC8\xFD")},
      {kSite, Text("http://forum.example")},
      {Text("\xB1\xE0\xBC\xAD\xBF\xF2\xCE\xC4\xBC\xFE"), Text("C:\\a b\\#\xD2\xFD\xBA\xC5.png")},
      {Text("\xB1\xE0\xBC\xAD\xBF\xF2"), Text()},  // the section name is not a key
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key.str());
    EXPECT_EQ(read_profile_string(kSection, c.key, path), c.expect);
  }
}

TEST(ProfileIni, ReplacesValueInPlaceAndKeepsEveryOtherByte) {
  TempDir dir;
  const std::string name = dir.file("keep.ini");
  // Mixes LF and CR LF lines, a comment, a key padded with spaces and a blank line, so that every
  // one of them is checked for being kept byte for byte.
  const std::string before =
      "; comment\r\n"
      "[First]\n"
      "key=old value\n"
      "  other = 1 \r\n"
      "\r\n"
      "[Second]\r\n"
      "key=second\r\n";
  write_file_bytes(name, before);
  const Text path = dir.text("keep.ini");
  // Section and key match ignoring ASCII case, and the stored spellings "[First]" and "key" are
  // kept.
  ASSERT_TRUE(write_profile_string(Text("first"), Text("KEY"), Text("new"), path));
  // The new key goes after the section's last key line, before the blank line, and it ends with CR
  // LF even though its neighbours use LF.
  ASSERT_TRUE(write_profile_string(Text("First"), Text("added"), Text("a"), path));
  EXPECT_EQ(read_file_bytes(name),
            "; comment\r\n"
            "[First]\n"
            "key=new\n"
            "  other = 1 \r\n"
            "added=a\r\n"
            "\r\n"
            "[Second]\r\n"
            "key=second\r\n");
  EXPECT_EQ(read_profile_string(Text("Second"), Text("key"), path), Text("second"));
  // Spaces around a key name are not part of the name, but the value keeps its own: after '=' it
  // is " 1 ".
  EXPECT_EQ(read_profile_string(Text("First"), Text("other"), path), Text(" 1 "));
}

TEST(ProfileIni, UnterminatedLastLineGetsItsBreakBeforeNewLines) {
  TempDir dir;
  const std::string name = dir.file("open.ini");
  // The last line, a=1, has no line break.
  write_file_bytes(name, "[S]\r\na=1");
  const Text path = dir.text("open.ini");
  // CR LF is added after a=1 before b=2 is appended, or b=2 would become part of a's value.
  ASSERT_TRUE(write_profile_string(Text("S"), Text("b"), Text("2"), path));
  ASSERT_TRUE(write_profile_string(Text("T"), Text("c"), Text("3"), path));
  EXPECT_EQ(read_file_bytes(name), "[S]\r\na=1\r\nb=2\r\n[T]\r\nc=3\r\n");
}

TEST(ProfileIni, NamesMatchIgnoringAsciiCaseOnly) {
  TempDir dir;
  const std::string name = dir.file("case.ini");
  // B0 41 and B0 61 are two different double-byte characters whose trail
  // bytes happen to be the letters A and a.
  write_file_bytes(name, "[Settings]\r\nUser=u\r\n\xB0\x41=upper\r\n\xB0\x61=lower\r\n");
  const Text path = dir.text("case.ini");
  // Only single-byte ASCII letters are matched without case. Each double-byte character is
  // compared whole, so B0 41 and B0 61 stay two keys. "Setting" is not taken as a prefix of
  // "Settings".
  const struct {
    Text section;
    Text key;
    Text expect;
  } cases[] = {
      {Text("SETTINGS"), Text("user"), Text("u")},
      {Text("settings"), Text("USER"), Text("u")},
      {Text("Settings"), Text("\xB0\x41"), Text("upper")},
      {Text("Settings"), Text("\xB0\x61"), Text("lower")},
      {Text("Setting"), Text("User"), Text()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section.str() + "/" + c.key.str());
    EXPECT_EQ(read_profile_string(c.section, c.key, path), c.expect);
  }
}

TEST(ProfileIni, LeadingControlBytesInNamesAreSkipped) {
  TempDir dir;
  const Text path = dir.text("lead.ini");
  ASSERT_TRUE(write_profile_string(Text("S"), Text("k"), Text("v"), path));
  const struct {
    Text section;
    Text key;
    Text path;
    Text expect;
  } cases[] = {
      {Text(" \tS"), Text("\x01k"), Text(" " + path.str()), Text("v")},
      {Text("  "), Text("k"), path, Text()},
      {Text("S"), Text(" "), path, Text()},
      {Text("S"), Text("k"), Text("\x1F"), Text()},
      {Text("S"), Text("k"), Text(), Text()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section.str() + "/" + c.key.str() + "/" + c.path.str());
    EXPECT_EQ(read_profile_string(c.section, c.key, c.path), c.expect);
  }
  // A write whose section or key is nothing but such bytes is refused.
  EXPECT_FALSE(write_profile_string(Text(" "), Text("k"), Text("v"), path));
  EXPECT_FALSE(write_profile_string(Text("S"), Text("\t"), Text("v"), path));
}

TEST(ProfileIni, ReadStopsAtTheValueLimit) {
  TempDir dir;
  const Text path = dir.text("long.ini");
  // 1000 bytes over the cap, to check that the write keeps them and only the read truncates.
  const std::string value(kMaxProfileValue + 1000, 'x');
  ASSERT_TRUE(write_profile_string(Text("S"), Text("k"), Text(value), path));
  // The read returns the first kMaxProfileValue bytes of the stored value.
  EXPECT_EQ(read_profile_string(Text("S"), Text("k"), path).size(), kMaxProfileValue);
  // A value of exactly the cap is read whole, so the cap cuts only what lies beyond it.
  ASSERT_TRUE(write_profile_string(Text("S"), Text("k"), Text(std::string(kMaxProfileValue, 'y')), path));
  EXPECT_EQ(read_profile_string(Text("S"), Text("k"), path), Text(std::string(kMaxProfileValue, 'y')));
}

TEST(ProfileIni, RefusesWhatCannotBeWrittenOnOneLine) {
  TempDir dir;
  const std::string name = dir.file("refuse.ini");
  write_file_bytes(name, "[S]\r\nk=v\r\n");
  const Text path = dir.text("refuse.ini");
  const struct {
    Text section;
    Text key;
    // Each case would change how the file parses on the next read. The first value would create a
    // section [T] holding x=y. A ']' ends a section name early, an '=' splits a key, and a leading
    // '[' turns a key line into a section header.
    Text value;
  } cases[] = {
      {Text("S"), Text("k"), Text("a\r\n[T]\r\nx=y")},
      {Text("S"), Text("k"), Text("a\nb")},
      {Text("S]"), Text("k"), Text("v")},
      {Text("S"), Text("a=b"), Text("v")},
      {Text("S"), Text("[k"), Text("v")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section.str() + "/" + c.key.str() + "/" + c.value.str());
    EXPECT_FALSE(write_profile_string(c.section, c.key, c.value, path));
  }
  // None of the refused writes touched the file.
  EXPECT_EQ(read_file_bytes(name), "[S]\r\nk=v\r\n");
}

// Writers in one process never base their content on the same old file, so no
// key is lost when several write at once.
TEST(ProfileIni, ConcurrentWritersLoseNoKey) {
  TempDir dir;
  const Text path = dir.text("shared.ini");
  constexpr int kThreads = 4;
  // 4 threads times 10 keys gives 40 distinct keys, t0k0 to t3k9.
  constexpr int kKeysEach = 10;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&path, t] {
      for (int k = 0; k < kKeysEach; ++k) {
        // The return value is ignored here. Only the final content is checked, and each key is
        // written by one thread only.
        write_profile_string(Text("S"), Text("t" + std::to_string(t) + "k" + std::to_string(k)),
                             Text(std::to_string(k)), path);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int k = 0; k < kKeysEach; ++k) {
      const std::string key = "t" + std::to_string(t) + "k" + std::to_string(k);
      SCOPED_TRACE(key);
      // A writer that based its new content on a file read before another thread's write finished
      // would drop that thread's key, and the read here would come back empty.
      EXPECT_EQ(read_profile_string(Text("S"), Text(key), path), Text(std::to_string(k)));
    }
  }
}

}  // namespace
}  // namespace quillon
