/*
 * Checks the state a parse keeps for its document: which URL it answers with, its starting values,
 * and what its character set leads to. It then checks how an element maps handler attributes to
 * event numbers. The URL tests need a running URL module and the handler test needs real nodes, so
 * each has its own fixture, while the field tests work on a bare state. Several tests keep one
 * state through a series of steps, so the order of those steps is part of what they check.
 */
#include "core/doctree/parse/markup_doc_state.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/base/encoding/url_unescape.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/text/attribute_url.h"
#include "core/doctree/tests/markup_environment_double.h"
#include "core/url/testing/url_module_fixture.h"

namespace {

// Answers true for XML, unlike a state without an owner, so the test can tell that the answer came
// from here.
class Document : public MarkupDocStateOwner {
 public:
  explicit Document(UrlHandle url) : url_(std::move(url)) {}
  const UrlHandle& GetUrl() const override { return url_; }
  bool IsXmlDocument() const override { return true; }
  bool IsWmlDocument() const override { return false; }

 private:
  UrlHandle url_;
};

class MarkupDocStateTest : public UrlModuleFixture {
 protected:
  UrlHandle Url(const char* name) {
    UrlHandle url;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. After a failure the handle is still returned.
    EXPECT_EQ(facade_->GetUrlNarrow(&url, name), STATUS_OK);
    return url;
  }
};

TEST_F(MarkupDocStateTest, TheDocumentsUrlIsTheOwnersElseTheFallback) {
  MarkupDocState state;
  EXPECT_TRUE(state.GetDocumentUrl().IsEmpty());
  const UrlHandle fallback = Url("http://example.com/fallback");
  state.SetBaseUrl(fallback);
  // Compares the records behind the handles, so both must refer to the same URL record and not
  // merely to equal text.
  EXPECT_EQ(state.GetDocumentUrl().Record(), fallback.Record());
  EXPECT_FALSE(state.HasBaseHref());
  EXPECT_EQ(state.GetBaseUrl().Record(), fallback.Record());  // no base element: the document's URL
  EXPECT_FALSE(state.IsXmlDocument());

  // The state holds only a pointer to this object, which is destroyed before the state is. The
  // owner is reset to null below, while the document still exists.
  Document document(Url("http://example.com/page"));
  state.SetOwner(&document);
  EXPECT_EQ(state.GetDocumentUrl().Record(), document.GetUrl().Record());
  EXPECT_TRUE(state.IsXmlDocument());
  EXPECT_FALSE(state.IsWmlDocument());

  const UrlHandle base = Url("http://example.com/base/");
  state.SetBaseHref(base);
  EXPECT_EQ(state.GetBaseUrl().Record(), base.Record());
  // An empty handle takes the base away again, and the base URL goes back to the document's, now
  // the owner's page and not the fallback.
  state.SetBaseHref(UrlHandle());
  EXPECT_EQ(state.GetBaseUrl().Record(), document.GetUrl().Record());
  state.SetOwner(nullptr);
  EXPECT_EQ(state.GetDocumentUrl().Record(), fallback.Record());
}

TEST(MarkupDocStateFields, StartAsAFreshParseAndClampTheBasefont) {
  MarkupDocState state;
  EXPECT_FALSE(state.OutOfMemory());
  EXPECT_EQ(state.BasefontSize(), 3);
  EXPECT_TRUE(state.RunScripts());
  EXPECT_FALSE(state.StandardsMode());
  EXPECT_FALSE(state.HasContent());
  EXPECT_FALSE(state.IsXhtml());
  EXPECT_EQ(state.CurrentForm(), nullptr);
  EXPECT_EQ(state.ObjectCount(), 0);
  EXPECT_EQ(state.CharacterSet(), nullptr);
  // Pairs of the size set and the size read back, which is held within 1 to 7: 0 and -5 become 1,
  // 8 becomes 7, and 4 is unchanged.
  const int32_t sizes[][2] = {{0, 1}, {-5, 1}, {1, 1}, {7, 7}, {8, 7}, {4, 4}};
  for (const auto& size : sizes) {
    state.SetBasefontSize(size[0]);
    EXPECT_EQ(state.BasefontSize(), size[1]) << size[0];
  }
}

// The first copy has no old name to fall back on, so its failure leaves null. The second must
// succeed before the first name is replaced.
TEST(MarkupDocStateFields, ACharacterSetThatCannotBeCopiedMarksTheStateOutOfMemory) {
  uint64_t runs = SweepAllocationFailures([] {
    MarkupDocState state;
    if (state.SetCharacterSet("iso-8859-1") == STATUS_NO_MEMORY) {
      EXPECT_TRUE(state.OutOfMemory());
      EXPECT_EQ(state.CharacterSet(), nullptr);
      return;
    }
    Status status = state.SetCharacterSet("shift_jis");
    if (status == STATUS_NO_MEMORY) {
      EXPECT_TRUE(state.OutOfMemory());
      EXPECT_STREQ(state.CharacterSet(), "iso-8859-1");  // the old name is kept
      return;
    }
    ASSERT_EQ(status, STATUS_OK);
    EXPECT_FALSE(state.OutOfMemory());
    EXPECT_STREQ(state.CharacterSet(), "shift_jis");
  });
  // One run for each of the two names copied.
  EXPECT_EQ(runs, 2u);
}

TEST(MarkupDocStateFields, CharacterSetsGiveTheirScriptFamily) {
  doctree_test::RecordingEnvironment environment;
  MarkupDocState state;
  state.SetEnvironment(&environment);
  EXPECT_EQ(state.ScriptFamily(), SCRIPT_FAMILY_OTHER);
  struct Row {
    const char* charset;
    int32_t family;
    // A running total over the rows, not a count for each row, since the environment is shared.
    int cleared;
  } rows[] = {
      {"shift_jis", SCRIPT_FAMILY_JAPANESE, 0},
      {"iso-8859-1", SCRIPT_FAMILY_JAPANESE, 0},  // no family: the last one stays
      {"EUC-KR", SCRIPT_FAMILY_KOREAN, 0},
      {"ISO-8859-8", SCRIPT_FAMILY_KOREAN, 0},  // the name must match exactly
      {"iso-8859-8", SCRIPT_FAMILY_KOREAN, 1},
  };
  // The rows share one state, so their order matters: "iso-8859-1" still reads as Japanese only
  // because "shift_jis" came before it. The last row keeps the Korean family but clears the layout
  // flag once.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.charset);
    ASSERT_EQ(state.SetCharacterSet(row.charset), STATUS_OK);
    EXPECT_EQ(state.ScriptFamily(), row.family);
    EXPECT_EQ(environment.layout_flag_cleared, row.cleared);
  }
}

