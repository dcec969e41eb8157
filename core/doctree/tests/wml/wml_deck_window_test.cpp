// The WML side of a navigation: one context for the decks it shows, made
// with the first; a deck from another origin starts without the last
// one's variables; a go becomes its request; a newcontext card clears the
// history behind it; a parsed deck enters its card once.
#include "core/doctree/wml/wml_deck_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/base/messages/message_queue.h"
#include "core/base/messages/message_router.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/document/markup_document_xml.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/net/http_info.h"
#include "core/prefs/pref_module.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"

namespace {

// Puts a WmlDeckWindow between a stub navigation, which records what it is asked, and decks that
// are really parsed. Showing a deck sets the navigation's URL, builds a document tied to the
// window, loads the text and then reports the end of the parse, at which the window enters the
// card. The window outlives each deck, so its context can carry variables from one to the next.
// Results are read from that context, from the URLs that tasks resolve to, and from the
// navigation's log and counters.
std::string Ascii(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) out += *text < 128 ? static_cast<char>(*text) : '?';
  return out;
}

UrlHandle MakeUrl(std::u16string_view text) {
  UrlHandle url;
  EXPECT_EQ(UrlModule::Current()->Facade()->GetUrl(&url, text), STATUS_OK);
  return url;
}

std::string NameOf(const UrlHandle& url) {
  UniString name;
  EXPECT_EQ(url.BuildUniName(URL_STR_NAME, true, &name), STATUS_OK);
  return Ascii(name.CStr());
}

// The navigation above the deck window: it shows one URL and records what
// it is asked.
class NavigationDouble : public WmlDeckHost {
 public:
  MessageRouter* Router() override { return &router; }
  MarkupDocState* CurrentDocumentState() override { return state; }
  PageDocumentView* CurrentView() override { return nullptr; }
  const UrlHandle* CurrentUrl() override { return current.IsEmpty() ? nullptr : &current; }
  UrlHandle PreviousUrl() override { return previous; }
  Status SetPendingLoad(const UrlHandle& url, bool user) override {
    // Each request adds a line, so one load too many shows up as a difference in the whole string.
    loads += NameOf(url) + (user ? " user" : "") + "\n";
    return STATUS_OK;
  }
  void AccessRefused() override { ++refused; }
  void ClearHistoryBehind() override { ++history_cleared; }
  Status RaiseErrorStatus(Status status) override { return status; }

  UrlHandle current;
  UrlHandle previous;
  MarkupDocState* state = nullptr;
  std::string loads;
  int refused = 0;
  int history_cleared = 0;
  MessageQueue queue;
  MessageRouter router{&queue};
};

class WmlDeckWindowTest : public doctree_test::DoctreeUrlFixture {
 protected:
  void InstallModulesBelow() override {
    ASSERT_EQ(g_core.InstallModule(PrefModule::SLOT, &prefs_), STATUS_OK);
    DoctreeUrlFixture::InstallModulesBelow();
  }
  // A post's body lives in the URL's request record.
  void SetUp() override {
    // Set before the base brings up its modules, and cleared in TearDown only after the base has
    // taken them down.
    SetUrlHttpInfoFactory(&MakeUrlHttpInfo);
    DoctreeUrlFixture::SetUp();
  }
  // The deck shown at the URL, parsed whole.
  void Show(const char16_t* url, const std::u16string& text) {
    // The old deck is destroyed before the new one is built; plain assignment would have both
    // alive at once.
    deck_.reset();
    navigation_.current = MakeUrl(url);
    deck_ = std::make_unique<document_test::KindPage>(CONTENT_WML, &maker_);
    deck_->document.SetWmlWindow(window_.Window());
    // Set before Load, so that a call for the current document state during the parse gets the new
    // deck's.
    navigation_.state = deck_->document.State();
    deck_->Load(text, {});
    window_.DeckParsed();
  }
  MarkupNode* FirstOf(const char* tag) {
    // Walks in document order and gives null when there is no deck or no match. The tag must match
    // in case too.
    for (TreeNode* walk = deck_ ? deck_->document.Root() : nullptr; walk; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      if (node->IsElement() && Ascii(node->GetTagName()) == tag) return node;
    }
    return nullptr;
  }
  void TearDown() override {
    deck_.reset();
    // The state belonged to the deck just destroyed, so the pointer is cleared before the context
    // is dropped and the base torn down.
    navigation_.state = nullptr;
    window_.DropContext();
    DoctreeUrlFixture::TearDown();
    SetUrlHttpInfoFactory(nullptr);
  }

  PrefModule prefs_;
  XmlReaderParserMaker maker_;
  // The order of these three matters: window_ takes this object's address, and deck_, which is
  // tied to the window, comes last so that it is destroyed first.
  NavigationDouble navigation_;
  WmlDeckWindow window_{&navigation_};
  std::unique_ptr<document_test::KindPage> deck_;
};

constexpr char16_t PLAIN_DECK[] = u"<wml><card id='c'><p>x</p></card></wml>";

