// A deck loaded through the document with the navigation's WML session:
// the shown card's elements become its context's handlers, events, timer
// and access rule, the other cards' are dropped; selects take their first
// choice from their variables and keep them; a pick runs its option's task.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_listener.h"
#include "core/base/messages/message_queue.h"
#include "core/base/messages/message_router.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/document/markup_document_xml.h"
#include "core/doctree/hooks/wml_navigation.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/doctree/tests/markup_environment_double.h"
#include "core/doctree/wml/wml_context.h"
#include "core/doctree/wml/wml_session.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/encodings/mime/wbxml_decoder.h"
#include "core/prefs/pref_module.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_module.h"
#include "testing/one_shot_oracle.h"

namespace {

// Null gives an empty string, so a variable that is unset and one that is empty read alike in the
// expectations. Units of 128 and above become '?', so text outside ASCII shows as a mismatch and
// is not cut short.
std::string Ascii(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) out += *text < 128 ? static_cast<char>(*text) : '?';
  return out;
}

// A URL that does not parse is recorded as a failed expectation, and the handle is returned all
// the same, so the calling test runs on.
UrlHandle MakeUrl(std::u16string_view text) {
  UrlHandle url;
  EXPECT_EQ(UrlModule::Current()->Facade()->GetUrl(&url, text), STATUS_OK);
  return url;
}

// A window showing decks: it owns the context and answers for it.
class DeckWindow : public WmlNavigation,
                   public WmlOwner,
                   public WmlSelectState,
                   public MessageListener {
 public:
  // Null until CreateWmlContext has succeeded; the tests read the `context` member directly for
  // the same answer.
  WmlContext* GetWmlContext() override { return context.get(); }
  // `made` is raised before the refusal, so it counts attempts and not contexts. The nothrow new
  // turns a failed allocation into STATUS_NO_MEMORY, which the allocation sweep needs in place of
  // an exception.
  Status CreateWmlContext() override {
    ++made;
    if (refuse_context) return STATUS_NO_MEMORY;
    context.reset(new (std::nothrow) WmlContext(this));
    return context ? STATUS_OK : STATUS_NO_MEMORY;
  }
  // An empty handle is answered as null, the sign that the window has no URL yet.
  const UrlHandle* CurrentUrl() override { return current.IsEmpty() ? nullptr : &current; }
  bool LoadCrossesOrigin() override { return false; }
  Status RaiseErrorStatus(Status status) override {
    ++raised;
    return status;
  }
  void AccessRefused() override { ++refused; }
  void BeginNewContext() override { ++new_contexts; }
  MessageRouter* Router() override { return &router; }
  bool IsCurrentContext(WmlContext*) override { return true; }
  PageDocumentView* CurrentView() override { return nullptr; }
  MarkupDocState* CurrentDocumentState() override { return document_state; }
  Status ResolveAgainstCurrent(std::u16string_view text, UrlHandle* out) override {
    return UrlModule::Current()->Facade()->GetUrlRelative(out, current, text, false);
  }
  // The forms' submission substitutes the href's references, escaped.
  Status BuildGoUrl(MarkupNode* go, UrlHandle* out) override {
    // A go without an href is treated as an empty one, so the substitution gets a real string. The
    // result is taken by its returned length and resolved at once. It goes through `context`, so
    // one must have been made before a go task is asked for its URL.
    const auto* href = reinterpret_cast<const uni_char*>(
        go->GetAttribute(WML_ATTRIBUTE_HREF, ATTR_STRING, 0, XML_NS_INDEX_WML, false));
    const uni_char* text = nullptr;
    const int32_t length =
        context->SubstituteVariables(href ? href : u"", -1, true, nullptr, &text);
    return ResolveAgainstCurrent(std::u16string_view(text, static_cast<size_t>(length)), out);
  }
  // The window listens for the tasks it is sent.
  void HandleMessage(MessageId id, MessageParam, MessageParam) override {
    // Each message leaves its number and a space, so order and repeats can be read back: two
    // pending opens show as "133 133 ".
    posted += std::to_string(id) + " ";
  }
  // A window that has not called this records nothing in `posted`, whatever its tasks send. The
  // tests that compare messages call it before the deck is shown.
  void Listen() {
    for (MessageId id : {MSG_NAV_OPEN_PENDING, MSG_WINDOW_BACK, MSG_WML_REFRESH})
      ASSERT_EQ(router.Subscribe(this, id, 0), STATUS_OK);
  }
  UrlHandle PreviousUrl() override { return previous; }
  // Nothing is loaded: the request is written down as one line, with " user" added when the flag
  // is set. Tests compare the lines, and so also the order of requests.
  Status SetNextLoad(const UrlHandle& url, bool user) override {
    UniString name;
    EXPECT_EQ(url.BuildUniName(URL_STR_NAME, true, &name), STATUS_OK);
    loads += Ascii(name.CStr()) + (user ? " user" : "") + "\n";
    return STATUS_OK;
  }
  // Asking about an option that was not set yet enters it as false, so an unknown option counts as
  // not chosen.
  bool IsSelected(const MarkupNode* option) override { return selected[option]; }
  Status SetSelected(MarkupNode* option, bool on) override {
    selected[option] = on;
    return STATUS_OK;
  }

  UrlHandle current;
  UrlHandle previous;
  bool refuse_context = false;
  int made = 0;
  int raised = 0;
  int refused = 0;
  int new_contexts = 0;
  std::string loads;
  std::string posted;
  // Keyed by node address, so an entry means something only while the deck that owns the option is
  // alive.
  std::map<const MarkupNode*, bool> selected;
  MarkupDocState* document_state = nullptr;
  // Declared before the router, which is built with its address. Members are destroyed in reverse,
  // so the context goes first, then the router, then this queue.
  MessageQueue queue;
  MessageRouter router{&queue};
  // Goes before the router its timer uses.
  std::unique_ptr<WmlContext> context;
};

