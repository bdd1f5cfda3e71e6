#include "shell/qt_window_services.h"

#include <QClipboard>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTextLayout>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "shell/qt_text.h"
#include "uploader/controls.h"
#include "uploader/notice_text.h"

namespace quillon {
namespace {

// The text broken into lines no wider than the narrowest width a message box
// gives its text, and cut after as many lines as fit the screen's height
// (ending in "…" when cut). The lines are laid out here, so the box never
// grows taller than the screen whatever the text holds: long lines without
// blanks, thousands of line breaks. The callers bound the text's length, so
// this is quick.
QString fit_to_screen(const QString& text, const QFont& font) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return text;
  const QRect area = screen->availableGeometry();
  // QMessageBox wraps its text at no less than half the screen or 500 pixels,
  // whichever is less; a margin keeps our lines inside that.
  const qreal width = std::max(100.0, std::min(area.width() / 2.0, 500.0) * 0.8);
  // Room for the caption, the margins and the OK button.
  constexpr int kChrome = 160;
  const QFontMetrics metrics(font);
  const int max_lines = std::max(1, (area.height() - kChrome) / std::max(1, metrics.lineSpacing()));

  QString plain = text;
  plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  plain.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(plain, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QStringList lines;
  bool cut = false;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    if (lines.size() == max_lines) {
      cut = true;
      break;
    }
    line.setLineWidth(width);
    QString piece = plain.mid(line.textStart(), line.textLength());
    while (piece.endsWith(QChar::LineSeparator)) piece.chop(1);
    lines << piece;
  }
  layout.endLayout();
  QString fitted = lines.join(QLatin1Char('\n'));
  if (cut && !fitted.endsWith(QChar(0x2026))) fitted += QChar(0x2026);  // …
  return fitted;
}

// A notice: caption "提示", the text as plain text (never rendered as rich
// text), one OK button, no icon, no owner, never taller than the screen.
QMessageBox* make_notice(const Text& text) {
  auto* box = new QMessageBox(QMessageBox::NoIcon, to_qstring(kNoticeCaption), QString(),
                              QMessageBox::Ok);
  box->setTextFormat(Qt::PlainText);
  box->setText(fit_to_screen(to_qstring(text), box->font()));
  // The main window's closing ends the program; an open notice must not keep
  // the application alive, nor must closing a notice end it.
  box->setAttribute(Qt::WA_QuitOnClose, false);
  return box;
}

// Lets a worker wait until its notice is closed.
struct NoticeClosed {
  std::mutex mutex;
  std::condition_variable changed;
  bool closed = false;
};

}  // namespace

// An edit box's control: its text is set on the user-interface thread.
class QtWindowServices::QtFieldWindow : public FieldWindow {
 public:
  QtFieldWindow(QLineEdit* edit, UiDispatcher& ui) : edit_(edit), ui_(ui) {}

  void set_wide_text(const char16_t* text) override {
    // The box holds UTF-16, so every character of the text survives.
    ui_.run([this, text] { edit_->setText(to_qstring(text)); });
  }

 private:
  QLineEdit* edit_;
  UiDispatcher& ui_;
};

QtWindowServices::QtWindowServices(std::vector<EditBox> boxes, QLabel* message_pane)
    : boxes_(std::move(boxes)),
      message_pane_(message_pane),
      pane_refresh_([this] { message_pane_->setText(to_qstring(board_.pane_text())); }) {
  for (const EditBox& entry : boxes_) {
    field_windows_.push_back(std::make_unique<QtFieldWindow>(entry.widget, ui_));
  }
}

QtWindowServices::~QtWindowServices() = default;

QLineEdit* QtWindowServices::find_box(const Text& box) const {
  for (const EditBox& entry : boxes_) {
    if (entry.name == box) return entry.widget;
  }
  return nullptr;
}

Text QtWindowServices::field_text(const Text& box) {
  QLineEdit* edit = find_box(box);
  if (edit == nullptr) return {};
  Text text;
  // text() is the typed text, also in password mode (displayText() is the mask).
  ui_.run([edit, &text] { text = to_text(edit->text()); });
  return text;
}

void QtWindowServices::set_field_text(const Text& box, const Text& text) {
  QLineEdit* edit = find_box(box);
  if (edit == nullptr) return;
  ui_.run([edit, &text] { edit->setText(to_qstring(text)); });
}

TextList QtWindowServices::edit_boxes() {
  TextList names;
  for (const EditBox& entry : boxes_) list_append(names, entry.name);
  return names;
}

std::filesystem::path QtWindowServices::field_native_path(const Text& box) {
  QLineEdit* edit = find_box(box);
  if (edit == nullptr) return {};
  QString text;
  ui_.run([edit, &text] { text = edit->text(); });
  // The file-system encoding of the platform (UTF-8 here); every character
  // of the box survives, unlike the code page 936 text.
  return std::filesystem::path(QFile::encodeName(text).toStdString());
}

FieldWindow* QtWindowServices::field_window(const Text& box) {
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    if (boxes_[i].name == box) return field_windows_[i].get();
  }
  return nullptr;
}

void QtWindowServices::draw_pane() {
  ui_.run([this] { message_pane_->setText(to_qstring(board_.pane_text())); });
}

void QtWindowServices::set_status_text(const Text& text) {
  board_.set_text(text);
  draw_pane();
}

ActivityId QtWindowServices::begin_activity(ActivityKind kind) {
  const ActivityId id = board_.begin(kind);
  draw_pane();
  return id;
}

void QtWindowServices::activity_progress(ActivityId activity, std::int64_t sent,
                                         std::int64_t total) {
  if (board_.progress(activity, sent, total)) pane_refresh_.request();
}

void QtWindowServices::end_activity(ActivityId activity) {
  board_.end(activity);
  draw_pane();
}

void QtWindowServices::show_notice(const Text& full_text) {
  // Cut on the calling thread: the user-interface thread never handles more
  // than the excerpt, whatever the caller passes.
  const Text text = notice_excerpt(full_text);
  if (ui_.on_ui_thread()) {
    std::unique_ptr<QMessageBox> box(make_notice(text));
    box->exec();
    return;
  }
  // From a worker: the box lives on the user-interface thread, non-modal, so
  // the window stays usable and several notices can be open at once; only
  // this worker waits until the user closes it.
  auto wait = std::make_shared<NoticeClosed>();
  ui_.run([&text, wait] {
    QMessageBox* box = make_notice(text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    QObject::connect(
        box, &QDialog::finished, box,
        [wait] {
          std::lock_guard lock(wait->mutex);
          wait->closed = true;
          wait->changed.notify_all();
        },
        Qt::SingleShotConnection);
    box->show();
  });
  std::unique_lock lock(wait->mutex);
  wait->changed.wait(lock, [&wait] { return wait->closed; });
}

bool QtWindowServices::set_clipboard_text(const Text& text) {
  // QClipboard belongs to the user-interface thread.
  bool written = false;
  ui_.run([&text, &written] {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return;
    clipboard->setText(to_qstring(text));
    written = true;
  });
  return written;
}

void QtWindowServices::start_worker(std::function<void()> routine) {
  ++running_workers_;
  try {
    std::thread([this, routine = std::move(routine)] {
      routine();
      --running_workers_;
    }).detach();
  } catch (const std::system_error&) {
    // The thread could not be started: the routine does not run, and nothing
    // is reported.
    --running_workers_;
  }
}

}  // namespace quillon
