// Byte-coded listener calls to a recording host: texts of any UTF-16 (lone
// surrogates, empty, long) in blocks of exactly their length, extreme
// integers for state values, angles and ids, answers with made-up ids. Each
// message may set only the words its code names, every text word must end
// within its own block, and every request is answered once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "core/base/messages/message_queue.h"
#include "core/base/messages/message_router.h"
#include "core/url/auth/url_questions.h"
#include "embed/druv_embedding_module.h"
#include "embed/druv_instance.h"
#include "embed/druv_instance_setup.h"
#include "embed/listeners/druv_edge_point_helper.h"
#include "embed/listeners/druv_host_text_listener.h"
#include "embed/listeners/druv_instance_listeners.h"
#include "embed/listeners/druv_window_dialogs.h"
#include "embed/listeners/druv_loading_listener.h"
#include "embed/listeners/druv_state_listener.h"
#include "embed/listeners/druv_ui_listener.h"
#include "embed/listeners/host_code_table.h"
#include "embed/tests/null_instance_setup.h"
#include "embed/window_control/embedded_window_control.h"

namespace {

// Aborts on a second answer. Taking the length walks the text to its terminator, so a missing
// terminator or a freed block is noticed under ASan; null is accepted as an answer.
class TextReply final : public WindowTextReply {
 public:
  void OnTextAnswered(const uni_char* text) override {
    if (answered) std::abort();
    answered = true;
    if (text) static_cast<void>(std::u16string_view(text).size());
  }
  bool answered = false;
};

class Requester final : public NativeEditRequester {
 public:
  void OnEditText(const uni_char*) override {}
  void OnEditComposition(const uni_char*, int32_t, int32_t) override {}
};

class Reply final : public WindowQuestionReply {
 public:
  void OnQuestionAnswered(int32_t) override {
    if (answered) std::abort();  // a second answer
    answered = true;
  }
  bool answered = false;
};

// The unread rest of the input. Once empty it yields zeros, so a step whose arguments are cut off
// still completes.
struct Input {
  const uint8_t* data;
  size_t size;
  uint8_t Byte() {
    if (!size) return 0;
    --size;
    return *data++;
  }
  // High byte first, so 80 00 00 00 gives INT32_MIN; the whole range of the type can be reached.
  int32_t Int() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | Byte();
    return static_cast<int32_t>(value);
  }
};

// A text of the input's units in a block of exactly that many, so a read
// past its end is seen; a terminated copy for the calls that take one.
struct Text {
  explicit Text(Input* in) {
    length = in->Byte();
    if (length == 255) length = 4000;  // long texts too
    // An empty text still gets a block of one unit, so its view has a real address with length 0.
    units = std::make_unique<char16_t[]>(length ? length : 1);
    // make_unique zeroes the array, so the extra last unit is the terminator. The units themselves
    // may be zero too, which ends this copy early for a callee that looks for the terminator.
    terminated = std::make_unique<char16_t[]>(length + 1);
    for (size_t i = 0; i < length; ++i) {
      const uint8_t high = in->Byte();
      const uint8_t low = in->Byte();
      units[i] = static_cast<char16_t>(high << 8 | low);
      terminated[i] = units[i];
    }
  }
  std::u16string_view View() const { return std::u16string_view(units.get(), length); }
  size_t length;
  std::unique_ptr<char16_t[]> units;
  std::unique_ptr<char16_t[]> terminated;
};

// Shared between the fuzz loop and Host: the loop sets what Host returns, and Host records the
// latest request id and the function that answers it, for the loop to use in case 12.
int32_t g_answer = 0;
intptr_t g_last_id = 0;
DruvAnswerFunction g_answer_function = nullptr;

