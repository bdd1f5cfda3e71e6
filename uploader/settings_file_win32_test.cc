// The settings file's file functions on Windows: backslash paths, Windows
// error codes, the read-only attribute, the settings file beside the .exe,
// and saves of a process ended by TerminateProcess.
#include "uploader/settings_file.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "text/primitives.h"
#include "uploader/controls.h"
#include "uploader/native_path.h"
#include "uploader/profile_ini.h"
#include "uploader/testing/fake_window.h"
#include "uploader/testing/saved_boxes.h"
#include "uploader/testing/temp_dir.h"
#include "uploader/unique_handle_win32.h"

namespace quillon {
namespace {

using testing::count_entries;
using testing::FakeWindow;
using testing::fill_boxes;
using testing::read_file_bytes;
using testing::saved_bytes;
using testing::TempDir;
using testing::write_file_bytes;

std::wstring wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

DWORD attributes_of(const std::string& name) { return ::GetFileAttributesW(wide(name).c_str()); }

TEST(SettingsFileWin32, SettingsFileLiesBesideTheExe) {
  const Text run = run_directory();
  ASSERT_FALSE(run.empty());
  EXPECT_TRUE(is_directory(run));
  EXPECT_NE(run.str().back(), '\\');
  EXPECT_TRUE(is_existing_file(text_concat(run, Text("\\settings_file_win32_test.exe"))));
  // Joined with a forward slash; its parent is the run directory's own parent.
  EXPECT_EQ(settings_file(), text_concat(run, Text("/config.ini")));
  EXPECT_EQ(parent_directory(settings_file()),
            text_left(run, find_text_reverse(run, Text("\\"))));

  const std::filesystem::path beside_exe = native_path(run) / "config.ini";
  std::filesystem::remove(beside_exe);
  FakeWindow saved;
  saved.set_field_text(kAccountBox, Text("beside"));
  EXPECT_EQ(create_sized_file(settings_file(), 10240), 1);
  save_edit_boxes(saved, settings_file());
  EXPECT_TRUE(is_existing_file(settings_file()));
  EXPECT_TRUE(std::filesystem::is_regular_file(beside_exe));
  FakeWindow loaded;
  load_edit_boxes(loaded, settings_file());
  EXPECT_EQ(loaded.field_text(kAccountBox), Text("beside"));
  std::filesystem::remove(beside_exe);
}

TEST(SettingsFileWin32, ParentDirectoryCutsAtTheLastBackslash) {
  TempDir dir;
  const struct {
    Text path;
    Text expect;
  } cases[] = {
      {Text("D:\\x\\y.ini"), Text("D:\\x\\")},
      {Text("name.ini"), Text()},
      {Text("C:\\x/config.ini"), Text("C:\\")},  // '/' is not a separator here
      // 0x5C as the trail byte of a double-byte character is no backslash.
      {Text("D:\\x\\\x81\x5C.ini"), Text("D:\\x\\")},
      {Text(dir.path()), Text(dir.path())},  // a directory is its own parent
      {dir.text("a.ini"), Text(dir.path() + "\\")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.str());
    EXPECT_EQ(parent_directory(c.path), c.expect);
  }
}

TEST(SettingsFileWin32, MakeDirectoriesCreatesEachFolderAtEachBackslash) {
  TempDir dir;
  // As C:\a\b\c makes C:\a, C:\a\b and C:\a\b\c.
  make_directories(dir.text("a\\b\\c"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("a")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("a\\b")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("a\\b\\c")));
  // A trailing backslash: C:\a\b\ makes C:\a and C:\a\b.
  make_directories(dir.text("d\\e\\"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("d\\e")));
  // Existing folders along the way are no obstacle.
  make_directories(dir.text("a\\b\\c\\d"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("a\\b\\c\\d")));
  // A double-byte name: 图\图.
  make_directories(dir.text("\xCD\xBC\\\xCD\xBC"));
  const std::filesystem::path picture(u8"\u56FE");
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(dir.path()) / picture / picture));
  // A forward slash is part of a name, not a place to make a folder: f is
  // never made, so f/g cannot be either.
  make_directories(dir.text("f/g"));
  EXPECT_FALSE(std::filesystem::exists(dir.file("f")));
  // A file in the way stops nothing but its own branch.
  write_file_bytes(dir.file("file"), "x");
  make_directories(dir.text("file\\sub"));
  EXPECT_FALSE(std::filesystem::exists(dir.file("file\\sub")));
  // Paths of fewer than three characters are never created.
  std::filesystem::remove("zq");
  make_directories(Text("zq"));
  EXPECT_FALSE(std::filesystem::exists("zq"));
}

