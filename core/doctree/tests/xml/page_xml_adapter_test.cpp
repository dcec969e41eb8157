// The page as the XML reader sees it: the page's answers to an inline load
// become the reader's, its loads' news reaches the reader's listener (data
// that were there at once as complete), a refused redirect leaves the load,
// a listener may leave inside its own call, and the reader's wish for more
// text becomes the page's data message.
#include "core/doctree/xml/page_xml_adapter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/doctree/xml/url_xml_adapter.h"
#include "core/url/service/url_module.h"

namespace {

// A page whose inline loads answer as scripted; the listener it was given
// is kept so that the test can tell it what the load does.
class LoadingPage : public document_test::PageHost {
 public:
  int32_t AddInlineLoadListener(const UrlHandle& url, InlineDataListener* listener) override {
    ++adds;
    held = listener;
    if (redirect_first) listener->OnRedirected(url, redirect_target);
    if (answer == 2) listener->OnLoaded(url);
    if (answer == 1 || answer == 2) listener->AppendTo(&listening);
    return answer;
  }
  void RemoveInlineLoadListener(const UrlHandle&, InlineDataListener* listener) override {
    ++removes;
    listener->Unlink();
  }
  int32_t answer = 1;
  bool redirect_first = false;
  UrlHandle redirect_target;
  int adds = 0;
  int removes = 0;
  InlineDataListener* held = nullptr;
  ListHead listening;
};

class RecordingListener : public InlineLoadListener {
 public:
  void InlineDataArrived(const XmlUrl&) override {
    events += "arrived ";
    if (leave_on_data) page->RemoveInlineLoadListener(url, this);
  }
  void InlineDataComplete(const XmlUrl&) override { events += "complete "; }
  bool InlineAllowRedirect(const XmlUrl&, const XmlUrl& target) override {
    events += "redirect:" + std::string(target.Text().begin(), target.Text().end()) + " ";
    return allow;
  }
  std::string events;
  bool allow = true;
  bool leave_on_data = false;
  XmlPage* page = nullptr;
  XmlUrl url;
};

class PageXmlAdapterTest : public doctree_test::DoctreeUrlFixture {
 protected:
  UrlHandle Handle(const char16_t* text) {
    UrlHandle url;
    EXPECT_EQ(UrlModule::Current()->Facade()->GetUrl(&url, text), STATUS_OK);
    return url;
  }
  XmlUrl Wrapped(const char16_t* text) {
    XmlUrl url;
    EXPECT_EQ(UrlXmlRecord::Wrap(Handle(text), &url), STATUS_OK);
    return url;
  }
};

TEST_F(PageXmlAdapterTest, ThePagesAnswersBecomeTheReaders) {
  struct Case {
    int32_t page_answer;
    Status expected;
    const char* events;
  };
  const Case cases[] = {
      {1, XmlPage::LISTENER_ADDED, ""},
      {2, XmlPage::DATA_COMPLETE, "complete "},
      {STATUS_INLINE_REFUSED.Value(), STATUS_INLINE_REFUSED, ""},
      {STATUS_INLINE_NOT_LOADED.Value(), STATUS_INLINE_NOT_LOADED, ""},
      {STATUS_NO_MEMORY.Value(), STATUS_NO_MEMORY, ""},
  };
  {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.page_answer);
      LoadingPage page;
      page.answer = c.page_answer;
      PageXmlPage adapter(&page);
      RecordingListener listener;
      XmlUrl url = Wrapped(u"http://example.com/e.dtd");
      EXPECT_EQ(adapter.AddInlineLoadListener(url, &listener), c.expected);
      EXPECT_EQ(listener.events, c.events);
      EXPECT_EQ(page.adds, 1);
    }
    // A URL the URL layer did not make never reaches the page.
    LoadingPage page;
    PageXmlPage adapter(&page);
    RecordingListener listener;
    EXPECT_EQ(adapter.AddInlineLoadListener(XmlUrl(), &listener), STATUS_INLINE_NOT_LOADED);
    EXPECT_EQ(page.adds, 0);
  }
  ExpectAllReturned();
}

