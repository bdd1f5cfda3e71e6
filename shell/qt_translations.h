// Qt's own Chinese texts for the dialogs and message boxes it draws (the file
// dialog's labels, the notices' OK button), so that they speak the window's
// language whatever the system's locale.
#pragma once

namespace quillon {

// With the QApplication made: loads Qt's Chinese (zh_CN) translations from Qt's
// translations folder and installs them for the rest of the program. Returns
// false when they are not installed (Debian: qt6-translations-l10n); Qt's
// English texts then stay.
bool install_qt_chinese_translations();

}  // namespace quillon
