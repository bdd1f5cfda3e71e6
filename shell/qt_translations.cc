#include "shell/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace quillon {

bool install_qt_chinese_translations() {
  // Owned by the application, which uses it for as long as it lives.
  auto* translator = new QTranslator(QCoreApplication::instance());
  // "qt_zh_CN" gathers the catalogues of Qt's modules (qtbase_zh_CN among them).
  if (!translator->load(QStringLiteral("qt_zh_CN"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace quillon