TEST_F(WmlDeckWindowTest, ADeckFromAnotherOriginStartsWithoutTheVariables) {
  struct Row {
    // Scheme, host and port all have to match the first deck's. Port 80 is the default for http,
    // so naming it changes nothing, while a subdomain is another host.
    const char16_t* next;
    bool kept;
  } rows[] = {
      {u"http://a.test/other/deck.wml", true}, {u"http://a.test:80/deck.wml", true},
      {u"https://a.test/deck.wml", false},     {u"http://a.test:8080/deck.wml", false},
      {u"http://b.test/deck.wml", false},      {u"http://sub.a.test/deck.wml", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Ascii(reinterpret_cast<const uni_char*>(row.next)));
    // Without this the context of the row before would live on, and its variables with it.
    window_.DropContext();
    Show(u"http://a.test/deck.wml", PLAIN_DECK);
    WmlContext* context = window_.GetWmlContext();
    ASSERT_NE(context, nullptr);
    ASSERT_NE(context->SetVariable(u"secret", u"1"), nullptr);
    Show(row.next, PLAIN_DECK);
    // One context for the decks the navigation shows.
    EXPECT_EQ(window_.GetWmlContext(), context);
    EXPECT_EQ(context->GetVariable(u"secret") != nullptr, row.kept);
  }
}

TEST_F(WmlDeckWindowTest, AGoBecomesItsRequest) {
  Show(u"http://a.test/dir/deck.wml#c",
       u"<wml><card id='c'><do type='accept'><go id='g' href='find.wml#top' method='$(m)'>"
       u"<postfield name='q' value='$(q)'/><postfield name='' value='dropped'/>"
       u"<postfield name='k' value='\u00e9'/></go></do></card></wml>");
  WmlContext* context = window_.GetWmlContext();
  ASSERT_NE(context, nullptr);
  // Set after the parse, which shows that the postfields are substituted when the task is
  // resolved, not when the deck is read.
  ASSERT_NE(context->SetVariable(u"q", u"a b&c=d"), nullptr);
  MarkupNode* go = FirstOf("go");
  ASSERT_NE(go, nullptr);
  UrlHandle get;
  uint32_t flags = 0;
  // The nameless field is dropped and the others become the query, placed ahead of the fragment.
  // In q the space turns into a plus and the & and = are escaped, so the value cannot split into
  // further fields.
  ASSERT_EQ(context->ResolveTask(go, WML_EVENT_NONE, &get, &flags), STATUS_OK);
  EXPECT_EQ(flags & WML_STATE_BY_GO, WML_STATE_BY_GO);
  // The method attribute is not substituted: "$(m)" is no post.
  EXPECT_EQ(NameOf(get), "http://a.test/dir/find.wml?q=a+b%26c%3Dd&k=%C3%A9#top");
  EXPECT_EQ(get.GetIntAttribute(URL_INT_METHOD), 0);
  // Changes the method on the same element, so the next resolve differs from the last in nothing
  // else.
  ASSERT_GE(
      go->SetAttribute(WML_ATTRIBUTE_METHOD, ATTR_STRING, reinterpret_cast<uintptr_t>(u"POST"),
                       false, XML_NS_INDEX_WML, false, false, false, false, false),
      0);
  UrlHandle post;
  ASSERT_EQ(context->ResolveTask(go, WML_EVENT_NONE, &post, &flags), STATUS_OK);
  ASSERT_FALSE(post.IsEmpty());
  EXPECT_EQ(post.GetIntAttribute(URL_INT_METHOD), 1);
  ByteString type;
  post.GetStringAttribute(URL_STR_BODY_TYPE, &type);
  EXPECT_STREQ(type.CStr(), "application/x-www-form-urlencoded");
  UniString name;
  ASSERT_EQ(post.CopyUniStringAttribute(URL_USTR_NAME_NO_FRAGMENT, &name), STATUS_OK);
  // A post carries its fields in the body, so the address has no query.
  EXPECT_EQ(Ascii(name.CStr()), "http://a.test/dir/find.wml");
  // A post is never the record of a get of the same address.
  EXPECT_NE(post.Record(), MakeUrl(u"http://a.test/dir/find.wml").Record());
  UrlHandle again;
  ASSERT_EQ(context->ResolveTask(go, WML_EVENT_NONE, &again, &flags), STATUS_OK);
  // Two posts from one go must not share a record either.
  EXPECT_NE(again.Record(), post.Record());
}

TEST_F(WmlDeckWindowTest, AParsedDeckEntersItsCardOnce) {
  Show(u"http://a.test/deck.wml",
       u"<wml><card id='c' newcontext='true' onenterforward='next.wml'><p>x</p></card></wml>");
  EXPECT_EQ(navigation_.history_cleared, 1);
  // The relative address is resolved against the deck's, and the missing " user" shows that the
  // load was not marked as the user's.
  EXPECT_EQ(navigation_.loads, "http://a.test/next.wml\n");
  ASSERT_NE(window_.GetWmlContext(), nullptr);
  EXPECT_TRUE(window_.GetWmlContext()->IsCardEntered());
  // A second end of the same parse enters nothing again.
  window_.DeckParsed();
  EXPECT_EQ(navigation_.loads, "http://a.test/next.wml\n");
  EXPECT_EQ(navigation_.history_cleared, 1);
}

}  // namespace
