// URL messages in the order the input codes them, for pages whose text the
// input writes as it goes, into a window's navigation manager: the load
// phase stays one of its eight values, the history keeps its positions in
// order with the current entry among them, and every page belongs to
// exactly one entry that owns it.
#include <cstdint>
#include <map>
#include <string>

#include "core/base/console/console_module.h"
#include "core/base/messages/message_ids.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/doctree/document/markup_module.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/encodings/mime/charset_data_decoder.h"
#include "core/pages/document/page_document.h"
#include "core/pages/navigation/history_entry.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/recording_window_control.h"
#include "core/url/pages/generated_text.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/page_fuzz.h"

namespace {

// Error codes for the load error message, picked by the byte after the operation: a byte of 8
// gives 8 % 6 = 2 and so 33049.
constexpr int32_t ERRORS[] = {20003, 32871, 33049, 33366, 10000, 32901};

// Runs core slices until one reports nonzero or handles nothing. The limit of 200 ends the loop
// even when handling one message keeps posting another.
void RunDue() {
  bool handled = false;
  for (int i = 0; i < 200 && g_core.RunSlice(&handled) == 0 && handled; ++i) {
  }
}

// Checks the phase, then walks the entries once, gathering the count, the order of positions and,
// for each document, how many entries use it and how many own it.
void CheckHistory(const NavigationManager& manager) {
  const int32_t phase = manager.GetLoadPhase();
  fuzz::Check(phase >= LOAD_PHASE_IDLE && phase <= LOAD_PHASE_RESTARTED);
  int32_t count = 0;
  // With no current entry there is nothing to find, so the search counts as done from the start.
  bool current_seen = manager.GetCurrentEntry() == nullptr;
  int32_t last = INT32_MIN;
  std::map<BaseDocument*, int> owners;
  std::map<BaseDocument*, int> users;
  for (HistoryEntry* e = manager.FirstEntry(); e; e = e->NextEntry()) {
    ++count;
    // Neighbours may share a position: 1, 1, 2 passes and 2, 1 does not.
    fuzz::Check(e->GetPosition() >= last);
    last = e->GetPosition();
    if (e == manager.GetCurrentEntry()) current_seen = true;
    if (e->GetDocument()) {
      ++users[e->GetDocument()];
      if (e->OwnsDocument()) ++owners[e->GetDocument()];
    }
  }
  fuzz::Check(current_seen);
  fuzz::Check(count == manager.GetEntryCount());
  // `owners[document]` creates a zero for a document no entry owns, so that case fails as well as
  // two owners. Two entries sharing one document pass when exactly one of them owns it.
  for (const auto& [document, n] : users) fuzz::Check(owners[document] == 1);
}

void Run(const uint8_t* data, size_t size) {
  RecordingWindowControl control;
  BrowserWindow window(1, nullptr, &control);
  fuzz::Check(RecoveryFrame::Run([&] { window.Construct(); }).IsOk());
  window.ApplyWindowType(0);
  NavigationManager* manager = window.GetNavigationManager();
  UrlFacade* facade = UrlModule::Current()->Facade();
  UrlHandle url;
  int serial = 0;
  // Moves `url` on to a page not used before in this run and marks it as loading, the state in
  // which the steps below may write its text. Every third name carries a fragment, so the third
  // page is 3.html#part.
  auto fresh = [&] {
    std::string name = "http://fuzz.test/" + std::to_string(++serial) + ".html";
    if (serial % 3 == 0) name += "#part";
    fuzz::Check(facade->GetUrlNarrow(&url, name.c_str()).IsOk());
    fuzz::Check(url.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADING).IsOk());
  };
  fresh();
  // Captures `url` by reference, so after `fresh` the id is that of the new page.
  const auto id = [&] { return reinterpret_cast<MessageParam>(url.Record()); };

  for (size_t i = 0; i < size; ++i) {
    const uint8_t op = data[i];
    // The argument is only looked at, not consumed: the next turn uses the same byte as its
    // operation. Bytes 2, 7 run operation 2 with argument 7, then operation 7 with argument 0, the
    // value used after the last byte.
    const uint8_t arg = i + 1 < size ? data[i + 1] : 0;
    switch (op % 9) {
      case 0:  // the manager starts loading the URL
        manager->SetLoadingUrl(url);
        // Only an idle manager is moved to the started phase; a load already under way keeps the
        // phase it has.
        if (manager->GetLoadPhase() == LOAD_PHASE_IDLE) manager->SetLoadPhase(LOAD_PHASE_STARTED);
        break;
      case 1:
        (void)manager->HandleUrlMessage(MSG_URL_HEADERS_READY, id(), arg & 1);
        break;
      case 2:
        // Text is added only while the page is loading, but the message goes out in any state, so
        // the manager also meets data messages for pages that have finished or failed.
        if (url.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADING)
          (void)AppendGeneratedTextNarrow(url, GENERATED_RAW,
                                          std::string("<p>text ") + std::to_string(arg) + " </p>");
        (void)manager->HandleUrlMessage(MSG_URL_DATA_ARRIVED, id(), 0);
        break;
      case 3:
        if (url.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADING) (void)FinishGeneratedData(url);
        (void)manager->HandleUrlMessage(MSG_URL_LOADED, id(), 0);
        break;
      case 4:
        (void)manager->HandleUrlMessage(MSG_URL_RESTART, id(), arg & 1);
        break;
      case 5:
        (void)manager->HandleUrlMessage(MSG_URL_NOT_MODIFIED, id(), 0);
        break;
      case 6:
        if (url.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADING) {
          (void)url.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_FAILED);
        }
        (void)manager->HandleUrlMessage(MSG_URL_LOAD_ERROR, id(), ERRORS[arg % std::size(ERRORS)]);
        break;
      case 7:  // the next URL
        fresh();
        // With an even argument the page changes without a word to the manager, so later messages
        // may name a page it was never told to load.
        if (arg & 1) (void)manager->HandleUrlMessage(MSG_URL_MOVED, id(), 0);
        break;
      case 8:
        if (arg & 1)
          window.HistoryBack();
        else
          window.HistoryForward();
        break;
    }
    // Whatever the step posted is handled before the check, so the history is judged after the
    // work has settled, or after the slice limit.
    RunDue();
    CheckHistory(*manager);
  }
  // Ends any load still open and runs the resulting messages while the window and its control,
  // both locals, still exist.
  manager->StopLoading(false, false, 0);
  RunDue();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::RunInPageCore(&Run, data, size);
  return 0;
}
