// Reads a range of an open image file in pieces, for the image file's tests.
#pragma once

#include <algorithm>
#include <cstdint>

#include "uploader/image_file.h"

namespace quillon::testing {

// Reads exactly n bytes from offset into dest in pieces: kChanged when the
// file ends early, kUnreadable when a read fails, kNone otherwise. It does not
// check the file's stamp; callers check unchanged() when they are done.
inline ImageFailure read_image_range(const ImageFile& image, std::int64_t offset, char* dest,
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

}  // namespace quillon::testing
