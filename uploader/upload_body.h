// The multipart body of an upload: the form template filled in, with the image
// file standing wherever the template's image placeholder stood, read from the
// file piece by piece while the request is sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "http/body_source.h"
#include "text/values.h"
#include "uploader/image_file.h"

namespace quillon {

// upload_form_template with every "文件" replaced by the encoded name, then
// every "秘钥" by the ticket, then every "png" by the extension (replace_text:
// case-sensitive, character-aware, inserted text never rescanned), as bytes.
Bytes fill_upload_template(const Text& encoded_name, const Text& ticket, const Text& extension);

// One piece of a body: a run of the filled template's bytes, or the image.
struct BodyPiece {
  bool image = false;
  std::size_t offset = 0;  // of a text piece, in the filled template
  std::size_t length = 0;  // of a text piece
  bool operator==(const BodyPiece&) const = default;
};

// The filled template cut at every occurrence of the bytes CD BC ("图"), found
// left to right without overlap as replace_bytes finds them (also inside the
// ticket or the extension): text pieces, never empty, with an image piece
// wherever CD BC stood. Without CD BC, one text piece (none for an empty
// template).
std::vector<BodyPiece> upload_body_pieces(const Bytes& filled);

// The body as a BodySource: the same bytes as replace_bytes(filled, "图",
// whole file), never held whole in memory. Text pieces come from the filled
// template it keeps; the image is read from the file with ordinary reads as
// the send asks for it, once for every place it stands. image must outlive the
// body; a holder without a file counts as 0 bytes. Used from one thread.
class UploadBody : public BodySource {
 public:
  UploadBody(Bytes filled, const ImageFile& image);

  // True when the body would exceed kMaxValueSize; such a body is not to be
  // sent (size() is still its exact length).
  bool too_large() const { return too_large_; }
  std::int64_t size() const override { return size_; }
  // Up to n bytes from the current position. -1 once the image came up short
  // (a read gave 0 before its end), a read failed, or the file's length or
  // modification time differs from when it was opened; failure() then says
  // which, and every later read gives -1 until rewind().
  std::int64_t read(char* dest, std::size_t n) override;
  // Back to the first byte; clears a failure. Always possible.
  bool rewind() override;
  // kChanged (short read or changed file) or kUnreadable (a read failed) after
  // a read gave -1 for the image; kNone otherwise.
  ImageFailure failure() const { return failure_; }

 private:
  std::int64_t fail(ImageFailure failure);

  Bytes filled_;
  const ImageFile& image_;
  std::vector<BodyPiece> pieces_;
  std::int64_t size_ = 0;
  bool too_large_ = false;
  std::size_t piece_ = 0;     // the piece the next byte comes from
  std::int64_t within_ = 0;   // bytes of that piece already given
  ImageFailure failure_ = ImageFailure::kNone;
};

}  // namespace quillon
