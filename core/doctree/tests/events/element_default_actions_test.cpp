// Default actions: links, server-side and client-side maps, forms, the
// walk up past misnested and generated elements, press and release into
// clicks, failures recorded on the window, and a 100,000-deep chain.
#include <gtest/gtest.h>

#include <string>

#include "core/doctree/document/markup_module.h"
#include "core/doctree/hooks/element_disabled_rule.h"
#include "core/doctree/hooks/element_event_host.h"
#include "core/doctree/testing/document_service_doubles.h"
#include "core/doctree/testing/element_event_host_double.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/meta_url_fixture.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/url/service/url_module.h"
#include "core/xml/xml_ns_registry.h"

namespace {

using doctree_testing::CallLog;
using doctree_testing::ElementEventHostDouble;
using tree_builder_test::TreeFeeder;
using tree_builder_test::Wide;

// Sends events to elements of small pages through HandleEvent and compares the text the doubles
// wrote. The host double and the WML window double share one CallLog, so the log shows which
// action ran, for which element and in what order. At() builds an event with host, document state
// and target, and a test then changes the fields it is about. HandleEvent is expected to return 0
// throughout, so the log, not the result, tells what happened. Table tests clear the log for each
// row before the event is sent.
constexpr int32_t CLICK = 7, MOUSEDOWN = 8, MOUSEUP = 9, MOUSEOVER = 10, MOUSEMOVE = 11, SUBMIT = 25,
                  RESET = 26;

// The forms layer's rule stands above the tree: here a control is
// disabled by its own attribute.
class OwnAttributeRule final : public ElementDisabledRule {
 public:
  // Looks at the element's own attribute and leaves the document unused, so an ancestor's disabled
  // state does not count here.
  bool IsDisabled(const MarkupNode* element, const MarkupDocument*) override {
    return element->HasAttribute(HTML_ATTRIBUTE_DISABLED, XML_NS_INDEX_HTML, false);
  }
};

class ElementDefaultActionsTest : public tree_builder_test::MarkupUrlFixture {
 protected:
  // The rule goes in after the base set-up, and only if there is an active module to take it.
  void SetUp() override {
    MarkupUrlFixture::SetUp();
    if (MarkupModule* module = MarkupModule::Active()) module->SetDisabledRule(&rule_);
  }
  // The rule is a member of this fixture, so the module has to let go of it before the base tears
  // down and the fixture is destroyed.
  void TearDown() override {
    if (MarkupModule* module = MarkupModule::Active()) module->SetDisabledRule(nullptr);
    MarkupUrlFixture::TearDown();
  }
  OwnAttributeRule rule_;
  // The event points into the feeder and at host_, so the feeder must outlive it. An id that is
  // not in the page leaves the target null.
  ElementEvent At(TreeFeeder& feeder, const char16_t* target_id, int32_t type) {
    ElementEvent event;
    event.type = type;
    event.host = &host_;
    event.state = &feeder.State();
    event.target = feeder.Root()->FindById(target_id);
    return event;
  }
  // host_ is built with the address of log_, so log_ is declared first: members are built in this
  // order and destroyed in reverse.
  CallLog log_;
  ElementEventHostDouble host_{&log_};
};

TEST_F(ElementDefaultActionsTest, TheNearestActingElementActs) {
  struct Row {
    const char* page;
    int32_t type;
    const char* log;
    // A prevented click and a click under a host that may not navigate both leave the log empty,
    // although the link has an href.
    bool prevented = false;
    bool may_navigate = true;
    // With ismap on the image, 12,34 is added to the anchor's href as "?12,34", and the image is
    // logged as the acting element. Negative values go through unchanged, as "?-1,0". Without
    // ismap the point is ignored and the anchor acts with its plain href. For an image input, 5,6
    // becomes the submit point.
    int32_t map_x = 0, map_y = 0;
  } rows[] = {
      {"<a href=http://example.com/x><span id=t>go</span></a>", CLICK,
       "follow:http://example.com/x||7:<a>"},
      {"<a href=http://example.com/x><span id=t>go</span></a>", MOUSEOVER,
       "follow:http://example.com/x||10:<a> queued"},
      {"<a href=http://example.com/x><span id=t>go</span></a>", CLICK, "", true},
      {"<a href=http://example.com/x><span id=t>go</span></a>", CLICK, "", false, false},
      {"<a href=http://example.com/x><span id=t>go</span></a>", RESET, ""},
      {"<base target=top><a href=http://example.com/x id=t>go</a>", CLICK,
       "follow:http://example.com/x|top|7:<a>"},
      {"<base target=top><a href=http://example.com/x target=own id=t>go</a>", CLICK,
       "follow:http://example.com/x|own|7:<a>"},
      // Server-side map: the point in the image goes with the anchor's href.
      {"<a href=http://example.com/m><img id=t ismap></a>", CLICK,
       "follow:http://example.com/m?12,34||7:<img>", false, true, 12, 34},
      {"<a href=http://example.com/m><img id=t ismap></a>", MOUSEMOVE,
       "follow:http://example.com/m?-1,0||10:<img> queued", false, true, -1,
       0},  // the anchor takes no move
      {"<a href=http://example.com/m><img id=t></a>", CLICK, "follow:http://example.com/m||7:<a>",
       false, true, 12, 34},
      {"<map><area id=t href=http://example.com/a target=f></map>", CLICK,
       "follow:http://example.com/a|f|7:<area>"},
      // A link without an href passes the event on to the form.
      {"<form><a id=t>x</a></form>", SUBMIT, "submit@0,0:<form>"},
      {"<form><a id=t>x</a></form>", RESET, "reset:<form>"},
      {"<form><a id=t>x</a></form>", CLICK, ""},
      // Submit and image inputs and submit buttons submit their own form.
      {"<form><input type=submit id=t></form>", CLICK, "submit@0,0:<form>"},
      {"<form><input type=image id=t></form>", CLICK, "submit@5,6:<form>", false, true, 5, 6},
      {"<form><button id=t>go</button></form>", CLICK, "submit@0,0:<form>"},
      {"<form><button type=button id=t>go</button></form>", CLICK, ""},
      {"<form><input type=submit id=t disabled></form>", CLICK, ""},
      {"<form><input id=t></form>", CLICK, ""},
      {"<input type=submit id=t>", CLICK, ""},
      {"<form><input type=submit id=t></form>", MOUSEOVER, "queued"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.page);
    TreeFeeder feeder;
    feeder.Feed(Wide(row.page), false);
    log_.text.clear();
    // The host is shared by all rows, so this is written for each one; otherwise the row that
    // forbids navigation would silence those after it.
    host_.may_navigate = row.may_navigate;
    ElementEvent event = At(feeder, u"t", row.type);
    ASSERT_NE(event.target, nullptr);
    event.prevented = row.prevented;
    event.map_x = row.map_x;
    event.map_y = row.map_y;
    EXPECT_EQ(event.target->HandleEvent(event), 0);
    EXPECT_EQ(log_.text, row.log);
  }
}

TEST_F(ElementDefaultActionsTest, AMapHandsTheEventToItsImageOnce) {
  TreeFeeder feeder;
  feeder.Feed(u"<a href=http://example.com/outer><img id=i usemap=#m></a><map name=m><span id=t>x</span></map>",
              false);
  ElementEvent event = At(feeder, u"t", CLICK);
  // The target is inside the map, and the map is outside the link. The event can reach the link
  // only by passing from the map to this image and climbing on from there. A single follow entry
  // shows that the way is taken once.
  event.image = feeder.Root()->FindById(u"i");
  EXPECT_EQ(event.target->HandleEvent(event), 0);
  EXPECT_EQ(log_.text, "follow:http://example.com/outer||7:<a>");
}

TEST_F(ElementDefaultActionsTest, ALinkWhoseEndTagCameBeforeTheTargetIsNotFollowed) {
  TreeFeeder feeder;
  feeder.Feed(u"<p><a id=l href=http://example.com/x><span id=e>e</span><span id=t>t</span></a></p>", false);
  MarkupNode* link = feeder.Root()->FindById(u"l");
  // The link's end is moved to the first span. The second span is still a descendant of the link
  // in the tree but now lies after its end tag, as in misnested markup.
  link->SetEndTagNode(feeder.Root()->FindById(u"e"));
  // Asked directly, the link has to compare the target's position with its own end, since being an
  // ancestor is not enough.
  EXPECT_EQ(link->HandleEvent(At(feeder, u"t", CLICK)), 0);
  // Nor is it reached from the target on the way up.
  EXPECT_EQ(feeder.Root()->FindById(u"t")->HandleEvent(At(feeder, u"t", CLICK)), 0);
  EXPECT_EQ(log_.text, "");
  // The link gives up its pointer to the span before the feeder and its tree go away.
  link->SetEndTagNode(nullptr);
}

// A wheel turn goes to the nearest widget up the tree that takes it; when
// none does, the page scrolls by the scroll action of its direction and
// the amount without its sign. The queued actions run after either.
TEST_F(ElementDefaultActionsTest, AWheelTurnScrollsTheNearestWidgetElseThePage) {
  constexpr int32_t WHEEL_X = 14, WHEEL_Y = 15;
  struct Row {
    int32_t type;
    // The sign gives the direction. On the page, 3 on the Y wheel is scroll action 58 by 3, and -2
    // is action 57 by 2. A widget gets the signed amount instead, so -3 is logged as "x-3". Zero
    // scrolls nothing, but the queued actions still run.
    int16_t amount;
    const char* widget_id;  // the element whose widget takes the wheel
    const char* log;
  } rows[] = {
      {WHEEL_Y, 3, nullptr, "scroll:58|3 queued"},
      {WHEEL_Y, -2, nullptr, "scroll:57|2 queued"},
      {WHEEL_X, 5, nullptr, "scroll:56|5 queued"},
      {WHEEL_X, -1, nullptr, "scroll:55|1 queued"},
      {WHEEL_Y, 0, nullptr, "queued"},
      {WHEEL_Y, 4, "w", "widget:y4:<div> queued"},
      {WHEEL_X, -3, "o", "widget:x-3:<div> queued"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.type) + " " + std::to_string(row.amount));
    log_.text.clear();
    TreeFeeder feeder;
    feeder.Feed(u"<div id=o><div id=w><p><span id=t>text</span></p></div></div>", false);
    // The element from an earlier row went away with that row's feeder, so the pointer is cleared
    // before the new page's widget, if there is one, is set.
    host_.widget_element = nullptr;
    if (row.widget_id) host_.widget_element = feeder.Root()->FindById(Wide(row.widget_id).c_str());
    ElementEvent event = At(feeder, u"t", row.type);
    // The amount travels in an unsigned 16-bit form: -2 is stored as 65534 and has to be read back
    // as signed to give scroll action 57 by 2.
    event.key_or_button = static_cast<uint16_t>(row.amount);
    EXPECT_EQ(event.target->HandleEvent(event), 0);
    EXPECT_EQ(log_.text, row.log);
  }
}