// Holds one deck and its session at a time. The windows are locals of the tests, and both deck and
// session point to them, so a test calls Drop() before its window leaves scope.
class WmlRegistrationTest : public doctree_test::DoctreeUrlFixture {
 protected:
  // Binary decks name their charset.
  void InstallModulesBelow() override {
    ASSERT_EQ(g_core.InstallModule(PrefModule::SLOT, &prefs_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(CharsetModule::SLOT, &charsets_), STATUS_OK);
    DoctreeUrlFixture::InstallModulesBelow();
  }
  PrefModule prefs_;
  CharsetModule charsets_;
  // The deck loaded as the window at the URL shows it.
  void Show(DeckWindow* window, const char16_t* url, const std::u16string& text,
            MarkupEnvironment* environment = nullptr) {
    // Set before the load, because the fragment of this URL decides which card registers: "#two"
    // shows the second card, no fragment the first.
    window->current = MakeUrl(url);
    // The document tells its window of the tree it drops.
    deck_.reset();
    // Replaced only after the old deck is gone: the document holds a plain pointer to its session,
    // and would otherwise speak to a deleted one while dropping its tree.
    session_ = std::make_unique<WmlSession>(window, window);
    deck_ = std::make_unique<document_test::KindPage>(CONTENT_WML, &maker_);
    deck_->document.SetWmlWindow(session_.get());
    // Handed over before Load, so that it is in place while the deck is being parsed.
    if (environment) deck_->document.State()->SetEnvironment(environment);
    deck_->Load(text, {});
  }
  // Gives the first element with the id in walk order, or null when there is no deck, no tree or
  // no match. Nodes that are not elements are passed over before their id is asked for.
  MarkupNode* ById(const char16_t* id) {
    for (TreeNode* walk = deck_ ? deck_->document.Root() : nullptr; walk; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      const uni_char* value = node->IsElement() ? node->GetIdValue() : nullptr;
      if (value && std::u16string_view(value) == id) return node;
    }
    return nullptr;
  }
  // The ids of the elements the handlers stand for, in order.
  std::string Handlers(WmlContext* context) {
    // The order is part of what is checked. For the first card of DECK the result is "t_back one
    // one_do": the template's do, then the card, which is a handler itself for its ontimer
    // attribute, then the card's do.
    std::string out;
    for (ListItem* item = context->CurrentState()->Handlers()->First(); item; item = item->Next()) {
      const uni_char* id = static_cast<WmlEventHandler*>(item)->Element()->GetIdValue();
      out += (out.empty() ? "" : " ") + Ascii(id);
    }
    return out;
  }
  // Writes the element of each event slot, or "-" for an empty one. As DECK fills them, slot 0 is
  // the timer's event, slot 1 entering forward and slot 2 entering backward, so "- two two_back"
  // is a card with an onenterforward attribute and an onevent for the way back.
  std::string Slots(WmlContext* context) {
    std::string out;
    for (int32_t slot = 0; slot < 3; ++slot) {
      WmlEventHandler* handler = context->CurrentState()->EventSlot(slot);
      out += (slot ? " " : "") +
             (handler ? Ascii(handler->Element()->GetIdValue()) : std::string("-"));
    }
    return out;
  }
  // The deck goes before the window that shows it.
  void Drop() {
    // The document points to the session, so the deck is reset first. A second call finds both
    // pointers empty and does nothing.
    deck_.reset();
    session_.reset();
  }
  // Most tests have dropped their deck by now; this repeats it before the base fixture takes down
  // the modules underneath.
  void TearDown() override {
    Drop();
    DoctreeUrlFixture::TearDown();
  }
  // Each deck is given the address of this maker, so it is declared before `deck_` and outlives
  // it.
  XmlReaderParserMaker maker_;
  std::unique_ptr<WmlSession> session_;
  std::unique_ptr<document_test::KindPage> deck_;
};

// The template's do and the second card's do share the name 'back', and that shared name is what
// makes one override the other; the first card has no such do, so there the template's stays.
// 'OnEnterBackward' is in mixed case on purpose of the match: event types are found whatever their
// case.
const char16_t DECK[] =
    u"<wml><template id='t'><do id='t_back' type='prev' name='back'><prev "
    u"id='t_prev'/></do></template>"
    u"<card id='one' ontimer='late.wml'><timer id='one_timer' value='30'/>"
    u"<do id='one_do' type='accept'><go id='one_go' href='a.wml'/></do></card>"
    u"<card id='two' onenterforward='in.wml' newcontext='true'>"
    u"<onevent id='two_back' type='OnEnterBackward'><go href='b.wml'/></onevent>"
    u"<do id='two_do' type='prev' name='back'><noop id='two_noop'/></do>"
    u"<p><anchor id='two_anchor'>go<go id='two_go' href='c.wml?x=$(x)'/></anchor></p></card></wml>";

TEST_F(WmlRegistrationTest, OnlyTheShownCardRegistersWithTheTemplate) {
  // `handlers` and `slots` are written as Handlers() and Slots() give them. In the second row
  // two_do stands first, where t_back stood in the first row, and not at its own place after
  // two_back.
  struct Row {
    const char16_t* url;
    const char* handlers;
    const char* slots;
    bool timer;
    bool new_context;
  } rows[] = {
      // Without a fragment the first card is shown.
      {u"http://example.com/deck.wml", "t_back one one_do", "one - -", true, false},
      // The fragment names the second: what the first registered goes; its
      // do overrides the template's and its noop hides it.
      {u"http://example.com/deck.wml#two", "two_do two two_back two_anchor", "- two two_back",
       false, true},
      // A fragment naming no card: the first card stays, as it is shown.
      {u"http://example.com/deck.wml#none", "t_back one one_do", "one - -", true, false},
  };
  for (const Row& row : rows) {
    DeckWindow window;
    Show(&window, row.url, DECK);
    ASSERT_NE(window.context, nullptr);
    WmlContext* context = window.context.get();
    EXPECT_EQ(Handlers(context), row.handlers) << Ascii(reinterpret_cast<const uni_char*>(row.url));
    EXPECT_EQ(Slots(context), row.slots) << Ascii(reinterpret_cast<const uni_char*>(row.url));
    // The timer's variable exists only when the shown card had a timer element: card one has, card
    // two has not.
    EXPECT_EQ(context->CurrentState()->TimerVariable() != nullptr, row.timer);
    EXPECT_EQ((context->CurrentState()->Flags() & WML_STATE_NEW_CONTEXT) != 0, row.new_context);
    // One context serves the whole load. Going from the first card to the second drops what was
    // registered but does not ask the window for another context.
    EXPECT_EQ(window.made, 1);
    // The window ends with this pass of the loop, so its deck has to go here and not in TearDown.
    Drop();
  }
  {
    DeckWindow window;
    Show(&window, u"http://example.com/deck.wml#two", DECK);
    WmlContext* context = window.context.get();
    // The card's prev do overrides the template's, whose bindings follow;
    // the noop bound under that name hides both dos.
    EXPECT_EQ(context->FindHandlerOfElement(ById(u"t_prev")),
              context->FindHandlerOfElement(ById(u"two_do")));
    for (const char16_t* id : {u"t_back", u"two_do"})
      EXPECT_TRUE(ById(id)->HasAttribute(ATTR_PRIVATE_WML_HIDDEN_DO, ATTR_GROUP_MARKUP, true));
    // Links read the URL of their task, references escaped.
    ASSERT_NE(context->SetVariable(u"x", u"a b"), nullptr);
    // 'c.wml?x=$(x)' with x set to "a b" gives c.wml?x=a%20b. It is then resolved against
    // deck.wml#two, whose file name and fragment are both replaced.
    EXPECT_EQ(Ascii(session_->ResolveTaskUrlName(ById(u"two_anchor"), false)),
              "http://example.com/c.wml?x=a%20b");
    // A noop leads nowhere, so it has no URL, which is told by null and not by an empty string.
    EXPECT_EQ(session_->ResolveTaskUrlName(ById(u"two_noop"), false), nullptr);
    Drop();
  }
}

// Registering one element: nothing without a navigation or for a node
// that is no element; a context that cannot be made is a shortage; an
// element of the shown card joins its handlers, one of no deck's
// namespace adds nothing.
TEST_F(WmlRegistrationTest, EachElementRegistersOnItsOwn) {
  auto count = [](WmlContext* context) {
    int32_t handlers = 0;
    for (ListItem* item = context->CurrentState()->Handlers()->First(); item; item = item->Next())
      ++handlers;
    return handlers;
  };
  DeckWindow window;
  Show(&window, u"http://example.com/deck.wml", DECK);
  ASSERT_NE(window.context, nullptr);
  WmlContext* context = window.context.get();
  // Taken before the two new elements are appended. The check after the loop against this number
  // therefore also shows that appending alone registers nothing.
  const int32_t shown = count(context);
  MarkupNode* card = ById(u"one");
  ASSERT_NE(card, nullptr);
  // Built by hand and appended after the load, so the parser has not registered them and the rows
  // below can do it one call at a time.
  MarkupNode* added = Element(WML_ELEMENT_DO, XML_NS_INDEX_WML);
  MarkupNode* svg = Element(SVG_ELEMENT_SVG, XML_NS_INDEX_SVG);
  ASSERT_NE(added, nullptr);
  ASSERT_NE(svg, nullptr);
  added->AppendTo(card);
  svg->AppendTo(card);

  struct Row {
    const char* what;
    MarkupNode* node;
    WmlNavigation* navigation;
    bool in_shown_card;  // as while the shown card is being built
    int32_t result;
    int32_t handlers_added;
  };
  const Row rows[] = {
      {"no navigation", added, nullptr, true, 0, 0},
      {"a node that is no element", deck_->document.Root(), &window, true, 0, 0},
      {"a do once the deck is complete", added, &window, false, 0, 0},
      {"a do of the shown card", added, &window, true, 0, 1},
      {"an element of another namespace", svg, &window, true, 0, 0},
  };
  for (const Row& row : rows) {
    // Loading has finished, so the flag that marks the shown card as being built is set by hand
    // for each row. The do in the third and fourth rows is the same node with the same window;
    // this flag alone makes it count 0 or 1.
    context->CurrentState()->SetFlags(WML_STATE_IN_SHOWN_CARD, row.in_shown_card);
    // Compared as a difference, since the rows share one context and the do added by the fourth
    // row is still there in the fifth.
    const int32_t before = count(context);
    EXPECT_EQ(row.node->RegisterWmlElement(row.navigation), row.result) << row.what;
    EXPECT_EQ(count(context) - before, row.handlers_added) << row.what;
  }
  context->CurrentState()->SetFlags(WML_STATE_IN_SHOWN_CARD, false);
  EXPECT_EQ(count(context), shown + 1);
  EXPECT_EQ(window.made, 1);
  // Both nodes are detached so that the deck does not delete them along with its own tree. The
  // context must then forget the do before it is deleted, because its handler points to the
  // element. The svg element registered nothing and needs no such call.
  added->Detach();
  svg->Detach();
  context->OnElementRemoved(added);
  MarkupNode::DeleteSubtree(added);
  MarkupNode::DeleteSubtree(svg);
  Drop();

  // A window that cannot make its context.
  DeckWindow refusing;
  refusing.refuse_context = true;
  MarkupNode* alone = Element(WML_ELEMENT_DO, XML_NS_INDEX_WML);
  ASSERT_NE(alone, nullptr);
  // The int32_t result carries the status value, with 0 for success, so a refused context comes
  // back as the shortage itself. The count below shows that the window was asked once and not
  // again.
  EXPECT_EQ(alone->RegisterWmlElement(&refusing), STATUS_NO_MEMORY.Value());
  EXPECT_EQ(refusing.made, 1);
  MarkupNode::DeleteSubtree(alone);
}

// The context lives on with the window: elements that leave the tree, and
// the whole tree when its document goes, are forgotten.
TEST_F(WmlRegistrationTest, TheContextForgetsRemovedElementsAndTheTreeThatGoes) {
  DeckWindow window;
  Show(&window, u"http://example.com/deck.wml#two", DECK);
  ASSERT_NE(window.context, nullptr);
  WmlContext* context = window.context.get();
  ASSERT_NE(context->FindHandlerOfElement(ById(u"two_go")), nullptr);
  // Only the anchor is named, yet the go inside it must be forgotten too: the context drops the
  // bindings of the whole subtree. The other handlers keep their order.
  deck_->document.NodeRemoved(ById(u"two_anchor"));
  EXPECT_EQ(context->FindHandlerOfElement(ById(u"two_go")), nullptr);
  EXPECT_EQ(context->FindHandlerOfElement(ById(u"two_anchor")), nullptr);
  EXPECT_EQ(Handlers(context), "two_do two two_back");
  // The second card has no timer, so one is set by hand, and the do's handler is put into the
  // timer's slot. That leaves a running-out timer and a task that points into the tree, the two
  // things that matter once the tree goes.
  ASSERT_EQ(context->SetTimer(nullptr, u"5"), 0);
  context->SetEventTask(WML_EVENT_ONTIMER, context->FindHandlerOfElement(ById(u"two_do")));
  deck_.reset();
  // The context itself is still alive here, as the window owns it. What pointed into the tree must
  // be gone: handlers, bindings, slots and the card. The timer's variable stays and is read below.
  EXPECT_EQ(context->CurrentState()->Handlers()->Count(), 0);
  EXPECT_EQ(context->CurrentState()->Bindings()->Count(), 0);
  EXPECT_EQ(Slots(context), "- - -");
  EXPECT_EQ(context->CardElement(), nullptr);
  // A timer that runs out now has nothing of the old tree to run.
  ASSERT_EQ(context->StartTimer(), STATUS_OK);
  // The argument is the time up to which messages count as due. One far ahead makes the timer run
  // out at once without a wait, and the loop ends when the queue has nothing left.
  while (window.queue.DispatchNext(1e12)) {
  }
  EXPECT_EQ(window.loads, "");
  // The timer did run down from 5 to 0, so the empty `loads` above means that its task was gone
  // and not that it failed to fire.
  EXPECT_EQ(Ascii(context->CurrentState()->TimerVariable()->Value()), "0");
  Drop();
}

// What a card's text names is written again when the variables change;
// the card is the document's shown card.
TEST_F(WmlRegistrationTest, ACardsTextFollowsItsVariables) {
  DeckWindow window;
  // The page's first substitution stands for the window's.
  doctree_test::RecordingEnvironment environment;
  Show(&window, u"http://example.com/deck.wml",
       u"<wml><card id='c'><p id='p'>Hello $(name)!</p><p id='q'>plain $(x)</p></card></wml>",
       &environment);
  ASSERT_NE(window.context, nullptr);
  WmlContext* context = window.context.get();
  // Points into the deck, so it can be set only after Show has made the document, and it must not
  // be used once the deck is dropped. Until then the window answers null for its document state.
  window.document_state = deck_->document.State();
  auto text_of = [&](const char16_t* id) {
    uni_char buffer[64] = {};
    ById(id)->GetTextContentInto(buffer, 64);
    return Ascii(buffer);
  };
  ASSERT_EQ(context->CardElement(), ById(u"c"));
  ASSERT_NE(context->SetVariable(u"name", u"Ann"), nullptr);
  ASSERT_EQ(context->RefreshCardText(), STATUS_OK);
  EXPECT_EQ(text_of(u"p"), "Hello Ann!");
  // x was not set, and such a reference is written as nothing: "plain $(x)" leaves "plain " with
  // its blank at the end.
  EXPECT_EQ(text_of(u"q"), "plain ");
  EXPECT_EQ(deck_->document.State()->CurrentCard(), ById(u"c"));
  // Written from the deck's text each time, not from the last result.
  ASSERT_NE(context->SetVariable(u"name", u"Bo"), nullptr);
  // No RefreshCardText call this time: entering the card writes the changed text by itself and
  // clears the mark that variables have changed.
  context->EnterCard();
  EXPECT_EQ(text_of(u"p"), "Hello Bo!");
  EXPECT_FALSE(context->CurrentState()->VariablesChanged());
  // A shortage leaves a text whole, old or new.
  const uint64_t failures = SweepAllocationFailures([&] {
    // Setting the variable can be what runs out of memory. There is then no new value to write,
    // and this pass has nothing to check.
    if (!context->SetVariable(u"name", u"Cy")) return;
    const Status refreshed = context->RefreshCardText();
    EXPECT_TRUE(refreshed == STATUS_OK || refreshed == STATUS_NO_MEMORY);
    const std::string text = text_of(u"p");
    // Both texts are right after a shortage: "Hello Bo!" if nothing was replaced, "Hello Cy!" if
    // this or an earlier pass got through. A mixture or an empty paragraph is what must not
    // appear.
    EXPECT_TRUE(text == "Hello Cy!" || text == "Hello Bo!") << text;
    if (refreshed == STATUS_OK) {
      EXPECT_EQ(text, "Hello Cy!");
    }
  });
  // Without this, a sweep that met no allocation would pass while having tried only the path that
  // succeeds.
  EXPECT_GT(failures, 0u);
  Drop();
}

// Binary decks as a WAP gateway sends them.
class BytesSource : public DataDecoderSource {
 public:
  // Serves bytes already in memory. `front_` divides what the decoder has used from what is left,
  // and everything left is offered at each fetch.
  explicit BytesSource(std::string data) : data_(std::move(data)) {}
  // The whole rest is on hand from the first call, so `more` is false each time. Discard must stay
  // within the count given here, as it moves `front_` without a check of its own.
  size_t FetchMore(bool* more) override {
    *more = false;
    return data_.size() - front_;
  }
  const uint8_t* Data() const noexcept override {
    return reinterpret_cast<const uint8_t*>(data_.data()) + front_;
  }
  void Discard(size_t count) noexcept override { front_ += count; }
  bool IsFinished() const noexcept override { return front_ == data_.size(); }
  bool HasHandler() const noexcept override { return false; }

