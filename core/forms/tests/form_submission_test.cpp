// Submissions of parsed forms: the request URL with its query, or its body
// and content type, in the form's charset and enctype.
#include "core/forms/submit/form_submission.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/document/markup_module.h"
#include "core/encodings/charsets/charset_factory.h"
#include "core/forms/association/form_association.h"
#include "core/forms/submit/form_data_buffer.h"
#include "core/forms/submit/form_submission_document.h"
#include "core/forms/tests/form_test_page.h"
#include "core/forms/tests/forms_fixture.h"
#include "core/forms/tests/shipped_charsets.h"
#include "core/net/mime_boundary.h"
#include "core/url/resource/url_attribute_record.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_request_body.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "testing/one_shot_oracle.h"

namespace forms_test {
namespace {

// The HTTP information of a URL as the network layer keeps it: attributes
// by id, and the request body.
class RequestInfoDouble final : public UrlAttributeRecord, public UrlRequestBodyHolder {
 public:
  // An id that was never set reads as 0, so a test cannot tell an unset number from one stored as
  // 0.
  int32_t GetIntAttribute(int id) const override {
    auto it = ints.find(id);
    return it == ints.end() ? 0 : it->second;
  }
  Status SetIntAttribute(int id, int32_t value) override {
    ints[id] = value;
    return STATUS_OK;
  }
  // Unset ids give null here, while CopyStringAttribute gives an empty string for them. The
  // pointer leads into the map: adding other ids leaves it valid, but setting the same id again
  // changes the text behind it, and it dies with the record.
  const ByteString* GetStringAttribute(int id) const override {
    auto it = strings.find(id);
    return it == strings.end() ? nullptr : &it->second;
  }
  Status CopyStringAttribute(int id, ByteString* out) const override {
    auto it = strings.find(id);
    return out->Set(it == strings.end() ? "" : it->second.CStr());
  }
  Status SetStringAttribute(int id, std::string_view text) override {
    return strings[id].Set(text.data(), static_cast<int>(text.size()));
  }
  // Copies the bytes, because a view says nothing about how long its text lives. The length comes
  // from the view, so a body in a multi-byte charset is kept whole even if it held a zero byte.
  Status SetRequestBody(std::string_view text, bool, bool includes_headers) override {
    body = std::string(text);
    body_has_headers = includes_headers;
    return STATUS_OK;
  }
  // Refuses bodies handed over as separate elements, so the tests can compare one flat string.
  // Code that starts to send its body this way gets STATUS_NOT_SUPPORTED instead of a body that
  // silently goes missing.
  Status SetRequestBodyElement(Own<UrlBodyElement>, bool) override { return STATUS_NOT_SUPPORTED; }

  // Matches the signature that SetUrlHttpInfoFactory takes. Ownership goes to the caller, and last
  // keeps a plain pointer to the newest record, so a test must read it while the URL handle it
  // submitted with is still in scope.
  static Own<UrlAttributeRecord> Make(UrlRecord*) {
    Own<RequestInfoDouble> made = MakeOwn<RequestInfoDouble>();
    last = made.get();
    return made;
  }
  // Nothing resets this when the record is destroyed. Submit and several tests set it to null
  // before submitting, so that a non-null value afterwards belongs to that submission and not to
  // an earlier one.
  static inline RequestInfoDouble* last = nullptr;

  std::map<int, int32_t> ints;
  std::map<int, ByteString> strings;
  std::string body;
  bool body_has_headers = false;
};

// Answers what a submission asks of its document. Questions about the tree, the markup kind and
// the document state go to the parsed page; the rest get fixed answers: no object values, no page
// document, and a target that opens without effect.
class SubmissionDocumentDouble : public FormSubmissionDocument {
 public:
  explicit SubmissionDocumentDouble(ParsedPage* page) : page_(page) {}
  MarkupNode* GetRoot() override { return page_->document.GetRoot(); }
  bool IsXmlDocument() override { return page_->document.IsXmlDocument(); }
  bool IsWmlDocument() override { return page_->document.IsWmlDocument(); }
  bool HasWmlContext() override { return page_->document.HasWmlContext(); }
  bool IsScriptingAllowed() override { return page_->document.IsScriptingAllowed(); }
  MarkupNode* FindIndexedId(const uni_char* id, bool* has_index) override {
    return page_->document.FindIndexedId(id, has_index);
  }
  bool ShowsObjectItself(MarkupNode*) override { return false; }
  int32_t GetObjectFormValue(MarkupNode*, UniString*) override { return -1; }
  FormPageDocument* GetPageDocument() override { return nullptr; }
  const MarkupDocState* GetDocState() override { return &page_->State(); }
  // Null unless a test set forced, which stands for no forced charset; the choice then falls to
  // the form and the page.
  const char* GetForcedCharset() override { return forced; }
  // Reports success and records nothing. The tests call GetRequestUrl directly and judge the URL
  // it fills in, so nothing needs to be loaded.
  Status OpenUrlInTarget(const UrlHandle&, const uni_char*, int32_t, FormScriptTask*,
                         FormSubmissionDocument*) override {
    return STATUS_OK;
  }
  void PostConsoleMessage(std::u16string_view) override {}

  const char* forced = nullptr;

