// The main window: its controls, frame and place, the password box, the
// skin, drops onto the window, the image dialog's states and the fields'
// loading at creation.
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>

#include <functional>

#include "shell/main_window.h"
#include "shell/qt_text.h"
#include "shell/testing/drag_and_drop.h"
#include "shell/testing/window_fixture.h"
#include "uploader/controls.h"

namespace quillon {
namespace {

using testing::drag_onto;
using testing::file_drag;
using testing::WindowFixture;

// Drops local files as a file manager does: their URLs and their paths as text.
void drop_files(QWidget* widget, const QStringList& paths) {
  // The text form holds the paths joined by newlines, so a three-file drop carries three URLs and
  // two line breaks, and a drop of no paths carries an empty list and an empty text.
  drag_onto(widget, file_drag(paths, paths.join(QLatin1Char('\n'))).get());
}

}  // namespace

// Qt Test runs each private slot as a test function and calls cleanup after every one; each test
// builds its own WindowFixture, so no window is shared between tests.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup();
  void ControlsHaveTheirNamesKindsPlacesAndTexts();
  void StatusBarHasTwoPanesAndNoSizeGrip();
  void WindowIsFixedCentredAndCannotMaximise();
  void PasswordBoxShowsStarsAndGivesTheTypedText();
  void SkinDrawsTheFlatFrameOnControlsMadeLater();
  void EditBoxesComeInDefinitionOrder();
  void FieldsAreLoadedFromTheSettingsFile();
  void DroppedFilesFillTheFileField();
  void PathOutsideCodePage936StaysIntactInTheField();
  void ImageDialogKeepsItsStateBetweenOpenings();
  void StatusTextFillsTheMessagePane();
  void PasteIntoTheFileBoxTakesFilesAndImages();
};

// handle_image_click moves the current directory to the chosen file's folder, so each test is
// followed by a return to the program's folder and the next test starts from the same place.
void MainWindowTest::cleanup() { QDir::setCurrent(QCoreApplication::applicationDirPath()); }

void MainWindowTest::ControlsHaveTheirNamesKindsPlacesAndTexts() {
  WindowFixture f;
  QVERIFY(f.show());
  // Each row is a control's object name, its class name as the meta-object reports it, its start
  // text in UTF-8 and its place in client coordinates as x, y, width, height.
  struct {
    const char* name;
    const char* kind;
    const char* text;
    QRect place;
  } cases[] = {
      {"透明标签2", "QLabel", "网址：", {10, 19, 36, 16}},
      {"编辑框网址", "QLineEdit", "", {56, 16, 272, 28}},
      {"透明标签3", "QLabel", "账号：", {10, 64, 36, 16}},
      {"编辑框用户名", "QLineEdit", "", {56, 58, 272, 28}},
      {"透明标签4", "QLabel", "密码：", {10, 101, 36, 16}},
      {"编辑框密码", "QLineEdit", "", {56, 96, 272, 28}},
      {"按钮login", "QPushButton", "登陆", {334, 58, 66, 66}},
      {"透明标签1", "QLabel", "文件：", {10, 157, 36, 16}},
      {"编辑框文件", "QLineEdit", "", {56, 152, 272, 28}},
      {"按钮2", "QPushButton", "图像", {334, 149, 66, 32}},
      {"按钮1", "QPushButton", "上传", {6, 194, 394, 64}},
  };
  for (const auto& c : cases) {
    QWidget* widget = f.control<QWidget>(c.name);
    QVERIFY2(widget != nullptr, c.name);
    // className is compared exactly, so a subclass of QLineEdit or QLabel fails here even where
    // the qobject_cast below would succeed.
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), QString::fromLatin1(c.kind));
    // Client coordinates: relative to the window's client area.
    const QRect place(widget->mapTo(f.window.get(), QPoint(0, 0)), widget->size());
    QCOMPARE(place, c.place);
    QVERIFY2(widget->isVisible(), c.name);
    const QString text = QString::fromUtf8(c.text);
    // The kind chooses the further checks: a label must not fill its own background, an edit box
    // keeps its frame and Qt's default length limit, and a button is neither default nor
    // auto-default.
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      QCOMPARE(label->text(), text);
      QVERIFY(!label->autoFillBackground());
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      QCOMPARE(edit->text(), text);
      QVERIFY(edit->hasFrame());
      QCOMPARE(edit->maxLength(), 32767);  // Qt's largest: no limit of our own
      // The name is turned into a QString before comparing, so the UTF-8 literal matches; only
      // this one box may echo as a password.
      const bool password = QString::fromUtf8(c.name) == QStringLiteral("编辑框密码");
      QCOMPARE(edit->echoMode(), password ? QLineEdit::Password : QLineEdit::Normal);
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
      QCOMPARE(button->text(), text);
      QVERIFY(!button->isDefault());
      QVERIFY(!button->autoDefault());
    }
  }
  // The dialog has no window until it is opened.
  QVERIFY(f.window->findChildren<QDialog*>().isEmpty());
}