 private:
  std::string data_;
  size_t front_ = 0;
};

std::u16string DecodeWbxml(std::string bytes) {
  Own<WBXML_Decoder> decoder = CreateWbxmlDecoder();
  EXPECT_NE(decoder, nullptr);
  std::u16string text;
  if (!decoder) return text;
  BytesSource source(std::move(bytes));
  std::vector<uint8_t> out(8192);
  // Ends when the decoder is finished or has failed, or after three reads in a row that gave no
  // bytes and did not report `reached`. That last limit keeps a stalled decoder from holding the
  // test forever.
  for (int idle = 0; idle < 3 && !decoder->IsFinished() && !decoder->HasFailed();) {
    bool reached = false;
    bool more = false;
    const size_t n = decoder->Read(out.data(), out.size(), &source, &reached, &more);
    // Read counts bytes, while the decoder's output is UTF-16 text, hence half as many units: 8192
    // bytes are at most 4096 characters.
    text.append(reinterpret_cast<const char16_t*>(out.data()), n / 2);
    idle = n == 0 && !reached ? idle + 1 : 0;
  }
  EXPECT_EQ(decoder->Failure(), STATUS_OK);
  return text;
}

// "-" for null matches the sign for an empty slot in Slots().
std::string TagOf(const MarkupNode* node) { return node ? Ascii(node->GetTagName()) : "-"; }

// A deck after the WML 1.3 standard's examples, as text and as the binary
// deck Debian's xml2wbxml makes of it: both register the same tasks,
// events, timer, access rule and select variables, and the card's timer,
// a pick, and the go, prev and refresh tasks then behave alike.
TEST_F(WmlRegistrationTest, ABinaryDeckFromXml2wbxmlBehavesAsItsText) {
  // The elements carry no ids, so this test tells handlers apart by tag and name where the others
  // use Handlers().
  const std::string deck =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.3//EN\" "
      "\"http://www.wapforum.org/DTD/wml13.dtd\">\n"
      "<wml><head><access domain=\"example.com\" path=\"/app\"/></head>"
      "<template><do type=\"prev\" name=\"back\"><prev/></do></template>"
      "<card id=\"first\" title=\"First\" ontimer=\"#second\">"
      "<timer name=\"t\" value=\"50\"/>"
      "<onevent type=\"onenterbackward\"><refresh/></onevent>"
      "<do type=\"accept\" label=\"Next\"><go href=\"next.wml\"><setvar name=\"x\" "
      "value=\"1\"/></go></do>"
      "<p>Pick: <select name=\"fruit\" iname=\"fi\" ivalue=\"2\">"
      "<option value=\"a\">A</option><option value=\"b\" "
      "onpick=\"picked.wml\">B</option></select></p>"
      "<p><anchor>Back<prev/></anchor></p></card>"
      "<card id=\"second\"><do type=\"prev\" "
      "name=\"back\"><noop/></do><p>Second</p></card></wml>\n";
  // The converter runs as an outside program, and its file is printed as hex, so that the bytes
  // pass through the text output unchanged. A converter that is absent or fails ends the test here
  // with the oracle's message.
  nimbo_testing::OneShotOracle oracle;
  ASSERT_TRUE(
      oracle.RunPython("import os, subprocess, sys\n"
                       "d = sys.argv[1]\n"
                       "subprocess.run(['xml2wbxml', '-o', os.path.join(d, 'deck.wmlc'),"
                       " os.path.join(d, 'deck.wml')], check=True, capture_output=True)\n"
                       "print(open(os.path.join(d, 'deck.wmlc'), 'rb').read().hex())\n",
                       {{"deck.wml", deck}}))
      << oracle.Error();
  std::string hex = oracle.Output();
  while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) hex.pop_back();
  std::string binary;
  // Two digits make one byte: "6a" becomes 0x6A, or 106. The bound i + 1 leaves out a single digit
  // at the end.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    binary += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  // Guards against an empty or nearly empty file, which would otherwise show up much later as a
  // puzzling difference between the summaries.
  ASSERT_GT(binary.size(), 20u);
  std::u16string from_text;
  // Widened one character at a time, which is right because the deck is plain ASCII.
  for (char c : deck) from_text += static_cast<char16_t>(static_cast<unsigned char>(c));
  const std::u16string from_binary = DecodeWbxml(binary);
  ASSERT_FALSE(from_binary.empty());

