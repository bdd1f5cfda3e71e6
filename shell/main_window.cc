#include "shell/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLayout>
#include <QPalette>
#include <QScreen>
#include <QStatusBar>
#include <QWindow>

#include <algorithm>

#include "shell/control_skin.h"
#include "shell/file_drop_target.h"
#include "shell/qt_text.h"
#include "uploader/controls.h"
#include "shell/control_table.h"
#include "uploader/native_path.h"
#include "uploader/pasted_image.h"

namespace quillon {
namespace {

constexpr int kOuterWidth = kWindowOuterWidth;
constexpr int kOuterHeight = kWindowOuterHeight;
// The controls reach x = 400 and y = 258 in client coordinates.
constexpr int kControlsRight = 400;
constexpr int kControlsBottom = 258;
constexpr int kStatePaneWidth = kStatePaneRight;

QLineEdit* make_edit_box(QWidget* parent, const Text& name, const QRect& place) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(to_qstring(name));
  edit->setGeometry(place);
  edit->setFrame(true);
  edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Black on white; the selection is hidden while the box lacks the focus.
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, Qt::black);
  palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
  edit->setPalette(palette);
  return edit;
}

QLabel* make_label(QWidget* parent, const Text& name, const QString& text, const QRect& place) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(to_qstring(name));
  label->setGeometry(place);
  // Drawn without a background of its own: the window shows around the letters.
  label->setAutoFillBackground(false);
  label->setAttribute(Qt::WA_TranslucentBackground);
  return label;
}

QPushButton* make_button(QWidget* parent, const Text& name, const QString& text,
                         const QRect& place) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(to_qstring(name));
  button->setGeometry(place);
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

QRect to_rect(const ControlPlace& place) {
  return {place.left, place.top, place.width, place.height};
}

