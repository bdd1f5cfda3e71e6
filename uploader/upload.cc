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

// The clipboard is emptied before the notice is shown: the notice may stay
// open while a later upload puts a good address there, which its closing must
// not wipe. The notice shows a bounded excerpt, cut here on the worker.
void report_failure(WindowServices& window, const Text& detail) {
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
  const Text path = window.field_text(kFileBox);
  const Text file_name = file_name_of_path(path);
  // The file is opened under the field's native path, so a name with
  // characters outside code page 936 opens the very file the field shows; the
  // body still names it by its code page 936 text. A file that cannot be sent
  // stops the upload before anything goes on the wire.
  const ImageFile image = ImageFile::open(window.field_native_path(kFileBox));
  if (image.failure() != ImageFailure::kNone) {
    return report_failure(window, image_failure_reason(image.failure(), path));
  }

  const Text profile_url =
      text_concat(window.field_text(kSiteBox), Text("/profile.php?section=uploads&id=2"));
  const Text page =
      bytes_to_text(exchange_merging_jar({.url = profile_url, .create_object = context.make_request_object}).body);
  const Text uploads_dir = text_between(page, Text("UserUploadsDir = '"), Text("'"));
  const Text upload_ticket = text_between(page, Text("Ticket = '"), Text("'"));

  Text extension = replace_pairs(path_extension(window.field_text(kFileBox)), Text("."), Text());
  if (text_equal(extension, Text("jpg"))) extension = Text("jpeg");
  const Text encoded_name = url_encode(file_name);

  UploadBody built =
      build_upload_body(fill_upload_template(encoded_name, upload_ticket, extension), image);
  // A body that cannot be made is refused here: the upload is not sent.
  switch (built.failure) {
    case BodyFailure::kNone:
      break;
    case BodyFailure::kTooLarge:
      return report_failure(window, kFileTooLargeReason);
    case BodyFailure::kOutOfMemory:
      return report_failure(window, kOutOfMemoryReason);
    case BodyFailure::kFileChanged:
      return report_failure(window, image_failure_reason(ImageFailure::kChanged, path));
    case BodyFailure::kFileUnreadable:
      return report_failure(window, image_failure_reason(ImageFailure::kUnreadable, path));
  }

  const Text upload_url = text_concat(window.field_text(kSiteBox), Text("/upload"));
  // The body moves into the request without a copy and is freed with it.
  WebReply reply = exchange_merging_jar({.url = upload_url,
                                         .method = 1,
                                         .extra_headers = upload_header_block,
                                         .no_redirect = true,
                                         .post_bytes = std::move(built.body),
                                         .create_object = context.make_request_object});
  // The raw reply goes once it is decoded.
  const Bytes decoded = decode_gzip_body(std::exchange(reply.body, Bytes()));
  const std::string_view reply_text = decoded.view().substr(0, decoded.view().find('\0'));
  const Text stored_name = stored_name_of(reply_text);
  if (stored_name.empty()) return report_failure(window, reply_for_notice(reply_text));

  window.set_status_text(kUploadSucceeded);
  window.set_clipboard_text(text_concat(image_host_base, uploads_dir, Text("/"), stored_name));
}

}  // namespace quillon
