/*
 * Checks how the text of a URL attribute becomes a URL handle: it is tidied up, resolved against a
 * base and escaped by the rules of the document. The fixture installs the modules, starts the core
 * and keeps a MarkupDocState, whose base URL, charset and mode steer ResolveAttributeUrl. Many
 * checks compare Record() rather than text, since two handles with the same record name the same
 * resource. A derived fixture adds preferences, so that the escape flag can differ by host. The
 * last tests build whole elements, to see which linked charsets reach their URLs and which base
 * element supplies a target.
 */
#include "core/doctree/attributes/attribute_urls.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/console/console_module.h"
#include "core/base/encoding/url_unescape.h"
#include "core/base/strings/byte_string.h"
#include "core/encodings/charsets/charset_factory.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/text/attribute_url.h"
#include "core/doctree/tests/markup_environment_double.h"
#include "core/doctree/attributes/token_attribute.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_module.h"
#include "core/prefs/host/host_override_store.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/pref_module.h"
#include "core/xml/xml_ns_registry.h"

namespace {

class AttributeUrlsTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // The modules go into their slots before InitCore starts them. URLs can be made only after
    // that, so base_ is filled in last.
    ASSERT_TRUE(g_core.InstallModule(ConsoleModule::SLOT, &console_).IsOk());
    ASSERT_TRUE(g_core.InstallModule(UrlModule::SLOT, &urls_).IsOk());
    ASSERT_TRUE(g_core.InstallModule(MarkupModule::SLOT, &markup_).IsOk());
    ASSERT_TRUE(InitCore().IsOk());
    base_ = Url(u"http://example.com/dir/page.html");
    // No document: the state's own URL stands in for it.
    state_.SetBaseUrl(base_);
    state_.SetStandardsMode(true);
  }
  UrlHandle Url(std::u16string_view name) {
    UrlHandle url;
    // EXPECT and not ASSERT, as gtest's ASSERT macros can't be used in a function that returns a
    // value.
    EXPECT_EQ(urls_.Facade()->GetUrl(&url, name), STATUS_OK);
    return url;
  }
  // The full name includes the fragment, so one comparison covers path, query and fragment.
  static std::u16string Full(const UrlHandle& url) {
    UniString name;
    EXPECT_EQ(url.CopyUniStringAttribute(URL_USTR_FULL, &name), STATUS_OK);
    return std::u16string(name.CStr());
  }
  Own<UrlHandle> Resolve(std::u16string_view text, const UrlHandle* base, bool allow_empty = false) {
    return ResolveAttributeUrl(text.data(), static_cast<int32_t>(text.size()), base, &state_,
                               allow_empty);
  }

  // Members are destroyed in reverse order, so the base URL and the document state go before the
  // modules they were used with.
  ConsoleModule console_;
  UrlModule urls_;
  MarkupModule markup_;
  MarkupDocState state_;
  UrlHandle base_;
};

TEST_F(AttributeUrlsTest, ValuesResolveAgainstTheBase) {
  // Blanks in front and line breaks inside are dropped, and a lone "#" at the end is kept.
  // Backslashes turn into slashes only outside standards mode, and even then only in the path: the
  // one after "?" stays.
  struct Row {
    const char16_t* text;
    bool standards;
    const char16_t* full;
  } rows[] = {
      {u"  other.html", true, u"http://example.com/dir/other.html"},
      {u"a\nb.html#top", true, u"http://example.com/dir/ab.html#top"},
      {u"#frag", true, u"http://example.com/dir/page.html#frag"},
      {u"x\\y.html?a\\b", false, u"http://example.com/dir/x/y.html?a\\b"},
      {u"x\\y.html", true, u"http://example.com/dir/x\\y.html"},
      {u"/root#", true, u"http://example.com/root#"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(&row - rows);
    // Set for each row, because the state outlives the row and would carry the mode on to the
    // next.
    state_.SetStandardsMode(row.standards);
    Own<UrlHandle> url = Resolve(row.text, &base_);
    ASSERT_NE(url, nullptr);
    ASSERT_FALSE(url->IsEmpty());
    EXPECT_EQ(Full(*url), row.full);
  }
}

TEST_F(AttributeUrlsTest, EmptyValuesAndTheDocumentsOwnName) {
  // Blanks alone count as empty. The result is a handle that is itself empty, not a null pointer.
  Own<UrlHandle> empty = Resolve(u"   ", &base_);
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->IsEmpty());
  // With allow_empty set, empty text names the base itself, down to the same record.
  Own<UrlHandle> allowed = Resolve(u"", &base_, true);
  ASSERT_NE(allowed, nullptr);
  EXPECT_EQ(allowed->Record(), base_.Record());
  // Written out in full, the document's own address still leads to its existing record. The
  // fragment lives on the handle, so it can differ while the record is shared.
  Own<UrlHandle> own = Resolve(u"http://example.com/dir/page.html#x", &base_);
  EXPECT_EQ(own->Record(), state_.GetDocumentUrl().Record());
  EXPECT_EQ(std::u16string(own->GetUniAnchor()), u"x");
  // An absolute address needs no base.
  Own<UrlHandle> alone = Resolve(u"http://other.org/", nullptr);
  EXPECT_EQ(Full(*alone), u"http://other.org/");
}

