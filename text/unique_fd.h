// A move-only owner of a POSIX file descriptor (open, socket, pipe, eventfd)
// that closes it when it goes. POSIX code only: the descriptor is closed by
// unique_fd_posix.cc, and Windows code owns its HANDLEs and SOCKETs otherwise.
#pragma once

#include <utility>

namespace quillon {

class UniqueFd {
 public:
  UniqueFd() = default;
  // Takes ownership of fd; a negative fd holds nothing.
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = other.release();
    }
    return *this;
  }

  // The descriptor, or -1 when none is held.
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it; -1 when none was held.
  int release() { return std::exchange(fd_, -1); }
  // Closes the descriptor now; close()'s result (0 when none was held), so a
  // writer can see a failure that only shows at close.
  int reset() {
    if (fd_ < 0) return 0;
    return close_fd(std::exchange(fd_, -1));
  }

 private:
  static int close_fd(int fd);

  int fd_ = -1;
};

}  // namespace quillon