void MainWindowTest::StatusBarHasTwoPanesAndNoSizeGrip() {
  WindowFixture f;
  QVERIFY(f.show());
  auto* bar = f.control<QStatusBar>("状态条1");
  QVERIFY(bar != nullptr);
  QVERIFY(!bar->isSizeGripEnabled());
  // Docked along the bottom edge, the window's full width, below the controls.
  const QRect place(bar->mapTo(f.window.get(), QPoint(0, 0)), bar->size());
  QCOMPARE(place.left(), 0);
  QCOMPARE(place.width(), f.window->width());
  QCOMPARE(place.bottom(), f.window->height() - 1);
  QVERIFY(place.top() >= 258);

  // Only the bar's direct label children count. Their list order is not relied on, so the left
  // pane is the one with the smaller x.
  const QList<QLabel*> panes = bar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  QCOMPARE(panes.size(), 2);
  QLabel* first = panes[0]->x() < panes[1]->x() ? panes[0] : panes[1];
  QLabel* second = first == panes[0] ? panes[1] : panes[0];
  QCOMPARE(first->text(), QStringLiteral("状态："));
  // right() is inclusive, so right() + 1 is the pane's right edge, which fit_status_panes sets to
  // 50.
  QCOMPARE(first->geometry().right() + 1, 50);
  QVERIFY(second->text().isEmpty());
  QVERIFY(second->x() >= 50);
  // The message pane runs to the right edge (less the bar's own frame).
  QVERIFY(second->geometry().right() >= bar->width() - 8);
}

