/*
 * Routes files dropped on the main window, and pastes into its file box, to handle_file_dropped
 * with the window's services. attach binds both only once, and the destructor drops the paste
 * watch before detaching the drop target.
 */
#include "shell/file_input_win32.h"

#include <windows.h>

#include <string>
#include <utility>

#include "shell/file_dropped.h"
#include "shell/main_window_win32.h"
#include "uploader/controls.h"

namespace quillon {

FileInput::FileInput(std::filesystem::path pasted_folder) : pasted_folder_(std::move(pasted_folder)) {}

FileInput::~FileInput() {
  paste_.reset();
  drop_target_.detach();
}

void FileInput::attach(MainWindow& window) {
  if (drop_target_.attached()) return;
  WindowServices& services = window.services();
  drop_target_.attach(window.window(),
                      [&services](const char16_t* path) { handle_file_dropped(services, path); });
  if (HWND box = window.control(kFileBox)) {
    paste_ = std::make_unique<FileBoxPaste>(box, services, pasted_folder_);
  }
}

std::filesystem::path program_pasted_folder() {
  // Paths of any length (the \\?\ form allows 32767 characters).
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  // A zero length is a failure, and a length equal to the buffer size means the path was cut
  // short; both give an empty path.
  if (length == 0 || length >= path.size()) return {};
  path.resize(length);
  return std::filesystem::path(path).parent_path() / L"pasted";
}

}  // namespace quillon
