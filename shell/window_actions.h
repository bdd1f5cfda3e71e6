// What the main window's handlers do beyond the window itself: the work that
// is the same whatever toolkit draws the window. The window calls these from
// its created event and its buttons' clicks, on the user-interface thread.
#pragma once

#include <memory>

#include "text/values.h"
#include "uploader/window_services.h"

namespace quillon {

class WindowActions {
 public:
  virtual ~WindowActions() = default;
  // The window and its controls exist (last step of handle_created).
  virtual void created(WindowServices& window) = 0;
  // A click on 按钮login.
  virtual void log_in_clicked(WindowServices& window) = 0;
  // A click on 按钮1.
  virtual void upload_clicked(WindowServices& window) = 0;
};

// The program's actions: created loads the edit boxes from settings_path,
// a click on 登陆 starts a worker that logs in (saving the boxes to
// settings_path after a success), a click on 上传 starts a worker that uploads
// the file of 编辑框文件. Neither click checks for a worker already running.
std::unique_ptr<WindowActions> uploader_actions(const Text& settings_path);

}  // namespace quillon
