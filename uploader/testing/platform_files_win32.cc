/*
 * Windows answers to the platform file questions. A held image refuses writers. The time is moved
 * through a handle that asks only for attribute-writing access. Named pipes are never made in the
 * file system.
 */
#include <windows.h>

#include "uploader/testing/platform_files.h"
#include "uploader/unique_handle_win32.h"

namespace quillon::testing {

bool held_image_refuses_writers() { return true; }

bool move_write_time_back(const std::string& name) {
  const std::wstring wide(name.begin(), name.end());  // test names are ASCII
  // Every share mode is allowed, so the open succeeds while the image is held for reading.
  const UniqueFileHandle file(::CreateFileW(
      wide.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  FILETIME written{};
  if (!file.valid() || !::GetFileTime(file.get(), nullptr, nullptr, &written)) return false;
  // FILETIME counts 100 ns steps.
  ULARGE_INTEGER time{};
  time.LowPart = written.dwLowDateTime;
  time.HighPart = written.dwHighDateTime;
  // One hour is 3600 s × 10,000,000 steps per second = 36,000,000,000 steps, taken off the
  // combined 64-bit time.
  time.QuadPart -= 36000000000ull;
  written.dwLowDateTime = time.LowPart;
  written.dwHighDateTime = time.HighPart;
  return ::SetFileTime(file.get(), nullptr, nullptr, &written) != FALSE;
}

bool make_named_pipe(const std::string&) { return false; }

}  // namespace quillon::testing
