// A request body that is read piece by piece while it is sent, so that it
// never has to be held in memory whole, and the progress report of a send.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace quillon {

class BodySource {
 public:
  virtual ~BodySource() = default;

  // The number of bytes the body holds; known before sending begins, sent as
  // Content-Length, and not to change while the send lasts.
  virtual std::int64_t size() const = 0;
  // Fills dest with up to n bytes from the current position and moves on;
  // returns the count given, 0 at the end, -1 when the source failed (a file
  // that changed or could not be read). A source that fails, or ends before
  // size() bytes, ends the exchange with ExchangeFailure::kBodyUnreadable.
  virtual std::int64_t read(char* dest, std::size_t n) = 0;
  // Goes back to the first byte, for a body that must be sent again (a
  // redirect or an authentication round); false when that is not possible.
  virtual bool rewind() = 0;
};

// Told how many bytes of the request body have left this machine (sent) out of
// how many (total). Called on the thread that runs the exchange.
using ProgressCallback = std::function<void(std::int64_t sent, std::int64_t total)>;

}  // namespace quillon
