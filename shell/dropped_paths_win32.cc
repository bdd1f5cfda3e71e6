/*
 * Collects a drop handle's file paths as UTF-16 strings, sizing each name before reading it.
 */
#include "shell/dropped_paths_win32.h"

#include <algorithm>

namespace quillon {

std::vector<std::u16string> dropped_paths(HDROP drop) {
  std::vector<std::u16string> paths;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  std::wstring path;
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    if (length == 0) continue;
    path.assign(length + 1, L'\0');
    const UINT copied = DragQueryFileW(drop, i, path.data(), length + 1);
    // Keeps only the characters actually copied, never more than the reported length, so the
    // trailing null is dropped.
    path.resize(std::min(copied, length));
    paths.emplace_back(path.begin(), path.end());
  }
  return paths;
}

}  // namespace quillon
