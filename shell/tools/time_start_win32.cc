// Measures how long a Windows program takes from its start until its main
// window is shown: time_start [--picture file.bmp] <program.exe> [runs
// [arguments...]]. Each run starts the program, waits (30 s at most) until one
// of its top-level windows is visible, prints the time in milliseconds and
// ends the program; the median comes last. With --picture, the first run also
// saves a picture of that window (frame included) a second after it showed.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/tools/screen_picture_win32.h"

namespace {

struct Search {
  DWORD process;
  bool found;
  HWND window;
};

const wchar_t* picture_path = nullptr;

BOOL CALLBACK visible_window_of(HWND window, LPARAM lparam) {
  auto* search = reinterpret_cast<Search*>(lparam);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->process && IsWindowVisible(window)) {
    search->found = true;
    search->window = window;
    return FALSE;
  }
  return TRUE;
}

// Milliseconds until the program showed a window; -1 when it did not.
double one_run(const std::wstring& program, const std::wstring& arguments) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  std::wstring command = L"\"" + program + L"\"" + arguments;
  const auto start = std::chrono::steady_clock::now();
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return -1;
  }
  double elapsed = -1;
  const auto limit = start + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < limit) {
    Search search{process.dwProcessId, false, nullptr};
    EnumWindows(&visible_window_of, reinterpret_cast<LPARAM>(&search));
    if (search.found) {
      elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
      if (picture_path != nullptr) {
        Sleep(1000);
        RECT area;
        GetWindowRect(search.window, &area);
        if (!quillon::save_bmp(picture_path, area)) std::fputs("the picture was not saved\n", stderr);
        picture_path = nullptr;
      }
      break;
    }
    if (WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0) break;  // ended early
  }
  TerminateProcess(process.hProcess, 0);
  WaitForSingleObject(process.hProcess, 5000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return elapsed;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc > 2 && std::wstring(argv[1]) == L"--picture") {
    picture_path = argv[2];
    argc -= 2;
    argv += 2;
  }
  if (argc < 2) return 2;
  const int runs = argc > 2 ? std::max(1, _wtoi(argv[2])) : 5;
  std::wstring arguments;
  for (int i = 3; i < argc; ++i) arguments += std::wstring(L" \"") + argv[i] + L"\"";
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    const double ms = one_run(argv[1], arguments);
    std::printf("run %d: %.0f ms\n", run + 1, ms);
    if (ms < 0) return 1;
    times.push_back(ms);
  }
  std::sort(times.begin(), times.end());
  std::printf("median: %.0f ms\n", times[times.size() / 2]);
  return 0;
}
