// Shows the Windows main window and saves a picture of the screen area it
// covers, frame included, as a 24-bit BMP file: show_window <picture.bmp>
// [status text [dialog]]. With "dialog" the picture is of the image button's
// file-open dialog instead, opened over the window. For looking at the window
// under Wine on a virtual display; the other handlers do nothing here.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/main_window_win32.h"
#include "shell/tools/screen_picture_win32.h"
#include "uploader/controls.h"

namespace {

using namespace quillon;

struct NoActions : WindowActions {
  void created(WindowServices&) override {}
  void log_in_clicked(WindowServices&) override {}
  void upload_clicked(WindowServices&) override {}
};

void pump_for(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < end) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

const wchar_t* picture_path = nullptr;

// Saves the open dialog's picture once it is up, then ends the program (the
// dialog's own loop is running).
void CALLBACK grab_dialog(HWND, UINT, UINT_PTR, DWORD) {
  static int ticks = 0;
  HWND dialog = FindWindowW(L"#32770", nullptr);
  if (dialog == nullptr || ++ticks < 20) {
    if (ticks > 200) std::_Exit(3);
    return;
  }
  RECT area;
  GetWindowRect(dialog, &area);
  std::_Exit(save_bmp(picture_path, area) ? 0 : 1);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  static NoActions actions;
  static SystemFileChooser chooser;
  MainWindowOptions options;
  options.actions = &actions;
  options.file_chooser = &chooser;
  auto window = MainWindow::create(options);
  if (window == nullptr) return 1;
  window->services().set_field_text(kSiteBox, Text("http://127.0.0.1:8080/"));
  window->services().set_field_text(kAccountBox, Text("demo"));
  window->services().set_field_text(kPasswordBox, Text("secret"));
  window->services().set_field_text(kFileBox, Text("C:\\\xCD\xBC\xC6\xAC\\a.png"));  // 图片
  if (argc > 2) {
    const std::wstring status = argv[2];
    window->services().set_status_text(to_text(status));
  }
  pump_for(std::chrono::milliseconds(1500));
  if (argc > 3 && std::wstring(argv[3]) == L"dialog") {
    picture_path = argv[1];
    SetTimer(nullptr, 0, 100, &grab_dialog);
    window->handle_image_click();
    return 4;  // the dialog closed before its picture was taken
  }
  RECT area;
  GetWindowRect(window->window(), &area);
  return save_bmp(argv[1], area) ? 0 : 1;
}
