/*
 * Intercepts the paste keys on the Qt file box and reroutes the clipboard contents: local file
 * URLs and lone images become a path passed to handle_file_dropped, and anything else falls
 * through to the box. eventFilter checks the key, paste picks the case, and save_image writes a
 * PNG under a name built from the time.
 */
#include "shell/file_box_paste.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include <ctime>
#include <string>
#include <utility>

#include "shell/file_drop_target.h"
#include "uploader/pasted_image.h"

namespace quillon {
namespace {

// Enough for many pastes within one second; beyond that the paste fails.
constexpr int kMaxAttempts = 100;

}  // namespace

FileBoxPaste::FileBoxPaste(QLineEdit* box, WindowServices& window, QString folder)
    : box_(box), window_(window), folder_(std::move(folder)) {
  // From here on, every event for the box passes through eventFilter first.
  box_->installEventFilter(this);
}

bool FileBoxPaste::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses on the watched box are looked at; every other event passes untouched.
  if (watched != box_ || event->type() != QEvent::KeyPress) return false;
  if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) return false;
  // Returning true consumes the key press, so QLineEdit's own paste does not also run.
  return paste(QGuiApplication::clipboard()->mimeData());
}

bool FileBoxPaste::paste(const QMimeData* data) {
  if (data == nullptr) return false;
  if (data->hasUrls()) {
    QString last;
    for (const QUrl& url : data->urls()) {
      // Non-local URLs are skipped, and with several local files the last one wins.
      if (url.isLocalFile()) last = url.toLocalFile();
    }
    if (!last.isEmpty()) {
      handle_file_dropped(window_, last.toStdU16String().c_str());
      return true;
    }
  }
  // Text keeps the ordinary paste even when an image sits beside it, and no image means there is
  // nothing to handle here.
  if (data->hasText() || !data->hasImage()) return false;
  const QString path = save_image(data);
  if (!path.isEmpty()) handle_file_dropped(window_, path.toStdU16String().c_str());
  return true;
}

QString FileBoxPaste::save_image(const QMimeData* data) const {
  const QImage image = qvariant_cast<QImage>(data->imageData());
  if (image.isNull() || !QDir().mkpath(folder_)) return {};
  const QDateTime now = QDateTime::currentDateTime();
  std::tm local{};
  // std::tm counts years from 1900 and months from 0, while QDate counts from year zero and month
  // 1.
  local.tm_year = now.date().year() - 1900;
  local.tm_mon = now.date().month() - 1;
  local.tm_mday = now.date().day();
  local.tm_hour = now.time().hour();
  local.tm_min = now.time().minute();
  local.tm_sec = now.time().second();
  const QDir folder(folder_);
  // Every attempt uses the same second. The first unused name is saved, and a failed save ends the
  // search with an empty path rather than trying the next name.
  for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    const QString path =
        folder.absoluteFilePath(QString::fromStdString(pasted_image_name(local, attempt)));
    if (QFileInfo::exists(path)) continue;
    return image.save(path, "PNG") ? path : QString();
  }
  return {};
}

}  // namespace quillon
