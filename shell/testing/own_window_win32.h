// Finding this process's own top-level windows in tests: other test programs
// run at the same time on the same Wine desktop, and their windows (notices,
// dialogs) must not be taken for ours.
#pragma once

#include <windows.h>

#include <cwchar>

namespace quillon::testing {

// A visible top-level window of this process with that class (e.g. L"#32770"
// for a dialog or a message box) and, when title is not null, that title;
// null when there is none.
inline HWND find_own_window(const wchar_t* class_name, const wchar_t* title = nullptr) {
  struct Search {
    const wchar_t* class_name;
    const wchar_t* title;
    HWND found;
  } search{class_name, title, nullptr};
  EnumWindows(
      [](HWND window, LPARAM lparam) -> BOOL {
        auto* wanted = reinterpret_cast<Search*>(lparam);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
        wchar_t text[256] = {};
        GetClassNameW(window, text, 256);
        if (std::wcscmp(text, wanted->class_name) != 0) return TRUE;
        if (wanted->title != nullptr) {
          GetWindowTextW(window, text, 256);
          if (std::wcscmp(text, wanted->title) != 0) return TRUE;
        }
        wanted->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace quillon::testing
