// The markup document with the services above it that layout, WML and SVG
// give: the window's WML context, the layout state's incremental layout, a
// replacement handler that takes the content over.
#include <gtest/gtest.h>

#include <string>

#include "core/doctree/document/markup_document.h"
#include "core/doctree/testing/layout_node_double.h"
#include "core/doctree/testing/document_service_doubles.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/url/resource/content_codes.h"
#include "core/xml/xml_ns_registry.h"

namespace document_test {
namespace {

using doctree_testing::CallLog;
using doctree_testing::ReplacementHandlerDouble;
using doctree_testing::WmlWindowDouble;
using tree_builder_test::Dump;
using tree_builder_test::Wide;

class DocumentServicesTest : public doctree_test::DoctreeFixture {};

int32_t Load(MarkupDocument* document, const char* markup, bool more) {
  const std::u16string text = Wide(markup);
  return document->LoadData(UrlHandle(), text.data(), static_cast<int32_t>(text.size()), nullptr,
                            more, 0);
}

MarkupNode* AppendNew(MarkupDocState* state, MarkupNode* parent, int32_t ns, int32_t type,
                      int32_t origin) {
  MarkupNode* node = MarkupNode::Create();
  if (!node) return nullptr;
  if (node->Construct(state, ns, type, nullptr, origin, false) != STATUS_OK) {
    MarkupNode::DeleteSubtree(node);
    return nullptr;
  }
  node->AppendTo(parent);
  return node;
}

// A deck begins a card state in the window's context, made first when
// missing, and is laid out as a handheld document; a context that cannot
// be made fails the load as out of memory.
TEST_F(DocumentServicesTest, ADeckBeginsACardStateInTheWindowsWmlContext) {
  struct Row {
    bool has_context;
    bool fails;
    const char* calls;
  } rows[] = {
      {true, false, "begin"},
      {false, false, "ensure begin"},
      {false, true, "ensure"},
  };
  for (const Row& row : rows) {
    CallLog log;
    WmlWindowDouble wml(&log, row.has_context);
    if (row.fails) wml.ensure_answer = STATUS_NO_MEMORY;
    XmlMakerDouble maker;
    KindPage deck(CONTENT_WML, &maker);
    LayoutStateDouble layout;
    deck.document.SetLayoutState(&layout);
    deck.document.SetWmlWindow(&wml);
    Load(&deck.document, "<wml><card/></wml>", false);
    EXPECT_EQ(log.text, row.calls) << row.calls;
    // Handheld before the context is asked for.
    EXPECT_NE(layout.services.find('H'), std::string::npos) << layout.services;
    EXPECT_EQ(deck.document.Root() == nullptr, row.fails) << row.calls;
    EXPECT_EQ(deck.document.OutOfMemoryReports(), row.fails ? 1 : 0) << row.calls;
  }
  {
    // A page of the WAP type is handheld too, with no card state.
    CallLog log;
    WmlWindowDouble wml(&log);
    PageHost page;
    MarkupDocument document(&page, nullptr, nullptr, nullptr);
    DocumentLoadInfo info;
    info.content_type = "application/vnd.wap.xhtml+xml";
    document.SetLoadInfo(info);
    LayoutStateDouble layout;
    document.SetLayoutState(&layout);
    document.SetWmlWindow(&wml);
    Load(&document, "<p>a", false);
    EXPECT_NE(layout.services.find('H'), std::string::npos) << layout.services;
    EXPECT_EQ(log.text, "");
  }
  ExpectAllReturned();
}

// Every element is registered in document order, a generated wrapper
// passed through to its children; each card clears the card state's bits.
TEST_F(DocumentServicesTest, WmlEventsAreRegisteredForEveryElementInDocumentOrder) {
  {
    CallLog log;
    WmlWindowDouble wml(&log);
    PageHost page;
    MarkupDocument document(&page, nullptr, nullptr, nullptr);
    Load(&document, "<p>a</p><div>b</div>", false);
    MarkupNode* body = document.GetBodyElement();
    ASSERT_NE(body, nullptr);
    MarkupNode* wrapper =
        AppendNew(document.State(), body, XML_NS_INDEX_HTML, HTML_ELEMENT_SPAN, NODE_ORIGIN_LAYOUT);
    ASSERT_NE(wrapper, nullptr);
    ASSERT_NE(AppendNew(document.State(), wrapper, XML_NS_INDEX_WML, WML_ELEMENT_CARD,
                        NODE_ORIGIN_SOURCE),
              nullptr);
    ASSERT_NE(
        AppendNew(document.State(), body, XML_NS_INDEX_WML, WML_ELEMENT_CARD, NODE_ORIGIN_SOURCE),
        nullptr);
    // Without a window nothing is registered.
    document.RegisterWmlEvents();
    EXPECT_EQ(log.text, "");
    document.SetWmlWindow(&wml);
    document.RegisterWmlEvents();
    EXPECT_EQ(log.text,
              "events:<html> events:<head> events:<body> events:<p> events:<div> events:<card> "
              "clear events:<card> "
              "clear");
    EXPECT_EQ(wml.cleared, WML_STATE_IN_SHOWN_CARD | WML_STATE_NEW_CARD);
    EXPECT_EQ(document.OutOfMemoryReports(), 0);
    // A registration that runs out of memory is recorded; the walk goes on.
    log.text.clear();
    wml.register_answer = STATUS_NO_MEMORY;
    document.RegisterWmlEvents();
    EXPECT_TRUE(document.State()->OutOfMemory());
    EXPECT_NE(log.text.find("events:<div>"), std::string::npos);
    document.State()->ClearOutOfMemory();
  }
  ExpectAllReturned();
}

// A view that names the elements whose boxes it was told are dirty.
class BoxTellingView : public ReleasingView {
 public:
  void TellBoxDirty(MarkupNode* element) override { told += tree_builder_test::NodeName(element); }
  std::string told;
};

class Box : public LayoutNodeDouble {
 public:
  Box(bool scrolls, int32_t table_flags) : scrolls_(scrolls), table_flags_(table_flags) {}
  bool HasScrollWidget() const noexcept override { return scrolls_; }
  int32_t GetTableContentFlags() const noexcept override { return table_flags_; }

