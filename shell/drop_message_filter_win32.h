// Letting dropped files through the message filter of User Interface
// Privilege Isolation, so that a file manager running at a lower integrity
// level than this program (the usual case when the program runs elevated) can
// still drop files on its window.
#pragma once

#include <windows.h>

namespace quillon {

// The system calls that open the filter. Either may be missing: the
// per-window one came with Windows 7, the process-wide one with Vista.
struct MessageFilterCalls {
  using PerWindow = BOOL(WINAPI*)(HWND window, UINT message, DWORD action, void* status);
  using ProcessWide = BOOL(WINAPI*)(UINT message, DWORD action);
  PerWindow per_window = nullptr;    // ChangeWindowMessageFilterEx
  ProcessWide process_wide = nullptr;  // ChangeWindowMessageFilter

  // The calls as this system's user32.dll has them (null where it has not).
  static MessageFilterCalls from_system();
};

// Lets WM_DROPFILES (0x0233), WM_COPYDATA (0x004A) and 0x0049 (the message
// that carries a drop's data across the privilege boundary) reach window:
// through per_window for this window when there is one, else through
// process_wide for the whole process, else not at all. The results are not
// looked at: where the filter refuses, drops from less privileged programs
// simply do not arrive. The filter is never narrowed again.
void open_drop_message_filter(HWND window, const MessageFilterCalls& calls);

}  // namespace quillon
