// The program's one window on Windows: the site, account, password and file
// fields, the login, image and upload buttons and the status bar, each known
// by its control name, built from the control table as native controls.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "shell/open_dialog_state.h"
#include "shell/open_dialog_win32.h"
#include "shell/window_actions.h"
#include "shell/window_services_win32.h"
#include "text/values.h"

namespace quillon {

class MainWindow;

struct MainWindowOptions {
  // Run by handle_created and the login and upload clicks; must outlive the
  // window.
  WindowActions* actions = nullptr;
  // Shows the image button's dialog; must outlive the window.
  FileChooser* file_chooser = nullptr;
  // Called by handle_created once the window and all its controls exist,
  // after the skin is on and before the actions' created: the place where the
  // process's drop target is attached to window.window() (files dropped
  // anywhere on the window) and where the file box (control(kFileBox)) gets
  // its paste handling, both reporting through window.services().
  std::function<void(MainWindow& window)> attach_drop_target;
};

class MainWindow {
 public:
  // Creates the window, centred on the screen, with every control; runs
  // handle_created once they all exist; shows it. Null when the system cannot
  // make the window. Call on the user-interface thread, which then runs
  // run_message_loop.
  static std::unique_ptr<MainWindow> create(const MainWindowOptions& options);
  // Destroys the window when it still exists.
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  HWND window() const { return window_; }
  // A control by its control name (状态条1 is the status bar); null for an
  // unknown name or once the window is gone.
  HWND control(const Text& name) const;
  // The window services for this window's controls.
  Win32WindowServices& services() { return *services_; }
  const DialogSettings& dialog_settings() const { return dialog_settings_; }

  // Switches the control skin on, attaches the drop target and lets the
  // actions load the edit boxes.
  void handle_created();
  // A click on 登陆: the actions start a login.
  void handle_login_click();
  // Opens the file dialog; a chosen file fills 编辑框文件 and shapes the next
  // opening (the image filter, the current directory, the chosen path); a
  // cancel changes nothing.
  void handle_image_click();
  // A click on 上传: the actions start an upload.
  void handle_upload_click();

 private:
  explicit MainWindow(const MainWindowOptions& options);
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam);
  LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
  // Makes the controls and the services (WM_CREATE).
  void build_controls();

  struct Control {
    Text name;
    HWND window;
  };

  MainWindowOptions options_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  std::vector<Control> controls_;
  HWND status_bar_ = nullptr;
  std::unique_ptr<Win32WindowServices> services_;
  DialogSettings dialog_settings_;
};

// Runs the thread's message loop until the quit message; keyboard navigation
// between the main window's controls works. Returns the quit message's code.
int run_message_loop(HWND main_window);

// The process's current directory; empty when it cannot be read.
std::u16string current_directory();

}  // namespace quillon