TEST(SettingsFileWin32, CreateSizedFile) {
  TempDir dir;
  const std::string existing = dir.file("big.ini");
  write_file_bytes(existing, std::string(20000, 'a'));
  EXPECT_EQ(create_sized_file(dir.text("big.ini"), 10240), 1);
  EXPECT_EQ(read_file_bytes(existing), std::string(10240, 'a'));

  // A new file in folders that do not exist yet: they are made, and the file
  // holds nothing but zero bytes and carries the archive attribute.
  EXPECT_EQ(create_sized_file(dir.text("new\\sub\\config.ini"), 10240), 1);
  EXPECT_EQ(read_file_bytes(dir.file("new\\sub\\config.ini")), std::string(10240, '\0'));
  EXPECT_NE(attributes_of(dir.file("new\\sub\\config.ini")) & FILE_ATTRIBUTE_ARCHIVE, 0u);

  // A directory cannot be opened for writing; it is left alone.
  EXPECT_EQ(create_sized_file(Text(dir.path()), 10), static_cast<std::int32_t>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
  // A size that cannot be set removes the file again.
  EXPECT_EQ(create_sized_file(dir.text("negative.ini"), -1),
            static_cast<std::int32_t>(ERROR_NEGATIVE_SEEK));
  EXPECT_FALSE(std::filesystem::exists(dir.file("negative.ini")));

  // The file is opened sharing nothing: while another program has it open,
  // even sharing reading and writing, it is not touched (and not removed).
  const std::string held = dir.file("held.ini");
  write_file_bytes(held, "kept");
  {
    const UniqueFileHandle holder(::CreateFileW(wide(held).c_str(), GENERIC_READ,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder.valid());
    EXPECT_EQ(create_sized_file(dir.text("held.ini"), 10240),
              static_cast<std::int32_t>(ERROR_SHARING_VIOLATION));
  }
  EXPECT_EQ(read_file_bytes(held), "kept");
}

// A file the user made read-only is left as it is.
TEST(SettingsFileWin32Reliability, ReadOnlyFileIsLeftAlone) {
  TempDir dir;
  const std::string name = dir.file("config.ini");
  const std::string before = "[\xB1\xE0\xBC\xAD\xBF\xF2]\r\nkept=1\r\n";
  write_file_bytes(name, before);
  ASSERT_TRUE(::SetFileAttributesW(wide(name).c_str(), FILE_ATTRIBUTE_READONLY));
  FakeWindow window;
  fill_boxes(window, "new");
  EXPECT_EQ(save_edit_boxes(window, dir.text("config.ini")), 4);
  EXPECT_EQ(read_file_bytes(name), before);
  EXPECT_NE(attributes_of(name) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(count_entries(dir.path()), 1);
  ::SetFileAttributesW(wide(name).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Saves forever into the file named by QUILLON_SAVE_LOOP_FILE: the child
// process of KilledSaveLeavesAllOldOrAllNew, started from this same program.
TEST(SettingsFileWin32Child, DISABLED_SaveLoop) {
  const char* file = std::getenv("QUILLON_SAVE_LOOP_FILE");
  if (file == nullptr) GTEST_SKIP() << "only run as the child of a killed-save test";
  FakeWindow fresh;
  FakeWindow stale;
  fill_boxes(fresh, "new");
  fill_boxes(stale, "old");
  // Ended by TerminateProcess; bounded anyway, should the parent be gone.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    save_edit_boxes(fresh, Text(file));
    save_edit_boxes(stale, Text(file));
  }
}

// A child process that saves over and over, started again for each round;
// the round waits until the child has replaced the file at least once.
class SaveLoopChild {
 public:
  explicit SaveLoopChild(const std::string& file) {
    wchar_t exe[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    ::SetEnvironmentVariableW(L"QUILLON_SAVE_LOOP_FILE", wide(file).c_str());
    std::wstring command = L"\"" + std::wstring(exe) +
                           L"\" --gtest_filter=SettingsFileWin32Child.DISABLED_SaveLoop"
                           L" --gtest_also_run_disabled_tests";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (::CreateProcessW(exe, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                         nullptr, &startup, &info)) {
      process_ = UniqueFileHandle(info.hProcess);
      ::CloseHandle(info.hThread);
    }
    ::SetEnvironmentVariableW(L"QUILLON_SAVE_LOOP_FILE", nullptr);
  }
  ~SaveLoopChild() { terminate(); }

  bool started() const { return process_.valid(); }
  // Ends the child at once, wherever it is, and waits until it is gone.
  void terminate() {
    if (!process_.valid()) return;
    ::TerminateProcess(process_.get(), 9);
    ::WaitForSingleObject(process_.get(), 30000);
    process_.reset();
  }

 private:
  UniqueFileHandle process_;
};

// A save is one replace of the whole file: a process ended at any moment of
// saving leaves every box's old value or every box's new one, never a
// mixture, and the next save removes the temporary file it left.
TEST(SettingsFileWin32Reliability, KilledSaveLeavesAllOldOrAllNew) {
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
  int saving_rounds = 0;  // rounds in which the child was seen saving
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (; rounds < 8 && std::chrono::steady_clock::now() < deadline; ++rounds) {
    write_file_bytes(name, old_bytes);
    SaveLoopChild child(name);
    ASSERT_TRUE(child.started());
    // Wait (bounded) until the child has saved the new values once, then a
    // little more, so that it is ended at a different point of a save each
    // round.
    const auto wait_until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < wait_until) {
      if (read_file_bytes(name) != old_bytes) {
        ++saving_rounds;
        break;
      }
      ::Sleep(1);
    }
    ::Sleep(random() % 20);
    child.terminate();
    const std::string after = read_file_bytes(name);
    if (after != old_bytes && after != new_bytes) ++torn;
    temps_found += count_entries(dir.path()) - 1;
  }
  EXPECT_EQ(saving_rounds, rounds) << "the child did not save in every round";
  EXPECT_EQ(torn, 0) << "of " << rounds << " rounds";

  // The next save clears what the ended ones left behind.
  FakeWindow window;
  fill_boxes(window, "new");
  save_edit_boxes(window, Text(name));
  EXPECT_EQ(read_file_bytes(name), new_bytes);
  EXPECT_EQ(count_entries(dir.path()), 1) << temps_found << " temporary files were left by kills";
  RecordProperty("rounds", rounds);
  std::printf("%d rounds, %d temporary files left by ended saves\n", rounds, temps_found);
  RecordProperty("temporary_files_left_by_kills", temps_found);
}

}  // namespace
}  // namespace quillon