 private:
  // Borrowed: the page has to be declared before this double and outlive it, as it does in each
  // test here.
  ParsedPage* page_;
};

// What a submission made: method, URL, content type and body.
struct Sent {
  Status status = STATUS_OK;
  std::string url;
  std::string content_type;
  std::string body;
  // The tests expect 1 for method=post, both for urlencoded and for other enctypes.
  int32_t method = 0;
  int32_t never_share = 0;
  int32_t password = 0;
  std::string charset;
  // Set when an HTTP record was made during the submission, which is how the GET test shows that a
  // query needs no request body.
  bool body_set = false;
};

// Brings up the core with its console, URL and markup modules, then hooks in real charset
// converters and the HTTP record double. Submit runs one form through FormSubmission and flattens
// the result into a Sent; tests that must change a control after parsing build the page and the
// submission themselves.
class FormSubmissionTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // The modules are members of the fixture and are installed by address. They stay alive through
    // TearDown, since gtest destroys the fixture object only after it.
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &markup_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    // The converters come from tables loaded at run time. If these are not ready the set-up stops
    // here, rather than letting each charset expectation fail on its own.
    charsets_ = std::make_unique<ShippedCharsets>();
    ASSERT_TRUE(charsets_->Ready());
    SetCharsetConverterFactory(charsets_->Factory());
    SetUrlHttpInfoFactory(&RequestInfoDouble::Make);
  }
  void TearDown() override {
    // Both factories are process-wide settings, so they are cleared before the next fixture runs.
    // The charset factory has to go before charsets_ is freed, because its pointer came from that
    // object.
    SetUrlHttpInfoFactory(nullptr);
    SetCharsetConverterFactory(nullptr);
    charsets_.reset();
    CoreFixture::TearDown();
  }
  // Takes absolute names, as no base is passed. The failure check is EXPECT_EQ because the ASSERT
  // macros return without a value and cannot be used in a function that returns one.
  UrlHandle Url(std::u16string_view name) {
    UrlHandle url;
    EXPECT_EQ(urls_.Facade()->GetUrl(&url, name), STATUS_OK);
    return url;
  }
  // Null gives an empty string. A UTF-16 unit of 128 or more turns into '?', so a character that
  // reached the URL unescaped shows up as a mismatch instead of being cut to its low byte.
  static std::string Narrow(const uni_char* text) {
    std::string out;
    for (; text != nullptr && *text; ++text) out += static_cast<char>(*text < 128 ? *text : '?');
    return out;
  }

  // Submits the form with that id (the first form without one) from the
  // submitter with that id, on a page in the charset.
  Sent Submit(const std::string& markup, const char* page_charset = "utf-8",
              const char16_t* submitter_id = nullptr, const char* forced = nullptr, int32_t x = -1,
              int32_t y = -1) {
    // The document double, the form and the submitter all point into this local page. What the
    // caller needs is therefore copied into the Sent before the function returns.
    ParsedPage page(markup);
    const UrlHandle base = Url(u"http://example.com/dir/page.html");
    page.State().SetBaseUrl(base);
    EXPECT_EQ(page.State().SetCharacterSet(page_charset), STATUS_OK);
    SubmissionDocumentDouble document(&page);
    document.forced = forced;
    // The form is the first one in the tree, and a page without a form falls back to its first
    // isindex. Only the submitter is looked up by id.
    MarkupNode* form = page.Root()->FindFirstOfType(HTML_ELEMENT_FORM, XML_NS_TYPE_HTML);
    if (form == nullptr)
      form = page.Root()->FindFirstOfType(HTML_ELEMENT_ISINDEX, XML_NS_TYPE_HTML);
    MarkupNode* submitter = submitter_id != nullptr ? page.Id(submitter_id) : nullptr;
    // Reset after the base URL exists and before the submission is built, so a record found later
    // was made for this submission.
    RequestInfoDouble::last = nullptr;
    FormSubmission submission(base, form, submitter, x, y);
    UrlHandle url;
    Sent sent;
    submission.GetRequestUrl(&url, &document, &sent.status);
    // Read before the early return below, so that the status and the chosen charset are reported
    // even when no URL came out. The other fields then keep their defaults.
    sent.charset = submission.Charset();
    if (url.IsEmpty()) return sent;
    UniString full;
    EXPECT_EQ(url.CopyUniStringAttribute(URL_USTR_FULL, &full), STATUS_OK);
    sent.url = Narrow(full.CStr());
    sent.method = url.GetIntAttribute(URL_INT_METHOD);
    sent.never_share = url.GetIntAttribute(URL_INT_NEVER_SHARE);
    sent.password = url.GetIntAttribute(URL_INT_SENT_PASSWORD);
    ByteString type;
    url.GetStringAttribute(URL_STR_BODY_TYPE, &type);
    sent.content_type = type.CStr();
    if (RequestInfoDouble::last != nullptr) {
      sent.body = RequestInfoDouble::last->body;
      sent.body_set = true;
    }
    return sent;
  }

  ConsoleModule console_;
  UrlModule urls_;
  MarkupModule markup_;
  std::unique_ptr<ShippedCharsets> charsets_;
};

// Works on bytes, not characters. A space becomes "+", letters, digits and ". - _" pass, and the
// others become "%" with two upper-case hex digits: "*" gives %2A and "~" gives %7E. The bytes E9
// and 01 check both ends of the range: a negative char must not spoil the digits, and a small
// value keeps its leading zero.
TEST(FormDataBufferTest, EscapesAllButLettersDigitsAndThreeMarks) {
  FormDataBuffer buffer;
  ASSERT_EQ(buffer.AppendEscaped("a b&c*~.-_Z9\xE9\x01"), STATUS_OK);
  EXPECT_EQ(buffer.View(), "a+b%26c%2A%7E.-_Z9%E9%01");
  // Counts the bytes after escaping: "a", "+" and "b" take one each and "%26" takes three, which
  // makes 6.
  EXPECT_EQ(FormDataBuffer::EscapedLength("a b&"), 6);
  // Growth doubles, at least by 128.
  FormDataBuffer grown;
  // Starting from nothing, 10 is raised to the smallest step of 128. One byte more than 128
  // doubles it to 256, and 1000 takes two doublings, through 512 to 1024.
  ASSERT_EQ(grown.Reserve(10), STATUS_OK);
  EXPECT_EQ(grown.Capacity(), 128);
  ASSERT_EQ(grown.Reserve(129), STATUS_OK);
  EXPECT_EQ(grown.Capacity(), 256);
  ASSERT_EQ(grown.Reserve(1000), STATUS_OK);
  EXPECT_EQ(grown.Capacity(), 1024);
}

