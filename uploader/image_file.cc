#include "uploader/image_file.h"

#include <algorithm>

namespace quillon {

ImageFailure read_image_range(const ImageFile& image, std::int64_t offset, char* dest,
                              std::int64_t n) {
  // Pieces stay below 1 GiB, which every platform reads in one call.
  constexpr std::int64_t kMaxPiece = 1 << 30;
  for (std::int64_t done = 0; done < n;) {
    const std::int64_t got =
        image.read_at(offset + done, dest + done, std::min(n - done, kMaxPiece));
    if (got < 0) return ImageFailure::kUnreadable;
    if (got == 0) return ImageFailure::kChanged;  // shorter than it was at opening
    done += got;
  }
  return ImageFailure::kNone;
}

}  // namespace quillon
