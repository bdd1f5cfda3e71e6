// Owners of the WinHTTP handles the request object uses: one move-only owner
// for session and connection handles, and a request handle that a watch on
// another thread may close early to end a blocking call.
#pragma once

#include <windows.h>
#include <winhttp.h>

#include <mutex>
#include <utility>

namespace quillon::detail {

// Owns one HINTERNET (session, connection or request); null when the call
// that made it failed.
class WinHttpHandle {
 public:
  WinHttpHandle() = default;
  explicit WinHttpHandle(HINTERNET handle) : handle_(handle) {}
  ~WinHttpHandle() { reset(); }
  WinHttpHandle(WinHttpHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  WinHttpHandle& operator=(WinHttpHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  WinHttpHandle(const WinHttpHandle&) = delete;
  WinHttpHandle& operator=(const WinHttpHandle&) = delete;

  HINTERNET get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void reset() {
    if (handle_) WinHttpCloseHandle(std::exchange(handle_, nullptr));
  }

 private:
  HINTERNET handle_ = nullptr;
};

// A request handle that two threads may close: the exchange that uses it and
// the deadline watch that ends a call which outlasts its limit. Closing a
// request handle makes WinHTTP end the call blocked on it.
class SharedRequestHandle {
 public:
  explicit SharedRequestHandle(HINTERNET handle) : handle_(handle) {}
  ~SharedRequestHandle() { close(); }
  SharedRequestHandle(const SharedRequestHandle&) = delete;
  SharedRequestHandle& operator=(const SharedRequestHandle&) = delete;

  // The handle; null once closed.
  HINTERNET get() const {
    std::lock_guard lock(mutex_);
    return handle_;
  }
  // Closes the handle once; later calls do nothing.
  void close() {
    HINTERNET handle;
    {
      std::lock_guard lock(mutex_);
      handle = std::exchange(handle_, nullptr);
    }
    if (handle) WinHttpCloseHandle(handle);
  }

 private:
  mutable std::mutex mutex_;
  HINTERNET handle_;
};

}  // namespace quillon::detail
