// Pages the core writes into URLs: the forms' heads, escaping, links, the
// end that loads the data, read back through a reader.
#include <gtest/gtest.h>

#include <string>

#include "core/url/pages/auth_failure_page.h"
#include "core/url/pages/directory_listing_page.h"
#include "core/url/pages/generated_page.h"
#include "core/url/pages/generated_text.h"
#include "core/url/pages/illegal_url_page.h"
#include "core/base/language/language_module.h"
#include "core/url/testing/http_info_double.h"
#include "core/url/testing/url_loader_double.h"

namespace {

// Reads a finished page back as text. A test writes through the page classes, then compares the
// decoded data, so what is checked is the bytes the URL holds and not what the writer was asked to
// write.
class GeneratedPageTest : public UrlLoadFixture {
 protected:
  // The URL's data without its byte order mark, as UTF-16.
  std::u16string Page(const UrlHandle& url) {
    const std::string bytes = Data(url);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this method
    // returns a string. Data too short for the mark fails here and then decodes to an empty text.
    EXPECT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2));
    std::u16string text;
    // Joins two bytes into one UTF-16 unit, low byte first, as the mark FF FE says: AC 20 gives
    // U+20AC. The casts to unsigned char keep a byte from 0x80 up from spreading its sign into the
    // high half. An odd last byte is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    return text;
  }
  // Adds the fixture's router as a listener before anything is written, so that the messages of
  // the whole load can be compared afterwards.
  UrlHandle Listened(const char* name) {
    UrlHandle url = Url(name);
    EXPECT_EQ(url.EnsureResource()->AddListener(&router_), STATUS_OK);
    return url;
  }
  // A text shorter than the start compares unequal, so it gives false and needs no length check.
  static bool StartsWith(const std::u16string& text, std::u16string_view start) {
    return text.compare(0, start.size(), start) == 0;
  }
};

