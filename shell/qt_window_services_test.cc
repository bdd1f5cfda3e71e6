// The window services called from worker threads while the user-interface
// thread runs its loop: field and status round trips, notices that leave the
// window usable, the clipboard and start_worker.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QMimeData>
#include <QScreen>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <functional>
#include <memory>
#include <thread>

#include "shell/main_window.h"
#include "shell/qt_text.h"
#include "shell/testing/window_fixture.h"
#include "uploader/controls.h"
#include "uploader/status_board.h"

namespace quillon {
namespace {

// Runs work on its own thread. The test's thread keeps its event loop turning
// (QTRY_*) while it waits for done().
class Worker {
 public:
  explicit Worker(std::function<void()> work)
      : thread_([this, work = std::move(work)] {
          work();
          done_ = true;
        }) {}
  ~Worker() {
    // A worker still blocked on the user-interface thread needs its events.
    QElapsedTimer waited;
    waited.start();
    while (!done_ && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (done_) {
      thread_.join();
    } else {
      thread_.detach();
    }
  }
  bool done() const { return done_; }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// The window, shown, as the user sees it while workers run.
struct ShownWindow : testing::WindowFixture {
  ShownWindow() { window->show(); }
};

// The notices open now, in no particular order.
QList<QMessageBox*> open_notices() {
  QList<QMessageBox*> boxes;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) boxes << box;
  }
  return boxes;
}

QMessageBox* notice_with_text(const QString& text) {
  for (QMessageBox* box : open_notices()) {
    if (box->text() == text) return box;
  }
  return nullptr;
}

}  // namespace

class QtWindowServicesTest : public QObject {
  Q_OBJECT

 private slots:
  void FieldsAndStatusRoundTripFromAWorker();
  void WorkerNoticeWaitsWhileTheWindowStaysUsable();
  void NoticeOnTheInterfaceThreadRunsItsOwnLoop();
  void ClipboardGetsTheTextOrAnEmptyText();
  void StartWorkerRunsTheRoutineOnAnotherThread();
  void RunsFromAWorkerShowInThePaneAndLeaveItAsBefore();
  void ProgressNeverWaitsForTheInterfaceThread();
  void LongNoticeIsPlainTextAndFitsTheScreen();
  void NativePathKeepsEveryCharacter();
};

void QtWindowServicesTest::FieldsAndStatusRoundTripFromAWorker() {
  ShownWindow f;
  QtWindowServices& services = f.window->services();
  // Every change must happen on the user-interface thread.
  QThread* const ui_thread = QThread::currentThread();
  bool changed_elsewhere = false;
  QObject::connect(f.box("编辑框网址"), &QLineEdit::textChanged,
                   [&] { changed_elsewhere |= QThread::currentThread() != ui_thread; });
  f.box("编辑框密码")->setText(QStringLiteral("pw&1"));

  Text site_read;
  Text password_read;
  Text unknown_read{"not empty"};
  Worker worker([&] {
    services.set_field_text(kSiteBox, Text("http://127.0.0.1:8/\xB8\xF1"));  // 格
    site_read = services.field_text(kSiteBox);
    password_read = services.field_text(kPasswordBox);
    unknown_read = services.field_text(Text("no such box"));
    services.set_field_text(Text("no such box"), Text("x"));
    services.set_status_text(kUploadSucceeded);
  });
  QTRY_VERIFY_WITH_TIMEOUT(worker.done(), 10000);
  QCOMPARE(site_read, Text("http://127.0.0.1:8/\xB8\xF1"));
  QCOMPARE(f.box("编辑框网址")->text(), QStringLiteral("http://127.0.0.1:8/格"));
  QCOMPARE(password_read, Text("pw&1"));
  QVERIFY(unknown_read.empty());
  QVERIFY(!changed_elsewhere);
  QCOMPARE(f.message_pane()->text(), QStringLiteral("上传成功，已经复制"));
}

void QtWindowServicesTest::WorkerNoticeWaitsWhileTheWindowStaysUsable() {
  ShownWindow f;
  QtWindowServices& services = f.window->services();
  Worker first([&] { services.show_notice(Text("first \xCC\xE1\xCA\xBE")); });  // first 提示
  Worker second([&] { services.show_notice(Text("second")); });
  QTRY_VERIFY_WITH_TIMEOUT(open_notices().size() == 2, 10000);

  QMessageBox* box = notice_with_text(QStringLiteral("first 提示"));
  QVERIFY(box != nullptr);
  QCOMPARE(box->windowTitle(), QStringLiteral("提示"));
  QCOMPARE(box->icon(), QMessageBox::NoIcon);
  QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
  QVERIFY(box->parentWidget() == nullptr);
  QCOMPARE(box->windowModality(), Qt::NonModal);
  // Nothing blocks the main window while both are open.
  QVERIFY(QApplication::activeModalWidget() == nullptr);
  QVERIFY(QGuiApplication::modalWindow() == nullptr);
  QVERIFY(!first.done());
  QVERIFY(!second.done());
  // The window still takes work while the workers wait: a third worker's
  // field change goes through.
  Worker third([&] { services.set_field_text(kAccountBox, Text("demo")); });
  QTRY_VERIFY_WITH_TIMEOUT(third.done(), 10000);
  QCOMPARE(f.box("编辑框用户名")->text(), QStringLiteral("demo"));

  // Pressing OK on the first lets only its worker go on.
  QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(first.done(), 10000);
  QVERIFY(!second.done());
  QTRY_COMPARE_WITH_TIMEOUT(open_notices().size(), 1, 10000);
  QMessageBox* other = open_notices().first();
  QCOMPARE(other->text(), QStringLiteral("second"));
  // Closing by the title bar counts as well.
  other->close();
  QTRY_VERIFY_WITH_TIMEOUT(second.done(), 10000);
  QTRY_VERIFY_WITH_TIMEOUT(open_notices().isEmpty(), 10000);
}

void QtWindowServicesTest::NoticeOnTheInterfaceThreadRunsItsOwnLoop() {
  ShownWindow f;
  bool seen = false;
  int polls = 0;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QMessageBox* box = notice_with_text(QStringLiteral("here"));
    if (box == nullptr) {
      if (++polls > 500) QApplication::exit();  // bounded
      return;
    }
    seen = true;
    poll.stop();
    box->button(QMessageBox::Ok)->click();
  });
  poll.start();
  f.window->services().show_notice(Text("here"));
  QVERIFY(seen);
}

