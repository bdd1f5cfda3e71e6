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
// leaves an empty clipboard and the status text as it was. The message pane
// shows the upload as a run from start to end, with the POST's progress. The
// exchanges use request objects of the context's factory.
void upload_image(const WorkerContext& context);

}  // namespace quillon
