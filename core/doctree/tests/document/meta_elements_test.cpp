// Meta elements as the tree builder inserts them through the document's
// hooks: refresh, link headers, the charset restart and the rest.
#include "core/doctree/document/meta_elements.h"

#include <string>
#include <vector>

#include "core/base/strings/byte_string.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/meta_url_fixture.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/url/model/url_authority.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_module.h"

namespace tree_builder_test {
namespace {

// Answers the hooks' questions from public fields that a test sets before it parses, and records
// what the hooks asked for, so that a test can check both afterwards.
class MetaHostDouble : public MetaHost {
 public:
  // An empty name is handed out as null, which is how a page without a decoder looks to the hooks.
  const char* DecoderCharset() override { return decoder.empty() ? nullptr : decoder.c_str(); }
  void StopCharsetDetection() override { ++detection_stopped; }
  std::string_view ForcedEncoding() override { return forced; }
  int32_t WindowType() override { return window_type; }
  void SetViewportMeta(std::u16string_view content) override { viewport = Narrow(content.data(), int32_t(content.size())); }
  // The text is recorded before the answer is given, so a refused cookie still shows that the host
  // was asked.
  Status SetCookie(const UrlHandle&, std::string_view text) override {
    cookies.emplace_back(text);
    return cookie_answer;
  }
  void DecodeStoredDataAgain() override { ++decoded_again; }

  std::string decoder = "iso-8859-1";
  std::string forced;
  int32_t window_type = 0;
  Status cookie_answer = STATUS_OK;
  std::string viewport;
  std::vector<std::string> cookies;
  int detection_stopped = 0, decoded_again = 0;
};

// Gives the empty string both for an empty handle and for a name that can't be built, so an
// expected "" in a table stands for no URL.
std::string NameOf(const UrlHandle& url) {
  ByteString name;
  if (url.IsEmpty() || url.BuildName(URL_FORM_MASKED, true, &name) != STATUS_OK) return "";
  return name.CStr();
}

// The status is dropped: an attribute that was not set reads as the empty string, which the tables
// use as their "nothing stored" value.
std::string StringAttribute(const UrlHandle& url, int id) {
  ByteString text;
  url.GetStringAttribute(id, &text);
  return text.CStr();
}

// Supplies the page URL that the metas write their attributes to and that relative URLs resolve
// against. A test that runs several rows calls NewPage for each of them.
class MetaElementsTest : public MarkupUrlFixture {
 protected:
  void SetUp() override {
    MarkupUrlFixture::SetUp();
    NewPage();
  }
  // Each page its own URL, so that no attribute carries over.
  void NewPage() {
    // The number is raised before it is used, so SetUp makes page1.html and the next call
    // page2.html.
    const std::u16string name = u"http://example.com/dir/page" + Wide(std::to_string(++pages_)) + u".html";
    ASSERT_EQ(urls_.Facade()->GetUrl(&url_, name), STATUS_OK);
    // A loaded page's URL has its resource, where these texts are kept.
    ASSERT_NE(url_.EnsureResource(), nullptr);
  }
  // A parse through the document's hooks; its last result.
  int32_t Parse(TreeFeeder* feeder, std::string_view markup, MetaHost* host) {
    // Hooks, host and base URL all have to be in place before Feed, since the metas are handled
    // while the tree builder inserts them.
    MarkupDocState& state = feeder->State();
    state.SetInsertionHooks(&state.DocumentHooks());
    state.DocumentHooks().SetMetaHost(host);
    state.SetBaseUrl(url_);
    return feeder->Feed(Wide(markup), false);
  }