TEST_F(ElementDefaultActionsTest, AGeneratedElementActsThroughItsOwner) {
  TreeFeeder feeder;
  feeder.Feed(u"<a id=l href=http://example.com/x>x</a>", false);
  // Built by hand, because the element stands for generated content and does not come from the fed
  // markup.
  MarkupNode* before = MarkupNode::Create();
  ASSERT_NE(before, nullptr);
  before->SetType(HTML_ELEMENT_SPAN);
  before->SetNamespaceIndex(XML_NS_INDEX_HTML);
  before->SetGeneratedKind(1);
  before->TreeNode::AppendTo(feeder.Root()->FindById(u"l"));
  ElementEvent event = At(feeder, u"l", CLICK);
  // The generated element has no id for At() to find, so the event is built for the link and the
  // target is replaced.
  event.target = before;
  EXPECT_EQ(before->HandleEvent(event), 0);
  EXPECT_EQ(log_.text, "follow:http://example.com/x||7:<a>");
  // Taken out of the tree before it is deleted, so the feeder's tree keeps no pointer to it.
  before->Detach();
  MarkupNode::DeleteSubtree(before);
}

TEST_F(ElementDefaultActionsTest, APressAndReleaseOnOneElementClick) {
  struct Row {
    const char* name;
    // The low half is the button. 0x20000 is a second click of button 0, which selects a word and
    // ends in click and then dblclick. 0x10001 is a first click of button 1, which neither selects
    // nor clicks.
    uint32_t down_button, up_button;  // click count in the high half
    // With 2 the press extends the selection instead of starting one, and the release clicks even
    // though a selection is left.
    uint32_t modifiers;
    // Without a modifier, a selection left by the press keeps the release from becoming a click.
    bool left_selection;
    bool same_target;
    const char* log;
  } rows[] = {
      {"click", 0x10000, 0x10000, 0, false, true, "start-selection queued click:<span> queued"},
      {"double", 0x20000, 0x20000, 0, false, true, "select-word queued click:<span> dblclick:<span> queued"},
      {"elsewhere", 0x10000, 0x10000, 0, false, false, "start-selection queued queued"},
      {"over a selection", 0x10000, 0x10000, 0, true, true, "start-selection queued queued"},
      {"extending", 0x10000, 0x10000, 2, true, true, "extend-selection queued click:<span> queued"},
      {"other button", 0x10001, 0x10001, 0, false, true, "queued queued"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TreeFeeder feeder;
    feeder.Feed(u"<div id=o><span id=t>t</span></div>", false);
    log_.text.clear();
    // The press is remembered in the host until the release. The host outlives the row's page, so
    // each row starts with nothing pressed.
    host_.pressed = nullptr;
    host_.left_selection = row.left_selection;
    ElementEvent down = At(feeder, u"t", MOUSEDOWN);
    down.key_or_button = row.down_button;
    down.modifiers = row.modifiers;
    EXPECT_EQ(down.target->HandleEvent(down), 0);
    // The other release goes to the span's parent. An ancestor of the pressed element is not the
    // same element, so no click follows.
    ElementEvent up = At(feeder, row.same_target ? u"t" : u"o", MOUSEUP);
    up.key_or_button = row.up_button;
    up.modifiers = row.modifiers;
    EXPECT_EQ(up.target->HandleEvent(up), 0);
    EXPECT_EQ(log_.text, row.log);
    // Holds for each row: the press is given up on release whether or not a click came of it.
    EXPECT_EQ(host_.pressed, nullptr);
  }
}

TEST_F(ElementDefaultActionsTest, APreventedPressIsForgottenAndSelectsNothing) {
  TreeFeeder feeder;
  feeder.Feed(u"<span id=t>t</span>", false);
  ElementEvent down = At(feeder, u"t", MOUSEDOWN);
  // Preventing the press drops it and stops the selection, but the queued actions still run.
  down.prevented = true;
  EXPECT_EQ(down.target->HandleEvent(down), 0);
  EXPECT_EQ(log_.text, "drop-press queued");
  EXPECT_EQ(host_.pressed, nullptr);
}

TEST_F(ElementDefaultActionsTest, AFailedActionIsRecordedOnTheWindow) {
  TreeFeeder feeder;
  feeder.Feed(u"<a href=http://example.com/x id=t>go</a>", false);
  // The follow is still attempted and logged. Its failure then appears as the raise entry, while
  // HandleEvent returns 0, so a caller cannot learn of it from the result.
  host_.follow_status = STATUS_NO_MEMORY;
  EXPECT_EQ(feeder.Root()->FindById(u"t")->HandleEvent(At(feeder, u"t", CLICK)), 0);
  EXPECT_EQ(log_.text, "follow:http://example.com/x||7:<a> raise-2");
}

TEST_F(ElementDefaultActionsTest, WithoutAMarkupDocumentNothingActs) {
  TreeFeeder feeder;
  feeder.Feed(u"<a href=http://example.com/x id=t>go</a>", false);
  ElementEvent event = At(feeder, u"t", CLICK);
  // The host is still set and the link has an href; the missing document state alone stops the
  // action.
  event.state = nullptr;
  EXPECT_EQ(event.target->HandleEvent(event), 0);
  EXPECT_EQ(log_.text, "");
}

TEST_F(ElementDefaultActionsTest, AClickDeepInsideALinkFollowsIt) {
  // Deep enough that a climb using one stack frame per level would risk running out of stack.
  constexpr int32_t DEPTH = 100000;
  TreeFeeder feeder;
  feeder.Feed(u"<a id=l href=http://example.com/x></a>", false);
  MarkupNode* link = feeder.Root()->FindById(u"l");
  MarkupNode* parent = link;
  for (int32_t i = 0; i < DEPTH; ++i) {
    MarkupNode* span = MarkupNode::Create();
    ASSERT_NE(span, nullptr);
    span->SetType(HTML_ELEMENT_SPAN);
    span->SetNamespaceIndex(XML_NS_INDEX_HTML);
    span->TreeNode::AppendTo(parent);
    span->SetClosed(true);
    parent = span;
  }
  ElementEvent event = At(feeder, u"l", CLICK);
  // The innermost span has no id, so the event is built for the link and then aimed at the bottom
  // of the chain.
  event.target = parent;
  EXPECT_EQ(parent->HandleEvent(event), 0);
  EXPECT_EQ(log_.text, "follow:http://example.com/x||7:<a>");
  // The chain is cut off at its top and deleted by itself, which leaves the feeder with only the
  // nodes it made.
  MarkupNode* chain = link->FirstChildNode();
  chain->Detach();
  MarkupNode::DeleteSubtree(chain);
}

}  // namespace

