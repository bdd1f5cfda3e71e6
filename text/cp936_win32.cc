// Conversions between code page 936 or UTF-8 and UTF-16, through the system's
// own tables (MultiByteToWideChar / WideCharToMultiByte, flags 0). Characters
// that code page 936 cannot hold come out as the system's default character
// "?"; invalid UTF-8 becomes U+FFFD. The calls keep no state, so every thread
// may convert at once.
#include <windows.h>

#include <climits>
#include <string>

#include "text/encoders.h"
#include "text/primitives.h"

namespace quillon {

namespace {

bool supported(std::int32_t code_page) {
  return code_page == kCodePage936 || code_page == kCodePageUtf8;
}

}  // namespace

Bytes multibyte_to_utf16(const Bytes& data, std::int32_t code_page) {
  const std::string_view in = data.view().substr(0, data.view().find('\0'));
  if (in.empty() || !supported(code_page)) return {};
  if (in.size() >= static_cast<std::size_t>(INT_MAX)) return {};
  const auto cp = static_cast<UINT>(code_page);
  const int n = static_cast<int>(in.size());
  // The bytes are converted with their count and the zero unit is added here,
  // rather than converting the terminator along (length -1): Wine takes a NUL
  // that follows an unfinished UTF-8 sequence into the sequence and gives no
  // terminator back.
  const int m = MultiByteToWideChar(cp, 0, in.data(), n, nullptr, 0);
  if (m <= 0 || (static_cast<std::int64_t>(m) + 1) * 2 > kMaxValueSize) return {};
  // m code units and the terminating zero unit, little-endian as on every
  // Windows machine, which is how Bytes holds UTF-16.
  std::string out(static_cast<std::size_t>(m + 1) * 2, '\0');
  if (MultiByteToWideChar(cp, 0, in.data(), n, reinterpret_cast<wchar_t*>(out.data()), m) != m) {
    return {};
  }
  return Bytes(std::move(out));
}

Bytes utf16_to_multibyte(const Bytes& units, std::int32_t code_page) {
  if (!supported(code_page)) return {};
  const auto* p = reinterpret_cast<const unsigned char*>(units.data());
  const std::size_t bytes = units.view().size();
  // Code units up to the first zero unit; an odd last byte is the low half of
  // a unit whose high half is zero.
  std::wstring in;
  in.reserve((bytes + 1) / 2);
  for (std::size_t i = 0; i < bytes; i += 2) {
    const unsigned lo = p[i];
    const unsigned hi = i + 1 < bytes ? p[i + 1] : 0;
    const auto u = static_cast<wchar_t>(lo | (hi << 8));
    if (u == 0) break;
    in.push_back(u);
  }
  if (in.empty() || in.size() >= static_cast<std::size_t>(INT_MAX)) return {};
  const auto cp = static_cast<UINT>(code_page);
  // Converted with their count, like the other direction; no unit is zero.
  const int n = static_cast<int>(in.size());
  const int k = WideCharToMultiByte(cp, 0, in.data(), n, nullptr, 0, nullptr, nullptr);
  if (k <= 0 || k > kMaxValueSize) return {};
  std::string out(static_cast<std::size_t>(k), '\0');
  if (WideCharToMultiByte(cp, 0, in.data(), n, out.data(), k, nullptr, nullptr) != k) return {};
  return Bytes(std::move(out));
}

}  // namespace quillon
