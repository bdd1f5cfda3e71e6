// The image button's file-open dialog on Windows, behind a seam so that tests
// can stand in for the user.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "shell/open_dialog_state.h"

namespace quillon {

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // Shows an open-an-existing-file dialog over owner with settings; the chosen
  // file's full path, or nothing when the user cancels.
  virtual std::optional<std::u16string> choose(HWND owner, const DialogSettings& settings) = 0;
};

// The system's own dialog (GetOpenFileNameW): the read-only box hidden, only
// an existing file in an existing folder can be chosen, and the process's
// current directory is left where the dialog took it. The first filter pair is
// preselected. A chosen path longer than the dialog's buffer counts as a
// cancel.
class SystemFileChooser : public FileChooser {
 public:
  std::optional<std::u16string> choose(HWND owner, const DialogSettings& settings) override;
};

}  // namespace quillon
