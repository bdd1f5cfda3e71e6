#include "uploader/upload.h"

#include <string_view>
#include <utility>

#include "text/encoders.h"
#include "text/gzip.h"
#include "text/helpers.h"
#include "text/primitives.h"
#include "uploader/controls.h"
#include "uploader/failure_text.h"
#include "uploader/image_file.h"
#include "uploader/jar_exchange.h"
#include "uploader/notice_text.h"
#include "uploader/upload_body.h"
#include "uploader/upload_form.h"

namespace quillon {

#ifndef QUILLON_IMAGE_HOST_BASE
#error "QUILLON_IMAGE_HOST_BASE must be defined by the build"
#endif

const Text image_host_base{QUILLON_IMAGE_HOST_BASE};

namespace {

// Every failed upload ends here: the run leaves the message pane (which shows
// again what it showed before the upload, as a failure sets no status text),
// the clipboard is emptied, then the notice "上传失败，" + detail is shown.
// The clipboard is emptied before the notice: the notice may stay open while
// a later upload puts a good address there, which its closing must not wipe.
// The notice shows a bounded excerpt, cut here on the worker.
void report_failure(StatusActivity& activity, WindowServices& window, const Text& detail) {
  activity.end();
  window.set_clipboard_text(Text());
  window.show_notice(notice_excerpt(text_concat(kUploadFailed, detail)));
}

// The stored name in the decoded reply (UTF-8 text up to its first NUL),
// converted to code page 936; empty when a marker is missing. Searching the
// UTF-8 bytes finds what searching the whole converted text would: the markers
// are ASCII, and an ASCII byte stands for itself in both encodings (never part
// of a multibyte sequence, never taken into an invalid one). So only the name
// is converted, however large the reply.
Text stored_name_of(std::string_view reply) {
  constexpr std::string_view kLeft = "filename\":\"";
  const std::size_t at = reply.find(kLeft);
  if (at == std::string_view::npos) return {};
  const std::size_t begin = at + kLeft.size();
  const std::size_t end = reply.find('"', begin);
  if (end == std::string_view::npos) return {};
  return utf8_to_ansi(Text(reply.substr(begin, end - begin)));
}

// As much of the reply text, converted to code page 936, as a notice can
// show: a prefix that ends between two UTF-8 sequences converts to the start
// of the whole text, and every character comes from at most four bytes, so
// this prefix holds more characters than a notice shows.
Text reply_for_notice(std::string_view reply) {
  constexpr std::size_t kEnough = (static_cast<std::size_t>(kNoticeMaxCharacters) + 2) * 4;
  std::size_t n = reply.size();
  if (n > kEnough) {
    n = kEnough;
    // Step back over continuation bytes (10xxxxxx) to the start of a sequence.
    for (int i = 0; i < 3 && (static_cast<unsigned char>(reply[n]) & 0xC0) == 0x80; ++i) --n;
  }
  return utf8_to_ansi(Text(reply.substr(0, n)));
}

}  // namespace

void upload_image(const WorkerContext& context) {
  WindowServices& window = context.window;
  // The pane shows the upload from here to its end, with the POST's progress.
  StatusActivity activity(window, ActivityKind::kUpload);
  const Text path = window.field_text(kFileBox);
  const Text file_name = file_name_of_path(path);
  // The file is opened under the field's native path, so a name with
  // characters outside code page 936 opens the very file the field shows; the
  // body still names it by its code page 936 text. A file that cannot be sent
  // stops the upload before anything goes on the wire.
  const ImageFile image = ImageFile::open(window.field_native_path(kFileBox));
  if (image.failure() != ImageFailure::kNone) {
    return report_failure(activity, window, image_failure_reason(image.failure(), path));
  }

  const Text profile_url =
      text_concat(window.field_text(kSiteBox), Text("/profile.php?section=uploads&id=2"));
  const WebReply profile =
      exchange_merging_jar({.url = profile_url, .create_object = context.make_request_object});
  // Without the profile page there is no ticket to send: stop and say why.
  if (profile.failure != ExchangeFailure::kNone) {
    return report_failure(activity, window,
                          profile_request_failure_reason(profile.failure, profile_url));
  }
  const Text page = bytes_to_text(profile.body);
  const Text uploads_dir = text_between(page, Text("UserUploadsDir = '"), Text("'"));
  const Text upload_ticket = text_between(page, Text("Ticket = '"), Text("'"));

  Text extension = replace_pairs(path_extension(window.field_text(kFileBox)), Text("."), Text());
  if (text_equal(extension, Text("jpg"))) extension = Text("jpeg");
  const Text encoded_name = url_encode(file_name);

  // The body is read from the file while it is sent; one that would be too
  // large is refused here, before the upload's request.
  UploadBody body(fill_upload_template(encoded_name, upload_ticket, extension), image);
  if (body.too_large()) return report_failure(activity, window, kFileTooLargeReason);

  const Text upload_url = text_concat(window.field_text(kSiteBox), Text("/upload"));
  WebReply reply = exchange_merging_jar(
      {.url = upload_url,
       .method = 1,
       .extra_headers = upload_header_block,
       .no_redirect = true,
       .create_object = context.make_request_object,
       .post_source = &body,
       .on_progress = [&activity](std::int64_t sent, std::int64_t total) { activity.progress(sent, total); }});
  // A file that changed or could not be read while it was sent.
  if (body.failure() != ImageFailure::kNone) {
    return report_failure(activity, window, image_failure_reason(body.failure(), path));
  }
  // No reply to the POST: say which request failed and why.
  if (reply.failure != ExchangeFailure::kNone) {
    return report_failure(activity, window, upload_request_failure_reason(reply.failure, upload_url));
  }
  // The raw reply goes once it is decoded.
  const Bytes decoded = decode_gzip_body(std::exchange(reply.body, Bytes()));
  const std::string_view reply_text = decoded.view().substr(0, decoded.view().find('\0'));
  const Text stored_name = stored_name_of(reply_text);
  if (stored_name.empty()) return report_failure(activity, window, reply_for_notice(reply_text));

  window.set_status_text(kUploadSucceeded);
  window.set_clipboard_text(text_concat(image_host_base, uploads_dir, Text("/"), stored_name));
}

}  // namespace quillon