 private:
  bool scrolls_;
  int32_t table_flags_;
};

// Content at the parse position that scrolls, or a table content flagged
// to be laid out as it comes, has the rest of the page parsed in
// incremental layout: the innermost element with a box is marked for
// layout, its box told, and the layout state's listed elements processed,
// once.
TEST_F(DocumentServicesTest, ScrollingOrFlaggedTableContentStartsIncrementalLayoutOnce) {
  struct Row {
    // The outer div's box, and whether the inner p has a plain box.
    bool scrolls;
    int32_t table_flags;
    bool inner_box;
    bool starts;
    // The boxes told, in order: the innermost element with one first.
    const char* told;
  } rows[] = {
      {true, 0, true, true, "<p><div>"},
      {true, 0, false, true, "<div>"},
      {false, TABLE_CONTENT_INCREMENTAL, true, true, "<p><div>"},
      {false, TABLE_CONTENT_INCREMENTAL | 1, false, true, "<div>"},
      {false, 2, true, false, ""},
      {false, 0, true, false, ""},
  };
  for (const Row& row : rows) {
    const std::string where = std::to_string(row.scrolls) + "/" + std::to_string(row.table_flags) +
                              "/" + std::to_string(row.inner_box);
    PageHost page;
    LayoutStateDouble layout;
    BoxTellingView view;
    MarkupDocument document(&page, nullptr, &view, nullptr);
    document.SetLayoutState(&layout);
    Load(&document, "<div><p>a", true);
    CascadeNode* point = document.State()->CurrentCascadeNode();
    ASSERT_TRUE(point && point->Element() && point->Element()->Type() == HTML_ELEMENT_P) << where;
    MarkupNode* p = point->Element();
    MarkupNode* div = p->ParentNode();
    Box outer(row.scrolls, row.table_flags);
    Box inner(false, 0);
    div->SetLayoutBox(&outer);
    if (row.inner_box) p->SetLayoutBox(&inner);
    const uint32_t dirty = MarkupNode::STATE_BOX_DIRTY;
    p->SetState(dirty, false);
    div->SetState(dirty, false);
    layout.services.clear();
    view.told.clear();
    Load(&document, "b", true);
    EXPECT_EQ(view.told, row.told) << where;
    EXPECT_EQ(document.State()->IncrementalLayout(), row.starts) << where;
    EXPECT_EQ(std::count(layout.services.begin(), layout.services.end(), 'P'), row.starts ? 1 : 0)
        << where << layout.services;
    EXPECT_EQ(p->HasState(dirty), row.starts) << where;
    EXPECT_EQ(div->HasState(dirty), row.starts) << where;
    // Once started it is not started again.
    Load(&document, "c", true);
    EXPECT_EQ(std::count(layout.services.begin(), layout.services.end(), 'P'), row.starts ? 1 : 0)
        << where << layout.services;
    div->SetLayoutBox(nullptr);
    p->SetLayoutBox(nullptr);
    Load(&document, "", false);
  }
  ExpectAllReturned();
}

// Each call prepares the view for its step unless the parse lays out
// incrementally, which the layout state may ask for once a root exists; the
// end of the parse moves the view to the resume offset, starting
// incremental layout with discard when asked.
TEST_F(DocumentServicesTest, EachStepPreparesTheViewAndTheLayoutStateMayAskForIncrementalLayout) {
  struct Row {
    // Whether the layout state asks before the second and last call; with
    // one call only the whole page is the first.
    bool two_calls;
    bool wants;
    const char* services;
    bool incremental;
  } rows[] = {
      {true, false, "VWVWM", false},
      {true, true, "VWPWM", true},
      {false, true, "VWDM", true},
  };
  for (const Row& row : rows) {
    PageHost page;
    LayoutStateDouble layout;
    MarkupDocument document(&page, nullptr, nullptr, nullptr);
    document.SetLayoutState(&layout);
    if (row.two_calls) Load(&document, "<p>a", true);
    layout.wants_incremental = row.wants;
    Load(&document, "b", false);
    EXPECT_TRUE(document.IsComplete());
    EXPECT_EQ(layout.services, row.services) << row.two_calls << row.wants;
    EXPECT_EQ(document.State()->IncrementalLayout(), row.incremental) << row.two_calls << row.wants;
  }
  ExpectAllReturned();
}

// Content replaced, or a page fed from a reader, parses in incremental
// layout: the replacement drops the layout state's listed elements.
TEST_F(DocumentServicesTest, ReplacedContentDropsTheListedElementsAndLaysOutIncrementally) {
  {
    PageHost page;
    LayoutStateDouble layout;
    MarkupDocument document(&page, nullptr, nullptr, nullptr);
    document.SetLayoutState(&layout);
    Load(&document, "<p>a", false);
    EXPECT_FALSE(document.State()->IncrementalLayout());
    layout.services.clear();
    const std::u16string text = u"<p>b";
    EXPECT_EQ(document.ReplaceContent(text.data(), -1), STATUS_OK);
    EXPECT_EQ(layout.services.find('D'), 0u) << layout.services;
    EXPECT_EQ(layout.services.find('P'), std::string::npos) << layout.services;
    EXPECT_TRUE(document.State()->IncrementalLayout());
    EXPECT_EQ(Dump(document.Root()).find("\"a\""), std::string::npos);
  }
  ExpectAllReturned();
}

// A parse going on after a script, from the text it wrote or from where
// a queued script stood, lays out incrementally from there.
TEST_F(DocumentServicesTest, AParseGoingOnAfterAScriptLaysOutIncrementally) {
  struct Row {
    const char* markup;
    const char16_t* source;
    bool incremental;
  } rows[] = {
      // The script's thread runs between the calls: its text is parsed
      // outside them.
      {"a<script>w(<b>B</b>)</script>c", u"", true},
      {"a<script src=e.js></script>b<i>c</i>", u"w(E)", true},
      // Without written text nothing is parsed again.
      {"a<script>f</script>c", u"", false},
  };
  for (const Row& row : rows) {
    {
      DocumentSink sink;
      doctree_testing::FakeDomEnv env{&sink};
      PageHost page;
      page.env = &env;
      LayoutStateDouble layout;
      MarkupDocument document{&page, nullptr, nullptr, nullptr};
      sink.document = &document;
      document.SetLayoutState(&layout);
      PageLoad load(&document, &page, &env);
      load.SetSource(u"e.js", row.source);
      load.Run(Wide(row.markup), {});
      EXPECT_TRUE(document.IsComplete()) << row.markup;
      EXPECT_EQ(document.State()->IncrementalLayout(), row.incremental) << row.markup;
      EXPECT_EQ(std::count(layout.services.begin(), layout.services.end(), 'P'),
                row.incremental ? 1 : 0)
          << row.markup << " " << layout.services;
    }
  }
  ExpectAllReturned();
}

// A script written by a script replaces the content while the writer's
// text is parsed: the writer's write uses nothing of the queue it let go.
// The current card is marked when it is set or replaced, and replaced
// content leaves none.
TEST_F(DocumentServicesTest, TheCurrentCardIsMarkedWhenSetAndGoesWithReplacedContent) {
  {
    PageHost page;
    MarkupDocument document(&page, nullptr, nullptr, nullptr);
    ASSERT_EQ(document.ReplaceContent(u"<p>a</p><p>b</p>", -1), STATUS_OK);
    MarkupNode* first = document.State()->BodyElement()->FirstChildNode();
    MarkupNode* second = first->NextSiblingNode();
    constexpr uint32_t MARKS = MarkupNode::STATE_STRUCTURE_DIRTY | MarkupNode::STATE_STYLE_STALE;
    for (MarkupNode* card : {first, second}) card->SetState(MARKS, false);
    document.State()->SetCurrentCard(first);
    EXPECT_EQ(document.State()->CurrentCard(), first);
    EXPECT_TRUE(first->HasState(MarkupNode::STATE_STRUCTURE_DIRTY) && first->HasState(MarkupNode::STATE_STYLE_STALE));
    EXPECT_FALSE(second->HasState(MARKS));
    first->SetState(MARKS, false);
    document.State()->SetCurrentCard(second);
    EXPECT_TRUE(first->HasState(MarkupNode::STATE_STRUCTURE_DIRTY) && first->HasState(MarkupNode::STATE_STYLE_STALE));
    EXPECT_TRUE(second->HasState(MarkupNode::STATE_STRUCTURE_DIRTY) && second->HasState(MarkupNode::STATE_STYLE_STALE));
    ASSERT_EQ(document.ReplaceContent(u"<p>c</p>", -1), STATUS_OK);
    EXPECT_EQ(document.State()->CurrentCard(), nullptr);
  }
  ExpectAllReturned();
}

TEST_F(DocumentServicesTest, ContentReplacedFromWrittenTextLeavesTheWriteNothingToUse) {
  for (const char* markup : {"a<script>w(<script>r(X)</scr);w(ipt>)</script>b",
                             "a<script>w(<script>r(X)</scr);w(ipt>);w(c)</script>b"}) {
    {
      DocumentSink sink;
      doctree_testing::FakeDomEnv env{&sink};
      PageHost page;
      page.env = &env;
      MarkupDocument document{&page, nullptr, nullptr, nullptr};
      sink.document = &document;
      PageLoad load(&document, &page, &env);
      load.Run(Wide(markup), {});
      EXPECT_TRUE(document.IsComplete()) << markup;
      // The new content alone: neither the page after the script nor what
      // the cancelled writer would have written next.
      EXPECT_EQ(Dump(document.Root()), "<html> o1 c\n  <head> o1 c\n  <body> o1 c\n    \"X\"\n")
          << markup;
      EXPECT_EQ(env.Tasks()->LiveCount(), 0) << markup;
    }
  }
  ExpectAllReturned();
}

// A viewport meta element's content goes to the layout state when there
// is one, else to the page document.
TEST_F(DocumentServicesTest, AViewportMetaElementGoesToTheLayoutState) {
  for (const bool with_layout : {true, false}) {
    {
      PageHost page;
      LayoutStateDouble layout;
      MarkupDocument document(&page, nullptr, nullptr, nullptr);
      if (with_layout) document.SetLayoutState(&layout);
      Load(&document, "<meta name=viewport content=\"width=240\"><p>a", false);
      EXPECT_EQ(layout.viewport, with_layout ? u"width=240" : u"");
      EXPECT_EQ(page.viewport, with_layout ? u"" : u"width=240");
    }
  }
  ExpectAllReturned();
}

struct HandlerRun {
  MarkupDocument* document;
  bool take_over;
};

// While a handler holds the content, each chunk runs it instead of the
// parse until it is done; one inside its own write lets the data through.
TEST_F(DocumentServicesTest, AReplacementHandlerRunsInPlaceOfTheParseUntilDone) {
  {
    CallLog log;
    bool deleted = false;
    PageHost page;
    MarkupDocument document(&page, nullptr, nullptr, nullptr);
    Load(&document, "<p>a", true);
    document.SetReplacementHandler(MakeOwn<ReplacementHandlerDouble>(&log, 1, 0, &deleted));
    EXPECT_EQ(Load(&document, "<p>b", true), 0);
    EXPECT_EQ(log.text, "run");
    EXPECT_FALSE(deleted);
    EXPECT_EQ(Load(&document, "<p>c", true), 0);
    EXPECT_EQ(log.text, "run run");
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(document.HasReplacementHandler());
    // Neither chunk reached the tree; the next is parsed again.
    const std::string tree = Dump(document.Root());
    EXPECT_EQ(tree.find("\"b\""), std::string::npos) << tree;
    EXPECT_EQ(tree.find("\"c\""), std::string::npos) << tree;
    Load(&document, "<p>d", false);
    EXPECT_NE(Dump(document.Root()).find("\"d\""), std::string::npos);
  }
  {
    CallLog log;
    PageHost page;
    MarkupDocument document(&page, nullptr, nullptr, nullptr);
    Load(&document, "<p>a", true);
    auto handler = MakeOwn<ReplacementHandlerDouble>(&log, 5);
    handler->in_write = true;
    document.SetReplacementHandler(std::move(handler));
    Load(&document, "<p>w", false);
    EXPECT_EQ(log.text, "");
    EXPECT_NE(Dump(document.Root()).find("\"w\""), std::string::npos);
  }
  {
    // Out of memory in its run is reported once.
    CallLog log;
    PageHost page;
    MarkupDocument document(&page, nullptr, nullptr, nullptr);
    document.SetReplacementHandler(
        MakeOwn<ReplacementHandlerDouble>(&log, 0, STATUS_NO_MEMORY.Value()));
    EXPECT_EQ(Load(&document, "<p>a", true), 0);
    EXPECT_EQ(document.OutOfMemoryReports(), 1);
    EXPECT_FALSE(document.HasReplacementHandler());
  }
  ExpectAllReturned();
}

// Stopping the XML parse lets a finished handler go, and any when another
// tree takes over, also from inside its own run.
TEST_F(DocumentServicesTest, StoppingTheXmlParseReleasesAHandlerThatIsDoneOrTakenOver) {
  struct Row {
    int32_t working_runs;
    bool run_first;
    bool taking_over;
    bool released;
  } rows[] = {
      {3, false, false, false},
      {3, false, true, true},
      {0, true, false, true},
  };
  for (const Row& row : rows) {
    CallLog log;
    bool deleted = false;
    PageHost page;
    MarkupDocument document(&page, nullptr, nullptr, nullptr);
    auto handler =
        MakeOwn<ReplacementHandlerDouble>(&log, row.working_runs, REPLACEMENT_WORKING, &deleted);
    document.SetReplacementHandler(std::move(handler));
    if (row.run_first) Load(&document, "x", true);
    document.StopXml(row.taking_over, nullptr);
    EXPECT_EQ(deleted || !document.HasReplacementHandler(), row.released)
        << row.working_runs << row.taking_over;
  }
  {
    // Stopped from inside its run, it goes once the run returns.
    CallLog log;
    bool deleted = false;
    PageHost page;
    MarkupDocument document(&page, nullptr, nullptr, nullptr);
    auto handler = MakeOwn<ReplacementHandlerDouble>(&log, 3, 0, &deleted);
    HandlerRun run{&document, true};
    handler->on_run = [](void* data) {
      auto* r = static_cast<HandlerRun*>(data);
      r->document->StopXml(r->take_over, nullptr);
    };
    handler->on_run_data = &run;
    document.SetReplacementHandler(std::move(handler));
    EXPECT_EQ(Load(&document, "x", true), 0);
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(document.HasReplacementHandler());
  }
  ExpectAllReturned();
}

// A text view shows the data in html > body > pre and holds its handler;
// the document is no longer XML.
TEST_F(DocumentServicesTest, ATextViewBuildsItsPreAndHoldsItsHandler) {
  {
    CallLog log;
    XmlMakerDouble maker;
    KindPage xml(CONTENT_XML, &maker);
    Load(&xml.document, "<r>", true);
    ASSERT_TRUE(xml.document.IsXmlDocument());
    EXPECT_EQ(xml.document.SetTextView(MakeOwn<ReplacementHandlerDouble>(&log, 1)), STATUS_OK);
    EXPECT_FALSE(xml.document.IsXmlDocument());
    EXPECT_TRUE(xml.document.IsTextDocument());
    EXPECT_TRUE(xml.document.HasReplacementHandler());
    EXPECT_NE(Dump(xml.document.Root()).find("<pre>"), std::string::npos)
        << Dump(xml.document.Root());
  }
  ExpectAllReturned();
}

}  // namespace
}  // namespace document_test
