// The fixed texts of the upload request: the multipart form with its
// placeholders, and the extra header lines that go with it. Both are code page
// 936 Texts, lines joined by CR LF with none after the last.
#pragma once

#include "text/values.h"

namespace quillon {

// The multipart body's template (382 bytes): placeholders 秘钥 (C3 D8 D4 BF)
// for the ticket, 文件 (CE C4 BC FE) for the encoded file name, png for the
// extension and 图 (CD BC) for the image bytes; a fixed boundary, and no
// closing "--" after the last delimiter line.
extern const Text upload_form_template;
// The upload request's extra header lines (424 bytes); web_request adds the
// Referer line itself.
extern const Text upload_header_block;

}  // namespace quillon
