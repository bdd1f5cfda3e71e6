/*
 * Adapts the plain UTF-16 dialog state to Qt. Settings are converted to and from QString around
 * the shared settings_after_choice. A "|"-joined filter becomes Qt name filters through
 * filter_pairs. QtFileChooser runs a modal QFileDialog built from those settings.
 */
#include "shell/open_dialog.h"

#include <QFileDialog>

namespace quillon {

OpenDialogSettings settings_after_choice(const OpenDialogSettings& before,
                                         const QString& chosen_path,
                                         const QString& current_directory) {
  // Converts to UTF-16 and back, so the rule for the next opening lives only in the plain-value
  // version.
  const DialogSettings after = quillon::settings_after_choice(
      DialogSettings{before.filter.toStdU16String(), before.initial_directory.toStdU16String(),
                     before.file_name.toStdU16String()},
      chosen_path.toStdU16String(), current_directory.toStdU16String());
  return {QString::fromStdU16String(after.filter),
          QString::fromStdU16String(after.initial_directory),
          QString::fromStdU16String(after.file_name)};
}

QStringList qt_name_filters(const QString& filter) {
  QStringList filters;
  for (const FilterPair& pair : filter_pairs(filter.toStdU16String())) {
    QString spaced = QString::fromStdU16String(pair.patterns);
    // Qt separates patterns by spaces, so "A|*.a;*.b" gives "A (*.a *.b)".
    spaced.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << QString::fromStdU16String(pair.description) + QStringLiteral(" (") + spaced +
                   QLatin1Char(')');
  }
  return filters;
}

std::optional<QString> QtFileChooser::choose(QWidget* parent,
                                             const OpenDialogSettings& settings) {
  QFileDialog dialog(parent);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Only an existing file in an existing folder can be chosen.
  dialog.setFileMode(QFileDialog::ExistingFile);
  const QStringList filters = qt_name_filters(settings.filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);  // the first is preselected
  if (!settings.initial_directory.isEmpty()) dialog.setDirectory(settings.initial_directory);
  // A full path also moves the dialog to the file's folder.
  if (!settings.file_name.isEmpty()) dialog.selectFile(settings.file_name);
  // A cancel returns nothing and leaves the caller's settings as they were.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  // Guards an accepted dialog that has no selection. Otherwise the first path is returned, which
  // ExistingFile mode makes the only one.
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.first();
}

}  // namespace quillon
