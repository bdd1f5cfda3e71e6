#include "shell/open_dialog_state.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon {
namespace {

std::string narrow(std::u16string_view text) {
  std::string out;
  for (char16_t unit : text) out += unit < 0x80 ? static_cast<char>(unit) : '#';
  return out;
}

TEST(SettingsAfterChoice, FirstChoiceSetsFilterDirectoryAndFileName) {
  const DialogSettings first;
  const DialogSettings after = settings_after_choice(first, u"C:\\p\\q\\a.png", u"C:\\p\\q");
  EXPECT_EQ(after, (DialogSettings{std::u16string(kImageFilterText), u"C:\\p\\q", u"C:\\p\\q\\a.png"}));
  // A later choice moves both the directory and the starting file name.
  const DialogSettings again = settings_after_choice(after, u"D:\\r\\b.gif", u"D:\\r");
  EXPECT_EQ(again, (DialogSettings{std::u16string(kImageFilterText), u"D:\\r", u"D:\\r\\b.gif"}));
}

TEST(SettingsAfterChoice, DirectoryMustFitTheBufferInCodePage936) {
  // Each of these Chinese characters takes two bytes in code page 936: 129 of
  // them and one ASCII letter fill 259 bytes, leaving room for the NUL.
  const std::u16string chinese_129(129, u'图');
  const struct {
    std::u16string directory;
    std::u16string expect;
  } cases[] = {
      {u"", u""},                                        // could not be read
      {std::u16string(259, u'a'), std::u16string(259, u'a')},  // fits with its NUL
      {std::u16string(260, u'a'), u""},                  // one byte too many
      {chinese_129 + u"a", chinese_129 + u"a"},
      {chinese_129 + u"图", u""},                        // 260 bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory.size());
    const DialogSettings after = settings_after_choice({}, u"x.png", c.directory);
    EXPECT_EQ(after.initial_directory, c.expect);
    EXPECT_EQ(after.file_name, u"x.png");
    EXPECT_EQ(after.filter, kImageFilterText);
  }
}

TEST(FilterPairs, SplitsDescriptionsAndPatterns) {
  const struct {
    std::u16string_view filter;
    std::vector<FilterPair> expect;
  } cases[] = {
      {u"", {}},
      {kImageFilterText, {{u"图像文件", u"*.jpg;*.png;*.bmp;*.jpeg;*.gif"}}},
      {u"A|*.a|B|*.b;*.c", {{u"A", u"*.a"}, {u"B", u"*.b;*.c"}}},
      {u"A|*.a||", {{u"A", u"*.a"}}},
      {u"A|*.a||B|*.b", {{u"A", u"*.a"}}},  // an empty part ends the list
      {u"A|", {}},                          // a description without patterns
      {u"A", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.filter));
    EXPECT_EQ(filter_pairs(c.filter), c.expect);
  }
}

TEST(SystemFilter, BarsBecomeNulsEndingInTwo) {
  using namespace std::string_literals;
  const struct {
    std::u16string_view filter;
    std::u16string expect;
  } cases[] = {
      {u"", u""},
      {u"A|*.a", u"A\0*.a\0\0"s},
      {u"A|*.a||", u"A\0*.a\0\0"s},  // already closed: nothing appended
      {u"A|*.a|B|*.b", u"A\0*.a\0B\0*.b\0\0"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.filter));
    EXPECT_EQ(system_filter(c.filter), c.expect);
  }
}

}  // namespace
}  // namespace quillon