TEST_F(GeneratedPageTest, EachFormHasItsDoctypeAndHeadAndTheEndLoadsTheData) {
  // The start must match from the first character, while the head may stand anywhere. The expected
  // heads end in </head>, which pins the style sheet link as the last thing in the head. The & in
  // its address must come out as &amp;, and only the XHTML form closes its empty tags with a
  // slash.
  const struct {
    int form;
    bool rtl;
    std::u16string_view start;
    std::u16string_view head;
  } cases[] = {
      {PAGE_FORM_HTML4_STRICT, false,
       u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">\n<html dir=\"ltr\">",
       u"<meta name=\"viewport\" content=\"width=device-width\">\n<link rel=\"stylesheet\" href=\"style.css?a=1&amp;b=2\">\n</head>"},
      {PAGE_FORM_HTML4_TRANSITIONAL, true,
       u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">\n<html dir=\"rtl\">",
       u"<link rel=\"stylesheet\" href=\"style.css?a=1&amp;b=2\">\n</head>"},
      {PAGE_FORM_HTML, false, u"<!DOCTYPE HTML>\n<html dir=\"ltr\">", u"\">\n</head>"},
      {PAGE_FORM_XHTML_BASIC, false,
       u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML Basic 1.0//EN\" "
       u"\"http://www.w3.org/TR/xhtml-basic/xhtml-basic10.dtd\">\n<html xmlns=\"http://www.w3.org/1999/xhtml\" dir=\"ltr\">",
       u"<meta name=\"viewport\" content=\"width=device-width\" />\n<link rel=\"stylesheet\" href=\"style.css?a=1&amp;b=2\" />\n</head>"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A new name for each form, nimbo:page0 and so on, because finished data cannot be written
    // again.
    const UrlHandle url = Listened(("nimbo:page" + std::to_string(n++)).c_str());
    // The recorder is shared by all cases; ids left from the form before would spoil the exact
    // comparison below.
    recorder_.ids.clear();
    {
      // The page lives only in this block, so the checks after it also show that the URL keeps its
      // data once the writer has gone.
      GeneratedPage page(url, c.form, c.rtl);
      page.SetStyleSheet(u"style.css?a=1&b=2");
      ASSERT_EQ(page.WriteHead(u"Fish & <Chips>"), STATUS_OK);
      ASSERT_EQ(page.WriteBodyStart(u"Heading \"one\"", u"main"), STATUS_OK);
      EXPECT_EQ(State(url), URL_LOAD_STATE_NEVER) << "not loaded before its end";
      ASSERT_EQ(page.WriteEnd(), STATUS_OK);
    }
    EXPECT_EQ(State(url), URL_LOAD_STATE_LOADED);
    const std::u16string text = Page(url);
    EXPECT_TRUE(StartsWith(text, c.start)) << c.form;
    EXPECT_NE(text.find(u"<title>Fish &amp; &lt;Chips&gt;</title>"), std::u16string::npos) << c.form;
    EXPECT_NE(text.find(c.head), std::u16string::npos) << c.form;
    EXPECT_NE(text.find(u"</head>\n<body id=\"main\">\n<h1>Heading &quot;one&quot;</h1>\n"), std::u16string::npos);
    // 14 is the length of the two closing tags, which must be the very last characters.
    EXPECT_EQ(text.substr(text.size() - 14), u"</body></html>");
    // Runs what is due before the messages are compared: the headers come first, the data after
    // them, and nothing else.
    RunDue();
    EXPECT_EQ(recorder_.ids, (std::vector<MessageId>{MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED})) << c.form;
    ByteString charset;
    ASSERT_EQ(url.CopyStringAttribute(URL_STR_CHARSET, &charset), STATUS_OK);
    EXPECT_STREQ(charset.CStr(), "utf-16");
    // Finished data takes no more.
    EXPECT_EQ(AppendGeneratedText(url, GENERATED_RAW, u"late"), STATUS_NOT_ALLOWED);
  }
}

TEST_F(GeneratedPageTest, ModesEscapeAndMakeLinks) {
  const struct {
    int mode;
    std::u16string_view text;
    std::u16string_view written;
  } cases[] = {
      {GENERATED_RAW, u"<b>&</b>", u"<b>&</b>"},
      {GENERATED_ESCAPED, u"a<b & \"c\" 'd'>", u"a&lt;b &amp; &quot;c&quot; &#39;d&#39;&gt;"},
      {GENERATED_ESCAPED_LINKS, u"see http://a.example/x?y=1&z=<2> now",
       u"see <a href=\"http://a.example/x?y=1&amp;z=\">http://a.example/x?y=1&amp;z=</a>&lt;2&gt; now"},
      {GENERATED_ESCAPED_LINKS, u"(ftp://f.example/) and xhttp://no, http:// alone",
       u"(<a href=\"ftp://f.example/)\">ftp://f.example/)</a> and xhttp://no, http:// alone"},
      {GENERATED_XML_ESCAPED, u"<&>", u"&lt;&amp;&gt;"},
      {GENERATED_XML_ESCAPED_LINKS, u"https://s.example/",
       u"<html:a xmlns:html=\"http://www.w3.org/1999/xhtml\" href=\"https://s.example/\">https://s.example/</html:a>"},
      {GENERATED_ESCAPED, u"", u""},
  };
  int n = 0;
  for (const auto& c : cases) {
    const UrlHandle url = Url(("nimbo:mode" + std::to_string(n++)).c_str());
    ASSERT_EQ(AppendGeneratedText(url, c.mode, c.text), STATUS_OK);
    ASSERT_EQ(FinishGeneratedData(url), STATUS_OK);
    if (c.text.empty()) {
      // Not as empty as it looks: Page still asks for the byte order mark, so finishing must write
      // one even when no character was appended.
      EXPECT_EQ(Page(url), u"");
    } else {
      EXPECT_EQ(Page(url), c.written) << c.mode;
    }
  }
  // Bytes are Latin-1 characters; text past a writer chunk stays whole.
  const UrlHandle narrow = Url("nimbo:narrow");
  ASSERT_EQ(AppendGeneratedTextNarrow(narrow, GENERATED_ESCAPED, "caf\xe9 & more"), STATUS_OK);
  const std::u16string long_text(1500, u'\u20AC');
  ASSERT_EQ(AppendGeneratedText(narrow, GENERATED_ESCAPED, long_text), STATUS_OK);
  ASSERT_EQ(AppendGeneratedTextFormatted(narrow, u"[%s]", u"x"), STATUS_OK);
  ASSERT_EQ(FinishGeneratedData(narrow), STATUS_OK);
  // Three calls on one URL must join in call order. Page takes off one mark only, so a second one
  // written between the pieces would show up here as an extra character.
  EXPECT_EQ(Page(narrow), u"caf\u00e9 &amp; more" + long_text + u"[x]");

  UniString escaped;
  ASSERT_EQ(EscapeTextAsHtml(u"<a href=\"x\">&</a>", &escaped), STATUS_OK);
  EXPECT_EQ(std::u16string(escaped.CStr()), u"&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;");
}

TEST_F(GeneratedPageTest, TheRedirectPageEscapesItsTargetInTextAndLink) {
  const UrlHandle url = Url("nimbo:moved");
  GeneratedPage page(url, PAGE_FORM_HTML);
  // The writer does the whole page, end included; no WriteEnd follows here, yet the URL must be
  // loaded afterwards.
  ASSERT_EQ(WriteRedirectPage(&page, u"Moved", u"http://t.example/?a=1&b=\"2\"<"), STATUS_OK);
  const std::u16string text = Page(url);
  // The quotes matter most in the link: left as they are, the first one in the target would end
  // the href early.
  EXPECT_NE(text.find(u"<p><a href=\"http://t.example/?a=1&amp;b=&quot;2&quot;&lt;\">"
                      u"http://t.example/?a=1&amp;b=&quot;2&quot;&lt;</a></p>\n</body></html>"),
            std::u16string::npos);
  EXPECT_EQ(State(url), URL_LOAD_STATE_LOADED);
}

}  // namespace

