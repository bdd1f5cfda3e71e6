#include "shell/drop_message_filter_win32.h"

namespace quillon {
namespace {

constexpr UINT kDropMessages[] = {0x0233, 0x004A, 0x0049};
constexpr DWORD kAllow = 1;  // MSGFLT_ALLOW, which is MSGFLT_ADD for the process-wide call

template <typename T>
T system_call(HMODULE module, const char* name) {
  // GetProcAddress hands out a generic pointer; the caller names its type.
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

MessageFilterCalls MessageFilterCalls::from_system() {
  MessageFilterCalls calls;
  // user32.dll is loaded in every program that has a window.
  if (HMODULE user32 = GetModuleHandleW(L"user32.dll")) {
    calls.per_window = system_call<PerWindow>(user32, "ChangeWindowMessageFilterEx");
    calls.process_wide = system_call<ProcessWide>(user32, "ChangeWindowMessageFilter");
  }
  return calls;
}

void open_drop_message_filter(HWND window, const MessageFilterCalls& calls) {
  for (UINT message : kDropMessages) {
    if (calls.per_window != nullptr) {
      calls.per_window(window, message, kAllow, nullptr);
    } else if (calls.process_wide != nullptr) {
      calls.process_wide(message, kAllow);
    }
  }
}

}  // namespace quillon
