// The settings file's file functions on POSIX systems: '/' paths, errno
// codes, permissions, and saves killed with SIGKILL.
#include "uploader/settings_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "text/primitives.h"
#include "uploader/controls.h"
#include "uploader/testing/as_other_user.h"
#include "uploader/testing/fake_window.h"
#include "uploader/testing/saved_boxes.h"
#include "uploader/testing/temp_dir.h"

namespace quillon {
namespace {

using testing::count_entries;
using testing::FakeWindow;
using testing::fill_boxes;
using testing::read_file_bytes;
using testing::saved_bytes;
using testing::TempDir;
using testing::write_file_bytes;

TEST(SettingsFile, RunDirectoryHoldsTheProgram) {
  const Text run = run_directory();
  EXPECT_TRUE(is_directory(run));
  EXPECT_TRUE(is_existing_file(text_concat(run, Text("/settings_file_posix_test"))));
  EXPECT_EQ(settings_file(), text_concat(run, Text("/config.ini")));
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

}  // namespace
}  // namespace quillon
