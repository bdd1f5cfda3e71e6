// UiDispatcher: work from a worker runs on the user-interface thread while the
// worker waits; on that thread itself it runs at once.
#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <thread>

#include "shell/ui_dispatcher.h"

namespace quillon {

class UiDispatcherTest : public QObject {
  Q_OBJECT

 private slots:
  void WorkFromAWorkerRunsOnTheInterfaceThreadBeforeRunReturns();
  void WorkOnTheInterfaceThreadRunsAtOnce();
};

void UiDispatcherTest::WorkFromAWorkerRunsOnTheInterfaceThreadBeforeRunReturns() {
  UiDispatcher ui;
  const std::thread::id ui_thread = std::this_thread::get_id();
  constexpr int kCalls = 200;
  std::atomic<int> on_ui_thread{0};
  std::atomic<int> seen_after_return{0};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < kCalls; ++i) {
      int value = -1;
      ui.run([&] {
        if (std::this_thread::get_id() == ui_thread) ++on_ui_thread;
        value = i;
      });
      // The work has run by the time run() returns.
      if (value == i) ++seen_after_return;
    }
    QVERIFY(!ui.on_ui_thread());
    done = true;
  });
  QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
  worker.join();
  QCOMPARE(on_ui_thread.load(), kCalls);
  QCOMPARE(seen_after_return.load(), kCalls);
}

void UiDispatcherTest::WorkOnTheInterfaceThreadRunsAtOnce() {
  UiDispatcher ui;
  QVERIFY(ui.on_ui_thread());
  bool ran = false;
  // No event loop turns here: the work must not wait for one.
  ui.run([&ran] { ran = true; });
  QVERIFY(ran);
}

}  // namespace quillon

QTEST_MAIN(quillon::UiDispatcherTest)
#include "ui_dispatcher_test.moc"
