// What the navigator does with the element a move found: links are
// activated, buttons highlighted, fields focused and then edited, and the
// pointer leaves the old element for the new one in event order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/testing/core_fixture.h"
#include "core/layout/testing/geometry_harness.h"
#include "core/pages/spatial/spatial_highlighter.h"

namespace {

// A null element gives an empty string, and an element without an id gives "#" and its type
// number, so a log line still tells which kind of element was meant. Ids are narrowed one unit at
// a time, which suits the ASCII ids of the test page.
std::string IdOf(const MarkupNode* element) {
  std::string out;
  for (const uni_char* id = element ? element->GetIdValue() : nullptr; id && *id; ++id) {
    out += static_cast<char>(*id);
  }
  return out.empty() && element ? "#" + std::to_string(element->Type()) : out;
}

// Records the calls whose order the tests compare and leaves the others silent. Activating,
// highlighting and focusing also move navigation to the element, so later calls of the highlighter
// see the result of earlier ones.
class TargetLog : public SpatialHighlightTarget {
 public:
  MarkupNode* GetNavigationElement() override { return navigation; }
  MarkupNode* GetPointerElement() override { return pointer; }
  void TakeFocusForHighlight() override {}
  int32_t GetControlInputType(MarkupNode* element) override {
    return element->Type() == HTML_ELEMENT_INPUT ? element->GetInputType() : 0;
  }
  Status ActivateElement(MarkupNode* element, bool) override {
    log.push_back("activate " + IdOf(element));
    navigation = element;
    return STATUS_OK;
  }
  Status HighlightControl(MarkupNode* element, bool) override {
    log.push_back("highlight " + IdOf(element));
    navigation = element;
    return STATUS_OK;
  }
  void FocusControl(MarkupNode* element) override {
    log.push_back("focus " + IdOf(element));
    navigation = element;
  }
  void SetHighlightElement(MarkupNode*) override {}
  Status SetHighlightedAttribute(MarkupNode* element, bool on) override {
    log.push_back(std::string(on ? "mark " : "unmark ") + IdOf(element));
    return STATUS_OK;
  }
  void SetNavigationFocus() override {}
  Status ScrollIntoViewCentred(MarkupNode*) override { return STATUS_OK; }
  Status Dispatch(MarkupNode* element, int32_t event, MarkupNode* related, int32_t x,
                  int32_t y) override {
    log.push_back("event " + std::to_string(event) + " " + IdOf(element) + " related " +
                  (related ? IdOf(related) : "-") + " at " + std::to_string(x) + "," +
                  std::to_string(y));
    // The event is logged before the failure is returned, so a failing dispatch still shows in the
    // log. The default of -1 matches none of the event numbers expected below.
    return event == failing_event ? STATUS_NO_MEMORY : STATUS_OK;
  }
  Status SetPointerElement(MarkupNode* element) override {
    pointer = element;
    return STATUS_OK;
  }
  Status InvokeInputAction(int32_t action, int32_t mode) override {
    log.push_back("action " + std::to_string(action) + " mode " + std::to_string(mode));
    return STATUS_OK;
  }
  void RecordErrorCondition(Status status) override { recorded.push_back(status); }

  MarkupNode* navigation = nullptr;
  MarkupNode* pointer = nullptr;
  int32_t failing_event = -1;
  std::vector<std::string> log;
  std::vector<Status> recorded;
};

// Inputs, selects and text areas have form objects, as the forms layer
// gives them.
class ControlFacts : public MarkupElementFacts {
 public:
  bool HasControlObject(MarkupNode* element) override {
    const int32_t type = element->Type();
    return type == HTML_ELEMENT_INPUT || type == HTML_ELEMENT_SELECT ||
           type == HTML_ELEMENT_TEXTAREA;
  }
};

class SpatialHighlightTest : public CoreFixture {
 protected:
  // The harness is made only once the modules are installed and the core is initialised. A failed
  // ASSERT here also keeps the test body from running with a null harness_.
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(modules_.Install(), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    harness_ = std::make_unique<geometry_testing::GeometryHarness>();
    ASSERT_TRUE(harness_->Load("<html><body><a id=a href='/x'><b id=b>bold</b></a>"
                               "<input id=field><input id=go type=submit>"
                               "<div id=menu onclick='f()'>menu</div></body></html>",
                               800))
        << harness_->Error();
  }
  // The harness must go before the core does. Left to the member's destructor, it would outlive
  // CoreFixture::TearDown.
  void TearDown() override {
    harness_.reset();
    CoreFixture::TearDown();
  }
  MarkupNode* E(const char* id) { return harness_->ElementById(id); }