// The action's "old=1" gives way to the form's pairs, and "#top" stays behind the new query. The
// value é is the single byte E9 in the page's ISO-8859-1, hence %E9; in UTF-8 it would be two
// escapes.
TEST_F(FormSubmissionTest, GetQueriesReplaceTheActionsQueryAndKeepItsFragment) {
  const Sent sent = Submit(
      "<form action='/find?old=1#top'><input name=q value='a b'><input name=x value='\xE9'></form>",
      "iso-8859-1");
  EXPECT_EQ(sent.status, STATUS_OK);
  EXPECT_EQ(sent.url, "http://example.com/find?q=a+b&x=%E9#top");
  EXPECT_EQ(sent.never_share, 1);
  EXPECT_FALSE(sent.body_set);
  // No successful control: a lone "?".
  EXPECT_EQ(Submit("<form action=/find><input value=unnamed></form>").url,
            "http://example.com/find?");
}

// Uses the same two fields as the GET test, so the pairs must come out alike but in the body, with
// the URL left without a query. The content type names no charset as long as the page's own is
// used.
TEST_F(FormSubmissionTest, PostsSendTheirPairsAsTheBody) {
  const std::string form =
      "<form method=post action=/post><input name=q value='a b'><input name=x value='\xE9'></form>";
  const Sent sent = Submit(form, "iso-8859-1");
  EXPECT_EQ(sent.url, "http://example.com/post");
  EXPECT_EQ(sent.method, 1);
  EXPECT_EQ(sent.body, "q=a+b&x=%E9");
  EXPECT_EQ(sent.content_type, "application/x-www-form-urlencoded");
  // A charset other than the page's is named.
  const Sent forced = Submit(
      "<form method=post action=/post accept-charset=utf-8><input name=x value='\xE9'></form>",
      "iso-8859-1");
  // é is U+00E9, the byte E9 in ISO-8859-1 but C3 A9 in UTF-8, so the body itself shows that
  // accept-charset and not the page's charset did the encoding.
  EXPECT_EQ(forced.body, "x=%C3%A9");
  EXPECT_EQ(forced.content_type, "application/x-www-form-urlencoded; charset=utf-8");
}

// Covers which controls count as successful and what value they send. An unchecked box, a disabled
// option, a button that was not pressed and a control in a disabled fieldset add nothing. A
// checked box without a value sends "on", an option without one sends its text, and a single
// select with no selected option sends its first. Line breaks of a textarea go out as CR LF, and
// only the lower-case _charset_ field is filled with the charset.
TEST_F(FormSubmissionTest, TheFormDataSetOfEveryKindOfControl) {
  // A null submitter means that no button was pressed. The query is what follows the "?", in the
  // order of the controls in the markup.
  const struct {
    const char* form;
    const char16_t* submitter;
    const char* query;
  } rows[] = {
      {"<input type=checkbox name=c value=1><input type=checkbox name=c value=2 checked>", nullptr,
       "c=2"},
      {"<input type=checkbox name=c checked>", nullptr, "c=on"},
      {"<input type=radio name=r value=a><input type=radio name=r value=b checked>", nullptr,
       "r=b"},
      {"<select name=s multiple><option selected>one<option value=2 selected>two<option selected "
       "disabled>3</select>",
       nullptr, "s=one&s=2"},
      {"<select name=s><option>first<option>second</select>", nullptr, "s=first"},
      {"<textarea name=t>line one\nline two</textarea>", nullptr, "t=line+one%0D%0Aline+two"},
      {"<input type=submit id=go name=go value=Go><input type=submit name=other value=No>", u"go",
       "go=Go"},
      {"<input type=submit id=go name=go value=Go>", nullptr, ""},
      {"<input type=hidden name=_charset_ value=x><input type=hidden name=_CHARSET_ value=y>",
       nullptr, "_charset_=utf-8&_CHARSET_=y"},
      {"<input type=password name=p value=secret>", nullptr, "p=secret"},
      {"<input type=file name=f>", nullptr, "f="},
      {"<input type=file name=f value=/etc/passwd>", nullptr, "f="},  // markup never names a file
      {"<keygen name=k><output name=o>x</output><button name=b>B</button>", nullptr, ""},
      {"<fieldset disabled><input name=d value=1></fieldset><input name=e value=2>", nullptr,
       "e=2"},
  };
  // The row's controls are wrapped into one form on a UTF-8 page. Where the expected query is
  // empty, the URL still ends in the lone "?".
  for (const auto& row : rows) {
    std::string markup = std::string("<form action=/q>") + row.form + "</form>";
    const Sent sent = Submit(markup, "utf-8", row.submitter);
    EXPECT_EQ(sent.url, std::string("http://example.com/q?") + row.query) << row.form;
  }
}

// The value is set on the parsed control, so the test states the exact characters without
// depending on how markup is decoded.
TEST_F(FormSubmissionTest, UnencodableCharactersTravelAsReferences) {
  ParsedPage page("<form action=/q><input id=n name=n></form>");
  const UrlHandle base = Url(u"http://example.com/");
  page.State().SetBaseUrl(base);
  ASSERT_EQ(page.State().SetCharacterSet("iso-8859-1"), STATUS_OK);
  // ISO-8859-1 lacks the first two characters. U+20AC is 8364, so it goes out as the reference
  // &#8364;, whose "&", "#" and ";" are then escaped in turn: %26%238364%3B. U+1F600 is 128512,
  // and U+00E9 fits the charset and becomes %E9.
  ASSERT_EQ(FieldValue::Of(page.Id(u"n"))->SetText(page.Id(u"n"), u"\u20ac\U0001F600\u00e9"),
            STATUS_OK);
  SubmissionDocumentDouble document(&page);
  FormSubmission submission(base, page.Root()->FindFirstOfType(HTML_ELEMENT_FORM, XML_NS_TYPE_HTML),
                            nullptr, -1, -1);
  UrlHandle url;
  Status status;
  submission.GetRequestUrl(&url, &document, &status);
  ASSERT_EQ(status, STATUS_OK);
  UniString full;
  ASSERT_EQ(url.CopyUniStringAttribute(URL_USTR_FULL, &full), STATUS_OK);
  // A surrogate pair is one code point.
  EXPECT_EQ(Narrow(full.CStr()), "http://example.com/q?n=%26%238364%3B%26%23128512%3B%E9");
}

