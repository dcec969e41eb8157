// Forms submitted by headless chromium (served by a python3 server that
// records each request) and by this submission, from the same markup: the
// same method, path and query, content type and body. Multipart bodies are
// compared part by part, with each side's boundary named B.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/document/markup_module.h"
#include "core/encodings/charsets/charset_factory.h"
#include "core/forms/submit/form_submission.h"
#include "core/forms/submit/form_submission_document.h"
#include "core/forms/tests/form_test_page.h"
#include "core/forms/tests/shipped_charsets.h"
#include "core/url/resource/url_attribute_record.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_request_body.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "testing/one_shot_oracle.h"

namespace forms_test {
namespace {

// The URL module makes its records through a plain function and gives them no link to the test, so
// the body is caught in a global. It holds the latest body; Ours clears it before each request.
std::string g_body;

// Stands in for the HTTP data of a URL. Attributes are kept in two maps by their number, and the
// request body goes to g_body, where Ours picks it up after GetRequestUrl.
class BodyInfo final : public UrlAttributeRecord, public UrlRequestBodyHolder {
 public:
  const ByteString* GetStringAttribute(int id) const override {
    auto it = strings.find(id);
    // The pointer leads into the map, whose entries stay in place when others are added. Setting
    // the same attribute again changes the text behind it.
    return it == strings.end() ? nullptr : &it->second;
  }
  Status CopyStringAttribute(int id, ByteString* out) const override {
    auto it = strings.find(id);
    // A missing attribute is copied as empty text, while GetStringAttribute answers null for it.
    return out->Set(it == strings.end() ? "" : it->second.CStr());
  }
  Status SetStringAttribute(int id, std::string_view text) override {
    return strings[id].Set(text.data(), static_cast<int>(text.size()));
  }
  int32_t GetIntAttribute(int id) const override {
    auto it = ints.find(id);
    // A number that was never set reads as 0, so a request without a method set counts as GET in
    // Ours.
    return it == ints.end() ? 0 : it->second;
  }
  Status SetIntAttribute(int id, int32_t value) override {
    ints[id] = value;
    return STATUS_OK;
  }
  // Only the text is of use for the comparison; both flags are ignored.
  Status SetRequestBody(std::string_view text, bool, bool) override {
    g_body = std::string(text);
    return STATUS_OK;
  }
  // Bodies made of elements are refused, so only a body that arrives as text can reach the
  // comparison.
  Status SetRequestBodyElement(Own<UrlBodyElement>, bool) override { return STATUS_NOT_SUPPORTED; }
  static Own<UrlAttributeRecord> Make(UrlRecord*) { return MakeOwn<BodyInfo>(); }

  std::map<int, ByteString> strings;
  std::map<int, int32_t> ints;
};

// Answers for a plain HTML page with scripting allowed, no WML and no forced charset. The root and
// the parse state come from the ParsedPage, which it does not own and which must outlive it.
class PageDocument : public FormSubmissionDocument {
 public:
  explicit PageDocument(ParsedPage* page) : page_(page) {}
  MarkupNode* GetRoot() override { return page_->Root(); }
  bool IsXmlDocument() override { return false; }
  bool IsWmlDocument() override { return false; }
  bool HasWmlContext() override { return false; }
  bool IsScriptingAllowed() override { return true; }
  MarkupNode* FindIndexedId(const uni_char*, bool* has_index) override {
    *has_index = false;
    return nullptr;
  }
  bool ShowsObjectItself(MarkupNode*) override { return false; }
  int32_t GetObjectFormValue(MarkupNode*, UniString*) override { return -1; }
  FormPageDocument* GetPageDocument() override { return nullptr; }
  const MarkupDocState* GetDocState() override { return &page_->State(); }
  const char* GetForcedCharset() override { return nullptr; }
  // Nothing is opened: the test stops at GetRequestUrl and reads the finished URL.
  Status OpenUrlInTarget(const UrlHandle&, const uni_char*, int32_t, FormScriptTask*, FormSubmissionDocument*) override {
    return STATUS_OK;
  }
  void PostConsoleMessage(std::u16string_view) override {}

