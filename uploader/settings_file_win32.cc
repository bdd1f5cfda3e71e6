// The file-system tests and makers of the settings file with the wide (W)
// Win32 functions; paths are converted from code page 936 to UTF-16 first, so
// a Chinese path works whatever the machine's ANSI code page is.
#include <windows.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include "text/encoders.h"
#include "text/primitives.h"
#include "uploader/native_path.h"
#include "uploader/settings_file.h"
#include "uploader/unique_handle_win32.h"

namespace quillon {
namespace {

// The path's UTF-16 name, NUL-terminated; empty for the empty Text.
std::wstring wide_path(const Text& path) { return native_path(path).native(); }

}  // namespace

Text directory_separator() { return Text("\\"); }

Text run_directory() {
  // Long paths need more than MAX_PATH units; the buffer grows up to the
  // longest name Windows allows.
  std::vector<wchar_t> buffer(MAX_PATH);
  DWORD n = 0;
  for (;;) {
    n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) break;
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
  std::wstring exe(buffer.data(), n);
  const std::size_t separator = exe.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return {};
  exe.resize(separator);
  return text_from_native_path(std::filesystem::path(std::move(exe)));
}

bool is_existing_file(const Text& path) {
  const std::wstring name = wide_path(path);
  if (name.empty()) return false;
  WIN32_FIND_DATAW found{};
  const UniqueFindHandle search(::FindFirstFileW(name.c_str(), &found));
  return search.valid() && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::int32_t create_sized_file(const Text& path, std::int32_t size) {
  make_directories(parent_directory(path));
  const std::wstring name = wide_path(path);
  // Error 1 (ERROR_INVALID_FUNCTION) would read as success, so it is
  // reported as ERROR_NOT_SUPPORTED.
  const auto error_code = [](DWORD error) {
    return static_cast<std::int32_t>(error == 1 ? ERROR_NOT_SUPPORTED : error);
  };
  if (name.empty()) return ERROR_PATH_NOT_FOUND;
  UniqueFileHandle file(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_ARCHIVE, nullptr));
  if (!file.valid()) return error_code(::GetLastError());
  std::int32_t result = 1;
  // A negative size is a negative distance from the start: the move fails.
  if (::SetFilePointer(file.get(), size, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      ::GetLastError() != NO_ERROR) {
    result = error_code(::GetLastError());
  } else if (!::SetEndOfFile(file.get())) {
    result = error_code(::GetLastError());
  }
  if (!file.reset() && result == 1) result = error_code(::GetLastError());
  if (result != 1) ::DeleteFileW(name.c_str());
  return result;
}

void make_directories(const Text& path) {
  const std::wstring name = wide_path(path);
  // With its terminating NUL, a path of fewer than three characters holds
  // fewer than four code units: nothing is made.
  if (name.size() + 1 < 4) return;
  // Every folder along the path in turn, at each backslash after the first
  // (the part before the first one is the drive, such as C:) and at the end.
  // A folder that exists or may not be made makes CreateDirectoryW fail,
  // which is ignored like every other failure here.
  bool passed_backslash = false;
  for (std::size_t at = 0; at < name.size(); ++at) {
    if (name[at] != L'\\') continue;
    if (passed_backslash) ::CreateDirectoryW(name.substr(0, at).c_str(), nullptr);
    passed_backslash = true;
  }
  ::CreateDirectoryW(name.c_str(), nullptr);
}

bool is_directory(const Text& path) {
  const std::wstring name = wide_path(path);
  return !name.empty() && ::PathIsDirectoryW(name.c_str()) == FILE_ATTRIBUTE_DIRECTORY;
}

bool has_directory_attribute(const Text& path) {
  const std::wstring name = wide_path(path);
  if (name.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace quillon
