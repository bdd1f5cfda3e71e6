// Why an HTTP exchange ended without a whole reply, as the request object and
// web_request report it. Callers turn it into words for the user.
#pragma once

namespace quillon {

enum class ExchangeFailure {
  kNone,                // a whole reply arrived (whatever its status)
  kNoRequestObject,     // no request object could be made; nothing was sent
  kCannotResolve,       // the host name (or the proxy's) could not be resolved
  kConnectionRefused,   // the host refused the connection
  kCannotConnect,       // no connection for another reason (unreachable, no answer to connect)
  kTimedOut,            // no whole reply within the time-out, or sending stalled
  kTlsFailed,           // the TLS handshake failed
  kConnectionClosed,    // the server closed or reset the connection before the reply was whole
  kReplyTooLarge,       // the reply passed the body or header ceiling
  kBodyUnreadable,      // the request body's source failed while it was sent
  kOther,               // anything else (a malformed reply, too many redirects, no memory)
};

}  // namespace quillon
