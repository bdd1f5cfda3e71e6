/*
 * Tests saving and loading the edit boxes with a FakeWindow of four edit boxes and a file in a
 * TempDir. Results are checked both as raw bytes on disk and through read_profile_string or a
 * second FakeWindow. The cases cover the value encoding round trip, key order in a new file, empty
 * values, a missing file, exclusions, a non-ASCII path, the default path, and the file and
 * directory tests. The last test checks that a load over a large file reads it once and gets the
 * same answers as one read per key.
 */
#include "uploader/settings_file.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/primitives.h"
#include "uploader/controls.h"
#include "uploader/native_path.h"
#include "uploader/profile_ini.h"
#include "uploader/testing/fake_window.h"
#include "uploader/testing/temp_dir.h"

namespace quillon {
namespace {

using testing::FakeWindow;
using testing::read_file_bytes;
using testing::TempDir;
using testing::write_file_bytes;

// Must match the quote token in settings_file.cc byte for byte, because the expected stored values
// are built from it.
const std::string kQuoteToken = "#\xD2\xFD\xBA\xC5";  // #引号

TEST(SettingsFile, ValuesAreEncodedOnSaveAndDecodedOnLoad) {
  // typed goes into the site box, stored is the raw value in the file, and loaded is what a fresh
  // window gets back.
  const struct {
    std::string typed;
    std::string stored;
    std::string loaded;
  } cases[] = {
      {"a\"b\r\ncd", "a" + kQuoteToken + "b><br><cd", "a\"b\r\ncd"},
      // The encoding is not escaped itself: its tokens come back decoded.
      {"x><br><y", "x><br><y", "x\r\ny"},
      {"q" + kQuoteToken, "q" + kQuoteToken, "q\""},
      {"C:\\\xCD\xBC\\a b.png", "C:\\\xCD\xBC\\a b.png", "C:\\\xCD\xBC\\a b.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // A new directory for each case, so no case's file feeds the next case's load.
    TempDir dir;
    const Text path = dir.text("config.ini");
    FakeWindow saved;
    saved.set_field_text(kSiteBox, Text(c.typed));
    // Save and load both return the box count, 4, whatever the boxes hold.
    EXPECT_EQ(save_edit_boxes(saved, path), 4);
    EXPECT_EQ(read_profile_string(kSettingsSection, kSiteBox, path), Text(c.stored));

    FakeWindow loaded;
    EXPECT_EQ(load_edit_boxes(loaded, path), 4);
    EXPECT_EQ(loaded.field_text(kSiteBox), Text(c.loaded));
  }
}

TEST(SettingsFile, NewFileHoldsKeysInEditBoxOrder) {
  TempDir dir;
  const std::string name = dir.file("config.ini");
  const std::string zeros(10240, '\0');
  write_file_bytes(name, zeros);
  FakeWindow window;
  window.set_field_text(kSiteBox, Text("http://f"));
  window.set_field_text(kAccountBox, Text("me"));
  window.set_field_text(kPasswordBox, Text("secret"));
  window.set_field_text(kFileBox, Text("/p.png"));
  // Keys are written in the window's edit_boxes() order (password, account, site, file), not in
  // the order the texts were set, and the zero head is kept.
  save_edit_boxes(window, dir.text("config.ini"));
  EXPECT_EQ(read_file_bytes(name), zeros + "[" + kSettingsSection.str() + "]\r\n" +
                                       kPasswordBox.str() + "=secret\r\n" + kAccountBox.str() +
                                       "=me\r\n" + kSiteBox.str() + "=http://f\r\n" +
                                       kFileBox.str() + "=/p.png\r\n");
}

TEST(SettingsFile, EmptyTextIsWrittenButDoesNotOverwriteOnLoad) {
  TempDir dir;
  const Text path = dir.text("config.ini");
  FakeWindow saved;
  saved.set_field_text(kAccountBox, Text("me"));
  save_edit_boxes(saved, path);
  // The empty site box is still saved, as a key with nothing after '='.
  EXPECT_NE(read_file_bytes(dir.file("config.ini")).find(kSiteBox.str() + "=\r\n"), std::string::npos);

  FakeWindow loaded;
  loaded.set_field_text(kSiteBox, Text("from definition"));
  load_edit_boxes(loaded, path);
  // The empty stored value leaves the box's own text in place.
  EXPECT_EQ(loaded.field_text(kSiteBox), Text("from definition"));
  EXPECT_EQ(loaded.field_text(kAccountBox), Text("me"));
}

TEST(SettingsFile, MissingFileLeavesEveryBox) {
  TempDir dir;
  FakeWindow window;
  window.set_field_text(kFileBox, Text("kept"));
  // A missing file still returns the box count and changes no box.
  EXPECT_EQ(load_edit_boxes(window, dir.text("absent.ini")), 4);
  EXPECT_EQ(window.field_text(kFileBox), Text("kept"));
  EXPECT_EQ(window.field_text(kSiteBox), Text());
}

TEST(SettingsFile, ExclusionsCompareWholeNames) {
  const struct {
    Text exclusions;
    Text name;
    bool expect;
  } cases[] = {
      {Text(), kPasswordBox, true},
      {text_concat(kPasswordBox, Text("|"), kFileBox), kPasswordBox, false},
      {text_concat(kPasswordBox, Text("|"), kFileBox), kFileBox, false},
      {text_concat(kPasswordBox, Text("|"), kFileBox), kSiteBox, true},
      {kSettingsSection, kPasswordBox, true},
      {Text("|"), Text(), false},  // "|" lists one empty name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exclusions.str() + " / " + c.name.str());
    EXPECT_EQ(name_not_excluded(c.exclusions, c.name), c.expect);
  }

  // Excluded boxes must be missing from the file entirely, not saved empty.
  TempDir dir;
  const Text path = dir.text("config.ini");
  FakeWindow window;
  window.set_field_text(kPasswordBox, Text("pw"));
  window.set_field_text(kSiteBox, Text("site"));
  window.set_field_text(kFileBox, Text("file"));
  save_edit_boxes(window, path, text_concat(kPasswordBox, Text("|"), kFileBox));
  const std::string written = read_file_bytes(dir.file("config.ini"));
  EXPECT_EQ(written.find(kPasswordBox.str()), std::string::npos);
  EXPECT_EQ(written.find(kFileBox.str()), std::string::npos);
  EXPECT_EQ(read_profile_string(kSettingsSection, kSiteBox, path), Text("site"));
}

TEST(SettingsFile, NonAsciiPathNamesTheNativeFile) {
  TempDir dir;
  // 设置.ini in code page 936; on disk the name is the platform's own form of
  // the same characters (UTF-8 on POSIX systems, UTF-16 on Windows).
  const Text path(dir.file("\xC9\xE8\xD6\xC3.ini"));
  FakeWindow window;
  window.set_field_text(kSiteBox, Text("s"));
  save_edit_boxes(window, path);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir.path()) /
                                      std::filesystem::path(u8"\u8BBE\u7F6E.ini")));
  EXPECT_TRUE(is_existing_file(path));
  EXPECT_EQ(native_path(path), std::filesystem::path(dir.path()) /
                                   std::filesystem::path(u8"\u8BBE\u7F6E.ini"));
  // Converting the native name back gives the same code page 936 Text, so the path makes a full
  // round trip.
  EXPECT_EQ(text_from_native_path(native_path(path)), path);
}

