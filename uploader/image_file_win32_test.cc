// The image file on Windows: shared for reading only, so a file another
// program has open for writing is refused and no program can open it for
// writing while it is held; pipes and devices are refused at once.
#include "uploader/image_file.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "uploader/testing/read_image_range.h"
#include "uploader/testing/temp_dir.h"
#include "uploader/unique_handle_win32.h"

namespace quillon {
namespace {

using testing::read_image_range;
using testing::TempDir;
using testing::write_file_bytes;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::wstring wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

UniqueFileHandle open_with(const std::string& name, DWORD access, DWORD share) {
  return UniqueFileHandle(::CreateFileW(wide(name).c_str(), access, share, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Whatever another program holds the file with: only readers leave it to the
// upload. The writers share everything they can, so it is the upload's own
// share mode (reading only) that turns them away.
TEST(ImageFileWin32, FileOpenForWritingElsewhereIsRefused) {
  const struct {
    const char* holder;
    DWORD access;
    DWORD share;
    ImageFailure failure;
  } cases[] = {
      {"reader sharing reading", GENERIC_READ, FILE_SHARE_READ, ImageFailure::kNone},
      {"reader sharing everything", GENERIC_READ, kShareAll, ImageFailure::kNone},
      {"writer sharing everything", GENERIC_WRITE, kShareAll, ImageFailure::kLocked},
      {"appender sharing everything", FILE_APPEND_DATA, kShareAll, ImageFailure::kLocked},
      {"reader and writer sharing everything", GENERIC_READ | GENERIC_WRITE, kShareAll,
       ImageFailure::kLocked},
      {"reader sharing nothing", GENERIC_READ, 0, ImageFailure::kLocked},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.holder);
    TempDir dir;
    const std::string name = dir.file("held.png");
    write_file_bytes(name, "pixels");
    const UniqueFileHandle holder = open_with(name, c.access, c.share);
    ASSERT_TRUE(holder.valid()) << ::GetLastError();
    const ImageFile image = ImageFile::open(name);
    EXPECT_EQ(image.failure(), c.failure);
    EXPECT_EQ(image.size(), c.failure == ImageFailure::kNone ? 6 : 0);
  }
}

// While the upload holds the image, no program can open it for writing, even
// sharing everything; readers can. What it reads is what was there.
TEST(ImageFileWin32, WritersAreKeptOutWhileTheImageIsHeld) {
  TempDir dir;
  const std::string name = dir.file("image.png");
  write_file_bytes(name, "pixels");
  const ImageFile image = ImageFile::open(name);
  ASSERT_EQ(image.failure(), ImageFailure::kNone);

  for (const DWORD access : {DWORD{GENERIC_WRITE}, DWORD{FILE_APPEND_DATA}, DWORD{DELETE}}) {
    SCOPED_TRACE(access);
    const UniqueFileHandle writer = open_with(name, access, kShareAll);
    EXPECT_FALSE(writer.valid());
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
  EXPECT_FALSE(::DeleteFileW(wide(name).c_str()));
  EXPECT_TRUE(open_with(name, GENERIC_READ, kShareAll).valid());

  std::string read(6, '\0');
  EXPECT_EQ(read_image_range(image, 0, read.data(), 6), ImageFailure::kNone);
  EXPECT_EQ(read, "pixels");
  EXPECT_TRUE(image.unchanged());
}

// The modification time needs no write access to the data, so another program
// can still move it while the image is held: that is caught.
TEST(ImageFileWin32, ModificationTimeMovedWhileHeldIsCaught) {
  TempDir dir;
  const std::string name = dir.file("image.png");
  write_file_bytes(name, "pixels");
  const ImageFile image = ImageFile::open(name);
  ASSERT_EQ(image.failure(), ImageFailure::kNone);
  ASSERT_TRUE(image.unchanged());
  {
    const UniqueFileHandle stamper = open_with(name, FILE_WRITE_ATTRIBUTES, kShareAll);
    ASSERT_TRUE(stamper.valid()) << ::GetLastError();
    FILETIME written{};
    ASSERT_TRUE(::GetFileTime(stamper.get(), nullptr, nullptr, &written));
    written.dwHighDateTime -= 1000;  // some years earlier
    ASSERT_TRUE(::SetFileTime(stamper.get(), nullptr, nullptr, &written));
  }
  EXPECT_FALSE(image.unchanged());
}

// A pipe with no one writing into it and the NUL device are not files on a
// disk; they are refused at once, never waited on.
TEST(ImageFileWin32, RefusesPipesAndDevices) {
  const std::wstring pipe_name = L"\\\\.\\pipe\\quillon-image-" + std::to_wstring(::GetCurrentProcessId());
  const UniqueFileHandle pipe(::CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_OUTBOUND,
                                                 PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0,
                                                 nullptr));
  ASSERT_TRUE(pipe.valid()) << ::GetLastError();
  const struct {
    std::filesystem::path path;
  } cases[] = {{pipe_name}, {L"NUL"}, {L"\\\\.\\NUL"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    const auto start = std::chrono::steady_clock::now();
    const ImageFile image = ImageFile::open(c.path);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(image.failure(), ImageFailure::kNotRegular);
    EXPECT_EQ(image.size(), 0);
    char byte = 0;
    EXPECT_EQ(image.read_at(0, &byte, 1), 0);
  }
}

}  // namespace
}  // namespace quillon
