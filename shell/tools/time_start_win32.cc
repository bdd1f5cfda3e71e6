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

namespace {

struct Search {
  DWORD process;
  bool found;
  HWND window;
};

const wchar_t* picture_path = nullptr;

// The screen area as a 24-bit bottom-up BMP file; whether it was written.
bool save_bmp(const wchar_t* path, const RECT& area) {
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  SelectObject(memory, old);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  const int row = (width * 3 + 3) / 4 * 4;
  std::vector<char> pixels(static_cast<std::size_t>(row) * static_cast<std::size_t>(height));
  GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(),
            reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  BITMAPFILEHEADER file_header{};
  file_header.bfType = 0x4D42;  // "BM"
  file_header.bfOffBits = sizeof(file_header) + sizeof(header);
  file_header.bfSize = file_header.bfOffBits + static_cast<DWORD>(pixels.size());
  FILE* file = _wfopen(path, L"wb");
  if (file == nullptr) return false;
  bool written = std::fwrite(&file_header, sizeof(file_header), 1, file) == 1 &&
                 std::fwrite(&header, sizeof(header), 1, file) == 1 &&
                 std::fwrite(pixels.data(), 1, pixels.size(), file) == pixels.size();
  written = std::fclose(file) == 0 && written;
  return written;
}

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
        if (!save_bmp(picture_path, area)) std::fputs("the picture was not saved\n", stderr);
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
