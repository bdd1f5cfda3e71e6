// Receiving files dropped onto a Win32 window from the file manager. Once
// attached, the window and every control in it accept dropped files (so a
// drop over an edit box or a button counts as a drop on the window), and each
// dropped file's full path goes to a callback; every other message is handled
// as before.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "shell/drop_message_filter_win32.h"
#include "shell/file_dropped.h"

namespace quillon {

class FileDropTarget {
 public:
  // Called once per dropped file, in the order of the drop, with the file's
  // full path as NUL-terminated UTF-16, however long; valid only during the
  // call.
  using DropCallback = std::function<void(const char16_t* path)>;

  FileDropTarget();
  // Detaches first.
  ~FileDropTarget();
  FileDropTarget(const FileDropTarget&) = delete;
  FileDropTarget& operator=(const FileDropTarget&) = delete;

  // Binds the object to window, on the thread that owns it: the window and
  // the controls it holds now accept dropped files, the drop messages pass
  // the message filter (filter_calls: the system's by default), and their
  // window procedures reach handle_message first. Does nothing when already
  // attached (the first window and callback stay in force) or when window is
  // null; a window that cannot be subclassed leaves the object detached.
  void attach(HWND window, DropCallback on_file,
              const MessageFilterCalls& filter_calls = MessageFilterCalls::from_system());
  // Undoes attach: the windows refuse drops again and their procedures are
  // as before. No effect when detached.
  void detach();
  bool attached() const { return !windows_.empty(); }

  // One message for window (the attached window or one of its controls).
  // WM_DROPFILES: wparam is the drop; on_file runs for each of its files
  // (none for zero files; an empty name is skipped), the drop is released and
  // 0 comes back. Any other
  // message goes on to the window's own procedure, whose result comes back.
  LRESULT handle_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  static LRESULT CALLBACK subclass_procedure(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam, UINT_PTR id, DWORD_PTR self);
  void release(HWND window);

  DropCallback on_file_;
  // The windows subclassed by attach (the window first, then its controls);
  // empty while detached.
  std::vector<HWND> windows_;
};

}  // namespace quillon
