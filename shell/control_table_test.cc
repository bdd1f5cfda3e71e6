/*
 * Checks the control table with GoogleTest: names are unique, controls do not overlap and stay
 * within bounds, the edit-box order is fixed with exactly one password box, each button has its
 * action and caption, unknown names are not found, and the centring arithmetic is right.
 */
#include "shell/control_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "uploader/controls.h"

namespace quillon {
namespace {

// Rectangles are half-open, so touching edges do not count: a control ending at left 46 and one
// starting at 46 give 46 < 46, false.
bool overlap(const ControlPlace& a, const ControlPlace& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

TEST(ControlTable, NamesAreUniqueAndControlsDoNotOverlap) {
  const auto controls = main_window_controls();
  std::set<std::string> names;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    SCOPED_TRACE(controls[i].name.str());
    // insert returns false in .second for a name already seen, which catches duplicates.
    EXPECT_TRUE(names.insert(controls[i].name.str()).second);
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      EXPECT_FALSE(overlap(controls[i].place, controls[j].place)) << controls[j].name.str();
    }
    // Everything sits inside the client area left by the frame, above the
    // status bar.
    EXPECT_LE(controls[i].place.left + controls[i].place.width, 400);
    // The upload button ends at 6+394 = 400 and 194+64 = 258, so it meets both bounds with no room
    // to spare.
    EXPECT_LE(controls[i].place.top + controls[i].place.height, 258);
  }
}

TEST(ControlTable, EditBoxesInDefinitionOrderWithOnePasswordBox) {
  const auto order = edit_box_definition_order();
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order[0], kPasswordBox);
  EXPECT_EQ(order[1], kAccountBox);
  EXPECT_EQ(order[2], kSiteBox);
  EXPECT_EQ(order[3], kFileBox);
  int edit_boxes = 0;
  for (const ControlDefinition& control : main_window_controls()) {
    if (control.kind != ControlKind::kEditBox) {
      EXPECT_FALSE(control.password);
      continue;
    }
    ++edit_boxes;
    EXPECT_TRUE(control.start_text.empty());
    // Only the edit box named kPasswordBox may have password set.
    EXPECT_EQ(control.password, control.name == kPasswordBox);
  }
  EXPECT_EQ(edit_boxes, 4);
  for (const Text& name : order) {
    const ControlDefinition* control = find_control(name);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->kind, ControlKind::kEditBox);
  }
}

TEST(ControlTable, EachButtonRunsItsOwnAction) {
  const struct {
    Text name;
    ClickAction click;
    std::u16string_view caption;
  } cases[] = {
      {kLoginButton, ClickAction::kLogIn, u"登陆"},
      {kImageButton, ClickAction::kChooseImage, u"图像"},
      {kUploadButton, ClickAction::kUpload, u"上传"},
  };
  int buttons = 0;
  for (const ControlDefinition& control : main_window_controls()) {
    if (control.kind == ControlKind::kPushButton) {
      ++buttons;
    } else {
      // Labels and edit boxes must carry kNone, so a click action appears only on the three
      // buttons.
      EXPECT_EQ(control.click, ClickAction::kNone);
    }
  }
  EXPECT_EQ(buttons, 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.str());
    const ControlDefinition* control = find_control(c.name);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->kind, ControlKind::kPushButton);
    EXPECT_EQ(control->click, c.click);
    EXPECT_EQ(control->start_text, c.caption);
  }
}

TEST(ControlTable, UnknownNamesAndTheStatusBarAreNotInTheTable) {
  EXPECT_EQ(find_control(Text("nothing")), nullptr);
  EXPECT_EQ(find_control(Text()), nullptr);
  // The status bar has a control name but no table entry, so looking it up gives null.
  EXPECT_EQ(find_control(kStatusBar), nullptr);
}

TEST(CentredOrigin, HalvesTheRoomLeftByIntegerDivision) {
  const struct {
    int width, height;
    WindowOrigin expect;
  } cases[] = {
      {1024, 768, {304, 225}},
      {1920, 1080, {752, 381}},
      {416, 319, {0, 0}},  // one pixel of room rounds down
      {415, 318, {0, 0}},
      {400, 300, {-7, -9}},  // a smaller screen: truncated toward zero
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(centred_origin(c.width, c.height), c.expect);
  }
}

}  // namespace
}  // namespace quillon
