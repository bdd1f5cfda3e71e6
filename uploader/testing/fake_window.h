// A window for tests: edit boxes held in a map, and a record of every status
// text, notice, clipboard write and run shown in the message pane (which it
// keeps in a StatusBoard as the real windows do), and of the order of the
// status, notice and clipboard calls. Safe from any thread. Workers run on
// std::threads that join_workers() (and the destructor) wait for.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "text/values.h"
#include "uploader/controls.h"
#include "uploader/status_board.h"
#include "uploader/native_path.h"
#include "uploader/window_services.h"

namespace quillon::testing {

class FakeWindow : public WindowServices {
 public:
  // The main window's edit boxes, in definition order, all empty.
  FakeWindow() : FakeWindow(TextList{kPasswordBox, kAccountBox, kSiteBox, kFileBox}) {}
  explicit FakeWindow(TextList boxes) : boxes_(std::move(boxes)) {
    for (const Text& box : boxes_) fields_[box.str()] = Text();
  }
  ~FakeWindow() override { join_workers(); }

  Text field_text(const Text& box) override {
    std::lock_guard lock(mutex_);
    const auto it = fields_.find(box.str());
    return it == fields_.end() ? Text() : it->second;
  }
  // The native path of the box's text; for a box filled with
  // set_field_native_text, the name it was given.
  std::filesystem::path field_native_path(const Text& box) override {
    std::lock_guard lock(mutex_);
    const auto native = native_fields_.find(box.str());
    if (native != native_fields_.end()) return native->second;
    const auto it = fields_.find(box.str());
    return it == fields_.end() ? std::filesystem::path() : std::filesystem::path(native_path(it->second));
  }
  void set_field_text(const Text& box, const Text& text) override {
    std::lock_guard lock(mutex_);
    fields_[box.str()] = text;
    native_fields_.erase(box.str());
  }
  // Fills the box as the real window does with a dropped UTF-8 name: the
  // native path keeps every character, field_text gives its code page 936
  // form ("?" for characters outside it).
  void set_field_native_text(const Text& box, const std::string& utf8) {
    // From UTF-8 on every platform (a narrow string would be read in the
    // ANSI code page on Windows).
    const std::filesystem::path native(std::u8string(utf8.begin(), utf8.end()));
    const Text text = text_from_native_path(native);
    std::lock_guard lock(mutex_);
    fields_[box.str()] = text;
    native_fields_[box.str()] = native;
  }
  TextList edit_boxes() override {
    std::lock_guard lock(mutex_);
    return boxes_;
  }
  // The fake has no controls behind its boxes.
  FieldWindow* field_window(const Text&) override { return nullptr; }
  void set_status_text(const Text& text) override {
    std::lock_guard lock(mutex_);
    statuses_.push_back(text);
    board_.set_text(text);
    calls_.push_back("set_status_text");
  }
  void show_notice(const Text& text) override {
    std::lock_guard lock(mutex_);
    notices_.push_back(text);
    runs_at_notices_.push_back(board_.running());
    calls_.push_back("show_notice");
  }
  bool set_clipboard_text(const Text& text) override {
    std::lock_guard lock(mutex_);
    clipboard_writes_.push_back(text);
    calls_.push_back("set_clipboard_text");
    return true;
  }
  void start_worker(std::function<void()> routine) override {
    std::lock_guard lock(mutex_);
    workers_.emplace_back(std::move(routine));
  }

  ActivityId begin_activity(ActivityKind kind) override {
    std::lock_guard lock(mutex_);
    const ActivityId id = board_.begin(kind);
    activities_.push_back({ActivityEvent::kBegin, id, kind});
    return id;
  }
  void activity_progress(ActivityId activity, std::int64_t sent, std::int64_t total) override {
    std::lock_guard lock(mutex_);
    board_.progress(activity, sent, total);
    activities_.push_back({ActivityEvent::kProgress, activity, {}, sent, total});
  }
  void end_activity(ActivityId activity) override {
    std::lock_guard lock(mutex_);
    board_.end(activity);
    activities_.push_back({ActivityEvent::kEnd, activity});
  }

  // One call of the run services, in the order they came.
  struct ActivityEvent {
    enum Type { kBegin, kProgress, kEnd };
    Type type;
    ActivityId id;
    ActivityKind kind = ActivityKind::kLogin;  // for kBegin
    std::int64_t sent = 0;                     // for kProgress
    std::int64_t total = 0;                    // for kProgress
  };

  // Waits for every worker started so far.
  void join_workers() {
    std::vector<std::thread> workers;
    {
      std::lock_guard lock(mutex_);
      workers.swap(workers_);
    }
    for (std::thread& worker : workers) worker.join();
  }

  TextList statuses() const {
    std::lock_guard lock(mutex_);
    return statuses_;
  }
  TextList notices() const {
    std::lock_guard lock(mutex_);
    return notices_;
  }
  // For each notice, how many runs the pane showed when it opened.
  std::vector<int> runs_at_notices() const {
    std::lock_guard lock(mutex_);
    return runs_at_notices_;
  }
  TextList clipboard_writes() const {
    std::lock_guard lock(mutex_);
    return clipboard_writes_;
  }
  std::vector<ActivityEvent> activities() const {
    std::lock_guard lock(mutex_);
    return activities_;
  }
  // What the message pane would show now.
  Text pane() const {
    std::lock_guard lock(mutex_);
    return board_.pane_text();
  }
  // Runs begun and not yet ended.
  int running_activities() const {
    std::lock_guard lock(mutex_);
    return board_.running();
  }
  // The names of the status, notice and clipboard services, in call order.
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  mutable std::mutex mutex_;
  TextList boxes_;
  std::map<std::string, Text> fields_;
  std::map<std::string, std::filesystem::path> native_fields_;
  TextList statuses_;
  TextList notices_;
  std::vector<int> runs_at_notices_;
  TextList clipboard_writes_;
  StatusBoard board_;
  std::vector<ActivityEvent> activities_;
  std::vector<std::string> calls_;
  std::vector<std::thread> workers_;
};

}  // namespace quillon::testing