  // Loads one form of the deck into a window of its own and writes all that can be observed into
  // one string, so that text and binary can be held against each other with a single comparison.
  auto summary = [&](const std::u16string& text) {
    DeckWindow window;
    window.Listen();
    Show(&window, u"http://wap.example.com/app/deck.wml", text);
    window.previous = MakeUrl(u"http://wap.example.com/app/first.wml");
    std::string out;
    WmlContext* context = window.context.get();
    if (!context) return std::string("no context");
    for (ListItem* item = context->CurrentState()->Handlers()->First(); item; item = item->Next()) {
      auto* handler = static_cast<WmlEventHandler*>(item);
      out += TagOf(handler->Element()) + "(" + Ascii(handler->Name()) + ") ";
    }
    out += "| slots";
    for (int32_t slot = 0; slot < 3; ++slot)
      out += " " + TagOf(context->CurrentState()->EventSlot(slot)
                             ? context->CurrentState()->EventSlot(slot)->Element()
                             : nullptr);
    out += " | timer " + Ascii(context->GetVariable(u"t"));
    out += " | refused " +
           std::to_string((context->CurrentState()->Flags() & WML_STATE_ACCESS_REFUSED) != 0);
    out += " | fi " + Ascii(context->GetVariable(u"fi"));
    // Entered, the card starts its timer, which sends it on when it runs
    // out.
    context->EnterCard();
    out += " | entered " + std::to_string(context->IsCardEntered()) + " timer " +
           std::to_string((context->CurrentState()->Flags() & WML_STATE_TIMER_RUNS) != 0);
    // The same `now` serves to ask for the wait and to dispatch, so the timer becomes due exactly
    // then without any sleeping. A timer value of 50 is expected as 5000 milliseconds, so one unit
    // is a tenth of a second.
    const double now = window.queue.NowMs();
    const auto wait = window.queue.MillisecondsUntilNext(now);
    out += " wait " + std::to_string(wait);
    while (window.queue.DispatchNext(now + wait)) {
    }
    out += " then " + window.loads + window.posted;
    window.loads.clear();
    window.posted.clear();
    // The chosen option's pick runs its task.
    MarkupNode* select = nullptr;
    // The select of a WML deck is looked up as an element of the HTML type, unlike card and do,
    // which have the WML type.
    for (TreeNode* walk = deck_->document.Root(); walk && !select; walk = walk->Next())
      if (static_cast<MarkupNode*>(walk)->IsType(HTML_ELEMENT_SELECT, XML_NS_TYPE_HTML))
        select = static_cast<MarkupNode*>(walk);
    if (select)
      out += " | pick " +
             std::to_string(MarkupNode::RunWmlSelectTask(select, nullptr, session_.get()));
    out += " | fruit " + Ascii(context->GetVariable(u"fruit"));
    // Delivers only what is due by now; a message set for later would stay in the queue.
    while (window.queue.DispatchNext(window.queue.NowMs())) {
    }
    out += " | loads " + window.loads + window.posted;
    // Each task the deck registered runs as when its element is chosen, and
    // the card's timer, once entered, sends it on when it runs out.
    std::vector<WmlEventHandler*> handlers;
    // The handlers are gathered before any of them runs, so the loop below does not rest on the
    // list staying the same while tasks work on the context.
    for (ListItem* item = context->CurrentState()->Handlers()->First(); item; item = item->Next())
      handlers.push_back(static_cast<WmlEventHandler*>(item));
    for (WmlEventHandler* handler : handlers) {
      window.loads.clear();
      window.posted.clear();
      bool not_handled = false;
      // The card's handler stands for its event attributes, so it must be told which event is
      // meant. A handler run without an event and without a task of its own answers `not_handled`,
      // as the option does in the expected text.
      const bool card = handler->Element()->IsType(WML_ELEMENT_CARD, XML_NS_TYPE_WML);
      const Status ran =
          context->RunTask(handler, card ? WML_EVENT_ONTIMER : WML_EVENT_NONE, &not_handled);
      while (window.queue.DispatchNext(window.queue.NowMs())) {
      }
      out += " | " + TagOf(handler->Element()) + " " + std::to_string(ran.Value()) +
             (not_handled ? " unhandled" : "") + " " + window.loads + window.posted;
    }
    Drop();
    return out;
  };
  // The expected text shows which message each task sends: the go tasks 133, the two prev tasks 48
  // and the refresh 143. "fi 2" chooses the second option, so the pick stores fruit as b and loads
  // picked.wml. Access is not refused, as wap.example.com lies under example.com and /app/deck.wml
  // under /app.
  const std::string text_summary = summary(from_text);
  EXPECT_EQ(
      text_summary,
      "do(back) card() onevent() do(accept) option() anchor() | slots card - onevent | timer "
      "50 | refused 0 | "
      "fi 2 | entered 1 timer 1 wait 5000 then http://wap.example.com/app/deck.wml#second\n133 "
      " | pick 0 | fruit b | loads http://wap.example.com/app/picked.wml user\n133 "
      " | do 0 48  | card 0 http://wap.example.com/app/deck.wml#second\n133 "
      " | onevent 0 143  | do 0 http://wap.example.com/app/next.wml\n133 "
      " | option 0 unhandled  | anchor 0 48 ");
  // The binary deck is not compared with a text of its own, so a change of behaviour is entered
  // once, above.
  EXPECT_EQ(summary(from_binary), text_summary);
}

