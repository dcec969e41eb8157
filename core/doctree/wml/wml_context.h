// WmlContext: the state a WML deck keeps across cards in one window: the
// variables, the variables the running task's setvar children give the
// next card, and the substitution of $name, $(name) and $(name:conversion)
// references into attribute values and text. One context per window,
// shared by the decks that follow in it.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/messages/message_listener.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_char.h"
#include "core/doctree/names/markup_names.h"
#include "core/url/resource/url_handle.h"

class MarkupNode;
class MarkupDocState;
class MessageRouter;
class PageDocumentView;
class WmlContext;

// Turns a value into the bytes of the document's charset for escaping.

class WmlCharsetEncoder {
 public:
  virtual ~WmlCharsetEncoder();
  // STATUS_NO_MEMORY.
  virtual Status Encode(std::u16string_view text, ByteString* out) = 0;
};

// One variable; an absent name or value is the empty text.
class WmlVariable : public ListItem {
 public:
  // STATUS_NO_MEMORY leaves *out null.
  static Status Make(Own<WmlVariable>* out, std::u16string_view name,
                     std::u16string_view value) noexcept;
  const uni_char* Name() const noexcept { return name_.get(); }
  const uni_char* Value() const noexcept { return value_.get(); }
  int32_t NameLength() const noexcept { return name_length_; }
  // STATUS_NO_MEMORY keeps the old value.
  Status SetValue(std::u16string_view value) noexcept;

 private:
  Own<uni_char[]> name_;
  Own<uni_char[]> value_;
  int32_t name_length_ = 0;
};

// Which options of a select are chosen: the forms keep that.
class WmlSelectState {
 public:
  virtual ~WmlSelectState();
  virtual bool IsSelected(const MarkupNode* option) = 0;
  // STATUS_NO_MEMORY.
  virtual Status SetSelected(MarkupNode* option, bool selected) = 0;
};

// A do or onevent element of a card, or another element that carries a
// task. The element is not owned: removing it from the tree forgets it.
class WmlEventHandler : public ListItem {
 public:
  explicit WmlEventHandler(MarkupNode* element) noexcept : element_(element) {}
  MarkupNode* Element() const noexcept { return element_; }
  // The WML name, else the HTML name, else a do's type; null for none.
  const uni_char* Name() const noexcept;
  // The record's copy while a state is being copied.
  WmlEventHandler* Copy() const noexcept { return copy_; }
  void SetCopy(WmlEventHandler* copy) noexcept { copy_ = copy; }

 private:
  MarkupNode* element_;
  WmlEventHandler* copy_ = nullptr;
};

// One element that carries or holds a handler's task: its go, prev,
// refresh or noop child, or the handler's own element.
class WmlTaskBinding : public ListItem {
 public:
  WmlTaskBinding(WmlEventHandler* handler, MarkupNode* element) noexcept
      : handler_(handler), element_(element) {}
  WmlEventHandler* Handler() const noexcept { return handler_; }
  void SetHandler(WmlEventHandler* handler) noexcept { handler_ = handler; }
  MarkupNode* Element() const noexcept { return element_; }

 private:
  WmlEventHandler* handler_;
  MarkupNode* element_;
};

// A task the user started with a key.
inline constexpr int32_t WML_EVENT_USER_KEY = 132;

// State bits of a card.
inline constexpr uint32_t WML_STATE_ACCESS_REFUSED = 0x2;
inline constexpr uint32_t WML_STATE_BY_GO = 0x4;
inline constexpr uint32_t WML_STATE_BY_PREV = 0x8;
inline constexpr uint32_t WML_STATE_BY_REFRESH = 0x10;
inline constexpr uint32_t WML_STATE_BY_NOOP = 0x20;
inline constexpr uint32_t WML_STATE_TIMER_RUNS = 0x40;
inline constexpr uint32_t WML_STATE_CARRIED = 0x100;
inline constexpr uint32_t WML_STATE_CARD_BEGUN = 0x200;
inline constexpr uint32_t WML_STATE_DOLLAR_PENDING = 0x400;
inline constexpr uint32_t WML_STATE_NEW_CONTEXT = 0x800;
inline constexpr uint32_t WML_STATE_TASK_RESOLVED = 0x4000;
inline constexpr uint32_t WML_STATE_SEND_REFERRER = 0x8000;
// The task bits ResolveTask answers.
inline constexpr uint32_t WML_TASK_FLAGS = 0x803C;
// A card's input failed its format mask; its error box clears it.
inline constexpr uint32_t WML_STATE_INPUT_FAILED = 0x10000;
// What a new card keeps of the last one's bits.
inline constexpr uint32_t WML_STATE_KEPT_BY_NEW_CARD = 0x11C;
// What entering a card clears.
inline constexpr uint32_t WML_STATE_CLEARED_BY_ENTRY = 0x91C;

