// StatusBoard: the message pane's text while runs go on and after they end,
// the combined progress of several uploads, the redraw pace, and the sizes.
#include "uploader/status_board.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "uploader/controls.h"

namespace quillon {
namespace {

using std::chrono::milliseconds;
using TimePoint = std::chrono::steady_clock::time_point;

// 936 bytes of the texts the pane shows.
const std::string kLoggingIn = "\xB5\xC7\xC2\xBD\xD6\xD0\xA1\xAD";  // 登陆中…
const std::string kUploading = "\xC9\xCF\xB4\xAB\xD6\xD0";         // 上传中
const std::string kEllipsis = "\xA1\xAD";                          // …
const std::string kOpen = "\xA3\xA8";                              // （
const std::string kClose = "\xA3\xA9";                             // ）
const std::string kPieces = " \xB8\xF6";                           // " 个"
const std::string kSeparator = "\xA3\xBB";                         // ；

constexpr std::int64_t kMiB = 1024 * 1024;

// A clock the test moves by hand.
struct ManualClock {
  TimePoint now{};
  // The lambda captures this, so the ManualClock must outlive the board. Moving now changes what
  // every later call reads.
  StatusBoard::Clock clock() {
    return [this] { return now; };
  }
};

TEST(StatusBoard, PaneShowsRunsWhileTheyGoOnAndTheTextOnceTheyEnd) {
  ManualClock time;
  StatusBoard board(time.clock());
  // A new board with no runs and no text shows the empty Text.
  EXPECT_EQ(board.pane_text(), Text());
  board.set_text(kLoginSucceeded);
  EXPECT_EQ(board.pane_text(), kLoginSucceeded);

  // A failed upload sets no text: the pane goes back to what it showed before.
  const ActivityId upload = board.begin(ActivityKind::kUpload);
  EXPECT_NE(upload, 0u);
  EXPECT_EQ(board.pane_text().str(), kUploading + kEllipsis);
  board.end(upload);
  EXPECT_EQ(board.pane_text(), kLoginSucceeded);

  // A text set while a run goes on waits for the run's end.
  const ActivityId login = board.begin(ActivityKind::kLogin);
  EXPECT_EQ(board.pane_text().str(), kLoggingIn);
  board.set_text(kLoginFailed);
  EXPECT_EQ(board.pane_text().str(), kLoggingIn);
  board.end(login);
  EXPECT_EQ(board.pane_text(), kLoginFailed);

  // Ending twice or an id never given changes nothing.
  board.end(login);
  board.end(12345);
  EXPECT_EQ(board.pane_text(), kLoginFailed);
  // A run that has ended is gone from the map, so progress finds nothing and returns false.
  EXPECT_FALSE(board.progress(login, 1, 2));
  EXPECT_EQ(board.running(), 0);
}

TEST(StatusBoard, RunsShowTogetherWithTheirCountAndCombinedProgress) {
  struct Upload {
    std::int64_t sent;
    std::int64_t total;  // -1: its body is not being sent yet
  };
  // Two uploads summed: 40 MiB of 80 MiB gives 50%. Sent 12.3 MiB of 33 MiB gives 37.27, shown as
  // 37%. Sent 900 of 600 is clamped to 600, and 600/1024 is 0.59, shown as "0.6 KB" and 100%.
  struct {
    const char* what;
    int logins;
    std::vector<Upload> uploads;
    std::string expect;
  } cases[] = {
      {"one login", 1, {}, kLoggingIn},
      {"two logins", 2, {}, "\xB5\xC7\xC2\xBD\xD6\xD0" + kOpen + "2" + kPieces + kClose + kEllipsis},
      {"upload before its body", 0, {{0, -1}}, kUploading + kEllipsis},
      {"upload sending", 0, {{12 * kMiB + 3 * kMiB / 10, 33 * kMiB}},
       kUploading + kEllipsis + " 37%" + kOpen + "12.3 MB / 33.0 MB" + kClose},
      {"all sent", 0, {{33 * kMiB, 33 * kMiB}},
       kUploading + kEllipsis + " 100%" + kOpen + "33.0 MB / 33.0 MB" + kClose},
      {"one byte short of all", 0, {{999, 1000}},
       kUploading + kEllipsis + " 99%" + kOpen + "1.0 KB / 1.0 KB" + kClose},
      {"two uploads summed", 0, {{10 * kMiB, 40 * kMiB}, {30 * kMiB, 40 * kMiB}},
       kUploading + kOpen + "2" + kPieces + kClose + kEllipsis + " 50%" + kOpen +
           "40.0 MB / 80.0 MB" + kClose},
      {"only the sending upload counts", 0, {{1 * kMiB, 4 * kMiB}, {0, -1}},
       kUploading + kOpen + "2" + kPieces + kClose + kEllipsis + " 25%" + kOpen +
           "1.0 MB / 4.0 MB" + kClose},
      {"login beside an upload", 1, {{1 * kMiB, 20 * kMiB}},
       kLoggingIn + kSeparator + kUploading + kEllipsis + " 5%" + kOpen + "1.0 MB / 20.0 MB" +
           kClose},
      {"sent beyond the total is the total", 0, {{900, 600}},
       kUploading + kEllipsis + " 100%" + kOpen + "0.6 KB / 0.6 KB" + kClose},
      {"a total of 0 shows no progress", 0, {{0, 0}}, kUploading + kEllipsis},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ManualClock time;
    // Each case gets its own board, so whether a progress call was due does not matter: pane_text
    // shows the stored values either way.
    StatusBoard board(time.clock());
    board.set_text(kUploadSucceeded);
    std::vector<ActivityId> ids;
    for (int i = 0; i < c.logins; ++i) ids.push_back(board.begin(ActivityKind::kLogin));
    for (const Upload& upload : c.uploads) {
      const ActivityId id = board.begin(ActivityKind::kUpload);
      ids.push_back(id);
      // A total of -1 means progress is never called, so the run keeps its total of 0.
      if (upload.total >= 0) board.progress(id, upload.sent, upload.total);
    }
    EXPECT_EQ(board.pane_text().str(), c.expect);
    EXPECT_EQ(board.running(), static_cast<int>(ids.size()));
    for (ActivityId id : ids) board.end(id);
    EXPECT_EQ(board.pane_text(), kUploadSucceeded);
  }
}

TEST(StatusBoard, ProgressMakesThePaneDueAtMostTenTimesASecond) {
  ManualClock time;
  StatusBoard board(time.clock());
  const ActivityId id = board.begin(ActivityKind::kUpload);
  // Just after the start, which drew the pane, progress is not due.
  time.now += milliseconds(40);
  // begin made the pane due at the clock's zero time, and 40 ms is under the 100 ms interval.
  EXPECT_FALSE(board.progress(id, 1, 100));
  time.now += milliseconds(60);
  // Exactly 100 ms has now passed, and that is not less than the interval, so the pane is due.
  EXPECT_TRUE(board.progress(id, 2, 100));
  // A thousand calls within one interval: none due, the last values kept.
  for (int i = 3; i < 1003; ++i) {
    // A thousand steps of 99 µs add up to 99 ms since the last due time, still under the interval.
    time.now += std::chrono::microseconds(99);
    EXPECT_FALSE(board.progress(id, i % 100, 100));
  }
  // The extra millisecond brings the gap to exactly 100 ms.
  time.now += milliseconds(1);
  EXPECT_TRUE(board.progress(id, 50, 100));
  EXPECT_NE(board.pane_text().str().find(" 50%"), std::string::npos);
  // Other runs starting and ending draw the pane too, so progress waits again.
  time.now += milliseconds(150);
  // begin at 250 ms makes the pane due then, so progress at the same moment finds 0 ms have
  // passed.
  const ActivityId other = board.begin(ActivityKind::kLogin);
  EXPECT_FALSE(board.progress(id, 60, 100));
  time.now += milliseconds(100);
  // end at 350 ms does the same, so the next due progress needs another 100 ms, reached at 450 ms.
  board.end(other);
  EXPECT_FALSE(board.progress(id, 70, 100));
  time.now += milliseconds(100);
  EXPECT_TRUE(board.progress(id, 80, 100));
}

TEST(StatusBoard, SizesTakeTheUnitOfTheTotal) {
  // {0, 0}: a scale under 1 MiB stays in KB, and 512/1024 prints "0.5 KB". Even 1023 × 1024 is
  // below 1 MiB, so it stays in KB too.
  struct {
    std::int64_t bytes;
    std::int64_t scale;
    const char* expect;
  } cases[] = {
      {0, 0, "0.0 KB"},
      {512, 1000, "0.5 KB"},
      {1023 * 1024, 1023 * 1024, "1023.0 KB"},
      {0, kMiB, "0.0 MB"},
      {kMiB + kMiB / 2, 2 * kMiB, "1.5 MB"},
      {1023 * kMiB, 1023 * kMiB, "1023.0 MB"},
      {kMiB, 2048 * kMiB, "0.0 GB"},
      {2047 * kMiB, 2048 * kMiB, "2.0 GB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expect);
    EXPECT_EQ(size_text(c.bytes, c.scale), Text(c.expect));
  }
}

TEST(StatusBoard, RunsFromManyThreadsAllEnd) {
  // This board uses the real steady clock.
  StatusBoard board;
  board.set_text(kLoginSucceeded);
  std::atomic<int> due{0};
  std::vector<std::thread> threads;
  // Eight threads each run 200 starts and ends; even threads start uploads and odd ones logins.
  // Each thread ends only its own ids, so after the joins the map must be empty.
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&board, &due, t] {
      for (int i = 0; i < 200; ++i) {
        const ActivityId id =
            board.begin(t % 2 == 0 ? ActivityKind::kUpload : ActivityKind::kLogin);
        for (int step = 1; step <= 5; ++step) {
          if (board.progress(id, step, 5)) ++due;
        }
        board.pane_text();
        board.end(id);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(board.running(), 0);
  // With every run ended, the text set before the threads started shows again.
  EXPECT_EQ(board.pane_text(), kLoginSucceeded);
}

}  // namespace
}  // namespace quillon