TEST_F(WmlRegistrationTest, AccessIsCheckedAgainstTheShownUrlsHostAndPath) {
  // An attribute that is left out refuses nothing, letters in the domain match in either case, and
  // a path may end in a slash: '/app/' accepts /app/deck.wml as '/app' does.
  struct Row {
    const char16_t* url;
    const char16_t* access;
    bool refused;
  } rows[] = {
      {u"http://example.com/app/deck.wml", u"<access/>", false},
      {u"http://wap.example.com/app/deck.wml", u"<access domain='example.com'/>", false},
      {u"http://wap.example.com/app/deck.wml", u"<access domain='EXAMPLE.com' path='/app'/>",
       false},
      {u"http://example.com/app/deck.wml", u"<access path='/app/'/>", false},
      // By whole labels and whole path segments only.
      {u"http://badexample.com/app/deck.wml", u"<access domain='example.com'/>", true},
      {u"http://example.com/application/deck.wml", u"<access path='/app'/>", true},
      {u"http://example.com/other/deck.wml", u"<access path='/app'/>", true},
      {u"http://example.org/app/deck.wml", u"<access domain='example.com'/>", true},
  };
  for (const Row& row : rows) {
    DeckWindow window;
    Show(
        &window, row.url,
        std::u16string(u"<wml><head>") + row.access + u"</head><card id='c'><p>x</p></card></wml>");
    ASSERT_NE(window.context, nullptr);
    // A refusal is a flag on the state. The context is made and the load goes through either way,
    // so the flag has to be asked for.
    EXPECT_EQ((window.context->CurrentState()->Flags() & WML_STATE_ACCESS_REFUSED) != 0,
              row.refused)
        << Ascii(reinterpret_cast<const uni_char*>(row.url)) << " "
        << Ascii(reinterpret_cast<const uni_char*>(row.access));
    Drop();
  }
}