QString to_qstring(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

MainWindow::MainWindow(const MainWindowOptions& options, QWidget* parent)
    : QMainWindow(parent), options_(options), actions_(uploader_actions(options.settings_path)) {
  setWindowTitle(to_qstring(kWindowTitle));
  setWindowIcon(QIcon(QStringLiteral(":/quillon/icon.png")));
  // Title bar with system menu, minimise and close; no maximise.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // The button face colour, the usual dialog background.
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  setPalette(palette);
  setAutoFillBackground(true);

  build_controls();
  fit_to_frame();

  services_ = std::make_unique<QtWindowServices>(
      // The definition order, which the settings file follows.
      std::vector<QtWindowServices::EditBox>{{kPasswordBox, password_box_},
                                             {kAccountBox, account_box_},
                                             {kSiteBox, site_box_},
                                             {kFileBox, file_box_}},
      message_pane_);

  file_box_paste_ = std::make_unique<FileBoxPaste>(
      file_box_, *services_,
      QString::fromStdString(pasted_image_folder(native_path(options_.settings_path))));

  connect(login_button_, &QPushButton::clicked, this, &MainWindow::handle_login_click);
  connect(image_button_, &QPushButton::clicked, this, &MainWindow::handle_image_click);
  connect(upload_button_, &QPushButton::clicked, this, &MainWindow::handle_upload_click);

  handle_created();
}

void MainWindow::build_controls() {
  auto* client = new QWidget(this);
  setCentralWidget(client);

  for (const ControlDefinition& control : main_window_controls()) {
    const QRect place = to_rect(control.place);
    switch (control.kind) {
      case ControlKind::kTransparentLabel:
        make_label(client, control.name, to_qstring(control.start_text), place);
        break;
      case ControlKind::kEditBox: {
        QLineEdit* box = make_edit_box(client, control.name, place);
        if (control.name == kSiteBox) site_box_ = box;
        if (control.name == kAccountBox) account_box_ = box;
        if (control.name == kPasswordBox) password_box_ = box;
        if (control.name == kFileBox) file_box_ = box;
        if (control.password) {
          box->setEchoMode(QLineEdit::Password);
          // Qt draws the mask with its style's character; this makes it "*".
          // When an application style sheet is already in force, the box only
          // takes the new character from a style change after it has been
          // polished.
          box->setStyleSheet(QStringLiteral("lineedit-password-character: %1;")
                                 .arg(static_cast<int>(kPasswordMask)));
          box->ensurePolished();
          QEvent style_change(QEvent::StyleChange);
          QCoreApplication::sendEvent(box, &style_change);
        }
        break;
      }
      case ControlKind::kPushButton: {
        QPushButton* button = make_button(client, control.name, to_qstring(control.start_text), place);
        if (control.click == ClickAction::kLogIn) login_button_ = button;
        if (control.click == ClickAction::kChooseImage) image_button_ = button;
        if (control.click == ClickAction::kUpload) upload_button_ = button;
        break;
      }
    }
  }

  setTabOrder(site_box_, account_box_);
  setTabOrder(account_box_, password_box_);
  setTabOrder(password_box_, login_button_);
  setTabOrder(login_button_, file_box_);
  setTabOrder(file_box_, image_button_);
  setTabOrder(image_button_, upload_button_);

  auto* status = new QStatusBar(this);
  status->setObjectName(to_qstring(kStatusBar));
  status->setSizeGripEnabled(false);
  state_pane_ = new QLabel(to_qstring(kStatePaneText), status);
  message_pane_ = new QLabel(status);
  state_pane_->setFixedWidth(kStatePaneWidth);
  status->addWidget(state_pane_);
  status->addWidget(message_pane_, 1);
  setStatusBar(status);
}

void MainWindow::fit_to_frame() {
  const QRect outer = frameGeometry();
  const QRect inner = geometry();
  const QSize frame(outer.width() - inner.width(), outer.height() - inner.height());
  if (frame == fitted_frame_) return;
  fitted_frame_ = frame;
  // Without a reported frame (no window manager, offscreen) the client area
  // takes the outer size; it must always hold every control and the status bar.
  const int status_height = statusBar()->sizeHint().height();
  const QSize client(std::max(kOuterWidth - frame.width(), kControlsRight),
                     std::max(kOuterHeight - frame.height(), kControlsBottom + status_height));
  setFixedSize(client);
  const QScreen* where = screen();
  if (where == nullptr) return;
  const QRect area = where->geometry();
  move(area.x() + (area.width() - (client.width() + frame.width())) / 2,
       area.y() + (area.height() - (client.height() + frame.height())) / 2);
}

void MainWindow::fit_status_panes() {
  // Pane 0 ends 50 pixels from the bar's left edge: the bar's own left spacing
  // comes off its width once the bar's layout has placed it.
  QLayout* layout = statusBar()->layout();
  if (layout == nullptr) return;
  layout->activate();
  const int width = kStatePaneWidth - state_pane_->x();
  if (width > 0 && width != state_pane_->width()) {
    state_pane_->setFixedWidth(width);
    layout->activate();
  }
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  fit_to_frame();
  fit_status_panes();
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  // The window manager reports the frame after the window is mapped, which
  // moves the client area; fit once more when the frame has changed.
  fit_to_frame();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  emit closed();
}

void MainWindow::handle_created() {
  apply_control_skin();
  if (options_.drop_target != nullptr) {
    QtWindowServices* services = services_.get();
    options_.drop_target->attach(
        this, [services](const char16_t* path) { handle_file_dropped(*services, path); });
  }
  actions_->created(*services_);
}

void MainWindow::handle_login_click() {
  actions_->log_in_clicked(*services_);
}

void MainWindow::handle_upload_click() {
  actions_->upload_clicked(*services_);
}

void MainWindow::handle_image_click() {
  if (options_.file_chooser == nullptr) return;
  const std::optional<QString> chosen = options_.file_chooser->choose(this, dialog_settings_);
  if (!chosen) return;
  // The dialog leaves the process in the chosen file's folder, and the next
  // opening starts there.
  QDir::setCurrent(QFileInfo(*chosen).absolutePath());
  dialog_settings_ = settings_after_choice(dialog_settings_, *chosen, QDir::currentPath());
  file_box_->setText(dialog_settings_.file_name);
}

}  // namespace quillon
