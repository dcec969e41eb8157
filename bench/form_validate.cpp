// Validating and encoding one form of 100 controls, in a page of 200
// controls in 2 forms and in one of 2,000 in 20: the walks over a form's
// controls cover the whole document, so the large page may cost more, at
// most 12 times as much. And a url field holding a 32,767-character digit
// host, whose check backtracks, once valid and once with a bad character
// after it: below 10 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/base/console/console_module.h"
#include "core/base/time/core_clock.h"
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
#include "core/forms/validation/form_validation.h"
#include "core/forms/validation/form_validation_document.h"
#include "core/url/service/url_module.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Times form validation followed by request encoding, and the URL check by itself. Page parses the
// markup from FormsText, picks one form and keeps it; ValidateAndEncode then runs ValidateForm and
// GetRequestUrl on it with one Document serving both. The URL benchmarks call IsValidUrl directly
// and need only the Session, which starts the global core once for them all. Setup failures, and
// any control found invalid, abort the program rather than yield a misleading time.
class ValueEnvironment : public doctree_test::RecordingEnvironment {
 public:
  Status CreateFormValue(MarkupNode* element, Own<AttrValueObject>* out) override {
    return FieldValue::CreateAttrValue(element, out);
  }
};

// Implements both interfaces in one object, so validation and submission see the same page. Apart
// from the root and the state, which it does not own, its answers are constants that keep scripts,
// events and windows out of the timing.
class Document : public FormValidationDocument, public FormSubmissionDocument {
 public:
  Document(MarkupNode* root, MarkupDocState* state) : root_(root), state_(state) {}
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
  bool GetReportInvalid() override { return false; }
  void SetReportInvalid(bool) override {}
  bool HasLayoutObject(MarkupNode*) override { return true; }
  void HighlightElement(MarkupNode*) override {}
  bool HasEventHandler(MarkupNode*, int32_t) override { return false; }
  Status ConstructScriptEnvironment() override { return STATUS_OK; }
  Status MakeScriptTask(FormScriptTask*, FormScriptTask** out) override {
    *out = nullptr;
    return STATUS_OK;
  }
  // Drops the event and says so through queued, with an OK status, so that no script work is
  // waited for.
  Status SendDomEvent(int32_t, MarkupNode*, FormScriptTask*, bool* queued) override {
    *queued = false;
    return STATUS_OK;
  }
  Status HandleFormEvent(int32_t, MarkupNode*) override { return STATUS_OK; }
  DocumentContext GetDocumentContext() override {
    // Only the state is filled in; the other members keep their defaults.
    DocumentContext context;
    context.state = state_;
    return context;
  }
  const MarkupDocState* GetDocState() override { return state_; }
  const char* GetForcedCharset() override { return nullptr; }
  Status OpenUrlInTarget(const UrlHandle&, const uni_char*, int32_t, FormScriptTask*, FormSubmissionDocument*) override {
    return STATUS_OK;
  }
  void PostConsoleMessage(std::u16string_view) override {}

 private:
  MarkupNode* root_;
  MarkupDocState* state_;
};

// The core, with the markup, URL and console modules, for the whole run.
class Session {
 public:
  Session() {
    // Static, because SetCoreClock is given its address. It is finished before the Session is and
    // therefore destroyed after it.
    static ManualClock clock{1000, 1.6e12};
    SetCoreClock(&clock);
    if (Core::Create().IsError()) std::abort();
    if (g_core.InstallModule(ConsoleModule::SLOT, &console_).IsError()) std::abort();
    if (g_core.InstallModule(UrlModule::SLOT, &urls_).IsError()) std::abort();
    if (g_core.InstallModule(MarkupModule::SLOT, &markup_).IsError()) std::abort();
    // Comes after the installs, since it starts the modules installed so far. Running it inside
    // RecoveryFrame::Run turns a failure into a status.
    if (RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsError()) std::abort();
    SetCharsetConverterFactory(&charsets_);
  }
  UrlModule& Urls() { return urls_; }

 private:
  ConsoleModule console_;
  UrlModule urls_;
  MarkupModule markup_;
  CharsetFactory charsets_;
};

Session& TheSession() {
  static Session session;
  return session;
}