TEST_F(WmlRegistrationTest, SelectsTakeTheirChoiceFromTheirVariablesAndAPickRunsItsTask) {
  // The first select tries indexes: of '2;9;x', 2 is the second option, 9 lies beyond the three
  // there are and x is no number. The second has no index, so 'tea;milk' is matched against the
  // option values. Its third option gives the pick's task as an onevent child, where the first
  // select uses an attribute.
  const std::u16string deck =
      u"<wml><card id='c'><p>"
      u"<select id='by_index' name='fruit' iname='fi' ivalue='2;9;x'>"
      u"<option id='o1' value='apple'>A</option><option id='o2' value='pear' "
      u"onpick='pick.wml'>P</option>"
      u"<option id='o3' value=''>none</option></select>"
      u"<select id='by_value' name='drink' value='tea;milk' multiple='true'>"
      u"<option id='d1' value='coffee'>C</option><option id='d2' value='tea'>T</option>"
      u"<option id='d3' value='milk'><onevent type='onpick'><go "
      u"href='milk.wml'/></onevent>M</option></select>"
      u"</p></card></wml>";
  DeckWindow window;
  window.Listen();
  Show(&window, u"http://example.com/deck.wml", deck);
  ASSERT_NE(window.context, nullptr);
  WmlContext* context = window.context.get();
  // Chosen by index, the index out of range and the word passed over; by
  // value where no index is given.
  EXPECT_TRUE(window.selected[ById(u"o2")]);
  EXPECT_FALSE(window.selected[ById(u"o1")]);
  EXPECT_TRUE(window.selected[ById(u"d2")]);
  EXPECT_TRUE(window.selected[ById(u"d3")]);
  EXPECT_FALSE(window.selected[ById(u"d1")]);
  // The initial values are the attributes'.
  EXPECT_EQ(Ascii(context->GetVariable(u"fi")), "2;9;x");
  EXPECT_EQ(Ascii(context->GetVariable(u"drink")), "tea;milk");

  // A pick stores what is chosen and runs the chosen option's task.
  window.selected[ById(u"o2")] = false;
  window.selected[ById(u"o3")] = true;
  window.selected[ById(u"o1")] = true;
  // With an option and no select, the select is searched for above the option. Options one and
  // three are chosen, so fi becomes "1;3", counting from 1.
  EXPECT_EQ(MarkupNode::RunWmlSelectTask(nullptr, ById(u"o1"), session_.get()), 0);
  EXPECT_EQ(Ascii(context->GetVariable(u"fi")), "1;3");
  // The empty value is left out.
  EXPECT_EQ(Ascii(context->GetVariable(u"fruit")), "apple");
  // Neither chosen option has an onpick, so the variables are stored and nothing is loaded.
  EXPECT_EQ(window.loads, "");
  window.selected[ById(u"o1")] = false;
  window.selected[ById(u"o2")] = true;
  EXPECT_EQ(MarkupNode::RunWmlSelectTask(ById(u"by_index"), nullptr, session_.get()), 0);
  EXPECT_EQ(window.loads, "http://example.com/pick.wml user\n");
  window.selected[ById(u"d2")] = false;
  // d1 is not chosen itself; it only leads to its select. d3 is still chosen, so it is d3's task
  // that runs, and the variable shrinks from "tea;milk" to "milk".
  EXPECT_EQ(MarkupNode::RunWmlSelectTask(nullptr, ById(u"d1"), session_.get()), 0);
  EXPECT_EQ(window.loads, "http://example.com/pick.wml user\nhttp://example.com/milk.wml user\n");
  EXPECT_EQ(Ascii(context->GetVariable(u"drink")), "milk");
  // The tasks have been asked for, but their messages are still in the queue; they arrive when it
  // is dispatched below, one for each of the two loads.
  EXPECT_EQ(window.posted, "");
  while (window.queue.DispatchNext(1e12)) {
  }
  EXPECT_EQ(window.posted, "133 133 ");
  // No select above the option: nothing.
  EXPECT_EQ(MarkupNode::RunWmlSelectTask(nullptr, ById(u"c"), session_.get()), 0);
  Drop();
}

