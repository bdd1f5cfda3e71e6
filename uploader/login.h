// Signing in to the forum.
#pragma once

#include <optional>

#include "text/values.h"
#include "uploader/worker_context.h"

namespace quillon {

// Posts the account and password from the window to the site's login page
// (through request objects of the context's factory), showing the run in the
// message pane ("登陆中…") while the request goes on; replaces cookie_jar with
// the reply's cookies and reports "登陆成功" or "登陆失败" in the status bar,
// or "登陆失败：" and the reason when the exchange got no reply (for example
// "登陆失败：无法连接到 127.0.0.1:8080（连接被拒绝）"); after a success saves
// the edit boxes to settings_path (settings_file() when not given).
void log_in(const WorkerContext& context, const std::optional<Text>& settings_path = std::nullopt);

}  // namespace quillon
