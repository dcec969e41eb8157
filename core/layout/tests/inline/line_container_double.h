// A line container that records what inline boxes ask of it, one line of
// text per call, and answers as the test sets it.
#pragma once

#include <string>
#include <vector>

#include "core/layout/inline/inline_line_container.h"
#include "core/style/testing/fixed_style_document_view.h"

namespace layout_test {

// Plays both sides of the line interface: it is the resolver that finds a line container, and it
// is the container found. Calls such as AddInlineBox append their name and numbers to one list of
// strings, so a test can compare the whole sequence in order, while queries such as LineHasContent
// just return a public field and leave no entry. The fields are set by the test before the box
// runs, and a call told to fail is still logged. The translations are live state: moves add up,
// and a saved pair is read back later.
class RecordingLineContainer : public InlineLineContainer, public InlineLineResolver {
 public:
  RecordingLineContainer() { InlineLineResolver::Install(this); }
  // Leaves no resolver installed, not the one from before, so two doubles must not overlap in
  // lifetime.
  ~RecordingLineContainer() override { InlineLineResolver::Install(nullptr); }

  InlineLineContainer* GetLineContainer(CascadeNode*) override { return present ? this : nullptr; }

  // The position is written even when the call reports failure, so only the return value tells the
  // two apart.
  bool GetLinePosition(CascadeNode*, LayoutContext*, int32_t* position) override {
    Log("GetLinePosition");
    *position = line_position;
    return !fail_position;
  }
  bool AddUnbreakableWidth(MarkupNode*, int32_t width, int32_t top_extra, int32_t bottom_extra,
                           int32_t negative_margin) override {
    Log("AddUnbreakableWidth " + std::to_string(width) + " " + std::to_string(top_extra) + " " +
        std::to_string(bottom_extra) + " " + std::to_string(negative_margin));
    return !fail_width;
  }
  int32_t AddInlineBox(MarkupNode*, const InlineBoxPlacement& box) override {
    // A box 50 wide with margins 2 and 3, height 20, ascent 15 and descent 5 is logged as
    // "AddInlineBox 50 2 3 20 15 5".
    Log("AddInlineBox " + std::to_string(box.width) + " " + std::to_string(box.margin_left) + " " +
        std::to_string(box.margin_right) + " " + std::to_string(box.height) + " " +
        std::to_string(box.ascent) + " " + std::to_string(box.descent));
    return inline_box_answer;
  }
  bool BreakLine(LayoutContext*, MarkupNode*) override {
    Log("BreakLine");
    return !fail_break;
  }
  bool PushDirection(LayoutContext*, bool right_to_left, bool override) override {
    // The flags print as 0 or 1: right to left without override gives "PushDirection 1 0".
    Log("PushDirection " + std::to_string(right_to_left) + " " + std::to_string(override));
    return true;
  }
  bool PopDirection(LayoutContext*) override {
    Log("PopDirection");
    return true;
  }
  bool LineHasContent() override { return has_content; }
  void AllowBreakAfter(MarkupNode*) override { Log("AllowBreakAfter"); }
  void SetElementPosition(MarkupNode*, int32_t position) override {
    Log("SetElementPosition " + std::to_string(position));
  }
  int32_t LayOutChildren(CascadeNode*, LayoutContext*, MarkupNode* stop, int32_t limit) override {
    // INT32_MIN means no limit and is logged as a word: no stop and no limit gives "LayOutChildren
    // open", a stop element with limit 40 gives "LayOutChildren stop 40".
    Log(std::string("LayOutChildren ") + (stop ? "stop " : "") +
        (limit == INT32_MIN ? "open" : std::to_string(limit)));
    return children_answer;
  }
  int32_t GetLineContentWidth() override { return line_content_width; }
  int32_t GetNarrowElementLimit() override { return narrow_limit; }
  void MoveOrigin(int32_t dx, int32_t dy) override {
    Log("MoveOrigin " + std::to_string(dx) + " " + std::to_string(dy));
    // Kept as a running sum, so a box that moves the origin and moves it back ends at the starting
    // translation.
    view_x += dx;
    view_y += dy;
  }
  void GetSavedTranslation(int32_t* x, int32_t* y) override {
    *x = saved_x;
    *y = saved_y;
  }
  void SetSavedTranslation(int32_t x, int32_t y) override {
    Log("SetSavedTranslation " + std::to_string(x) + " " + std::to_string(y));
    // Saving does not touch the view translation; the two pairs change independently.
    saved_x = x;
    saved_y = y;
  }
  void GetViewTranslation(int32_t* x, int32_t* y) override {
    *x = view_x;
    *y = view_y;
  }
  const StyleDocumentView* GetView() override { return &view; }

  void Log(std::string call) { calls.push_back(std::move(call)); }

  FixedStyleDocumentView view;
  std::vector<std::string> calls;
  bool present = true;
  bool fail_position = false;
  bool fail_width = false;
  bool fail_break = false;
  bool has_content = true;
  int32_t line_position = 0;
  int32_t inline_box_answer = INLINE_BOX_PLACED;
  int32_t children_answer = 1;
  int32_t line_content_width = 0;
  int32_t narrow_limit = 0;
  int32_t view_x = 0;
  int32_t view_y = 0;
  int32_t saved_x = 0;
  int32_t saved_y = 0;
};

}  // namespace layout_test