TEST_F(AttributeUrlsTest, LegacyPathsFollowTheUtf8EscapeFlag) {
  CharsetFactory factory;
  // A global pointer to a local object: it is cleared below before the factory goes out of scope,
  // and ahead of the check that may leave the test on a null result.
  SetCharsetConverterFactory(&factory);
  // In this charset U+00E9 is the single byte E9, so "%E9" in a result shows that the page's
  // charset was used.
  ASSERT_EQ(state_.SetCharacterSet("iso-8859-1"), STATUS_OK);
  // The flag is global and is read while resolving, so it is set before each of the two calls. The
  // text is the same in both.
  SetUtf8EscapeUrls(false);
  Own<UrlHandle> legacy = Resolve(u"caf\u00e9.html?x=\u00e9#\u00e9", &base_);
  SetUtf8EscapeUrls(true);
  Own<UrlHandle> utf8 = Resolve(u"caf\u00e9.html?x=\u00e9#\u00e9", &base_);
  SetCharsetConverterFactory(nullptr);
  ASSERT_TRUE(legacy && utf8);
  // The query is always in the page's charset, the path only with the flag
  // off, the fragment never.
  EXPECT_EQ(Full(*legacy), u"http://example.com/dir/caf%E9.html?x=%E9#\u00e9");
  std::u16string full = Full(*utf8);
  EXPECT_NE(full.find(u"?x=%E9"), std::u16string::npos) << std::string(full.begin(), full.end());
  // Only the absence of the page's charset is checked for the path here; the query above still has
  // it.
  EXPECT_EQ(full.find(u"caf%E9"), std::u16string::npos);
}

// A core with the preference module, whose network group answers per host.
class HostEscapeFlagTest : public AttributeUrlsTest {
 protected:
  // Calls the base fixture two levels up and skips the parent's SetUp, which would start the core
  // without the preference module. For the same reason base_ stays unset, and the test gives the
  // state a URL of its own.
  void SetUp() override {
    CoreFixture::SetUp();
    for (auto [slot, module] : {std::pair<int, CoreModule*>{ConsoleModule::SLOT, &console_},
                                {PrefModule::SLOT, &prefs_},
                                {UrlModule::SLOT, &urls_},
                                {MarkupModule::SLOT, &markup_}}) {
      ASSERT_TRUE(g_core.InstallModule(slot, module).IsOk());
    }
    auto* file = new IniFile();
    file->CreateParts();
    auto* user = new MemoryIniSource();
    file->SetFile(user);
    // Turns the flag on for everyone. The source has to be filled before Load reads it.
    ASSERT_EQ(user->Init("[Network]\nUTF8 Escape URLs=1\n"), STATUS_OK);
    ASSERT_EQ(file->Load(), STATUS_OK);
    CoreStartupInfo info;
    info.preference_file = file;
    // The core is started here with startup info, as that is what carries the preference file to
    // the modules.
    ASSERT_TRUE(RecoveryFrame::Run([&] { g_core.InitModules(info); }).IsOk());
    // Overrides are read from a user file, here one in memory.
    auto* overrides = new MemoryIniSource();
    ASSERT_EQ(overrides->Init(""), STATUS_OK);
    prefs_.OverrideStore()->SetFile(overrides);
    ASSERT_EQ(prefs_.OverrideStore()->Load(), STATUS_OK);
    ByteString entry;
    ASSERT_EQ(MakeOverrideEntryName("Network", "UTF8 Escape URLs", &entry), STATUS_OK);
    // Turns the flag off again for one host only. The groups are refreshed afterwards, before the
    // test asks for the value.
    ASSERT_EQ(prefs_.OverrideStore()->WriteOverride(u"legacy.example", entry.CStr(), "0", false), STATUS_OK);
    ASSERT_EQ(prefs_.OverrideStore()->RefreshGroups(), STATUS_OK);
    state_.SetStandardsMode(true);
  }
  PrefModule prefs_;
};