void MainWindowTest::WindowIsFixedCentredAndCannotMaximise() {
  WindowFixture f;
  QVERIFY(f.show());
  MainWindow& w = *f.window;
  QCOMPARE(w.windowTitle(), QStringLiteral("Quillon"));
  QVERIFY(!w.windowIcon().isNull());
  const Qt::WindowFlags flags = w.windowFlags();
  QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
  QVERIFY(flags.testFlag(Qt::WindowTitleHint));
  QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
  // Equal minimum and maximum sizes are what setFixedSize leaves, so the window cannot be resized.
  QCOMPARE(w.minimumSize(), w.maximumSize());
  QCOMPARE(w.frameGeometry().size(), QSize(415, 318));
  const QRect screen = w.screen()->geometry();
  // The expected corner uses the same integer halving as fit_to_frame's move: on a 1920 x 1080
  // screen at the origin, (1920 - 415) / 2 = 752 and (1080 - 318) / 2 = 381.
  QCOMPARE(w.frameGeometry().topLeft(),
           QPoint(screen.x() + (screen.width() - 415) / 2, screen.y() + (screen.height() - 318) / 2));
  // The button face colour behind the controls.
  QCOMPARE(w.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
  QVERIFY(w.autoFillBackground());
}

void MainWindowTest::PasswordBoxShowsStarsAndGivesTheTypedText() {
  WindowFixture f;
  QVERIFY(f.show());
  auto* password = f.control<QLineEdit>("编辑框密码");
  QVERIFY(password != nullptr);
  password->setFocus();
  QTest::keyClicks(password, QStringLiteral("s3cr+t%"));
  // Seven typed characters show as seven "*", the mask build_controls sets, while field_text gives
  // back the typed text itself.
  QCOMPARE(password->displayText(), QStringLiteral("*******"));
  QCOMPARE(f.window->services().field_text(kPasswordBox), Text("s3cr+t%"));
}

void MainWindowTest::SkinDrawsTheFlatFrameOnControlsMadeLater() {
  WindowFixture f;
  QVERIFY(f.show());
  const QColor frame(123, 158, 189);
  auto* upload = f.control<QPushButton>("按钮1");
  QVERIFY(upload != nullptr);
  const QImage button = upload->grab().toImage();
  // The frame colour is checked at the middle of the left edge and the middle of the top edge.
  QCOMPARE(button.pixelColor(0, button.height() / 2), frame);
  QCOMPARE(button.pixelColor(button.width() / 2, 0), frame);
  // Gradient face: lighter at the top than at the bottom.
  const QColor top = button.pixelColor(button.width() / 2, 3);
  // Rows 3 and height - 4 sample the face inside the frame, near its top and its bottom.
  const QColor bottom = button.pixelColor(button.width() / 2, button.height() - 4);
  QVERIFY(top.lightness() > bottom.lightness());

  // A control created after the window (as in a dialog) is skinned as well.
  QWidget later;
  auto* edit = new QLineEdit(&later);
  edit->setFocusPolicy(Qt::NoFocus);  // the focus look has a darker frame
  edit->resize(120, 28);
  later.resize(140, 40);
  later.show();
  QVERIFY(QTest::qWaitForWindowExposed(&later));
  const QImage box = edit->grab().toImage();
  QCOMPARE(box.pixelColor(0, box.height() / 2), frame);
  QCOMPARE(box.pixelColor(box.width() / 2, box.height() / 2), QColor(Qt::white));
}

void MainWindowTest::EditBoxesComeInDefinitionOrder() {
  WindowFixture f;
  // The order is the one the constructor hands to QtWindowServices, password, account, site, file,
  // not the order on screen.
  const TextList expect{kPasswordBox, kAccountBox, kSiteBox, kFileBox};
  QVERIFY(f.window->services().edit_boxes() == expect);
  // field_window gives the control of the box of that name, which takes a
  // wide text whole; null for other names.
  const QString wide = QStringLiteral("/tmp/사진/😀.png");
  // Each round writes the wide text into one box, checks that every other box stays empty, then
  // clears that box so the next round starts from blank boxes.
  for (const Text& name : expect) {
    FieldWindow* box = f.services().field_window(name);
    QVERIFY(box != nullptr);
    // set_wide_text takes a null-terminated UTF-16 pointer; c_str of the temporary string stays
    // valid until the end of this full expression.
    box->set_wide_text(wide.toStdU16String().c_str());
    for (const Text& other : expect) {
      QCOMPARE(f.window->findChild<QLineEdit*>(to_qstring(other))->text(),
               other == name ? wide : QString());
    }
    f.window->findChild<QLineEdit*>(to_qstring(name))->clear();
  }
  // The login button and the status bar are not edit boxes: field_window gives null for one and
  // field_text gives an empty text for the other.
  QVERIFY(f.window->services().field_window(kLoginButton) == nullptr);
  QVERIFY(f.window->services().field_text(kStatusBar).empty());
}

void MainWindowTest::FieldsAreLoadedFromTheSettingsFile() {
  // 936 bytes, CR LF lines: site, account and an encoded two-line file value;
  // the password is stored empty and so keeps its start text.
  QByteArray ini;
  // The section name and the keys come from the constants' own bytes, so the file matches what the
  // window looks for.
  ini += "[" + QByteArray(kSettingsSection.c_str()) + "]\r\n";
  ini += QByteArray(kSiteBox.c_str()) + "=http://127.0.0.1:1\r\n";
  ini += QByteArray(kAccountBox.c_str()) + "=\xD5\xC5\xC8\xFD\r\n";  // 张三
  ini += QByteArray(kPasswordBox.c_str()) + "=\r\n";
  ini += QByteArray(kFileBox.c_str()) + "=a#\xD2\xFD\xBA\xC5" "b\r\n";  // a#引号b
  // No show is needed: the constructor runs handle_created, which loads the edit boxes from this
  // file.
  WindowFixture f(ini);
  QCOMPARE(f.control<QLineEdit>("编辑框网址")->text(), QStringLiteral("http://127.0.0.1:1"));
  QCOMPARE(f.control<QLineEdit>("编辑框用户名")->text(), QStringLiteral("张三"));
  QCOMPARE(f.control<QLineEdit>("编辑框密码")->text(), QString());
  // The file value is the only one stored encoded, and it comes back decoded in the box.
  QCOMPARE(f.control<QLineEdit>("编辑框文件")->text(), QStringLiteral("a\"b"));
}

void MainWindowTest::DroppedFilesFillTheFileField() {
  WindowFixture f;
  QVERIFY(f.show());
  auto* file_box = f.control<QLineEdit>("编辑框文件");
  auto* site_box = f.control<QLineEdit>("编辑框网址");
  struct {
    const char* over;
    QStringList paths;
    QString expect;
  } cases[] = {
      {"按钮1", {QStringLiteral("/tmp/one.png")}, QStringLiteral("/tmp/one.png")},
      {"编辑框网址", {QStringLiteral("/tmp/two.jpg")}, QStringLiteral("/tmp/two.jpg")},
      {"透明标签3", {QStringLiteral("/tmp/a.png"), QStringLiteral("/tmp/b.png"),
                    QStringLiteral("/tmp/c.png")},
       QStringLiteral("/tmp/c.png")},
      {"状态条1", {QStringLiteral("/tmp/bar.gif")}, QStringLiteral("/tmp/bar.gif")},
      // Zero files: the field keeps what it had.
      {"编辑框文件", {}, QStringLiteral("/tmp/bar.gif")},
  };
  // The cases share one window and run in order, so the zero-file case checks the text left by the
  // status bar case before it.
  for (const auto& c : cases) {
    QWidget* target = f.control<QWidget>(c.over);
    QVERIFY2(target != nullptr, c.over);
    drop_files(target, c.paths);
    QCOMPARE(file_box->text(), c.expect);
  }
  // Over the background (the client area itself).
  drop_files(f.window->centralWidget(), {QStringLiteral("/tmp/back.bmp")});
  QCOMPARE(file_box->text(), QStringLiteral("/tmp/back.bmp"));
  // A drop passed over the site box earlier, yet it stays empty: drops fill only the file box.
  QVERIFY(site_box->text().isEmpty());
}

void MainWindowTest::PathOutsideCodePage936StaysIntactInTheField() {
  WindowFixture f;
  // Neither the Korean letters nor the emoji are in code page 936.
  const QString path = QStringLiteral("/tmp/사진/😀.png");
  drop_files(f.window->centralWidget(), {path});
  QCOMPARE(f.control<QLineEdit>("编辑框文件")->text(), path);
  // Read in code page 936, the characters it lacks come back as "?"; the
  // surrogate pair of the emoji is one character.
  QCOMPARE(f.window->services().field_text(kFileBox), Text("/tmp/?" "?/?.png"));
}

void MainWindowTest::ImageDialogKeepsItsStateBetweenOpenings() {
  WindowFixture f;
  const QString folder = f.dir.filePath(QStringLiteral("pics"));
  QVERIFY(QDir().mkpath(folder));
  const QString picture = folder + QStringLiteral("/cat.png");
  const QString other = f.dir.path() + QStringLiteral("/dog.gif");
  const QString start_dir = QDir::currentPath();
  auto* file_box = f.control<QLineEdit>("编辑框文件");
  file_box->setText(QStringLiteral("typed"));

  // A cancelled first opening changes nothing.
  f.chooser.answers = {std::nullopt, picture, std::nullopt, other};
  f.window->handle_image_click();
  // A default OpenDialogSettings is the state before any choice; a cancel leaves it, the field and
  // the current directory as they were.
  QCOMPARE(f.chooser.openings.back(), OpenDialogSettings{});
  QCOMPARE(f.window->dialog_settings(), OpenDialogSettings{});
  QCOMPARE(file_box->text(), QStringLiteral("typed"));
  QCOMPARE(QDir::currentPath(), start_dir);

  // The next opening still lists all files; the choice fills the field and
  // moves the current directory to the file's folder.
  f.window->handle_image_click();
  QCOMPARE(f.chooser.openings.back(), OpenDialogSettings{});
  QCOMPARE(file_box->text(), picture);
  // Both sides go through canonicalPath, so the compare holds even when the temporary folder is
  // reached through a link.
  QCOMPARE(QDir(QDir::currentPath()).canonicalPath(), QDir(folder).canonicalPath());
  // After a choice the settings hold the image filter, the new current directory and the chosen
  // file, as settings_after_choice builds them.
  const OpenDialogSettings after_first{kImageFilter, QDir::currentPath(), picture};
  QCOMPARE(f.window->dialog_settings(), after_first);

  // Later openings filter images and start at the chosen file; a cancel keeps that.
  f.window->handle_image_click();
  // The third opening starts from after_first and is cancelled, so the settings and the field keep
  // the picture.
  QCOMPARE(f.chooser.openings.back(), after_first);
  QCOMPARE(f.window->dialog_settings(), after_first);
  QCOMPARE(file_box->text(), picture);

  // The fourth opening chooses a file in another folder, so the next opening's directory follows
  // it to the fixture's folder.
  f.window->handle_image_click();
  QCOMPARE(f.chooser.openings.back(), after_first);
  QCOMPARE(file_box->text(), other);
  QCOMPARE(f.window->dialog_settings().file_name, other);
  QCOMPARE(QDir(f.window->dialog_settings().initial_directory).canonicalPath(),
           QDir(f.dir.path()).canonicalPath());
  // Four clicks give four openings; a cancel counts as one too.
  QCOMPARE(f.chooser.openings.size(), size_t{4});
}

void MainWindowTest::StatusTextFillsTheMessagePane() {
  WindowFixture f;
  auto* bar = f.control<QStatusBar>("状态条1");
  // Status text goes to the message pane, the second of the bar's two labels.
  f.window->services().set_status_text(kLoginSucceeded);
  QCOMPARE(f.message(), QStringLiteral("登陆成功"));
  // Pane 0 keeps its text, and the bar still has its two panes.
  const QList<QLabel*> panes = bar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  QCOMPARE(panes.size(), 2);
  QStringList texts;
  for (QLabel* pane : panes) texts << pane->text();
  QVERIFY(texts.contains(QStringLiteral("状态：")));
}

void MainWindowTest::PasteIntoTheFileBoxTakesFilesAndImages() {
  WindowFixture f;
  QVERIFY(f.show());
  QLineEdit* file_box = f.box("编辑框文件");
  QLineEdit* site_box = f.box("编辑框网址");
  const QString pasted = f.dir.filePath(QStringLiteral("pasted"));
  // A 7 x 5 picture with one red pixel, so a saved file that lost or moved pixels fails the
  // comparison below.
  QImage picture(7, 5, QImage::Format_RGB32);
  picture.fill(QColor(10, 200, 30));
  picture.setPixelColor(3, 2, QColor(250, 0, 0));

  // Each case makes new QMimeData, because the clipboard takes ownership of the data given to
  // setMimeData.
  const auto image_alone = [&picture] {
    auto* data = new QMimeData;
    data->setImageData(picture);
    return data;
  };

  // kSavedImage cases expect a new PNG in the pasted folder; kText cases expect the box to hold
  // exactly the given text.
  enum class Expect { kSavedImage, kText };
  struct {
    const char* what;
    std::function<QMimeData*()> clipboard;
    QLineEdit* box;
    Expect expect;
    QString text;  // kText: the box's text afterwards
  } cases[] = {
      {"an image alone is saved and its path filled in", image_alone, file_box,
       Expect::kSavedImage, {}},
      {"a second image in the same second gets its own file", image_alone, file_box,
       Expect::kSavedImage, {}},
      {"copied files give the last file's path",
       [] {
         auto* data = new QMimeData;
         // The last path has a space and CJK letters, so the box must receive the local path, not
         // the encoded URL.
         data->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.png")),
                        QUrl::fromLocalFile(QStringLiteral("/tmp/照片 b.jpg"))});
         data->setText(QStringLiteral("/tmp/a.png\n/tmp/照片 b.jpg"));
         return data;
       },
       file_box, Expect::kText, QStringLiteral("/tmp/照片 b.jpg")},
      {"text pastes as text",
       [] {
         auto* data = new QMimeData;
         data->setText(QStringLiteral("typed.png"));
         return data;
       },
       file_box, Expect::kText, QStringLiteral("typed.png")},
      {"an image beside text pastes the text",
       [&] {
         auto* data = new QMimeData;
         // With text beside the image, the text is pasted and no file is saved; the file count at
         // the end confirms this.
         data->setImageData(picture);
         data->setText(QStringLiteral("caption"));
         return data;
       },
       file_box, Expect::kText, QStringLiteral("caption")},
      {"addresses that are not local files paste as text",
       [] {
         auto* data = new QMimeData;
         // A remote address is not a local file, so the paste takes the text.
         data->setUrls({QUrl(QStringLiteral("http://example.com/a.png"))});
         data->setText(QStringLiteral("http://example.com/a.png"));
         return data;
       },
       file_box, Expect::kText, QStringLiteral("http://example.com/a.png")},
      {"other boxes paste as always",
       [] {
         auto* data = new QMimeData;
         // The paste watch sits only on the file box, so the site box takes the text even with a
         // local file URL on the clipboard.
         data->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.png"))});
         data->setText(QStringLiteral("site text"));
         return data;
       },
       site_box, Expect::kText, QStringLiteral("site text")},
  };
  QStringList saved;
  for (const auto& c : cases) {
    QGuiApplication::clipboard()->setMimeData(c.clipboard());
    // Clearing first makes the box's text exactly what the paste put in.
    c.box->clear();
    c.box->setFocus();
    // Ctrl+V is sent as a key event, so the paste follows the same path as one made from the
    // keyboard.
    QTest::keyClick(c.box, Qt::Key_V, Qt::ControlModifier);
    if (c.expect == Expect::kText) {
      QVERIFY2(c.box->text() == c.text, c.what);
      continue;
    }
    const QString path = c.box->text();
    // The saved file must sit in the fixture folder's "pasted" folder, beside the settings file.
    QVERIFY2(QFileInfo(path).absolutePath() == QFileInfo(pasted).absoluteFilePath(), c.what);
    QVERIFY2(path.endsWith(QStringLiteral(".png")), c.what);
    // Each saved image needs a path of its own; a repeated path would mean the second paste
    // overwrote the first.
    QVERIFY2(!saved.contains(path), c.what);
    saved << path;
    QImage back(path, "PNG");
    QVERIFY2(!back.isNull(), c.what);
    // Converting to RGB32 puts both images in one format, so the comparison is of pixels alone.
    QVERIFY2(back.convertToFormat(QImage::Format_RGB32) == picture, c.what);
  }
  // Counting files catches a save made by a case that should only paste text: the two image cases
  // give exactly two files.
  QCOMPARE(QDir(pasted).entryList(QDir::Files).size(), saved.size());
}

}  // namespace quillon

// QTEST_MAIN supplies main with an application object, which the windows, the clipboard and the
// grabs need. The moc include builds the Q_OBJECT class defined in this file.
QTEST_MAIN(quillon::MainWindowTest)
#include "main_window_test.moc"
