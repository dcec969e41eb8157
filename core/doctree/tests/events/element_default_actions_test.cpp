// Default actions: links, server-side and client-side maps, forms, the
// walk up past misnested and generated elements, press and release into
// clicks, failures recorded on the window, and a 100,000-deep chain.
#include <gtest/gtest.h>

#include <string>

#include "core/doctree/hooks/element_event_host.h"
#include "core/doctree/testing/element_event_host_double.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/meta_url_fixture.h"
#include "core/doctree/tests/tree_builder_feeder.h"

namespace {

using doctree_testing::CallLog;
using doctree_testing::ElementEventHostDouble;
using tree_builder_test::TreeFeeder;
using tree_builder_test::Wide;

constexpr int32_t CLICK = 7, MOUSEDOWN = 8, MOUSEUP = 9, MOUSEOVER = 10, MOUSEMOVE = 11, SUBMIT = 25,
                  RESET = 26;

class ElementDefaultActionsTest : public tree_builder_test::MarkupUrlFixture {
 protected:
  ElementEvent At(TreeFeeder& feeder, const char16_t* target_id, int32_t type) {
    ElementEvent event;
    event.type = type;
    event.host = &host_;
    event.state = &feeder.State();
    event.target = feeder.Root()->FindById(target_id);
    return event;
  }
  CallLog log_;
  ElementEventHostDouble host_{&log_};
};

TEST_F(ElementDefaultActionsTest, TheNearestActingElementActs) {
  struct Row {
    const char* page;
    int32_t type;
    const char* log;
    bool prevented = false;
    bool may_navigate = true;
    int32_t map_x = 0, map_y = 0;
  } rows[] = {
      {"<a href=http://example.com/x><span id=t>go</span></a>", CLICK, "follow:http://example.com/x||7:<a>"},
      {"<a href=http://example.com/x><span id=t>go</span></a>", MOUSEOVER,
       "follow:http://example.com/x||10:<a> queued"},
      {"<a href=http://example.com/x><span id=t>go</span></a>", CLICK, "", true},
      {"<a href=http://example.com/x><span id=t>go</span></a>", CLICK, "", false, false},
      {"<a href=http://example.com/x><span id=t>go</span></a>", RESET, ""},
      {"<base target=top><a href=http://example.com/x id=t>go</a>", CLICK, "follow:http://example.com/x|top|7:<a>"},
      {"<base target=top><a href=http://example.com/x target=own id=t>go</a>", CLICK,
       "follow:http://example.com/x|own|7:<a>"},
      // Server-side map: the point in the image goes with the anchor's href.
      {"<a href=http://example.com/m><img id=t ismap></a>", CLICK, "follow:http://example.com/m?12,34||7:<img>",
       false, true, 12, 34},
      {"<a href=http://example.com/m><img id=t ismap></a>", MOUSEMOVE,
       "follow:http://example.com/m?-1,0||10:<img> queued", false, true, -1, 0},  // the anchor takes no move
      {"<a href=http://example.com/m><img id=t></a>", CLICK, "follow:http://example.com/m||7:<a>", false, true,
       12, 34},
      {"<map><area id=t href=http://example.com/a target=f></map>", CLICK, "follow:http://example.com/a|f|7:<area>"},
      // A link without an href passes the event on to the form.
      {"<form><a id=t>x</a></form>", SUBMIT, "submit@0,0:<form>"},
      {"<form><a id=t>x</a></form>", RESET, "reset:<form>"},
      {"<form><a id=t>x</a></form>", CLICK, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.page);
    TreeFeeder feeder;
    feeder.Feed(Wide(row.page), false);
    log_.text.clear();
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
  event.image = feeder.Root()->FindById(u"i");
  EXPECT_EQ(event.target->HandleEvent(event), 0);
  EXPECT_EQ(log_.text, "follow:http://example.com/outer||7:<a>");
}

TEST_F(ElementDefaultActionsTest, ALinkWhoseEndTagCameBeforeTheTargetIsNotFollowed) {
  TreeFeeder feeder;
  feeder.Feed(u"<p><a id=l href=http://example.com/x><span id=e>e</span><span id=t>t</span></a></p>", false);
  MarkupNode* link = feeder.Root()->FindById(u"l");
  link->SetEndTagNode(feeder.Root()->FindById(u"e"));
  EXPECT_EQ(link->HandleEvent(At(feeder, u"t", CLICK)), 0);
  // Nor is it reached from the target on the way up.
  EXPECT_EQ(feeder.Root()->FindById(u"t")->HandleEvent(At(feeder, u"t", CLICK)), 0);
  EXPECT_EQ(log_.text, "");
  link->SetEndTagNode(nullptr);
}

TEST_F(ElementDefaultActionsTest, AGeneratedElementActsThroughItsOwner) {
  TreeFeeder feeder;
  feeder.Feed(u"<a id=l href=http://example.com/x>x</a>", false);
  MarkupNode* before = MarkupNode::Create();
  ASSERT_NE(before, nullptr);
  before->SetType(HTML_ELEMENT_SPAN);
  before->SetNamespaceIndex(XML_NS_INDEX_HTML);
  before->SetGeneratedKind(1);
  before->TreeNode::AppendTo(feeder.Root()->FindById(u"l"));
  ElementEvent event = At(feeder, u"l", CLICK);
  event.target = before;
  EXPECT_EQ(before->HandleEvent(event), 0);
  EXPECT_EQ(log_.text, "follow:http://example.com/x||7:<a>");
  before->Detach();
  MarkupNode::DeleteSubtree(before);
}

TEST_F(ElementDefaultActionsTest, APressAndReleaseOnOneElementClick) {
  struct Row {
    const char* name;
    uint32_t down_button, up_button;  // click count in the high half
    uint32_t modifiers;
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
    host_.pressed = nullptr;
    host_.left_selection = row.left_selection;
    ElementEvent down = At(feeder, u"t", MOUSEDOWN);
    down.key_or_button = row.down_button;
    down.modifiers = row.modifiers;
    EXPECT_EQ(down.target->HandleEvent(down), 0);
    ElementEvent up = At(feeder, row.same_target ? u"t" : u"o", MOUSEUP);
    up.key_or_button = row.up_button;
    up.modifiers = row.modifiers;
    EXPECT_EQ(up.target->HandleEvent(up), 0);
    EXPECT_EQ(log_.text, row.log);
    EXPECT_EQ(host_.pressed, nullptr);
  }
}

TEST_F(ElementDefaultActionsTest, APreventedPressIsForgottenAndSelectsNothing) {
  TreeFeeder feeder;
  feeder.Feed(u"<span id=t>t</span>", false);
  ElementEvent down = At(feeder, u"t", MOUSEDOWN);
  down.prevented = true;
  EXPECT_EQ(down.target->HandleEvent(down), 0);
  EXPECT_EQ(log_.text, "drop-press queued");
  EXPECT_EQ(host_.pressed, nullptr);
}

TEST_F(ElementDefaultActionsTest, AFailedActionIsRecordedOnTheWindow) {
  TreeFeeder feeder;
  feeder.Feed(u"<a href=http://example.com/x id=t>go</a>", false);
  host_.follow_status = STATUS_NO_MEMORY;
  EXPECT_EQ(feeder.Root()->FindById(u"t")->HandleEvent(At(feeder, u"t", CLICK)), 0);
  EXPECT_EQ(log_.text, "follow:http://example.com/x||7:<a> raise-2");
}

TEST_F(ElementDefaultActionsTest, WithoutAMarkupDocumentNothingActs) {
  TreeFeeder feeder;
  feeder.Feed(u"<a href=http://example.com/x id=t>go</a>", false);
  ElementEvent event = At(feeder, u"t", CLICK);
  event.state = nullptr;
  EXPECT_EQ(event.target->HandleEvent(event), 0);
  EXPECT_EQ(log_.text, "");
}

TEST_F(ElementDefaultActionsTest, AClickDeepInsideALinkFollowsIt) {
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
  event.target = parent;
  EXPECT_EQ(parent->HandleEvent(event), 0);
  EXPECT_EQ(log_.text, "follow:http://example.com/x||7:<a>");
  MarkupNode* chain = link->FirstChildNode();
  chain->Detach();
  MarkupNode::DeleteSubtree(chain);
}

}  // namespace
