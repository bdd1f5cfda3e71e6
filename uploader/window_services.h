// What the login, the upload and the settings file need of the window. The Qt
// window implements it; tests use a fake. Controls are named by the window's
// control names, as code page 936 Texts (see controls.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "text/values.h"

namespace quillon {

// An edit box's own control, as field_window hands it out (a QLineEdit in the
// Qt window, the box's window in a native one). It lives as long as the window.
class FieldWindow {
 public:
  virtual ~FieldWindow() = default;
  // Replaces the box's text with text, NUL-terminated UTF-16, keeping every
  // character, also those that code page 936 cannot hold. Safe from any thread.
  virtual void set_wide_text(const char16_t* text) = 0;
};

// A login or an upload that the message pane shows while it runs.
enum class ActivityKind { kLogin, kUpload };
// Names one run from begin_activity to end_activity; never 0.
using ActivityId = std::uint64_t;

class WindowServices {
 public:
  virtual ~WindowServices() = default;

  // The edit box's current text in code page 936 (unrepresentable characters
  // come back as "?"); empty for an unknown name. Safe from any thread.
  virtual Text field_text(const Text& box) = 0;
  // The edit box's current text as a native file-system path, with every
  // character the box shows (UTF-8 bytes on POSIX systems, UTF-16 on
  // Windows); empty for an unknown name. Used only to open files, so that a
  // name outside code page 936 still opens the file shown. Safe from any
  // thread.
  virtual std::filesystem::path field_native_path(const Text& box) = 0;
  // Replaces the edit box's text. Safe from any thread.
  virtual void set_field_text(const Text& box, const Text& text) = 0;
  // The names of the window's edit boxes in definition order.
  virtual TextList edit_boxes() = 0;
  // The control behind an edit box; null for an unknown name.
  virtual FieldWindow* field_window(const Text& box) = 0;
  // Sets the status bar's message pane. Safe from any thread.
  virtual void set_status_text(const Text& text) = 0;
  // A notice with caption "提示" and an OK button; returns when it is closed.
  // Blocks only the calling thread.
  virtual void show_notice(const Text& text) = 0;
  // Puts plain text on the clipboard (an empty text clears it); true when written.
  virtual bool set_clipboard_text(const Text& text) = 0;
  // Runs routine on a new detached thread.
  virtual void start_worker(std::function<void()> routine) = 0;

  // The message pane while logins and uploads run (the texts are StatusBoard's).
  // begin_activity shows a new run of kind and returns its id. activity_progress
  // gives the run's request body, sent of total bytes; it returns at once and
  // the pane follows at most ten times a second. end_activity ends the run; once
  // none is left, the pane shows the last text set with set_status_text again,
  // which set_status_text keeps without showing while runs go on. Unknown ids
  // are ignored. Safe from any thread; workers use StatusActivity.
  virtual ActivityId begin_activity(ActivityKind kind) = 0;
  virtual void activity_progress(ActivityId activity, std::int64_t sent, std::int64_t total) = 0;
  virtual void end_activity(ActivityId activity) = 0;
};

// One run as the message pane shows it, from construction to end() or
// destruction. A worker sets its final status text before the run ends, and
// ends the run before it shows a notice (so the pane does not claim that the
// run still goes on while the notice waits).
class StatusActivity {
 public:
  StatusActivity(WindowServices& window, ActivityKind kind)
      : window_(window), id_(window.begin_activity(kind)) {}
  ~StatusActivity() { end(); }
  StatusActivity(const StatusActivity&) = delete;
  StatusActivity& operator=(const StatusActivity&) = delete;

  // The request body's progress; may be called from the thread running the
  // request (a progress callback). No effect after end().
  void progress(std::int64_t sent, std::int64_t total) {
    if (id_ != 0) window_.activity_progress(id_, sent, total);
  }
  // Ends the run now; later calls do nothing.
  void end() {
    if (id_ == 0) return;
    window_.end_activity(id_);
    id_ = 0;
  }

 private:
  WindowServices& window_;
  ActivityId id_;
};

}  // namespace quillon
