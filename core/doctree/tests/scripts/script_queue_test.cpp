#include "core/doctree/scripts/script_queue.h"

#include <gtest/gtest.h>

#include <string>

#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/parse/markup_lexer.h"
#include "core/doctree/attributes/token_attribute.h"
#include "core/doctree/testing/fake_script_runner.h"
#include "core/doctree/tests/doctree_fixture.h"

namespace doctree_test {
namespace {

using doctree_testing::FakeScriptDocument;

class ScriptQueueTest : public DoctreeFixture {
 protected:
  // The page loaded with a's source held back.
  static void LoadHeld(FakeScriptDocument* document, std::u16string_view source, std::u16string_view page) {
    document->SetSource("a", source);
    document->HoldSources(true);
    document->Load(page);
  }
};

std::u16string Wide(std::string_view text) { return std::u16string(text.begin(), text.end()); }

struct QueueRow {
  const char* page;
  const char* source;    // of <x:a>
  const char* waiting;   // the dump while a's source loads
  const char* loaded;    // the dump once it has run
};

// While an external script loads the parse goes on provisionally ('?'); a
// script that writes nothing commits that, one that writes puts its text
// in its place and the page after it is parsed again.
TEST_F(ScriptQueueTest, ProvisionalNodesAreCommittedOrParsedAgain) {
  const QueueRow rows[] = {
      {"<x:a>b<d>c</d>", "", "[x]?b?<d>?c</d>", "[x]b<d>c</d>"},
      {"<x:a>b", "w(W)", "[x]?b", "[x]Wb"},
      {"p<x:a>b<d>c</d>e", "w(<d>1</d>);l(2)", "p[x]?b?<d>?c</d>?e", "p[x]<d>1</d>2\nb<d>c</d>e"},
      // Written markup that leaves an element open: the page goes on in it.
      {"<x:a>b", "w(<d>W)", "[x]?b", "[x]<d>Wb</d>"},
      // An inline script met while a is pending waits behind it.
      {"<x:a>b<s>w(c)</s>e", "w(W)", "[x]?b?[s]?e", "[x]Wb[s]ce"},
      // Two external scripts in a row.
      {"<x:a>b<x:a>e", "w(W)", "[x]?b?[x]?e", "[x]Wb[x]We"},
      // A script that fails halfway keeps what it wrote.
      {"<x:a>b", "w(W);f;w(V)", "[x]?b", "[x]Wb"},
  };
  for (const QueueRow& row : rows) {
    SCOPED_TRACE(row.page);
    {
      FakeScriptDocument document;
      document.SetSource("a", Wide(row.source));
      document.HoldSources(true);
      document.Load(Wide(row.page));
      EXPECT_EQ(document.Dump(), row.waiting);
      EXPECT_TRUE(document.State()->HasPendingScripts());
      document.HoldSources(false);
      document.LoadSources();
      EXPECT_EQ(document.Dump(), row.loaded);
      EXPECT_EQ(document.CountProvisional(), 0);
      EXPECT_FALSE(document.State()->HasPendingScripts());
      EXPECT_TRUE(document.Finished());
      EXPECT_EQ(document.Env()->Protected(), 0);
    }
    ExpectAllReturned();
  }
}

// Faults the script_write fuzz target found, each a page with sources b
// and c: scripts written while a chain holds an external script stay in
// place, a nested empty write parses nothing twice, a head done at once
// does not leave the queue marked running, and a stop asked for from a
// queued script is carried out once the queue has run empty.
TEST_F(ScriptQueueTest, WrittenTextStaysInPlaceAcrossExternalScripts) {
  const struct {
    const char* page;
    const char* b;
    const char* dump;
  } rows[] = {
      {"<x:b>", "w(<x:c>A)", "[x][x]X<d>YA</d>"},
      {"<x:b>", "w(<s>x(w(<x:c>A))</s>B)", "[x][s][x]X<d>YAB</d>"},
      {"<s>x(w(<s>w(<x:c>A)</s>B))</s>C", "", "[s][s][x]X<d>YABC</d>"},
      {"<d><x:b>Z", "w(</d><s>w(Q)</s>)", "<d>[x]</d>[s]QZ"},
      {"<x:b>", "w(<s>w()</s>Q)", "[x][s]Q"},
      {"<x:c>P<x:b>Q", "w(W)", "[x]X<d>YP[x]WQ</d>"},
      {"<x:a>P<x:b>Q", "w(W)", "[x]P[x]WQ"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.page);
    FakeScriptDocument document;
    document.SetSource("a", u"q(");
    document.SetSource("b", Wide(row.b));
    document.SetSource("c", u"w(X<d>);w(Y)");
    document.HoldSources(true);
    document.Load(Wide(row.page));
    // One round of loads for each level of external scripts.
    for (int32_t round = 0; round < 4; ++round) document.LoadSources();
    EXPECT_EQ(document.Dump(), row.dump);
    EXPECT_TRUE(document.Finished());
    EXPECT_EQ(document.CountProvisional(), 0);
  }
  FakeScriptDocument document;
  document.SetSource("a", u"x(s)");
  document.Load(u"<x:a>P<x:a>");
  EXPECT_TRUE(document.StopLoadingCalled());
  EXPECT_FALSE(document.Queue()->IsStopPending());
}

TEST_F(ScriptQueueTest, ACommitMakesIdsFindableAndFiresTheDeferredEvents) {
  FakeScriptDocument document;
  LoadHeld(&document, u"", u"<x:a><d>c</d>");
  MarkupNode* script = document.Root()->FirstChildNode();
  MarkupNode* element = script->NextSiblingNode();
  ASSERT_EQ(element->Origin(), NODE_ORIGIN_DEFERRED_EVENTS);
  // Its load and error events come due while it is provisional.
  EXPECT_TRUE(DeferProvisionalEvent(element, EVENT_TYPE_LOAD));
  EXPECT_TRUE(DeferProvisionalEvent(element, EVENT_TYPE_ERROR));
  EXPECT_FALSE(DeferProvisionalEvent(element, 5));
  EXPECT_TRUE(element->HasAttribute(ATTR_PRIVATE_OWES_LOAD, ATTR_GROUP_MARKUP, true));
  EXPECT_TRUE(document.Indexed().empty());
  const int32_t loads_before = document.LoadEvents();
  document.LoadSources();
  EXPECT_EQ(element->Origin(), NODE_ORIGIN_SOURCE);
  EXPECT_FALSE(element->HasAttribute(ATTR_PRIVATE_OWES_LOAD, ATTR_GROUP_MARKUP, true));
  EXPECT_FALSE(element->HasAttribute(ATTR_PRIVATE_OWES_ERROR, ATTR_GROUP_MARKUP, true));
  EXPECT_TRUE(element->HasAttribute(ATTR_PRIVATE_EVENT_RAISED, ATTR_GROUP_MARKUP, true));
  // The deferred load fired once, and the script's own "load" once.
  EXPECT_EQ(document.LoadEvents() - loads_before, 2);
  EXPECT_NE(std::find(document.Indexed().begin(), document.Indexed().end(), element), document.Indexed().end());
  // A committed element's events are not deferred.
  EXPECT_FALSE(DeferProvisionalEvent(element, EVENT_TYPE_LOAD));
}

TEST_F(ScriptQueueTest, DelayedScriptsRunOnlyWhenAskedFor) {
  FakeScriptDocument document;
  document.SetSource("a", u"w(W)");
  document.State()->SetDelayScripts(true);
  document.Load(u"<x:a>b");
  EXPECT_EQ(document.Dump(), "[x]?b");
  EXPECT_TRUE(document.State()->IsScriptQueued());
  ASSERT_EQ(document.State()->RunDelayedScripts(), STATUS_OK);
  document.Pump();
  EXPECT_EQ(document.Dump(), "[x]Wb");
  EXPECT_FALSE(document.State()->DelayScripts());
  EXPECT_EQ(document.CountProvisional(), 0);
}

TEST_F(ScriptQueueTest, ACancelledHeadCommitsUpToTheNextScript) {
  FakeScriptDocument document;
  LoadHeld(&document, u"", u"<x:a>b<x:a>c");
  MarkupNode* first = document.Root()->FirstChildNode();
  EXPECT_EQ(document.State()->ScriptCancelled(document.Root()), STATUS_ERROR);
  ASSERT_EQ(document.State()->ScriptCancelled(first), STATUS_OK);
  EXPECT_EQ(document.Dump(), "[x]b?[x]?c");
  document.LoadSources();
  EXPECT_EQ(document.Dump(), "[x]b[x]c");
  EXPECT_EQ(document.CountProvisional(), 0);
}

TEST_F(ScriptQueueTest, DroppingTheQueueLeavesNothingProvisional) {
  FakeScriptDocument document;
  LoadHeld(&document, u"w(W)", u"<x:a>b<d>c</d>");
  EXPECT_GT(document.CountProvisional(), 0);
  document.State()->DropQueue();
  EXPECT_EQ(document.CountProvisional(), 0);
  EXPECT_FALSE(document.State()->HasPendingScripts());
  EXPECT_FALSE(document.State()->IsQueueRunning());
}

TEST_F(ScriptQueueTest, RemovingAnElementThatHoldsAQueuedScriptRestartsThere) {
  FakeScriptDocument document;
  LoadHeld(&document, u"", u"b<d><x:a>c</d>e");
  MarkupNode* holder = document.Root()->FirstChildNode()->NextSiblingNode();
  ASSERT_EQ(holder->Type(), HTML_ELEMENT_DIV);
  MarkupNode* outside = document.Root()->FirstChildNode();
  EXPECT_EQ(document.State()->RestartIfAffected(outside), STATUS_OK);
  EXPECT_TRUE(document.State()->HasPendingScripts());
  const int32_t restarts = document.Restarts();
  EXPECT_EQ(document.State()->RestartIfAffected(holder), STATUS_OK);
  EXPECT_EQ(document.Restarts(), restarts + 1);
  EXPECT_FALSE(document.State()->HasPendingScripts());
  EXPECT_EQ(document.CountProvisional(), 0);
}

// In quirks mode a comment the data ends in stops at its first '>' (or is
// text without one), but not while a queued script runs: its written text
// is not the end of the page.
TEST_F(ScriptQueueTest, TheCommentFallbackWaitsWhileAQueuedScriptRuns) {
  struct Row {
    const char* text;
    bool running;
    int32_t kind;
    const char* body;
  };
  const Row rows[] = {
      {"<!-- a > b", false, TOKEN_COMMENT, " a "},
      {"<!-- a > b", true, TOKEN_COMMENT, " a > b"},
      {"<!-- a", false, TOKEN_TEXT, "<!-- a"},
      {"<!-- a", true, TOKEN_COMMENT, " a"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    FakeScriptDocument document;
    LoadHeld(&document, u"", u"<x:a>");
    ASSERT_FALSE(document.State()->StandardsMode());
    if (row.running) {
      ASSERT_EQ(document.State()->ScriptLoaded(document.Root()->FirstChildNode()), STATUS_OK);
      ASSERT_TRUE(document.State()->IsQueueRunning());
    }
    MarkupLexer lexer;
    ASSERT_EQ(lexer.Init(), STATUS_OK);
    const std::u16string source = Wide(row.text);
    const uni_char* position = source.data();
    const uni_char* text = nullptr;
    int32_t length = 0;
    const int32_t kind = lexer.GetNextToken(&position, &text, &length, lexer.Attributes(),
                                            MarkupLexer::ATTRIBUTE_CAPACITY, source.data() + source.size(),
                                            false, document.State(), false);
    EXPECT_EQ(kind, row.kind);
    std::u16string got;
    if (kind == TOKEN_TEXT) {
      got.assign(text, static_cast<size_t>(length));
    } else {
      const TokenAttribute& body = lexer.Attributes()[0];
      got.assign(body.value, static_cast<size_t>(body.value_length));
    }
    EXPECT_EQ(got, Wide(row.body));
    document.State()->FreeComment();
  }
}

}  // namespace
}  // namespace doctree_test
