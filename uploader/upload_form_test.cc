/*
 * Checks that the upload form template and the upload header block equal, byte for byte, texts
 * rebuilt here line by line with join_lines. It also checks that the form's placeholders sit at
 * fixed offsets, so the later replacement steps find them where expected.
 */
#include "uploader/upload_form.h"

#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

namespace quillon {
namespace {

const std::string kDelimiter = "------WebKitFormBoundaryWBNVTBKnAlTkF5H4";

// Puts CR LF only between lines, never after the last, which matches how both constants end. An
// empty list gives an empty string.
std::string join_lines(std::initializer_list<std::string> lines) {
  std::string out;
  bool first = true;
  for (const std::string& line : lines) {
    if (!first) out += "\r\n";
    out += line;
    first = false;
  }
  return out;
}

TEST(UploadTemplates, AreByteExact) {
  const std::string form = join_lines({
      kDelimiter,
      "Content-Disposition: form-data; name=\"method\"",
      "",
      "upload.userfile",
      kDelimiter,
      "Content-Disposition: form-data; name=\"token\"",
      "",
      "\xC3\xD8\xD4\xBF",
      kDelimiter,
      "Content-Disposition: form-data; name=\"files[]\"; filename=\"\xCE\xC4\xBC\xFE\"",
      "Content-Type: image/png",
      "",
      "\xCD\xBC",
      kDelimiter,
  });
  // The ticket placeholder's offset of 198 is the sum of the lines before it, each with its CR LF:
  // delimiter 42, method header 47, blank 2, upload.userfile 17, delimiter 42, token header 46,
  // blank 2.
  EXPECT_EQ(upload_form_template.size(), 382);
  EXPECT_EQ(upload_form_template.str(), form);
  // The placeholders where they belong: 秘钥, 文件 and 图.
  EXPECT_EQ(upload_form_template.str().substr(198, 4), "\xC3\xD8\xD4\xBF");
  EXPECT_EQ(upload_form_template.str().substr(304, 4), "\xCE\xC4\xBC\xFE");
  EXPECT_EQ(upload_form_template.str().substr(338, 2), "\xCD\xBC");
  EXPECT_EQ(upload_form_template.str().substr(0, 6), "------");
  // Offset 378 leaves the last four of the 382 bytes, so the template ends on the bare delimiter,
  // with no closing "--" and no CR LF.
  EXPECT_EQ(upload_form_template.str().substr(378), "F5H4");

  const std::string headers = join_lines({
      "Accept: */*",
      "Accept-Encoding: gzip, deflate",
      "Accept-Language: zh-CN,zh;q=0.9,en;q=0.8,en-GB;q=0.7,en-US;q=0.6",
      "Content-Type: multipart/form-data; boundary=----WebKitFormBoundaryWBNVTBKnAlTkF5H4",
      "Proxy-Connection: keep-alive",
      "User-Agent: Mozilla/5.0 (Linux; Android 6.0; Nexus 5 Build/MRA58N) AppleWebKit/537.36 "
      "(KHTML, like Gecko) Chrome/102.0.5005.40 Mobile Safari/537.36 Edg/102.0.1245.12",
      "X-Requested-With: XMLHttpRequest",
  });
  EXPECT_EQ(upload_header_block.size(), 424);
  EXPECT_EQ(upload_header_block.str(), headers);
}

}  // namespace
}  // namespace quillon
