#include "shell/program_win32.h"

#include <windows.h>

#include <commctrl.h>

#include <memory>

#include "http/request_object.h"
#include "shell/exit_routines.h"
#include "shell/file_input_win32.h"
#include "shell/main_window_win32.h"
#include "shell/open_dialog_win32.h"
#include "shell/window_actions.h"
#include "uploader/cookie_jar.h"
#include "uploader/settings_file.h"

namespace quillon {

namespace {

// The process's drop target (drop_target) with the file box's paste watch:
// made at start-up, attached by handle_created, destroyed by release_at_exit.
FileInput* file_input = nullptr;

}  // namespace

void release_at_exit() {
  cookie_jar.clear();
  // Restores the procedures of the window and its controls.
  delete file_input;
  file_input = nullptr;
}

void run_program() {
  INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&init);
  http_global_init();
  file_input = new FileInput(program_pasted_folder());
  register_exit_routine(release_at_exit);

  // All of these live until the process ends: workers may still use them.
  static SystemFileChooser file_chooser;
  static WindowActions* actions = uploader_actions(settings_file()).release();
  MainWindowOptions options;
  options.actions = actions;
  options.file_chooser = &file_chooser;
  options.attach_drop_target = [](MainWindow& main) { file_input->attach(main); };
  MainWindow* window = MainWindow::create(options).release();
  if (window == nullptr) end_program(1);
  end_program(run_message_loop(window->window()));
}

}  // namespace quillon