// The image button stands first in the markup but its click comes last in the query. Its name is
// put before the coordinates as "go.x" and "go.y"; without a name the keys are plain "x" and "y".
// The click is the 3, 5 passed to Submit.
TEST_F(FormSubmissionTest, ImageButtonsSendTheirClickAfterEveryOtherControl) {
  EXPECT_EQ(Submit("<form action=/q><input type=image id=go name=go><input name=a value=1></form>",
                   "utf-8", u"go", nullptr, 3, 5)
                .url,
            "http://example.com/q?a=1&go.x=3&go.y=5");
  EXPECT_EQ(Submit("<form action=/q><input type=image id=go><input name=a value=1></form>", "utf-8",
                   u"go", nullptr, 3, 5)
                .url,
            "http://example.com/q?a=1&x=3&y=5");
  // An image button that did not submit sends nothing.
  EXPECT_EQ(Submit("<form action=/q><input type=image name=go><input name=a value=1></form>").url,
            "http://example.com/q?a=1");
}

// The field markup is shared and closes the form itself, so each case supplies just the opening
// tag. The values hold a space and an "&", which tell the encodings apart: urlencoded turns them
// into "+" and "%26", text/plain leaves them as they are.
TEST_F(FormSubmissionTest, EnctypesAndMethodsChooseTheEncoding) {
  const std::string fields = "<input name=a value='x y'><input name=b value='1&2'></form>";
  const Sent plain = Submit("<form method=post enctype=TEXT/PLAIN action=/p>" + fields);
  // One line per pair, each ended by CR LF, the last one included. The upper-case enctype shows
  // that the attribute is matched regardless of case, while the content type is sent in lower
  // case.
  EXPECT_EQ(plain.body, "a=x y\r\nb=1&2\r\n");
  EXPECT_EQ(plain.content_type, "text/plain");
  // GET over http ignores text/plain and multipart.
  EXPECT_EQ(Submit("<form enctype=text/plain action=/p>" + fields).url,
            "http://example.com/p?a=x+y&b=1%262");
  EXPECT_EQ(Submit("<form enctype=multipart/form-data action=/p>" + fields).url,
            "http://example.com/p?a=x+y&b=1%262");
  // GET over https keeps text/plain, and then sends nothing.
  const Sent secure = Submit("<form enctype=text/plain action=https://example.com/p>" + fields);
  // The URL has not even a lone "?", unlike a urlencoded GET without successful controls.
  EXPECT_EQ(secure.url, "https://example.com/p");
  // Text/plain writes "?" for what the charset lacks, never a reference.
  EXPECT_EQ(
      Submit("<form method=post enctype=text/plain action=/p><input name=a value='&#8364;'></form>",
             "iso-8859-1")
          .body,
      "a=?\r\n");
  // Unknown enctypes are urlencoded.
  EXPECT_EQ(Submit("<form method=post enctype=foo/bar action=/p>" + fields).body, "a=x+y&b=1%262");
}

// A mailto: URL's mail fields, as the mail layer keeps them.
class MailInfoDouble final : public UrlAttributeRecord {
 public:
  const ByteString* GetStringAttribute(int id) const override {
    auto it = strings.find(id);
    return it == strings.end() ? nullptr : &it->second;
  }
  Status CopyStringAttribute(int id, ByteString* out) const override {
    auto it = strings.find(id);
    return out->Set(it == strings.end() ? "" : it->second.CStr());
  }
  Status SetStringAttribute(int id, std::string_view text) override {
    return strings[id].Set(text.data(), static_cast<int>(text.size()));
  }
  // Keeps no pointer to the newest record, since the mail test reads the subject and body back
  // through the URL's attributes.
  static Own<UrlAttributeRecord> Make(UrlRecord*) { return MakeOwn<MailInfoDouble>(); }
  std::map<int, ByteString> strings;
};

TEST_F(FormSubmissionTest, MailtoPostsComposeAMail) {
  // Has to be in place before GetRequestUrl makes the mailto: URL, whose record then holds the
  // subject and body that the test reads.
  SetUrlMailtoInfoFactory(&MailInfoDouble::Make);
  ParsedPage page(
      "<form method=post action='mailto:a@example.com'><input name=q value='a b'></form>");
  const UrlHandle base = Url(u"http://example.com/");
  page.State().SetBaseUrl(base);
  ASSERT_EQ(page.State().SetCharacterSet("utf-8"), STATUS_OK);
  SubmissionDocumentDouble document(&page);
  FormSubmission submission(base, page.Root()->FindFirstOfType(HTML_ELEMENT_FORM, XML_NS_TYPE_HTML),
                            nullptr, -1, -1);
  UrlHandle url;
  Status status;
  submission.GetRequestUrl(&url, &document, &status);
  ASSERT_EQ(status, STATUS_OK);
  ByteString subject, body;
  url.GetStringAttribute(URL_STR_MAIL_SUBJECT, &subject);
  url.GetStringAttribute(URL_STR_MAIL_BODY, &body);
  EXPECT_STREQ(subject.CStr(), "Form posted from Nimbo");
  // The mail body is the urlencoded form data, the same text that an HTTP POST would carry.
  EXPECT_STREQ(body.CStr(), "q=a+b");
  // The GET half looks only at the address, so it runs without the mail double, and the
  // process-wide factory is empty again for later tests.
  SetUrlMailtoInfoFactory(nullptr);
  // With GET the address is loaded without data.
  EXPECT_EQ(Submit("<form action='mailto:a@example.com'><input name=q value=x></form>").url,
            "mailto:a@example.com");
}

