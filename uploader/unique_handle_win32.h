// Move-only owners of Windows handles: an open file (closed with CloseHandle)
// and a directory search (closed with FindClose).
#pragma once

#include <windows.h>

#include <utility>

namespace quillon {

template <BOOL(WINAPI* Close)(HANDLE)>
class UniqueWinHandle {
 public:
  UniqueWinHandle() = default;
  explicit UniqueWinHandle(HANDLE handle) : handle_(handle) {}
  ~UniqueWinHandle() { reset(); }
  UniqueWinHandle(const UniqueWinHandle&) = delete;
  UniqueWinHandle& operator=(const UniqueWinHandle&) = delete;
  UniqueWinHandle(UniqueWinHandle&& other) noexcept
      : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  UniqueWinHandle& operator=(UniqueWinHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
    }
    return *this;
  }

  // False for INVALID_HANDLE_VALUE, which failed opens and searches return.
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }
  // Closes the handle now; true when there was none or it closed cleanly.
  bool reset() {
    if (!valid()) return true;
    const BOOL closed = Close(std::exchange(handle_, INVALID_HANDLE_VALUE));
    return closed != FALSE;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

using UniqueFileHandle = UniqueWinHandle<&::CloseHandle>;
using UniqueFindHandle = UniqueWinHandle<&::FindClose>;

}  // namespace quillon
