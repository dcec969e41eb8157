// The interactive document over a laid-out page: pointer actions become
// mouse events in order while earlier ones are still in flight, hover and
// press restyle only the changed part of the element chains, and removed
// elements are forgotten.
#include "core/pages/interactive/interactive_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/testing/bmp_file.h"
#include "core/pages/interactive/link_at_point.h"
#include "core/pages/interactive/page_hit_test.h"
#include "core/pages/testing/laid_out_page_fixture.h"

namespace {

// Codes without a case are logged as "other", which is how the wheel case further down appears.
const char* EventName(int32_t code) {
  switch (code) {
    case PAGE_EVENT_CLICK:
      return "click";
    case PAGE_EVENT_MOUSEDOWN:
      return "down";
    case PAGE_EVENT_MOUSEUP:
      return "up";
    case PAGE_EVENT_MOUSEOVER:
      return "over";
    case PAGE_EVENT_MOUSEMOVE:
      return "move";
    case PAGE_EVENT_MOUSEOUT:
      return "out";
    default:
      return "other";
  }
}

// Plays the page for the document under test and writes down each request instead of acting on it.
// HandleMouseEvent never reports an event as finished, so events stay in flight until a test calls
// OnPointerEventDone. That gives the tests full control over when queued actions may run.
class InteractiveDocumentTest : public LaidOutPageFixture, public InteractivePageHost {
 protected:
  void SetUp() override {
    LaidOutPageFixture::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // before harness_ is used.
    if (HasFatalFailure()) return;
    harness_->SetImages({{"p.bmp", geometry_testing::GreyBmpFile(100, 50)}});
    LoadBody(
        "<div id=a style=\"height:40px\">A <b id=as>bold</b></div>"
        "<div id=b style=\"height:40px\">B</div>"
        "<select id=s><option id=o1>x</option></select>"
        "<datalist id=d><option id=o2>y</option></datalist>"
        "<div><img id=pic src=p.bmp usemap=#m style=\"display:block\"></div>"
        "<map name=m><area id=a1 shape=rect coords=0,0,50,50 href=left.html></map>");
    for (const char* id : {"a", "as", "b", "s", "o1", "d", "o2", "pic", "a1"}) Element(id);
    // The body has no id of its own, so it is reached as the parent of a and named separately in
    // Name.
    body_ = Element("a")->ParentNode();
    for (const geometry_testing::ElementBox& box : harness_->Boxes()) {
      // Turns the box from a corner and a size into the four edges that MapAreaAt is given.
      if (box.id == "pic") picture_ = NavRect{box.x, box.y, box.x + box.width, box.y + box.height};
    }
    // The image map test aims 10 and 80 units in from the left edge of this box, so the image must
    // really have been laid out.
    ASSERT_GT(picture_.right - picture_.left, 0);
  }

  // The id of the node or of its nearest ancestor with one.
  std::string Name(MarkupNode* node) {
    // Climbs from the node, so the text inside the b element is reported as "as". Null, or a node
    // above the body, gives "-". The id list repeats the one in SetUp, and an id added there must
    // be added here too, or its element is logged under an ancestor's name.
    for (; node; node = node->ParentNode()) {
      for (const char* id : {"a", "as", "b", "s", "o1", "d", "o2", "pic", "a1"}) {
        if (harness_->ElementById(id) == node) return id;
      }
      if (node == body_) return "body";
    }
    return "-";
  }

