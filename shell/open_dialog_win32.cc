/*
 * Shows the Windows open dialog from DialogSettings. The starting file name goes into a
 * zero-filled path buffer, and the filter is converted by system_filter. The chosen path is read
 * back from that same buffer.
 */
#include "shell/open_dialog_win32.h"

#include <commdlg.h>

#include <algorithm>
#include <vector>

namespace quillon {

std::optional<std::u16string> SystemFileChooser::choose(HWND owner,
                                                        const DialogSettings& settings) {
  // Room for any path the system can open.
  std::vector<wchar_t> file(32768, L'\0');
  // Keeps the last element NUL, so an over-long name is cut rather than left unterminated.
  const std::size_t offered = std::min(settings.file_name.size(), file.size() - 1);
  std::copy_n(settings.file_name.begin(), offered, file.begin());
  const std::u16string filter = system_filter(settings.filter);
  const std::u16string directory = settings.initial_directory;

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.empty() ? nullptr : reinterpret_cast<const wchar_t*>(filter.c_str());
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir =
      directory.empty() ? nullptr : reinterpret_cast<const wchar_t*>(directory.c_str());
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  // False on a cancel or on a failure, such as a path too long for the buffer.
  if (!GetOpenFileNameW(&dialog)) return std::nullopt;
  return std::u16string(reinterpret_cast<const char16_t*>(file.data()));
}

}  // namespace quillon
