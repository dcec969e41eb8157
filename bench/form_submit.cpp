// One form of 10,000 text fields (1 to 40 characters, one field in twenty
// holding Cyrillic) submitted urlencoded in utf-8 and in windows-1251, and
// as multipart/form-data, beside python3 doing the same with
// urllib.parse.urlencode (quote_plus, that encoding, xmlcharrefreplace) and
// email's MIMEMultipart of form-data parts (as_bytes), timed in the same
// run. The target is at least python's speed (release build, median of
// three runs). And the accept-charset choice of three entries over 2,000
// controls, which walks them once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/tests/markup_environment_double.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/forms/field_value.h"
#include "core/forms/submit/form_submission.h"
#include "core/forms/submit/form_submission_document.h"
#include "core/forms/tests/shipped_charsets.h"
#include "core/net/http_info.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "core/xml/xml_ns_registry.h"
#include "testing/one_shot_oracle.h"

namespace {

// Builds a page with one large form and times composing its request. Fields generates the data
// once per count; Session::Make writes it as markup and feeds it to the parser, and Submit then
// calls GetRequestUrl on the resulting form in the timed loop. PythonTimes hands the same fields
// to python3 as JSON, and BM_Python replays the measured seconds as manual time. ValueEnvironment
// supplies the form values of parsed elements, while Document answers the submission's questions
// with fixed replies. The core is global, so the benchmarks share one Session.
class ValueEnvironment : public doctree_test::RecordingEnvironment {
 public:
  Status CreateFormValue(MarkupNode* element, Own<AttrValueObject>* out) override {
    return FieldValue::CreateAttrValue(element, out);
  }
};

// Only the root and the parser state are real here; the other answers are constants. Neither
// pointer is owned, so the Page they come from must outlive this object.
class Document : public FormSubmissionDocument {
 public:
  Document(MarkupNode* root, const MarkupDocState* state) : root_(root), state_(state) {}
  MarkupNode* GetRoot() override { return root_; }
  bool IsXmlDocument() override { return false; }
  bool IsWmlDocument() override { return false; }
  bool HasWmlContext() override { return false; }
  bool IsScriptingAllowed() override { return true; }
  // Clearing has_index along with the null result lets a caller tell "there is no index" from "the
  // id was not found".
  MarkupNode* FindIndexedId(const uni_char*, bool* has_index) override {
    *has_index = false;
    return nullptr;
  }
  bool ShowsObjectItself(MarkupNode*) override { return false; }
  int32_t GetObjectFormValue(MarkupNode*, UniString*) override { return -1; }
  FormPageDocument* GetPageDocument() override { return nullptr; }
  const MarkupDocState* GetDocState() override { return state_; }
  const char* GetForcedCharset() override { return nullptr; }
  Status OpenUrlInTarget(const UrlHandle&, const uni_char*, int32_t, FormScriptTask*,
                         FormSubmissionDocument*) override {
    return STATUS_OK;
  }
  void PostConsoleMessage(std::u16string_view) override {}

