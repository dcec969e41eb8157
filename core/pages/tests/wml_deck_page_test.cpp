// WML decks opened from file: URLs as a user opens them: the navigation's
// WML context is made with the first deck, a card's entry task and timer
// run through the manager's messages, and the variables a task sets are
// in the next deck's text.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/doctree/document/markup_document.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/wml/wml_context.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/forms/list_field_value.h"
#include "core/net/loaders/file_loader.h"
#include "core/pages/document/page_document.h"
#include "core/pages/navigation/history_entry.h"
#include "core/pages/testing/page_doubles.h"
#include "core/pages/testing/pages_fixture.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/testing/reader_charsets.h"

namespace {

std::string Narrow(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

// The texts of the tree, each followed by "|".
std::string Texts(MarkupDocument* document) {
  std::string texts;
  for (TreeNode* at = document ? document->Root() : nullptr; at; at = at->Next()) {
    auto* node = static_cast<MarkupNode*>(at);
    if (node->IsText()) texts += Narrow(node->GetTextData()) + "|";
  }
  return texts;
}

std::string NameOf(const UrlHandle& url) {
  UniString name;
  EXPECT_EQ(url.BuildUniName(URL_STR_NAME, true, &name), STATUS_OK);
  return Narrow(name.CStr());
}

class WmlDeckPageTest : public PagesFixture {
 protected:
  Status InstallMore() override { return g_core.InstallModule(CharsetModule::SLOT, &charsets_); }
  void SetUp() override {
    PagesFixture::SetUp();
    SetUrlReaderHook(&hook_);
    SetUrlLoaderMaker(URL_TYPE_FILE, &UrlFileLoader::Make);
    ASSERT_EQ(setting_.manager.Subscribe(true), STATUS_OK);
  }
  void TearDown() override {
    setting_.manager.ClearHistory();
    setting_.router.UnsubscribeListener(&setting_.manager);
    RunDue();
    SetUrlLoaderMaker(URL_TYPE_FILE, nullptr);
    SetUrlReaderHook(nullptr);
    PagesFixture::TearDown();
  }
  void Put(const std::string& name, const std::string& text) {
    prefs_.Folder().PutFile(u"\\site\\" + std::u16string(name.begin(), name.end()), text);
  }
  void Open(const std::string& name) {
    OpenUrlOptions options;
    options.trusted = true;
    ASSERT_EQ(setting_.manager.OpenUrl(Url(("file:///site/" + name).c_str()), UrlHandle(), options),
              STATUS_OK);
  }
  // The page shown once the named file's parse has ended; null when it
  // never is.
  PageDocument* PumpUntilShown(const std::string& name) {
    const UrlHandle url = Url(("file:///site/" + name).c_str());
    for (int i = 0; i < 400; ++i) {
      PageDocument* page = setting_.manager.CurrentPage();
      if (page && page->GetUrl().Record() == url.Record() && page->IsParseEndDone() &&
          !page->HasReader())
        return page;
      RunDue();
    }
    return nullptr;
  }
  WmlContext* Context() { return setting_.manager.GetWmlDeckWindow()->GetWmlContext(); }

  CharsetModule charsets_;
  ReaderCharsets hook_;
  PageSetting setting_;
};

constexpr char ENTRY_DECK[] =
    "<?xml version='1.0'?>\n"
    "<wml><card id='start'>"
    "<onevent type='onenterforward'><go href='next.wml'>"
    "<setvar name='who' value='Ann Lee'/></go></onevent>"
    "<p>Starting</p></card></wml>\n";

constexpr char NEXT_DECK[] =
    "<?xml version='1.0'?>\n"
    "<wml><card id='next'><p>Hello $(who), $(who:e)$$</p></card></wml>\n";

TEST_F(WmlDeckPageTest, AnEntryTaskOpensTheNextDeckWithTheVariablesItSets) {
  Put("start.wml", ENTRY_DECK);
  Put("next.wml", NEXT_DECK);
  Open("start.wml");
  PageDocument* page = PumpUntilShown("next.wml");
  ASSERT_NE(page, nullptr) << NameOf(setting_.manager.GetCurrentUrl());
  ASSERT_NE(Context(), nullptr);
  EXPECT_EQ(Texts(page->GetMarkupDocument()), "Hello Ann Lee, Ann%20Lee$|");
  EXPECT_EQ(Narrow(Context()->GetVariable(u"who")), "Ann Lee");
  // The deck that ran the task is behind it in the history.
  ASSERT_NE(setting_.manager.GetCurrentEntry()->PreviousEntry(), nullptr);
  EXPECT_EQ(NameOf(setting_.manager.GetCurrentEntry()->PreviousEntry()->GetUrl()),
            "file:///site/start.wml");
}

TEST_F(WmlDeckPageTest, TheCardTimerOpensItsTaskWhenItRunsOut) {
  Put("timed.wml",
      "<?xml version='1.0'?>\n"
      "<wml><card id='t' ontimer='late.wml'><timer value='30'/><p>Wait</p></card></wml>\n");
  Put("late.wml", "<?xml version='1.0'?>\n<wml><card><p>Late</p></card></wml>\n");
  Open("timed.wml");
  PageDocument* page = PumpUntilShown("timed.wml");
  ASSERT_NE(page, nullptr);
  ASSERT_NE(Context(), nullptr);
  EXPECT_TRUE(Context()->CurrentState()->Flags() & WML_STATE_TIMER_RUNS);
  // Three seconds: not yet after 2.9.
  clock_.Advance(2900);
  RunDue();
  EXPECT_EQ(setting_.manager.CurrentPage(), page);
  clock_.Advance(200);
  page = PumpUntilShown("late.wml");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Texts(page->GetMarkupDocument()), "Late|");
}

// A get's postfields become its query, escaped as a form's, the href's
// references escaped; the entry task is the window's next load.
TEST_F(WmlDeckPageTest, AGoSendsItsPostfieldsAsTheQuery) {
  Put("ask.wml",
      "<?xml version='1.0'?>\n"
      "<wml><card id='ask'><onevent type='onenterforward'>"
      "<refresh><setvar name='q' value='a b&amp;c'/></refresh></onevent>"
      "<do type='accept'><go href='find.wml?in=$(q)'>"
      "<postfield name='q' value='$(q)'/><postfield name='n' value='1'/></go></do>"
      "<p>Ask</p></card></wml>\n");
  Open("ask.wml");
  PageDocument* page = PumpUntilShown("ask.wml");
  ASSERT_NE(page, nullptr);
  ASSERT_NE(Context(), nullptr);
  MarkupNode* go = nullptr;
  for (TreeNode* at = page->GetMarkupDocument()->Root(); at && !go; at = at->Next()) {
    auto* node = static_cast<MarkupNode*>(at);
    if (node->IsElement() && Narrow(node->GetTagName()) == "go") go = node;
  }
  ASSERT_NE(go, nullptr);
  // The refresh set the variable the go reads.
  ASSERT_EQ(Narrow(Context()->GetVariable(u"q")), "a b&c");
  UrlHandle url;
  uint32_t flags = 0;
  ASSERT_EQ(Context()->ResolveTask(go, WML_EVENT_NONE, &url, &flags), STATUS_OK);
  EXPECT_EQ(NameOf(url), "file:///site/find.wml?in=a%20b%26c&q=a+b%26c&n=1");
  EXPECT_EQ(url.GetIntAttribute(URL_INT_METHOD), 0);
}

// A page that is no deck gets no WML window: its WML attributes are kept
// as text and its parse does not fail for want of a context.
TEST_F(WmlDeckPageTest, APageThatIsNoDeckKeepsItsWmlAttributesWithoutAContext) {
  Put("page.xml",
      "<?xml version='1.0'?>\n"
      "<r xmlns:w='http://www.wapforum.org/2001/wml'><p w:mode='nowrap'>Text $(x)</p></r>\n");
  Open("page.xml");
  PageDocument* page = PumpUntilShown("page.xml");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetMarkupDocument()->OutOfMemoryReports(), 0);
  EXPECT_EQ(Texts(page->GetMarkupDocument()), "Text $(x)|");
  EXPECT_EQ(Context(), nullptr);
}