namespace {

TEST_F(GeneratedPageTest, AListingEscapesNamesInTextAndLinksAndClosesItsTable) {
  const UrlHandle url = Url("nimbo:listing");
  {
    DirectoryListingPage page(url, PAGE_FORM_HTML);
    ASSERT_EQ(page.WriteStart(u"Index of /a&b/"), STATUS_OK);
    // Link and shown text come from separate fields: the last entry links to the UTF-8 bytes of
    // its first field and shows smile. In links, # and ? become %23 and %3F, or they would start a
    // fragment or a query, while & stays and is escaped for HTML. A folder gets a slash in both
    // places and no size, so 4096 is not shown. A size of -1 leaves its cell empty.
    const DirectoryEntry entries[] = {
        {u"x <y> & \"z\".txt", u"x <y> & \"z\".txt", DIRECTORY_ENTRY_FILE, 1234, u"Jan 1 <00:00>"},
        {u"caf\u00e9 #1?", u"caf\u00e9 #1?", DIRECTORY_ENTRY_FOLDER, 4096, u""},
        {u"\U0001F600", u"smile", DIRECTORY_ENTRY_FILE, -1, u""},
    };
    for (const auto& entry : entries) ASSERT_EQ(page.WriteEntry(entry), STATUS_OK);
    // The message is written while the table is still open, so its pre element comes before the
    // closing table tag that Finish adds.
    ASSERT_EQ(page.WriteMessage(u"226 <done> & bye"), STATUS_OK);
    ASSERT_EQ(page.Finish(), STATUS_OK);
  }
  const std::u16string text = Page(url);
  EXPECT_NE(text.find(u"<title>Index of /a&amp;b/</title>"), std::u16string::npos);
  EXPECT_NE(text.find(u"<table>\n"
                      u"<tr><td><a href=\"x%20%3Cy%3E%20&amp;%20%22z%22.txt\">x &lt;y&gt; &amp; &quot;z&quot;.txt</a>"
                      u"</td><td>1234</td><td>Jan 1 &lt;00:00&gt;</td></tr>\n"
                      u"<tr><td><a href=\"caf%C3%A9%20%231%3F/\">caf\u00e9 #1?/</a></td><td></td><td></td></tr>\n"
                      u"<tr><td><a href=\"%F0%9F%98%80\">smile</a></td><td></td><td></td></tr>\n"
                      u"<pre>226 &lt;done&gt; &amp; bye</pre>\n</table>\n</body></html>"),
            std::u16string::npos)
      << std::string(text.begin(), text.end());
  EXPECT_EQ(State(url), URL_LOAD_STATE_LOADED);
  EXPECT_EQ(url.GetIntAttribute(URL_INT_GENERATED), 1) << "no script runs in a listing";

  // Without a row there is no table to close.
  const UrlHandle empty = Url("nimbo:empty-listing");
  DirectoryListingPage page(empty, PAGE_FORM_HTML);
  ASSERT_EQ(page.WriteStart(u"Empty"), STATUS_OK);
  ASSERT_EQ(page.Finish(), STATUS_OK);
  // Searching for the bare word finds an opening tag as well as a closing one, so both must be
  // missing.
  EXPECT_EQ(Page(empty).find(u"table"), std::u16string::npos);
}

TEST_F(GeneratedPageTest, TheAuthenticationFailurePageLinksBackWithoutTheCredentials) {
  // The first case has a user in the address and no redirect, and must give the hint about the
  // user name. The second was redirected twice, has no user, and must not.
  const struct {
    const char* name;
    int redirects;
    bool hint;
  } cases[] = {{"http://bob:pw@h.example/a?x=<1>&y", 0, true}, {"http://h.example/moved", 2, false}};
  SetUrlHttpInfoFactory(&HttpInfoDouble::Make);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const UrlHandle url = Listened(c.name);
    ASSERT_EQ(url.EnsureResource()->SetIntAttribute(URL_INT_REDIRECT_COUNT, c.redirects), STATUS_OK);
    GeneratedPage page(url, PAGE_FORM_HTML);
    ASSERT_EQ(WriteAuthFailurePage(&page), STATUS_OK);
    const std::u16string text = Page(url);
    const std::string shown(text.begin(), text.end());
    EXPECT_NE(text.find(u"<title>Authentication failed</title>"), std::u16string::npos) << shown;
    EXPECT_NE(text.find(u"<h1>Authentication failed</h1>"), std::u16string::npos);
    if (c.redirects == 0) {
      EXPECT_NE(text.find(u"<p>You could not be authenticated for http://h.example/a?x=&lt;1&gt;&amp;y. Try again: "
                          u"<a href=\"http://h.example/a?x=&lt;1&gt;&amp;y\">http://h.example/a?x=&lt;1&gt;&amp;y</a></p>"),
                std::u16string::npos)
          << shown;
    }
    // Searches the whole page, so the password may not slip through in the sentence, the link or
    // the address line.
    EXPECT_EQ(text.find(u"pw@"), std::u16string::npos);
    EXPECT_EQ(text.find(u"Check the user name") != std::u16string::npos, c.hint);
    EXPECT_NE(text.find(u"<address>h.example</address>\n</body></html>"), std::u16string::npos) << shown;
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
  }
  SetUrlHttpInfoFactory(nullptr);
}