  UrlHandle url_;
  int pages_ = 0;
};

// The seconds are read first and decide everything: without a leading number the result is -1 and
// the URL part is dropped, as in "x; url=a". A fraction is cut off, so ".5" gives 0, and a number
// too large is held at INT32_MAX.
TEST(MetaContentTest, RefreshContentsGiveSecondsAndTheirUrlPart) {
  struct Row {
    std::u16string_view content;
    int32_t seconds;
    const char* url;  // null: no URL part
    const char* fragment;
  } rows[] = {
      {u"5", 5, nullptr, nullptr},
      {u"  5  ", 5, nullptr, nullptr},
      {u".5; url=a.html", 0, "a.html", nullptr},
      {u"0; url='next.html'", 0, "next.html", nullptr},
      {u"3 ;URL = \"a b.html\"  ", 3, "a b.html", nullptr},
      {u"1;url='only-open", 1, "only-open", nullptr},
      {u"1;url=\"only-open", 1, "\"only-open", nullptr},
      {u"2, url=b", 2, "b", nullptr},  // the delimiter is the first ";" or white space
      {u"2 http://x.example/", 2, "http://x.example/", nullptr},
      {u"2; url", 2, nullptr, nullptr},  // "url" without "="
      {u"0; url=a\tb.html", 0, "ab.html", nullptr},
      {u"0; url=#top", 0, "", "top"},
      {u"0; url=p.html#a#b", 0, "p.html", "a#b"},
      {u"99999999999", INT32_MAX, nullptr, nullptr},
      {u"x; url=a", -1, nullptr, nullptr},
      {u"-1; url=a", -1, nullptr, nullptr},
      {u"", -1, nullptr, nullptr},
  };
  for (const Row& row : rows) {
    const RefreshContent got = ParseRefreshContent(row.content);
    const std::string shown = Narrow(row.content.data(), int32_t(row.content.size()));
    EXPECT_EQ(got.seconds, row.seconds) << shown;
    EXPECT_EQ(got.has_url, row.url != nullptr) << shown;
    // Compared only when a URL is expected, since a null pointer can't be compared with a string.
    // For "#top" the URL part is present but empty, which is not the same as having none.
    if (row.url) {
      EXPECT_EQ(got.url, row.url) << shown;
    }
    EXPECT_EQ(got.has_fragment, row.fragment != nullptr) << shown;
    if (row.fragment) {
      EXPECT_EQ(got.fragment, row.fragment) << shown;
    }
  }
}

// Writes the links as one line of text. The parameters come out as type, rel, media whatever their
// order in the content, so a row with REL before Type still expects the type first.
std::string Headers(std::u16string_view content) {
  std::string out;
  LinkHeaderReader reader(content);
  LinkHeader header;
  auto text = [](std::u16string_view v) { return Narrow(v.data(), int32_t(v.size())); };
  // The same header object is passed to each call, so a flag left set from the link before would
  // show up in the text of the next one. "[a.css rel=stylesheet][b.html]" holds only if Next
  // clears them.
  while (reader.Next(&header)) {
    out += "[" + text(header.href);
    if (header.has_type) out += " type=" + text(header.type);
    if (header.has_rel) out += " rel=" + text(header.rel);
    if (header.has_media) out += " media=" + text(header.media);
    out += "]";
  }
  return out;
}

// Among the first three parameters a repeated name overwrites the earlier value: rel=x, rel=y,
// rel=z leave z. In "rel=x;type=t;media=m;rel=late" the second rel is the fourth parameter, so x
// stays.
TEST(MetaContentTest, LinkHeadersAreReadInSequence) {
  struct Row {
    std::u16string_view content;
    const char* links;
  } rows[] = {
      {u"<a.css>; rel=stylesheet, <b.html>", "[a.css rel=stylesheet][b.html]"},
      {u"<a.css>, <b.html>", "[a.css]"},  // after a link without parameters only "<" goes on
      {u"  <a.css>   <b.html>", "[a.css][b.html]"},
      {u"<a>;REL = \"x, y\"; Type='text/css';media=screen", "[a type=text/css rel=x, y media=screen]"},
      {u"<a>;rel=x;type=t;media=m;rel=late", "[a type=t rel=x media=m]"},
      {u"<a>;rel=x;rel=y;rel=z;media=m", "[a rel=z]"},  // three taken, the fourth read and dropped
      {u"<a>;title=t, <b>", "[a]"},  // another name ends the link's parameters
      {u"<a>;rel", "[a]"},
      {u"<a>;rel='open", "[a]"},  // a quote left open gives no value
      {u"<a>;rel=\"x\" junk;type=t, <b>", "[a type=t rel=x][b]"},  // on from the next ";"
      {u"<a>;", "[a]"},
      {u"<a", ""},
      {u"a.css", ""},
      {u"", ""},
  };
  for (const Row& row : rows)
    EXPECT_EQ(Headers(row.content), row.links) << Narrow(row.content.data(), int32_t(row.content.size()));
}

// The content of the second meta ends after <c>, because a link without parameters lets only a "<"
// follow it, not a comma. So the two metas make three link elements and "d" is never seen.
TEST_F(MetaElementsTest, LinkHeadersBecomeLinkElementsThatRemovalTakesAway) {
  MetaHostDouble host;
  TreeFeeder feeder;
  Parse(&feeder,
        "<head><meta http-equiv=Link content=\"<a.css>; rel=stylesheet, <b.html>; rel=next\">"
        "<meta http-equiv=LINK content=\"<c>, <d>\"></head><body><p>x",
        &host);
  std::string dump = Dump(feeder.Root());
  EXPECT_NE(dump.find("    <link> href=\"a.css\" rel=\"stylesheet\" o5\n"
                      "    <link> href=\"b.html\" rel=\"next\" o5\n"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("    <link> href=\"c\" o5\n"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("\"d\""), std::string::npos) << dump;
  // Three links but two records: the link made from <c> has no rel and adds none.
  int records = 0;
  for (ListItem* item = feeder.State().LinkRecords()->First(); item; item = item->Next()) ++records;
  EXPECT_EQ(records, 2);

  // Removal has to clear the records along with the elements, while parsed content such as the
  // paragraph stays.
  RemoveHeaderLinks(feeder.Root(), &feeder.State());
  dump = Dump(feeder.Root());
  EXPECT_EQ(dump.find("<link"), std::string::npos) << dump;
  EXPECT_EQ(feeder.State().LinkRecords()->First(), nullptr);
  EXPECT_NE(dump.find("<p>"), std::string::npos);
}

// A link-header meta handled again makes no second link for a header
// whose link is still there; a header new to it makes its link.
TEST_F(MetaElementsTest, AChangedLinkMetaMakesEachHeaderLinkOnce) {
  MetaHostDouble host;
  TreeFeeder document;
  Parse(&document, "<head><meta http-equiv=link content=\"<a.css>; rel=stylesheet\"></head><body>",
        &host);
  MarkupNode* meta = nullptr;
  // Walks the tree in document order and stops at the first meta; its parent is then the place
  // where the header links are looked for.
  for (TreeNode* walk = document.Root(); walk && !meta; walk = walk->Next())
    if (static_cast<MarkupNode*>(walk)->Type() == HTML_ELEMENT_META)
      meta = static_cast<MarkupNode*>(walk);
  ASSERT_NE(meta, nullptr);
  MarkupNode* head = meta->ParentNode();
  // Cuts each unit to one byte, enough for the ASCII texts used here. A null text gives the empty
  // string.
  auto narrow = [](const uni_char* text) {
    std::string out;
    for (; text && *text; ++text) out += static_cast<char>(*text);
    return out;
  };
  // The header links under the head, and the link records beside.
  auto links = [&] {
    // Builds one "+" for each record and then each link's href, with "@" and the media if it has
    // one. "++a.css b.css " therefore means two records and two links in sibling order.
    std::string out;
    for (ListItem* item = document.State().LinkRecords()->First(); item; item = item->Next())
      out += "+";
    for (MarkupNode* child = head->FirstChildNode(); child; child = child->NextSiblingNode()) {
      // Leaves out the meta itself and whatever else was parsed, so that only links made from
      // headers are listed.
      if (child->Origin() != NODE_ORIGIN_SYSTEM_LINK) continue;
      TextBuffer buffer;
      const uni_char* href =
          child->GetAttributeAsString(HTML_ATTRIBUTE_HREF, 0, false, false, &buffer);
      // A buffer of its own, because the href and the media text are both read in the line that
      // joins them.
      TextBuffer media_buffer;
      const uni_char* media =
          child->GetAttributeAsString(HTML_ATTRIBUTE_MEDIA, 0, false, false, &media_buffer);
      out += narrow(href) + (media ? "@" + narrow(media) : "") + " ";
    }
    return out;
  };
  ASSERT_EQ(links(), "+a.css ");
  // The rows run one after another on the same document, so each expectation includes what the
  // earlier rows made. In the third row a.css with media=print counts as a new header beside the
  // plain a.css, and b.css stays although the new content no longer names it. The last row handles
  // the same content again and adds nothing.
  const struct {
    int32_t code;
    const char16_t* value;
    const char* links;
  } rows[] = {
      {HTML_ATTRIBUTE_NAME, u"x", "+a.css "},
      {HTML_ATTRIBUTE_CONTENT, u"<a.css>; rel=stylesheet, <b.css>; rel=stylesheet",
       "++a.css b.css "},
      {HTML_ATTRIBUTE_CONTENT, u"<a.css>; rel=stylesheet; media=print",
       "+++a.css b.css a.css@print "},
      {HTML_ATTRIBUTE_HTTP_EQUIV, u"LINK", "+++a.css b.css a.css@print "},
  };
  for (const auto& row : rows) {
    // Set the way a script would set it, so that the change makes the document handle the meta
    // again.
    ASSERT_EQ(meta->SetAttributeTextFromScript(DocumentContext{nullptr, &document.State()},
                                               row.code, nullptr, 0, row.value),
              STATUS_OK);
    EXPECT_EQ(links(), row.links) << row.code;
  }
}

TEST_F(MetaElementsTest, TheFirstRefreshWinsResolvedAgainstTheBase) {
  // A delay of -1 means that no refresh was recorded. The first refresh that can be read wins: 7
  // and "a" hold against a later "1;url=b", while "now;url=b" has no number and leaves the place
  // to the next meta. Window types 7 and 10 take no refresh at all, type 9 does.
  struct Row {
    std::string_view markup;
    int32_t window_type;
    int32_t delay;
    const char* target;
  } rows[] = {
      {"<meta http-equiv=refresh content=5>", 0, 5, ""},
      {"<meta http-equiv=refresh content=\"0; url='next.html'\">", 0, 0, "http://example.com/dir/next.html"},
      {"<base href=http://other.example/b/><meta http-equiv=refresh content=\"0; url='next.html'\">", 0, 0,
       "http://other.example/b/next.html"},
      {"<meta http-equiv=refresh content=\"1;url=#part\">", 0, 1, "http://example.com/dir/page#part"},
      {"<meta http-equiv=refresh content=\"7;url=a\"><meta http-equiv=refresh content=\"1;url=b\">", 0, 7,
       "http://example.com/dir/a"},
      {"<meta http-equiv=refresh content=\"now;url=b\"><meta http-equiv=Refresh content=\"2;url=c\">", 0, 2,
       "http://example.com/dir/c"},
      {"<meta http-equiv=refresh content=5>", 7, -1, ""},
      {"<meta http-equiv=refresh content=5>", 10, -1, ""},
      {"<meta http-equiv=refresh content=5>", 9, 5, ""},
      {"<meta http-equiv=refresh>", 0, -1, ""},
  };
  for (const Row& row : rows) {
    NewPage();
    MetaHostDouble host;
    host.window_type = row.window_type;
    TreeFeeder feeder;
    feeder.State().DocumentHooks().SetHost(nullptr);
    Parse(&feeder, row.markup, &host);
    // This row is judged by a second parse with the base set by hand; the result of the first
    // parse is not looked at, and neither is the delay.
    if (row.markup.find("<base") != std::string_view::npos) {
      // The base element's URL as the page document would set it.
      UrlHandle base;
      ASSERT_EQ(urls_.Facade()->GetUrl(&base, u"http://other.example/b/"), STATUS_OK);
      TreeFeeder again;
      // Set before Parse, which then gives the state the page's own URL as its base. The expected
      // target shows that the base element's URL has precedence.
      again.State().SetBaseHref(base);
      Parse(&again, row.markup, &host);
      EXPECT_EQ(NameOf(again.State().RefreshUrl()), row.target) << row.markup;
      continue;
    }
    EXPECT_EQ(feeder.State().RefreshDelay(), row.delay) << row.markup;
    std::string target = NameOf(feeder.State().RefreshUrl());
    // The page's own number is no part of what is checked.
    const size_t page = target.find("/dir/page");
    // The prefix "/dir/page" is 9 characters long, and what lies between it and the "#" is erased:
    // "/dir/page4.html#part" becomes "/dir/page#part". Targets that don't name the page itself are
    // left as they are.
    if (page != std::string::npos) target.erase(page + 9, target.find('#') - page - 9);
    EXPECT_EQ(target, row.target) << row.markup;
  }
}

TEST_F(MetaElementsTest, ACharsetRestartsTheParseOnceWhenItDiffers) {
  // Each row changes one condition for a restart. The charset has to be known, differ from the
  // decoder's and not be UTF-16 or UTF-32; there has to be a decoder, no charset on the URL yet
  // and no forced encoding, where "AutoDetect-ja" doesn't count as forced. An unknown name is
  // still stored on the URL but not in the state.
  struct Row {
    std::string_view content;
    std::string decoder;  // empty: no decoder (read as UTF-16)
    std::string forced;
    const char* url_charset_before;
    bool restart;
    const char* url_charset;  // after
    const char* state_charset;  // null: none
    int detection_stopped;
  } rows[] = {
      {"text/html; charset=ISO-8859-1", "iso-8859-1", "", "", false, "iso-8859-1", "iso-8859-1", 1},
      {"text/html; charset=utf-8", "iso-8859-1", "", "", true, "utf-8", "utf-8", 1},
      {"text/html;charset=\"windows-1252\"", "utf-8", "", "", true, "windows-1252", "windows-1252", 1},
      {"text/html; charset=utf-8", "iso-8859-1", "", "iso-8859-1", false, "iso-8859-1", nullptr, 0},
      {"text/html; charset=utf-8", "", "", "", false, "", nullptr, 0},
      {"text/html; charset=utf-16le", "iso-8859-1", "", "", false, "", nullptr, 0},
      {"text/html; charset=UTF-32", "iso-8859-1", "", "", false, "", nullptr, 0},
      {"text/html; charset=utf-8", "iso-8859-1", "windows-1252", "", false, "utf-8", "utf-8", 0},
      {"text/html; charset=utf-8", "iso-8859-1", "AutoDetect-ja", "", true, "utf-8", "utf-8", 1},
      {"text/html; charset=no-such-set", "iso-8859-1", "", "", false, "no-such-set", nullptr, 1},
      {"text/html", "iso-8859-1", "", "", false, "", nullptr, 0},
  };
  for (const Row& row : rows) {
    NewPage();
    // Set only when the row names one, so the other rows start with a URL that has no charset
    // attribute.
    if (*row.url_charset_before) {
      ASSERT_EQ(url_.SetStringAttribute(URL_STR_CHARSET, row.url_charset_before), STATUS_OK);
    }
    MetaHostDouble host;
    host.decoder = row.decoder;
    host.forced = row.forced;
    TreeFeeder feeder;
    // Single quotes around the content, because one row has double quotes inside its value.
    const std::string markup = "<head><meta http-equiv=Content-Type content='" + std::string(row.content) +
                               "'></head><body><p>after";
    Parse(&feeder, markup, &host);
    const std::string dump = Dump(feeder.Root());
    // A restart shows as a second call of the feeder together with one request to decode the
    // stored data again. Both are checked, since either could happen without the other.
    EXPECT_EQ(feeder.Calls(), row.restart ? 2 : 1) << row.content;
    EXPECT_EQ(host.decoded_again, row.restart ? 1 : 0) << row.content;
    EXPECT_EQ(StringAttribute(url_, URL_STR_CHARSET), row.url_charset) << row.content;
    const char* charset = feeder.State().CharacterSet();
    // A null in the row asks for no charset in the state at all, which is different from an empty
    // one.
    if (row.state_charset)
      EXPECT_STREQ(charset, row.state_charset) << row.content;
    else
      EXPECT_EQ(charset, nullptr) << row.content;
    EXPECT_EQ(host.detection_stopped, row.detection_stopped) << row.content;
    if (!row.restart) continue;
    // The page decoded again: the URL's charset holds, and nothing restarts.
    MetaHostDouble second;
    // The same URL is used on purpose, without NewPage: the charset that the first parse stored on
    // it has to be there for this parse, now with the matching decoder.
    second.decoder = row.url_charset;
    TreeFeeder again;
    Parse(&again, markup, &second);
    EXPECT_EQ(second.decoded_again, 0) << row.content;
    EXPECT_NE(Dump(again.Root()).find("after"), std::string::npos);
  }
}

// Names are matched without regard to case. The later description replaces the earlier one, and
// the last one, which has no content, leaves "Second" in place. The empty cache-control likewise
// doesn't keep no-store from being stored.
TEST_F(MetaElementsTest, NamesCookiesAndCacheDirectivesGoWhereTheyBelong) {
  MetaHostDouble host;
  TreeFeeder feeder;
  Parse(&feeder,
        "<meta name=Description content='About it'><meta name=description content='Second'>"
        "<meta name=VIEWPORT content='width=device-width'><meta name=author content=me>"
        "<meta http-equiv=set-cookie content='a=1; path=/'>"
        "<meta http-equiv=Expires content='Tue, 01 Jan 2030 00:00:00 GMT'><meta http-equiv=PRAGMA content=no-cache>"
        "<meta http-equiv=cache-control content=''><meta http-equiv=Cache-Control content=no-store>"
        "<meta http-equiv=x-other content=1><meta name=description>",
        &host);
  EXPECT_EQ(Narrow(feeder.State().Description(), 6), "Second");
  EXPECT_EQ(host.viewport, "width=device-width");
  EXPECT_EQ(host.cookies, std::vector<std::string>{"a=1; path=/"});
  EXPECT_EQ(StringAttribute(url_, URL_STR_EXPIRES), "Tue, 01 Jan 2030 00:00:00 GMT");
  EXPECT_EQ(StringAttribute(url_, URL_STR_PRAGMA), "no-cache");
  EXPECT_EQ(StringAttribute(url_, URL_STR_META_CACHE_CONTROL), "no-store");

  // A URL without a server takes no cookie; a refusal of the store is its
  // own, and only out of memory is recorded.
  UrlHandle file;
  ASSERT_EQ(urls_.Facade()->GetUrl(&file, u"file:///tmp/page.html"), STATUS_OK);
  MetaHostDouble other;
  other.cookie_answer = STATUS_ERROR;
  TreeFeeder local;
  // Set up by hand rather than through Parse, which would put the http page in place of the file
  // URL.
  local.State().SetInsertionHooks(&local.State().DocumentHooks());
  local.State().DocumentHooks().SetMetaHost(&other);
  local.State().SetBaseUrl(file);
  local.Feed(Wide("<meta http-equiv=set-cookie content=b=2>"), false);
  // Has to be checked before the next parse, which uses the same host and counts on an empty list.
  EXPECT_TRUE(other.cookies.empty());
  TreeFeeder refused;
  Parse(&refused, "<meta http-equiv=set-cookie content=c=3>", &other);
  // One entry shows that the host was asked and did refuse, so the check on the out-of-memory flag
  // below means something.
  EXPECT_EQ(other.cookies.size(), 1u);
  EXPECT_FALSE(refused.State().OutOfMemory());
}

// Repeats a whole parse with allocations failing and asks the same of each run: it ends normally
// or is marked out of memory, its links agree, and its nodes are all given back.
TEST_F(MetaElementsTest, OutOfMemoryIsRecordedAndLeavesAConsistentTree) {
  const std::u16string text = Wide(
      "<head><meta name=description content=d><meta http-equiv=refresh content=\"1;url=n.html#f\">"
      "<meta http-equiv=link content=\"<a.css>;rel=stylesheet,<b>;rel=next;media=print\">"
      "<meta http-equiv=content-type content=\"text/html; charset=iso-8859-1\"></head><p>x");
  // The decoder's default is the charset that the content-type meta names, so no restart is asked
  // for and a run without failures reaches LOAD_ELEMENT_ENDED.
  MetaHostDouble host;
  host.cookies.reserve(16);
  // Taken after the text and the host are built, so that only what the runs themselves hold can
  // make a difference at the end.
  const int32_t used_before = DocMemoryBudget::Current()->Used();
  const uint64_t runs = SweepAllocationFailures([&] {
    // Made anew in each run, so that an out-of-memory mark from one run can't excuse the next.
    MarkupDocState state;
    state.SetBaseUrl(url_);
    state.DocumentHooks().SetMetaHost(&host);
    MarkupNode* root = MarkupNode::Create();
    // When even the root can't be made there is no tree to check or free, and the run ends here.
    if (!root) return;
    CascadeNode chain;
    chain.SetElement(root);
    const uni_char* position = text.data();
    const int32_t result =
        root->LoadMarkup(&state, &position, text.data() + text.size(), false, 0, nullptr, &chain, nullptr);
    // A parse that stops short without recording the failure fails here; the mark is the caller's
    // only sign that the tree may be incomplete.
    EXPECT_TRUE(result == LOAD_ELEMENT_ENDED || state.OutOfMemory());
    doctree_test::ExpectLinksAgree(root);
    // Also run on trees that were cut off halfway. It comes before the subtree is deleted, while
    // the link elements that the state's records belong to still exist.
    RemoveHeaderLinks(root, &state);
    MarkupNode::DeleteSubtree(root);
  });
  // Guards against a sweep that ends after a few allocations and so never gets as far as the
  // metas.
  EXPECT_GT(runs, 20u);
  EXPECT_EQ(DocMemoryBudget::Current()->Used(), used_before);
}

}  // namespace
}  // namespace tree_builder_test