// The private mark of a do whose task a noop overrides: it is not shown.
inline constexpr int32_t ATTR_PRIVATE_WML_HIDDEN_DO = 45;

// What the context tells the window it belongs to.
class WmlOwner {
 public:
  virtual ~WmlOwner();
  // Access to the card was refused: the window says so.
  virtual void AccessRefused() = 0;
  // The card asks for a new context (newcontext).
  virtual void BeginNewContext() = 0;
  // Where the card timer's message goes; null for none.
  virtual MessageRouter* Router() = 0;
  // Whether the window shows the context's cards: another's timer passes.
  virtual bool IsCurrentContext(WmlContext* context) = 0;
  // The current document's view, for the dirty marks of a hidden do; null
  // without one.
  virtual PageDocumentView* CurrentView() = 0;
  // The current document's parse state, whose shown card the context
  // sets; null without a document.
  virtual MarkupDocState* CurrentDocumentState() = 0;
  // The URL of the window's current document; null without one.
  virtual const UrlHandle* CurrentUrl() = 0;
  // The text resolved against the current document's URL; an empty
  // handle when it makes none. STATUS_NO_MEMORY.
  virtual Status ResolveAgainstCurrent(std::u16string_view text, UrlHandle* out) = 0;
  // A go's URL as its form submission over the current document would
  // send it (method, postfields, encoding); STATUS_NO_MEMORY.
  virtual Status BuildGoUrl(MarkupNode* go, UrlHandle* out) = 0;
  // The history entry before the current one; empty when there is none.
  virtual UrlHandle PreviousUrl() = 0;
  // The URL becomes the window's next load, with its current URL as the
  // referrer; STATUS_NO_MEMORY.
  virtual Status SetNextLoad(const UrlHandle& url, bool user_initiated) = 0;
};

// The state of one card.
class WmlState {
 public:
  explicit WmlState(int32_t value = -1) noexcept : value_(value) {}
  ~WmlState();
  WmlState(const WmlState&) = delete;
  WmlState& operator=(const WmlState&) = delete;

  uint32_t Flags() const noexcept { return flags_; }
  void SetFlags(uint32_t bits, bool on) noexcept { flags_ = on ? flags_ | bits : flags_ & ~bits; }
  bool VariablesChanged() const noexcept { return variables_changed_; }
  void SetVariablesChanged(bool changed) noexcept { variables_changed_ = changed; }
  int32_t Value() const noexcept { return value_; }
  ListHead* Variables() noexcept { return &variables_; }
  // The variable holding the card timer's value, or null.
  WmlVariable* TimerVariable() const noexcept { return timer_; }
  void SetTimerVariable(WmlVariable* variable) noexcept { timer_ = variable; }
  ListHead* PendingVariables() noexcept { return &pending_; }
  ListHead* Handlers() noexcept { return &handlers_; }
  ListHead* Bindings() noexcept { return &bindings_; }
  // The handler of ONTIMER (slot 0), ONENTERFORWARD (1) or
  // ONENTERBACKWARD (2); null for none.
  WmlEventHandler* EventSlot(int32_t slot) const noexcept { return slots_[slot]; }
  void SetEventSlot(int32_t slot, WmlEventHandler* handler) noexcept { slots_[slot] = handler; }
  // The handler leaves the state with its bindings and the slots holding it.
  void DeleteHandler(WmlEventHandler* handler) noexcept;

  // The variable of the name in the list, or null.
  static WmlVariable* Find(ListHead* list, std::u16string_view name) noexcept;
  // Set or made in the list; STATUS_NO_MEMORY.
  static Status Set(ListHead* list, std::u16string_view name, std::u16string_view value) noexcept;
  // The flags, value, variables, handlers, bindings and slots into an
  // empty state; STATUS_NO_MEMORY leaves it partly filled.
  Status CopyInto(WmlState* to) const noexcept;