// A deck's selects take their choice from its variables, else from their
// ivalue, else (single choice) their first option, and the forms keep it:
// the chosen option is the select's own, and the index and value
// variables are set from it.
TEST_F(WmlDeckPageTest, ASelectTakesItsChoiceFromTheVariablesAndTheFormsKeepIt) {
  Put("start.wml",
      "<?xml version='1.0'?>\n"
      "<wml><card id='s'><onevent type='onenterforward'><go href='pick.wml'>"
      "<setvar name='fruit' value='b'/></go></onevent><p>Go</p></card></wml>\n");
  Put("pick.wml",
      "<?xml version='1.0'?>\n"
      "<wml><card id='p'><p>"
      "<select name='fruit' iname='fi'><option value='a'>A</option>"
      "<option value='b'>B</option><option value='c'>C</option></select>"
      "<select name='veg' iname='vi' ivalue='3'><option value='p'>P</option>"
      "<option value='q'>Q</option><option value='r'>R</option></select>"
      "<select name='nut' iname='ni'><option value='x'>X</option>"
      "<option value='y'>Y</option></select>"
      "</p></card></wml>\n");
  Open("start.wml");
  PageDocument* page = PumpUntilShown("pick.wml");
  ASSERT_NE(page, nullptr) << NameOf(setting_.manager.GetCurrentUrl());
  ASSERT_NE(Context(), nullptr);
  // Each option's value with "*" where the forms hold it chosen.
  std::string chosen;
  for (TreeNode* at = page->GetMarkupDocument()->Root(); at; at = at->Next()) {
    auto* node = static_cast<MarkupNode*>(at);
    if (!node->IsElement() || Narrow(node->GetTagName()) != "option") continue;
    chosen += Narrow(node->GetValueText());
    if (ListFieldValue::IsOptionSelected(node)) chosen += "*";
  }
  EXPECT_EQ(chosen, "ab*cpqr*x*y");
  const struct {
    const char16_t* name;
    const char* value;
  } variables[] = {{u"fi", "2"},  {u"fruit", "b"}, {u"vi", "3"},
                   {u"veg", "r"}, {u"ni", "1"},    {u"nut", "x"}};
  for (const auto& variable : variables)
    EXPECT_EQ(Narrow(Context()->GetVariable(variable.name)), variable.value)
        << Narrow(variable.name);
}

}  // namespace
