// Activating, highlighting and clicking elements of a laid-out page, and
// scrolling to the element a fragment names: what the document is asked to
// do, in order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/pages/interactive/element_activation.h"
#include "core/pages/testing/laid_out_page_fixture.h"

namespace {

// Gives "-" for a null element as well as for a missing or empty id, so a log entry still shows
// that some element was passed. Each character is cast to char, which keeps ASCII ids intact.
std::string IdOf(const MarkupNode* element) {
  std::string out;
  for (const uni_char* id = element ? element->GetIdValue() : nullptr; id && *id; ++id) {
    out += static_cast<char>(*id);
  }
  return out.empty() ? "-" : out;
}

// Null text gives an empty string, just as empty text does.
std::string Narrow(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

// Answers the activation code from plain fields and writes selected calls to one log, so a test
// can compare their order as well as their content. Moves of the navigation element, the focus and
// the highlight area leave no log entry; tests read those fields directly.
class RecordingActivationHost : public ActivationHost {
 public:
  std::vector<std::string> log;
  MarkupNode* navigation = nullptr;
  MarkupNode* focused = nullptr;
  MarkupNode* highlight = nullptr;
  MarkupNode* area = nullptr;
  // Stands for the page's checked state. A test fills it by hand, because the checked attributes
  // in the markup are not read here.
  std::vector<MarkupNode*> checked;
  // Every Dispatch answers this, after it has logged the event.
  Status dispatchAnswer = STATUS_OK;

  MarkupNode* GetNavigationElement() override { return navigation; }
  void SetNavigationElement(MarkupNode* element) override { navigation = element; }
  // Stores the element just as SetNavigationElement does, so these tests cannot tell which of the
  // two was called.
  void TakeNavigationElement(MarkupNode* element) override { navigation = element; }
  MarkupNode* GetFocusedElement() override { return focused; }
  void SetFocusedElement(MarkupNode* element) override { focused = element; }
  // The element is stored even when set is false, but the log gets an entry just for true.
  void SetHighlight(MarkupNode* element, bool set) override {
    highlight = element;
    if (set) log.push_back("highlight " + IdOf(element));
  }
  void SetHighlightArea(MarkupNode* element) override { area = element; }
  void InvalidateHighlight() override {}
  void SetInFocusChange(bool) override {}
  // Logs the blur flag alone and leaves the navigation, focused and highlight fields as they were,
  // so a later check still sees the last element stored in them.
  void ClearHighlight(bool send_blur, bool, bool) override {
    log.push_back(send_blur ? "clear+blur" : "clear");
  }
  void MakeFrameActive() override {}
  bool HasControlObject(MarkupNode*) override { return true; }
  // The reason is logged as its number: "widget s 5" is a call for the element s with reason 5.
  void FocusWidget(MarkupNode* element, int32_t reason) override {
    log.push_back("widget " + IdOf(element) + " " + std::to_string(reason));
  }
  bool HoldsEmbeddedContent(MarkupNode*) override { return false; }
  void ShowStatus(const uni_char* text, const uni_char*) override {
    log.push_back("status " + Narrow(text));
  }
  // Any event other than a click is logged as "focus", and the entry is written even when the
  // answer is a failure.
  Status Dispatch(MarkupNode* target, int32_t event, uint32_t) override {
    log.push_back(std::string(event == ACTIVATION_EVENT_CLICK ? "click " : "focus ") + IdOf(target));
    return dispatchAnswer;
  }
  void Restyle(MarkupNode*, uint32_t) override {}
  bool IsClickable(MarkupNode* element) override {
    return element->Type() == HTML_ELEMENT_A || element->Type() == HTML_ELEMENT_BUTTON;
  }
  bool IsChecked(MarkupNode* element) override {
    for (MarkupNode* on : checked) {
      if (on == element) return true;
    }
    return false;
  }
  // Logs the request without changing the checked list, so IsChecked goes on giving the answer the
  // test set up.
  Status SetChecked(MarkupNode* element, bool on) override {
    log.push_back(std::string(on ? "check " : "uncheck ") + IdOf(element));
    return STATUS_OK;
  }
  Status OnFieldValueChanged(MarkupNode* element) override {
    log.push_back("changed " + IdOf(element));
    return STATUS_OK;
  }
  Status ScrollIntoView(MarkupNode* element, int32_t mode) override {
    log.push_back("scroll " + IdOf(element) + " " + std::to_string(mode));
    return STATUS_OK;
  }
  // Spans are denied a box even when they are laid out. The fragment test relies on this to make
  // the search move on from an inline element to the next one that has a box.
  bool HasBoxRect(MarkupNode* node) override {
    return node->IsElement() && node->GetLayoutBox() && node->Type() != HTML_ELEMENT_SPAN;
  }
  void ScrollToTop() override { log.push_back("top"); }
  void TellHighlightMoved() override { log.push_back("moved"); }
  void RecordErrorCondition(Status status) override {
    log.push_back("error " + std::to_string(status.Value()));
  }
};

class ElementActivationTest : public LaidOutPageFixture {
 protected:
  void Load(const std::string& body) { LoadBody(body); }

  RecordingActivationHost host_;
  // Declared after host_ because it is built with the address of host_; members are constructed in
  // order of declaration and destroyed in reverse.
  ElementActivation activation_{&host_};
};

TEST_F(ElementActivationTest, CheckBoxesToggleAndRadiosStayCheckedBeforeTheirClick) {
  Load("<form><input id=box type=checkbox checked><input id=r type=radio checked>"
       "<input id=off type=checkbox></form>");
  // Repeats for the double what the markup says: box and r start checked, off does not.
  host_.checked = {Element("box"), Element("r")};
  struct Case {
    const char* id;
    std::vector<std::string> log;
  };
  // The state changes before the click is sent, so a click handler would already see the new
  // value. The checked box is unchecked, while the checked radio is set to checked again rather
  // than toggled.
  const Case cases[] = {
      {"box", {"scroll box 0", "uncheck box", "changed box", "click box"}},
      {"r", {"scroll r 0", "check r", "changed r", "click r"}},
      {"off", {"scroll off 0", "check off", "changed off", "click off"}},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.id);
    host_.log.clear();
    EXPECT_EQ(activation_.ClickElement(Element(one.id), 0), 3);
    EXPECT_EQ(host_.log, one.log);
  }
  // With the dispatch failing, the answer is the value of that status instead of the 3 expected
  // above.
  host_.dispatchAnswer = STATUS_NO_MEMORY;
  EXPECT_EQ(activation_.ClickElement(Element("off"), 0), STATUS_NO_MEMORY.Value());
}

TEST_F(ElementActivationTest, ClickWithoutAnyElementIsNotHandled) {
  Load("<p>text</p>");
  // A null element gives 2, not the 3 of a click that went through, and neither a scroll nor a
  // click is logged.
  EXPECT_EQ(activation_.ClickElement(nullptr, 0), 2);
  EXPECT_TRUE(host_.log.empty());
}

TEST_F(ElementActivationTest, ScriptsNeverHighlightTextFields) {
  Load("<input id=t type=text><input id=pw type=password><select id=s><option>a</select>");
  // The refusal has to come before anything is cleared: the log stays empty, without even a
  // "clear" entry. The origin decides, since the same text field is accepted below when the origin
  // is a tab.
  EXPECT_FALSE(activation_.HighlightElement(Element("t"), ACTIVATION_ORIGIN_SCRIPT, true, false, false));
  EXPECT_FALSE(activation_.HighlightElement(Element("pw"), ACTIVATION_ORIGIN_SCRIPT, true, false, false));
  EXPECT_TRUE(host_.log.empty());
  EXPECT_TRUE(activation_.HighlightElement(Element("s"), ACTIVATION_ORIGIN_SCRIPT, true, false, false));
  EXPECT_EQ(host_.log, (std::vector<std::string>{"clear", "widget s 5"}));
  // Emptied once for the next two calls together. The click on the element already navigated to
  // must add nothing, so the final log holds just the two entries of the tab.
  host_.log.clear();
  // Already the navigation element: nothing moves.
  EXPECT_FALSE(activation_.HighlightElement(Element("s"), ACTIVATION_ORIGIN_CLICK, true, false, false));
  EXPECT_TRUE(activation_.HighlightElement(Element("t"), ACTIVATION_ORIGIN_TAB, true, false, false));
  EXPECT_EQ(host_.log, (std::vector<std::string>{"clear+blur", "widget t 2"}));
}

TEST_F(ElementActivationTest, ActivatingAnAreaFocusesTheImageOfItsMap) {
  // The image named other comes first and points to a different map, so taking the first image of
  // the page would give the wrong answer.
  Load("<p>x</p><img id=other usemap=#none><img id=pic usemap=#m width=10 height=10>"
       "<map name=m><area id=a1 href=one.html shape=rect coords=0,0,5,5></map>");
  EXPECT_TRUE(activation_.ActivateElement(Element("a1"), ACTIVATION_ORIGIN_CLICK, true, true, true, true));
  // The work is split between two elements: the area becomes the highlight area and receives the
  // focus event, while its image takes the focus and is scrolled into view.
  EXPECT_EQ(host_.area, Element("a1"));
  EXPECT_EQ(host_.focused, Element("pic"));
  EXPECT_EQ(host_.log, (std::vector<std::string>{"clear+blur", "scroll pic 0", "focus a1"}));
  EXPECT_EQ(ElementActivation::FindMapImage(Element("a1")->ParentNode(), Root()), Element("pic"));
}

TEST_F(ElementActivationTest, ALinkHighlightsItsImageObjectUnlessItHasText) {
  // In l1 just a blank follows the object, which does not count as text, so the object is
  // highlighted. In l2 the word "more" makes the link itself the highlight. The mixed case of
  // "IMAGE/png" checks that the type is matched without regard to case.
  Load("<a id=l1 href=a.html><object id=o1 type=\"IMAGE/png\" data=x.png width=5 height=5 style=display:inline-block></object> </a>"
       "<a id=l2 href=b.html><object id=o2 type=image/png data=y.png width=5 height=5 style=display:inline-block></object>more</a>");
  ASSERT_TRUE(activation_.ActivateElement(Element("l1"), ACTIVATION_ORIGIN_CLICK, true, false, true, true));
  EXPECT_EQ(host_.highlight, Element("o1"));
  ASSERT_TRUE(activation_.ActivateElement(Element("l2"), ACTIVATION_ORIGIN_SCRIPT, true, false, true, true));
  EXPECT_EQ(host_.highlight, Element("l2"));
  // A script's activation sends no focus event.
  EXPECT_EQ(host_.log.back(), "highlight l2");
}

TEST_F(ElementActivationTest, FragmentsScrollToTheirElementOrTheTop) {
  Load("<p id=first>a</p><span id=inl>b</span><p id=after>c</p><div id=hidden style=display:none>d</div>");
  struct Case {
    const char16_t* name;
    std::vector<std::string> log;
  };
  // An empty name and "top" in any case go to the top, but an unknown name must not: it logs
  // nothing. The hidden div has no box and nothing follows it, so there is nowhere to scroll.
  const Case cases[] = {
      {u"", {"top"}},
      {u"ToP", {"top"}},
      {u"nowhere", {}},
      {u"first", {"scroll first 1"}},
      {u"inl", {"scroll after 1"}},  // an inline span shows no box of its own
      {u"hidden", {}},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(Narrow(one.name));
    host_.log.clear();
    activation_.ScrollToFragment(one.name, Root(), true);
    EXPECT_EQ(host_.log, one.log);
  }
  host_.log.clear();
  // With false as the last argument, even a name that scrolled in the loop above does nothing.
  activation_.ScrollToFragment(u"first", Root(), false);
  EXPECT_TRUE(host_.log.empty());
}

TEST_F(ElementActivationTest, TheNavigationElementActivatesOnlyAsAFormControl) {
  Load("<input id=img type=image src=x.png><input id=t type=text><p id=p>x</p>");
  // Setting the field directly logs nothing, so each log holds just what ActivateNavigationElement
  // caused. An image input merely reports that the highlight moved, a paragraph does nothing, and
  // a text input goes through the whole activation.
  host_.navigation = Element("img");
  activation_.ActivateNavigationElement();
  EXPECT_EQ(host_.log, (std::vector<std::string>{"moved"}));
  host_.log.clear();
  host_.navigation = Element("p");
  activation_.ActivateNavigationElement();
  EXPECT_TRUE(host_.log.empty());
  host_.navigation = Element("t");
  activation_.ActivateNavigationElement();
  EXPECT_EQ(host_.focused, Element("t"));
  EXPECT_EQ(host_.log,
            (std::vector<std::string>{"clear+blur", "highlight t", "widget t 2", "scroll t 0"}));
}

}  // namespace
