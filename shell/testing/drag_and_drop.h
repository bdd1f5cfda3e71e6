// Drags for the shell's tests: the data a file manager's drag carries, and the
// enter, move and drop events that Qt sends to the widget under the cursor.
#pragma once

#include <QCoreApplication>
#include <QDropEvent>
#include <QList>
#include <QMimeData>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <memory>

namespace quillon::testing {

// A drag carrying paths as local file URLs, and text as plain text when given
// (as file managers add it).
inline std::unique_ptr<QMimeData> file_drag(const QStringList& paths, const QString& text = {}) {
  auto data = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  data->setUrls(urls);
  if (!text.isEmpty()) data->setText(text);
  return data;
}

// Whether the widget accepted each of the three events.
struct DragOutcome {
  bool enter_accepted;
  bool move_accepted;
  bool drop_accepted;
};

// Sends drag-enter, drag-move and drop with data to widget, at (2, 2) in it.
inline DragOutcome drag_onto(QWidget* widget, const QMimeData* data) {
  const QPoint at(2, 2);
  QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &move);
  QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &drop);
  return {enter.isAccepted(), move.isAccepted(), drop.isAccepted()};
}

}  // namespace quillon::testing
