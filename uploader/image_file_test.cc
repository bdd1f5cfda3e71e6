// What the image file accepts and how it reads, on every platform; each
// platform's pipes, devices, locks and rights are in image_file_<platform>_test.cc.
#include "uploader/image_file.h"

#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "uploader/testing/read_image_range.h"
#include "uploader/testing/temp_dir.h"

namespace quillon {
namespace {

using testing::read_image_range;
using testing::TempDir;
using testing::write_file_bytes;

// Only a regular, non-empty file is taken; everything else says why.
TEST(ImageFile, RefusesAnythingButARegularNonEmptyFile) {
  // Each case gets its own fixture inside one temporary folder, so the paths differ only in what
  // sits at them.
  TempDir dir;
  write_file_bytes(dir.file("image.png"), "pixels");
  write_file_bytes(dir.file("empty.png"), "");
  // A folder named like an image shows the refusal rests on what is at the path, not on its
  // extension.
  std::filesystem::create_directory(dir.file("folder.png"));

  const struct {
    std::filesystem::path path;
    ImageFailure failure;
    std::int64_t size;
  } cases[] = {
      {dir.file("image.png"), ImageFailure::kNone, 6},
      {{}, ImageFailure::kNoPath, 0},
      {dir.file("missing.png"), ImageFailure::kMissing, 0},
      {dir.file("image.png") + TempDir::kSeparator + "inside", ImageFailure::kMissing, 0},
      {dir.file("folder.png"), ImageFailure::kDirectory, 0},
      {dir.file("empty.png"), ImageFailure::kEmpty, 0},
  };
  // A refused path keeps no open file, so size() stays 0 and unchanged() is false. Only the
  // accepted image reports true. The "inside" path under a regular file counts as missing, the
  // same as a path where nothing exists.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    const ImageFile image = ImageFile::open(c.path);
    EXPECT_EQ(image.failure(), c.failure);
    EXPECT_EQ(image.size(), c.size);
    EXPECT_EQ(image.unchanged(), c.failure == ImageFailure::kNone);
  }
}

// Both opens take a reader's hold on the same file (a shared lock on POSIX, read-only sharing on
// Windows), so the second succeeds while the first is still held.
TEST(ImageFile, SharedReadersDoNotBlockEachOther) {
  TempDir dir;
  write_file_bytes(dir.file("img"), "pixels");
  const ImageFile first = ImageFile::open(dir.file("img"));
  const ImageFile second = ImageFile::open(dir.file("img"));
  EXPECT_EQ(first.failure(), ImageFailure::kNone);
  EXPECT_EQ(second.failure(), ImageFailure::kNone);
}

TEST(ImageFile, ReadsAnyRangeInPieces) {
  TempDir dir;
  std::string data(300000, '\0');
  // The bytes vary with their position, so a piece copied to the wrong offset would not match.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  write_file_bytes(dir.file("data"), data);
  const ImageFile image = ImageFile::open(dir.file("data"));
  const struct {
    std::int64_t offset;
    std::int64_t n;
  } cases[] = {{0, 300000}, {1, 299999}, {123456, 1}, {299999, 1}, {5, 0}};
  // The n = 0 case never calls read_at and still gives kNone.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.n));
    std::string got(static_cast<std::size_t>(c.n), '\0');
    EXPECT_EQ(read_image_range(image, c.offset, got.data(), c.n), ImageFailure::kNone);
    EXPECT_EQ(got, data.substr(static_cast<std::size_t>(c.offset), static_cast<std::size_t>(c.n)));
  }
  // Past the end the file counts as changed: it is shorter than it was.
  char byte = 0;
  // At the end read_at returns 0, which read_image_range reports as kChanged.
  EXPECT_EQ(read_image_range(image, 300000, &byte, 1), ImageFailure::kChanged);
  // read_at itself reports the end as 0, not as a failure.
  EXPECT_EQ(image.read_at(300000, &byte, 1), 0);
}

}  // namespace
}  // namespace quillon
