/*
 * Keeps the variables, event handlers and task bindings of WML cards and carries out their tasks.
 * A WmlState holds what one card has; the context holds the current state, the previous one until
 * the new card is entered, and a saved snapshot. BeginCard builds the next state from the last,
 * handlers and bindings are then added to it, and EnterCard commits it, runs the entry task,
 * starts the timer and refreshes the text. RunTask resolves a task to a URL, collects its setvar
 * values and posts a message. Text goes through SubstituteVariables, whose one buffer its callers
 * share.
 */
#include "core/doctree/wml/wml_context.h"

#include <new>

#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/strings/uni_string.h"
#include "core/base/strings/utf_convert.h"
#include "core/base/unicode/uni_char_class.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/attributes/form_value.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/url/resource/url_attributes.h"
#include "core/xml/xml_ns_registry.h"

WmlCharsetEncoder::~WmlCharsetEncoder() = default;
WmlOwner::~WmlOwner() = default;
WmlSelectState::~WmlSelectState() = default;

namespace {

Own<uni_char[]> CopyText(std::u16string_view text) noexcept {
  Own<uni_char[]> copy = MakeOwnArray<uni_char>(text.size() + 1);
  if (!copy) return copy;
  for (size_t i = 0; i < text.size(); ++i) copy[i] = text[i];
  copy[text.size()] = 0;
  return copy;
}

bool IsLetter(uni_char c) noexcept {
  if (c < 0x80) return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  const int kind = UniCharClass(c);
  return (kind >= UNI_CLASS_LL && kind <= UNI_CLASS_LU) || kind == UNI_CLASS_NL;
}

bool IsNameStart(uni_char c) noexcept { return c == u'_' || IsLetter(c); }

// A colon is no name character, which is what ends the name before the conversion word in
// "$(name:esc)".
bool IsNameChar(uni_char c) noexcept {
  return IsNameStart(c) || (c < 0x80 ? c >= u'0' && c <= u'9' : UniCharClass(c) == UNI_CLASS_ND);
}

bool IsAsciiLetter(uni_char c) noexcept {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The word, of at least one letter, begins the upper-case keyword.
bool LeadsKeyword(const uni_char* word, int32_t length, const char* keyword) noexcept {
  // Any leading part of the keyword will do: "e", "esc" and "escape" all begin ESCAPE, while
  // "escapes" runs past its end and fails.
  for (int32_t i = 0; i < length; ++i) {
    if (!keyword[i]) return false;
    uni_char c = word[i];
    if (c >= u'a' && c <= u'z') c = static_cast<uni_char>(c - u'a' + u'A');
    if (c != static_cast<uni_char>(keyword[i])) return false;
  }
  return length > 0;
}

bool StaysInUrl(unsigned char byte) noexcept {
  if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9'))
    return true;
  switch (byte) {
    case '!':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '-':
    case '.':
    case '_':
    case '~':
      return true;
    default:
      return false;
  }
}

int32_t HexDigit(uni_char c) noexcept {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Variables and states

Status WmlVariable::Make(Own<WmlVariable>* out, std::u16string_view name,
                         std::u16string_view value) noexcept {
  out->reset();
  Own<WmlVariable> variable(new (std::nothrow) WmlVariable);
  if (!variable) return STATUS_NO_MEMORY;
  variable->name_ = CopyText(name);
  variable->value_ = CopyText(value);
  if (!variable->name_ || !variable->value_) return STATUS_NO_MEMORY;
  variable->name_length_ = static_cast<int32_t>(name.size());
  *out = std::move(variable);
  return STATUS_OK;
}

Status WmlVariable::SetValue(std::u16string_view value) noexcept {
  // Copied before the old value is freed, so the new text may point into the old one, and a failed
  // copy leaves the variable unchanged.
  Own<uni_char[]> copy = CopyText(value);
  if (!copy) return STATUS_NO_MEMORY;
  value_ = std::move(copy);
  return STATUS_OK;
}

const uni_char* WmlEventHandler::Name() const noexcept {
  // The name is read from the element at each call, not kept. Only a do element falls back to its
  // type attribute; any other element without a name has a nameless handler, which RegisterHandler
  // does not match with others.
  if (const uni_char* name = element_->GetNameText()) return name;
  if (!element_->IsType(WML_ELEMENT_DO, XML_NS_TYPE_WML)) return nullptr;
  return reinterpret_cast<const uni_char*>(
      element_->GetAttribute(WML_ATTRIBUTE_TYPE, ATTR_STRING, 0, XML_NS_INDEX_WML, false));
}

WmlState::~WmlState() {
  variables_.DeleteAll();
  pending_.DeleteAll();
  bindings_.DeleteAll();
  handlers_.DeleteAll();
}

void WmlState::DeleteHandler(WmlEventHandler* handler) noexcept {
  // Bindings and event slots hold plain pointers to the handler, so they are dropped before it is
  // deleted. The item steps on first because the binding it stood on may go.
  for (ListItem* item = bindings_.First(); item;) {
    auto* binding = static_cast<WmlTaskBinding*>(item);
    item = item->Next();
    if (binding->Handler() == handler) delete binding->Unlink();
  }
  for (WmlEventHandler*& slot : slots_)
    if (slot == handler) slot = nullptr;
  delete handler->Unlink();
}

WmlVariable* WmlState::Find(ListHead* list, std::u16string_view name) noexcept {
  for (ListItem* item = list->First(); item; item = item->Next()) {
    auto* variable = static_cast<WmlVariable*>(item);
    if (std::u16string_view(variable->Name(), static_cast<size_t>(variable->NameLength())) == name)
      return variable;
  }
  return nullptr;
}

Status WmlState::Set(ListHead* list, std::u16string_view name, std::u16string_view value) noexcept {
  if (WmlVariable* variable = Find(list, name)) return variable->SetValue(value);
  Own<WmlVariable> made;
  RETURN_IF_ERROR(WmlVariable::Make(&made, name, value));
  made.release()->AppendTo(list);
  return STATUS_OK;
}

namespace {

// Appends without looking for names already there, so the target list should start empty. On
// failure the copies made so far stay in it for its owner to free.
Status CopyList(ListHead* from, ListHead* to) noexcept {
  for (ListItem* item = from->First(); item; item = item->Next()) {
    auto* variable = static_cast<WmlVariable*>(item);
    Own<WmlVariable> copy;
    RETURN_IF_ERROR(WmlVariable::Make(
        &copy, std::u16string_view(variable->Name(), static_cast<size_t>(variable->NameLength())),
        variable->Value()));
    copy.release()->AppendTo(to);
  }
  return STATUS_OK;
}

}  // namespace

Status WmlState::CopyInto(WmlState* to) const noexcept {
  to->flags_ = flags_;
  to->variables_changed_ = variables_changed_;
  to->value_ = value_;
  RETURN_IF_ERROR(CopyList(const_cast<ListHead*>(&variables_), &to->variables_));
  RETURN_IF_ERROR(CopyList(const_cast<ListHead*>(&pending_), &to->pending_));
  // Each handler knows its copy while the bindings and slots are copied:
  // one pass each, however many a card has.
  Status status = STATUS_OK;
  // The loop goes through all handlers even after a failed allocation, so that each has its copy
  // pointer set, to null if need be, before the slots below read it.
  for (ListItem* item = handlers_.First(); item; item = item->Next()) {
    auto* handler = static_cast<WmlEventHandler*>(item);
    auto* copy =
        status == STATUS_OK ? new (std::nothrow) WmlEventHandler(handler->Element()) : nullptr;
    if (!copy) status = STATUS_NO_MEMORY;
    if (copy) copy->AppendTo(&to->handlers_);
    handler->SetCopy(copy);
  }
  for (ListItem* item = bindings_.First(); item && status == STATUS_OK; item = item->Next()) {
    auto* binding = static_cast<WmlTaskBinding*>(item);
    WmlEventHandler* handler = binding->Handler() ? binding->Handler()->Copy() : nullptr;
    auto* copy = handler ? new (std::nothrow) WmlTaskBinding(handler, binding->Element()) : nullptr;
    if (handler && !copy) status = STATUS_NO_MEMORY;
    if (copy) copy->AppendTo(&to->bindings_);
  }
  for (int32_t slot = 0; slot < 3; ++slot)
    to->slots_[slot] = slots_[slot] ? slots_[slot]->Copy() : nullptr;
  // The copy pointers serve this call alone; left in place they would dangle once the new state
  // goes.
  for (ListItem* item = handlers_.First(); item; item = item->Next())
    static_cast<WmlEventHandler*>(item)->SetCopy(nullptr);
  return status;
}

// ---------------------------------------------------------------------------
// Context

Status WmlContext::BeginCard(bool crosses_origin) noexcept {
  // Further calls for the same card do nothing until EnterCard or RestartCard clears the mark.
  if (card_begun_) return STATUS_OK;
  StopTimer();
  card_ = nullptr;
  Own<WmlState> next(new (std::nothrow) WmlState);
  if (!next) return STATUS_NO_MEMORY;
  if (WmlState* last = current_.get(); last && !crosses_origin) {
    // The old state's setvar values are laid over its variables in the new state, so they take
    // effect with the new card. The old lists are only read, which lets EnterCard or RestartCard
    // bring the old state back with its own values. Across origins no variables are carried over.
    RETURN_IF_ERROR(CopyList(last->Variables(), next->Variables()));
    for (ListItem* item = last->PendingVariables()->First(); item; item = item->Next()) {
      auto* pending = static_cast<WmlVariable*>(item);
      RETURN_IF_ERROR(WmlState::Set(
          next->Variables(),
          std::u16string_view(pending->Name(), static_cast<size_t>(pending->NameLength())),
          pending->Value()));
    }
  }
  const uint32_t kept = current_ ? current_->Flags() & WML_STATE_KEPT_BY_NEW_CARD : 0;
  next->SetFlags(kept | WML_STATE_CARD_BEGUN, true);
  previous_ = std::move(current_);
  current_ = std::move(next);
  card_begun_ = true;
  card_entered_ = false;
  return STATUS_OK;
}

void WmlContext::EnterCard() noexcept {
  // Runs once for each BeginCard, which clears card_entered_; clearing card_begun_ here lets the
  // next BeginCard through.
  if (card_entered_) return;
  card_entered_ = true;
  card_begun_ = false;
  delete[] buffer_;
  buffer_ = nullptr;
  capacity_ = 0;
  length_ = 0;
  WmlState* state = CurrentState();
  if (!state) return;
  if (state->Flags() & WML_STATE_ACCESS_REFUSED) {
    if (owner_) owner_->AccessRefused();
    // The card is not shown: the one before it is current again.
    current_ = previous_ ? std::move(previous_) : Own<WmlState>(new (std::nothrow) WmlState);
    return;
  }
  if ((state->Flags() & WML_STATE_NEW_CONTEXT) && owner_) owner_->BeginNewContext();
  // The card is accepted, so there is no way back any more. Pending values go as well, since
  // GetVariable reads them ahead of the variables and would show old ones.
  previous_.reset();
  saved_.reset();
  state->PendingVariables()->DeleteAll();
  const uint32_t flags = state->Flags();
  WmlEventHandler* entry = nullptr;
  int32_t event = 0;
  // Slot 2 is the task for entering backward and slot 1 for entering forward; a refresh runs
  // neither.
  if ((flags & WML_STATE_BY_PREV) && state->EventSlot(2)) {
    entry = state->EventSlot(2);
    event = WML_EVENT_ONENTERBACKWARD;
  } else if (!(flags & (WML_STATE_BY_PREV | WML_STATE_BY_REFRESH)) && state->EventSlot(1)) {
    entry = state->EventSlot(1);
    event = WML_EVENT_ONENTERFORWARD;
  }
  if (entry) {
    // Cleared before the task runs, because RunTask sets the flags of the navigation it starts on
    // this same state.
    state->SetFlags(WML_STATE_BY_PREV | WML_STATE_CARRIED, false);
    bool not_handled = true;
    if (RunTask(entry, event, &not_handled) == STATUS_NO_MEMORY)
      RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
    // The task navigated: the next card takes over.
    if (!not_handled) return;
  }
  // Slot 0 is the timer's task; without one no timer is started. StartTimer answers STATUS_ERROR
  // when there is no timer variable or router, which is no failure here.
  if (state->EventSlot(0) && StartTimer() == STATUS_NO_MEMORY)
    RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
  if (RefreshCardText() == STATUS_NO_MEMORY) RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
  state->SetFlags(WML_STATE_CLEARED_BY_ENTRY, false);
}

Status WmlContext::SaveSnapshot() noexcept {
  // The old snapshot goes first, so after a failure there is none at all, and AbandonCard then
  // keeps the current state.
  saved_.reset();
  WmlState* state = CurrentState();
  if (!state) return STATUS_NO_MEMORY;
  Own<WmlState> copy(new (std::nothrow) WmlState);
  if (!copy) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(state->CopyInto(copy.get()));
  saved_ = std::move(copy);
  return STATUS_OK;
}

void WmlContext::AbandonCard() noexcept {
  if (current_) current_->SetFlags(WML_STATE_NEW_CONTEXT, false);
  if (saved_) current_ = std::move(saved_);
}

Status WmlContext::RestartCard(bool crosses_origin) noexcept {
  // Going back to the state before the card keeps what the first attempt had set from being
  // inherited by the second. card_begun_ has to be cleared or BeginCard would return at once.
  if (previous_) current_ = std::move(previous_);
  card_begun_ = false;
  return BeginCard(crosses_origin);
}

Status WmlContext::ResetState(int32_t value) noexcept {
  WmlState* state = CurrentState();
  if (!state) return STATUS_NO_MEMORY;
  // Going back or refreshing keeps the variables; any other entry starts from an empty state that
  // takes over only the flags. They are read before the assignment below, which deletes the old
  // state.
  if (state->Flags() & (WML_STATE_BY_PREV | WML_STATE_BY_REFRESH)) return STATUS_OK;
  Own<WmlState> fresh(new (std::nothrow) WmlState(value));
  if (!fresh) return STATUS_NO_MEMORY;
  fresh->SetFlags(state->Flags() | WML_STATE_NEW_CONTEXT, true);
  current_ = std::move(fresh);
  return STATUS_OK;
}

Status WmlContext::CopyFrom(WmlContext* other) noexcept {
  WmlState* from = other ? other->current_.get() : nullptr;
  if (!from) return STATUS_OK;
  Own<WmlState> copy(new (std::nothrow) WmlState);
  if (!copy) return STATUS_NO_MEMORY;
  const Status copied = from->CopyInto(copy.get());
  current_ = std::move(copy);
  if (!owner_) owner_ = other->owner_;
  return copied;
}

WmlContext::~WmlContext() {
  if (subscribed_) {
    // A timer message still under way carries this object's address, so it is cancelled before the
    // object is gone.
    subscribed_->CancelPending(MSG_WML_TIMER, reinterpret_cast<MessageParam>(this), 0);
    subscribed_->UnsubscribeListener(this);
  }
  delete[] buffer_;
}

// A named timer that already has a value goes on from it, and the given value is only the default.
// The text must begin with a digit. Answers 0, -1 for a null or non-numeric value, or the memory
// status as a number.
int32_t WmlContext::SetTimer(const uni_char* name, const uni_char* value) noexcept {
  if (!value) return -1;
  const bool named = name && *name;
  const uni_char* kept = named ? GetVariable(name) : nullptr;
  const uni_char* timer = kept ? kept : value;
  if (!(timer[0] >= u'0' && timer[0] <= u'9')) return -1;
  WmlState* state = CurrentState();
  if (!state) return STATUS_NO_MEMORY.Value();
  WmlVariable* old = state->TimerVariable();
  WmlVariable* variable = nullptr;
  if (named) {
    const std::u16string_view copy(timer);
    // The value may live in the variable it is written to.
    if (kept) {
      variable = WmlState::Find(state->Variables(), name);
      if (!variable) variable = SetVariable(name, copy);
    } else {
      variable = SetVariable(name, copy);
    }
  } else {
    // An unnamed timer lives in a variable with an empty name, made directly rather than through
    // SetVariable; the timer variable it replaces is deleted below.
    Own<WmlVariable> made;
    if (WmlVariable::Make(&made, u"", value) == STATUS_OK) {
      variable = made.release();
      variable->AppendTo(state->Variables());
    }
  }
  if (!variable) {
    RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
    return STATUS_NO_MEMORY.Value();
  }
  // A timer variable of another name leaves the state.
  if (old && old != variable) delete old;
  state->SetTimerVariable(variable);
  state->SetVariablesChanged(true);
  if (value[0] == u'0' && value[1] == 0) StopTimer();
  return 0;
}

Status WmlContext::StartTimer() noexcept {
  WmlState* state = CurrentState();
  WmlVariable* timer = state ? state->TimerVariable() : nullptr;
  MessageRouter* router = owner_ ? owner_->Router() : nullptr;
  if (!timer || !router) return STATUS_ERROR;
  // The value counts tenths of a second, so "50" posts a message 5000 ms ahead. Reading stops at
  // the first character that is no digit and as soon as the limit is passed, which also keeps the
  // number from overflowing.
  int64_t tenths = 0;
  for (const uni_char* digit = timer->Value(); *digit >= u'0' && *digit <= u'9'; ++digit) {
    tenths = tenths * 10 + (*digit - u'0');
    if (tenths * 100 > MAX_TIMER_MS) break;
  }
  const int64_t delay = tenths * 100 > MAX_TIMER_MS ? MAX_TIMER_MS : tenths * 100;
  const auto self = reinterpret_cast<MessageParam>(this);
  // The new router is subscribed to before the old one is left, so a failure keeps the old
  // subscription as it was.
  if (subscribed_ != router) {
    if (router->Subscribe(this, MSG_WML_TIMER, self) != STATUS_OK) {
      RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
      return STATUS_NO_MEMORY;
    }
    if (subscribed_) subscribed_->UnsubscribeListener(this);
    subscribed_ = router;
  }
  // A restart replaces the message still waiting, so at most one is under way.
  router->CancelPending(MSG_WML_TIMER, self, 0);
  if (router->Post(MSG_WML_TIMER, self, 0, static_cast<uint32_t>(delay)) != 1)
    return STATUS_NO_MEMORY;
  state->SetFlags(WML_STATE_TIMER_RUNS, true);
  return STATUS_OK;
}

void WmlContext::StopTimer() noexcept {
  // The flag is cleared besides cancelling, because HandleMessage goes by it and ignores a message
  // that still arrives.
  if (current_) current_->SetFlags(WML_STATE_TIMER_RUNS, false);
  if (subscribed_)
    subscribed_->CancelPending(MSG_WML_TIMER, reinterpret_cast<MessageParam>(this), 0);
}

void WmlContext::HandleMessage(MessageId id, MessageParam first, MessageParam) {
  if (id != MSG_WML_TIMER || first != reinterpret_cast<MessageParam>(this)) return;
  // The timer fires once: the flag must be set, the owner must still hold this context as current,
  // and the flag is cleared before the task runs.
  if (!current_ || !(current_->Flags() & WML_STATE_TIMER_RUNS)) return;
  if (!owner_ || !owner_->IsCurrentContext(this)) return;
  current_->SetFlags(WML_STATE_TIMER_RUNS, false);
  if (WmlEventHandler* handler = current_->EventSlot(0)) {
    bool not_handled = true;
    if (RunTask(handler, WML_EVENT_ONTIMER, &not_handled) == STATUS_NO_MEMORY)
      RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
    return;
  }
  // Without a task the timer just reads as run out.
  if (WmlVariable* timer = current_->TimerVariable()) {
    if (timer->SetValue(u"0") != STATUS_OK) RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
    current_->SetVariablesChanged(true);
  }
}

WmlState* WmlContext::CurrentState() noexcept {
  // Made on first use, so null here means that memory ran out. Readers such as GetVariable and
  // EventTask test current_ instead and make nothing.
  if (!current_) current_.reset(new (std::nothrow) WmlState);
  return current_.get();
}

// Null stands for a null name or failed memory. The variable belongs to the state, and the changed
// mark makes the next RefreshCardText write the card's text anew.
WmlVariable* WmlContext::SetVariable(const uni_char* name, std::u16string_view value) noexcept {
  WmlState* state = name ? CurrentState() : nullptr;
  if (!state) return nullptr;
  const std::u16string_view key(name);
  WmlVariable* variable = WmlState::Find(state->Variables(), key);
  if (variable) {
    if (variable->SetValue(value) != STATUS_OK) return nullptr;
  } else {
    Own<WmlVariable> made;
    if (WmlVariable::Make(&made, key, value) != STATUS_OK) return nullptr;
    variable = made.release();
    variable->AppendTo(state->Variables());
  }
  state->SetVariablesChanged(true);
  return variable;
}

const uni_char* WmlContext::GetVariable(std::u16string_view name) noexcept {
  if (!current_) return nullptr;
  // Pending values come first, so what a task's setvar gave is visible before BeginCard merges it.
  // The pointer is the variable's own text and lasts until that variable is set again or deleted.
  if (WmlVariable* pending = WmlState::Find(current_->PendingVariables(), name))
    return pending->Value();
  WmlVariable* variable = WmlState::Find(current_->Variables(), name);
  return variable ? variable->Value() : nullptr;
}

namespace {

constexpr int32_t INPUT_TYPE_PASSWORD = 8;

// Text, password and the typed text kinds.
bool IsTextLikeInput(int32_t type) noexcept {
  return type == 1 || type == INPUT_TYPE_PASSWORD || (type >= 12 && type <= 21) || type == 26;
}

}  // namespace

Status WmlContext::StoreInputValue(MarkupNode* input) noexcept {
  if (!input || !input->IsType(HTML_ELEMENT_INPUT, XML_NS_TYPE_HTML)) return STATUS_OK;
  const int32_t type = input->GetInputType();
  // A password field is left out, so its text is not made a variable here.
  if (!IsTextLikeInput(type) || type == INPUT_TYPE_PASSWORD) return STATUS_OK;
  const uni_char* name = input->GetNameText();
  FieldValueAccess* value = input->GetFieldValue();
  if (!name || !*name || !value || value->HoldsOnOffState()) return STATUS_OK;
  UniString text;
  RETURN_IF_ERROR(value->GetCurrentText(&text));
  if (!text.CStr() || !*text.CStr()) return STATUS_OK;
  std::u16string_view stored(text.CStr());
  // References typed into the field are replaced, and the field is given the result too. stored
  // then points into the context's buffer, so no further substitution may come before SetVariable
  // has copied it.
  if (stored.find(u'$') != std::u16string_view::npos) {
    const uni_char* out = nullptr;
    const int32_t length = SubstituteVariables(stored.data(), static_cast<int32_t>(stored.size()),
                                               false, nullptr, &out);
    stored = std::u16string_view(out, static_cast<size_t>(length));
    RETURN_IF_ERROR(value->SetCurrentText(stored));
  }
  if (stored.empty()) return STATUS_OK;
  return SetVariable(name, stored) ? STATUS_OK : STATUS_NO_MEMORY;
}

// Makes room for count more units and the terminator. Once it fails, on memory or on MAX_OUTPUT,
// stopped_ refuses everything more until the next SubstituteVariables, so the output ends at that
// point without later pieces following.
bool WmlContext::Reserve(int32_t count) noexcept {
  if (stopped_) return false;
  const int64_t needed = static_cast<int64_t>(length_) + count;
  if (needed > MAX_OUTPUT) {
    stopped_ = true;
    return false;
  }
  // One more for the terminator.
  if (needed + 1 <= capacity_) return true;
  // Grows by a fifth beyond the need, so that single characters do not each reallocate: 100 units
  // needed give a buffer of 121.
  int64_t grown = needed + needed / 5 + 1;
  if (grown > MAX_OUTPUT + 1) grown = MAX_OUTPUT + 1;
  uni_char* buffer = new (std::nothrow) uni_char[static_cast<size_t>(grown)];
  if (!buffer) {
    RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
    stopped_ = true;
    return false;
  }
  for (int32_t i = 0; i < length_; ++i) buffer[i] = buffer_[i];
  delete[] buffer_;
  buffer_ = buffer;
  capacity_ = static_cast<int32_t>(grown);
  return true;
}

void WmlContext::Put(uni_char c) noexcept {
  if (Reserve(1)) buffer_[length_++] = c;
}

void WmlContext::PutValue(const uni_char* value, Conversion conversion,
                          WmlCharsetEncoder* encoder) noexcept {
  const std::u16string_view text(value);
  if (conversion == CONVERT_NONE) {
    if (!Reserve(static_cast<int32_t>(text.size()))) return;
    for (uni_char c : text) buffer_[length_++] = c;
    return;
  }
  if (conversion == CONVERT_UNESCAPE) {
    for (size_t i = 0; i < text.size() && !stopped_; ++i) {
      // Two characters must follow the percent sign: "%41" becomes "A", while a trailing "%4"
      // stays as written.
      if (text[i] == u'%' && i + 2 < text.size()) {
        Put(static_cast<uni_char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
        i += 2;
      } else {
        Put(text[i]);
      }
    }
    return;
  }
  // Escaping works on bytes, from the encoder's charset or, without an encoder, in UTF-8, where
  // U+00E9 gives "%C3%A9".
  ByteString bytes;
  Status encoded = STATUS_OK;
  if (encoder) {
    encoded = encoder->Encode(text, &bytes);
  } else {
    const int utf8 = Utf8LengthOfUtf16(text.data(), static_cast<int>(text.size()));
    Own<char[]> out = MakeOwnArray<char>(static_cast<size_t>(utf8) + 1);
    encoded = out ? STATUS_OK : STATUS_NO_MEMORY;
    if (out) {
      EncodeUtf8(text.data(), static_cast<int>(text.size()), out.get());
      encoded = bytes.Append(out.get(), utf8);
    }
  }
  // A failed encoding ends the whole output, not only this value, so later text is not joined on
  // past the gap.
  if (encoded != STATUS_OK) {
    if (encoded == STATUS_NO_MEMORY) RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
    stopped_ = true;
    return;
  }
  static const char HEX[] = "0123456789ABCDEF";
  const char* data = bytes.CStr();
  for (int32_t i = 0; i < bytes.Length() && !stopped_; ++i) {
    const auto byte = static_cast<unsigned char>(data[i]);
    if (StaysInUrl(byte)) {
      Put(byte);
    } else if (Reserve(3)) {
      buffer_[length_++] = u'%';
      buffer_[length_++] = static_cast<uni_char>(HEX[byte >> 4]);
      buffer_[length_++] = static_cast<uni_char>(HEX[byte & 15]);
    }
  }
}

// One pass over the text: "$name", "$(name)" and "$(name:word)" are replaced by the variable's
// value, "$$" is one dollar sign, and an unset variable writes nothing. With x holding "a b",
// "1$(x:e)2" gives "1a%20b2". The result lies in the context's buffer, is overwritten by the next
// call and freed by EnterCard, so callers copy it before either. A negative length means
// terminated text.
int32_t WmlContext::SubstituteVariables(const uni_char* text, int32_t length, bool escape_default,
                                        WmlCharsetEncoder* encoder, const uni_char** out) noexcept {
  length_ = 0;
  stopped_ = false;
  if (length < 0) length = text ? static_cast<int32_t>(std::u16string_view(text).size()) : 0;
  WmlState* state = CurrentState();
  // A dollar sign ended the last chunk: this one goes on from it.
  bool dollar = state && (state->Flags() & WML_STATE_DOLLAR_PENDING);
  if (state) state->SetFlags(WML_STATE_DOLLAR_PENDING, false);
  int32_t i = 0;
  while (!stopped_ && (i < length || dollar)) {
    if (!dollar) {
      if (text[i] != u'$') {
        Put(text[i++]);
        continue;
      }
      ++i;
    }
    dollar = false;
    // The text ended right after a dollar sign, which may yet begin a reference: nothing is
    // written, and the flag passes it to the next call. An empty chunk passes a held sign on in
    // the same way.
    if (i == length) {
      if (state) state->SetFlags(WML_STATE_DOLLAR_PENDING, true);
      break;
    }
    if (text[i] == u'$') {
      Put(u'$');
      ++i;
      continue;
    }
    const bool parenthesised = text[i] == u'(';
    int32_t at = i + (parenthesised ? 1 : 0);
    const int32_t name_start = at;
    // A name cannot begin with a digit: "$5" leaves "5" and "$(5)" leaves "5)".
    if (at < length && IsNameStart(text[at])) {
      for (++at; at < length && IsNameChar(text[at]);) ++at;
    }
    const int32_t name_end = at;
    if (name_end == name_start) {
      // No reference: the dollar sign (and a parenthesis after it) goes.
      i = name_start;
      continue;
    }
    // escape_default holds only without a conversion word. With one, any word that begins neither
    // ESCAPE nor UNESC, "noesc" for one, means no conversion.
    Conversion conversion = escape_default ? CONVERT_ESCAPE : CONVERT_NONE;
    if (parenthesised) {
      if (at < length && text[at] == u':') {
        const int32_t word = ++at;
        while (at < length && IsAsciiLetter(text[at])) ++at;
        if (at > word) {
          conversion = LeadsKeyword(text + word, at - word, "ESCAPE")  ? CONVERT_ESCAPE
                       : LeadsKeyword(text + word, at - word, "UNESC") ? CONVERT_UNESCAPE
                                                                       : CONVERT_NONE;
        }
      }
      // The closing parenthesis is optional, so "$(x" reads as "$(x)".
      if (at < length && text[at] == u')') ++at;
    }
    const std::u16string_view name(text + name_start, static_cast<size_t>(name_end - name_start));
    if (const uni_char* value = GetVariable(name)) PutValue(value, conversion, encoder);
    i = at;
  }
  // Reserve(0) makes the one unit for the terminator when nothing was ever written. With a buffer
  // there is always room, because Reserve counts the terminator in.
  if (!buffer_ && !Reserve(0)) {
    *out = u"";
    return 0;
  }
  buffer_[length_] = 0;
  *out = buffer_;
  return length_;
}

// ---------------------------------------------------------------------------
// Handlers and tasks

namespace {

bool IsWml(const MarkupNode* node, int32_t type) noexcept {
  return node->IsType(type, XML_NS_TYPE_WML);
}

// Asks for the WML attribute whatever the element's own namespace, so it serves HTML elements that
// carry WML events too.
const uni_char* WmlText(const MarkupNode* node, int32_t code) noexcept {
  return reinterpret_cast<const uni_char*>(
      node->GetAttribute(code, ATTR_STRING, 0, XML_NS_INDEX_WML, false));
}

bool SameNameIgnoringCase(const uni_char* a, const uni_char* b) noexcept {
  for (;; ++a, ++b) {
    uni_char x = *a;
    uni_char y = *b;
    if (x >= u'a' && x <= u'z') x = static_cast<uni_char>(x - u'a' + u'A');
    if (y >= u'a' && y <= u'z') y = static_cast<uni_char>(y - u'a' + u'A');
    if (x != y) return false;
    if (!x) return true;
  }
}

// Any event but the two entry events falls into slot 0, which EnterCard and HandleMessage take for
// the timer's task.
int32_t SlotOfEvent(int32_t event) noexcept {
  return event == WML_EVENT_ONENTERFORWARD ? 1 : event == WML_EVENT_ONENTERBACKWARD ? 2 : 0;
}

int32_t EventAttribute(int32_t event) noexcept {
  switch (event) {
    case WML_EVENT_ONTIMER:
      return WML_ATTRIBUTE_ONTIMER;
    case WML_EVENT_ONENTERFORWARD:
      return WML_ATTRIBUTE_ONENTERFORWARD;
    case WML_EVENT_ONENTERBACKWARD:
      return WML_ATTRIBUTE_ONENTERBACKWARD;
    default:
      return 0;
  }
}

enum TaskKind { TASK_NONE, TASK_TEXT, TASK_GO, TASK_PREV, TASK_REFRESH, TASK_NOOP };

// The element that holds the task the element or event stands for, and
// its kind; for TASK_TEXT the text is the task's target.
TaskKind FindTaskSource(MarkupNode* element, int32_t event, MarkupNode** source,
                        const uni_char** text) noexcept {
  *source = nullptr;
  *text = nullptr;
  // On HTML elements the target is an attribute: href for a link, the event's own attribute for
  // body and html, onpick for an option. A missing attribute still answers TASK_TEXT, with null
  // text for the caller to check.
  if (element->GetNamespaceType() == XML_NS_TYPE_HTML) {
    const uni_char* target = nullptr;
    if (element->IsType(HTML_ELEMENT_A, XML_NS_TYPE_HTML)) {
      target = reinterpret_cast<const uni_char*>(
          element->GetAttribute(HTML_ATTRIBUTE_HREF, ATTR_STRING, 0, XML_NS_INDEX_HTML, false));
    } else if (element->IsType(HTML_ELEMENT_BODY, XML_NS_TYPE_HTML) ||
               element->IsType(HTML_ELEMENT_HTML, XML_NS_TYPE_HTML)) {
      if (const int32_t code = EventAttribute(event)) target = WmlText(element, code);
    } else if (element->IsType(HTML_ELEMENT_OPTION, XML_NS_TYPE_HTML) &&
               event == WML_EVENT_ONPICK) {
      target = WmlText(element, WML_ATTRIBUTE_ONPICK);
    } else {
      return TASK_NONE;
    }
    *source = element;
    *text = target;
    return TASK_TEXT;
  }
  if (element->GetNamespaceType() != XML_NS_TYPE_WML) return TASK_NONE;
  // The walk goes down from do, anchor and onevent into their children and otherwise along the
  // siblings, never back up, so the first task element met is the answer. In a do that holds a go,
  // the go becomes the source.
  for (MarkupNode* node = element; node;) {
    if (!node->IsElement()) {
      node = node->NextSiblingNode();
      continue;
    }
    *source = node;
    switch (node->Type()) {
      case WML_ELEMENT_DO:
      case WML_ELEMENT_ANCHOR:
      case WML_ELEMENT_ONEVENT:
        node = node->FirstChildNode();
        continue;
      case WML_ELEMENT_GO:
        return TASK_GO;
      case WML_ELEMENT_PREV:
        return TASK_PREV;
      case WML_ELEMENT_REFRESH:
        return TASK_REFRESH;
      case WML_ELEMENT_NOOP:
        return TASK_NOOP;
      case WML_ELEMENT_CARD:
      case WML_ELEMENT_TEMPLATE: {
        const int32_t code = EventAttribute(event);
        if (!code) return TASK_NONE;
        *text = WmlText(node, code);
        return TASK_TEXT;
      }
      default:
        node = node->NextSiblingNode();
        continue;
    }
  }
  *source = nullptr;
  return TASK_NONE;
}

// The fragment name of a URL, or null.
const uni_char* FragmentOf(const UrlHandle* url) noexcept {
  return url ? url->GetUniAnchor() : nullptr;
}

}  // namespace

WmlEventHandler* WmlContext::RegisterHandler(MarkupNode* element) noexcept {
  WmlState* state = CurrentState();
  if (!state || !element) return nullptr;
  auto* made = new (std::nothrow) WmlEventHandler(element);
  if (!made) return nullptr;
  const uni_char* name = made->Name();
  // A name already registered replaces the old handler in its place in the list; bindings and
  // slots move to the new one before the old is deleted, so no pointer to it remains in the state.
  // Handlers without a name, or called "unknown" in whatever case, are not matched and simply join
  // the end.
  if (name && !SameNameIgnoringCase(name, u"UNKNOWN")) {
    for (ListItem* item = state->Handlers()->First(); item; item = item->Next()) {
      auto* old = static_cast<WmlEventHandler*>(item);
      const uni_char* old_name = old->Name();
      if (!old_name || std::u16string_view(old_name) != std::u16string_view(name)) continue;
      // The card's own overrides the template's: its bindings move over.
      for (ListItem* bound = state->Bindings()->First(); bound; bound = bound->Next()) {
        auto* binding = static_cast<WmlTaskBinding*>(bound);
        if (binding->Handler() == old) binding->SetHandler(made);
      }
      for (int32_t slot = 0; slot < 3; ++slot)
        if (state->EventSlot(slot) == old) state->SetEventSlot(slot, made);
      made->InsertAfter(old);
      delete old->Unlink();
      return made;
    }
  }
  made->AppendTo(state->Handlers());
  return made;
}

Status WmlContext::BindTask(WmlEventHandler* handler, MarkupNode* element) noexcept {
  WmlState* state = CurrentState();
  if (!state) return STATUS_NO_MEMORY;
  if (!handler || !element) return STATUS_OK;
  // An element has one binding at most; binding it again only changes the handler.
  WmlTaskBinding* binding = nullptr;
  for (ListItem* item = state->Bindings()->First(); item && !binding; item = item->Next())
    if (static_cast<WmlTaskBinding*>(item)->Element() == element)
      binding = static_cast<WmlTaskBinding*>(item);
  if (binding) {
    binding->SetHandler(handler);
  } else {
    binding = new (std::nothrow) WmlTaskBinding(handler, element);
    if (!binding) return STATUS_NO_MEMORY;
    binding->AppendTo(state->Bindings());
  }
  // A noop switches off what shares its handler: the do elements bound to that handler get the
  // hidden mark and are marked dirty. Only bindings already in the list are reached, so a do has
  // to be bound before the noop is.
  if (!IsWml(element, WML_ELEMENT_NOOP)) return STATUS_OK;
  PageDocumentView* view = owner_ ? owner_->CurrentView() : nullptr;
  for (ListItem* item = state->Bindings()->First(); item; item = item->Next()) {
    auto* other = static_cast<WmlTaskBinding*>(item);
    MarkupNode* shown = other->Element();
    if (other->Handler() != handler || !IsWml(shown, WML_ELEMENT_DO)) continue;
    if (shown->SetAttribute(ATTR_PRIVATE_WML_HIDDEN_DO, ATTR_BOOL, 1, false, ATTR_GROUP_MARKUP,
                            true, false, false, false, false) < 0)
      return STATUS_NO_MEMORY;
    shown->MarkStructureDirty(view, 0);
    shown->MarkPropsDirty(view, 0, true);
  }
  return STATUS_OK;
}

void WmlContext::SetEventTask(int32_t event, WmlEventHandler* handler) noexcept {
  if (WmlState* state = CurrentState()) state->SetEventSlot(SlotOfEvent(event), handler);
}

WmlEventHandler* WmlContext::EventTask(int32_t event) noexcept {
  return current_ ? current_->EventSlot(SlotOfEvent(event)) : nullptr;
}

WmlEventHandler* WmlContext::FindHandlerOfElement(const MarkupNode* element) noexcept {
  if (!current_) return nullptr;
  for (ListItem* item = current_->Bindings()->First(); item; item = item->Next()) {
    auto* binding = static_cast<WmlTaskBinding*>(item);
    if (binding->Element() == element) return binding->Handler();
  }
  return nullptr;
}

// Drops the pointers to elements that leave the tree. The previous and saved states are gone
// through as well as the current one, because either may become current again.
template <class Gone>
void WmlContext::Forget(Gone&& gone) noexcept {
  if (card_ && gone(card_)) card_ = nullptr;
  for (WmlState* state : {current_.get(), previous_.get(), saved_.get()}) {
    if (!state) continue;
    for (ListItem* item = state->Bindings()->First(); item;) {
      auto* binding = static_cast<WmlTaskBinding*>(item);
      item = item->Next();
      if (gone(binding->Element())) delete binding->Unlink();
    }
    for (ListItem* item = state->Handlers()->First(); item;) {
      auto* handler = static_cast<WmlEventHandler*>(item);
      item = item->Next();
      // Only this handler's bindings go with it, never the next handler.
      if (gone(handler->Element())) state->DeleteHandler(handler);
    }
  }
  if (current_ && current_->EventSlot(0)) StopTimer();
}

void WmlContext::OnElementRemoved(const MarkupNode* element) noexcept {
  Forget([element](const MarkupNode* held) { return held == element; });
}

void WmlContext::ForgetSubtree(const MarkupNode* root) noexcept {
  if (!root) return;
  // Ancestry is asked of the tree, so the call has to come while the subtree is still linked.
  Forget([root](const MarkupNode* held) { return root->IsAncestorOf(held); });
}

MarkupNode* WmlContext::TaskElement(MarkupNode* element, int32_t event) noexcept {
  MarkupNode* source = nullptr;
  const uni_char* text = nullptr;
  if (element) FindTaskSource(element, event, &source, &text);
  return source;
}

Status WmlContext::PostTask(uint32_t flags, const UrlHandle& url) noexcept {
  WmlState* state = CurrentState();
  if (!state) return STATUS_NO_MEMORY;
  state->SetFlags(flags, true);
  MessageRouter* router = owner_ ? owner_->Router() : nullptr;
  if (!router || url.IsEmpty()) return STATUS_OK;
  const MessageId id = (flags & WML_STATE_BY_REFRESH) ? MSG_WML_REFRESH : MSG_WINDOW_BACK;
  return router->Post(id, reinterpret_cast<MessageParam>(url.Record()), 0) == 1 ? STATUS_OK
                                                                                : STATUS_NO_MEMORY;
}

// Steps through the task's direct children: a null cursor starts at the first, and the field
// answered is the cursor of the next call. name and value may come out null, and at the end they
// keep the last field's values.
MarkupNode* WmlContext::NextTaskField(MarkupNode* task, MarkupNode* cursor, bool setvar,
                                      const uni_char** name, const uni_char** value) noexcept {
  if (!task) return nullptr;
  const int32_t type = setvar ? WML_ELEMENT_SETVAR : WML_ELEMENT_POSTFIELD;
  for (MarkupNode* node = cursor ? cursor->NextSiblingNode() : task->FirstChildNode(); node;
       node = node->NextSiblingNode()) {
    if (!IsWml(node, type)) continue;
    *name = node->GetNameText();
    *value = node->GetValueText();
    return node;
  }
  return nullptr;
}

Status WmlContext::CollectSetVars(MarkupNode* task) noexcept {
  WmlState* state = CurrentState();
  if (!state) return STATUS_NO_MEMORY;
  // A task without setvar yields an empty list, which still replaces the pending one, so values of
  // an earlier task do not linger.
  ListHead collected;
  const uni_char* name = nullptr;
  const uni_char* value = nullptr;
  Status status = STATUS_OK;
  for (MarkupNode* field = NextTaskField(task, nullptr, true, &name, &value);
       field && status == STATUS_OK; field = NextTaskField(task, field, true, &name, &value)) {
    const uni_char* out = nullptr;
    // Name and value both take references. The name is copied first, because the second
    // substitution reuses the buffer it lies in. A name set twice keeps the later value.
    int32_t length = SubstituteVariables(name ? name : u"", -1, false, nullptr, &out);
    UniString substituted_name;
    status = substituted_name.Set(out, length);
    if (status != STATUS_OK) break;
    length = SubstituteVariables(value ? value : u"", -1, false, nullptr, &out);
    status = WmlState::Set(&collected, substituted_name.CStr() ? substituted_name.CStr() : u"",
                           std::u16string_view(out, static_cast<size_t>(length)));
  }
  if (status != STATUS_OK) {
    collected.DeleteAll();
    return status;
  }
  // Only a whole list replaces the pending one.
  state->PendingVariables()->DeleteAll();
  while (ListItem* item = collected.First()) item->Unlink()->AppendTo(state->PendingVariables());
  return STATUS_OK;
}

// Works out where a task leads but starts no navigation. An empty URL with STATUS_OK means there
// is nothing to load, and the flags say by which kind of task.
Status WmlContext::ResolveTask(MarkupNode* element, int32_t event, UrlHandle* url,
                               uint32_t* flags) noexcept {
  *url = UrlHandle();
  *flags = 0;
  WmlState* state = CurrentState();
  if (!state) return STATUS_NO_MEMORY;
  state->SetFlags(WML_STATE_TASK_RESOLVED, true);
  if (!element) return STATUS_OK;
  MarkupNode* source = nullptr;
  const uni_char* text = nullptr;
  const TaskKind kind = FindTaskSource(element, event, &source, &text);
  const UrlHandle* current = owner_ ? owner_->CurrentUrl() : nullptr;
  switch (kind) {
    case TASK_NONE:
      return STATUS_OK;
    case TASK_NOOP:
      *flags = WML_STATE_BY_NOOP;
      return STATUS_OK;
    case TASK_GO: {
      *flags = WML_STATE_BY_GO;
      if (!current) return STATUS_OK;
      if (owner_->BuildGoUrl(source, url) != STATUS_OK) *url = UrlHandle();
      if (source->HasAttribute(WML_ATTRIBUTE_SENDREFERER, XML_NS_INDEX_WML, false))
        *flags |= WML_STATE_SEND_REFERRER;
      const uni_char* cache = WmlText(source, WML_ATTRIBUTE_CACHE_CONTROL);
      if (cache && !url->IsEmpty()) {
        ByteString bytes;
        // The value is narrowed to bytes: at most 8192, with "?" for any character of 256 and
        // above.
        for (const uni_char* c = cache; *c && bytes.Length() < 8192; ++c)
          RETURN_IF_ERROR(bytes.AppendChar(static_cast<char>(*c < 256 ? *c : '?')));
        RETURN_IF_ERROR(url->SetStringAttribute(
            URL_STR_META_CACHE_CONTROL,
            std::string_view(bytes.CStr() ? bytes.CStr() : "", bytes.Length())));
      }
      break;
    }
    case TASK_PREV:
      *flags = WML_STATE_BY_PREV;
      if (current) *url = owner_->PreviousUrl();
      return STATUS_OK;
    case TASK_REFRESH: {
      *flags = WML_STATE_BY_REFRESH;
      if (!current) return STATUS_OK;
      // A refresh leads to the current card itself: "#" and the current fragment, resolved against
      // the current URL.
      UniString target;
      RETURN_IF_ERROR(target.Set(u"#"));
      if (const uni_char* fragment = FragmentOf(current)) {
        const size_t length = std::u16string_view(fragment).size();
        RETURN_IF_ERROR(target.Append(fragment, static_cast<int>(length < 8190 ? length : 8190)));
      }
      return owner_->ResolveAgainstCurrent(target.CStr(), url);
    }
    case TASK_TEXT: {
      if (!current || !text || !*text) return STATUS_OK;
      const uni_char* out = nullptr;
      // Values put into a URL are percent-encoded unless their reference names a conversion. The
      // result is copied before the owner is called, as the buffer is shared.
      const int32_t length = SubstituteVariables(text, -1, true, nullptr, &out);
      UniString target;
      RETURN_IF_ERROR(target.Set(out, length));
      RETURN_IF_ERROR(owner_->ResolveAgainstCurrent(target.CStr() ? target.CStr() : u"", url));
      break;
    }
  }
  // Entering a card never enters it again.
  if (event == WML_EVENT_ONENTERFORWARD && !url->IsEmpty() && current &&
      url->Record() == current->Record()) {
    // The same record and the same fragment, a missing one counting as empty, is the card being
    // entered: onenterforward="#a" on card a would otherwise load it over and over. It becomes a
    // noop.
    const uni_char* a = FragmentOf(url);
    const uni_char* b = FragmentOf(current);
    if (std::u16string_view(a ? a : u"") == std::u16string_view(b ? b : u"")) {
      *url = UrlHandle();
      *flags = WML_STATE_BY_NOOP;
    }
  }
  return STATUS_OK;
}

// not_handled turns false only once a message is posted; a noop, an empty URL and an error leave
// it true, and EnterCard then goes on with the card.
Status WmlContext::RunTask(WmlEventHandler* handler, int32_t event, bool* not_handled) noexcept {
  *not_handled = true;
  WmlState* state = CurrentState();
  if (!state) return STATUS_NO_MEMORY;
  if (!handler) return STATUS_OK;
  UrlHandle url;
  uint32_t flags = 0;
  RETURN_IF_ERROR(ResolveTask(handler->Element(), event, &url, &flags));
  state->SetFlags(flags, true);
  if (flags & WML_STATE_BY_NOOP) {
    state->SetFlags(WML_STATE_BY_NOOP, false);
    return STATUS_OK;
  }
  // The target was resolved first, so its references read the values from before this task's own
  // setvar elements.
  RETURN_IF_ERROR(CollectSetVars(TaskElement(handler->Element(), event)));
  if (state->Flags() & WML_STATE_TIMER_RUNS) StopTimer();
  MessageRouter* router = owner_ ? owner_->Router() : nullptr;
  if (!router || url.IsEmpty()) return STATUS_OK;
  const auto id = reinterpret_cast<MessageParam>(url.Record());
  // Back and refresh have their own messages. Any other task has its URL handed to the owner
  // first, because the message carries only the URL's record and whether the user asked for it. A
  // router implies an owner, so owner_ needs no test here.
  if (flags & (WML_STATE_BY_REFRESH | WML_STATE_BY_PREV)) {
    RETURN_IF_ERROR(PostTask(flags, url));
  } else {
    const bool user = event == WML_EVENT_ONPICK || event == WML_EVENT_USER_KEY;
    RETURN_IF_ERROR(owner_->SetNextLoad(url, user));
    if (router->Post(MSG_NAV_OPEN_PENDING, id, user ? 1 : 0) != 1) return STATUS_NO_MEMORY;
  }
  *not_handled = false;
  return STATUS_OK;
}

Status WmlContext::RefreshCardText() noexcept {
  WmlState* state = current_.get();
  MarkupDocState* document = owner_ ? owner_->CurrentDocumentState() : nullptr;
  // Text groups keep their text as written, references included, so each refresh starts from that
  // and not from the last result. Without a change of variables the walk is skipped.
  if (state && state->VariablesChanged() && card_) {
    DocumentContext context;
    context.page = owner_ ? owner_->CurrentView() : nullptr;
    context.state = document;
    const TreeNode* end = card_->NextAfterSubtree();
    for (TreeNode* walk = card_; walk && walk != end;) {
      auto* node = static_cast<MarkupNode*>(walk);
      const auto* written =
          node->Type() == NODE_TYPE_TEXT_GROUP
              ? reinterpret_cast<const uni_char*>(node->GetAttribute(
                    ATTR_PRIVATE_TEXT_AS_WRITTEN, ATTR_STRING, 0, ATTR_GROUP_MARKUP, true))
              : nullptr;
      if (!written) {
        walk = walk->Next();
        continue;
      }
      const uni_char* out = nullptr;
      const int32_t length = SubstituteVariables(written, -1, false, nullptr, &out);
      // The buffer is the context's: the new text is kept apart from it.
      UniString text;
      RETURN_IF_ERROR(text.Set(out, length));
      // The group's own children go; what follows them stays.
      walk = node->NextAfterSubtree();
      RETURN_IF_ERROR(
          node->ReplaceTextData(context, text.CStr() ? text.CStr() : u"", text.Length(), 0, 0, 0));
    }
    // Cleared only after the whole walk, so a refresh cut short by an error is done again by the
    // next.
    state->SetVariablesChanged(false);
  }
  if (card_ && document) document->SetCurrentCard(card_);
  return STATUS_OK;
}

// ---------------------------------------------------------------------------
// Selects

namespace {

// The select's options in order; a select inside it is another's.
template <class Visit>
bool ForEachOption(MarkupNode* select, Visit&& visit) noexcept {
  const TreeNode* end = select->NextAfterSubtree();
  for (TreeNode* walk = select->FirstChild(); walk && walk != end;) {
    auto* node = static_cast<MarkupNode*>(walk);
    if (node->IsType(HTML_ELEMENT_SELECT, XML_NS_TYPE_HTML)) {
      walk = node->NextAfterSubtree();
      continue;
    }
    if (node->IsType(HTML_ELEMENT_OPTION, XML_NS_TYPE_HTML) && !visit(node)) return false;
    walk = node->Next();
  }
  return true;
}

const uni_char* SelectText(const MarkupNode* select, int32_t code) noexcept {
  const uni_char* text = WmlText(select, code);
  return text && *text ? text : nullptr;
}

// Each ';'-separated piece of the text.
template <class Visit>
void ForEachPiece(std::u16string_view text, Visit&& visit) noexcept {
  // The bound includes text.size(), so an empty text gives one empty piece and "1;" gives "1" and
  // an empty one.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find(u';', start);
    if (end == std::u16string_view::npos) end = text.size();
    visit(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

Status WmlContext::StoreSelectValues(MarkupNode* select, bool initial,
                                     WmlSelectState* options) noexcept {
  if (!select || !options) return STATUS_OK;
  const uni_char* iname = SelectText(select, WML_ATTRIBUTE_INAME);
  const uni_char* name = select->GetNameText();
  if (name && !*name) name = nullptr;
  // At first the ivalue and value attributes go straight into the variables; setting iname or name
  // to null then skips the matching part below, which reads the selection.
  if (initial) {
    if (const uni_char* ivalue = iname ? SelectText(select, WML_ATTRIBUTE_IVALUE) : nullptr) {
      if (!SetVariable(iname, ivalue)) return STATUS_NO_MEMORY;
      iname = nullptr;
    }
    if (const uni_char* value = name ? select->GetValueText() : nullptr; value && *value) {
      if (!SetVariable(name, value)) return STATUS_NO_MEMORY;
      name = nullptr;
    }
  }
  // Indexes count from 1 in document order: with the first and third options chosen the variable
  // becomes "1;3". With nothing chosen it becomes empty.
  if (iname) {
    UniString indexes;
    int32_t index = 0;
    Status status = STATUS_OK;
    ForEachOption(select, [&](MarkupNode* option) {
      ++index;
      if (!options->IsSelected(option)) return true;
      if (indexes.Length() > 0) status = indexes.Append(u";");
      if (status == STATUS_OK) status = indexes.AppendFormat(u"%d", index);
      return status == STATUS_OK;
    });
    RETURN_IF_ERROR(status);
    if (!SetVariable(iname,
                     indexes.CStr() ? std::u16string_view(indexes.CStr()) : std::u16string_view()))
      return STATUS_NO_MEMORY;
  }
  // The value list is built the same way, but an option without a value is left out and references
  // in a value are replaced. Each result is appended within its visit, since the next option's
  // substitution reuses the buffer.
  if (name) {
    UniString values;
    Status status = STATUS_OK;
    ForEachOption(select, [&](MarkupNode* option) {
      const uni_char* value = option->GetValueText();
      if (!options->IsSelected(option) || !value || !*value) return true;
      const uni_char* out = nullptr;
      const int32_t length = SubstituteVariables(value, -1, false, nullptr, &out);
      if (values.Length() > 0) status = values.Append(u";");
      if (status == STATUS_OK) status = values.Append(out, length);
      return status == STATUS_OK;
    });
    RETURN_IF_ERROR(status);
    if (!SetVariable(name,
                     values.CStr() ? std::u16string_view(values.CStr()) : std::u16string_view()))
      return STATUS_NO_MEMORY;
  }
  return STATUS_OK;
}

Status WmlContext::InitSelect(MarkupNode* select, WmlSelectState* options) noexcept {
  if (!select || !options) return STATUS_OK;
  bool chose = false;
  Status status = STATUS_OK;
  // Indexes are tried first, from the iname variable or, when that is empty, the ivalue attribute.
  // Only if they chose no option do the values count, from the name variable or else the value
  // attribute.
  const uni_char* iname = SelectText(select, WML_ATTRIBUTE_INAME);
  const uni_char* indexes = iname ? GetVariable(iname) : nullptr;
  if (!indexes || !*indexes) indexes = SelectText(select, WML_ATTRIBUTE_IVALUE);
  if (indexes) {
    UniString kept;
    // The variable may change under the walk; the text is read from a copy.
    RETURN_IF_ERROR(kept.Set(indexes));
    ForEachPiece(kept.CStr(), [&](std::u16string_view piece) {
      int64_t wanted = 0;
      // A piece with anything but digits is passed over, and one too long is given up before it
      // can overflow. An empty piece stays 0 and matches no option, since the count starts at 1.
      for (uni_char c : piece) {
        if (c < u'0' || c > u'9' || wanted > 1000000) return;
        wanted = wanted * 10 + (c - u'0');
      }
      int64_t index = 0;
      ForEachOption(select, [&](MarkupNode* option) {
        if (++index != wanted) return true;
        if (status == STATUS_OK) status = options->SetSelected(option, true);
        chose = true;
        return false;
      });
    });
    RETURN_IF_ERROR(status);
  }
  if (chose) return STATUS_OK;
  const uni_char* name = select->GetNameText();
  const uni_char* values = name && *name ? GetVariable(name) : nullptr;
  if (!values || !*values) values = select->GetValueText();
  if (!values) return STATUS_OK;
  UniString kept;
  RETURN_IF_ERROR(kept.Set(values));
  ForEachPiece(kept.CStr(), [&](std::u16string_view piece) {
    // Every option with an equal value is chosen, not only the first, so the visitor always goes
    // on.
    ForEachOption(select, [&](MarkupNode* option) {
      const uni_char* value = option->GetValueText();
      if (value && std::u16string_view(value) == piece && status == STATUS_OK)
        status = options->SetSelected(option, true);
      return true;
    });
  });
  return status;
}
