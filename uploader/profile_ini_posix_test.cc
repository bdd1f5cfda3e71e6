// The ini writer on POSIX systems: a write that fails part-way, and symbolic
// links.
#include "uploader/profile_ini.h"

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "uploader/testing/temp_dir.h"

namespace quillon {
namespace {

using testing::read_file_bytes;
using testing::TempDir;
using testing::write_file_bytes;

// The new content goes to a file beside the old one and is renamed over it, so
// a write that fails part-way leaves the old file whole and no stray file.
TEST(ProfileIniPosix, FailedWriteLeavesOldFileIntact) {
  TempDir dir;
  const std::string name = dir.file("atomic.ini");
  const std::string before = "[S]\r\nk=old\r\n";
  write_file_bytes(name, before);
  const Text path = dir.text("atomic.ini");

  // A file size limit makes writing the new content fail even for root.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct sigaction ignore {}, old_action {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &old_action), 0);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = write_profile_string(Text("S"), Text("k"), Text(std::string(8000, 'n')), path);
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old_action, nullptr);

  EXPECT_FALSE(written);
  EXPECT_EQ(read_file_bytes(name), before);
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
  EXPECT_FALSE(write_profile_string(Text("S"), Text("k"), Text("v"), dir.text("missing/dir.ini")));
}

TEST(ProfileIniPosix, WriteThroughSymbolicLinkKeepsTheLink) {
  TempDir dir;
  write_file_bytes(dir.file("real.ini"), "[S]\r\nk=1\r\n");
  std::filesystem::create_symlink(dir.file("real.ini"), dir.file("link.ini"));
  ASSERT_TRUE(write_profile_string(Text("S"), Text("k"), Text("2"), dir.text("link.ini")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.ini")));
  EXPECT_EQ(read_file_bytes(dir.file("real.ini")), "[S]\r\nk=2\r\n");
}

}  // namespace
}  // namespace quillon