TEST_F(PageXmlAdapterTest, NewsOfALoadReachesTheListenerUntilItLeaves) {
  {
    LoadingPage page;
    RecordingListener listener;
    XmlUrl url = Wrapped(u"http://example.com/e.xml");
    const UrlHandle* handle = UrlXmlRecord::HandleOf(url);
    {
      PageXmlPage adapter(&page);
      ASSERT_EQ(adapter.AddInlineLoadListener(url, &listener), XmlPage::LISTENER_ADDED);
      ASSERT_NE(page.held, nullptr);
      page.held->OnData(*handle);
      page.held->OnLoaded(*handle);
      EXPECT_EQ(listener.events, "arrived arrived ");
      adapter.RemoveInlineLoadListener(url, &listener);
      EXPECT_EQ(page.removes, 1);
      EXPECT_TRUE(page.listening.IsEmpty());
      // The page may still call the registration it was handed: nothing
      // reaches the listener that left.
      page.held->OnLoaded(*handle);
      EXPECT_EQ(listener.events, "arrived arrived ");
      // A listener left registered is removed from the page with the adapter.
      RecordingListener second;
      ASSERT_EQ(adapter.AddInlineLoadListener(url, &second), XmlPage::LISTENER_ADDED);
    }
    EXPECT_EQ(page.removes, 2);
  }
  ExpectAllReturned();
}

TEST_F(PageXmlAdapterTest, AListenerMayLeaveInsideItsOwnCall) {
  {
    LoadingPage page;
    PageXmlPage adapter(&page);
    RecordingListener listener;
    listener.leave_on_data = true;
    listener.page = &adapter;
    listener.url = Wrapped(u"http://example.com/e.xml");
    ASSERT_EQ(adapter.AddInlineLoadListener(listener.url, &listener), XmlPage::LISTENER_ADDED);
    InlineDataListener* held = page.held;
    held->OnData(*UrlXmlRecord::HandleOf(listener.url));
    EXPECT_EQ(listener.events, "arrived ");
    EXPECT_EQ(page.removes, 1);
    // The registration outlives the call; a new one reclaims it.
    held->OnData(*UrlXmlRecord::HandleOf(listener.url));
    EXPECT_EQ(listener.events, "arrived ");
    RecordingListener next;
    ASSERT_EQ(adapter.AddInlineLoadListener(listener.url, &next), XmlPage::LISTENER_ADDED);
  }
  ExpectAllReturned();
}

TEST_F(PageXmlAdapterTest, ARedirectTheReaderRefusesLeavesTheLoad) {
  {
    for (bool allow : {true, false}) {
      SCOPED_TRACE(allow);
      LoadingPage page;
      page.redirect_first = true;
      page.redirect_target = Handle(u"http://other.org/e.xml");
      PageXmlPage adapter(&page);
      RecordingListener listener;
      listener.allow = allow;
      XmlUrl url = Wrapped(u"http://example.com/e.xml");
      // The page tells of the redirect before it loads, as a page does
      // for a URL already redirected: a refusal unlinks the registration.
      (void)adapter.AddInlineLoadListener(url, &listener);
      EXPECT_EQ(listener.events, "redirect:http://other.org/e.xml ");
      if (allow) {
        EXPECT_FALSE(page.listening.IsEmpty());
      } else {
        page.held->OnLoaded(*UrlXmlRecord::HandleOf(url));
        EXPECT_EQ(listener.events, "redirect:http://other.org/e.xml ");
      }
    }
  }
  ExpectAllReturned();
}

TEST_F(PageXmlAdapterTest, TheReadersWishesBecomeThePagesDataMessages) {
  document_test::PageHost page;
  MarkupDocReaderListener listener(&page);
  listener.MoreTextWanted(nullptr, nullptr);
  EXPECT_TRUE(page.posted);
  page.posted = false;
  listener.ParseFinished(nullptr);
  EXPECT_TRUE(page.posted);
  EXPECT_TRUE(listener.AllowRedirect(nullptr, 0));
}

}  // namespace
