#include "shell/start_up.h"

#include <QApplication>

#include "http/request_object.h"
#include "shell/qt_translations.h"
#include "uploader/cookie_jar.h"
#include "uploader/settings_file.h"

namespace quillon {

FileDropTarget* drop_target = nullptr;

void release_at_exit() {
  cookie_jar.clear();
  delete drop_target;
  drop_target = nullptr;
}

MainWindow* start_up(FileChooser& file_chooser, const Text& settings_path) {
  // Without them, Qt's own dialogs simply stay in English.
  install_qt_chinese_translations();
  http_global_init();
  drop_target = new FileDropTarget;
  register_exit_routine(release_at_exit);
  // Closing the main window ends the loop even while notices are open.
  QApplication::setQuitOnLastWindowClosed(false);
  auto* window = new MainWindow({settings_path, &file_chooser, drop_target});
  QObject::connect(window, &MainWindow::closed, qApp, &QCoreApplication::quit);
  window->show();
  return window;
}

void run_program() {
  // The program takes no arguments; Qt gets only the program's name.
  static int argc = 1;
  static char name[] = "quillon";
  static char* argv[] = {name, nullptr};
  auto* app = new QApplication(argc, argv);  // lives until the process ends
  static QtFileChooser file_chooser;
  start_up(file_chooser, settings_file());
  end_program(app->exec());
}

}  // namespace quillon