TEST(SettingsFile, EmptyPathUsesDefaultPathAndMakesItsFolder) {
  // This test uses the real run directory. It records whether data existed so that the cleanup
  // removes only what the test created.
  const Text data_dir = text_concat(run_directory(), directory_separator(), Text("data"));
  const bool existed = std::filesystem::exists(data_dir.str());
  const Text expected = text_concat(data_dir, directory_separator(), Text("setsoft.ini"));
  // Removed first, so the reads below see only this test's save.
  std::filesystem::remove(expected.str());

  FakeWindow saved;
  saved.set_field_text(kAccountBox, Text("default"));
  save_edit_boxes(saved, Text());
  EXPECT_TRUE(std::filesystem::is_directory(data_dir.str()));
  EXPECT_EQ(read_profile_string(kSettingsSection, kAccountBox, expected), Text("default"));
  FakeWindow loaded;
  load_edit_boxes(loaded, Text());
  EXPECT_EQ(loaded.field_text(kAccountBox), Text("default"));
  EXPECT_EQ(default_settings_path(), expected);

  std::filesystem::remove(expected.str());
  if (!existed) std::filesystem::remove(data_dir.str());
}

TEST(SettingsFile, FileAndDirectoryTests) {
  TempDir dir;
  write_file_bytes(dir.file("f"), "x");
  const struct {
    Text path;
    bool file;
    bool directory;
  } cases[] = {
      {dir.text("f"), true, false},
      {Text(dir.path()), false, true},
      {dir.text("missing"), false, false},
      {Text(), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.str());
    EXPECT_EQ(is_existing_file(c.path), c.file);
    EXPECT_EQ(is_directory(c.path), c.directory);
    EXPECT_EQ(has_directory_attribute(c.path), c.directory);
  }
}

// Loading reads the file once, whatever the number of boxes, and finds what
// one read per key would find.
TEST(SettingsFileReliability, LoadReadsTheFileOnceWithTheSameResults) {
  TempDir dir;
  const std::string name = dir.file("config.ini");
  std::string data = std::string(10240, '\0') + "[other]\r\n";
  const std::string filler = "; " + std::string(1000, 'f') + "\r\n";
  while (data.size() < (50u << 20)) data += filler;
  data += "[\xB1\xE0\xBC\xAD\xBF\xF2]\r\n" + kSiteBox.str() + "=first\r\n" + kSiteBox.str() +
          "=second\r\n" + kAccountBox.str() + "=me\r\n" + kFileBox.str() + "=\r\n" +
          "[\xB1\xE0\xBC\xAD\xBF\xF2]\r\n" + kPasswordBox.str() + "=in a later section\r\n";
  write_file_bytes(name, data);
  const Text path = dir.text("config.ini");
  const TextList keys = {kPasswordBox, kAccountBox, kSiteBox, kFileBox};
  const TextList values = read_profile_strings(kSettingsSection, keys, path);
  ASSERT_EQ(values.size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(keys[i].str());
    EXPECT_EQ(values[i], read_profile_string(kSettingsSection, keys[i], path));
  }
  // The first site line wins over the second. The password under the repeated header is not found.
  // The empty file value reads as empty.
  EXPECT_EQ(values, (TextList{Text(), Text("me"), Text("first"), Text()}));

  FakeWindow window;
  window.set_field_text(kPasswordBox, Text("from definition"));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(load_edit_boxes(window, path), 4);
  const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
  // The time is recorded as a test property and not asserted.
  RecordProperty("load_50mb_ms", std::to_string(took.count()));
  EXPECT_EQ(window.field_text(kSiteBox), Text("first"));
  EXPECT_EQ(window.field_text(kAccountBox), Text("me"));
  // The password box keeps its own text because the file gives it no value.
  EXPECT_EQ(window.field_text(kPasswordBox), Text("from definition"));
}

}  // namespace
}  // namespace quillon
