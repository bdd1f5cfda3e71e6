// Pasting into the file box (编辑框文件) with the keyboard's paste keys (Ctrl+V,
// Shift+Insert): copied files fill the box with the last file's path, as a
// drop does; an image alone on the clipboard (no text beside it) is saved as a
// PNG file in the pasted-images folder and its path fills the box; anything
// else, text above all, pastes as it always does.
#pragma once

#include <QObject>
#include <QString>

class QEvent;
class QLineEdit;
class QMimeData;

namespace quillon {

class WindowServices;

class FileBoxPaste : public QObject {
 public:
  // Watches box's keys. window: fills the box (handle_file_dropped).
  // folder: where pasted images are saved, made when first needed. box and
  // window must outlive this object.
  FileBoxPaste(QLineEdit* box, WindowServices& window, QString folder);

  // Acts on data as a paste into the box. Returns true when it was handled
  // here (files or an image), false when the box's own paste should run. An
  // image that cannot be saved leaves the box as it was and is handled.
  bool paste(const QMimeData* data);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Saves image data as a new PNG file in folder_; its path, or empty.
  QString save_image(const QMimeData* data) const;

  QLineEdit* box_;
  WindowServices& window_;
  QString folder_;
};

}  // namespace quillon