 private:
  uint32_t flags_ = 0;
  bool variables_changed_ = false;
  int32_t value_;
  ListHead variables_;
  ListHead pending_;
  ListHead handlers_;
  ListHead bindings_;
  WmlEventHandler* slots_[3] = {};
  WmlVariable* timer_ = nullptr;
};

class WmlContext : private MessageListener {
 public:
  // A timer never waits longer than a day, whatever the deck says.
  static constexpr int64_t MAX_TIMER_MS = 24 * 60 * 60 * 1000;

  // Substitution output stops growing here: what a page's text makes of
  // its variables is kept within bounds.
  static constexpr int32_t MAX_OUTPUT = 1000000;

  explicit WmlContext(WmlOwner* owner = nullptr) noexcept : owner_(owner) {}
  ~WmlContext() override;
  WmlContext(const WmlContext&) = delete;
  WmlContext& operator=(const WmlContext&) = delete;

  // The current card's state, made when missing; null when out of memory.
  WmlState* CurrentState() noexcept;
  WmlState* PreviousState() const noexcept { return previous_.get(); }

  // A new card starts loading (once until it is entered): the current
  // state becomes the previous one, and the new one keeps its variables
  // with the pending ones applied and bits 0x11c, adding 0x200. A load
  // from another origin keeps no variables: a deck never reads what
  // another site's deck stored. STATUS_NO_MEMORY.
  Status BeginCard(bool crosses_origin) noexcept;
  // The card's document has loaded, once per card: a refused card is told
  // to the owner, a newcontext card asks for a new context; the previous
  // and saved states and the pending variables go; the card's
  // ONENTERBACKWARD (after a prev) or ONENTERFORWARD (but after a refresh)
  // task runs, and unless it navigated the timer of a card with an
  // ONTIMER task starts and the entry bits 0x91c are cleared.
  void EnterCard() noexcept;
  bool IsCardBegun() const noexcept { return card_begun_; }
  bool IsCardEntered() const noexcept { return card_entered_; }
  // The current state kept before a task runs from the card.
  Status SaveSnapshot() noexcept;
  // A cancelled load: the saved state, when there is one, is current again.
  void AbandonCard() noexcept;
  // A failed load: the previous state is current again and the card
  // begins anew.
  Status RestartCard(bool crosses_origin) noexcept;
  // A fresh state with the value that keeps the flags and asks for a new
  // context, unless the card came by prev or refresh. STATUS_NO_MEMORY.
  Status ResetState(int32_t value) noexcept;
  // A new window's context takes a copy of the other's current state.
  Status CopyFrom(WmlContext* other) noexcept;

  // The card timer: its value from the variable of its name when that is
  // set, else the value attribute, in tenths of a second. -1 when there is
  // no value or it does not begin with a digit; a value attribute of "0"
  // stops it.
  int32_t SetTimer(const uni_char* name, const uni_char* value) noexcept;
  // The timer message after the value times 100 ms (at most a day);
  // STATUS_NO_MEMORY when it cannot be posted, STATUS_ERROR without a
  // timer or a router.
  Status StartTimer() noexcept;
  void StopTimer() noexcept;

  // The card element, forgotten when it leaves the tree.
  void SetCardElement(MarkupNode* card) noexcept { card_ = card; }
  MarkupNode* CardElement() const noexcept { return card_; }

  // A do or onevent element of the card: a name another handler of the
  // card has (a template's, overridden) gives the new record that one's
  // bindings; null when out of memory.
  WmlEventHandler* RegisterHandler(MarkupNode* element) noexcept;
  // The element's binding made or moved to the handler. A noop hides
  // every do bound to the same handler: its task does nothing.
  // STATUS_NO_MEMORY.
  Status BindTask(WmlEventHandler* handler, MarkupNode* element) noexcept;
  // The handler of an intrinsic event: 130 and 131 their own slots, any
  // other the timer's.
  void SetEventTask(int32_t event, WmlEventHandler* handler) noexcept;
  WmlEventHandler* EventTask(int32_t event) noexcept;
  WmlEventHandler* FindHandlerOfElement(const MarkupNode* element) noexcept;
  // The element is leaving the tree: no state keeps it.
  void OnElementRemoved(const MarkupNode* element) noexcept;
  // The same for every element of the subtree (a document that goes).
  void ForgetSubtree(const MarkupNode* root) noexcept;