TEST(MarkupDocStateFields, UrlCleaningReadsCharsetAndEscapeFlag) {
  MarkupDocState state;
  AttributeUrlDocument document;
  state.FillAttributeUrlDocument(&document);
  // With no character set stored, the fill supplies this default, although CharacterSet() itself
  // is null on a new state.
  EXPECT_STREQ(document.charset, "UTF-8");
  EXPECT_FALSE(document.url_is_file);
  ASSERT_EQ(state.SetCharacterSet("gbk"), STATUS_OK);
  // Without a preference store the core-wide flag answers.
  for (bool on : {false, true}) {
    SetUtf8EscapeUrls(on);
    // The same struct is filled again on each pass, so the flag from the pass before must be
    // overwritten.
    state.FillAttributeUrlDocument(&document);
    EXPECT_EQ(document.utf8_escape_urls, on);
    EXPECT_STREQ(document.charset, "gbk");
  }
}

using HandlerEventTest = doctree_test::DoctreeFixture;

TEST_F(HandlerEventTest, EachHandlerAttributeServesItsEventInItsNamespace) {
  MarkupNode* div = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  MarkupNode* rect = Element(SVG_ELEMENT_RECT, XML_NS_INDEX_SVG);
  ASSERT_TRUE(div && rect);
  struct Row {
    MarkupNode* element;
    int32_t code;
    // 0 stands for the element's own namespace, so the abort attribute gives no event on the div
    // but 56 on the rect.
    int32_t namespace_index;
    // As 0 is a real event number, a missing handler has to be reported as HANDLER_EVENT_NONE, and
    // callers cannot test the result for zero.
    int32_t event;
  } rows[] = {
      {div, HTML_ATTRIBUTE_ONCLICK, 0, 7},
      {div, HTML_ATTRIBUTE_ONRESIZE, 0, 0},  // event 0 is an event
      {div, HTML_ATTRIBUTE_ONMOUSEWHEEL, 0, 13},
      {div, HTML_ATTRIBUTE_ONFORMCHANGE, 0, 48},
      {div, HTML_ATTRIBUTE_ONABORT, 0, HANDLER_EVENT_NONE},  // no handler in HTML
      {div, HTML_ATTRIBUTE_HREF, 0, HANDLER_EVENT_NONE},
      {rect, SVG_ATTRIBUTE_ONABORT, 0, 56},
      {rect, SVG_ATTRIBUTE_ONFOCUSIN, 0, 34},
      {rect, SVG_ATTRIBUTE_ONREPEAT, 0, 63},
      {rect, SVG_ATTRIBUTE_ONCLICK, 0, 7},
      // The attribute's own namespace chooses the table.
      {rect, HTML_ATTRIBUTE_ONCLICK, XML_NS_INDEX_HTML, 7},
      {div, SVG_ATTRIBUTE_ONZOOM, XML_NS_INDEX_SVG, 60},
      {div, HTML_ATTRIBUTE_ONCLICK, XML_NS_INDEX_WML, HANDLER_EVENT_NONE},
      {div, HTML_ATTRIBUTE_ONCLICK, XML_NS_INDEX_XML_EVENTS, HANDLER_EVENT_NONE},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.element->GetHandlerEventType(row.code, row.namespace_index), row.event)
        << row.code << " in " << row.namespace_index;
  }
  // Neither element was put in a tree, so each is deleted by itself, before the check that
  // everything was returned.
  MarkupNode::DeleteSubtree(div);
  MarkupNode::DeleteSubtree(rect);
  ExpectAllReturned();
}

}  // namespace