namespace {

// A deck's anchors and dos run their tasks through the window's WML side:
// a click readies the task, a go asks first, refresh and prev go to the
// window, the rest is followed; a pointer over one shows where it goes.
TEST_F(ElementDefaultActionsTest, ADecksAnchorsAndDosRunTheirTasks) {
  // Each task kind has its own bit, and every row carries exactly one of them.
  constexpr uint32_t GO = 0x4, PREV = 0x8, REFRESH = 0x10, NOOP = 0x20;
  struct Row {
    int32_t type;
    int32_t element;
    int32_t event;
    uint32_t flags;
    // Without a URL the window double hands out an empty handle, as the noop row needs.
    bool with_url;
    // Matters only for a clicked go: when refused, the log ends at the confirm entry and nothing
    // is followed.
    bool confirms;
    // A click prepares, resolves, and for a go confirms before it follows. A pointer over the
    // element or moving on it only resolves and follows, logged as type 10, with no prepare and no
    // confirm, since it merely shows where the link goes.
    const char* log;
  } rows[] = {
      {WML_ELEMENT_ANCHOR, WML_ELEMENT_ANCHOR, CLICK, GO, true, true,
       "prepare:<anchor> resolve:<anchor> confirm:<anchor> follow:http://example.com/n||7:<anchor>"},
      // A refused go lets the card go on.
      {WML_ELEMENT_ANCHOR, WML_ELEMENT_ANCHOR, CLICK, GO, true, false,
       "prepare:<anchor> resolve:<anchor> confirm:<anchor>"},
      {WML_ELEMENT_DO, WML_ELEMENT_DO, CLICK, REFRESH, true, true, "prepare:<do> resolve:<do> post-refresh"},
      {WML_ELEMENT_DO, WML_ELEMENT_DO, CLICK, PREV, true, true, "prepare:<do> resolve:<do> post-back"},
      {WML_ELEMENT_ANCHOR, WML_ELEMENT_ANCHOR, MOUSEOVER, GO, true, true,
       "resolve:<anchor> follow:http://example.com/n||10:<anchor> queued"},
      {WML_ELEMENT_ANCHOR, WML_ELEMENT_ANCHOR, MOUSEMOVE, GO, true, true,
       "resolve:<anchor> follow:http://example.com/n||10:<anchor> queued"},
      // A press is the document's.
      {WML_ELEMENT_ANCHOR, WML_ELEMENT_ANCHOR, MOUSEDOWN, GO, true, true, "start-selection queued"},
      // A noop goes nowhere.
      {WML_ELEMENT_DO, WML_ELEMENT_DO, CLICK, NOOP, false, true, "prepare:<do> resolve:<do>"},
      // Other WML elements take no action.
      {WML_ELEMENT_CARD, WML_ELEMENT_CARD, CLICK, GO, true, true, ""},
  };
  UrlHandle next;
  ASSERT_EQ(UrlModule::Current()->Facade()->GetUrl(&next, u"http://example.com/n"), STATUS_OK);
  for (const Row& row : rows) {
    TreeFeeder feeder;
    feeder.Feed(u"<p id=p>x</p>", false);
    // The WML element is constructed by hand and hung into an HTML paragraph, which gives it a
    // place in a document.
    MarkupNode* element = MarkupNode::Create();
    ASSERT_NE(element, nullptr);
    ASSERT_EQ(element->Construct(&feeder.State(), XML_NS_INDEX_WML, row.element, nullptr, NODE_ORIGIN_SOURCE, false),
              STATUS_OK);
    element->AppendTo(feeder.Root()->FindById(u"p"));
    doctree_testing::WmlWindowDouble wml(&log_);
    wml.task = row.with_url ? next : UrlHandle();
    wml.task_flags = row.flags;
    host_.confirms_wml = row.confirms;
    // Cleared after the window double is set up, so only entries caused by the event are compared.
    log_.text.clear();
    ElementEvent event = At(feeder, u"p", row.type);
    event.target = element;
    event.type = row.event;
    // With the WML window set, the tasks go through it, while follows and selections still go to
    // the ordinary host.
    event.wml = &wml;
    EXPECT_EQ(element->HandleEvent(event), 0);
    EXPECT_EQ(log_.text, row.log) << row.element << " " << row.event;
  }
  {
    // Without a context nothing of the deck acts.
    TreeFeeder feeder;
    feeder.Feed(u"<p id=p>x</p>", false);
    MarkupNode* element = MarkupNode::Create();
    ASSERT_EQ(element->Construct(&feeder.State(), XML_NS_INDEX_WML, WML_ELEMENT_ANCHOR, nullptr, NODE_ORIGIN_SOURCE,
                                 false),
              STATUS_OK);
    element->AppendTo(feeder.Root()->FindById(u"p"));
    // The event does carry a WML window here. It is the window's lack of a context, given by the
    // second argument, that stops the action, not a null pointer.
    doctree_testing::WmlWindowDouble wml(&log_, false);
    log_.text.clear();
    ElementEvent event = At(feeder, u"p", CLICK);
    event.target = element;
    event.wml = &wml;
    EXPECT_EQ(element->HandleEvent(event), 0);
    EXPECT_EQ(log_.text, "");
  }
}

// A select's change and an option's click in a deck run the pick.
TEST_F(ElementDefaultActionsTest, ADecksSelectAndOptionRunThePick) {
  TreeFeeder feeder;
  feeder.Feed(u"<select id=s><option id=o>a</select>", false);
  doctree_testing::WmlWindowDouble wml(&log_);
  // The option the window reports as selected, and the one the pick entry names. It belongs to the
  // feeder's tree, which outlives the window double.
  wml.selected = feeder.Root()->FindById(u"o");
  struct Row {
    const char16_t* id;
    int32_t type;
    // A change on the select and a click on its option give the same three entries, so the
    // option's click finds its way to the select. A click on the select itself picks nothing, and
    // a pointer over the option leaves only the queued actions.
    const char* log;
  } rows[] = {
      {u"s", 24, "selected:<select> store:<select> pick:<option>"},
      {u"o", CLICK, "selected:<select> store:<select> pick:<option>"},
      {u"s", CLICK, ""},
      {u"o", MOUSEOVER, "queued"},
  };
  for (const Row& row : rows) {
    log_.text.clear();
    ElementEvent event = At(feeder, row.id, row.type);
    event.wml = &wml;
    EXPECT_EQ(event.target->HandleEvent(event), 0);
    EXPECT_EQ(log_.text, row.log);
  }
  // A shortage is the window's to report.
  wml.pick_answer = STATUS_NO_MEMORY;
  log_.text.clear();
  ElementEvent event = At(feeder, u"s", 24);
  event.wml = &wml;
  EXPECT_EQ(event.target->HandleEvent(event), 0);
  // Only the presence of the raise is checked; what else is logged on the way is left open.
  EXPECT_NE(log_.text.find("raise"), std::string::npos);
}

}  // namespace