  // The URL and kind (WML_TASK_FLAGS bits) of the task the element stands
  // for with the event; an empty URL for none. STATUS_NO_MEMORY.
  Status ResolveTask(MarkupNode* element, int32_t event, UrlHandle* url, uint32_t* flags) noexcept;
  // The handler's task run: refresh and prev posted to the window, go
  // handed to it as its next load. *not_handled when nothing was done.
  // STATUS_NO_MEMORY.
  Status RunTask(WmlEventHandler* handler, int32_t event, bool* not_handled) noexcept;
  // The go, prev, refresh or noop element (or the element with the task
  // text) the element's task is read from for the event; null for none.
  static MarkupNode* TaskElement(MarkupNode* element, int32_t event) noexcept;
  // A clicked refresh or prev: its flags join the state's and the window
  // is sent it. STATUS_NO_MEMORY.
  Status PostTask(uint32_t flags, const UrlHandle& url) noexcept;
  // The next setvar (or postfield) child of a task element after the
  // cursor (null: the first), with its name and value; null after the
  // last.
  static MarkupNode* NextTaskField(MarkupNode* task, MarkupNode* cursor, bool setvar,
                                   const uni_char** name, const uni_char** value) noexcept;
  // The task's setvar children, substituted, become the pending variables;
  // null discards them. STATUS_NO_MEMORY.
  Status CollectSetVars(MarkupNode* task) noexcept;

  // After the variables changed, the card's texts are written again from
  // what the deck wrote; the card becomes the document's shown card.
  // STATUS_NO_MEMORY leaves the texts not yet written as they were.
  Status RefreshCardText() noexcept;

  // The variable set or made in the current state (variables marked
  // changed); null when out of memory or without a name.
  WmlVariable* SetVariable(const uni_char* name, std::u16string_view value) noexcept;
  // The pending variable of the name, else the current state's; null for
  // none.
  const uni_char* GetVariable(std::u16string_view name) noexcept;

  // A named text-like input's current text becomes the variable of its
  // name, its references substituted first (and written back into the
  // field). A password input is never stored: the context outlives the
  // deck. An empty text sets nothing. STATUS_NO_MEMORY.
  Status StoreInputValue(MarkupNode* input) noexcept;

  // A select's variables kept up to date: with initial, iname takes
  // ivalue and name takes value where both are given; otherwise iname
  // takes the chosen options' indexes from 1 and name their non-empty
  // values, substituted, each list joined by ';'. STATUS_NO_MEMORY.
  Status StoreSelectValues(MarkupNode* select, bool initial, WmlSelectState* options) noexcept;
  // A select's first choice: the indexes in its iname variable, else its
  // ivalue; when they choose nothing, the values in its name variable,
  // else its value. STATUS_NO_MEMORY.
  Status InitSelect(MarkupNode* select, WmlSelectState* options) noexcept;

  // The text with its references replaced, valid until the next call; the
  // answer is its length. escape_default: a reference without a conversion
  // is escaped. The encoder (null: UTF-8) gives an escaped value's bytes.
  // Out of memory is recorded and ends the output where it stands.
  int32_t SubstituteVariables(const uni_char* text, int32_t length, bool escape_default,
                              WmlCharsetEncoder* encoder, const uni_char** out) noexcept;

 private:
  enum Conversion { CONVERT_NONE, CONVERT_ESCAPE, CONVERT_UNESCAPE };
  // Every state drops the handlers and bindings of the elements gone picks.
  template <class Gone>
  void Forget(Gone&& gone) noexcept;
  // Room for count more characters; false when none can be had (out of
  // memory, or the output is full).
  bool Reserve(int32_t count) noexcept;
  void Put(uni_char c) noexcept;
  void PutValue(const uni_char* value, Conversion conversion, WmlCharsetEncoder* encoder) noexcept;
  // MessageListener: the card timer ran out.
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;

  MessageRouter* subscribed_ = nullptr;
  WmlOwner* owner_;
  Own<WmlState> previous_;
  Own<WmlState> saved_;
  Own<WmlState> current_;
  MarkupNode* card_ = nullptr;
  bool card_begun_ = false;
  bool card_entered_ = false;
  uni_char* buffer_ = nullptr;
  int32_t capacity_ = 0;
  int32_t length_ = 0;
  bool stopped_ = false;
};
