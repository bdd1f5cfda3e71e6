// The two ways the login and the upload run web_request against cookie_jar.
#pragma once

#include "http/web_request.h"
#include "text/values.h"

namespace quillon {

// web_request with the reply's cookies replacing cookie_jar's text (the login):
// the jar changes only when the exchange ran, not when no request object could
// be made. Any cookies in options are replaced.
WebReply exchange_replacing_jar(WebRequestOptions options);

// web_request that sends cookie_jar's text and merges the reply's cookies back
// into it (each request of the upload), without holding the jar while on the
// wire. Any cookies or auto_merge_cookies in options are replaced.
WebReply exchange_merging_jar(WebRequestOptions options);

}  // namespace quillon
