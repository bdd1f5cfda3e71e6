#include "uploader/settings_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/primitives.h"
#include "uploader/controls.h"
#include "uploader/profile_ini.h"
#include "uploader/testing/as_other_user.h"
#include "uploader/testing/fake_window.h"
#include "uploader/testing/temp_dir.h"

namespace quillon {
namespace {

using testing::FakeWindow;
using testing::read_file_bytes;
using testing::TempDir;
using testing::write_file_bytes;

const std::string kQuoteToken = "#\xD2\xFD\xBA\xC5";  // #引号

TEST(SettingsFile, ValuesAreEncodedOnSaveAndDecodedOnLoad) {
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
    TempDir dir;
    const Text path = dir.text("config.ini");
    FakeWindow saved;
    saved.set_field_text(kSiteBox, Text(c.typed));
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
  EXPECT_NE(read_file_bytes(dir.file("config.ini")).find(kSiteBox.str() + "=\r\n"), std::string::npos);

  FakeWindow loaded;
  loaded.set_field_text(kSiteBox, Text("from definition"));
  load_edit_boxes(loaded, path);
  EXPECT_EQ(loaded.field_text(kSiteBox), Text("from definition"));
  EXPECT_EQ(loaded.field_text(kAccountBox), Text("me"));
}

TEST(SettingsFile, MissingFileLeavesEveryBox) {
  TempDir dir;
  FakeWindow window;
  window.set_field_text(kFileBox, Text("kept"));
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

TEST(SettingsFile, NonAsciiPathNamesTheUtf8File) {
  TempDir dir;
  // 设置.ini in code page 936; on disk the name is UTF-8.
  const Text path(dir.path() + "/\xC9\xE8\xD6\xC3.ini");
  FakeWindow window;
  window.set_field_text(kSiteBox, Text("s"));
  save_edit_boxes(window, path);
  EXPECT_TRUE(std::filesystem::exists(dir.file("\xE8\xAE\xBE\xE7\xBD\xAE.ini")));
  EXPECT_TRUE(is_existing_file(path));
}

TEST(SettingsFile, RunDirectoryHoldsTheProgram) {
  const Text run = run_directory();
  EXPECT_TRUE(is_directory(run));
  EXPECT_TRUE(is_existing_file(text_concat(run, Text("/settings_file_test"))));
  EXPECT_EQ(settings_file(), text_concat(run, Text("/config.ini")));
}

TEST(SettingsFile, EmptyPathUsesDefaultPathAndMakesItsFolder) {
  const std::string data_dir = std::string(run_directory().str()) + "/data";
  const bool existed = std::filesystem::exists(data_dir);
  const Text expected = text_concat(run_directory(), Text("/data/setsoft.ini"));
  std::filesystem::remove(expected.str());

  FakeWindow saved;
  saved.set_field_text(kAccountBox, Text("default"));
  save_edit_boxes(saved, Text());
  EXPECT_TRUE(std::filesystem::is_directory(data_dir));
  EXPECT_EQ(read_profile_string(kSettingsSection, kAccountBox, expected), Text("default"));
  FakeWindow loaded;
  load_edit_boxes(loaded, Text());
  EXPECT_EQ(loaded.field_text(kAccountBox), Text("default"));
  EXPECT_EQ(default_settings_path(), expected);

  std::filesystem::remove(expected.str());
  if (!existed) std::filesystem::remove(data_dir);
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

TEST(SettingsFile, ParentDirectory) {
  TempDir dir;
  const struct {
    Text path;
    Text expect;
  } cases[] = {
      {Text("/x/y.ini"), Text("/x/")},
      {Text("name.ini"), Text()},
      {Text(dir.path()), Text(dir.path())},  // a directory is its own parent here
      {dir.text("a.ini"), Text(dir.path() + "/")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.str());
    EXPECT_EQ(parent_directory(c.path), c.expect);
  }
}

TEST(SettingsFile, MakeDirectoriesCreatesEachFolderAlongThePath) {
  TempDir dir;
  make_directories(dir.text("a/b/c"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("a/b/c")));
  make_directories(dir.text("d/e/"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("d/e")));
  // Existing folders along the way are no obstacle.
  make_directories(dir.text("a/b/c/d"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("a/b/c/d")));
  // A file in the way stops nothing but its own branch.
  write_file_bytes(dir.file("file"), "x");
  make_directories(dir.text("file/sub"));
  EXPECT_FALSE(std::filesystem::exists(dir.file("file/sub")));
  // Paths of fewer than three characters are never created.
  std::filesystem::remove("zq");
  make_directories(Text("zq"));
  EXPECT_FALSE(std::filesystem::exists("zq"));
}

TEST(SettingsFile, CreateSizedFile) {
  TempDir dir;
  const std::string existing = dir.file("big.ini");
  write_file_bytes(existing, std::string(20000, 'a'));
  EXPECT_EQ(create_sized_file(dir.text("big.ini"), 10240), 1);
  EXPECT_EQ(read_file_bytes(existing), std::string(10240, 'a'));

  // A new file in folders that do not exist yet: they are made, and the file
  // holds nothing but zero bytes.
  EXPECT_EQ(create_sized_file(dir.text("new/sub/config.ini"), 10240), 1);
  EXPECT_EQ(read_file_bytes(dir.file("new/sub/config.ini")), std::string(10240, '\0'));

  // A directory cannot be opened for writing; it is left alone.
  EXPECT_EQ(create_sized_file(Text(dir.path()), 10), EISDIR);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
  // A size that cannot be set removes the file again.
  EXPECT_EQ(create_sized_file(dir.text("negative.ini"), -1), EINVAL);
  EXPECT_FALSE(std::filesystem::exists(dir.file("negative.ini")));
}

// The four edit boxes filled with texts that all end in tag.
void fill_boxes(FakeWindow& window, const std::string& tag) {
  window.set_field_text(kSiteBox, Text("http://site/" + tag));
  window.set_field_text(kAccountBox, Text("account-" + tag));
  window.set_field_text(kPasswordBox, Text("password-" + tag));
  window.set_field_text(kFileBox, Text("/pictures/" + tag + ".png"));
}

// What one save of the boxes filled with tag writes over start.
std::string saved_bytes(const std::string& start, const std::string& tag) {
  TempDir dir;
  write_file_bytes(dir.file("config.ini"), start);
  FakeWindow window;
  fill_boxes(window, tag);
  save_edit_boxes(window, dir.text("config.ini"));
  return read_file_bytes(dir.file("config.ini"));
}

int count_entries(const std::string& dir) {
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    (void)entry;
    ++entries;
  }
  return entries;
}

// A file the user made read-only is left as it is, even by a process (root)
// that could write it.
TEST(SettingsFileReliability, ReadOnlyFileIsLeftAlone) {
  TempDir dir;
  const std::string name = dir.file("config.ini");
  const std::string before = "[\xB1\xE0\xBC\xAD\xBF\xF2]\r\nkept=1\r\n";
  write_file_bytes(name, before);
  ASSERT_EQ(::chmod(name.c_str(), 0444), 0);
  FakeWindow window;
  fill_boxes(window, "new");
  EXPECT_EQ(save_edit_boxes(window, dir.text("config.ini")), 4);
  EXPECT_EQ(read_file_bytes(name), before);
  struct stat st {};
  ASSERT_EQ(::stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_EQ(count_entries(dir.path()), 1);
}

// A folder that takes no new files holds a writable config.ini: the file is
// rewritten in place, to the bytes an ordinary save gives. Folder rights do not
// hold for root, so the save runs as an ordinary user.
TEST(SettingsFileReliability, FileInReadOnlyFolderIsRewrittenInPlace) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const std::string folder = dir.file("locked");
  std::filesystem::create_directory(folder);
  const std::string name = folder + "/config.ini";
  const std::string before = std::string(10240, '\0') + "[other]\r\nkeep=this line and more\r\n";
  write_file_bytes(name, before);
  ASSERT_EQ(::chmod(name.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  struct stat old_stat {};
  ASSERT_EQ(::stat(name.c_str(), &old_stat), 0);

  const testing::OtherUserRun run = testing::run_as_other_user([&name] {
    FakeWindow window;
    fill_boxes(window, "in-place");
    save_edit_boxes(window, Text(name));
    return true;
  });
  if (!run.ran) GTEST_SKIP() << run.why_not;
  ASSERT_TRUE(run.result) << run.why_not;
  EXPECT_EQ(read_file_bytes(name), saved_bytes(before, "in-place"));
  struct stat new_stat {};
  ASSERT_EQ(::stat(name.c_str(), &new_stat), 0);
  EXPECT_EQ(new_stat.st_ino, old_stat.st_ino);
  EXPECT_EQ(count_entries(folder), 1);
  ::chmod(folder.c_str(), 0755);
}

// A save is one replace of the whole file: a process killed at any moment
// of saving leaves every box's old value or every box's new one, never a
// mixture, and the next save removes the temporary file it left.
TEST(SettingsFileReliability, KilledSaveLeavesAllOldOrAllNew) {
  TempDir dir;
  const std::string name = dir.file("config.ini");
  const std::string start(10240, '\0');
  const std::string old_bytes = saved_bytes(start, "old");
  const std::string new_bytes = saved_bytes(old_bytes, "new");
  ASSERT_NE(old_bytes, new_bytes);
  std::mt19937 random(12345);
  int torn = 0;
  int rounds = 0;
  int temps_found = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (; rounds < 60 && std::chrono::steady_clock::now() < deadline; ++rounds) {
    write_file_bytes(name, old_bytes);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Save the new values, then the old ones again, over and over until
      // killed.
      FakeWindow fresh;
      FakeWindow stale;
      fill_boxes(fresh, "new");
      fill_boxes(stale, "old");
      for (;;) {
        save_edit_boxes(fresh, Text(name));
        save_edit_boxes(stale, Text(name));
      }
    }
    ::usleep(static_cast<useconds_t>(random() % 4000));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const std::string after = read_file_bytes(name);
    if (after != old_bytes && after != new_bytes) ++torn;
    temps_found += count_entries(dir.path()) - 1;
  }
  EXPECT_EQ(torn, 0) << "of " << rounds << " rounds";

  // The next save clears what the killed ones left behind.
  FakeWindow window;
  fill_boxes(window, "new");
  save_edit_boxes(window, Text(name));
  EXPECT_EQ(read_file_bytes(name), new_bytes);
  EXPECT_EQ(count_entries(dir.path()), 1) << temps_found << " temporary files were left by kills";
  RecordProperty("rounds", rounds);
  RecordProperty("temporary_files_left_by_kills", temps_found);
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
  EXPECT_EQ(values, (TextList{Text(), Text("me"), Text("first"), Text()}));

  FakeWindow window;
  window.set_field_text(kPasswordBox, Text("from definition"));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(load_edit_boxes(window, path), 4);
  const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
  RecordProperty("load_50mb_ms", std::to_string(took.count()));
  EXPECT_EQ(window.field_text(kSiteBox), Text("first"));
  EXPECT_EQ(window.field_text(kAccountBox), Text("me"));
  EXPECT_EQ(window.field_text(kPasswordBox), Text("from definition"));
}

}  // namespace
}  // namespace quillon
