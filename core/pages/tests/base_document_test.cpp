/*
 * Checks what a document's base does for its kinds: scroll positions that follow the view,
 * repaints for highlights, the way up to the top document, selected text, the address string and
 * the refusal of external embeds. The fixture wires one navigation manager to a counting view, a
 * recording scroller and a window, and the tests make document doubles over it or over managers of
 * their own. A test steers a document through the double's public fields and then reads the result
 * from the document, the view or the scroller.
 */
#include "core/pages/document/base_document.h"

#include <gtest/gtest.h>

#include "core/display/view/document_view.h"
#include "core/pages/document/document_owners.h"
#include "core/pages/testing/document_doubles.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/testing/url_module_fixture.h"

namespace {

// Counts the requests for a full repaint in place of carrying them out.
class CountingView : public DocumentView {
 public:
  void InvalidateAll() override { ++invalidations; }
  int invalidations = 0;
};

class BaseDocumentTest : public UrlModuleFixture {
 protected:
  void SetUp() override {
    UrlModuleFixture::SetUp();
    ASSERT_EQ(facade_->GetUrlNarrow(&url_, "http://pages.test/a.html"), STATUS_OK);
    manager_.SetDocumentView(&view_);
    manager_.SetScroller(&scroller_);
    manager_.SetWindow(&window_);
  }

  UrlHandle url_;
  CountingView view_;
  ScrollerDouble scroller_;
  BrowserWindow window_;
  // Declared last so that it is destroyed first, before the view, scroller and window it points
  // to.
  NavigationManager manager_;
};

// With 30 px of overflow on the negative side, x may go down to -30, so -100 is stored as -30; y
// has no such room and -5 becomes 0.
TEST_F(BaseDocumentTest, ScrollSettersClampAndStoreWhatTheViewTook) {
  DocumentDouble document(&manager_, url_);
  document.negative_overflow = 30;
  document.SetScrollX(-100, false, 0);
  EXPECT_EQ(document.ScrollX(), -30);
  document.SetScrollY(-5, false, 0);
  EXPECT_EQ(document.ScrollY(), 0);
  EXPECT_EQ(scroller_.calls, 1);  // y stayed at 0: no call

  // The view stops at its end; the document keeps the view's position.
  document.SetScrollY(5000, false, 0);
  EXPECT_EQ(document.ScrollY(), 800);
  int calls = scroller_.calls;
  // The view already stands at 800, so asking for the same place does not reach the scroller.
  document.SetScrollY(800, false, 0);
  EXPECT_EQ(scroller_.calls, calls);
}

// The scroller is still set here; the missing view alone keeps both positions at 0 and the
// scroller uncalled.
TEST_F(BaseDocumentTest, ScrollWithoutViewChangesNothing) {
  manager_.SetDocumentView(nullptr);
  DocumentDouble document(&manager_, url_);
  document.SetScrollX(50, false, 0);
  document.SetScrollY(50, false, 0);
  EXPECT_EQ(document.ScrollX(), 0);
  EXPECT_EQ(document.ScrollY(), 0);
  EXPECT_EQ(scroller_.calls, 0);
}

// A repaint needs both the second argument and a highlight in the interactive document. Each step
// scrolls to a new position, so a missing repaint cannot come from a scroll that did nothing.
TEST_F(BaseDocumentTest, HighlightRepaintsTheWholeViewOnlyWhenAsked) {
  DocumentDouble page(&manager_, url_);
  DocumentDouble interactive(&manager_, url_, DOCUMENT_TYPE_INTERACTIVE);
  page.interactive = &interactive;
  interactive.highlighted = true;
  page.SetScrollY(10, false, 0);
  EXPECT_EQ(view_.invalidations, 0);
  page.SetScrollY(20, true, 0);
  EXPECT_EQ(view_.invalidations, 1);
  interactive.highlighted = false;
  page.SetScrollY(30, true, 0);
  EXPECT_EQ(view_.invalidations, 1);
}

// The way up has two kinds of step: from the interactive document to its owner page, then from the
// framed page through its manager's parent document to top. The interactive document's own manager
// has neither frame nor parent, so only the owner page can lead there.
TEST_F(BaseDocumentTest, TopDocumentOfAnInteractiveDocumentInAFrameIsTheTopPage) {
  NavigationManager top_manager;
  DocumentDouble top(&top_manager, url_);
  // The frame outlives the manager that loads into it.
  FrameNode frame;
  NavigationManager frame_manager;
  frame_manager.SetFrame(&frame);
  frame_manager.SetParentDocument(&top);
  DocumentDouble framed_page(&frame_manager, url_);
  NavigationManager interactive_manager;
  DocumentDouble interactive(&interactive_manager, url_, DOCUMENT_TYPE_INTERACTIVE);
  interactive.owner_page = &framed_page;

  EXPECT_EQ(interactive.GetTopDocument(), &top);
  EXPECT_EQ(framed_page.GetTopDocument(), &top);
  EXPECT_EQ(top.GetTopDocument(), &top);
  EXPECT_TRUE(top.IsTopLevel());
  EXPECT_FALSE(framed_page.IsTopLevel());
}

TEST_F(BaseDocumentTest, SelectedText) {
  DocumentDouble document(&manager_, url_);
  UniString out;
  // With nothing selected the call succeeds and leaves the caller's string as it was, rather than
  // emptying it.
  ASSERT_EQ(out.Set(u"kept"), STATUS_OK);
  EXPECT_EQ(document.GetSelectedText(&out), STATUS_OK);
  EXPECT_EQ(std::u16string(out.CStr()), u"kept");
  document.selection = u"chosen words";
  EXPECT_EQ(document.GetSelectedText(&out), STATUS_OK);
  EXPECT_EQ(std::u16string(out.CStr()), u"chosen words");

  // When memory runs out the call may only report that; when it reports success, all 12 characters
  // must be there. The string is made anew in each run, so text from an earlier one cannot pass
  // for a result.
  SweepAllocationFailures([&] {
    UniString fresh;
    Status status = document.GetSelectedText(&fresh);
    if (status != STATUS_OK) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      return;
    }
    EXPECT_EQ(fresh.Length(), 12);
    EXPECT_EQ(std::memcmp(fresh.CStr(), u"chosen words", 12 * sizeof(uni_char)), 0);
  });
}

