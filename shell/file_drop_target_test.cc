// FileDropTarget over a small window: drops over the background and over child
// controls, several and zero files, attach and detach.
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "shell/file_drop_target.h"
#include "shell/testing/drag_and_drop.h"

namespace quillon {
namespace {

using testing::drag_onto;
using testing::DragOutcome;
using testing::file_drag;

// A window with an edit box, a button and an inner panel holding another edit box.
struct SmallWindow {
  // Owns the child widgets below through Qt parenting, so they are deleted along with it.
  QWidget window;
  QLineEdit* edit;
  QPushButton* button;
  QWidget* panel;
  QLineEdit* inner_edit;

  // The geometries keep the four children apart, and inner_edit's position is relative to panel,
  // so a drop onto it lands on a widget nested two levels below the window.
  SmallWindow()
      : edit(new QLineEdit(&window)),
        button(new QPushButton(QStringLiteral("b"), &window)),
        panel(new QWidget(&window)),
        inner_edit(new QLineEdit(panel)) {
    window.resize(300, 200);
    edit->setGeometry(10, 10, 100, 24);
    button->setGeometry(10, 50, 100, 24);
    panel->setGeometry(10, 90, 200, 80);
    inner_edit->setGeometry(5, 5, 100, 24);
  }
};

// Turns the collected paths into a QStringList so QCOMPARE can match them against the expected
// list and print both on a mismatch.
QStringList to_strings(const std::vector<std::u16string>& paths) {
  QStringList out;
  for (const auto& path : paths) out << QString::fromStdU16String(path);
  return out;
}

}  // namespace

// QTEST_MAIN runs each private slot as one test case, and each builds its own SmallWindow and
// FileDropTarget.
class FileDropTargetTest : public QObject {
  Q_OBJECT

