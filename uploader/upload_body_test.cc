#include "uploader/upload_body.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "text/primitives.h"
#include "uploader/testing/platform_files.h"
#include "uploader/testing/temp_dir.h"
#include "uploader/upload_form.h"

namespace quillon {
namespace {

using testing::read_file_bytes;
using testing::TempDir;
using testing::write_file_bytes;

const Bytes kImagePlaceholder{std::string_view("\xCD\xBC")};  // 图
const std::string kDelimiter = "------WebKitFormBoundaryWBNVTBKnAlTkF5H4";

TEST(FillUploadTemplate, ReplacesNameThenTicketThenExtension) {
  const struct {
    Text name;
    Text ticket;
    Text extension;
    std::string filename_line;
    std::string token;
    std::string type_line;
  } cases[] = {
      {Text("%61"), Text("T1"), Text("png"), "filename=\"%61\"", "T1", "Content-Type: image/png"},
      {Text(), Text(), Text(), "filename=\"\"", "", "Content-Type: image/"},
      // The extension step runs last, so a "png" inside the ticket is replaced too.
      {Text("%41"), Text("apngz"), Text("jpeg"), "filename=\"%41\"", "ajpegz",
       "Content-Type: image/jpeg"},
      // A ticket holding 文件 is not touched by the name step, which ran first.
      {Text("%42"), Text("\xCE\xC4\xBC\xFE"), Text("gif"), "filename=\"%42\"", "\xCE\xC4\xBC\xFE",
       "Content-Type: image/gif"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    const std::string filled = fill_upload_template(c.name, c.ticket, c.extension).str();
    EXPECT_NE(filled.find(c.filename_line + "\r\n" + c.type_line + "\r\n\r\n\xCD\xBC\r\n"),
              std::string::npos);
    EXPECT_NE(filled.find("name=\"token\"\r\n\r\n" + c.token + "\r\n"), std::string::npos);
    EXPECT_EQ(static_cast<std::int32_t>(filled.size()),
              382 - (4 + 4 + 3) + c.name.size() + static_cast<std::int32_t>(c.token.size()) +
                  c.extension.size());
  }
}

// Everything the source gives, asked for in pieces of n bytes: its bytes, or
// "failed" when a read gave -1. Bounded by the size it announced.
std::string read_all(UploadBody& body, std::size_t n) {
  std::string all;
  std::string piece(n, '\0');
  for (std::int64_t rounds = 0; rounds <= body.size() + 1; ++rounds) {
    const std::int64_t got = body.read(piece.data(), piece.size());
    if (got < 0) return "failed";
    if (got == 0) return all;
    all.append(piece.data(), static_cast<std::size_t>(got));
  }
  return "never ended";
}

TEST(UploadBodyPieces, CutsAtEveryImagePlaceholderLeftToRight) {
  const BodyPiece kImage{.image = true};
  const auto text = [](std::size_t offset, std::size_t length) {
    return BodyPiece{.image = false, .offset = offset, .length = length};
  };
  const struct {
    const char* label;
    std::string filled;
    std::vector<BodyPiece> pieces;
  } cases[] = {
      {"empty", "", {}},
      {"no placeholder", "abc", {text(0, 3)}},
      {"placeholder alone", "\xCD\xBC", {kImage}},
      {"in the middle", "ab\xCD\xBC" "c", {text(0, 2), kImage, text(4, 1)}},
      {"side by side", "\xCD\xBC\xCD\xBC", {kImage, kImage}},
      // CD CD BC: the match starts at the second CD.
      {"lead byte before", "\xCD\xCD\xBC", {text(0, 1), kImage}},
      // CD BC BC: the trail byte after a match is text.
      {"trail byte after", "\xCD\xBC\xBC", {kImage, text(2, 1)}},
      {"lone lead byte at the end", "a\xCD", {text(0, 2)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(upload_body_pieces(Bytes(c.filled)), c.pieces);
  }
}

// The streamed body must hold exactly the bytes replace_bytes gives, whatever
// the size of the pieces the send asks for.
TEST(UploadBody, StreamsTheBytesOfReplaceBytes) {
  const std::string with_placeholder = std::string("ab\xCD\xBC" "cd\xCD", 7);
  const struct {
    const char* label;
    Text ticket;
    Text extension;
    std::string image;
  } cases[] = {
      {"plain", Text("T"), Text("png"), std::string("\x89PNG\r\n\x1A\n\0\0\xFF", 11)},
      {"image holding the placeholder", Text("T"), Text("png"), with_placeholder},
      {"ticket holding the placeholder", Text("x\xCD\xBCy\xCD\xBC"), Text("png"), "IMG"},
      {"extension holding the placeholder", Text("T"), Text("\xCD\xBC"), "IMG"},
      {"placeholders side by side", Text("\xCD\xBC\xCD\xBC"), Text("\xCD"), "II"},
      {"empty file", Text("\xCD\xBC"), Text("png"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    write_file_bytes(dir.file("image"), c.image);
    const ImageFile image = ImageFile::open(dir.file("image"));
    EXPECT_EQ(image.size(), static_cast<std::int64_t>(c.image.size()));
    const Bytes filled = fill_upload_template(Text("%61"), c.ticket, c.extension);
    const std::string expected = replace_bytes(filled, kImagePlaceholder, Bytes(c.image)).str();
    UploadBody body(filled, image);
    EXPECT_FALSE(body.too_large());
    EXPECT_EQ(body.size(), static_cast<std::int64_t>(expected.size()));
    for (const std::size_t n : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
      SCOPED_TRACE(n);
      ASSERT_TRUE(body.rewind());
      EXPECT_EQ(read_all(body, n), expected);
      EXPECT_EQ(body.failure(), ImageFailure::kNone);
    }
    EXPECT_EQ(expected.substr(0, kDelimiter.size()), kDelimiter);
    EXPECT_EQ(expected.substr(expected.size() - 4), "F5H4");
  }
}

// A large file is read in many pieces, twice (the ticket holds the
// placeholder); the body must still be byte for byte the plain replacement,
// and a rewind in the middle starts it over.
TEST(UploadBody, LargeFileReadInPiecesMatchesReplaceBytes) {
  std::string image((40 << 20) + 3, '\0');
  std::uint32_t x = 12345;
  for (char& c : image) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  TempDir dir;
  write_file_bytes(dir.file("large"), image);
  const ImageFile file = ImageFile::open(dir.file("large"));
  const Bytes filled = fill_upload_template(Text("%61"), Text("\xCD\xBC"), Text("png"));
  UploadBody body(filled, file);
  ASSERT_EQ(body.size(), filled.size() - 4 + 2 * static_cast<std::int64_t>(image.size()));
  std::string start(3 << 20, '\0');
  ASSERT_EQ(body.read(start.data(), start.size()), static_cast<std::int64_t>(start.size()));
  ASSERT_TRUE(body.rewind());
  const std::string all = read_all(body, 512 * 1024);
  EXPECT_TRUE(all == replace_bytes(filled, kImagePlaceholder, Bytes(image)).str());
  EXPECT_EQ(all.substr(0, start.size()), start);
}

// A holder without a file (the upload refuses those before it gets here)
// makes an empty file part, never a read of something else.
TEST(UploadBody, ImageWithoutAFileGivesEmptyFilePart) {
  TempDir dir;
  const std::filesystem::path paths[] = {{}, dir.file("missing"), dir.path()};
  const Bytes filled = fill_upload_template(Text("%61"), Text("T"), Text("png"));
  for (const auto& path : paths) {
    SCOPED_TRACE(path.string());
    const ImageFile image = ImageFile::open(path);
    EXPECT_NE(image.failure(), ImageFailure::kNone);
    UploadBody body(filled, image);
    EXPECT_EQ(read_all(body, 100), replace_bytes(filled, kImagePlaceholder, Bytes()).str());
    EXPECT_EQ(body.failure(), ImageFailure::kNone);
  }
}

// A sparse file costs no disk; its length alone makes the body too large,
// counted for every place the image stands.
TEST(UploadBody, BodyBeyondTheLargestValueIsTooLarge) {
  TempDir dir;
  const struct {
    const char* label;
    std::int64_t file_size;
    Text ticket;
    bool too_large;
  } cases[] = {
      {"2.5 GiB", 5LL << 29, Text("T"), true},
      {"1.5 GiB once", 3LL << 29, Text("T"), false},
      {"1.5 GiB twice", 3LL << 29, Text("\xCD\xBC"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string name = dir.file("huge.png");
    { std::ofstream create(name, std::ios::binary | std::ios::trunc); }
    std::filesystem::resize_file(name, static_cast<std::uintmax_t>(c.file_size));
    const ImageFile image = ImageFile::open(name);
    ASSERT_EQ(image.size(), c.file_size);
    const Bytes filled = fill_upload_template(Text("%61"), c.ticket, Text("png"));
    const UploadBody body(filled, image);
    EXPECT_EQ(body.too_large(), c.too_large);
    const std::vector<BodyPiece> pieces = upload_body_pieces(filled);
    const std::int64_t places = std::count_if(pieces.begin(), pieces.end(),
                                              [](const BodyPiece& piece) { return piece.image; });
    EXPECT_EQ(body.size(), filled.size() - 2 * places + places * c.file_size);
  }
}

// The file changes between two reads of the send: the source fails (-1) with
// kChanged, and goes on failing; a rewind starts over but the file stays
// changed. Where the held image keeps writers out (Windows), appending and
// cutting are refused instead, and the send goes on to the end.
TEST(UploadBody, FileChangedWhileItIsSentFailsTheSource) {
  // Each change says whether it went through.
  using Change = bool (*)(const std::string&);
  const struct {
    const char* label;
    Change change;
    bool writes_data;
  } cases[] = {
      {"appended to",
       [](const std::string& name) {
         std::ofstream out(name, std::ios::binary | std::ios::app);
         return static_cast<bool>(out << "more" << std::flush);
       },
       true},
      {"cut short",
       [](const std::string& name) {
         std::error_code error;
         std::filesystem::resize_file(name, 1000, error);
         return !error;
       },
       true},
      {"rewritten in place", [](const std::string& name) { return testing::move_write_time_back(name); },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const std::string name = dir.file("image.png");
    write_file_bytes(name, std::string(256 * 1024, 'p'));
    const ImageFile image = ImageFile::open(name);
    UploadBody body(fill_upload_template(Text("%61"), Text("T"), Text("png")), image);
    std::string piece(64 * 1024, '\0');
    ASSERT_EQ(body.read(piece.data(), piece.size()), static_cast<std::int64_t>(piece.size()));
    const bool refused = c.writes_data && testing::held_image_refuses_writers();
    ASSERT_EQ(c.change(name), !refused);
    if (refused) {
      const std::string rest = read_all(body, piece.size());
      EXPECT_EQ(static_cast<std::int64_t>(piece.size() + rest.size()), body.size());
      EXPECT_EQ(body.failure(), ImageFailure::kNone);
      EXPECT_EQ(read_file_bytes(name), std::string(256 * 1024, 'p'));
      continue;
    }
    EXPECT_EQ(body.read(piece.data(), piece.size()), -1);
    EXPECT_EQ(body.failure(), ImageFailure::kChanged);
    EXPECT_EQ(body.read(piece.data(), piece.size()), -1);
    ASSERT_TRUE(body.rewind());
    EXPECT_EQ(body.failure(), ImageFailure::kNone);
    EXPECT_EQ(read_all(body, piece.size()), "failed");
    EXPECT_EQ(body.failure(), ImageFailure::kChanged);
  }
}

}  // namespace
}  // namespace quillon
