// The image file on POSIX systems: named pipes and devices, the writer's
// exclusive lock, read permission, and files changed while they are read.
#include "uploader/image_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "text/unique_fd.h"
#include "uploader/testing/as_other_user.h"
#include "uploader/testing/platform_files.h"
#include "uploader/testing/read_image_range.h"
#include "uploader/testing/temp_dir.h"

namespace quillon {
namespace {

using testing::read_image_range;
using testing::TempDir;
using testing::write_file_bytes;

// A named pipe with no writer, a device, a file under a writer's lock are
// refused at once (the pipe must not keep the caller waiting); a symbolic
// link to an image is the image.
TEST(ImageFilePosix, RefusesPipesDevicesAndLockedFiles) {
  TempDir dir;
  write_file_bytes(dir.file("image.png"), "pixels");
  ASSERT_TRUE(testing::make_named_pipe(dir.file("pipe.png")));
  std::filesystem::create_symlink(dir.file("image.png"), dir.file("link.png"));
  write_file_bytes(dir.file("locked.png"), "data");
  // Another open of the file holds the exclusive lock a writer would take.
  UniqueFd writer(::open(dir.file("locked.png").c_str(), O_RDWR));
  ASSERT_TRUE(writer.valid());
  ASSERT_EQ(::flock(writer.get(), LOCK_EX), 0);

  const struct {
    std::filesystem::path path;
    ImageFailure failure;
    std::int64_t size;
  } cases[] = {
      {dir.file("link.png"), ImageFailure::kNone, 6},
      {dir.file("pipe.png"), ImageFailure::kNotRegular, 0},
      {"/dev/null", ImageFailure::kNotRegular, 0},
      {dir.file("locked.png"), ImageFailure::kLocked, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    const auto start = std::chrono::steady_clock::now();
    const ImageFile image = ImageFile::open(c.path);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(image.failure(), c.failure);
    EXPECT_EQ(image.size(), c.size);
    EXPECT_EQ(image.unchanged(), c.failure == ImageFailure::kNone);
  }
}

// File permissions do not hold for root, so the check runs as an ordinary
// user in a child process.
TEST(ImageFilePosix, FileWithoutReadPermissionIsRefused) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const std::string name = dir.file("secret.png");
  write_file_bytes(name, "pixels");
  ASSERT_EQ(::chmod(name.c_str(), 0200), 0);
  const testing::OtherUserRun run = testing::run_as_other_user(
      [&name] { return ImageFile::open(name).failure() == ImageFailure::kNoPermission; });
  if (!run.ran) GTEST_SKIP() << run.why_not;
  EXPECT_TRUE(run.result) << run.why_not;
}

// A file that changes between opening and the end of the reading is caught:
// cut short (the read comes up short), grown, or rewritten in place at the
// same length (its modification time moves).
TEST(ImageFilePosix, ChangeWhileReadingIsCaught) {
  const std::string original(64 * 1024, 'a');
  const struct {
    const char* label;
    void (*change)(const std::string& name);
    ImageFailure read;  // what reading the original length gives
  } cases[] = {
      {"truncated", [](const std::string& name) { ::truncate(name.c_str(), 1000); },
       ImageFailure::kChanged},
      {"grown",
       [](const std::string& name) {
         UniqueFd fd(::open(name.c_str(), O_WRONLY | O_APPEND));
         ASSERT_EQ(::write(fd.get(), "more", 4), 4);
       },
       ImageFailure::kNone},
      {"rewritten at the same length",
       [](const std::string& name) {
         UniqueFd fd(::open(name.c_str(), O_WRONLY));
         ASSERT_EQ(::pwrite(fd.get(), "b", 1, 10), 1);
         // A clock step that a fast rewrite could otherwise hide.
         const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
         ASSERT_EQ(::futimens(fd.get(), times), 0);
       },
       ImageFailure::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const std::string name = dir.file("changing.png");
    write_file_bytes(name, original);
    const ImageFile image = ImageFile::open(name);
    ASSERT_EQ(image.failure(), ImageFailure::kNone);
    EXPECT_TRUE(image.unchanged());
    c.change(name);
    std::string read(original.size(), '\0');
    EXPECT_EQ(read_image_range(image, 0, read.data(), image.size()), c.read);
    EXPECT_FALSE(image.unchanged());
  }
}

}  // namespace
}  // namespace quillon