 private slots:
  void DropAnywhereOnTheWindowReachesTheCallback();
  void SeveralFilesCallBackOncePerFileInOrder();
  void DropWithoutLocalFilesCallsNothing();
  void TextDragsStillReachTheEditBox();
  void OtherWindowsKeepTheirOwnDrops();
  void SecondAttachChangesNothing();
  void DetachRefusesDropsAgain();
};

void FileDropTargetTest::DropAnywhereOnTheWindowReachesTheCallback() {
  SmallWindow w;
  std::vector<std::u16string> got;
  FileDropTarget target;
  // The path pointer is valid only during the call, so the lambda copies it into a std::u16string.
  target.attach(&w.window, [&got](const char16_t* path) { got.emplace_back(path); });
  QVERIFY(w.window.acceptDrops());

  // Five characters of prefix, 600 x's and four of extension make 609 characters.
  const QString long_path = QStringLiteral("/tmp/") + QString(600, QLatin1Char('x')) +
                            QStringLiteral(".png");
  struct {
    const char* where;
    QWidget* widget;
    QString path;
  } cases[] = {
      {"background", &w.window, QStringLiteral("/tmp/a.png")},
      {"edit box", w.edit, QStringLiteral("/tmp/b c.jpg")},
      {"button", w.button, QStringLiteral("/tmp/图像.gif")},
      {"edit box inside a panel", w.inner_edit, QStringLiteral("/tmp/사진😀.png")},
      {"path longer than 499 characters", &w.window, long_path},
  };
  for (const auto& c : cases) {
    got.clear();
    // The drag also carries plain text, which an edit box would otherwise take.
    const auto data = file_drag({c.path}, QStringLiteral("dropped text"));
    const DragOutcome outcome = drag_onto(c.widget, data.get());
    // Enter, move and drop must all be accepted; on failure the case name is printed.
    QVERIFY2(outcome.enter_accepted && outcome.move_accepted && outcome.drop_accepted, c.where);
    QCOMPARE(to_strings(got), QStringList{c.path});
  }
  // Every drag also carried text, yet both edit boxes stay empty because the drops were taken as
  // files.
  QVERIFY(w.edit->text().isEmpty());
  QVERIFY(w.inner_edit->text().isEmpty());
}

void FileDropTargetTest::SeveralFilesCallBackOncePerFileInOrder() {
  SmallWindow w;
  std::vector<std::u16string> got;
  FileDropTarget target;
  target.attach(&w.window, [&got](const char16_t* path) { got.emplace_back(path); });
  const QStringList paths{QStringLiteral("/tmp/1.png"), QStringLiteral("/tmp/2.png"),
                          QStringLiteral("/tmp/3.png")};
  const auto data = file_drag(paths);
  QVERIFY(drag_onto(w.edit, data.get()).drop_accepted);
  // One call per file, in the order of the list.
  QCOMPARE(to_strings(got), paths);
}

void FileDropTargetTest::DropWithoutLocalFilesCallsNothing() {
  SmallWindow w;
  int calls = 0;
  FileDropTarget target;
  target.attach(&w.window, [&calls](const char16_t*) { ++calls; });

  // A drop with an empty URL list and one with only a remote URL both offer no local file, so the
  // callback must not run for either.
  auto none = std::make_unique<QMimeData>();
  none->setUrls({});
  drag_onto(&w.window, none.get());
  auto remote = std::make_unique<QMimeData>();
  remote->setUrls({QUrl(QStringLiteral("http://example.com/a.png"))});
  drag_onto(&w.window, remote.get());
  QCOMPARE(calls, 0);
}

void FileDropTargetTest::TextDragsStillReachTheEditBox() {
  SmallWindow w;
  int calls = 0;
  FileDropTarget target;
  target.attach(&w.window, [&calls](const char16_t*) { ++calls; });
  auto text = std::make_unique<QMimeData>();
  text->setText(QStringLiteral("plain"));
  // A drag with text but no URLs is left to the edit box.
  const DragOutcome outcome = drag_onto(w.edit, text.get());
  // The edit box's own handling accepts the text and inserts it.
  QVERIFY(outcome.enter_accepted);
  QCOMPARE(w.edit->text(), QStringLiteral("plain"));
  QCOMPARE(calls, 0);
}

void FileDropTargetTest::OtherWindowsKeepTheirOwnDrops() {
  SmallWindow w;
  // A second top-level window, child of the first as a dialog would be.
  auto* dialog = new QWidget(&w.window, Qt::Dialog);
  auto* dialog_edit = new QLineEdit(dialog);
  int calls = 0;
  FileDropTarget target;
  target.attach(&w.window, [&calls](const char16_t*) { ++calls; });
  // The text equals the path, so the edit box's content shows whether the dialog's own drop
  // handling took the drag.
  const auto data = file_drag({QStringLiteral("/tmp/a.png")}, QStringLiteral("/tmp/a.png"));
  drag_onto(dialog_edit, data.get());
  QCOMPARE(calls, 0);
  // The dialog is a child object of the attached window, yet the test expects its edit box to
  // insert the text itself and the callback never to run.
  QCOMPARE(dialog_edit->text(), QStringLiteral("/tmp/a.png"));
}

void FileDropTargetTest::SecondAttachChangesNothing() {
  SmallWindow first;
  SmallWindow second;
  int first_calls = 0;
  int second_calls = 0;
  FileDropTarget target;
  target.attach(&first.window, [&first_calls](const char16_t*) { ++first_calls; });
  // Ignored: the target stays bound to first and to its callback.
  target.attach(&second.window, [&second_calls](const char16_t*) { ++second_calls; });
  QVERIFY(target.attached());
  QVERIFY(!second.window.acceptDrops());

  const auto data = file_drag({QStringLiteral("/tmp/a.png")});
  drag_onto(&first.window, data.get());
  // second never had drops enabled, so its drop is refused.
  QVERIFY(!drag_onto(&second.window, data.get()).drop_accepted);
  QCOMPARE(first_calls, 1);
  QCOMPARE(second_calls, 0);
}

void FileDropTargetTest::DetachRefusesDropsAgain() {
  SmallWindow w;
  int calls = 0;
  {
    FileDropTarget target;
    target.attach(&w.window, [&calls](const char16_t*) { ++calls; });
    target.detach();
    QVERIFY(!target.attached());
    // The window did not accept drops before attach, so detach must leave acceptDrops false again.
    QVERIFY(!w.window.acceptDrops());
    const auto data = file_drag({QStringLiteral("/tmp/a.png")});
    const DragOutcome outcome = drag_onto(&w.window, data.get());
    QVERIFY(!outcome.enter_accepted);
    QVERIFY(!outcome.drop_accepted);
    // A drop over a child after detach must not reach the callback either.
    drag_onto(w.edit, data.get());
    QCOMPARE(calls, 0);

    // Attaching again works after a detach.
    target.attach(&w.window, [&calls](const char16_t*) { ++calls; });
    // The new callback runs for a drop over the button, so calls goes from 0 to 1.
    drag_onto(w.button, data.get());
    QCOMPARE(calls, 1);
  }
  // The destructor detaches too.
  QVERIFY(!w.window.acceptDrops());
  const auto data = file_drag({QStringLiteral("/tmp/a.png")});
  // Once the destructor has run, the drop is refused and calls stays at 1.
  QVERIFY(!drag_onto(&w.window, data.get()).drop_accepted);
  QCOMPARE(calls, 1);
}

}  // namespace quillon

// QTEST_MAIN builds the application object and runs the slots; the .moc include that follows
// supplies the Q_OBJECT code for a class declared in a .cc file.
QTEST_MAIN(quillon::FileDropTargetTest)
#include "file_drop_target_test.moc"