// The field a=1 would show up as a query if the form data were added. The action has to come back
// unchanged, including the comma and the parentheses that escaping would alter.
TEST_F(FormSubmissionTest, JavascriptAndDataActionsReadNoControl) {
  EXPECT_EQ(Submit("<form action='javascript:go()'><input name=a value=1></form>").url,
            "javascript:go()");
  EXPECT_EQ(Submit("<form action='data:text/plain,hi'><input name=a value=1></form>").url,
            "data:text/plain,hi");
}

// The base that Submit sets is /dir/page.html, so the query is added to that full path and not to
// its directory.
TEST_F(FormSubmissionTest, WithoutAnActionTheDocumentItselfIsTheTarget) {
  EXPECT_EQ(Submit("<form><input name=a value=1></form>").url,
            "http://example.com/dir/page.html?a=1");
}

// Pairs forms that differ only in the type of the field, once with GET and once with POST, so the
// mark must follow the control type and not the name or the method.
TEST_F(FormSubmissionTest, PasswordsAreMarkedOnTheRequest) {
  EXPECT_EQ(Submit("<form action=/q><input type=password name=p value=s></form>").password, 1);
  EXPECT_EQ(Submit("<form action=/q><input name=p value=s></form>").password, 0);
  EXPECT_EQ(Submit("<form action=/q method=post><input type=password name=p value=s></form>").password, 1);
  EXPECT_EQ(Submit("<form action=/q method=post><input name=p value=s></form>").password, 0);
}

// The field name is plain ASCII, so the value alone decides what an entry would lose. The last row
// weighs é (U+00E9), which KOI8-R lacks, against U+0416, which ISO-8859-1 lacks: one loss each,
// and the order of the list settles it.
TEST_F(FormSubmissionTest, AcceptCharsetChoosesTheEntryThatLosesLeast) {
  const struct {
    const char* accept;
    const char* value;
    const char* charset;
  } rows[] = {
      {"ISO-8859-1, Utf-8", "abc", "utf-8"},             // UTF-8 in any case wins
      {"us-ascii iso-8859-1", "abc", "us-ascii"},        // the first that loses nothing
      {"us-ascii iso-8859-1", "\xE9", "iso-8859-1"},     // é only in Latin-1
      {"no-such-charset us-ascii", "\xE9", "us-ascii"},  // unknown entries skipped
      {"no-such-charset", "abc", "iso-8859-1"},          // one unknown entry: the page's
      {"iso-8859-1 koi8-r", "&#1046;", "koi8-r"},        // Cyrillic only in KOI8-R
      {"iso-8859-1 koi8-r", "abc", "iso-8859-1"},
      {"iso-8859-1 koi8-r", "&#233;&#1046;", "iso-8859-1"},  // one lost each: the earlier wins
  };
  // The page is in ISO-8859-1 for each row, and the charset is read from the submission after the
  // URL was made. Upper-case entries are reported in lower case.
  for (const auto& row : rows) {
    const Sent sent = Submit(std::string("<form accept-charset='") + row.accept +
                                 "' action=/q><input name=v value='" + row.value + "'></form>",
                             "iso-8859-1");
    EXPECT_EQ(sent.status, STATUS_OK) << row.accept;
    EXPECT_EQ(sent.charset, row.charset) << row.accept << " / " << row.value;
  }
}

TEST_F(FormSubmissionTest, AForcedCharsetTakesThePagesPlace) {
  EXPECT_EQ(Submit("<form action=/q><input name=v value=a></form>", "iso-8859-1", nullptr, "utf-8")
                .charset,
            "utf-8");
  // AUTODETECT-ANY asks for detection and names no charset to encode with, so the page's UTF-8
  // stays in use.
  EXPECT_EQ(
      Submit("<form action=/q><input name=v value=a></form>", "utf-8", nullptr, "AUTODETECT-ANY")
          .charset,
      "utf-8");
}

// The index counts earlier fields of the same name, so the two "a" fields get 0 and 1 and the next
// name starts at 0 again. U+0416 would be one byte in the page's windows-1251 but is sent as D0
// 96, which is why the content type names UTF-8. In the last name the carriage return becomes %0D,
// and character 8 becomes two backslashes followed by 08.
TEST_F(FormSubmissionTest, TheXmlSubmissionIsOneElementPerField) {
  const Sent sent = Submit(
      "<form method=post enctype=application/x-www-form+xml action=/x>"
      "<input name=a value=1><input name=a value=2><input name='b\"' value='&lt;&amp;\"&gt; "
      "&#1046;'>"
      "<input type=file name=f><input name='c&#13;&#8;d' value=e></form>",
      "windows-1251");
  ASSERT_EQ(sent.status, STATUS_OK);
  EXPECT_EQ(sent.method, 1);
  EXPECT_EQ(sent.content_type, "application/x-www-form+xml; charset=utf-8");
  // Markup characters escaped, the Cyrillic in UTF-8 however the page is
  // encoded, a file input without a file adds nothing, and control
  // characters of a name are escaped, which the quoted attribute cannot hold.
  EXPECT_EQ(sent.body,
            "<submission xmlns=\"uuid:d10e4fd6-2c01-49e8-8f9d-0ab964387e32\">\r\n"
            "<field name=\"a\" index=\"0\">1</field>\r\n"
            "<field name=\"a\" index=\"1\">2</field>\r\n"
            "<field name=\"b&quot;\" index=\"0\">&lt;&amp;&quot;&gt; \xD0\x96</field>\r\n"
            "<field name=\"c%0D\\\\08d\" index=\"0\">e</field>\r\n"
            "</submission>\r\n");
}

