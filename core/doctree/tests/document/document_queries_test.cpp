// What the markup document answers of itself and hands the page document:
// meta elements through the page, the index it owns as the tree changes,
// the body, whether a load is a simple one, a response's refresh and the
// element counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/strings/text_buffer.h"
#include "core/doctree/attributes/token_attribute.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/doctree/tests/meta_url_fixture.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/net/http_info.h"
#include "core/url/model/url_authority.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"

namespace document_test {
namespace {

using tree_builder_test::Dump;
using tree_builder_test::Wide;

// Holds the one URL handle that loading tests pass to LoadData. NewPage swaps it for a fresh page,
// so a test that needs a clean URL for each row calls NewPage at the top of its loop.
class DocumentQueriesTest : public tree_builder_test::MarkupUrlFixture {
 protected:
  void SetUp() override {
    MarkupUrlFixture::SetUp();
    NewPage();
  }
  // Each page its own URL, so that no charset carries over.
  void NewPage() {
    // The counter is raised first, so SetUp takes page1.html and the next call page2.html. The
    // directory stays the same, and the refresh test resolves its relative targets against it.
    const std::u16string name =
        u"http://example.com/dir/page" + Wide(std::to_string(++pages_)) + u".html";
    ASSERT_EQ(urls_.Facade()->GetUrl(&url_, name), STATUS_OK);
    ASSERT_NE(url_.EnsureResource(), nullptr);
  }
  // The markup given whole as the last chunk.
  void LoadWhole(MarkupDocument* document, std::string_view markup, bool more = false) {
    const std::u16string text = Wide(markup);
    bool needs_more = false;
    // The answer, the count of trailing units left unread, is dropped and the text dies with this
    // call. A chunk given with more set should therefore end where the parser has nothing to hold
    // back.
    document->LoadData(url_, text.data(), static_cast<int32_t>(text.size()), &needs_more, more, 0);
  }
  UrlHandle url_;
  int pages_ = 0;
};

// Each row sets up what the page says of itself, loads one meta element and counts what came back.
// A declared charset restarts decoding only when it differs from the decoder in use: iso-8859-1
// against utf-8 restarts, while UTF-8 against utf-8 does not, case being ignored.
TEST_F(DocumentQueriesTest, MetaElementsReachThePageDocumentThroughTheDocument) {
  struct Row {
    const char* markup;
    // With no decoder at all the declaration is dropped entirely: that row expects no restart, no
    // end of detection and no recorded charset.
    const char* decoder;
    // A named encoding such as windows-1252 blocks the restart, though the charset is still
    // recorded. AUTODETECT-JP does not count as forced: its row restarts just as an empty value
    // does.
    const char* forced;
    // The two refresh rows differ only here: type 0 holds the delay of 5, type 6 ignores it and
    // leaves -1.
    int32_t window_type;
    int decoded_again;
    int detection_stops;
    const char* charset;  // the state's, null for none
    int32_t refresh;
  } rows[] = {
      {"<meta http-equiv=content-type content=\"text/html; charset=utf-8\">", "iso-8859-1", "", 0,
       1, 1, "utf-8", -1},
      {"<meta http-equiv=content-type content=\"text/html; charset=UTF-8\">", "utf-8", "", 0, 0, 1,
       "utf-8", -1},
      {"<meta http-equiv=content-type content=\"text/html; charset=utf-8\">", "", "", 0, 0, 0,
       nullptr, -1},
      {"<meta http-equiv=content-type content=\"text/html; charset=utf-8\">", "iso-8859-1",
       "windows-1252", 0, 0, 0, "utf-8", -1},
      {"<meta http-equiv=content-type content=\"text/html; charset=utf-8\">", "iso-8859-1",
       "AUTODETECT-JP", 0, 1, 1, "utf-8", -1},
      {"<meta http-equiv=refresh content=5>", "", "", 0, 0, 0, nullptr, 5},
      {"<meta http-equiv=refresh content=5>", "", "", 6, 0, 0, nullptr, -1},
  };
  for (const Row& row : rows) {
    NewPage();
    PageHost page;
    // The page's answers must be in place before the load, because the meta element asks for them
    // while it is being parsed.
    page.decoder = row.decoder;
    page.forced_encoding = row.forced;
    page.window_type = row.window_type;
    MarkupDocument document(&page, nullptr, nullptr, nullptr);
    LoadWhole(&document, row.markup);
    EXPECT_EQ(page.decoded_again, row.decoded_again)
        << row.markup << " " << row.decoder << " " << row.forced;
    EXPECT_EQ(page.detection_stops, row.detection_stops) << row.markup << " " << row.decoder;
    const char* charset = document.State()->CharacterSet();
    // Null is turned into a marker on both sides, since a std::string cannot be built from a null
    // pointer.
    EXPECT_EQ(charset ? std::string(charset) : "<none>", row.charset ? row.charset : "<none>")
        << row.markup;
    EXPECT_EQ(document.State()->RefreshDelay(), row.refresh)
        << row.markup << " " << row.window_type;
  }

  PageHost page;
  MarkupDocument document(&page, nullptr, nullptr, nullptr);
  LoadWhole(&document,
            "<meta name=viewport content=\"width=device-width\"><meta http-equiv=Set-Cookie "
            "content=\"a=b\">");
  // The page gets the viewport because this document has no layout state, which would otherwise
  // take it.
  EXPECT_EQ(page.viewport, u"width=device-width");
  EXPECT_EQ(page.cookies, std::vector<std::string>{"a=b"});
  // Without a page document the meta elements still parse.
  MarkupDocument alone(nullptr, nullptr, nullptr, nullptr);
  LoadWhole(&alone, "<meta http-equiv=content-type content=\"text/html; charset=utf-8\"><p>x");
  EXPECT_NE(Dump(alone.Root()).find("\"x\""), std::string::npos);
}

// The first chunk declares utf-8 against an iso-8859-1 decoder, which asks for the restart. The
// text after the meta element and the whole second chunk, script included, must then leave no
// trace.
TEST_F(DocumentQueriesTest, AfterACharsetRestartNothingMoreIsParsedOrRun) {
  DocumentSink sink;
  FakeDomEnv env{&sink};
  PageHost page;
  page.env = &env;
  page.decoder = "iso-8859-1";
  MarkupDocument document(&page, nullptr, nullptr, nullptr);
  // The sink and the document need each other, so this link is closed after both exist and before
  // any script could run. The document is declared last and so is destroyed before the page and
  // environment it uses.
  sink.document = &document;
  const std::u16string first =
      Wide("<meta http-equiv=content-type content=\"text/html; charset=utf-8\"><p>after");
  const std::u16string second = Wide("<script>w(x)</script><p>more");
  bool needs_more = false;
  // Zero means nothing is left to offer again: the chunk counts as taken although its tail was
  // never parsed.
  EXPECT_EQ(document.LoadData(url_, first.data(), static_cast<int32_t>(first.size()), &needs_more,
                              true, 0),
            0);
  EXPECT_EQ(document.LoadData(url_, second.data(), static_cast<int32_t>(second.size()), &needs_more,
                              false, 0),
            0);
  // Gives a queued script its turn. Without it, the empty list of kinds below could just mean that
  // nothing had been run yet.
  env.Tasks()->RunReady();
  EXPECT_EQ(page.decoded_again, 1);
  EXPECT_TRUE(document.IsDecodingAgain());
  const std::string dump = Dump(document.Root());
  EXPECT_EQ(dump.find("after"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("more"), std::string::npos) << dump;
  EXPECT_TRUE(env.Kinds().empty());
}

// The element's title attribute, "-" without one.
std::string Label(const MarkupNode* element) {
  // A failed lookup reads "-" and an element whose title is null reads "?", so a test can tell the
  // two apart.
  if (!element) return "-";
  TextBuffer buffer;
  const uni_char* title =
      element->GetAttributeAsString(HTML_ATTRIBUTE_TITLE, 0, false, false, &buffer);
  return title ? tree_builder_test::Narrow(title, int32_t(std::u16string_view(title).size())) : "?";
}

// Titles identify the elements, since the same id or name turns up on several of them. The lookups
// go from an unloaded document through a second chunk and a replacement to a tree moved in from
// another root.
TEST_F(DocumentQueriesTest, TheDocumentsIndexFollowsChunksReplacementAndTheTreeItTakesOver) {
  PageHost page;
  MarkupDocument document(&page, nullptr, nullptr, nullptr);
  EXPECT_EQ(document.FindById(u"x"), nullptr);
  LoadWhole(&document, "<p id=x title=1>", true);
  ASSERT_NE(document.State()->NamedElements(), nullptr);
  EXPECT_EQ(Label(document.FindById(u"x")), "1");
  // Built now, kept by the hooks as the next chunk parses.
  LoadWhole(&document, "<p id=y title=2><a name=x title=3>", false);
  EXPECT_EQ(Label(document.FindById(u"y")), "2");
  NamedElementIterator iterator;
  // Both the paragraph with id x and the anchor named x match. With the fourth argument false, as
  // in the next call, ids no longer count and only the anchor is left.
  EXPECT_EQ(document.FindNamedElements(&iterator, nullptr, u"x", true, true), 2);
  EXPECT_EQ(document.FindNamedElements(&iterator, nullptr, u"x", false, true), 1);
  // The second search refilled the iterator, so its first element is the anchor, not the paragraph
  // from the first search.
  EXPECT_EQ(Label(iterator.Next()), "3");

  // The old tree's elements are gone from the index with the tree.
  ASSERT_EQ(document.ReplaceContent(u"<i id=y title=new></i>", -1), STATUS_OK);
  EXPECT_EQ(document.FindById(u"x"), nullptr);
  // The id y was in the old tree too, titled 2, so the label shows which element was found.
  EXPECT_EQ(Label(document.FindById(u"y")), "new");

  // An XML document's tree taken over from another root.
  XmlMakerDouble maker;
  KindPage xml(CONTENT_XML, &maker);
  xml.Load(u"<r/>", {});
  EXPECT_EQ(xml.document.FindById(u"z"), nullptr);
  MarkupDocState* state = xml.document.State();
  MarkupNode* other = MarkupNode::Create();
  MarkupNode* taken = MarkupNode::Create();
  ASSERT_TRUE(other && taken);
  ASSERT_EQ(other->Construct(state, 0, NODE_TYPE_ROOT, nullptr, NODE_ORIGIN_IMPLIED, false),
            STATUS_OK);
  // Construct is given no count, so only two entries are filled and the third keeps its defaults
  // to end the list.
  TokenAttribute tokens[3];
  tokens[0].code = HTML_ATTRIBUTE_ID;
  tokens[0].value = u"z";
  tokens[0].value_length = 1;
  tokens[1].code = HTML_ATTRIBUTE_TITLE;
  tokens[1].value = u"taken";
  tokens[1].value_length = 5;
  ASSERT_EQ(
      taken->Construct(state, XML_NS_INDEX_HTML, HTML_ELEMENT_B, tokens, NODE_ORIGIN_SOURCE, false),
      STATUS_OK);
  taken->AppendTo(other);
  xml.document.StopXml(true, other);
  // The takeover must have moved the children out: the next line deletes this root with everything
  // still under it, and the element is looked up after that.
  EXPECT_EQ(other->FirstChild(), nullptr);
  MarkupNode::DeleteSubtree(other);
  EXPECT_EQ(xml.document.FindById(u"z"), taken);
  EXPECT_EQ(xml.document.FindFragmentTarget(u"z"), taken);
}

TEST_F(DocumentQueriesTest, TheBodyAndWhetherALoadIsSimple) {
  struct Row {
    int32_t kind;
    const char* markup;
    const char* body;  // the tag of GetBodyElement, or "-"
  } rows[] = {
      {CONTENT_HTML, "<p>x", "body"},
      {CONTENT_HTML, "<frameset><frame src=a></frameset>", "frameset"},
      {CONTENT_TEXT, "plain", "body"},
      {CONTENT_HTML, "", "body"},
  };
  for (const Row& row : rows) {
    KindPage loaded(row.kind);
    // Before a load there is no body to find. Even the empty HTML row has one afterwards, since
    // the parser supplies the missing elements.
    EXPECT_EQ(loaded.document.GetBodyElement(), nullptr);
    loaded.Load(Wide(row.markup), {});
    MarkupNode* body = loaded.document.GetBodyElement();
    const std::string name = body ? tree_builder_test::NodeName(body) : "<->";
    // Strips the angle brackets: "<body>" has six characters, so four are taken from position 1.
    // The "<->" used for a missing body becomes "-" in the same way.
    EXPECT_EQ(name.substr(1, name.size() - 2), row.body) << row.markup;
  }

  // A parse of page text is simple until the document is complete; not one
  // opened by a script, nor an XML parse.
  MarkupDocument html(nullptr, nullptr, nullptr, nullptr);
  EXPECT_FALSE(html.State()->IsSimpleHtmlLoad());
  // Passing more keeps the parse open, so the change two lines down comes from the script flag and
  // not from completion.
  LoadWhole(&html, "<p>a", true);
  EXPECT_TRUE(html.State()->IsSimpleHtmlLoad());
  html.State()->GetScriptLoadQueue()->SetOpenedByScript();
  EXPECT_FALSE(html.State()->IsSimpleHtmlLoad());
  MarkupDocument done(nullptr, nullptr, nullptr, nullptr);
  LoadWhole(&done, "<p>a", false);
  EXPECT_FALSE(done.State()->IsSimpleHtmlLoad());
  XmlMakerDouble maker;
  KindPage xml(CONTENT_XML, &maker);
  const std::u16string text = u"<r>";
  bool needs_more = false;
  xml.document.LoadData(url_, text.data(), 3, &needs_more, true, 0);
  // Shows that the XML parse is still under way, so the next answer is false because of the
  // content kind and not because the document is complete.
  ASSERT_NE(xml.document.State()->CurrentCascadeNode(), nullptr);
  EXPECT_FALSE(xml.document.State()->IsSimpleHtmlLoad());
}

std::string NameOf(const UrlHandle& url) {
  ByteString name;
  // An empty URL and a failed build both give an empty name, which is what rows without a held
  // target expect.
  if (url.IsEmpty() || url.BuildName(URL_FORM_MASKED, true, &name) != STATUS_OK) return "";
  return name.CStr();
}

// The refresh is stored on the URL before the load. A response delay of 3 to a beats a meta
// refresh of 1 to b, while a response delay of -1 lets the meta one through.
TEST_F(DocumentQueriesTest, AResponsesRefreshIsTakenWithTheRootAndWinsOverAMetaRefresh) {
  // The factory is global and must be set before a row asks for its HTTP info; the end of the test
  // puts it back to null.
  SetUrlHttpInfoFactory(&MakeUrlHttpInfo);
  struct Row {
    bool response;
    int32_t delay;
    const char* target;
    const char* markup;
    int32_t held_delay;
    const char* held_target;  // relative to the page's directory; "=" the page
  } rows[] = {
      {true, 5, "next.html", "", 5, "next.html"},
      {true, 0, "", "", 0, "="},
      {true, 2, "http://other.example/x", "", 2, "http://other.example/x"},
      {true, -1, "", "", -1, nullptr},
      // Without a response the delay reads 0: that is no refresh.
      {false, 0, "", "", -1, nullptr},
      {true, 3, "a", "<meta http-equiv=refresh content=\"1;url=b\">", 3, "a"},
      {true, -1, "", "<meta http-equiv=refresh content=\"1;url=b\">", 1, "b"},
  };
  for (const Row& row : rows) {
    // The refresh lives on the URL, so the row without a response would otherwise inherit one from
    // the row before it.
    NewPage();
    if (row.response) {
      ASSERT_NE(url_.EnsureResource()->EnsureHttpInfo(), nullptr);
      ASSERT_EQ(url_.SetIntAttribute(URL_INT_REFRESH_DELAY, row.delay), STATUS_OK);
      ASSERT_EQ(url_.SetStringAttribute(URL_STR_REFRESH_URL, row.target), STATUS_OK);
    }
    MarkupDocument document(nullptr, nullptr, nullptr, nullptr);
    LoadWhole(&document, row.markup);
    const MarkupDocState* state = document.State();
    EXPECT_EQ(state->RefreshDelay(), row.held_delay) << row.target << " " << row.markup;
    std::string expected;
    if (row.held_target)
      expected = row.held_target == std::string("=") ? NameOf(url_)
                 : std::string_view(row.held_target).find(':') != std::string_view::npos
                     ? row.held_target
                     : "http://example.com/dir/" + std::string(row.held_target);
    EXPECT_EQ(NameOf(state->RefreshUrl()), expected) << row.target << " " << row.markup;
  }
  SetUrlHttpInfoFactory(nullptr);
}

class CountsDouble : public ScriptElementCounts {
 public:
  void CountElement(int32_t kind) override { calls += "+" + std::to_string(kind) + " "; }
  void UncountElement(int32_t kind) override { calls += "-" + std::to_string(kind) + " "; }
  // Answers a hundred times the kind, a figure the document's own counting could not reach here,
  // so 1300 for kind 13 can only have come from this object.
  bool GetElementCount(int32_t kind, int32_t* out) override {
    *out = kind * 100;
    return true;
  }
  std::string calls;
};

TEST_F(DocumentQueriesTest, ElementCountsAreTheScriptEnvironmentsWhenThePageHasOne) {
  CountsDouble environment;
  for (const bool scripting : {false, true}) {
    PageHost page;
    page.counts = scripting ? &environment : nullptr;
    MarkupDocument document(&page, nullptr, nullptr, nullptr);
    for (const int32_t kind : {10, 10, 11, 13}) document.CountElement(kind);
    // Kind 12 was never counted, and the document's count for it must stay at 0 instead of going
    // negative. Kind 10 drops from two to one.
    for (const int32_t kind : {12, 10}) document.UncountElement(kind);
    int32_t count = -1;
    if (scripting) {
      EXPECT_EQ(environment.calls, "+10 +10 +11 +13 -12 -10 ");
      EXPECT_TRUE(document.GetElementCount(13, &count));
      EXPECT_EQ(count, 1300);
      // Nothing was counted in the document meanwhile.
      page.counts = nullptr;
    }
    // With scripting, the environment took the calls, so the document's own counts are all zero
    // once the page stops offering it. Otherwise kinds 10, 11 and 12 hold 1, 1 and 0.
    const int32_t expected[] = {scripting ? 0 : 1, scripting ? 0 : 1, 0};
    for (int32_t kind = 10; kind <= 12; ++kind) {
      EXPECT_TRUE(document.GetElementCount(kind, &count));
      EXPECT_EQ(count, expected[kind - 10]) << kind << " " << scripting;
    }
    // The document keeps no count for kind 13, even after the earlier call to count it: it answers
    // false with 0, whereas the environment accepted that kind.
    EXPECT_FALSE(document.GetElementCount(13, &count));
    EXPECT_EQ(count, 0);
  }
}

}  // namespace
}  // namespace document_test
