/*
 * Builds the program's WindowActions, which send login and upload work to worker threads through
 * the window's services.
 */
#include "shell/window_actions.h"

#include "uploader/login.h"
#include "uploader/settings_file.h"
#include "uploader/upload.h"

namespace quillon {
namespace {

class UploaderActions : public WindowActions {
 public:
  explicit UploaderActions(const Text& settings_path) : settings_path_(settings_path) {}

  void created(WindowServices& window) override { load_edit_boxes(window, settings_path_); }

  void log_in_clicked(WindowServices& window) override {
    // The path is copied into a local so the lambda holds its own value without capturing this.
    const Text settings_path = settings_path_;
    window.start_worker([&window, settings_path] { log_in(window, settings_path); });
  }

  void upload_clicked(WindowServices& window) override {
    window.start_worker([&window] { upload_image(window); });
  }

 private:
  Text settings_path_;
};

}  // namespace

std::unique_ptr<WindowActions> uploader_actions(const Text& settings_path) {
  return std::make_unique<UploaderActions>(settings_path);
}

}  // namespace quillon