void QtWindowServicesTest::ClipboardGetsTheTextOrAnEmptyText() {
  ShownWindow f;
  QtWindowServices& services = f.window->services();
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(QStringLiteral("old content"));

  struct {
    const char* what;
    Text text;
    QString expect;
  } cases[] = {
      {"address", Text("http://images.example.com/u/ab/abc.png"),
       QStringLiteral("http://images.example.com/u/ab/abc.png")},
      {"936 text", Text("\xC9\xCF\xB4\xAB"), QStringLiteral("上传")},
      {"empty", Text(), QString()},
  };
  for (const auto& c : cases) {
    bool written = false;
    Worker worker([&] { written = services.set_clipboard_text(c.text); });
    QTRY_VERIFY_WITH_TIMEOUT(worker.done(), 10000);
    QVERIFY2(written, c.what);
    QCOMPARE(clipboard->text(), c.expect);
    const QMimeData* data = clipboard->mimeData();
    QVERIFY(data != nullptr);
    QVERIFY2(data->hasText(), c.what);  // plain text, also when empty
  }
  // From the user-interface thread itself it runs directly.
  QVERIFY(services.set_clipboard_text(Text("direct")));
  QCOMPARE(clipboard->text(), QStringLiteral("direct"));
}

void QtWindowServicesTest::StartWorkerRunsTheRoutineOnAnotherThread() {
  ShownWindow f;
  QtWindowServices& services = f.window->services();
  std::atomic<int> ran{0};
  std::atomic<bool> other_thread{true};
  const std::thread::id ui = std::this_thread::get_id();
  for (int i = 0; i < 3; ++i) {
    services.start_worker([&] {
      if (std::this_thread::get_id() == ui) other_thread = false;
      // A worker reaching the window while the starter waits in its loop.
      services.set_status_text(Text("w"));
      ++ran;
    });
  }
  QTRY_VERIFY_WITH_TIMEOUT(ran == 3 && services.running_workers() == 0, 10000);
  QVERIFY(other_thread);
  QCOMPARE(f.message_pane()->text(), QStringLiteral("w"));
}

void QtWindowServicesTest::RunsFromAWorkerShowInThePaneAndLeaveItAsBefore() {
  ShownWindow f;
  QtWindowServices& services = f.window->services();
  services.set_status_text(kLoginSucceeded);
  QCOMPARE(f.message(), QStringLiteral("登陆成功"));

  // Step by step: the worker waits for the test to look at the pane.
  std::atomic<int> step{0};
  std::atomic<int> seen{0};
  auto wait_seen = [&](int n) {
    while (seen.load() < n) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  };
  Worker worker([&] {
    StatusActivity upload(services, ActivityKind::kUpload);
    step = 1;
    wait_seen(1);
    // Progress comes in a flood; the pane follows within a tenth of a second.
    for (int i = 0; i <= 37; ++i) upload.progress(i * 1000, 100 * 1000);
    std::this_thread::sleep_for(StatusBoard::kProgressInterval + std::chrono::milliseconds(20));
    upload.progress(37 * 1000, 100 * 1000);
    step = 2;
    wait_seen(2);
    // A failed upload shows no text of its own: the pane is as before.
    upload.end();
    step = 3;
  });
  QTRY_COMPARE_WITH_TIMEOUT(step.load(), 1, 10000);
  QCOMPARE(f.message(), QStringLiteral("上传中…"));
  seen = 1;
  QTRY_COMPARE_WITH_TIMEOUT(step.load(), 2, 10000);
  QTRY_COMPARE_WITH_TIMEOUT(f.message(), QStringLiteral("上传中… 37%（36.1 KB / 97.7 KB）"), 10000);
  seen = 2;
  QTRY_VERIFY_WITH_TIMEOUT(worker.done(), 10000);
  QCOMPARE(step.load(), 3);
  QCOMPARE(f.message(), QStringLiteral("登陆成功"));

  // A login's own text shows once it ends.
  Worker login([&] {
    StatusActivity run(services, ActivityKind::kLogin);
    services.set_status_text(kLoginFailed);
  });
  QTRY_VERIFY_WITH_TIMEOUT(login.done(), 10000);
  QCOMPARE(f.message(), QStringLiteral("登陆失败"));
}

