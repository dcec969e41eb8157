// A page the window lays out in another mode keeps what the user gave it:
// the highlighted field and its typed text, the found text's selection and
// the inline frame with its loaded page; nginx serves the pages.
#include <gtest/gtest.h>

#include <string>

#include "core/doctree/nodes/markup_node.h"
#include "core/forms/field_value.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/interactive/interactive_document.h"
#include "core/pages/interactive/window_find.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/pages/testing/window_pages_fixture.h"

namespace {

// Gives a page user state and checks that it survives a change of layout mode. The page has a text
// field and an inline frame; the test types into the field, focuses it and selects a word by
// searching, then sets mode 1 and after it mode 0. The page and inner document pointers are taken
// before the first switch, so the later checks can tell the same objects from rebuilt ones.
std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html><html><head><title>" + title + "</title></head><body>" + body +
         "</body></html>";
}

class LayoutModeStateTest : public WindowPagesFixture {
 protected:
  // Narrows unit by unit from a zeroed buffer of 64, so it suits short ASCII selections such as
  // "owl".
  static std::string Selected(PageDocument* page) {
    uni_char buffer[64] = {};
    page->CopySelectedText(buffer, 64);
    const std::u16string wide(buffer);
    return std::string(wide.begin(), wide.end());
  }
};

TEST_F(LayoutModeStateTest, APageLaidOutInAnotherModeKeepsFocusSelectionTypedTextAndFrames) {
  ASSERT_TRUE(
      Serve({{"page.html", Page("page",
                                "<p>the owl sleeps</p><form><input id=name value=first></form>"
                                "<iframe id=f src=inner.html width=100 height=50></iframe>")},
             {"inner.html", Page("inner", "<p>inside</p>")}}))
      << nginx_.Error();
  Open("/page.html");
  PageDocument* page = manager_->CurrentPage();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return page->IsAllLoaded(); }));
  ASSERT_EQ(page->Reflow(true, false, false), 0);
  FrameNode* frames = page->GetInlineFrameRoot();
  FrameNode* frame = frames ? frames->FirstChildFrame() : nullptr;
  ASSERT_NE(frame, nullptr);
  PageDocument* inner = frame->GetPageDocument();
  ASSERT_NE(inner, nullptr);
  ASSERT_NE(inner->GetRootElement(), nullptr);

  MarkupNode* name = ById(page, u"name");
  ASSERT_NE(name, nullptr);
  ASSERT_EQ(FieldValue::Of(name)->SetText(name, u"typed"), STATUS_OK);
  // Marks the text as the user's own change, not a value the markup gave.
  FieldValue::Of(name)->SetFlags(FieldValue::FLAG_CHANGED | FieldValue::FLAG_CHANGED_BY_USER, true);
  InteractiveDocument* interactive = page->GetInteractive()->Document();
  interactive->SetNavigationElement(name, false);
  PageFindOptions options;
  options.wrap = false;
  ASSERT_EQ(WindowFind::FindText(window_, u"owl", 3, options, nullptr, nullptr), FIND_FOUND);
  ASSERT_EQ(Selected(page), "owl");

  // Mode 0 comes second, so its pass checks state that has already been through one switch.
  for (const int32_t mode : {1, 0}) {
    SCOPED_TRACE(mode);
    window_->SetLayoutMode(mode);
    ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
    ASSERT_EQ(manager_->CurrentPage(), page);
    EXPECT_EQ(page->GetLayoutMode(), mode);
    // The same tree or one built again: the state is the user's either way.
    EXPECT_EQ(TextOf(page, u"name"), "typed");
    // The field is looked up again by id, since the pointer taken before the switch may belong to
    // a replaced tree.
    EXPECT_EQ(page->GetInteractive()->Document()->GetKeyboardTarget(), ById(page, u"name"));
    EXPECT_EQ(Selected(page), "owl");
    ASSERT_NE(page->GetInlineFrameRoot(), nullptr);
    FrameNode* after = page->GetInlineFrameRoot()->FirstChildFrame();
    ASSERT_NE(after, nullptr);
    // The frame node may be a new one; the document it holds must be the very one loaded before.
    EXPECT_EQ(after->GetPageDocument(), inner);
    EXPECT_NE(inner->GetRootElement(), nullptr);
  }
  nginx_.Stop();
}

}  // namespace