TEST_F(FormSubmissionTest, AnXmlSubmissionsFileIsAnElementNamingIt) {
  ParsedPage page(
      "<form method=post enctype=application/x-www-form+xml action=/x><input type=file id=f "
      "name=f></form>");
  const UrlHandle base = Url(u"http://example.com/");
  page.State().SetBaseUrl(base);
  ASSERT_EQ(page.State().SetCharacterSet("utf-8"), STATUS_OK);
  // The path the user chose in the file widget; the file is not there, so
  // its element is empty. "#" and "%" stay part of the name.
  BindingTable widgets;
  // Lets the field value find the widget bound to its element, since a file input's path is taken
  // from there and not from the markup.
  FieldValueBindingLookup::Install(&widgets);
  RecordingBinding widget;
  MarkupNode* input = page.Id(u"f");
  widget.element = input;
  widgets.bindings[input] = &widget;
  ASSERT_TRUE(FieldValue::Of(input)->PushToWidget(&widget));
  // Set after the push, so that pushing the field's own value cannot replace it. Of this path only
  // the last component, a#b%c.txt, may appear in the body.
  widget.text = u"\\Docs\\a#b%c.txt";
  SubmissionDocumentDouble document(&page);
  RequestInfoDouble::last = nullptr;
  FormSubmission submission(base, page.Root()->FindFirstOfType(HTML_ELEMENT_FORM, XML_NS_TYPE_HTML),
                            nullptr, -1, -1);
  UrlHandle url;
  Status status;
  submission.GetRequestUrl(&url, &document, &status);
  // Done before the assertions: a failing ASSERT leaves the test at once, and the lookup would go
  // on pointing at the local table.
  FieldValueBindingLookup::Install(nullptr);
  ASSERT_EQ(status, STATUS_OK);
  ASSERT_NE(RequestInfoDouble::last, nullptr);
  EXPECT_EQ(RequestInfoDouble::last->body,
            "<submission xmlns=\"uuid:d10e4fd6-2c01-49e8-8f9d-0ab964387e32\">\r\n"
            "<file name=\"f\" index=\"0\" filename=\"a#b%c.txt\"/>\r\n"
            "</submission>\r\n");
}

TEST_F(FormSubmissionTest, MultipartBodiesPartByPart) {
  // A fixed seed makes runs repeatable, but the boundary's text is not spelled out. It is taken
  // from the content type, and the body must use that same one.
  SeedMimeBoundaryRandom(3);
  const Sent sent = Submit(
      "<form method=post enctype=multipart/form-data action=/m><input name=q value=abc></form>");
  ASSERT_EQ(sent.status, STATUS_OK);
  const std::string prefix = "multipart/form-data; boundary=";
  // Searching backwards from position 0 can match only at the start, so this is a starts-with
  // test.
  ASSERT_EQ(sent.content_type.rfind(prefix, 0), 0u) << sent.content_type;
  const std::string b = sent.content_type.substr(prefix.size());
  EXPECT_EQ(b.size(), 32u);
  EXPECT_EQ(
      sent.body,
      "--" + b + "\r\nContent-Disposition: form-data; name=\"q\"\r\n\r\nabc\r\n--" + b + "--\r\n");
  EXPECT_EQ(sent.method, 1);
}

TEST_F(FormSubmissionTest, MultipartNamesCannotBreakTheirHeader) {
  ParsedPage page(
      "<form method=post enctype=multipart/form-data action=/m><input id=n value=v></form>");
  const UrlHandle base = Url(u"http://example.com/");
  page.State().SetBaseUrl(base);
  ASSERT_EQ(page.State().SetCharacterSet("utf-8"), STATUS_OK);
  // A name a script could set: quotes and line breaks would end the header,
  // and the header takes no other control.
  SetHtmlText(page.Id(u"n"), HTML_ATTRIBUTE_NAME, u"a\"\r\nX-Evil: 1\x06\x7F");
  SubmissionDocumentDouble document(&page);
  FormSubmission submission(base, page.Root()->FindFirstOfType(HTML_ELEMENT_FORM, XML_NS_TYPE_HTML),
                            nullptr, -1, -1);
  UrlHandle url;
  Status status;
  submission.GetRequestUrl(&url, &document, &status);
  ASSERT_EQ(status, STATUS_OK);
  ASSERT_NE(RequestInfoDouble::last, nullptr);
  const std::string& body = RequestInfoDouble::last->body;
  // The quote, CR, LF, 06 and 7F each turn into "%" and two hex digits, so "X-Evil: 1" stays
  // inside the quoted name. The blank line and the value "v" follow directly, which shows that the
  // header ended where it should.
  EXPECT_NE(body.find("name=\"a%22%0D%0AX-Evil: 1%06%7F\"\r\n\r\nv\r\n"), std::string::npos)
      << body;
  EXPECT_EQ(body.find("\r\nX-Evil"), std::string::npos);
}

// The part is sent with an empty filename, unlike in the XML format, where such an input adds no
// element. The three line ends close the header line, form the blank line and end the empty
// content.
TEST_F(FormSubmissionTest, AFileInputWithoutAFileSendsAnEmptyPart) {
  SeedMimeBoundaryRandom(5);
  const Sent sent = Submit(
      "<form method=post enctype=multipart/form-data action=/m><input type=file name=f></form>");
  ASSERT_EQ(sent.status, STATUS_OK);
  EXPECT_NE(sent.body.find("Content-Disposition: form-data; name=\"f\"; filename=\"\"\r\n\r\n\r\n"),
            std::string::npos)
      << sent.body;
}