 private:
  ParsedPage* page_;
};

// The members stand in the order of the fields after the row number in chromium's output, because
// the test fills this struct by position.
struct Request {
  std::string method, path, type, body;
};

// The form of each row sits in a page whose onload submits it with the
// button "go"; its action is /submit/<row>. Text outside ASCII is written
// as character references, so that both parsers read the same characters.
struct Row {
  // The page's charset: Ours sets it on the parse state, and for chromium it becomes part of the
  // file name.
  const char* charset;
  const char* form_attributes;
  const char* controls;
  // Where this submission departs from chromium on purpose.
  int departure = 0;
  // The button that submits, its click point, and the charset an
  // accept-charset row names.
  const char* submitter = "go";
  // -1, -1 means no click point. The image row gives 0, 0, which is a real point and has to be
  // sent.
  int32_t x = -1, y = -1;
  const char* named_charset = "iso-8859-1";
};
// "*" travels as %2A here; chromium leaves it.
constexpr int DEPART_STAR = 1;
// An accept-charset other than the page's is named in the content type.
constexpr int DEPART_NAMED_CHARSET = 2;
// A row's index is its identity: it appears in the form's action, in the file name and as the
// first field of chromium's answer. Some rows hold text their charset lacks, such as &#256; in
// iso-8859-1, to compare what is sent in its place.
const Row kRows[] = {
    {"utf-8", "method=post",
     "<input name=q value='a b&amp;c*'><input type=password name=p value=pw><input type=hidden "
     "name=h value=x>"
     "<input type=checkbox name=c value=1><input type=checkbox name=c value=2 checked>"
     "<input type=radio name=r value=a><input type=radio name=r value=b checked>"
     "<select name=s multiple><option selected>one<option value=2 selected>two<option selected "
     "disabled>3</select>"
     "<textarea name=t>line one\nline two</textarea>",
     DEPART_STAR},
    {"utf-8", "method=get", "<input name=q value='caf&#233; &#8364;'><input type=file name=f>"},
    {"iso-8859-1", "method=post", "<input name=q value='caf&#233; &#256;'>"},
    {"utf-8", "method=post accept-charset=iso-8859-1", "<input name=q value='caf&#233;'>",
     DEPART_NAMED_CHARSET},
    {"utf-8", "method=post enctype=text/plain",
     "<input name=q value='a b=c'><textarea name=t>x\ny</textarea>"},
    {"utf-8", "method=post enctype=multipart/form-data",
     "<input name=q value=abc><input name=e value='&#233;'><textarea name=t>x\ny</textarea>"},
    {"windows-1251", "method=get", "<input name=q value='&#1046;&#233;'>"},
    {"shift_jis", "method=post", "<input name=q value='&#26085;&#26412;'>"},
    // The page's charset fills "_charset_".
    {"windows-1251", "method=post",
     "<input type=hidden name=_charset_><input name=q value='&#1046;'>"},
    // An image button sends its click point, here last of the controls.
    {"utf-8", "method=get", "<input name=q value=a><input type=image name=im id=im src=i.png>", 0,
     "im", 0, 0},
    // Of two accepted charsets, the one that encodes the text is chosen.
    {"utf-8", "method=post accept-charset='windows-1251 iso-8859-1'",
     "<input name=q value='&#1046;&#1047;'>", DEPART_NAMED_CHARSET, "go", -1, -1, "windows-1251"},
};

// Both sides get this same markup. requestSubmit is given the button, so that the button takes
// part in the request as it would when pressed. The "go" button follows the row's own controls,
// even in the row where the image submits.
std::string Page(size_t row) {
  return std::string("<html><body onload=\"f.requestSubmit(document.getElementById('") +
         kRows[row].submitter + "'))\">" + "<form id=f action=/submit/" + std::to_string(row) +
         " " + kRows[row].form_attributes + ">" + kRows[row].controls +
         "<input type=submit id=go name=go value=Go></form></body></html>";
}

std::string FromHex(const std::string& hex) {
  // A lone "-" stands for an empty body.
  if (hex == "-") return "";
  std::string out;
  // Two digits make one byte: "613d31" gives "a=1". An odd last digit is left out.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// The boundary of the content type named B in the type and the body.
void NameBoundary(std::string* type, std::string* body) {
  const size_t at = type->find("boundary=");
  if (at == std::string::npos) return;
  // Takes all that follows the nine characters of "boundary=", so the boundary must be the last
  // parameter. With "boundary=xyz", a body line "--xyz--" becomes "--B--".
  const std::string boundary = type->substr(at + 9);
  *type = type->substr(0, at + 9) + "B";
  for (size_t found; (found = body->find(boundary)) != std::string::npos;) body->replace(found, boundary.size(), "B");
}

class ChromiumFormRequestsTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // The three modules are put into their slots before InitCore runs; the charsets and the record
    // factory follow once it has succeeded.
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &markup_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    charsets_ = std::make_unique<ShippedCharsets>();
    ASSERT_TRUE(charsets_->Ready());
    SetCharsetConverterFactory(charsets_->Factory());
    SetUrlHttpInfoFactory(&BodyInfo::Make);
  }
  void TearDown() override {
    // Both factories are global, so they are taken back for the tests that follow. The converter
    // factory comes from charsets_ and must be unset before charsets_ goes.
    SetUrlHttpInfoFactory(nullptr);
    SetCharsetConverterFactory(nullptr);
    charsets_.reset();
    CoreFixture::TearDown();
  }

