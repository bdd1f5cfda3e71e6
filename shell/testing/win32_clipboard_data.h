// Data in the forms the Windows shell and the clipboard hand over, made the way
// the system makes them, for tests of drops and pastes.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace quillon::testing {

// A drop handle as the shell hands it with WM_DROPFILES and CF_HDROP: movable
// global memory holding a DROPFILES header and the wide paths, each ended by a
// NUL, the list ended by one more. The receiver frees it (DragFinish, or the
// clipboard once it owns it). Null when the memory cannot be had.
inline HDROP make_drop_handle(const std::vector<std::wstring>& paths) {
  std::size_t chars = 1;
  for (const auto& path : paths) chars += path.size() + 1;
  // An empty list is two NULs, as the shell writes it.
  if (paths.empty()) chars = 2;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + chars * sizeof(wchar_t));
  if (memory == nullptr) return nullptr;
  auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
  header->pFiles = sizeof(DROPFILES);
  header->fWide = TRUE;
  auto* out = reinterpret_cast<wchar_t*>(header + 1);
  for (const auto& path : paths) {
    std::memcpy(out, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
    out += path.size() + 1;
  }
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

// Movable global memory holding bytes, as clipboard formats travel.
inline HGLOBAL make_global(const std::string& bytes) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
  if (memory == nullptr) return nullptr;
  std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
  GlobalUnlock(memory);
  return memory;
}

// What the clipboard holds in one format; nothing when it has no such data.
inline std::optional<std::string> clipboard_bytes(UINT format) {
  std::optional<std::string> bytes;
  for (int attempt = 0; attempt < 100 && !OpenClipboard(nullptr); ++attempt) Sleep(10);
  HANDLE data = GetClipboardData(format);
  if (data != nullptr) {
    const void* view = GlobalLock(data);
    if (view != nullptr) {
      bytes = std::string(static_cast<const char*>(view), GlobalSize(data));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return bytes;
}

}  // namespace quillon::testing