// The fragment is left out of the string, though the handle was made from an address that has one.
TEST_F(BaseDocumentTest, UrlStringIsTheFullNameAndTheNoShareFlagPins) {
  UrlHandle pinned;
  ASSERT_EQ(facade_->GetUrlNarrow(&pinned, "http://pages.test/pinned#frag"), STATUS_OK);
  ASSERT_EQ(pinned.SetIntAttribute(URL_INT_NO_SHARE, 1), STATUS_OK);
  DocumentDouble document(&manager_, pinned);
  UniString name;
  ASSERT_EQ(document.GetUrlString(&name), STATUS_OK);
  EXPECT_EQ(std::u16string(name.CStr()), u"http://pages.test/pinned");
}

// One row: the window's state, the document's address and storage kind, the embed's URL type and
// the expected answer. The flag is passed on as the call's second argument.
struct EmbedCase {
  int window_type;
  bool restricted;
  int storage_kind;
  const char* document;
  bool flag;
  int inline_type;
  bool suppressed;
};

TEST_F(BaseDocumentTest, SuppressesExternalEmbedTable) {
  // A restricted window suppresses an HTTP embed, unless the flag is set, the window is of type 8
  // or the embed is a cid one. Storage kind 1 suppresses even in an unrestricted window, and a
  // document from an attachment lets in data and attachment embeds but not HTTP.
  const EmbedCase cases[] = {
      {0, false, 0, "http://pages.test/e.html", false, URL_TYPE_HTTP, false},
      {0, true, 0, "http://pages.test/e.html", false, URL_TYPE_HTTP, true},
      {0, true, 0, "http://pages.test/e.html", true, URL_TYPE_HTTP, false},
      {8, true, 0, "http://pages.test/e.html", false, URL_TYPE_HTTP, false},
      {0, true, 0, "http://pages.test/e.html", false, URL_TYPE_CID, false},
      {0, false, 1, "http://pages.test/e.html", false, URL_TYPE_HTTP, true},
      // A local file's storage kind is only the records' default.
      {0, false, 1, "file:///pages/e.html", false, URL_TYPE_HTTP, false},
      {0, false, 1, "file:///pages/e.html", false, URL_TYPE_FILE, false},
      {0, false, 0, "attachment:/1/part.html", false, URL_TYPE_HTTP, true},
      {0, false, 0, "attachment:/1/part.html", false, URL_TYPE_DATA, false},
      {0, false, 0, "attachment:/1/part.html", false, URL_TYPE_ATTACHMENT, false},
  };
  for (const EmbedCase& c : cases) {
    UrlHandle document_url;
    ASSERT_EQ(facade_->GetUrlNarrow(&document_url, c.document), STATUS_OK);
    ASSERT_EQ(document_url.SetIntAttribute(URL_INT_STORAGE_KIND, c.storage_kind), STATUS_OK);
    // The window is shared by the rows, so both settings are written each time, or a row would
    // inherit the restriction of the one before.
    window_.SetType(c.window_type);
    window_.SetRestricted(c.restricted);
    DocumentDouble document(&manager_, document_url);
    EXPECT_EQ(document.SuppressesExternalEmbed(c.inline_type, c.flag, document_url), c.suppressed)
        << c.window_type << " " << c.restricted << " " << c.storage_kind << " " << c.document << " "
        << c.inline_type;
  }
}

}  // namespace
