#include "uploader/login.h"

#include "text/primitives.h"
#include "uploader/controls.h"
#include "uploader/failure_text.h"
#include "uploader/jar_exchange.h"
#include "uploader/settings_file.h"

namespace quillon {
namespace {

constexpr std::int32_t kNewSettingsFileSize = 10240;

}  // namespace

void log_in(const WorkerContext& context, const std::optional<Text>& settings_path) {
  WindowServices& window = context.window;
  const Text url = text_concat(window.field_text(kSiteBox), Text("/login.php?action=in"));
  const Text account = window.field_text(kAccountBox);
  const Text password = window.field_text(kPasswordBox);
  // Account and password go in unescaped, exactly as typed.
  const Text form = text_concat(Text("form_sent=1&redirect_url=&req_username="), account,
                                Text("&req_password="), password, Text("&login=Login"));

  // The pane shows "登陆中…" while the request runs; the final status text is
  // set before the run ends, so the pane goes straight from one to the other.
  StatusActivity activity(window, ActivityKind::kLogin);
  const WebReply reply = exchange_replacing_jar({.url = url,
                                                 .method = 1,
                                                 .post_text = form,
                                                 .no_redirect = true,
                                                 .create_object = context.make_request_object});
  if (reply.failure != ExchangeFailure::kNone) {
    // No reply at all: say why, not just that it failed.
    window.set_status_text(text_concat(kLoginFailedBecause, exchange_failure_reason(reply.failure, url)));
    return;
  }
  const Text reply_text = bytes_to_text(reply.body);
  if (find_text(reply_text, Text("Logged in successfully"), 1, false) == -1) {
    window.set_status_text(kLoginFailed);
    return;
  }
  window.set_status_text(kLoginSucceeded);
  activity.end();
  const Text path = settings_path ? *settings_path : settings_file();
  if (!is_existing_file(path)) create_sized_file(path, kNewSettingsFileSize);
  save_edit_boxes(window, path);
}

}  // namespace quillon