void QtWindowServicesTest::ProgressNeverWaitsForTheInterfaceThread() {
  ShownWindow f;
  QtWindowServices& services = f.window->services();
  const ActivityId id = services.begin_activity(ActivityKind::kUpload);
  // The interface thread turns no events while the worker reports: each report
  // must return at once all the same.
  std::atomic<bool> reported{false};
  std::thread worker([&] {
    for (int i = 1; i <= 400; ++i) {
      services.activity_progress(id, i, 400);
      if (i % 100 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    reported = true;
  });
  QElapsedTimer waited;
  waited.start();
  while (!reported && waited.elapsed() < 10000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const bool returned_without_the_loop = reported;
  worker.join();
  QVERIFY(returned_without_the_loop);
  // Once the loop turns, the pane shows the last report.
  QTRY_COMPARE_WITH_TIMEOUT(f.message(), QStringLiteral("上传中… 100%（0.4 KB / 0.4 KB）"), 10000);
  services.end_activity(id);
  QCOMPARE(f.message(), QString());
}

// A notice of any text shows plain text (markup stays visible as such), at
// most the first 2000 characters, in a box no taller than the screen.
void QtWindowServicesTest::LongNoticeIsPlainTextAndFitsTheScreen() {
  ShownWindow f;
  QtWindowServices& services = f.window->services();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  std::string many_lines;
  while (many_lines.size() < (1u << 20)) many_lines += "<b>bold?</b>\r\n";
  const struct {
    const char* label;
    std::string text;
  } cases[] = {
      {"a megabyte of short lines", many_lines},
      {"one long line without blanks", std::string(100000, 'w')},
      {"double-byte text", [] {
         std::string wide;
         for (int i = 0; i < 5000; ++i) wide += "\xB8\xF1";  // 格
         return wide;
       }()},
  };
  for (const auto& c : cases) {
    QElapsedTimer shown;
    shown.start();
    Worker worker([&] { services.show_notice(Text(c.text)); });
    QTRY_VERIFY_WITH_TIMEOUT(open_notices().size() == 1, 10000);
    QMessageBox* box = open_notices().first();
    QTRY_VERIFY_WITH_TIMEOUT(box->height() > 0, 10000);
    qInfo("%s: shown after %lld ms, %d px tall of %d", c.label, static_cast<long long>(shown.elapsed()),
          box->height(), screen.height());
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QVERIFY2(box->frameGeometry().height() <= screen.height(), c.label);
    QVERIFY2(box->frameGeometry().width() <= screen.width(), c.label);
    const QString head = to_qstring(Text(c.text.substr(0, 40)));
    QVERIFY2(box->text().remove(QLatin1Char('\n')).startsWith(QString(head).remove(QLatin1String("\r\n"))),
             c.label);
    QVERIFY2(box->text().endsWith(QChar(0x2026)), c.label);
    QVERIFY2(box->text().size() <= 2001 + 200, c.label);  // the excerpt plus the line breaks
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(worker.done(), 10000);
  }
}

// The box's text as a native path keeps characters that code page 936 lacks.
void QtWindowServicesTest::NativePathKeepsEveryCharacter() {
  ShownWindow f;
  QtWindowServices& services = f.window->services();
  f.box("编辑框文件")->setText(QStringLiteral("/tmp/\U0001F600 \u683C.png"));  // 😀 格
  std::filesystem::path native;
  Text text;
  std::filesystem::path unknown{"not empty"};
  Worker worker([&] {
    native = services.field_native_path(kFileBox);
    text = services.field_text(kFileBox);
    unknown = services.field_native_path(Text("no such box"));
  });
  QTRY_VERIFY_WITH_TIMEOUT(worker.done(), 10000);
  QCOMPARE(native.string(), std::string("/tmp/\xF0\x9F\x98\x80 \xE6\xA0\xBC.png"));
  QCOMPARE(text, Text("/tmp/? \xB8\xF1.png"));
  QVERIFY(unknown.empty());
}

}  // namespace quillon

QTEST_MAIN(quillon::QtWindowServicesTest)
#include "qt_window_services_test.moc"