TEST_F(GeneratedPageTest, TheIllegalUrlPageTakesItsTextsByIdAndShowsTheUrlAsText) {
  // Holds what would break out of an attribute or start an element: a quote, angle brackets, an
  // ampersand and apostrophes.
  const char16_t* kBadUrl = u"http://[x\"><script>alert('&')</script>";
  const std::u16string kShownUrl = u"<cite>http://[x&quot;&gt;&lt;script&gt;alert(&#39;&amp;&#39;)&lt;/script&gt;</cite>";
  {
    const UrlHandle url = Listened("nimbo:illegal-english");
    GeneratedPage page(url, PAGE_FORM_HTML);
    ASSERT_EQ(WriteIllegalUrlPage(&page, kBadUrl), STATUS_OK);
    const std::u16string text = Page(url);
    EXPECT_NE(text.find(u"<title>Invalid address</title>"), std::u16string::npos);
    EXPECT_NE(text.find(u"<p>The address " + kShownUrl + u" could not be understood.</p>\n<ul>\n <li>Check the"),
              std::u16string::npos)
        << std::string(text.begin(), text.end());
    EXPECT_EQ(text.find(u"<script"), std::u16string::npos);
    EXPECT_EQ(State(url), URL_LOAD_STATE_LOADED);
  }
  // Each text by its own id from the language file; an empty one is the English text.
  LanguageModule module;
  ASSERT_EQ(g_core.InstallModule(LanguageModule::SLOT, &module), STATUS_OK);
  LanguageManager* language = module.Manager();
  // 36200 is the title, 36201 the heading, 36202 and 36203 the words before and after the address,
  // and 36204 the first list item. The last is empty on purpose, so the English item must appear
  // among the translated texts.
  const std::string lng = "[Translation]\n36200=\"T\"\n36201=\"H\"\n36202=\"S\"\n36203=\"E\"\n36204=\"\"\n";
  ASSERT_EQ(language->LoadFromBytes(lng.data(), lng.size()), STATUS_OK);
  const UrlHandle url = Listened("nimbo:illegal-translated");
  GeneratedPage page(url, PAGE_FORM_HTML);
  ASSERT_EQ(WriteIllegalUrlPage(&page, u"a b"), STATUS_OK);
  const std::u16string text = Page(url);
  EXPECT_NE(text.find(u"<title>T</title>"), std::u16string::npos);
  EXPECT_NE(text.find(u"<h1>H</h1>"), std::u16string::npos);
  // The language file gives S and E without spaces, so the spaces around the cite element must
  // come from the page itself.
  EXPECT_NE(text.find(u"<div>\n<p>S <cite>a b</cite> E</p>\n<ul>\n <li>Check the address"), std::u16string::npos)
      << std::string(text.begin(), text.end());
  // The module is a local of this test, so it is taken out of the core before it is destroyed.
  ASSERT_EQ(g_core.InstallModule(LanguageModule::SLOT, nullptr), STATUS_OK);
}

}  // namespace
