// The demo forum's platform part on Windows: the wide command line, and the
// console's control events (Ctrl+C, Ctrl+Break, the window closed) setting an
// event that wait_for_stop waits on.
#include <windows.h>
#include <shellapi.h>

#include "uploader/testing/demo_forum_platform.h"

namespace quillon::testing {
namespace {

// Made once, before any thread starts; lives as long as the process.
HANDLE stop_event = nullptr;

BOOL WINAPI on_console_event(DWORD) {
  if (stop_event != nullptr) ::SetEvent(stop_event);
  return TRUE;
}

}  // namespace

std::vector<std::filesystem::path> program_arguments(int, char**) {
  std::vector<std::filesystem::path> arguments;
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.emplace_back(wide[i]);
  ::LocalFree(wide);
  return arguments;
}

void prepare_for_stop() {
  stop_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

void wait_for_stop() {
  if (stop_event != nullptr) ::WaitForSingleObject(stop_event, INFINITE);
}

}  // namespace quillon::testing
