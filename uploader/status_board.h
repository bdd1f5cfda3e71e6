// What the status bar's message pane shows, as plain logic that every window
// shares: the last text set with set_status_text while nothing runs, and the
// running logins and uploads while they run. A window keeps one StatusBoard,
// tells it of every status text and every run's start, progress and end, and
// draws pane_text() when a call says the pane is due.
//
// The pane while runs go on (code page 936; "…" is one character):
//   "登陆中…"                               one login
//   "上传中…"                               one upload before its body is sent
//   "上传中… 37%（12.3 MB / 33.0 MB）"      one upload sending its body
//   "上传中（2 个）… 37%（24.6 MB / 66.0 MB）" two uploads, progress summed over
//                                           those sending their body
//   "登陆中…；上传中… 5%（1.0 MB / 20.0 MB）" a login beside an upload
// Sizes count 1024 bytes to the KB: KB below 1 MB, MB below 1 GB, GB above, one
// decimal. The percentage is rounded down, so 100% shows only once all is sent.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "text/values.h"
#include "uploader/window_services.h"

namespace quillon {

class StatusBoard {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // Progress makes the pane due at most this often.
  static constexpr std::chrono::milliseconds kProgressInterval{100};

  explicit StatusBoard(Clock clock = &std::chrono::steady_clock::now);

  // A status text: shown at once while no run goes on, otherwise kept for when
  // the last run ends. The pane is due.
  void set_text(const Text& text);
  // A new run of kind, shown from now on; its id, never 0. The pane is due.
  ActivityId begin(ActivityKind kind);
  // The run's request body: sent of total bytes (sent clamped to 0..total; a
  // total of 0 or less shows no progress). True when the pane is due: when
  // kProgressInterval has passed since it was last due. False for an unknown id.
  bool progress(ActivityId id, std::int64_t sent, std::int64_t total);
  // Ends the run; an unknown id changes nothing. The pane is due.
  void end(ActivityId id);
  // What the pane shows now.
  Text pane_text() const;
  // How many runs go on.
  int running() const;

 private:
  struct Run {
    ActivityKind kind;
    std::int64_t sent = 0;
    std::int64_t total = 0;  // 0 while the body is not being sent
  };

  Clock clock_;
  mutable std::mutex mutex_;
  Text text_;
  std::map<ActivityId, Run> runs_;
  ActivityId last_id_ = 0;
  std::chrono::steady_clock::time_point last_due_{};
};

// "12.3 MB" and the like: bytes in the unit that suits scale (KB below 1 MB, MB
// below 1 GB, GB above), one decimal, in code page 936 (plain ASCII).
Text size_text(std::int64_t bytes, std::int64_t scale);

}  // namespace quillon