// Stands for the embedding program. It aborts on a code the table does not know, on a message for
// a code that has none, and on a nonzero word the code does not name: with named_words 5, only
// words 0 and 2 may be set.
int32_t Host(void*, void*, int32_t code, DruvHostMessage* message) {
  const HostCodeWords* row = FindHostCodeWords(code);
  if (!row) std::abort();
  if (!message) return g_answer;
  if (!row->has_message) std::abort();
  for (int i = 0; i < DruvHostMessage::WORD_COUNT; ++i) {
    if (!(row->named_words & (1u << i)) && message->words[i] != 0) std::abort();
  }
  if (code == 31 || code == 26) {
    // The id sits in word 8 for code 31 and in word 0 for code 26. Only code 31 carries the answer
    // function, so a code 26 request leaves the earlier function in place.
    g_last_id = message->words[code == 31 ? 8 : 0];
    if (code == 31) g_answer_function = reinterpret_cast<DruvAnswerFunction>(message->words[9]);
    // Its texts are read to their ends, where ASan sees any overrun.
    static constexpr int DIALOG_TEXTS[] = {2, 3, 4, 5};
    static constexpr int FORM_TEXTS[] = {1};
    const int* first = code == 31 ? DIALOG_TEXTS : FORM_TEXTS;
    const int* last = code == 31 ? std::end(DIALOG_TEXTS) : std::end(FORM_TEXTS);
    for (const int* word = first; word != last; ++word) {
      const int i = *word;
      // An absent text is a null word here and is passed over.
      if (message->words[i]) static_cast<void>(std::strlen(reinterpret_cast<const char*>(message->words[i])));
    }
  }
  if (code == 6 || code == 12 || code == 19 || code == 20 || code == 21 || code == 48 || code == 61 ||
      code == 65 || code == 66) {
    // There is no null test for these codes: their listeners must put a text in word 0.
    static_cast<void>(std::strlen(reinterpret_cast<const char*>(message->words[0])));
  }
  return g_answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  NullInstanceSetup setup;
  auto instance = std::make_unique<DruvInstance>(&Host, &setup);
  DruvEmbeddingModule::Get().instance = instance.get();
  MessageQueue queue;
  MessageRouter router(&queue);
  int tag = 0;
  // The window is only an opaque handle, so the address of a local will do.
  void* window = &tag;
  {
    // The inner block makes the control and the listeners go before the instance they point to.
    EmbeddedWindowControl control;
    DruvLoadingListener loading(instance.get(), window, &control);
    DruvUiListener ui(instance.get(), window, &control);
    DruvStateListener state(instance.get(), window);
    DruvHostTextListener host_text(instance.get(), window);
    DruvEdgePointHelper edges(instance.get(), window, nullptr);
    DruvContextMenuListener menu(instance.get(), window);
    DruvFileChooserListener chooser(instance.get(), window, &control);
    NativeEditBridge bridge(instance.get());
    Requester requester;
    // Events given to the control reach these two listeners; other cases below call a listener
    // directly.
    control.SetListener1(&loading);
    control.SetListener2(&ui);
    // Each reply object serves one question. When all 16 are used, further questions are skipped
    // and read no arguments.
    Reply replies[16];
    int next_reply = 0;
    TextReply text_replies[16];
    int next_text_reply = 0;
    while (in.size) {
      // Chosen anew for each step, so the host's return value varies between 0 and 1 along a run.
      g_answer = in.Byte() & 1;
      switch (in.Byte() % 22) {
        // The temporary Text lives until the call returns and is then freed, so a listener that
        // kept the view would later read freed memory.
        case 0: control.OnUrlChanged(Text(&in).View()); break;
        case 1: control.OnLoadingStarted(); break;
        case 2: loading.OnProgress(); break;
        case 3: control.OnLoadingEnded(in.Int()); break;
        // The text is built in a statement of its own, which fixes that it is read before the
        // number.
        case 4: { Text url(&in); loading.OnUrlHandedOut(in.Int(), url.View()); break; }
        case 5: control.OfferUrl(Text(&in).View()); break;
        case 6: {
          Text a(&in), b(&in), c(&in);
          // Ownership of the question passes to the listener, and the router is where its answer
          // is sent.
          ui.AskUserName(a.View(), b.View(), c.View(), MakeOwn<UrlQuestion>(&router, MSG_URL_USERNAME_ANSWER, 1));
          break;
        }
        case 7: {
          Text a(&in), b(&in);
          ui.AskRedirect(a.View(), b.View(), MakeOwn<UrlQuestion>(&router, MSG_URL_REDIRECT_ANSWER, 1));
          break;
        }
        case 8:
          if (next_reply < 16) static_cast<void>(control.AskQuestion(Text(&in).View(), &replies[next_reply++]));
          break;
        case 9: { int32_t method = in.Int(); state.OnStateValue(method, in.Int()); break; }
        case 10: { UniString out; static_cast<void>(host_text.QueryText(Text(&in).View(), &out)); break; }
        case 11: {
          int32_t angle = in.Int();
          const int32_t py = in.Int();
          const int32_t px = in.Int();
          edges.SendClampedPoint(angle, px, py);
          break;
        }
        case 12: {
          // The last id, a neighbour, or any word at all.
          intptr_t id = g_last_id + static_cast<int8_t>(in.Byte() % 3 - 1);
          if (in.Byte() & 1) id = in.Int();
          // There is nothing to call until a code 31 message has brought the function.
          if (g_answer_function) g_answer_function(reinterpret_cast<void*>(id), in.Int(), nullptr);
          break;
        }
        case 13: { Text a(&in), b(&in); host_text.TextPair(a.View(), b.View()); break; }
        case 14: ui.OnMailLink(Text(&in).View()); break;
        case 15: {
          Text a(&in), b(&in);
          // The largest value is 0xFFFFFFFF << 31, or 2^63 - 2^31, which still fits in int64_t, so
          // the negation below cannot overflow.
          const int64_t length = static_cast<int64_t>(static_cast<uint32_t>(in.Int())) << (in.Byte() % 32);
          const bool has_handler = in.Byte() & 1;
          const bool negative = in.Byte() & 1;
          ui.OnDownloadDecision(a.View(), b.View(), "text/plain", negative ? -length : length,
                                has_handler);
          break;
        }
        case 16:
          if (next_text_reply < 16) {
            Text a(&in), b(&in), c(&in);
            ui.ScriptPrompt(a.View(), b.View(), c.View(), &text_replies[next_text_reply++]);
          }
          break;
        case 17:
          if (next_reply < 16) {
            // Both texts are read before the choice, though the insecure form uses just the first.
            Text a(&in), b(&in);
            if (in.Byte() & 1) ui.ScriptConfirm(a.View(), b.View(), &replies[next_reply++]);
            else ui.AskInsecureForm(a.View(), &replies[next_reply++]);
          }
          break;
        case 18: {
          Text a(&in), b(&in), c(&in);
          const int32_t x = in.Int();
          const bool no_link = in.Byte() & 1;
          const auto flags = static_cast<uint32_t>(in.Int());
          const int32_t y = in.Int();
          // The link and the last text can each be null, the latter when it is empty, so the menu
          // meets absent texts as well as present ones.
          menu.ShowMenu(x, y, flags, no_link ? nullptr : a.terminated.get(), nullptr,
                        b.length ? b.terminated.get() : nullptr);
          break;
        }
        case 19:
          if (next_text_reply < 16) {
            const bool multiple = in.Byte() & 1;
            chooser.ChooseFile(Text(&in).View(), multiple, &text_replies[next_text_reply++]);
          }
          break;
        case 20: {
          DruvNativeEditRequest request;
          request.requester = &requester;
          // This text is freed at the end of the step, while the edit may go on into later ones;
          // the view in the request is good only until then.
          Text a(&in);
          request.text = a.View();
          request.max_length = in.Int();
          if (!bridge.Begin(window, request)) {
            const int32_t height = in.Int();
            const int32_t width = in.Int();
            const int32_t y = in.Int();
            const int32_t x = in.Int();
            bridge.Move(x, y, width, height);
          }
          break;
        }
        default:
          if (in.Byte() & 1) bridge.End(in.Byte() & 1);
          else bridge.AnswerText(in.Byte() & 1 ? window : nullptr, u"x");
          break;
      }
    }
    // Must come before the checks, which count on it to settle the questions still open, and
    // before the reply arrays go out of scope, since pending questions point into them.
    control.Detach();
    for (int i = 0; i < next_reply; ++i) {
      if (!replies[i].answered) std::abort();  // every question got its one answer
    }
    for (int i = 0; i < next_text_reply; ++i) {
      if (!text_replies[i].answered) std::abort();
    }
  }
  instance.reset();
  DruvEmbeddingModule::Get().instance = nullptr;
  // The next input runs in the same process, so an id or function left from this instance must not
  // be used there.
  g_last_id = 0;
  g_answer_function = nullptr;
  // Handles the messages still queued while the router and queue exist.
  while (queue.DispatchNext(1e12)) {
  }
  return 0;
}
