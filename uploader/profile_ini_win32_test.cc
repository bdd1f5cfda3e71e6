// The ini writer on Windows: the new content is moved over the old file,
// which another program's handle on it prevents while it lasts.
#include "uploader/profile_ini.h"

#include <windows.h>

#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "uploader/testing/temp_dir.h"
#include "uploader/unique_handle_win32.h"

namespace quillon {
namespace {

using testing::read_file_bytes;
using testing::TempDir;
using testing::write_file_bytes;

int count_entries(const std::string& dir) {
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    (void)entry;
    ++entries;
  }
  return entries;
}

UniqueFileHandle hold_open(const std::string& name) {
  const std::wstring wide_name(name.begin(), name.end());
  return UniqueFileHandle(::CreateFileW(wide_name.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
}

// A program that keeps the file open stops the replace: the save fails with
// the old content whole and no stray file left.
TEST(ProfileIniWin32, FileHeldOpenElsewhereKeepsItsOldContent) {
  TempDir dir;
  const std::string name = dir.file("held.ini");
  const std::string before = "[S]\r\nk=old\r\n";
  write_file_bytes(name, before);
  {
    const UniqueFileHandle holder = hold_open(name);
    ASSERT_TRUE(holder.valid());
    EXPECT_FALSE(write_profile_string(Text("S"), Text("k"), Text("new"), dir.text("held.ini")));
  }
  EXPECT_EQ(read_file_bytes(name), before);
  EXPECT_EQ(count_entries(dir.path()), 1);
}

// A program that lets go of the file within a moment (a virus scanner) does
// not make the save fail.
TEST(ProfileIniWin32, FileHeldForAMomentIsReplacedWhenLetGo) {
  TempDir dir;
  const std::string name = dir.file("held.ini");
  write_file_bytes(name, "[S]\r\nk=old\r\n");
  UniqueFileHandle holder = hold_open(name);
  ASSERT_TRUE(holder.valid());
  std::thread let_go([&holder] {
    ::Sleep(100);
    holder.reset();
  });
  const bool written = write_profile_string(Text("S"), Text("k"), Text("new"), dir.text("held.ini"));
  let_go.join();
  EXPECT_TRUE(written);
  EXPECT_EQ(read_file_bytes(name), "[S]\r\nk=new\r\n");
  EXPECT_EQ(count_entries(dir.path()), 1);
}

TEST(ProfileIniWin32, MissingFolderIsNotMade) {
  TempDir dir;
  EXPECT_FALSE(write_profile_string(Text("S"), Text("k"), Text("v"), dir.text("missing\\dir.ini")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

}  // namespace
}  // namespace quillon