// Forms of 100 controls each: text, e-mail, url, number and date inputs
// with the constraints validation checks, all valid.
std::string FormsText(int forms) {
  std::string out = "<body>";
  for (int f = 0; f < forms; ++f) {
    out += "<form action=/f" + std::to_string(f) + ">";
    // Twenty rounds of five inputs make the 100 controls per form that the page_controls counter
    // assumes.
    for (int i = 0; i < 20; ++i) {
      // Differs for each round of the page: form 1 uses 100 to 119. With 20 forms the largest is
      // 1919, well under max=100000, and "v1919" keeps to the pattern and to maxlength.
      const std::string n = std::to_string(f * 100 + i);
      out += "<input name=t" + n + " required pattern=[a-z0-9]+ maxlength=20 value=v" + n + ">";
      out += "<input type=email name=e" + n + " value=user" + n + "@example.com>";
      out += "<input type=url name=u" + n + " value=http://example.com/p/" + n + "?q=1>";
      out += "<input type=number name=n" + n + " min=0 max=100000 step=1 value=" + n + ">";
      // A real leap day on or after min. The values must stay valid, because ValidateAndEncode
      // aborts on any validity bit.
      out += "<input type=date name=d" + n + " min=2000-01-01 value=2020-02-29>";
    }
    out += "</form>";
  }
  return out + "</body>";
}

class Page {
 public:
  explicit Page(int forms) : feeder_(tree_builder_test::FeedOptions{}) {
    // Starts the core if this is its first use, before any markup is fed or URL resolved.
    TheSession();
    MarkupDocState& state = feeder_.State();
    state.SetInsertionHooks(&state.DocumentHooks());
    // Needed before Feed, so that the inputs get their form values as they are created.
    state.SetEnvironment(&environment_);
    feeder_.Feed(tree_builder_test::Wide(FormsText(forms)), false);
    UrlHandle url;
    if (TheSession().Urls().Facade()->GetUrl(&url, u"http://example.com/page.html").IsError()) std::abort();
    state.SetBaseUrl(url);
    if (state.SetCharacterSet("utf-8").IsError()) std::abort();
    document_ = std::make_unique<Document>(feeder_.Root(), &state);
    // The form in the middle of the page.
    int wanted = forms / 2;
    // Next visits the tree in document order, so forms are met in the order they were written.
    for (TreeNode* walk = feeder_.Root(); walk != nullptr; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      // The type test comes first, so wanted drops only at a form. With 2 forms it starts at 1 and
      // picks the second; with 20 it starts at 10 and picks the eleventh.
      if (node->IsType(HTML_ELEMENT_FORM, XML_NS_TYPE_HTML) && wanted-- == 0) {
        form_ = node;
        break;
      }
    }
    if (form_ == nullptr) std::abort();
  }
  // Validates the form, then composes its request.
  void ValidateAndEncode() {
    ValidationRun run{document_.get()};
    ValidityFlags bits = 0;
    // A nonzero bit means a control failed, which the generated values should not allow; timing on
    // would measure a different path.
    if (ValidateForm(&run, &bits, form_, false, nullptr).IsError() || bits != 0) std::abort();
    FormSubmission submission(feeder_.State().GetBaseUrl(), form_, nullptr, -1, -1);
    UrlHandle url;
    Status status;
    submission.GetRequestUrl(&url, document_.get(), &status);
    if (status.IsError() || url.IsEmpty()) std::abort();
  }

 private:
  // Members are destroyed in reverse order: the document goes before the feeder whose tree it
  // points into, and the feeder before the environment its state refers to.
  ValueEnvironment environment_;
  tree_builder_test::TreeFeeder feeder_;
  std::unique_ptr<Document> document_;
  // Belongs to the feeder's tree; the constructor leaves it set or aborts.
  MarkupNode* form_ = nullptr;
};

// The form checked has 100 controls at either size, so the difference between the two rows comes
// from the rest of the page.
void BM_ValidateAndEncodeOneForm(benchmark::State& state) {
  Page page(static_cast<int>(state.range(0)));
  for (auto _ : state) page.ValidateAndEncode();
  state.counters["page_controls"] = static_cast<double>(state.range(0) * 100);
}
BENCHMARK(BM_ValidateAndEncodeOneForm)->Arg(2)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_UrlWithALongDigitHost(benchmark::State& state) {
  TheSession();
  // Both strings are built before the loop, so only the checks are timed. An iteration makes both
  // checks, and the reported time is their sum.
  const std::u16string text = u"http://" + std::u16string(32767, u'1');
  const std::u16string bad = text + u"!";
  for (auto _ : state) {
    benchmark::DoNotOptimize(IsValidUrl(text));
    benchmark::DoNotOptimize(IsValidUrl(bad));
  }
}
BENCHMARK(BM_UrlWithALongDigitHost)->Unit(benchmark::kMillisecond);

// An ordinary address: the expression is compiled once, not per check.
void BM_ShortUrl(benchmark::State& state) {
  // Called for its effect: the core must be running before the first check.
  TheSession();
  for (auto _ : state) benchmark::DoNotOptimize(IsValidUrl(u"http://example.com/p/1?q=1"));
}
BENCHMARK(BM_ShortUrl)->Unit(benchmark::kMicrosecond);

}  // namespace
