// The image file of an upload: accepted only when it is a regular, non-empty
// file that can be read, and watched for changes while it is read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

namespace quillon {

// Why an image file cannot be sent.
enum class ImageFailure {
  kNone,
  kNoPath,        // no path was given
  kMissing,       // nothing exists at the path
  kNoPermission,  // the file may not be read
  kDirectory,     // the path names a folder
  kNotRegular,    // a pipe, a device, a socket
  kLocked,        // a writer holds the file: its exclusive lock (POSIX), or
                  // the file open for writing (Windows)
  kEmpty,         // the file holds 0 bytes
  kUnreadable,    // opening or reading failed in another way
  kChanged,       // size or modification time changed, or a read came up short
};

class ImageFile {
 public:
  // Opens the file at path for reading without ever blocking (a named pipe
  // is refused, not waited on) and keeps writers out while it is read: on
  // POSIX systems with a shared lock, which writers that take the exclusive
  // lock wait for; on Windows by sharing the file for reading only, so a file
  // that another program has open for writing is refused and no program can
  // open it for writing meanwhile. Anything but a regular, non-empty, readable
  // file gives a holder whose failure() says why and whose size() is 0.
  static ImageFile open(const std::filesystem::path& path);

  ImageFile();
  ~ImageFile();
  ImageFile(ImageFile&&) noexcept;
  ImageFile& operator=(ImageFile&&) noexcept;

  ImageFailure failure() const { return failure_; }
  // The file's length when it was opened; 0 without a file.
  std::int64_t size() const { return size_; }
  // Reads up to n bytes at offset into dest with one system call: the count
  // read, 0 at the end of the file (or without a file), -1 when the read failed.
  std::int64_t read_at(std::int64_t offset, char* dest, std::int64_t n) const;
  // True when the file still has the length and modification time it had when
  // it was opened; false without a file.
  bool unchanged() const;

 private:
  struct Handle;  // the platform's open file and its stamp, in image_file_<platform>.cc
  std::unique_ptr<Handle> handle_;
  ImageFailure failure_ = ImageFailure::kNoPath;
  std::int64_t size_ = 0;
};

}  // namespace quillon