  MarkupNode* GetRootElement() override { return Root(); }
  Status HitTest(int32_t x, int32_t y, PointerHit* hit) override {
    return HitTestPage(Root(), x, y, harness_->Page(), hit);
  }
  // Only pic has a map here; other images answer null, and so does a point outside the map's
  // areas.
  MarkupNode* AreaAt(MarkupNode* image, int32_t x, int32_t y) override {
    return image == Element("pic") ? LinkAtPoint::MapAreaAt(Root(), image, picture_, x, y)
                                   : nullptr;
  }
  MarkupNode* GetBodyElement() override { return body_; }
  Status HandleMouseEvent(const PointerEventInput& input) override {
    std::string entry = std::string(EventName(input.type)) + " " + Name(input.target);
    // The related element follows "<": "out b<a" means the pointer left b for a, and "over a<b"
    // that it came to a from b.
    if (input.related) entry += "<" + Name(input.related);
    events_.push_back(entry);
    return STATUS_OK;
  }
  Status Restyle(MarkupNode* element, uint32_t mask) override {
    // Only the exact active mask is marked. Restyles for hover and for focus are both logged as
    // the bare name, so a test that mixes them cannot tell them apart.
    restyled_.push_back(Name(element) + (mask == POINTER_RESTYLE_ACTIVE ? ":active" : ""));
    return STATUS_OK;
  }
  // Logs the event before answering, so a dispatch that is made to fail still shows up in events_.
  // Codes other than the three named ones are logged as "valuechanged".
  Status DispatchEvent(int32_t code, MarkupNode* target, int32_t) override {
    const char* name = code == FIELD_EVENT_INPUT    ? "input"
                       : code == FIELD_EVENT_CHANGE ? "change"
                       : code == FOCUS_EVENT_BLUR   ? "blur"
                                                    : "valuechanged";
    events_.push_back(std::string(name) + " " + Name(target));
    return failing_event_ == code ? STATUS_NO_MEMORY : STATUS_OK;
  }
  void MarkFieldChanged(MarkupNode* element, bool by_user) override {
    events_.push_back(std::string(by_user ? "user" : "changed") + " " + Name(element));
  }
  bool HasFocusedObject(MarkupNode* element) override { return element == focus_object_; }
  void ReleaseObjectFocus(MarkupNode* element, int32_t reason) override {
    events_.push_back("release " + Name(element) + " " + std::to_string(reason));
  }
  void SetHighlightedMark(MarkupNode* element, bool on) override {
    events_.push_back(std::string(on ? "mark+ " : "mark- ") + Name(element));
  }
  // The scrolling cases at the end of the file are worked out from this width.
  int32_t GetDocumentWidth() override { return 1000; }
  void MarkRootForLayout() override { ++relayouts_; }
  void ClearLinkStatus() override {}
  void ClearStatusText() override {}
  void RecordError(Status status) override { errors_.push_back(status); }
  bool IsBeingTornDown() override { return false; }

  // Every event in flight finishes, the queue with it.
  void FinishAll(InteractiveDocument* document) {
    // Finishing the last event in flight can replay a queued action, which puts new events in
    // flight, so the number of calls is not known beforehand. The guard turns a queue that never
    // drains into a failed check instead of an endless loop.
    for (int32_t guard = 0; guard < 10000 && document->GetEventsInFlight() > 0; ++guard)
      document->OnPointerEventDone();
    ASSERT_EQ(document->GetEventsInFlight(), 0);
    ASSERT_EQ(document->GetQueueLength(), 0);
  }

  // The final false says that the pointer is inside the view; the test for leaving the view passes
  // true.
  int32_t Move(InteractiveDocument* document, int32_t x, int32_t y) {
    return document->PointerAction(PAGE_EVENT_MOUSEMOVE, x, y, 0, 0, false);
  }