  geometry_testing::GeometryModules modules_;
  std::unique_ptr<geometry_testing::GeometryHarness> harness_;
  ControlFacts facts_;
};

using Log = std::vector<std::string>;

// Both inputs have control objects by ControlFacts, so that answer alone cannot separate them:
// "go" is expected to be highlighted and "field" to be focused and marked. The link and the div
// with a click handler have none and are activated.
TEST_F(SpatialHighlightTest, EachKindOfElementIsTakenItsOwnWay) {
  struct Row {
    const char* id;
    Log expected;
  } rows[] = {
      {"a", {"activate a"}},
      {"menu", {"activate menu"}},
      {"go", {"highlight go"}},
      {"field", {"focus field", "mark field"}},
  };
  for (const Row& row : rows) {
    // A fresh target and highlighter for each row keep one row's log and activated form element
    // out of the next.
    TargetLog target;
    SpatialHighlighter highlighter(&facts_, false);
    EXPECT_EQ(highlighter.HighlightElement(&target, E(row.id), false, {}), STATUS_OK);
    EXPECT_EQ(target.log, row.expected) << row.id;
  }
}

TEST_F(SpatialHighlightTest, TheNavigationElementIsOnlyActivatedAgainAsAFormElement) {
  TargetLog target;
  target.navigation = E("field");
  SpatialHighlighter highlighter(&facts_, false);
  EXPECT_EQ(highlighter.HighlightElement(&target, E("field"), true, {}), STATUS_OK);
  EXPECT_EQ(target.log, (Log{"focus field", "mark field"}));
  // The field it activated starts editing; a button never does.
  target.log.clear();
  // This needs the highlighter that took the field above, because activatedFormElement is kept
  // there. The log shows the whole edit step: focus again, one input action, then the mark is
  // taken off.
  EXPECT_EQ(highlighter.BeginEditing(&target, E("field")), 1);
  EXPECT_EQ(target.log, (Log{"focus field", "action 95 mode 4", "unmark field"}));
  EXPECT_EQ(highlighter.BeginEditing(&target, E("go")), 0);
  EXPECT_EQ(highlighter.activatedFormElement, nullptr);
}

TEST_F(SpatialHighlightTest, ThePointerLeavesTheOldElementAndEntersTheNewOneInOrder) {
  TargetLog target;
  target.navigation = E("menu");
  target.pointer = E("menu");
  SpatialHighlighter highlighter(&facts_, false);
  // All four events carry the left and top of the given rectangle, 10,20. The old element is told
  // that the pointer goes to "a", the element highlighted, although "b" inside it receives the
  // entering events.
  ASSERT_EQ(highlighter.HighlightElement(&target, E("a"), true, NavRect{10, 20, 50, 40}),
            STATUS_OK);
  // The new element's innermost first child takes the pointer.
  EXPECT_EQ(target.log, (Log{"activate a", "event 28 menu related - at 10,20",
                             "event 12 menu related a at 10,20", "event 11 b related menu at 10,20",
                             "event 10 b related menu at 10,20"}));
  // The pointer element and the navigation element differ from here on: the pointer is on "b"
  // while "a" was activated.
  EXPECT_EQ(target.pointer, E("b"));
  // A failing dispatch is recorded and stops the rest.
  TargetLog failing;
  failing.navigation = failing.pointer = E("menu");
  failing.failing_event = SPATIAL_EVENT_MOUSEOUT;
  // The same status is both returned and recorded, once. The pointer stays on "menu" because
  // SetPointerElement is not reached after the failure.
  EXPECT_EQ(highlighter.HighlightElement(&failing, E("a"), true, {}), STATUS_NO_MEMORY);
  EXPECT_EQ(failing.recorded, (std::vector<Status>{STATUS_NO_MEMORY}));
  EXPECT_EQ(failing.pointer, E("menu"));
}

}  // namespace
