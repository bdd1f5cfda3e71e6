// Qt's dialogs and notices in Chinese once the translations are installed.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "shell/qt_translations.h"

namespace quillon {

class QtTranslationsTest : public QObject {
  Q_OBJECT

 private slots:
  void DialogsAndNoticesSpeakChinese();
};

void QtTranslationsTest::DialogsAndNoticesSpeakChinese() {
  // Before: Qt's English.
  {
    QMessageBox notice(QMessageBox::NoIcon, QStringLiteral("提示"), QStringLiteral("x"),
                       QMessageBox::Ok);
    QCOMPARE(notice.button(QMessageBox::Ok)->text(), QStringLiteral("OK"));
  }
  QVERIFY(install_qt_chinese_translations());

  QMessageBox notice(QMessageBox::NoIcon, QStringLiteral("提示"), QStringLiteral("x"),
                     QMessageBox::Ok);
  QCOMPARE(notice.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));

  // Qt's own file dialog (as drawn when the platform has none of its own).
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  QStringList labels;
  for (QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
  QVERIFY2(labels.contains(QStringLiteral("查找范围：")) && labels.contains(QStringLiteral("文件类型：")),
           qPrintable(labels.join(QLatin1Char('|'))));
  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  QVERIFY(buttons != nullptr);
  QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
}

}  // namespace quillon

QTEST_MAIN(quillon::QtTranslationsTest)
#include "qt_translations_test.moc"