  MarkupNode* body_ = nullptr;
  // The edges of pic, filled in once by SetUp.
  NavRect picture_;
  // The event code that DispatchEvent answers with STATUS_NO_MEMORY; 0 is used when no failure is
  // wanted.
  int32_t failing_event_ = 0;
  // The one element reported as holding a focused object, or null for none.
  MarkupNode* focus_object_ = nullptr;
  int32_t relayouts_ = 0;
  std::vector<std::string> events_;
  std::vector<std::string> restyled_;
  std::vector<Status> errors_;
};

TEST_F(InteractiveDocumentTest, ActionsWhileEventsAreInFlightAreReplayedInOrder) {
  InteractiveDocument document(this);
  // The first div is 40 high, so y 50 falls in b and y 10 in a. Nothing was under the pointer
  // before, so there is no mouseout.
  EXPECT_EQ(Move(&document, 5, 50), POINTER_ACTION_HANDLED);
  EXPECT_EQ(events_, (std::vector<std::string>{"move b", "over b"}));
  // The handlers still run: a press and release on a elsewhere wait.
  EXPECT_EQ(document.PointerAction(PAGE_EVENT_MOUSEDOWN, 5, 10, 1, 0, false), 1);
  EXPECT_EQ(document.PointerAction(PAGE_EVENT_MOUSEUP, 5, 10, 1, 0, false), 1);
  // Two events are in flight, so both actions are held back and the page has heard nothing new.
  EXPECT_EQ(document.GetQueueLength(), 2);
  EXPECT_EQ(events_.size(), 2u);

  document.OnPointerEventDone();
  EXPECT_EQ(events_.size(), 2u) << "one event is still in flight";
  FinishAll(&document);
  // The press at a new place first moves the pointer there; the old
  // element hears mouseout before the new one hears mouseover.
  EXPECT_EQ(events_, (std::vector<std::string>{"move b", "over b", "move a", "out b<a", "over a<b",
                                               "down a", "up a"}));
}

TEST_F(InteractiveDocumentTest, AForcedDrainReplaysAtOnceAndStillCountsTheEventDone) {
  InteractiveDocument document(this);
  Move(&document, 5, 10);
  document.PointerAction(PAGE_EVENT_MOUSEDOWN, 5, 50, 1, 0, false);
  // The move onto a left two events in flight. Without this call the press would wait for both;
  // with it a single finished event is enough.
  document.ForceDrain();
  document.OnPointerEventDone();
  EXPECT_EQ(events_.back(), "down b");
  FinishAll(&document);

  // Forced with nothing queued: the events still come down to none, and
  // the next move goes straight to the page.
  Move(&document, 5, 10);
  document.ForceDrain();
  // The pointer was on b, so the move to a sent a move, an out and an over. These three calls
  // match those three events.
  document.OnPointerEventDone();
  document.OnPointerEventDone();
  document.OnPointerEventDone();
  EXPECT_EQ(document.GetEventsInFlight(), 0);
  events_.clear();
  Move(&document, 5, 50);
  EXPECT_EQ(events_.front(), "move b");
  FinishAll(&document);
}

TEST_F(InteractiveDocumentTest, EventsByMoveAndByCode) {
  // Each case starts on a new document with the pointer settled on a at 5,10 and nothing in
  // flight. An action there goes straight to the page, and events lists only what that action
  // caused.
  struct Case {
    const char* name;
    int32_t code;
    int32_t x, y;
    int32_t answer;
    std::vector<std::string> events;
  } cases[] = {
      // Within one element only the move is told.
      {"same element", PAGE_EVENT_MOUSEMOVE, 300, 10, 1, {"move a"}},
      {"same place", PAGE_EVENT_MOUSEMOVE, 5, 10, 1, {}},
      {"another element", PAGE_EVENT_MOUSEMOVE, 5, 50, 1, {"move b", "out a<b", "over b<a"}},
      // A click is not counted in flight and answers 2.
      {"click here", PAGE_EVENT_CLICK, 5, 10, 2, {"click a"}},
      {"wheel", PAGE_EVENT_POINTER_SECOND, 5, 10, 2, {"other a"}},
      {"double click", PAGE_EVENT_DBLCLICK, 5, 10, 1, {}},
      {"release elsewhere",
       PAGE_EVENT_MOUSEUP,
       5,
       50,
       1,
       {"move b", "out a<b", "over b<a", "up b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InteractiveDocument document(this);
    Move(&document, 5, 10);
    // Without this the action would be queued behind the first move, and the log would still be
    // empty when it is compared.
    FinishAll(&document);
    events_.clear();
    EXPECT_EQ(document.PointerAction(c.code, c.x, c.y, 1, 0, false), c.answer);
    EXPECT_EQ(events_, c.events);
    FinishAll(&document);
  }
}

TEST_F(InteractiveDocumentTest, OverAnImageMapTheAreaIsTheTargetAndTheImageGoesAlong) {
  InteractiveDocument document(this);
  Move(&document, 5, 10);
  FinishAll(&document);
  events_.clear();
  // Ten units in from the corner lies inside the area's rectangle of 0,0,50,50.
  Move(&document, picture_.left + 10, picture_.top + 10);
  EXPECT_EQ(events_, (std::vector<std::string>{"move a1", "out a<a1", "over a1<a"}));
  EXPECT_EQ(document.pointerElement, Element("a1"));
  // While an area is the target, pointerArea holds the image that carries the map, and
  // pointerElement holds the area.
  EXPECT_EQ(document.pointerArea, Element("pic"));
  FinishAll(&document);
  // Off the map's areas the image itself is under the pointer.
  events_.clear();
  // 80 is past the area's right edge at 50 but still on the picture, so the image becomes the
  // target and pointerArea is cleared.
  Move(&document, picture_.left + 80, picture_.top + 10);
  EXPECT_EQ(events_, (std::vector<std::string>{"move pic", "out a1<pic", "over pic<a1"}));
  EXPECT_EQ(document.pointerArea, nullptr);
  FinishAll(&document);
}

TEST_F(InteractiveDocumentTest, APointerOutsideTheViewLeavesForTheBody) {
  InteractiveDocument document(this);
  Move(&document, 5, 10);
  FinishAll(&document);
  events_.clear();
  // The point 5,11 would hit a, but the last argument says the pointer is outside the view, and
  // that outweighs the hit.
  document.PointerAction(PAGE_EVENT_MOUSEMOVE, 5, 11, 0, 0, true);
  EXPECT_EQ(events_, (std::vector<std::string>{"move body", "out a<body", "over body<a"}));
  FinishAll(&document);
}

TEST_F(InteractiveDocumentTest, TheQueueStaysBoundedAndKeepsPressesAndReleases) {
  InteractiveDocument document(this);
  // The events of this move are not finished until after the loop, so every later action has to go
  // through the queue.
  Move(&document, 5, 10);
  std::vector<std::string> expected;
  // Thirty rounds of two button actions and ten moves make 360 actions. The queue may give up
  // moves to stay within its cap, but all 60 presses and releases must come out, in order.
  for (int32_t i = 0; i < 30; ++i) {
    document.PointerAction(PAGE_EVENT_MOUSEDOWN, 5, 10, 1, 0, false);
    for (int32_t m = 0; m < 5; ++m) Move(&document, 5 + m, 50);
    document.PointerAction(PAGE_EVENT_MOUSEUP, 5, 10, 1, 0, false);
    for (int32_t m = 0; m < 5; ++m) Move(&document, 6 + m, 12);
    ASSERT_LE(document.GetQueueLength(), POINTER_QUEUE_CAP);
    expected.push_back("down");
    expected.push_back("up");
  }
  FinishAll(&document);
  std::vector<std::string> buttons;
  for (const std::string& event : events_) {
    // A search that may match only at position 0 is a test for the prefix. The target is then cut
    // off, because only the order of presses and releases is compared.
    if (event.rfind("down", 0) == 0 || event.rfind("up", 0) == 0)
      buttons.push_back(event.substr(0, event.find(' ')));
  }
  EXPECT_EQ(buttons, expected);
}

TEST_F(InteractiveDocumentTest, HoverRestylesOnlyBelowTheSharedContainer) {
  // The document restyles only elements whose styles depend on such states, so the whole chain is
  // flagged to make each possible restyle visible.
  for (MarkupNode* node : {body_, Element("a"), Element("as"), Element("b")})
    node->SetState(MarkupNode::STATE_DYNAMIC_PSEUDO_DEPENDENT, true);
  MarkupNode* a_text = Element("a")->FirstChildNode();
  ASSERT_TRUE(a_text && a_text->IsText());
  // One restyle is expected at the top of each changed part of the chain. From as to b the shared
  // container is body, so a and b are restyled, but not as, which lies below a. From as to the
  // text in a the shared container is a itself, so only as is restyled.
  struct Case {
    const char* name;
    MarkupNode* from;
    MarkupNode* to;
    std::vector<std::string> restyled;
    // The element expected in hoverRoot afterwards. For a text node it is the element around it,
    // and with no pointer element it is null, named "-".
    std::string hover_root;
  } cases[] = {
      {"into the page", nullptr, Element("as"), {"body"}, "as"},
      {"out to the parent's text", Element("as"), a_text, {"as"}, "a"},
      {"across to a sibling", Element("as"), Element("b"), {"a", "b"}, "b"},
      {"out of the page", Element("b"), nullptr, {"body"}, "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InteractiveDocument document(this);
    document.SetPointerElement(c.from, true);
    // Drops the restyles caused by putting the pointer on the starting element.
    restyled_.clear();
    document.SetPointerElement(c.to, true);
    EXPECT_EQ(restyled_, c.restyled);
    EXPECT_EQ(Name(document.hoverRoot), c.hover_root);
  }
}

TEST_F(InteractiveDocumentTest, AGeneratedNodeStandsForItsParentUnderThePointer) {
  MarkupNode* as = Element("as");
  as->SetGeneratedKind(MarkupNode::GENERATED_BEFORE);
  InteractiveDocument document(this);
  document.SetPointerElement(as, true);
  // The b element now counts as generated content of a, so a is recorded as the element under the
  // pointer.
  EXPECT_EQ(document.pointerElement, Element("a"));
  // Makes the node an ordinary element again before the fixture takes the page down.
  as->SetGeneratedKind(MarkupNode::GENERATED_NONE);
}

TEST_F(InteractiveDocumentTest, RefreshingTheHoverMovesOnlyWhenThePointerMoved) {
  InteractiveDocument document(this);
  Move(&document, 5, 10);
  FinishAll(&document);
  events_.clear();
  // The pointer already rests at this point, so nothing is sent.
  document.RefreshHover(5, 10, false);
  EXPECT_TRUE(events_.empty());
  // The page moved under a still pointer: its view point is a new place.
  document.RefreshHover(5, 50, false);
  EXPECT_EQ(events_, (std::vector<std::string>{"move b", "out a<b", "over b<a"}));
  FinishAll(&document);
}

TEST_F(InteractiveDocumentTest, PressAndFocusRestyleTheOldAndTheNewElement) {
  Element("a")->SetState(MarkupNode::STATE_DYNAMIC_PSEUDO_DEPENDENT, true);
  Element("b")->SetState(MarkupNode::STATE_DYNAMIC_PSEUDO_DEPENDENT, true);
  InteractiveDocument document(this);
  // The b element itself is not flagged, so the restyle goes to a, its nearest flagged ancestor.
  document.SetActiveElement(Element("as"));
  document.SetActiveElement(Element("as"));
  document.SetActiveElement(Element("b"));
  // The second call with the same element adds nothing. Going on to b restyles a, which loses the
  // pressed state, and then b, which gains it.
  EXPECT_EQ(restyled_, (std::vector<std::string>{"a:active", "a:active", "b:active"}));
  EXPECT_EQ(document.pressedRoot, Element("b"));
  restyled_.clear();
  document.SetFocusedElement(Element("a"));
  document.SetFocusedElement(Element("b"));
  // Focusing a gives the first entry; moving the focus to b restyles a again and then b.
  EXPECT_EQ(restyled_, (std::vector<std::string>{"a", "a", "b"}));
}

TEST_F(InteractiveDocumentTest, ARemovedElementIsForgottenEverywhere) {
  InteractiveDocument document(this);
  MarkupNode* as = Element("as");
  Move(&document, 5, 10);
  FinishAll(&document);
  document.SetPointerElement(as, true);
  document.SetActiveElement(as);
  document.SetFocusedElement(as);
  document.SetFocusedFormElement(as);
  document.SetCapturedFormElement(as);
  // Written directly, so the member is set without the mark and focus changes that
  // SetNavigationElement makes.
  document.navigationElement = as;
  // The element itself records that the document points at it.
  EXPECT_TRUE(as->HasDocumentReferences());
  document.ForgetElement(as);
  for (MarkupNode* member :
       {document.pointerElement, document.pressedElement, document.focusedElement,
        document.navigationElement, document.keyboardFormElement, document.capturedFormElement}) {
    EXPECT_EQ(member, nullptr);
  }
  // The parent takes over the pointer as the element leaves.
  document.SetPointerElement(as, true);
  document.MovePointerElementUp(Element("a"));
  EXPECT_EQ(document.pointerElement, Element("a"));
}

TEST_F(InteractiveDocumentTest, AnElementDeletedAfterItIsForgottenIsNeverTouched) {
  InteractiveDocument document(this);
  MarkupNode* a = Element("a");
  MarkupNode* as = Element("as");
  a->SetState(MarkupNode::STATE_DYNAMIC_PSEUDO_DEPENDENT, true);
  as->SetState(MarkupNode::STATE_DYNAMIC_PSEUDO_DEPENDENT, true);
  // Under a drag: pressed, hovered, focused and captured, with a press
  // still queued behind the events in flight.
  Move(&document, 5, 10);
  document.SetPointerElement(as, true);
  document.SetActiveElement(as);
  document.SetNavigationElement(as, false);
  document.SetCapturedFormElement(as);
  document.PointerAction(PAGE_EVENT_MOUSEUP, 5, 50, 1, 0, false);
  // The events of the first move are still in flight, so this action waits in the queue while its
  // surroundings are deleted.
  ASSERT_EQ(document.GetQueueLength(), 1);

  // The page forgets each element of the subtree as it leaves, then frees it.
  harness_->ReleaseBoxes();
  // The walk starts at a and stops at the first node outside its subtree. It has to be complete
  // before anything is freed, because each step reads the links of the node it stands on.
  for (TreeNode* walk = a; walk && a->IsAncestorOf(walk); walk = walk->Next())
    document.ForgetElement(static_cast<MarkupNode*>(walk));
  a->Detach();
  MarkupNode::DeleteSubtree(a);

  // Both a and as are dangling by now, so their addresses are compared and never followed. A
  // member may have moved on to another element, which is why null is not demanded here.
  for (MarkupNode* member :
       {document.pointerElement, document.hoverRoot, document.pressedElement, document.pressedRoot,
        document.focusedElement, document.navigationElement, document.capturedFormElement}) {
    EXPECT_TRUE(member != a && member != as);
  }
  restyled_.clear();
  // Changing the pressed and focused element is when the document would reach for the old one to
  // restyle it.
  document.SetActiveElement(Element("b"));
  document.SetFocusedElement(Element("b"));
  FinishAll(&document);
  for (const std::string& name : restyled_) EXPECT_NE(name, "a");
  EXPECT_EQ(document.hoverRoot, nullptr);
  // This test flagged only a and as, so the chain above b holds no element to restyle and no root
  // is kept.
  EXPECT_EQ(document.pressedRoot, nullptr);
}

TEST_F(InteractiveDocumentTest, TheElementAtAPointFallsBackToTheDocumentElement) {
  InteractiveDocument document(this);
  EXPECT_EQ(Name(document.ElementAtPoint(5, 50)), "b");
  MarkupNode* html = body_->ParentNode();
  // The page is far shorter than 5000, so no box is hit and the parent of the body answers.
  EXPECT_EQ(document.ElementAtPoint(5, 5000), html);
}

TEST_F(InteractiveDocumentTest, AnOptionsOwnerIsItsSelectOrDatalist) {
  EXPECT_EQ(InteractiveDocument::FindSelectOwner(Element("o1")), Element("s"));
  EXPECT_EQ(InteractiveDocument::FindSelectOwner(Element("o2")), Element("d"));
  // The owner is sought among the ancestors, and a has neither a select nor a datalist above it.
  EXPECT_EQ(InteractiveDocument::FindSelectOwner(Element("a")), nullptr);
}

TEST_F(InteractiveDocumentTest, AChangedValueReportsItsEventsInOrder) {
  // When user is set, the field is marked as changed by the user and input is sent; otherwise it
  // is only marked as changed. After that valuechanged goes to the select, even when an option
  // changed, while a datalist gets none. With notify a final change event follows. A failed
  // dispatch stops the sequence, so in the last case neither valuechanged nor change is sent.
  struct Case {
    const char* name;
    const char* element;
    bool notify, user;
    int32_t failing;
    std::vector<std::string> events;
    Status answer;
  } cases[] = {
      {"an option of a select",
       "o1",
       false,
       true,
       0,
       {"user o1", "input o1", "valuechanged s"},
       STATUS_OK},
      {"an option of a datalist", "o2", false, true, 0, {"user o2", "input o2"}, STATUS_OK},
      {"a script's change",
       "s",
       true,
       false,
       0,
       {"changed s", "valuechanged s", "change s"},
       STATUS_OK},
      {"a failed dispatch ends it",
       "s",
       true,
       true,
       FIELD_EVENT_INPUT,
       {"user s", "input s"},
       STATUS_NO_MEMORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InteractiveDocument document(this);
    events_.clear();
    restyled_.clear();
    failing_event_ = c.failing;
    EXPECT_EQ(document.OnFieldValueChanged(Element(c.element), c.notify, c.user, 0), c.answer);
    EXPECT_EQ(events_, c.events);
    // Exactly one restyle of the changed element is expected in every case, including the one
    // whose dispatch fails.
    EXPECT_EQ(restyled_, std::vector<std::string>{Name(Element(c.element))});
  }
}

TEST_F(InteractiveDocumentTest, TheNavigationHighlightBlursOrReleasesTheOldElement) {
  // The element in navigation gets the highlight first, while the one in focused gets only the
  // focus. With focus_object the page says that an object inside the highlighted element holds the
  // focus. The old element is then released instead of blurred, with reason 2 when the highlight
  // moves and 4 when it is cleared.
  struct Case {
    const char* name;
    const char* navigation;
    const char* focused;
    bool focus_object;
    // Moves the highlight here, else clears it with these flags.
    const char* to;
    bool send_blur, forget_focus;
    std::vector<std::string> events;
  } cases[] = {
      {"to another element",
       "a",
       nullptr,
       false,
       "b",
       false,
       false,
       {"blur a", "mark- a", "mark+ b"}},
      {"from a focused object",
       "a",
       nullptr,
       true,
       "b",
       false,
       false,
       {"release a 2", "mark- a", "mark+ b"}},
      {"a quiet clear of an object",
       "a",
       nullptr,
       true,
       nullptr,
       false,
       false,
       {"release a 4", "mark- a"}},
      {"a focused control is not blurred", nullptr, "s", false, nullptr, true, true, {}},
      {"a focused element forgotten", nullptr, "a", false, nullptr, true, true, {"blur a"}},
      {"a focused element kept", nullptr, "a", false, nullptr, true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InteractiveDocument document(this);
    if (c.navigation) document.SetNavigationElement(Element(c.navigation), false);
    if (c.focused) document.SetFocusedElement(Element(c.focused));
    // Set after the highlight has been placed, so it affects only the step under test.
    focus_object_ = c.focus_object ? Element(c.navigation) : nullptr;
    // Placing the first highlight logs a mark of its own, which does not belong to the case.
    events_.clear();
    if (c.to) {
      document.SetNavigationElement(Element(c.to), true);
      EXPECT_EQ(document.navigationElement, Element(c.to));
      // Moving the highlight moves the focus with it.
      EXPECT_EQ(document.focusedElement, Element(c.to));
    } else {
      // In the last three cases a blur needs both flags: with send_blur alone the element keeps
      // the focus and hears nothing. The select s hears no blur even with both set.
      document.ClearHighlight(c.send_blur, true, c.forget_focus);
      EXPECT_EQ(document.navigationElement, nullptr);
      // In the quiet clear no focus was set by the case itself; a has it from SetNavigationElement
      // and must keep it.
      EXPECT_EQ(document.focusedElement == nullptr, c.forget_focus);
    }
    EXPECT_EQ(events_, c.events);
  }
  focus_object_ = nullptr;
}

TEST_F(InteractiveDocumentTest, AWiderViewAtTheRightEdgeScrollsBack) {
  struct Case {
    // When a wider view passes the right edge, the new scroll position is 1000 less the new width,
    // but not below 0. A width of 400 gives 600, and 1200 would give -200, so it becomes 0.
    int32_t old_width, scroll, new_width, expected_scroll;
  } cases[] = {
      {300, 700, 400, 600},  // 700 + 400 passes 1000
      {300, 100, 400, 100},  // still inside the document
      {400, 600, 300, 600},  // narrower: nothing moves
      {300, 700, 1200, 0},   // wider than the document
      {300, 700, 300, 700},  // the same width
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.new_width);
    InteractiveDocument document(this);
    document.SetVisibleSize(c.old_width, 200, false);
    // Set after the first sizing, so that only the second call can move it.
    document.scrollX = c.scroll;
    document.SetVisibleSize(c.new_width, 200, false);
    EXPECT_EQ(document.scrollX, c.expected_scroll);
  }
  InteractiveDocument document(this);
  document.SetVisibleSize(300, 200, true);
  // The fixture is shared by all the documents above, so a count of one also shows that sizing
  // with false never asked for a layout.
  EXPECT_EQ(relayouts_, 1);
}

TEST_F(InteractiveDocumentTest, ActionsShortOfMemoryAreDroppedAndTheQueueStillDrains) {
  // The records of the page double must not allocate inside the sweep.
  events_.reserve(64);
  errors_.reserve(64);
  const uint64_t failed = SweepAllocationFailures([&] {
    // Clearing keeps the reserved capacity, so later passes do not have to grow the vector either.
    errors_.clear();
    InteractiveDocument document(this);
    events_.clear();
    Move(&document, 5, 10);
    document.PointerAction(PAGE_EVENT_MOUSEDOWN, 5, 50, 1, 0, false);
    // The press is either waiting behind the first move or was dropped for lack of memory, and
    // both are allowed.
    EXPECT_LE(document.GetQueueLength(), 1);
    for (int32_t guard = 0; guard < 100 && document.GetEventsInFlight() > 0; ++guard)
      document.OnPointerEventDone();
    EXPECT_EQ(document.GetQueueLength(), 0);
    // Running out of memory is the only error the document may report to the page.
    for (Status error : errors_) EXPECT_EQ(error, STATUS_NO_MEMORY);
  });
  // Without at least one failed allocation the sweep would have proved nothing.
  EXPECT_GT(failed, 0u);
  // The log holds the last pass alone, and in that one the press must have reached b.
  EXPECT_EQ(events_.back(), "down b");
}

}  // namespace
