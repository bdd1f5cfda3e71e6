/*
 * Reads HTTP/1.1 requests off a byte stream for the test servers. A buffer with a read position
 * collects raw bytes through fill; read_head takes everything up to the blank line and parses it,
 * and read_body then consumes the chunked or counted body the head announces. Bodies are kept only
 * up to a limit while the rest is still read and dropped, so the stream stays at the next request.
 * Each read returns false when the stream ends early, a limit is passed or the framing is
 * malformed.
 */
#include "http/testing/request_reader.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "text/ascii.h"

namespace quillon::testing::detail {
namespace {

// Each fill asks the stream for up to this many bytes.
constexpr std::size_t kReadPiece = 256 * 1024;
// Caps chunk-size and trailer lines, so a stream without CRLF cannot grow the buffer without end.
constexpr std::size_t kMaxLine = 64 * 1024;

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Parses a whole decimal or hexadecimal number; false on anything else.
bool parse_number(std::string_view s, int base, std::uint64_t& value) {
  if (s.empty()) return false;
  // Overflow and stray characters both fail, e.g. "1a" in base 16 gives 26 but "1g" fails.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

// Compares each blank-trimmed, comma-separated item without regard to ASCII case, so "gzip,
// Chunked" lists "chunked".
bool header_lists_token(std::string_view value, std::string_view token) {
  while (!value.empty()) {
    std::size_t comma = value.find(',');
    std::string_view item = trim_blanks(value.substr(0, comma));
    if (equals_ignore_ascii_case(item, token)) return true;
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return false;
}

// An empty method or target, as two adjacent spaces give, is rejected; header names are kept as
// sent, values trimmed.
bool parse_request_head(std::string_view head, ReceivedRequest& request) {
  std::size_t line_end = head.find("\r\n");
  if (line_end == std::string_view::npos) return false;
  std::string_view line = head.substr(0, line_end);
  std::size_t sp1 = line.find(' ');
  if (sp1 == std::string_view::npos || sp1 == 0) return false;
  std::size_t sp2 = line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || sp2 == sp1 + 1) return false;
  if (line.substr(sp2 + 1).substr(0, 5) != "HTTP/") return false;
  request.method = std::string(line.substr(0, sp1));
  request.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));

  request.headers.clear();
  std::string_view rest = head.substr(line_end + 2);
  while (!rest.empty()) {
    std::size_t end = rest.find("\r\n");
    std::string_view header = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    if (header.empty()) break;
    std::size_t colon = header.find(':');
    if (colon == std::string_view::npos) continue;  // not a header line; ignored
    request.headers.emplace_back(std::string(header.substr(0, colon)),
                                 std::string(trim_blanks(header.substr(colon + 1))));
  }
  return true;
}

bool RequestReader::fill() {
  // Drop what has been used before growing, so the buffer stays small.
  if (pos_ > 0 && pos_ >= buffer_.size() / 2) {
    // Compacting only past half keeps the bytes moved no more than the bytes dropped.
    buffer_.erase(0, pos_);
    pos_ = 0;
  }
  std::size_t old_size = buffer_.size();
  buffer_.resize(old_size + kReadPiece);
  std::size_t n = stream_.read(buffer_.data() + old_size, kReadPiece);
  // A read of 0 marks the end of the stream and makes fill report false.
  buffer_.resize(old_size + n);
  return n > 0;
}

bool RequestReader::read_head(ReceivedRequest& request) {
  std::size_t scanned = pos_;
  for (;;) {
    std::size_t end = buffer_.find("\r\n\r\n", scanned);
    if (end != std::string::npos) {
      request.head.assign(buffer_, pos_, end + 4 - pos_);
      pos_ = end + 4;
      return parse_request_head(request.head, request);
    }
    if (buffer_.size() - pos_ > kMaxHeadSize) return false;
    // Rescan the last three bytes: the blank line may straddle two reads.
    std::size_t before = buffer_.size() - pos_;
    if (!fill()) return false;
    // Computed after fill, which may move pos_; with 10 bytes pending before, scanning resumes at
    // pos_ + 7.
    scanned = pos_ + (before >= 3 ? before - 3 : 0);
  }
}

bool RequestReader::read_line(std::string& line, std::size_t max) {
  std::size_t scanned = pos_;
  for (;;) {
    std::size_t end = buffer_.find("\r\n", scanned);
    if (end != std::string::npos) {
      line.assign(buffer_, pos_, end - pos_);
      pos_ = end + 2;
      return true;
    }
    if (buffer_.size() - pos_ > max) return false;
    std::size_t before = buffer_.size() - pos_;
    if (!fill()) return false;
    scanned = pos_ + (before >= 1 ? before - 1 : 0);
  }
}

bool RequestReader::read_counted(std::uint64_t count, std::string& body, std::size_t keep_limit) {
  while (count > 0) {
    // Everything buffered is used, so the buffer is emptied rather than grown.
    if (pos_ == buffer_.size()) {
      buffer_.clear();
      pos_ = 0;
      if (!fill()) return false;
    }
    std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer_.size() - pos_));
    // Bytes past keep_limit are consumed but not stored.
    if (body.size() < keep_limit) {
      std::size_t keep = std::min(take, keep_limit - body.size());
      body.append(buffer_, pos_, keep);
    }
    pos_ += take;
    count -= take;
  }
  return true;
}

bool RequestReader::read_chunked(std::string& body, std::size_t keep_limit) {
  std::string line;
  for (;;) {
    if (!read_line(line, kMaxLine)) return false;
    // Chunk extensions after ';' are dropped; "1F" reads as 31 bytes.
    std::string_view size_text = trim_blanks(std::string_view(line).substr(0, line.find(';')));
    std::uint64_t size = 0;
    if (!parse_number(size_text, 16, size)) return false;
    if (size == 0) break;
    if (!read_counted(size, body, keep_limit)) return false;
    // Each chunk's data must end with CRLF.
    if (!read_line(line, kMaxLine) || !line.empty()) return false;
  }
  // Trailer lines up to the blank line are read and dropped.
  for (int i = 0; i < 1000; ++i) {
    if (!read_line(line, kMaxLine)) return false;
    if (line.empty()) return true;
  }
  return false;
}

bool RequestReader::read_body(ReceivedRequest& request, std::size_t keep_limit) {
  request.body.clear();
  for (const auto& [name, value] : request.headers) {
    // Chunked coding takes precedence over any Content-Length.
    if (equals_ignore_ascii_case(name, "Transfer-Encoding") && header_lists_token(value, "chunked")) {
      return read_chunked(request.body, keep_limit);
    }
  }
  std::string length = request.header("Content-Length");
  // No Content-Length means an empty body.
  if (length.empty()) return true;
  std::uint64_t count = 0;
  if (!parse_number(length, 10, count)) return false;
  // Reserves only when the whole body will be kept, so a huge announced length allocates nothing
  // up front.
  if (keep_limit > 0 && count <= keep_limit) request.body.reserve(static_cast<std::size_t>(count));
  return read_counted(count, request.body, keep_limit);
}

}  // namespace quillon::testing::detail
