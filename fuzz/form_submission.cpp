// Forms of any markup (every control type, any characters) submitted with
// the charset, enctype, method and action scheme the first bytes pick:
// urlencoded data holds only letters, digits, ".", "_", "-", "+", "%XX",
// "=" and "&", no multipart header line carries a line break from a name,
// and nothing is left allocated.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/console/console_module.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/tests/markup_environment_double.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/encodings/charsets/charset_factory.h"
#include "core/forms/field_value.h"
#include "core/forms/submit/form_submission.h"
#include "core/forms/submit/form_submission_document.h"
#include "core/url/resource/url_attribute_record.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_request_body.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "core/xml/xml_ns_registry.h"
#include "fuzz/fuzz_support.h"

namespace {

// Gives form controls real FieldValue objects, so the submission reads values from working
// controls; other calls keep the recording double's behaviour.
class ValueEnvironment : public doctree_test::RecordingEnvironment {
 public:
  Status CreateFormValue(MarkupNode* element, Own<AttrValueObject>* out) override {
    return FieldValue::CreateAttrValue(element, out);
  }
};

// The last request body set on any URL record. It is global because the records come from a plain
// factory function that has no access to Run's locals.
std::string g_body;

// Stands in as the attribute record of URLs and copies a text body into g_body, where Run can
// inspect it after the request is built.
class BodyInfo final : public UrlAttributeRecord, public UrlRequestBodyHolder {
 public:
  Status SetRequestBody(std::string_view text, bool, bool) override {
    g_body = std::string(text);
    return STATUS_OK;
  }
  // A body handed over as an element is refused and leaves g_body as it was.
  Status SetRequestBodyElement(Own<UrlBodyElement>, bool) override { return STATUS_NOT_SUPPORTED; }
  static Own<UrlAttributeRecord> Make(UrlRecord*) { return MakeOwn<BodyInfo>(); }
};

// A plain HTML page with scripting allowed and no page document behind it. The root and state are
// borrowed from the feeder, which must outlive this object.
class Document : public FormSubmissionDocument {
 public:
  Document(MarkupNode* root, const MarkupDocState* state) : root_(root), state_(state) {}
  MarkupNode* GetRoot() override { return root_; }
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
  const MarkupDocState* GetDocState() override { return state_; }
  const char* GetForcedCharset() override { return nullptr; }
  // Reports success without opening anything, so no submission leaves the harness.
  Status OpenUrlInTarget(const UrlHandle&, const uni_char*, int32_t, FormScriptTask*, FormSubmissionDocument*) override {
    return STATUS_OK;
  }
  void PostConsoleMessage(std::u16string_view) override {}

 private:
  MarkupNode* root_;
  const MarkupDocState* state_;
};

// A "%" needs two hex digits after it: "%41" passes and the index skips both digits, while "%4" at
// the end fails the length test. Empty data passes.
bool IsUrlencoded(std::string_view data) {
  for (size_t i = 0; i < data.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(data[i]);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) continue;
    if (c == '.' || c == '_' || c == '-' || c == '+' || c == '=' || c == '&') continue;
    if (c != '%' || i + 2 >= data.size() + 0 || !isxdigit(data[i + 1]) || !isxdigit(data[i + 2])) return false;
    i += 2;
  }
  return true;
}

// The unknown name "no-such" is deliberate input: setting it as the character set must still
// succeed in Run.
constexpr const char* kCharsets[] = {"utf-8", "iso-8859-1", "us-ascii", "utf-16", "no-such"};
constexpr const char* kEnctypes[] = {"", "multipart/form-data", "text/plain", "application/x-www-form+xml", "x/y"};
constexpr const char* kActions[] = {"/a?b#c", "https://h/x", "ftp://h/x", "mailto:a@b", "javascript:1", "data:,x",
                                    "file:///x", ""};

