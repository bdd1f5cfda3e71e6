/*
 * Builds the status pane's text and keeps the board's state behind one mutex, which every public
 * member locks. set_text, begin and end each store the clock's time as the moment the pane was
 * last due. progress stores a run's numbers every time, but returns true only once
 * kProgressInterval has passed since that moment, so any start, end or text delays the next due
 * progress. pane_text returns the kept text while the run map is empty. Otherwise it counts logins
 * and uploads, sums the upload byte counts, and joins the code page 936 pieces below, with
 * size_text giving both sizes in the total's unit.
 */
#include "uploader/status_board.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

namespace quillon {
namespace {

constexpr char kLoggingIn[] = "\xB5\xC7\xC2\xBD\xD6\xD0";  // 登陆中
constexpr char kUploading[] = "\xC9\xCF\xB4\xAB\xD6\xD0";  // 上传中
constexpr char kEllipsis[] = "\xA1\xAD";                   // …
constexpr char kOpen[] = "\xA3\xA8";                       // （
constexpr char kClose[] = "\xA3\xA9";                      // ）
constexpr char kPieces[] = " \xB8\xF6";                    // " 个"
constexpr char kSeparator[] = "\xA3\xBB";                  // ；

// "上传中…" or "上传中（3 个）…".
std::string runs_of(const char* what, int count) {
  std::string out = what;
  // A count of 1 gives just the name and the ellipsis; a count of 3 puts the opening bracket, "3",
  // the pieces suffix and the closing bracket between them.
  if (count > 1) out += kOpen + std::to_string(count) + kPieces + kClose;
  return out + kEllipsis;
}

}  // namespace

// The unit comes from scale, not bytes, so sent and total share one unit. For example, scale 2 MiB
// (2097152) reaches 1048576 and picks MB, and 1.5 MiB gives "1.5 MB". A scale under 1 MiB, 0
// included, stays in KB.
Text size_text(std::int64_t bytes, std::int64_t scale) {
  constexpr double kKilo = 1024.0;
  const char* unit = "KB";
  double divisor = kKilo;
  if (scale >= static_cast<std::int64_t>(kKilo * kKilo * kKilo)) {
    unit = "GB";
    divisor = kKilo * kKilo * kKilo;
  } else if (scale >= static_cast<std::int64_t>(kKilo * kKilo)) {
    unit = "MB";
    divisor = kKilo * kKilo;
  }
  char out[48];
  // %.1f rounds to the nearest tenth: 2047 MiB over 1 GiB is 1.999, printed "2.0 GB", while 1 MiB
  // over 1 GiB is 0.00098, printed "0.0 GB".
  std::snprintf(out, sizeof out, "%.1f %s", static_cast<double>(bytes) / divisor, unit);
  return Text(out);
}

StatusBoard::StatusBoard(Clock clock) : clock_(std::move(clock)) {}

void StatusBoard::set_text(const Text& text) {
  std::lock_guard lock(mutex_);
  text_ = text;
  last_due_ = clock_();
}

ActivityId StatusBoard::begin(ActivityKind kind) {
  std::lock_guard lock(mutex_);
  // Pre-increment from 0 makes the first id 1.
  const ActivityId id = ++last_id_;
  runs_.emplace(id, Run{kind});
  last_due_ = clock_();
  return id;
}

bool StatusBoard::progress(ActivityId id, std::int64_t sent, std::int64_t total) {
  std::lock_guard lock(mutex_);
  const auto it = runs_.find(id);
  if (it == runs_.end()) return false;
  // Total is clamped first and sent then clamped into 0..total, so sent 900 of total 600 becomes
  // 600, and a negative total becomes 0, which shows no progress.
  it->second.total = std::max<std::int64_t>(total, 0);
  it->second.sent = std::clamp<std::int64_t>(sent, 0, it->second.total);
  const auto now = clock_();
  // The values above are stored even when not due, so the next pane_text shows them. Last due at 0
  // ms: a call at 40 ms returns false, and one at 100 ms returns true.
  if (now - last_due_ < kProgressInterval) return false;
  last_due_ = now;
  return true;
}

void StatusBoard::end(ActivityId id) {
  std::lock_guard lock(mutex_);
  runs_.erase(id);
  last_due_ = clock_();
}

int StatusBoard::running() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(runs_.size());
}

Text StatusBoard::pane_text() const {
  std::lock_guard lock(mutex_);
  // text_ is kept untouched while runs go on and shows again once the last one ends.
  if (runs_.empty()) return text_;
  int logins = 0;
  int uploads = 0;
  std::int64_t sent = 0;
  std::int64_t total = 0;
  for (const auto& [id, run] : runs_) {
    if (run.kind == ActivityKind::kLogin) {
      ++logins;
      continue;
    }
    // An upload whose total is still 0 adds to the count but nothing to the sums.
    ++uploads;
    sent += run.sent;
    total += run.total;
  }
  std::string out;
  if (logins > 0) out = runs_of(kLoggingIn, logins);
  if (uploads > 0) {
    if (!out.empty()) out += kSeparator;
    out += runs_of(kUploading, uploads);
    // A total of 0 means no upload is sending its body, so no percentage is shown.
    if (total > 0) {
      // Appended piece by piece: GCC 12 warns wrongly (-Wrestrict) about
      // the temporaries of one long sum when optimising for Windows.
      out += ' ';
      // Integer division rounds down: 999 of 1000 gives 99.
      out += std::to_string(sent * 100 / total);
      out += '%';
      out += kOpen;
      // Both sizes take total as their scale, so 12.3 MiB of 33 MiB shows "12.3 MB / 33.0 MB".
      out += size_text(sent, total).str();
      out += " / ";
      out += size_text(total, total).str();
      out += kClose;
    }
  }
  return Text(out);
}

}  // namespace quillon