// The query is the bare text without a name or "=". Spaces at either end are dropped and a run of
// them counts as one separator, so "   two    words  " gives "two+words". A "+" typed by the user
// becomes %2B and cannot be taken for a separator. U+0416 shows the charset at work: D0 96 in
// UTF-8, C6 in windows-1251, and a reference in ISO-8859-1.
TEST_F(FormSubmissionTest, IsindexJoinsItsWordsWithPlus) {
  const struct {
    const char* charset;
    const char16_t* text;
    const char* url;
  } rows[] = {
      {"utf-8", u"   two    words  ", "http://example.com/search?two+words"},
      {"utf-8", u"", "http://example.com/search?"},
      // Escaped as pairs are, in the document's charset: nothing of the
      // text changes the URL, and no character loses bits.
      {"utf-8", u" a&b #c%d+e \u0416 ", "http://example.com/search?a%26b+%23c%25d%2Be+%D0%96"},
      {"windows-1251", u"\u0416", "http://example.com/search?%C6"},
      {"iso-8859-1", u"\u0416\u00e9", "http://example.com/search?%26%231046%3B%E9"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.url);
    ParsedPage page("<body><isindex></body>");
    const UrlHandle base = Url(u"http://example.com/search");
    page.State().SetBaseUrl(base);
    ASSERT_EQ(page.State().SetCharacterSet(row.charset), STATUS_OK);
    MarkupNode* isindex = page.Root()->FindFirstOfType(HTML_ELEMENT_ISINDEX, XML_NS_TYPE_HTML);
    ASSERT_NE(isindex, nullptr);
    // The parser gives isindex children of its own, and the text field is one of several possible
    // siblings, so the loop walks on until it meets the input.
    MarkupNode* input = isindex->FirstChildNode();
    while (input != nullptr && input->Type() != HTML_ELEMENT_INPUT)
      input = input->NextSiblingNode();
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(FieldValue::Of(input)->SetText(input, row.text), STATUS_OK);
    SubmissionDocumentDouble document(&page);
    FormSubmission submission(base, isindex, nullptr, -1, -1);
    UrlHandle url;
    Status status;
    submission.GetRequestUrl(&url, &document, &status);
    ASSERT_EQ(status, STATUS_OK);
    UniString full;
    ASSERT_EQ(url.CopyUniStringAttribute(URL_USTR_FULL, &full), STATUS_OK);
    EXPECT_EQ(Narrow(full.CStr()), row.url);
    EXPECT_EQ(url.GetIntAttribute(URL_INT_NEVER_SHARE), 1);
  }
}

TEST_F(FormSubmissionTest, ReplaceValuesAndTheActionUrl) {
  ParsedPage page(
      "<form id=f action=/a replace=values><input type=submit id=s action=/b "
      "replace=document></form>");
  const UrlHandle base = Url(u"http://example.com/dir/");
  page.State().SetBaseUrl(base);
  // Without a submitter the form's own replace attribute counts. With the button as submitter, its
  // "document" overrides the form's "values", just as its action overrides the form's below.
  FormSubmission from_form(base, page.Id(u"f"), nullptr, -1, -1);
  EXPECT_TRUE(from_form.ReplacesValues());
  FormSubmission from_button(base, page.Id(u"f"), page.Id(u"s"), -1, -1);
  EXPECT_FALSE(from_button.ReplacesValues());
  // Where the button leads: its own action before the form's.
  UrlHandle action;
  ParsedPage* parsed = &page;
  SubmissionDocumentDouble document(parsed);
  ASSERT_EQ(from_button.GetActionUrl(&action, &document), STATUS_OK);
  UniString full;
  ASSERT_EQ(action.CopyUniStringAttribute(URL_USTR_FULL, &full), STATUS_OK);
  EXPECT_EQ(Narrow(full.CStr()), "http://example.com/b");
}

// Each attribute set leads through another encoder, and the multipart one also makes the
// submission weigh two charsets. The form includes a multiple select, a textarea and a file input,
// so their allocations are swept too.
TEST_F(FormSubmissionTest, OutOfMemoryFailsTheWholeSubmission) {
  for (const char* attributes :
       {"method=post", "method=get", "method=post enctype=text/plain",
        "method=post enctype=multipart/form-data accept-charset='us-ascii koi8-r'",
        "method=post enctype=application/x-www-form+xml"}) {
    const std::string form =
        std::string("<form action=/p ") + attributes +
        "><input name=a value=1><select name=s multiple><option selected>x<option "
        "selected>y</select><textarea name=t>z</textarea><input type=file name=f></form>";
    // The page is parsed before the sweep; the sweep covers the submission.
    ParsedPage page(form);
    const UrlHandle base = Url(u"http://example.com/");
    page.State().SetBaseUrl(base);
    ASSERT_EQ(page.State().SetCharacterSet("utf-8"), STATUS_OK);
    SubmissionDocumentDouble document(&page);
    MarkupNode* form_element = page.Root()->FindFirstOfType(HTML_ELEMENT_FORM, XML_NS_TYPE_HTML);
    // The submission and the URL handle are created anew in each run, so nothing half-built by a
    // failed run carries over to the next.
    const uint64_t runs = SweepAllocationFailures([&] {
      FormSubmission submission(base, form_element, nullptr, -1, -1);
      UrlHandle url;
      Status status;
      submission.GetRequestUrl(&url, &document, &status);
      // Success needs no further check here, as the other tests compare the output. A failed run
      // must report STATUS_NO_MEMORY and leave the URL empty, so that a partly encoded form cannot
      // be sent.
      if (status == STATUS_OK) return;
      EXPECT_EQ(status, STATUS_NO_MEMORY) << attributes;
      EXPECT_TRUE(url.IsEmpty());
    });
    EXPECT_GT(runs, 0u) << attributes;
  }
}

