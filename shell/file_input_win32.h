// Files into the Windows main window's file box (编辑框文件): the process's one
// drop target (drop_target), bound to the whole window, and the file box's
// paste watch, both filling the box through the window's services.
#pragma once

#include <filesystem>
#include <memory>

#include "shell/file_box_paste_win32.h"
#include "shell/file_drop_target_win32.h"

namespace quillon {

class MainWindow;

class FileInput {
 public:
  // pasted_folder: where pasted bitmaps are saved (the folder "pasted" beside
  // the settings file), made when first needed.
  explicit FileInput(std::filesystem::path pasted_folder);
  // Detaches the drop target (the window's procedures are as before) and
  // stops the paste watch; on the window's thread, or once it is gone.
  ~FileInput();
  FileInput(const FileInput&) = delete;
  FileInput& operator=(const FileInput&) = delete;

  // The hook the main window runs from handle_created (MainWindowOptions::
  // attach_drop_target): files dropped anywhere on window and pastes into
  // its file box go to handle_file_dropped with window's services. Only the
  // first call binds; later ones change nothing.
  void attach(MainWindow& window);

  FileDropTarget& drop_target() { return drop_target_; }

 private:
  std::filesystem::path pasted_folder_;
  FileDropTarget drop_target_;
  std::unique_ptr<FileBoxPaste> paste_;
};

// The folder pasted bitmaps go to when the settings file is config.ini
// beside this program: "pasted" beside the program. Empty when the program's
// own path cannot be had.
std::filesystem::path program_pasted_folder();

}  // namespace quillon
