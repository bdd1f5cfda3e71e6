#include "uploader/upload_body.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "text/primitives.h"
#include "uploader/upload_form.h"

namespace quillon {
namespace {

const Text kNamePlaceholder{"\xCE\xC4\xBC\xFE"};    // 文件
const Text kTicketPlaceholder{"\xC3\xD8\xD4\xBF"};  // 秘钥
const Text kTypePlaceholder{"png"};
constexpr char kImageFirst = '\xCD';  // 图 is CD BC
constexpr char kImageSecond = '\xBC';
constexpr std::size_t kPlaceholderSize = 2;

}  // namespace

Bytes fill_upload_template(const Text& encoded_name, const Text& ticket, const Text& extension) {
  Text filled = replace_text(upload_form_template, kNamePlaceholder, encoded_name, false);
  filled = replace_text(filled, kTicketPlaceholder, ticket, false);
  filled = replace_text(filled, kTypePlaceholder, extension, false);
  return text_to_bytes(filled);
}

std::vector<BodyPiece> upload_body_pieces(const Bytes& filled) {
  const std::string_view data = filled.view();
  std::vector<BodyPiece> pieces;
  std::size_t from = 0;
  const auto add_text = [&](std::size_t end) {
    if (end > from) pieces.push_back({.image = false, .offset = from, .length = end - from});
  };
  for (std::size_t i = 0; i + 1 < data.size();) {
    if (data[i] == kImageFirst && data[i + 1] == kImageSecond) {
      add_text(i);
      pieces.push_back({.image = true});
      i += kPlaceholderSize;
      from = i;
    } else {
      ++i;
    }
  }
  add_text(data.size());
  return pieces;
}

UploadBody::UploadBody(Bytes filled, const ImageFile& image)
    : filled_(std::move(filled)), image_(image), pieces_(upload_body_pieces(filled_)) {
  // The exact size in 64 bits: the template is below 2 GiB and so is the
  // number of places, so no sum or product of them can wrap.
  std::int64_t images = 0;
  std::int64_t text = 0;
  for (const BodyPiece& piece : pieces_) {
    if (piece.image) {
      ++images;
    } else {
      text += static_cast<std::int64_t>(piece.length);
    }
  }
  size_ = text + images * image_.size();
  too_large_ = size_ > kMaxValueSize;
}

std::int64_t UploadBody::fail(ImageFailure failure) {
  failure_ = failure;
  return -1;
}

std::int64_t UploadBody::read(char* dest, std::size_t n) {
  if (failure_ != ImageFailure::kNone) return -1;
  std::size_t given = 0;
  bool read_image = false;
  while (given < n && piece_ < pieces_.size()) {
    const BodyPiece& piece = pieces_[piece_];
    const std::int64_t length =
        piece.image ? image_.size() : static_cast<std::int64_t>(piece.length);
    const std::int64_t want = std::min<std::int64_t>(length - within_, static_cast<std::int64_t>(n - given));
    if (want > 0 && piece.image) {
      // One read of the file a round; a partial read is fine, the loop asks
      // for the rest.
      const std::int64_t got = image_.read_at(within_, dest + given, want);
      if (got < 0) return fail(ImageFailure::kUnreadable);
      if (got == 0) return fail(ImageFailure::kChanged);  // shorter than at opening
      read_image = true;
      given += static_cast<std::size_t>(got);
      within_ += got;
    } else if (want > 0) {
      std::memcpy(dest + given, filled_.view().data() + piece.offset + within_,
                  static_cast<std::size_t>(want));
      given += static_cast<std::size_t>(want);
      within_ += want;
    }
    if (within_ == length) {
      ++piece_;
      within_ = 0;
    }
  }
  // Every piece of the file that went out must be of the file as it was
  // opened: one that grew, shrank or was rewritten since would be sent torn.
  if (read_image && !image_.unchanged()) return fail(ImageFailure::kChanged);
  return static_cast<std::int64_t>(given);
}

bool UploadBody::rewind() {
  piece_ = 0;
  within_ = 0;
  failure_ = ImageFailure::kNone;
  return true;
}

}  // namespace quillon