// Text as a JSON string, every character past ASCII as a \u escape.
std::string Json(std::u16string_view text) {
  std::string out = "\"";
  for (char16_t c : text) {
    // Quotes, backslashes, controls and DEL take the escape as well. A character outside the BMP
    // becomes two escapes, one for each surrogate, which is the form JSON defines for it.
    if (c >= 0x20 && c < 0x7F && c != u'"' && c != u'\\') {
      out += static_cast<char>(c);
    } else {
      // Six characters and the terminating zero need 7 bytes, so 8 is enough for a 16-bit unit.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    }
  }
  return out + "\"";
}

// Bodies in the various charsets are not valid JSON text as they stand, so they travel as hex
// digits, two per byte. The loop variable is unsigned because a negative char would be widened to
// an int first and print E9 as ffffffe9.
std::string Hex(std::string_view bytes) {
  std::string out;
  char pair[3];
  for (unsigned char c : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", c);
    out += pair;
  }
  return out;
}

// A name as markup: every character a reference, so any text survives.
std::string Markup(std::u16string_view text) {
  std::string out;
  // Works per UTF-16 unit, so a surrogate pair would become two references. It is applied only to
  // field names, which here hold no such pair; the emoji is in a value, and values are set
  // directly.
  for (char16_t c : text) out += "&#" + std::to_string(static_cast<unsigned>(c)) + ";";
  return out;
}

// Sends the same six pairs in 4 formats and 8 charsets, collects the bodies with the pairs they
// should hold, and has a Python script decode them. This checks the encoders against decoders that
// share no code with them.
TEST_F(FormSubmissionTest, PythonsDecodersReadOurBodies) {
  struct Pair {
    std::u16string name, value;
    bool area;
  };
  // The values mix URL and markup marks, several scripts, a surrogate pair, an empty text and a
  // line break. The one with the line break is flagged to go into a textarea, the others into
  // single-line inputs.
  const std::vector<Pair> pairs = {
      {u"q", u"a b&c=d+e*~!'()/?%", false},
      {u"\u0438\u043c\u044f", u"\u041f\u0440\u0438\u0432\u0435\u0442", false},
      {u"jp", u"\u65e5\u672c\u8a9e", false},
      {u"sym", u"\u20ac \u00e9 \U0001F600", false},
      {u"empty", u"", false},
      {u"area", u"one\r\ntwo", true},
  };
  const char* charsets[] = {"utf-8",  "iso-8859-1", "windows-1252", "windows-1251",
                            "koi8-r", "shift_jis",  "gbk",          "euc-kr"};
  const struct {
    const char* kind;
    const char* enctype;
  } kinds[] = {{"urlencoded", ""},
               {"multipart", "multipart/form-data"},
               {"plain", "text/plain"},
               {"xml", "application/x-www-form+xml"}};
  std::string cases = "[";
  for (const auto& kind : kinds) {
    for (const char* charset : charsets) {
      std::string markup = std::string("<form method=post action=/p enctype='") + kind.enctype +
                           "' accept-charset='" + charset + "'>";
      for (size_t i = 0; i < pairs.size(); ++i) {
        const std::string id = "c" + std::to_string(i);
        markup += pairs[i].area
                      ? "<textarea id=" + id + " name='" + Markup(pairs[i].name) + "'></textarea>"
                      : "<input id=" + id + " name='" + Markup(pairs[i].name) + "'>";
      }
      // Only multipart and XML get a file input; the list of expected pairs gains its empty
      // "upload" entry under the same condition, and the two have to stay in step.
      const bool files = std::string(kind.kind) == "multipart" || std::string(kind.kind) == "xml";
      if (files) markup += "<input type=file name=upload>";
      ParsedPage page(markup + "</form>");
      const UrlHandle base = Url(u"http://example.com/");
      page.State().SetBaseUrl(base);
      ASSERT_EQ(page.State().SetCharacterSet("utf-8"), STATUS_OK);
      for (size_t i = 0; i < pairs.size(); ++i) {
        // Builds the wide form of the ids written into the markup above. It makes a single digit,
        // which holds for up to ten pairs.
        const std::u16string id = u"c" + std::u16string(1, static_cast<char16_t>(u'0' + i));
        MarkupNode* control = page.Id(id.c_str());
        ASSERT_NE(control, nullptr);
        ASSERT_EQ(FieldValue::Of(control)->SetText(control, pairs[i].value.c_str()), STATUS_OK);
      }
      SubmissionDocumentDouble document(&page);
      // Cleared for each combination, so the check after the submission proves that a record was
      // made this time.
      RequestInfoDouble::last = nullptr;
      FormSubmission submission(
          base, page.Root()->FindFirstOfType(HTML_ELEMENT_FORM, XML_NS_TYPE_HTML), nullptr, -1, -1);
      UrlHandle url;
      Status status;
      submission.GetRequestUrl(&url, &document, &status);
      ASSERT_EQ(status, STATUS_OK) << kind.kind << " " << charset;
      ASSERT_NE(RequestInfoDouble::last, nullptr);
      ByteString type;
      url.GetStringAttribute(URL_STR_BODY_TYPE, &type);
      std::string listed;
      for (const Pair& pair : pairs)
        listed +=
            (listed.empty() ? "" : ",") + ("[" + Json(pair.name) + "," + Json(pair.value) + "]");
      if (files) listed += ",[\"upload\",\"\"]";
      // The comma is left out while the array holds just its opening bracket. The content type
      // goes along because it carries the boundary and the charset that a decoder needs.
      cases += std::string(cases.size() > 1 ? "," : "") + "{\"kind\":\"" + kind.kind +
               "\",\"charset\":\"" + charset + "\",\"content_type\":" +
               Json(std::u16string(type.CStr(), type.CStr() + std::strlen(type.CStr()))) +
               ",\"files\":[\"upload\"],\"pairs\":[" + listed + "],\"body\":\"" +
               Hex(RequestInfoDouble::last->body) + "\"}";
    }
  }
  cases += "]";
  // A file that cannot be opened reads as empty text, and the test then fails for want of the
  // expected output.
  std::ifstream script(std::string(NIMBO_TEST_DATA) + "/form_bodies.py");
  std::stringstream text;
  text << script.rdbuf();
  nimbo_testing::OneShotOracle python;
  ASSERT_TRUE(python.RunPython(text.str(), {{"cases.json", cases}})) << python.Error();
  // 4 kinds times 8 charsets make 32 cases. Adding a kind or a charset changes this number, which
  // also guards against cases being skipped unnoticed.
  EXPECT_EQ(python.Output(), "checked 32\n");
}

}  // namespace
}  // namespace forms_test
