// Submission requests of parsed forms: the "submit" event, validation and
// its wait for "invalid" handlers, the target, Enter in a field, scripts'
// submits, and forms that replace their values.
#include "core/forms/submit/submit_request.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/language/language_module.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/document/markup_module.h"
#include "core/encodings/charsets/charset_factory.h"
#include "core/forms/field_value.h"
#include "core/forms/tests/shipped_charsets.h"
#include "core/forms/tests/submit_request_document_double.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/prefs/pref_store.h"
#include "core/url/service/url_module.h"

namespace forms_test {
namespace {

// Brings up a core with the modules a submission uses, plus the shipped language texts and charset
// tables. The modules are members, so they are still there when TearDown ends the core.
class SubmitRequestTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // The modules go into their slots before InitCore, which then starts the core with them. The
    // language texts and the charsets need a running core and so come after it.
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &markup_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(LanguageModule::SLOT, &language_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(PrefModule::SLOT, &prefs_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    std::ifstream in(std::string(NIMBO_SOURCE_DIR) + "/data/english.lng", std::ios::binary);
    std::stringstream texts;
    texts << in.rdbuf();
    ASSERT_EQ(language_.Manager()->LoadFromBytes(texts.str().data(), texts.str().size()), STATUS_OK);
    charsets_ = std::make_unique<ShippedCharsets>();
    ASSERT_TRUE(charsets_->Ready());
    SetCharsetConverterFactory(charsets_->Factory());
  }
  void TearDown() override {
    // The converter factory belongs to charsets_, so the global pointer to it is cleared before
    // charsets_ is dropped, and both happen before the core ends.
    SetCharsetConverterFactory(nullptr);
    charsets_.reset();
    CoreFixture::TearDown();
  }
  // A page at http://example.com/dir/page.html.
  std::unique_ptr<ParsedPage> Page(const std::string& markup) {
    auto page = std::make_unique<ParsedPage>(markup);
    UrlHandle url;
    EXPECT_EQ(urls_.Facade()->GetUrl(&url, u"http://example.com/dir/page.html"), STATUS_OK);
    page->State().SetBaseUrl(url);
    EXPECT_EQ(page->State().SetCharacterSet("utf-8"), STATUS_OK);
    return page;
  }
  static MarkupNode* FirstForm(ParsedPage& page) {
    return page.Root()->FindFirstOfType(HTML_ELEMENT_FORM, XML_NS_TYPE_HTML);
  }
  static std::vector<std::string> Urls(const SubmitRequestDocumentDouble& document) {
    std::vector<std::string> out;
    for (const auto& opened : document.opened) out.push_back(opened.url);
    return out;
  }

  ConsoleModule console_;
  UrlModule urls_;
  MarkupModule markup_;
  LanguageModule language_;
  PrefModule prefs_;
  std::unique_ptr<ShippedCharsets> charsets_;
};

TEST_F(SubmitRequestTest, ValidationDecidesWhetherAButtonSubmits) {
  // A text that is too long does not stop the form if that is its only fault: "abc" with maxlength
  // 2 is still sent. With a failed pattern as well, nothing is opened and the console stays empty.
  // A disabled field is neither checked nor sent, which leaves the bare "?" at the end of the
  // address.
  const struct {
    const char* markup;
    const char* opened;  // null: nothing opened
    bool maxlength_message;
  } cases[] = {
      {"<form action=/go><input name=a value=1><input type=submit id=s></form>", "http://example.com/go?a=1", false},
      {"<form action=/go><input name=a required><input type=submit id=s></form>", nullptr, false},
      {"<form action=/go><input name=a maxlength=2 value=abc><input type=submit id=s></form>",
       "http://example.com/go?a=abc", true},
      {"<form action=/go><input name=a maxlength=2 value=abc required pattern=x><input type=submit id=s></form>",
       nullptr, false},
      // A form without validation attributes, disabled invalid controls.
      {"<form action=/go><input name=a required disabled><input type=submit id=s></form>", "http://example.com/go?",
       false},
      {"<form action=/go novalidate><input name=k type=checkbox checked value=v><keygen name=g><input type=submit "
       "id=s></form>",
       "http://example.com/go?k=v", false},
  };
  for (const auto& row : cases) {
    auto page = Page(row.markup);
    SubmitRequestDocumentDouble document(page.get());
    MessageLog messages;
    ASSERT_EQ(SubmitFromButton(&document, FirstForm(*page), page->Id(u"s"), -1, -1), STATUS_OK) << row.markup;
    ASSERT_EQ(document.start_status, STATUS_OK) << row.markup;
    // The event is expected for the rows that open nothing too, because the validation is part of
    // the request, which starts only after the event.
    EXPECT_EQ(document.submit_events, std::vector<std::string>({"form<s"})) << row.markup;
    EXPECT_EQ(Urls(document), row.opened ? std::vector<std::string>{row.opened} : std::vector<std::string>{})
        << row.markup;
    EXPECT_EQ(document.submitted, row.opened ? 1 : 0) << row.markup;
    EXPECT_EQ(document.console.size(), row.maxlength_message ? 1u : 0u) << row.markup;
    if (row.maxlength_message && !document.console.empty()) {
      EXPECT_EQ(document.console[0], MAXLENGTH_ONLY_MESSAGE);
    }
    // Each invalid form shows its one message, a too long text too.
    EXPECT_EQ(messages.shown.size(), row.opened && !row.maxlength_message ? 0u : 1u) << row.markup;
  }
}

TEST_F(SubmitRequestTest, InvalidHandlersDecideAfterTheirTaskHasFinished) {
  for (bool fixed_by_handler : {true, false}) {
    auto page = Page("<form action=/go><input id=a name=a required><input type=submit id=s></form>");
    SubmitRequestDocumentDouble document(page.get());
    // Gives the field an "invalid" handler, and a handler may still change the form. The request
    // can't decide at once and waits for the task to finish.
    document.handlers = {"a"};
    MessageLog messages;
    ASSERT_EQ(SubmitFromButton(&document, FirstForm(*page), page->Id(u"s"), -1, -1), STATUS_OK);
    EXPECT_TRUE(document.opened.empty());
    // The one listener on the task is the waiting request. It keeps the form and its submitter
    // protected for as long as it waits, which is the "+form<s" in the record.
    ASSERT_EQ(document.task.listeners.size(), 1u);
    EXPECT_EQ(document.protections, std::vector<std::string>({"+form<s"}));
    if (fixed_by_handler) {
      MarkupNode* field = page->Id(u"a");
      // The value changes while the request is waiting. That "filled" is sent shows that the field
      // is looked at again after the task, and not judged by its first result.
      ASSERT_EQ(FieldValue::Of(field)->SetText(field, u"filled"), STATUS_OK);
    }
    document.task.Finish();
    EXPECT_EQ(Urls(document), fixed_by_handler ? std::vector<std::string>{"http://example.com/go?a=filled"}
                                               : std::vector<std::string>{});
    // The waiting copy let the objects go when the task dropped it.
    EXPECT_EQ(document.protections, std::vector<std::string>({"+form<s", "-form<s"}));
    // With a handler in place no message is shown, not even in the run where the field stays empty
    // and nothing is submitted.
    EXPECT_TRUE(messages.shown.empty());
  }
}

TEST_F(SubmitRequestTest, AScriptsSubmitNeitherValidatesNorFiresSubmit) {
  auto page = Page("<form action=/go><input name=a required><input type=submit id=s></form>");
  SubmitRequestDocumentDouble document(page.get());
  ScriptTaskDouble script;
  // Both ways open the address, but only the second, which is not direct, adds to hooks_run. That
  // is why the count is 1 while two requests are opened.
  for (bool direct : {true, false}) {
    ASSERT_EQ(SubmitFromScript(&document, FirstForm(*page), &script, direct), STATUS_OK);
  }
  EXPECT_TRUE(document.submit_events.empty());
  EXPECT_EQ(document.hooks_run, 1);
  ASSERT_EQ(document.opened.size(), 2u);
  // The field is required and empty, yet it is sent as "a=": validation would have stopped the
  // request.
  EXPECT_EQ(document.opened[0].url, "http://example.com/go?a=");
  // The page a script submitted stays tied to its task.
  EXPECT_TRUE(document.opened[0].with_task);
}

TEST_F(SubmitRequestTest, EnterSubmitsAFormOfOneFieldOrClicksItsButton) {
  // Without a button, a second text-like field stops Enter from submitting: an email field counts,
  // a password field does not. With a button the number of fields doesn't matter, and the button
  // is clicked instead. In the row with two buttons the plain one without a type is passed over
  // for the image.
  const struct {
    const char* markup;
    std::vector<std::string> submit_events;
    std::vector<std::string> clicks;
  } cases[] = {
      {"<form id=f action=/go><input id=e name=a></form>", {"f<null"}, {}},
      {"<form id=f action=/go><input id=e name=a><input name=b type=email></form>", {}, {}},
      {"<form id=f action=/go><input id=e name=a><input name=p type=password></form>", {"f<null"}, {}},
      {"<form id=f action=/go><input id=e name=a><input name=b><input type=submit id=s></form>", {}, {"s"}},
      {"<form id=f action=/go><input id=e name=a><button id=b>x</button><input type=image id=i></form>", {}, {"i"}},
      // A disabled default button is passed over for the field count.
      {"<form id=f action=/go><input id=e name=a><input type=submit id=s disabled></form>", {"f<null"}, {}},
      {"<input id=e name=a>", {}, {}},
  };
  for (const auto& row : cases) {
    auto page = Page(row.markup);
    SubmitRequestDocumentDouble document(page.get());
    // The 0x40 is there to be found again: the input flags of the Enter key have to reach the task
    // made for the submission.
    ASSERT_EQ(SubmitImplicitly(&document, page->Id(u"e"), 0x40), STATUS_OK) << row.markup;
    EXPECT_EQ(document.submit_events, row.submit_events) << row.markup;
    EXPECT_EQ(document.clicks, row.clicks) << row.markup;
    // Only the rows that fire the event directly make a task and open an address. In the others
    // the click is merely recorded, so nothing follows from it.
    if (!row.submit_events.empty()) {
      EXPECT_EQ(document.tasks_made, 1) << row.markup;
      EXPECT_EQ(document.task.input_flags, 0x40) << row.markup;
      EXPECT_EQ(document.opened.size(), 1u) << row.markup;
    }
  }
}

TEST_F(SubmitRequestTest, TheTargetIsTheSubmittersThenTheFormsThenTheBases) {
  // An empty target counts as none, so target="" on the button falls back to the form's "f". A
  // base element counts only if it stands before the form: the last row has one after it and gets
  // no target.
  const struct {
    const char* markup;
    const char* target;
  } cases[] = {
      {"<base target=b><form action=/go target=f><input type=submit id=s target=s></form>", "s"},
      {"<base target=b><form action=/go target=f><input type=submit id=s target=\"\"></form>", "f"},
      {"<base target=b><form action=/go><input type=submit id=s></form>", "b"},
      {"<form action=/go><input type=submit id=s></form><base target=after>", "(none)"},
  };
  for (const auto& row : cases) {
    auto page = Page(row.markup);
    SubmitRequestDocumentDouble document(page.get());
    // All eight bits are set, so that the check further down shows which of them get through to
    // the opened address.
    document.load_flags = 0xFF;
    ASSERT_EQ(SubmitFromButton(&document, FirstForm(*page), page->Id(u"s"), -1, -1), STATUS_OK);
    ASSERT_EQ(document.opened.size(), 1u) << row.markup;
    EXPECT_EQ(document.opened[0].target, row.target) << row.markup;
    EXPECT_EQ(document.opened[0].load_flags, SUBMIT_LOAD_FLAGS_MASK);
    EXPECT_FALSE(document.opened[0].with_task);
  }
}

TEST_F(SubmitRequestTest, RefusalsAndCancelsSubmitNothing) {
  auto page = Page("<form action=/go><input name=a value=1><input type=submit id=s></form>");
  MarkupNode* form = FirstForm(*page);
  {
    SubmitRequestDocumentDouble document(page.get());
    document.may_start_event = false;
    ASSERT_EQ(SubmitFromButton(&document, form, page->Id(u"s"), -1, -1), STATUS_OK);
    EXPECT_TRUE(document.submit_events.empty());
  }
  {
    SubmitRequestDocumentDouble document(page.get());
    document.refuse_submission = true;
    // Started directly, without the event, because the double would turn STATUS_ERROR into
    // STATUS_OK on the way back. The refusal comes before the task is recorded, so that count
    // stays 0.
    SubmitRequest request(&document, form, nullptr, -1, -1, nullptr, false, 0);
    EXPECT_EQ(request.Start(), STATUS_ERROR);
    EXPECT_EQ(document.recorded_tasks, 0);
  }
  {
    SubmitRequestDocumentDouble document(page.get());
    document.cancel_submit = true;
    ASSERT_EQ(SubmitFromButton(&document, form, page->Id(u"s"), -1, -1), STATUS_OK);
    EXPECT_TRUE(document.opened.empty());
  }
  {
    // A WML input that fails its mask stops the request.
    SubmitRequestDocumentDouble document(page.get());
    document.wml_context = true;
    document.wml_inputs_pass = false;
    SubmitRequest request(&document, form, nullptr, -1, -1, nullptr, false, 0);
    // A failed mask is an ordinary outcome and not an error: Start returns STATUS_OK, and only the
    // empty records show that nothing was sent.
    EXPECT_EQ(request.Start(), STATUS_OK);
    EXPECT_TRUE(document.opened.empty());
    EXPECT_EQ(document.submitted, 0);
  }
}

TEST_F(SubmitRequestTest, ValuesAreReplacedOnlyFromTheSameOriginOrData) {
  // Another port or another scheme makes another origin, even on the same host. The data: address
  // doesn't match the double's origin prefix either, so it is let through by its scheme alone.
  const struct {
    const char* action;
    bool loaded;
  } cases[] = {
      {"/values", true},
      {"http://example.com/values", true},
      {"http://example.com:8080/values", false},
      {"https://example.com/values", false},
      {"http://other.example/values", false},
      {"data:text/xml,<x/>", true},
  };
  for (const auto& row : cases) {
    auto page = Page(std::string("<form replace=values action=\"") + row.action +
                     "\"><input name=a value=1><input type=submit id=s></form>");
    SubmitRequestDocumentDouble document(page.get());
    // Reports the values as already there, so they are applied within the same call and the test
    // need not play a later load.
    document.seed_loaded_already = true;
    ASSERT_EQ(SubmitFromButton(&document, FirstForm(*page), page->Id(u"s"), -1, -1), STATUS_OK) << row.action;
    EXPECT_TRUE(document.opened.empty()) << row.action;
    EXPECT_EQ(document.seed_loads.size(), row.loaded ? 1u : 0u) << row.action;
    EXPECT_EQ(document.applied.size(), row.loaded ? 1u : 0u) << row.action;
    if (row.loaded) continue;
    ASSERT_EQ(document.console.size(), 1u) << row.action;
    const std::u16string& message = document.console[0];
    // The message has to begin with the fixed text and also contain the refused address, so both
    // parts are looked for.
    EXPECT_EQ(message.rfind(OTHER_DOMAIN_VALUES_MESSAGE, 0), 0u) << row.action;
    EXPECT_NE(message.find(u"/values"), std::u16string::npos) << row.action;
  }
}

TEST_F(SubmitRequestTest, OutOfMemoryFailsTheStartWhole) {
  auto page = Page("<form action=/go><input name=a value=1><input name=b type=email value=a@b></form>");
  SubmitRequestDocumentDouble document(page.get());
  // Recording is switched off because the double's own allocations would otherwise be part of the
  // sweep.
  document.recording = false;
  MarkupNode* form = FirstForm(*page);
  const uint64_t runs = SweepAllocationFailures([&] {
    // Each run makes a new request on the same form, so a run that failed must not leave the form
    // in a state that spoils the next one.
    SubmitRequest request(&document, form, nullptr, -1, -1, nullptr, false, 0);
    const Status status = request.Start();
    if (status != STATUS_OK) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
    }
  });
  EXPECT_GT(runs, 0u);
}

// A global, because the callback installed below is a lambda without captures and can't reach a
// local of the test.
int g_rechecks = 0;

TEST_F(SubmitRequestTest, TheOfflineSwitchTurnsThePreferenceAndRechecksTheWindows) {
  g_rechecks = 0;
  InstallPendingLoadsRecheck([]() -> Status {
    ++g_rechecks;
    return STATUS_OK;
  });
  PrefGroup* network = prefs_.Store()->Group(PREF_GROUP_NETWORK);
  ASSERT_NE(network, nullptr);
  const int32_t offline_mode = network->FindInt("User Prefs", "Offline Mode");
  // With false the call only answers and changes nothing, so no recheck follows. With true it
  // turns the preference over, which then reads 1, and has the windows rechecked once.
  EXPECT_EQ(ToggleOfflineMode(false), Status(2));
  EXPECT_EQ(g_rechecks, 0);
  EXPECT_EQ(ToggleOfflineMode(true), Status(3));
  EXPECT_EQ(network->GetInt(offline_mode, nullptr), 1);
  EXPECT_EQ(g_rechecks, 1);
  // The preference is on at this point. With false the call again only reports, and with true it
  // switches back to 0, which makes the second recheck.
  EXPECT_TRUE(IsOfflineModeAfterToggle(false));
  EXPECT_FALSE(IsOfflineModeAfterToggle(true));
  EXPECT_EQ(network->GetInt(offline_mode, nullptr), 0);
  EXPECT_EQ(g_rechecks, 2);
  // Takes the callback out again, so that a toggle in a later test doesn't reach this one's
  // counter.
  InstallPendingLoadsRecheck(nullptr);
}

}  // namespace
}  // namespace forms_test
