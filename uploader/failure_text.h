// The plain-word reasons that follow "上传失败，" when an upload cannot be made
// and "登陆失败：" when a login's exchange fails, in code page 936.
#pragma once

#include "http/exchange_failure.h"
#include "text/values.h"
#include "uploader/image_file.h"

namespace quillon {

// Why the image file at path (as the file field shows it) cannot be sent, for
// example "无法读取文件：/p/a.png（文件不存在）" or "文件在读取时被修改：/p/a.png".
// Empty for ImageFailure::kNone.
Text image_failure_reason(ImageFailure failure, const Text& path);

// "文件太大": the body would exceed the largest value.
extern const Text kFileTooLargeReason;

// The host and port that url names, as "host:port": "127.0.0.1:8080",
// "[::1]:443". The port is the URL's own, else 80 for http (also for a URL
// without a scheme, as the request object then assumes http) and 443 for
// https; another scheme without a port gives the host alone. A user name and
// password before "@" are left out. Empty when the URL names no host
// ("/login.php", "http:///x"). Double-byte characters are kept whole: a trail
// byte that looks like "@", "[" or "]" separates nothing.
Text url_host_port(const Text& url);

// Why an exchange with url ended without a reply, as a short phrase that names
// the URL's host and port where it helps, for example
// "无法连接到 127.0.0.1:8080（连接被拒绝）" or "等待 forum.example.org:443 的应答超时";
// "服务器" stands in for a URL without a host. Empty for ExchangeFailure::kNone.
Text exchange_failure_reason(ExchangeFailure failure, const Text& url);

// The reason in a failed upload's notice when its profile page request ended
// without a reply: "获取个人资料页失败：" + exchange_failure_reason. Empty for
// kNone.
Text profile_request_failure_reason(ExchangeFailure failure, const Text& url);
// The same for the upload's POST: "发送图片失败：" + exchange_failure_reason.
Text upload_request_failure_reason(ExchangeFailure failure, const Text& url);

}  // namespace quillon
