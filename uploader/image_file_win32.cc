// The image file on Windows: CreateFileW sharing reading only, so that the
// image is refused while another program has it open for writing and no
// program can open it for writing while it is read; GetFileInformationByHandle
// for the file's kind and stamp; ReadFile at an offset for the data.
#include <windows.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "uploader/image_file.h"
#include "uploader/unique_handle_win32.h"

namespace quillon {

struct ImageFile::Handle {
  UniqueFileHandle file;
  BY_HANDLE_FILE_INFORMATION opened{};
};

namespace {

ImageFailure failure_of_error(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return ImageFailure::kMissing;
    case ERROR_ACCESS_DENIED:
      return ImageFailure::kNoPermission;
    // Another program holds the file open for writing (or has locked a part
    // of it): the upload does not wait for it.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return ImageFailure::kLocked;
    default:
      return ImageFailure::kUnreadable;
  }
}

std::int64_t size_of(const BY_HANDLE_FILE_INFORMATION& info) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                   info.nFileSizeLow);
}

bool same_stamp(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return size_of(a) == size_of(b) &&
         a.ftLastWriteTime.dwLowDateTime == b.ftLastWriteTime.dwLowDateTime &&
         a.ftLastWriteTime.dwHighDateTime == b.ftLastWriteTime.dwHighDateTime;
}

}  // namespace

ImageFile::ImageFile() = default;
ImageFile::~ImageFile() = default;
ImageFile::ImageFile(ImageFile&&) noexcept = default;
ImageFile& ImageFile::operator=(ImageFile&&) noexcept = default;

ImageFile ImageFile::open(const std::filesystem::path& path) {
  ImageFile image;
  if (path.empty()) return image;
  // A folder is told apart before opening (CreateFileW would only say that
  // access is denied), and a missing file needs no open; the checks on the
  // open handle are the ones that count. Pipes and devices may have no
  // attributes to read: they are opened and then refused for their kind.
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const ImageFailure failure = failure_of_error(::GetLastError());
    if (failure == ImageFailure::kMissing) {
      image.failure_ = failure;
      return image;
    }
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    image.failure_ = ImageFailure::kDirectory;
    return image;
  }

  auto handle = std::make_unique<Handle>();
  // Other readers are welcome; writers are not: the open fails while a writer
  // has the file open, and writers cannot open it while it is held here.
  // Opening never waits: a busy pipe fails at once, a file is opened or not.
  handle->file = UniqueFileHandle(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                nullptr, OPEN_EXISTING,
                                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN,
                                                nullptr));
  if (!handle->file.valid()) {
    image.failure_ = failure_of_error(::GetLastError());
    return image;
  }
  // Pipes, consoles and devices are not files on a disk.
  if (::GetFileType(handle->file.get()) != FILE_TYPE_DISK) {
    image.failure_ = ImageFailure::kNotRegular;
    return image;
  }
  if (!::GetFileInformationByHandle(handle->file.get(), &handle->opened)) {
    image.failure_ = ImageFailure::kUnreadable;
    return image;
  }
  if ((handle->opened.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    image.failure_ = ImageFailure::kDirectory;
    return image;
  }
  if (size_of(handle->opened) <= 0) {
    image.failure_ = ImageFailure::kEmpty;
    return image;
  }
  image.size_ = size_of(handle->opened);
  image.handle_ = std::move(handle);
  image.failure_ = ImageFailure::kNone;
  return image;
}

std::int64_t ImageFile::read_at(std::int64_t offset, char* dest, std::int64_t n) const {
  if (!handle_ || n <= 0 || offset < 0) return 0;
  // One ReadFile reads at most a DWORD's worth.
  const DWORD wanted = static_cast<DWORD>(
      std::min<std::int64_t>(n, std::numeric_limits<DWORD>::max()));
  // The offset travels in the OVERLAPPED block, so reads from several threads
  // never depend on a shared file position.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  DWORD got = 0;
  if (!::ReadFile(handle_->file.get(), dest, wanted, &got, &at)) {
    return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return got;
}

bool ImageFile::unchanged() const {
  if (!handle_) return false;
  BY_HANDLE_FILE_INFORMATION now{};
  return ::GetFileInformationByHandle(handle_->file.get(), &now) && same_stamp(now, handle_->opened);
}

}  // namespace quillon
