// Handler attributes: the events they serve on the element and its path,
// the environment's own answer when there is one, and compiling their texts
// into handlers (environment first, an object for the element, a failure
// stopping the rest).
#include <gtest/gtest.h>

#include "core/doctree/testing/event_handler_host_double.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/tree_builder_feeder.h"

namespace {

using doctree_testing::CallLog;
using doctree_testing::EventHandlerHostDouble;
using tree_builder_test::TreeFeeder;

// Asks elements whether an attribute handles an event, alone or along their path, and compiles
// attribute texts into handlers through a host double. The host's settings decide whether there is
// an environment, whether scripting is on and which step fails; its log shows the calls in order.
// With a script environment the host's answer counts, and without one the attributes do. Compiling
// constructs the environment first, then gets the element's object, then makes the handler.
constexpr int32_t CLICK = 7;
constexpr int32_t MOUSEUP = 9;
constexpr int32_t ABORT = 56;

class EventHandlerAttributesTest : public doctree_test::DoctreeFixture {
 protected:
  // Runs before the base tear-down, so a test must have deleted the nodes it made by hand by its
  // own end.
  void TearDown() override {
    ExpectAllReturned();
    DoctreeFixture::TearDown();
  }
};

TEST_F(EventHandlerAttributesTest, AttributesServeTheirEventsAlongThePath) {
  TreeFeeder feeder;
  feeder.Feed(u"<div id=p onclick='go()' onabort=x><span id=c onmouseup=up()>t</span></div>", false);
  MarkupNode* parent = feeder.Root()->FindById(u"p");
  MarkupNode* child = feeder.Root()->FindById(u"c");
  ASSERT_TRUE(parent && child);
  // The path climbs only upward. The child has no onclick but is served by its parent's, so its
  // click row is false, false, true. The child's onmouseup does nothing for the parent, whose row
  // is false throughout.
  struct Row {
    MarkupNode* element;
    int32_t type;
    bool own;          // HasAttributeEventHandler
    bool element_only; // HasEventHandler with element_only
    bool path;         // HasEventHandler along the path
  } rows[] = {
      {parent, CLICK, true, true, true},
      {parent, MOUSEUP, false, false, false},
      {parent, ABORT, false, false, false},  // onabort serves nothing in HTML
      {child, CLICK, false, false, true},
      {child, MOUSEUP, true, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    EXPECT_EQ(row.element->HasAttributeEventHandler(row.type), row.own);
    EXPECT_EQ(row.element->HasEventHandler(nullptr, row.type, true), row.element_only);
    EXPECT_EQ(row.element->HasEventHandler(nullptr, row.type, false), row.path);
    // Without a host this form answers false even for types the element has an attribute for.
    EXPECT_FALSE(row.element->HasAttributeEventHandlerFor(nullptr, row.type));
  }
}

TEST_F(EventHandlerAttributesTest, AnEnvironmentAnswersForItsListeners) {
  TreeFeeder feeder;
  feeder.Feed(u"<div id=p onclick=go()><span id=c>t</span></div>", false);
  MarkupNode* child = feeder.Root()->FindById(u"c");
  CallLog log;
  EventHandlerHostDouble host(&log);
  // Without an environment the host is not asked.
  EXPECT_TRUE(child->HasEventHandler(&host, CLICK, false));
  EXPECT_EQ(log.text, "");
  // Now the environment's answer replaces that of the attributes: nothing listens yet, so the
  // result is false although the parent still has its onclick.
  host.has_environment = true;
  EXPECT_FALSE(child->HasEventHandler(&host, CLICK, false));
  host.listens = true;
  EXPECT_TRUE(child->HasEventHandler(&host, CLICK, true));
  // The log tells the two questions apart: "listener" is the one along the path, "listener-on" the
  // one for the element alone.
  EXPECT_EQ(log.text, "listener:<span> listener-on:<span>");
  EXPECT_TRUE(feeder.Root()->FindById(u"p")->HasAttributeEventHandlerFor(&host, CLICK));
}

TEST_F(EventHandlerAttributesTest, HandlerTextsAreCompiledOnTheElementsObject) {
  struct Row {
    const char* name;
    bool has_host, makes_environment, scripting;
    Status object_status;
    // Counts handlers from 1, and 0 lets all succeed. With 1 the first handler is logged and
    // fails, and the mouse-up text is never reached.
    int32_t fail_handler_at;
    Status result;
    // The environment is constructed for each handler attribute, but the object is asked for only
    // once, before the first handler. The title attribute leaves no entry. Without an environment
    // or with scripting off, both attributes are still tried and the result is OK; a missing
    // object or a failed handler ends the run with its status.
    const char* log;
  } rows[] = {
      {"no host", false, true, true, STATUS_OK, 0, STATUS_OK, ""},
      {"compiled", true, true, true, STATUS_OK, 0, STATUS_OK,
       "construct object:<div> handler:<div>:7=go() construct handler:<div>:9=up()"},
      {"no environment made", true, false, true, STATUS_OK, 0, STATUS_OK, "construct construct"},
      {"scripting off", true, true, false, STATUS_OK, 0, STATUS_OK, "construct construct"},
      {"no object", true, true, true, STATUS_NO_MEMORY, 0, STATUS_NO_MEMORY, "construct object:<div>"},
      {"first handler fails", true, true, true, STATUS_OK, 1, STATUS_NO_MEMORY,
       "construct object:<div> handler:<div>:7=go()"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TreeFeeder feeder;
    feeder.Feed(u"<div id=d onclick=go() title=t onmouseup=up()></div>", false);
    MarkupNode* div = feeder.Root()->FindById(u"d");
    CallLog log;
    EventHandlerHostDouble host(&log);
    host.makes_environment = row.makes_environment;
    host.scripting_enabled = row.scripting;
    host.object_status = row.object_status;
    host.fail_handler_at = row.fail_handler_at;
    EXPECT_EQ(div->CompileEventHandlers(row.has_host ? &host : nullptr), row.result);
    EXPECT_EQ(log.text, row.log);
  }
}

TEST_F(EventHandlerAttributesTest, AFailedEnvironmentEndsTheCompile) {
  TreeFeeder feeder;
  feeder.Feed(u"<div id=d onclick=go()></div>", false);
  CallLog log;
  EventHandlerHostDouble host(&log);
  // The failed construct must be passed on as the result, with no object or handler asked for
  // afterwards.
  host.construct_status = STATUS_NO_MEMORY;
  EXPECT_EQ(feeder.Root()->FindById(u"d")->CompileEventHandler(&host, CLICK, u"go()", 4), STATUS_NO_MEMORY);
  EXPECT_EQ(log.text, "construct");
}

TEST_F(EventHandlerAttributesTest, AHandlerOfACodeAndNamespaceTypeMetBeforeIsSkipped) {
  MarkupNode* div = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  // The slots are filled by hand to give one element the same handler several times, under chosen
  // namespaces.
  ASSERT_EQ(div->AllocateSlots(3), STATUS_OK);
  struct Slot {
    int32_t code, namespace_index;
    const uni_char* text;
  } slots[] = {
      {HTML_ATTRIBUTE_ONCLICK, 0, u"a()"},
      {HTML_ATTRIBUTE_ONCLICK, XML_NS_INDEX_HTML, u"b()"},  // the element's own type again
      {SVG_ATTRIBUTE_ONCLICK, XML_NS_INDEX_SVG, u"c()"},
  };
  // The texts are stored without a copy, which works because string literals outlive the element.
  for (int32_t i = 0; i < 3; ++i)
    div->SetAttributeAtNoCopy(i, slots[i].code, ATTR_STRING, reinterpret_cast<uintptr_t>(slots[i].text),
                              slots[i].namespace_index, false, false, false, true, true);
  CallLog log;
  EventHandlerHostDouble host(&log);
  // With this set, the expected log has no object entry before the first handler.
  host.object_of = div;
  EXPECT_EQ(div->CompileEventHandlers(&host), STATUS_OK);
  // Namespace 0 stands for the element's own, HTML, so the second slot repeats the first and b()
  // is skipped without even a construct. The SVG slot has another namespace, so c() is compiled
  // although it serves type 7 too.
  EXPECT_EQ(log.text, "construct handler:<div>:7=a() construct handler:<div>:7=c()");
  MarkupNode::DeleteSubtree(div);
}

}  // namespace
