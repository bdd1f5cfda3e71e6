// Uploading the image named in the file field.
#pragma once

#include "text/values.h"
#include "uploader/worker_context.h"

namespace quillon {

// Base address of the image host (scheme and host, no trailing slash), fixed at
// build time.
extern const Text image_host_base;

// Fetches the profile page for the upload directory and ticket, posts the file
// as multipart/form-data (read from the file while it is sent), and on success
// puts image_host_base + directory + "/" + stored name on the clipboard and
// reports it in the status bar; on failure shows a notice "上传失败，..." and
// leaves an empty clipboard and the status text as it was. A request that gets
// no reply stops the upload with a notice naming it and the reason
// ("上传失败，获取个人资料页失败：无法连接到 127.0.0.1:8080（连接被拒绝）",
// "上传失败，发送图片失败：..."); a reply without a stored name gives
// "上传失败，" and the reply text. The message pane shows the upload as a run
// from start to end, with the POST's progress. The exchanges use request
// objects of the context's factory.
void upload_image(const WorkerContext& context);

}  // namespace quillon