 private:
  MarkupNode* root_;
  const MarkupDocState* state_;
};

struct Field {
  std::u16string name, value;
};

// The same fields for us and for python.
const std::vector<Field>& Fields(int count) {
  // Kept by count. Adding to a std::map leaves references to its other entries valid, so a list
  // returned earlier survives a call with a new count.
  static std::map<int, std::vector<Field>> made;
  auto& fields = made[count];
  if (!fields.empty()) return fields;
  // Seeded afresh for each count, so the 2,000 fields are the same as the first 2,000 of the
  // 10,000.
  std::mt19937 random(66);
  for (int i = 0; i < count; ++i) {
    const std::string number = std::to_string(i);
    Field field{u"f" + std::u16string(number.begin(), number.end()), u""};
    const int length = 1 + static_cast<int>(random() % 40);
    const bool cyrillic = random() % 20 == 0;
    for (int c = 0; c < length; ++c) {
      // A Cyrillic field takes a capital from U+0410 to U+042F at odd positions and one of the 14
      // ASCII characters at even ones, so a field of length 1 stays ASCII even when chosen. The
      // space and &, =, + and % in the set give the urlencoder characters it must escape.
      field.value += cyrillic && c % 2 ? static_cast<char16_t>(0x0410 + random() % 32)
                                       : static_cast<char16_t>(u"abc xyz&=+%019"[random() % 14]);
    }
    fields.push_back(field);
  }
  return fields;
}

// Writes each UTF-16 unit as a decimal reference, '&' as "&#38;", so no value can end the quoted
// attribute or start a reference of its own. This relies on the text having no surrogate pairs,
// which would come out as two references.
std::string Markup(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out += "&#" + std::to_string(static_cast<unsigned>(c)) + ";";
  return out;
}

// The core, its modules and a parsed page of one form, for the whole run.
class Session {
 public:
  // Modules are installed before InitModules starts them, and that call runs inside
  // RecoveryFrame::Run so that its failure comes back as a status. Any failure aborts, since no
  // timing would mean anything without a working core.
  Session() {
    if (Core::Create().IsError()) std::abort();
    if (g_core.InstallModule(ConsoleModule::SLOT, &console_).IsError()) std::abort();
    if (g_core.InstallModule(UrlModule::SLOT, &urls_).IsError()) std::abort();
    if (g_core.InstallModule(MarkupModule::SLOT, &markup_).IsError()) std::abort();
    if (RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsError()) std::abort();
    charsets_ = std::make_unique<forms_test::ShippedCharsets>();
    if (!charsets_->Ready()) std::abort();
    // The factory comes from charsets_, which is a member so that it lives as long as the session.
    SetCharsetConverterFactory(charsets_->Factory());
    SetUrlHttpInfoFactory(&MakeUrlHttpInfo);
  }
  // A page whose one form holds the fields, posting with the enctype and
  // accepting the charsets.
  struct Page {
    // Declared before the feeder and so destroyed after it, because the parser state is given this
    // object's address.
    ValueEnvironment environment;
    tree_builder_test::TreeFeeder feeder;
    UrlHandle base;
    // Points into the tree the feeder holds, so it is of no use once the Page is gone.
    MarkupNode* form = nullptr;
  };
  // Returns the page by pointer because the parser state refers to page->environment, whose
  // address must not change.
  std::unique_ptr<Page> Make(int count, const std::string& enctype, const std::string& accept) {
    auto page = std::make_unique<Page>();
    std::string markup =
        "<form method=post action=/p enctype='" + enctype + "' accept-charset='" + accept + "'>";
    // Names such as f17 need no quotes or escapes; the values go through Markup.
    for (const Field& field : Fields(count)) {
      markup += "<input name=" + std::string(field.name.begin(), field.name.end()) + " value='" +
                Markup(field.value) + "'>";
    }
    MarkupDocState& state = page->feeder.State();
    state.SetInsertionHooks(&state.DocumentHooks());
    // Set before Feed, so that elements created by the parse can get their form values from
    // CreateFormValue.
    state.SetEnvironment(&page->environment);
    if (urls_.Facade()->GetUrl(&page->base, u"http://example.com/page").IsError()) std::abort();
    state.SetBaseUrl(page->base);
    if (state.SetCharacterSet("utf-8").IsError()) std::abort();
    page->feeder.Feed(tree_builder_test::Wide(markup + "</form>"), false);
    page->form = page->feeder.Root()->FindFirstOfType(HTML_ELEMENT_FORM, XML_NS_TYPE_HTML);
    return page;
  }