  Request Ours(size_t row) {
    ParsedPage page(Page(row));
    UrlHandle base;
    const std::string number = std::to_string(row);
    // The form's action /submit/<row> is an absolute path, so of this base only the scheme and
    // host survive in the request URL.
    EXPECT_EQ(urls_.Facade()->GetUrl(
                  &base, u"http://127.0.0.1/page/" + std::u16string(number.begin(), number.end())),
              STATUS_OK);
    page.State().SetBaseUrl(base);
    EXPECT_EQ(page.State().SetCharacterSet(kRows[row].charset), STATUS_OK);
    PageDocument document(&page);
    g_body.clear();
    const std::string submitter = kRows[row].submitter;
    FormSubmission submission(base, page.Id(u"f"),
                              page.Id(std::u16string(submitter.begin(), submitter.end()).c_str()),
                              kRows[row].x, kRows[row].y);
    UrlHandle url;
    Status status;
    submission.GetRequestUrl(&url, &document, &status);
    EXPECT_EQ(status, STATUS_OK);
    Request out;
    UniString full;
    EXPECT_EQ(url.CopyUniStringAttribute(URL_USTR_FULL, &full), STATUS_OK);
    // Each unit is cut to one byte, which loses nothing as long as the URL is ASCII.
    for (const uni_char* c = full.CStr(); c && *c; ++c) out.path += static_cast<char>(*c);
    // Drops the 16 characters of scheme and host, because chromium's field holds only the path and
    // query.
    out.path = out.path.substr(std::string("http://127.0.0.1").size());
    out.method = url.GetIntAttribute(URL_INT_METHOD) == 1 ? "POST" : "GET";
    ByteString type;
    url.GetStringAttribute(URL_STR_BODY_TYPE, &type);
    out.type = type.CStr();
    out.body = g_body;
    return out;
  }

  ConsoleModule console_;
  UrlModule urls_;
  MarkupModule markup_;
  // Held by pointer because it is made only after InitCore and must go before the core is torn
  // down.
  std::unique_ptr<ShippedCharsets> charsets_;
};

TEST_F(ChromiumFormRequestsTest, TheSameFormsSendTheSameRequests) {
  std::map<std::string, std::string> files;
  for (size_t row = 0; row < std::size(kRows); ++row) {
    // Built from the same Page(row) that Ours parses, so the two sides cannot drift apart.
    files["page_" + std::to_string(row) + "_" + kRows[row].charset + ".html"] = Page(row);
  }
  std::ifstream script(std::string(NIMBO_TEST_DATA) + "/chromium_form_requests.py");
  std::stringstream text;
  text << script.rdbuf();
  nimbo_testing::OneShotOracle chromium;
  ASSERT_TRUE(chromium.RunPython(text.str(), files, {}, 240000)) << chromium.Error();
  std::istringstream lines(chromium.Output());
  size_t compared = 0;
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    // The fields are row, method, path, content type and body in hex. Splitting with getline
    // yields no field after a final tab, so an empty body has to be written as "-" to keep the
    // count at five.
    ASSERT_EQ(fields.size(), 5u) << "chromium sent nothing for: " << line;
    // The row is read from the line, so the answers may come in any order.
    const size_t row = std::stoul(fields[0]);
    Request theirs{fields[1], fields[2], fields[3], FromHex(fields[4])};
    // A GET has no content type to compare.
    if (theirs.method == "GET") theirs.type.clear();
    Request ours = Ours(row);
    if (ours.method == "GET") ours.type.clear();
    if (kRows[row].departure == DEPART_STAR) {
      // Only the body is rewritten, on chromium's side. The loop ends because "%2A" holds no star.
      for (size_t at; (at = theirs.body.find('*')) != std::string::npos;) theirs.body.replace(at, 1, "%2A");
    }
    // For the last row this adds "; charset=windows-1251" to chromium's type, which is what this
    // submission is expected to name.
    if (kRows[row].departure == DEPART_NAMED_CHARSET)
      theirs.type += std::string("; charset=") + kRows[row].named_charset;
    // Boundaries differ between the two sides, so they can only be compared after both have been
    // renamed.
    NameBoundary(&theirs.type, &theirs.body);
    NameBoundary(&ours.type, &ours.body);
    EXPECT_EQ(ours.method, theirs.method) << "row " << row;
    EXPECT_EQ(ours.path, theirs.path) << "row " << row;
    EXPECT_EQ(ours.type, theirs.type) << "row " << row;
    EXPECT_EQ(ours.body, theirs.body) << "row " << row;
    ++compared;
  }
  // Without this count, output with too few lines would pass, since rows that are missing are
  // never compared.
  EXPECT_EQ(compared, std::size(kRows));
}

}  // namespace
}  // namespace forms_test