TEST_F(WmlRegistrationTest, AContextThatCannotBeMadeFailsTheDeck) {
  DeckWindow window;
  window.refuse_context = true;
  Show(&window, u"http://example.com/deck.wml", DECK);
  EXPECT_EQ(window.context, nullptr);
  EXPECT_EQ(deck_->document.Root(), nullptr);
  // A lower bound, as the number of attempts before the load gives up is not what is tested.
  EXPECT_GE(window.made, 1);
  Drop();
}

TEST_F(WmlRegistrationTest, ADeckUnderAllocationFailuresRegistersWholeOrReportsIt) {
  // The window outlives the whole sweep, so its context is reset at the start and end of every
  // pass; each pass then has to make its own.
  DeckWindow window;
  window.current = MakeUrl(u"http://example.com/deck.wml#two");
  const std::u16string text = DECK;
  const uint64_t failures = SweepAllocationFailures([&] {
    window.context.reset();
    {
      // The session is declared before the document and so is destroyed after it. The inner block
      // ends both while the window's context is still there to be told of the tree that goes.
      WmlSession session(&window, nullptr);
      MarkupDocument document(nullptr, nullptr, nullptr, nullptr);
      DocumentLoadInfo info;
      info.content_kind = CONTENT_WML;
      document.SetLoadInfo(info);
      document.SetXmlParserMaker(&maker_);
      document.SetWmlWindow(&session);
      bool needs_more = false;
      document.LoadData(UrlHandle(), text.data(), static_cast<int32_t>(text.size()), &needs_more,
                        false, 0);
      // Only a pass with a tree, a context and no reported shortage is held to the full result,
      // the four handlers of the second card: two_do, two, two_back and two_anchor. A pass that
      // reported a shortage may have registered fewer.
      if (document.Root() && document.OutOfMemoryReports() == 0 && window.context) {
        EXPECT_EQ(window.context->CurrentState()->Handlers()->Count(), 4);
      }
    }
    window.context.reset();
  });
  EXPECT_GT(failures, 0u);
  ExpectAllReturned();
}

}  // namespace