 private:
  ConsoleModule console_;
  UrlModule urls_;
  MarkupModule markup_;
  std::unique_ptr<forms_test::ShippedCharsets> charsets_;
};

// Built on the first call and shared afterwards, since Session installs its modules into the one
// global g_core.
Session& TheSession() {
  static Session session;
  return session;
}

// Builds the page once, outside the timed loop, so parsing the markup is not measured. The count
// is also the number of items, which makes the rate one of fields per second.
void Submit(benchmark::State& state, const std::string& enctype, const std::string& accept,
            int count) {
  auto page = TheSession().Make(count, enctype, accept);
  Document document(page->feeder.Root(), &page->feeder.State());
  for (auto _ : state) {
    // A new submission per iteration, so that the request is composed from the start each time.
    FormSubmission submission(page->base, page->form, nullptr, -1, -1);
    UrlHandle url;
    Status status;
    submission.GetRequestUrl(&url, &document, &status);
    // An empty URL counts as a failure too: it would otherwise show up as a very fast run.
    if (status.IsError() || url.IsEmpty()) return state.SkipWithError("the form did not submit");
    benchmark::DoNotOptimize(url);
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_UrlencodedUtf8(benchmark::State& state) { Submit(state, "", "utf-8", 10000); }
BENCHMARK(BM_UrlencodedUtf8)->Unit(benchmark::kMillisecond);
// The Cyrillic letters take one byte here and two in utf-8: U+0410 is escaped as %C0 rather than
// %D0%90, so this request is the shorter one.
void BM_UrlencodedWindows1251(benchmark::State& state) { Submit(state, "", "windows-1251", 10000); }
BENCHMARK(BM_UrlencodedWindows1251)->Unit(benchmark::kMillisecond);
void BM_Multipart(benchmark::State& state) { Submit(state, "multipart/form-data", "utf-8", 10000); }
BENCHMARK(BM_Multipart)->Unit(benchmark::kMillisecond);
// iso-8859-1 has no Cyrillic letters, so the first entry cannot hold the Cyrillic fields, while
// the other two can.
void BM_AcceptCharsetOfThree(benchmark::State& state) {
  Submit(state, "", "iso-8859-1 windows-1251 koi8-r", 2000);
}
BENCHMARK(BM_AcceptCharsetOfThree)->Unit(benchmark::kMillisecond);

// Python's best of five for each encoding, in seconds, by name.
constexpr const char* PYTHON_SCRIPT = R"(
import json, sys, time, urllib.parse
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
with open(sys.argv[1] + '/fields.json', encoding='utf-8') as f:
    pairs = [tuple(p) for p in json.load(f)]
def urlencoded(encoding):
    return urllib.parse.urlencode(pairs, quote_via=urllib.parse.quote_plus, encoding=encoding,
                                  errors='xmlcharrefreplace')
def multipart():
    message = MIMEMultipart('form-data')
    for name, value in pairs:
        part = MIMEText(value, 'plain', 'utf-8')
        part.add_header('Content-Disposition', 'form-data', name=name)
        message.attach(part)
    return message.as_bytes()
for name, job in [('utf8', lambda: urlencoded('utf-8')), ('windows1251', lambda: urlencoded('cp1251')),
                  ('multipart', multipart)]:
    best = None
    for _ in range(5):
        start = time.perf_counter()
        job()
        took = time.perf_counter() - start
        best = took if best is None or took < best else best
    print(name, repr(best))
)";

std::string Json(std::u16string_view text) {
  std::string out = "\"";
  char escape[8];
  for (char16_t c : text) {
    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
    out += escape;
  }
  return out + "\"";
}

// Runs the script once for the three python rows. A failed run leaves an empty map that is kept as
// well, so python is not started again and each row reports the missing time.
const std::map<std::string, double>& PythonTimes() {
  static std::map<std::string, double> times = [] {
    std::map<std::string, double> out;
    std::string fields = "[";
    for (const Field& field : Fields(10000)) {
      // The string is longer than one character once a pair has been added, so only the first pair
      // goes without a comma. The outer bracket is closed in the call below.
      fields += (fields.size() > 1 ? ",[" : "[") + Json(field.name) + "," + Json(field.value) + "]";
    }
    nimbo_testing::OneShotOracle oracle;
    if (!oracle.RunPython(PYTHON_SCRIPT, {{"fields.json", fields + "]"}}, {}, 600000)) {
      std::fprintf(stderr, "form_submit: python3 did not run: %s\n", oracle.Error().c_str());
      return out;
    }
    // The script prints lines of a name and a number, such as "utf8 0.05"; reading stops at the
    // first pair that does not fit.
    std::istringstream lines(oracle.Output());
    std::string name;
    double seconds = 0;
    while (lines >> name >> seconds) out[name] = seconds;
    return out;
  }();
  return times;
}

// The name must be one the script prints. The loop does no work of its own: it reports the stored
// best time for each iteration, so the average is that same time.
void BM_Python(benchmark::State& state, const char* name) {
  const auto found = PythonTimes().find(name);
  if (found == PythonTimes().end()) return state.SkipWithError("python3 gave no time");
  for (auto _ : state) state.SetIterationTime(found->second);
  // Matches the 10,000 fields given to python, which keeps the rates comparable with those from
  // Submit.
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK_CAPTURE(BM_Python, urlencoded_utf8, "utf8")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Python, urlencoded_windows1251, "windows1251")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Python, multipart, "multipart")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