TEST_F(HostEscapeFlagTest, EachDocumentHostHasItsOwnFlag) {
  CharsetFactory factory;
  SetCharsetConverterFactory(&factory);
  ASSERT_EQ(state_.SetCharacterSet("iso-8859-1"), STATUS_OK);
  // The general value is on, so a row that behaves otherwise must owe it to its host.
  ASSERT_TRUE(Utf8EscapeUrls());
  const struct {
    const char16_t* document;
    bool escaped_in_page_charset;
  } kRows[] = {
      {u"http://legacy.example/dir/page.html", true},
      {u"http://other.example/dir/page.html", false},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(std::string(row.document, row.document + std::char_traits<char16_t>::length(row.document)));
    const UrlHandle document = Url(row.document);
    // The base URL decides which host's flag applies, so it changes before the document settings
    // are filled in.
    state_.SetBaseUrl(document);
    AttributeUrlDocument cleaning;
    state_.FillAttributeUrlDocument(&cleaning);
    // Looks at the flag on its way into the cleaning step; the check on the resolved name below
    // shows that it also took effect.
    EXPECT_EQ(cleaning.utf8_escape_urls, !row.escaped_in_page_charset);
    Own<UrlHandle> url = Resolve(u"caf\u00e9.html", &document);
    ASSERT_TRUE(url);
    // Comparing two booleans checks both directions: "%E9" has to be there for the first host and
    // missing for the second.
    EXPECT_EQ(Full(*url).find(u"caf%E9") != std::u16string::npos, row.escaped_in_page_charset);
  }
  SetCharsetConverterFactory(nullptr);
}

TEST_F(AttributeUrlsTest, ScriptUrlsAreUnique) {
  // The same text twice must give two records: script URLs aren't shared, with a base or without
  // one.
  Own<UrlHandle> a = Resolve(u"javascript:go()#x", &base_);
  Own<UrlHandle> b = Resolve(u"javascript:go()#x", &base_);
  ASSERT_FALSE(a->IsEmpty());
  EXPECT_NE(a->Record(), b->Record());
  // The "#x" belongs to the script and isn't split off as a fragment.
  EXPECT_EQ(a->GetUniAnchor(), nullptr);
  Own<UrlHandle> c = Resolve(u"javascript:go()", nullptr);
  Own<UrlHandle> d = Resolve(u"javascript:go()", nullptr);
  EXPECT_NE(c->Record(), d->Record());
}

TEST_F(AttributeUrlsTest, OutOfMemoryGivesNull) {
  // A failure may only show as null. If a handle does come back, it must hold a URL, since an
  // empty one would look like an empty attribute.
  uint64_t runs = SweepAllocationFailures([&] {
    Own<UrlHandle> url = Resolve(u"sub/x.html#f", &base_);
    if (url) {
      EXPECT_FALSE(url->IsEmpty());
    }
  });
  EXPECT_GT(runs, 0u);
}

