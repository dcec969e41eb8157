// The parse state's URL services: visited marks, whether the parse has left
// an element, the external scripts a document requested, and the style
// code's URL holders.
#include <gtest/gtest.h>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"

namespace {

using document_test::KindPage;

class DocStateUrlsTest : public doctree_test::DoctreeUrlFixture {
 protected:
  // Each call asks the facade anew. The tests below rely on equal texts giving handles that stand
  // for the same URL.
  UrlHandle Url(const char16_t* text) {
    UrlHandle url;
    EXPECT_EQ(UrlModule::Current()->Facade()->GetUrl(&url, text), STATUS_OK);
    return url;
  }
};

MarkupNode* ById(MarkupDocument* document, const char16_t* id) { return document->FindById(id); }

TEST_F(DocStateUrlsTest, ThePartsOfAPageTheParseHasLeftAreOutsideIt) {
  {
    // The block ends the document's life before ExpectAllReturned is called.
    DocumentLoadInfo info;
    info.content_kind = CONTENT_HTML;
    MarkupDocument document(nullptr, nullptr, nullptr, nullptr);
    document.SetLoadInfo(info);
    // The span is closed, but the div and the p are still open when the text ends, so only the
    // span has been left by the parse.
    const std::u16string text = u"<body><span id=s>done</span><div id=d><p id=p>still";
    bool needs_more = false;
    // The argument after needs_more says that more data will follow, which keeps the parse open.
    // The second call passes false with an empty text and thereby ends it.
    document.LoadData(Url(u"http://example.com/"), text.data(), static_cast<int32_t>(text.size()),
                      &needs_more, true, 0);
    MarkupDocState* state = document.State();
    ASSERT_NE(ById(&document, u"d"), nullptr);
    EXPECT_FALSE(state->IsOutsideParse(ById(&document, u"d")));
    EXPECT_FALSE(state->IsOutsideParse(ById(&document, u"p")));
    EXPECT_TRUE(state->IsOutsideParse(ById(&document, u"s")));
    // A null element counts as outside, so callers need no check of their own.
    EXPECT_TRUE(state->IsOutsideParse(nullptr));
    document.LoadData(Url(u"http://example.com/"), u"", 0, &needs_more, false, 0);
    // The parse has ended: nothing holds it.
    EXPECT_TRUE(state->IsOutsideParse(ById(&document, u"d")));
  }
  ExpectAllReturned();
}

TEST_F(DocStateUrlsTest, AScriptUrlIsKeptOncePerUrl) {
  {
    KindPage page(CONTENT_HTML);
    page.Load(
        u"<img id=a src='http://example.com/a.js'><img id=b src='http://example.com/a.js'>"
        u"<img id=c src='http://example.com/c.js'><img id=n>",
        {});
    MarkupDocState* state = page.document.State();
    // Loading the page does not enter the image addresses by itself. They count as script URLs
    // only after AddScriptUrl.
    EXPECT_FALSE(state->HasScriptUrl(Url(u"http://example.com/a.js")));
    // b repeats the URL of a, and n has no source at all. Both are accepted without an error, as
    // is a null element.
    for (const char16_t* id : {u"a", u"b", u"c", u"n"}) {
      ASSERT_NE(ById(&page.document, id), nullptr);
      EXPECT_EQ(state->AddScriptUrl(ById(&page.document, id)), STATUS_OK);
    }
    EXPECT_TRUE(state->HasScriptUrl(Url(u"http://example.com/a.js")));
    EXPECT_TRUE(state->HasScriptUrl(Url(u"http://example.com/c.js")));
    EXPECT_FALSE(state->HasScriptUrl(Url(u"http://example.com/b.js")));
    EXPECT_EQ(state->AddScriptUrl(nullptr), STATUS_OK);
  }
  ExpectAllReturned();
}

TEST_F(DocStateUrlsTest, UrlHoldersMoveOnOneAtATime) {
  MarkupDocState state;
  EXPECT_EQ(state.CurrentUrlHolder(), nullptr);
  // Gives the holder that comes after the current one, still empty. AdvanceUrlHolder then fills it
  // and makes it current, so the address obtained here is the one that will carry the URL.
  UrlHandle* next = state.GetUrlHolder();
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(next->IsEmpty());
  // Asked again before moving on: the same holder.
  EXPECT_EQ(state.GetUrlHolder(), next);
  const UrlHandle first = Url(u"http://example.com/1.css");
  ASSERT_EQ(state.AdvanceUrlHolder(first), STATUS_OK);
  EXPECT_EQ(state.CurrentUrlHolder(), next);
  EXPECT_EQ(next->Record(), first.Record());
  UrlHandle* second = state.GetUrlHolder();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, next);
  // Moving on without asking makes the holder.
  ASSERT_EQ(state.AdvanceUrlHolder(Url(u"http://example.com/2.css")), STATUS_OK);
  EXPECT_EQ(state.CurrentUrlHolder(), second);
  ASSERT_EQ(state.AdvanceUrlHolder(Url(u"http://example.com/3.css")), STATUS_OK);
  EXPECT_NE(state.CurrentUrlHolder(), second);
  // The first holder keeps its address and its URL after two further moves, so style code may hold
  // on to the pointer.
  EXPECT_EQ(next->Record(), first.Record());
  EXPECT_FALSE(state.OutOfMemory());

  SweepAllocationFailures([&] {
    MarkupDocState fresh;
    // The URL was made outside the sweep, so the failures fall on the state and its holder. A
    // failed move must leave no current holder behind.
    const Status moved = fresh.AdvanceUrlHolder(first);
    if (moved == STATUS_OK) {
      EXPECT_EQ(fresh.CurrentUrlHolder()->Record(), first.Record());
    } else {
      EXPECT_EQ(moved, STATUS_NO_MEMORY);
      EXPECT_TRUE(fresh.OutOfMemory());
      EXPECT_EQ(fresh.CurrentUrlHolder(), nullptr);
    }
  });
}

TEST_F(DocStateUrlsTest, AVisitedMarkIsTheUrlsOwn) {
  UrlHandle url = Url(u"http://example.com/seen");
  EXPECT_FALSE(MarkupDocState::IsUrlVisited(url));
  // The mark is an attribute of the URL, which is why the check is static and needs no state. An
  // empty handle counts as not visited.
  ASSERT_EQ(url.SetIntAttribute(URL_INT_VISITED, 1), STATUS_OK);
  EXPECT_TRUE(MarkupDocState::IsUrlVisited(url));
  EXPECT_FALSE(MarkupDocState::IsUrlVisited(UrlHandle()));
}

}  // namespace
