// The main window for the shell's tests: a window over a settings file in a
// fresh folder, with a scripted file dialog and its own drop target, and
// look-ups of its controls by their control names.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "shell/file_drop_target.h"
#include "shell/main_window.h"
#include "shell/open_dialog.h"
#include "shell/qt_text.h"
#include "uploader/controls.h"

namespace quillon::testing {

// Stands in for the user at the file dialog: answers in turn (nullopt is a
// cancel, as is running out of answers), and records the settings each
// opening was given.
class ScriptedChooser : public FileChooser {
 public:
  std::deque<std::optional<QString>> answers;
  std::vector<OpenDialogSettings> openings;

  std::optional<QString> choose(QWidget*, const OpenDialogSettings& settings) override {
    openings.push_back(settings);
    std::optional<QString> answer;
    if (!answers.empty()) {
      answer.swap(answers.front());
      answers.pop_front();
    }
    return answer;
  }
};

// The status bar's message pane (pane 1, right of the fixed "状态：" pane) of
// a main window; null when there is none.
inline QLabel* message_pane(QWidget* window) {
  auto* bar = window->findChild<QStatusBar*>(to_qstring(kStatusBar));
  if (bar == nullptr) return nullptr;
  QList<QLabel*> panes = bar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  if (panes.size() != 2) return nullptr;
  std::sort(panes.begin(), panes.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
  return panes[1];
}

struct WindowFixture {
  QTemporaryDir dir;
  QString settings_path = dir.filePath(QStringLiteral("config.ini"));
  ScriptedChooser chooser;
  FileDropTarget drop_target;
  std::unique_ptr<MainWindow> window;

  // settings: the settings file's bytes, written before the window loads it;
  // empty for no file.
  explicit WindowFixture(const QByteArray& settings = {}) {
    if (!settings.isEmpty()) {
      QFile file(settings_path);
      if (file.open(QIODevice::WriteOnly)) file.write(settings);
    }
    window = std::make_unique<MainWindow>(
        MainWindowOptions{Text(settings_path.toStdString()), &chooser, &drop_target});
  }

  QtWindowServices& services() { return window->services(); }
  // Shows the window; true once it is on the screen.
  bool show() {
    window->show();
    return QTest::qWaitForWindowExposed(window.get());
  }

  // A control by its control name, written in UTF-8.
  template <typename T>
  T* control(const char* utf8_name) {
    return window->findChild<T*>(QString::fromUtf8(utf8_name));
  }
  QLineEdit* box(const char* utf8_name) { return control<QLineEdit>(utf8_name); }
  QLabel* message_pane() { return testing::message_pane(window.get()); }
  QString message() {
    QLabel* pane = message_pane();
    return pane == nullptr ? QStringLiteral("(no message pane)") : pane->text();
  }
};

}  // namespace quillon::testing
