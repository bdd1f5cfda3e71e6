// The image file on POSIX systems: open(2) without blocking, fstat for the
// file's kind and stamp, pread for the data.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "text/unique_fd.h"
#include "uploader/image_file.h"

namespace quillon {

struct ImageFile::Handle {
  UniqueFd fd;
  struct stat opened {};
};

namespace {

ImageFailure failure_of_errno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return ImageFailure::kMissing;
    case EACCES:
    case EPERM:
      return ImageFailure::kNoPermission;
    case EISDIR:
      return ImageFailure::kDirectory;
    default:
      return ImageFailure::kUnreadable;
  }
}

ImageFailure failure_of_kind(mode_t mode) {
  if (S_ISDIR(mode)) return ImageFailure::kDirectory;
  if (!S_ISREG(mode)) return ImageFailure::kNotRegular;
  return ImageFailure::kNone;
}

bool same_stamp(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

ImageFile::ImageFile() = default;
ImageFile::~ImageFile() = default;
ImageFile::ImageFile(ImageFile&&) noexcept = default;
ImageFile& ImageFile::operator=(ImageFile&&) noexcept = default;

ImageFile ImageFile::open(const std::filesystem::path& path) {
  ImageFile image;
  if (path.empty()) return image;
  // Devices and pipes are turned away before they are opened, where opening
  // alone could have effects; the check after opening is the one that counts.
  struct stat seen {};
  if (::stat(path.c_str(), &seen) != 0) {
    image.failure_ = failure_of_errno(errno);
    return image;
  }
  if ((image.failure_ = failure_of_kind(seen.st_mode)) != ImageFailure::kNone) return image;

  auto handle = std::make_unique<Handle>();
  // O_NONBLOCK: a path that has become a named pipe meanwhile opens at once
  // instead of waiting for a writer; reads of a regular file ignore the flag.
  handle->fd = UniqueFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!handle->fd.valid()) {
    image.failure_ = failure_of_errno(errno);
    return image;
  }
  if (::fstat(handle->fd.get(), &handle->opened) != 0) {
    image.failure_ = ImageFailure::kUnreadable;
    return image;
  }
  if ((image.failure_ = failure_of_kind(handle->opened.st_mode)) != ImageFailure::kNone) {
    return image;
  }
  // A file already under a writer's exclusive lock is refused rather than
  // making the upload wait for it.
  if (::flock(handle->fd.get(), LOCK_SH | LOCK_NB) != 0) {
    image.failure_ = errno == EWOULDBLOCK ? ImageFailure::kLocked : ImageFailure::kUnreadable;
    return image;
  }
  if (handle->opened.st_size <= 0) {
    image.failure_ = ImageFailure::kEmpty;
    return image;
  }
  image.size_ = handle->opened.st_size;
  image.handle_ = std::move(handle);
  image.failure_ = ImageFailure::kNone;
  return image;
}

std::int64_t ImageFile::read_at(std::int64_t offset, char* dest, std::int64_t n) const {
  if (!handle_ || n <= 0) return 0;
  for (;;) {
    const ssize_t got = ::pread(handle_->fd.get(), dest, static_cast<std::size_t>(n), offset);
    if (got >= 0) return got;
    if (errno != EINTR) return -1;
  }
}

bool ImageFile::unchanged() const {
  if (!handle_) return false;
  struct stat now {};
  return ::fstat(handle_->fd.get(), &now) == 0 && same_stamp(now, handle_->opened);
}

}  // namespace quillon
