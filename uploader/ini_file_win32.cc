// Whole-file reading and rewriting of ini files with the wide (W) Win32
// functions: the new content goes to a temporary file beside the old one and
// is moved over it with MoveFileExW (replace, write through).
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <string>
#include <string_view>

#include "uploader/ini_file.h"
#include "uploader/native_path.h"
#include "uploader/unique_handle_win32.h"

namespace quillon {
namespace {

// Readers share everything, so that a rewrite can replace the file while it is
// being read and other programs can keep it open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::optional<std::string> read_whole_file(const std::wstring& name) {
  const UniqueFileHandle file(::CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid() || ::GetFileType(file.get()) != FILE_TYPE_DISK) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > static_cast<std::uint64_t>(kMaxValueSize)) return std::nullopt;
  std::string data;
  // One allocation of the size seen; a file that grows meanwhile still reads
  // whole, up to the largest value.
  data.reserve(static_cast<std::size_t>(size));
  char buffer[64 * 1024];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) return std::nullopt;
    if (n == 0) break;
    if (data.size() + n > static_cast<std::size_t>(kMaxValueSize)) return std::nullopt;
    data.append(buffer, n);
  }
  return data;
}

bool write_all(HANDLE file, std::string_view data) {
  while (!data.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
    DWORD n = 0;
    if (!::WriteFile(file, data.data(), chunk, &n, nullptr) || n == 0) return false;
    data.remove_prefix(n);
  }
  return true;
}

std::size_t last_separator(const std::wstring& name) { return name.find_last_of(L"\\/"); }

// The folder part with its separator ("" for a bare name), and the name after it.
std::wstring directory_part(const std::wstring& name) {
  const std::size_t at = last_separator(name);
  return at == std::wstring::npos ? std::wstring() : name.substr(0, at + 1);
}

std::wstring base_part(const std::wstring& name) {
  const std::size_t at = last_separator(name);
  return at == std::wstring::npos ? name : name.substr(at + 1);
}

// Temporary files are named "." + base + ".tmp-" + process id + "-" + counter.
std::wstring temp_prefix(const std::wstring& base) { return L"." + base + L".tmp-"; }

bool process_gone(DWORD pid) {
  if (pid == ::GetCurrentProcessId()) return true;  // the caller holds the in-process guard
  const UniqueFileHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process.valid()) return ::GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
  DWORD code = 0;
  return ::GetExitCodeProcess(process.get(), &code) && code != STILL_ACTIVE;
}

// Removes the temporary files of earlier rewrites of base in dir whose process
// is gone (or is this one: none of this process's own is in use). A file still
// open in a running rewrite could not be deleted anyway: it is not shared for
// deletion.
void remove_stale_temps(const std::wstring& dir, const std::wstring& base) {
  const std::wstring prefix = temp_prefix(base);
  WIN32_FIND_DATAW found{};
  const UniqueFindHandle search(::FindFirstFileW((dir + prefix + L"*").c_str(), &found));
  if (!search.valid()) return;
  do {
    const std::wstring_view name(found.cFileName);
    if (name.substr(0, prefix.size()) != prefix) continue;
    // The digits of the process id, in ASCII.
    std::string digits;
    for (const wchar_t c : name.substr(prefix.size())) {
      if (c < L'0' || c > L'9') break;
      digits.push_back(static_cast<char>(c));
    }
    unsigned long pid = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (error != std::errc() || digits.empty() || name.size() <= prefix.size() + digits.size() ||
        name[prefix.size() + digits.size()] != L'-') {
      continue;
    }
    (void)end;
    if (process_gone(static_cast<DWORD>(pid))) ::DeleteFileW((dir + std::wstring(name)).c_str());
  } while (::FindNextFileW(search.get(), &found));
}

enum class TempResult { kReplaced, kFailed, kFolderNotWritable };

// Moves temp over name. While another program has name open (a virus scanner
// looking at it, an editor), the move is refused: it is tried again for up to
// about a second before the save gives up.
bool move_over(const std::wstring& temp, const std::wstring& name) {
  constexpr int kAttempts = 40;
  constexpr DWORD kPauseMs = 25;
  for (int attempt = 1;; ++attempt) {
    if (::MoveFileExW(temp.c_str(), name.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return true;
    }
    const DWORD error = ::GetLastError();
    if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) ||
        attempt == kAttempts) {
      return false;
    }
    ::Sleep(kPauseMs);
  }
}

// The data goes to a new file in the same folder, is flushed to disk and then
// moved over the old name, so readers and a crash see either the old or the
// new content, never a part of it.
TempResult replace_through_temp(const std::wstring& name, std::string_view data, DWORD attributes) {
  static std::atomic<unsigned> counter{0};
  const std::wstring dir = directory_part(name);
  const std::wstring base = base_part(name);
  remove_stale_temps(dir, base);
  const std::wstring temp = dir + temp_prefix(base) + std::to_wstring(::GetCurrentProcessId()) +
                            L"-" + std::to_wstring(counter.fetch_add(1));

  UniqueFileHandle file(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      attributes, nullptr));
  if (!file.valid()) {
    return ::GetLastError() == ERROR_ACCESS_DENIED ? TempResult::kFolderNotWritable
                                                   : TempResult::kFailed;
  }
  bool ok = write_all(file.get(), data);
  ok = ok && ::FlushFileBuffers(file.get());
  ok = file.reset() && ok;
  ok = ok && move_over(temp, name);
  if (!ok) {
    ::DeleteFileW(temp.c_str());
    return TempResult::kFailed;
  }
  return TempResult::kReplaced;
}

// Writes data over the existing file and cuts it to data's length: the one way
// to save into a folder that takes no new files. Not atomic, so only used then.
bool rewrite_in_place(const std::wstring& name, std::string_view data) {
  UniqueFileHandle file(::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  bool ok = write_all(file.get(), data);
  ok = ok && ::SetEndOfFile(file.get());
  ok = ok && ::FlushFileBuffers(file.get());
  return file.reset() && ok;
}

// The attributes a replacement file keeps of the old one.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

std::optional<std::string> read_ini_file(const Text& path) {
  const std::wstring name = native_path(path).native();
  if (name.empty()) return std::nullopt;
  return read_whole_file(name);
}

bool rewrite_ini_file(const Text& path, const IniEdit& edit) {
  const std::wstring name = native_path(path).native();
  if (name.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  const bool existed = attributes != INVALID_FILE_ATTRIBUTES;
  // A folder, a device, or a file the user made read-only is left alone.
  if (existed && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE |
                                FILE_ATTRIBUTE_READONLY)) != 0) {
    return false;
  }
  if (!existed) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return false;  // no folder, no right: nothing to make
  }
  std::string old_content;
  if (existed) {
    std::optional<std::string> old = read_whole_file(name);
    if (!old) return false;
    old_content = std::move(*old);
  }
  const std::optional<std::string> updated = edit(old_content);
  if (!updated) return false;
  const DWORD new_attributes =
      existed && (attributes & kKeptAttributes) != 0 ? attributes & kKeptAttributes
                                                     : FILE_ATTRIBUTE_NORMAL;
  switch (replace_through_temp(name, *updated, new_attributes)) {
    case TempResult::kReplaced:
      return true;
    case TempResult::kFolderNotWritable:
      return existed && rewrite_in_place(name, *updated);
    case TempResult::kFailed:
      return false;
  }
  return false;
}

}  // namespace quillon
