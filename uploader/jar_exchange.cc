#include "uploader/jar_exchange.h"

#include "uploader/cookie_jar.h"

namespace quillon {

WebReply exchange_replacing_jar(WebRequestOptions options) {
  options.cookies = nullptr;
  WebReply reply = web_request(options);
  if (reply.object_made) cookie_jar.set(reply.cookies);
  return reply;
}

// Sending the jar and merging into it "in place" would mean holding its lock
// for the whole exchange, so that a login or another upload would wait for this
// request's traffic. Instead the request sends a snapshot, web_request only
// harvests the reply's cookies (its own merge is off), and the harvest is merged
// into the jar's *current* text in one locked step. With nothing running
// concurrently the jar ends exactly as the in-place merge would leave it (the
// snapshot is the current text); with concurrent requests no update is lost,
// since every merge starts from what the others left, and a login that
// replaced the jar meanwhile keeps its cookies, merged with this reply's.
WebReply exchange_merging_jar(WebRequestOptions options) {
  Text snapshot = cookie_jar.get();
  options.cookies = &snapshot;
  options.auto_merge_cookies = false;
  WebReply reply = web_request(options);
  if (reply.object_made) cookie_jar.merge(reply.cookies);
  return reply;
}

}  // namespace quillon