void Run(const uint8_t* data, size_t size) {
  if (size < 3) return;
  const char* charset = kCharsets[data[0] % std::size(kCharsets)];
  const char* enctype = kEnctypes[data[1] % std::size(kEnctypes)];
  const char* action = kActions[data[2] % std::size(kActions)];
  // The high bit shares its byte with the charset index: 0x80 is 128, and 128 % 5 = 3 picks
  // "utf-16" with POST, while 0x03 picks the same charset with GET.
  const bool post = (data[0] & 0x80) != 0;
  // The table strings contain no single quote, so the attributes close as written and the
  // remaining input lands inside the form as raw markup.
  std::string markup = std::string("<form method=") + (post ? "post" : "get") + " enctype='" + enctype +
                       "' action='" + action + "' accept-charset='" + ((data[1] & 0x80) ? "us-ascii utf-8" : "") +
                       "'>" + std::string(reinterpret_cast<const char*>(data + 3), size - 3);

  UrlModule* urls = UrlModule::Current();
  UrlHandle base;
  fuzz::Check(urls->Facade()->GetUrl(&base, u"http://example.com/page") == STATUS_OK);
  // Declared before the feeder, so it is destroyed after the state that holds its address.
  ValueEnvironment environment;
  tree_builder_test::TreeFeeder feeder;
  MarkupDocState& state = feeder.State();
  state.SetInsertionHooks(&state.DocumentHooks());
  state.SetEnvironment(&environment);
  state.SetBaseUrl(base);
  fuzz::Check(state.SetCharacterSet(charset) == STATUS_OK);
  feeder.Feed(tree_builder_test::Wide(markup), false);
  MarkupNode* form = feeder.Root()->FindFirstOfType(HTML_ELEMENT_FORM, XML_NS_TYPE_HTML);
  if (form == nullptr) return;
  Document document(feeder.Root(), &state);
  // The process runs many inputs, so a body left from an earlier one must not reach the checks
  // below.
  g_body.clear();
  FormSubmission submission(base, form, nullptr, 1, 2);
  UrlHandle url;
  Status status;
  submission.GetRequestUrl(&url, &document, &status);
  fuzz::Check(status == STATUS_OK || status == STATUS_NO_MEMORY);
  if (status != STATUS_OK || url.IsEmpty()) return;
  ByteString type;
  url.GetStringAttribute(URL_STR_BODY_TYPE, &type);
  // Only a POST over HTTP carries a body.
  const bool body = url.GetIntAttribute(URL_INT_METHOD) == 1;
  if (submission.Mode() == SUBMIT_URLENCODED && body) fuzz::Check(IsUrlencoded(g_body));
  if (submission.Mode() == SUBMIT_MULTIPART && body) {
    // Each part's header block holds only the lines the form writes.
    const std::string_view content_type(type.CStr());
    // The boundary is taken as everything after the nine characters of "boundary=", so it has to
    // be the last parameter: "boundary=X1" gives the delimiter "--X1".
    const size_t at = content_type.find("boundary=");
    fuzz::Check(at != std::string_view::npos);
    const std::string delimiter = "--" + std::string(content_type.substr(at + 9));
    // A delimiter inside a control's value would be found here too and held to the same rules as a
    // real one.
    for (size_t part = g_body.find(delimiter); part != std::string::npos; part = g_body.find(delimiter, part + 1)) {
      size_t line = part + delimiter.size();
      // The closing delimiter is followed by "--" and ends the walk.
      if (g_body.compare(line, 2, "--") == 0) break;
      fuzz::Check(g_body.compare(line, 2, "\r\n") == 0);
      line += 2;
      for (;;) {
        const size_t end = g_body.find("\r\n", line);
        fuzz::Check(end != std::string::npos);
        // An empty line ends the header block; what follows is the part's value, which may hold
        // any text.
        if (end == line) break;
        const std::string_view header(g_body.data() + line, end - line);
        // Searching backwards from position 0 makes this a prefix test. A line break let through
        // from a name would split its header, and the second piece would start with neither
        // prefix.
        fuzz::Check(header.rfind("Content-Disposition: form-data; name=\"", 0) == 0 ||
                    header.rfind("Content-Type: ", 0) == 0);
        line = end + 2;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Check(Core::Create().IsOk());
  {
    // The modules and the charset factory are locals of this block, so they outlive both the run
    // and DestroyModules.
    ConsoleModule console;
    UrlModule urls;
    MarkupModule markup;
    CharsetFactory charsets;
    fuzz::Check(g_core.InstallModule(ConsoleModule::SLOT, &console).IsOk());
    fuzz::Check(g_core.InstallModule(UrlModule::SLOT, &urls).IsOk());
    fuzz::Check(g_core.InstallModule(MarkupModule::SLOT, &markup).IsOk());
    // The recovery frame turns a raise during start-up into a status that can be checked.
    fuzz::Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    SetCharsetConverterFactory(&charsets);
    // Installed before Run so that the URL records made there capture their bodies.
    SetUrlHttpInfoFactory(&BodyInfo::Make);
    // Run keeps its handles, tree and submission in its own scope, so they are gone before the
    // factories are reset and the modules destroyed.
    Run(data, size);
    SetUrlHttpInfoFactory(nullptr);
    // The factory is a local, so its pointer is cleared before the block ends.
    SetCharsetConverterFactory(nullptr);
    g_core.DestroyModules();
  }
  // Comes after the block because the module objects must be destroyed while the core still
  // exists.
  Core::Delete();
  return 0;
}
