#include "uploader/notice_text.h"

#include <string>
#include <string_view>

namespace quillon {
namespace {

constexpr std::string_view kEllipsis = "\xA1\xAD";  // …

}  // namespace

Text notice_excerpt(const Text& text) {
  const std::string_view view = text.view();
  std::size_t at = 0;
  for (std::int32_t kept = 0; kept < kNoticeMaxCharacters && at < view.size(); ++kept) {
    // A lead byte takes the byte after it along; a lone lead byte at the end
    // stands alone.
    at += static_cast<unsigned char>(view[at]) >= 0x80 && at + 1 < view.size() ? 2 : 1;
  }
  if (at >= view.size()) return text;
  std::string cut(view.substr(0, at));
  cut += kEllipsis;
  return Text(std::move(cut));
}

}  // namespace quillon