TEST_F(AttributeUrlsTest, LinkedCharsetsAreKeptWhenTheOriginCheckAllows) {
  doctree_test::RecordingEnvironment environment;
  // The state keeps the address of a local object, so it is set back to null at the end of the
  // test.
  state_.SetEnvironment(&environment);
  ASSERT_EQ(state_.SetCharacterSet("iso-8859-1"), STATUS_OK);
  auto build = [&](int32_t type, int32_t url_code, const char16_t* url, const char16_t* charset) {
    // Construct is given no count, so the last token is left at its defaults to end the list.
    TokenAttribute tokens[3];
    tokens[0].code = url_code;
    tokens[0].value = url;
    tokens[0].value_length = static_cast<int32_t>(std::u16string_view(url).size());
    tokens[1].code = HTML_ATTRIBUTE_CHARSET;
    tokens[1].value = charset;
    tokens[1].value_length = static_cast<int32_t>(std::u16string_view(charset).size());
    MarkupNode* node = MarkupNode::Create();
    EXPECT_EQ(node->Construct(&state_, XML_NS_INDEX_HTML, type, tokens, 0, false), STATUS_OK);
    return node;
  };
  // Gives the pointer held in the node's slot, or null where the element has no URL value, so it
  // must not be used after the node is deleted.
  auto kept = [](const MarkupNode* node, int32_t code) {
    return reinterpret_cast<const UrlHandle*>(node->GetAttribute(code, ATTR_URL, 0, 0, false));
  };
  // The URL service keeps the charset on the URL the element now holds.
  MarkupNode* refused = build(HTML_ELEMENT_LINK, HTML_ATTRIBUTE_HREF, u"refused.css", u"koi8-r");
  // Switched on only after the first element was built: the check takes place during construction,
  // so that element keeps its refusal.
  environment.allow_charset = true;
  MarkupNode* script = build(HTML_ELEMENT_SCRIPT, HTML_ATTRIBUTE_SRC, u"s.js", u"shift_jis");
  ASSERT_NE(kept(script, HTML_ATTRIBUTE_SRC), nullptr);
  // Looking the address up separately finds the same record, so the element holds the shared URL
  // and not a private one.
  EXPECT_EQ(kept(script, HTML_ATTRIBUTE_SRC)->Record(), Url(u"http://example.com/dir/s.js").Record());
  // Neither URL was loaded: the allowed charset waits on it for its load.
  auto load_charset = [](const UrlHandle* url) {
    ByteString text;
    EXPECT_EQ(url->CopyStringAttribute(URL_STR_LOAD_CHARSET, &text), STATUS_OK);
    return std::string(text.CStr());
  };
  EXPECT_EQ(load_charset(kept(script, HTML_ATTRIBUTE_SRC)), "shift_jis");
  // Refusing the charset must not cost the element its link: the URL is there and only its charset
  // stays empty.
  ASSERT_NE(kept(refused, HTML_ATTRIBUTE_HREF), nullptr);
  EXPECT_EQ(load_charset(kept(refused, HTML_ATTRIBUTE_HREF)), "");
  // Not a linking element.
  MarkupNode* div = build(HTML_ELEMENT_DIV, HTML_ATTRIBUTE_HREF, u"d.css", u"gbk");
  EXPECT_EQ(kept(div, HTML_ATTRIBUTE_HREF), nullptr);
  // Each entry reads page charset, then linked charset. The refused request was asked about too,
  // while the plain element caused no check.
  EXPECT_EQ(environment.charset_checks,
            (std::vector<std::string>{"iso-8859-1>koi8-r", "iso-8859-1>shift_jis"}));
  for (MarkupNode* node : {refused, script, div}) MarkupNode::DeleteSubtree(node);
  state_.SetEnvironment(nullptr);
}

TEST_F(AttributeUrlsTest, BaseTargetIsTheNearestEarlierBaseWithOne) {
  // Built without a document state, which these elements don't need. With a null target both
  // tokens keep their defaults, so the element has no attributes.
  auto element = [](int32_t type, const char16_t* target) {
    MarkupNode* node = MarkupNode::Create();
    TokenAttribute tokens[2];
    if (target) {
      tokens[0].code = HTML_ATTRIBUTE_TARGET;
      tokens[0].value = target;
      tokens[0].value_length = static_cast<int32_t>(std::u16string_view(target).size());
    }
    EXPECT_EQ(node->Construct(nullptr, XML_NS_INDEX_HTML, type, tokens, 0, false), STATUS_OK);
    return node;
  };
  MarkupNode* root = element(HTML_ELEMENT_HTML, nullptr);
  MarkupNode* head = element(HTML_ELEMENT_HEAD, nullptr);
  head->AppendTo(root);
  MarkupNode* a = element(HTML_ELEMENT_A, nullptr);
  a->AppendTo(root);
  EXPECT_EQ(FindBaseTarget(a), nullptr);
  element(HTML_ELEMENT_BASE, u"main")->AppendTo(head);
  // This base is nearer to the link but has no target, so the search has to pass over it and go on
  // to "main".
  element(HTML_ELEMENT_BASE, nullptr)->AppendTo(head);
  EXPECT_EQ(std::u16string(FindBaseTarget(a)), u"main");
  MarkupNode* later = element(HTML_ELEMENT_BASE, u"late");
  // Stands after the link in document order, so the link must still get "main".
  later->AppendTo(root);
  EXPECT_EQ(std::u16string(FindBaseTarget(a)), u"main");
  // Asked about itself, a base element answers with its own target.
  EXPECT_EQ(std::u16string(FindBaseTarget(later)), u"late");
  MarkupNode::DeleteSubtree(root);
}

}  // namespace
