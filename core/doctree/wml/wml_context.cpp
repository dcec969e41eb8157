#include "core/doctree/wml/wml_context.h"

#include <new>

#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/strings/uni_string.h"
#include "core/base/strings/utf_convert.h"
#include "core/base/unicode/uni_char_class.h"
#include "core/doctree/attributes/form_value.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/xml/xml_ns_registry.h"

WmlCharsetEncoder::~WmlCharsetEncoder() = default;
WmlOwner::~WmlOwner() = default;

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

bool IsNameChar(uni_char c) noexcept {
  return IsNameStart(c) || (c < 0x80 ? c >= u'0' && c <= u'9' : UniCharClass(c) == UNI_CLASS_ND);
}

bool IsAsciiLetter(uni_char c) noexcept {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The word, of at least one letter, begins the upper-case keyword.
bool LeadsKeyword(const uni_char* word, int32_t length, const char* keyword) noexcept {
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
  Own<uni_char[]> copy = CopyText(value);
  if (!copy) return STATUS_NO_MEMORY;
  value_ = std::move(copy);
  return STATUS_OK;
}

WmlState::~WmlState() {
  variables_.DeleteAll();
  pending_.DeleteAll();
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
  return CopyList(const_cast<ListHead*>(&pending_), &to->pending_);
}

// ---------------------------------------------------------------------------
// Context

Status WmlContext::BeginCard(bool crosses_origin) noexcept {
  if (card_begun_) return STATUS_OK;
  Own<WmlState> next(new (std::nothrow) WmlState);
  if (!next) return STATUS_NO_MEMORY;
  if (WmlState* last = current_.get(); last && !crosses_origin) {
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
  previous_.reset();
  saved_.reset();
  state->PendingVariables()->DeleteAll();
  state->SetFlags(WML_STATE_CLEARED_BY_ENTRY, false);
}

Status WmlContext::SaveSnapshot() noexcept {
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
  if (previous_) current_ = std::move(previous_);
  card_begun_ = false;
  return BeginCard(crosses_origin);
}

Status WmlContext::ResetState(int32_t value) noexcept {
  WmlState* state = CurrentState();
  if (!state) return STATUS_NO_MEMORY;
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
    subscribed_->CancelPending(MSG_WML_TIMER, reinterpret_cast<MessageParam>(this), 0);
    subscribed_->UnsubscribeListener(this);
  }
  delete[] buffer_;
}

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
  int64_t tenths = 0;
  for (const uni_char* digit = timer->Value(); *digit >= u'0' && *digit <= u'9'; ++digit) {
    tenths = tenths * 10 + (*digit - u'0');
    if (tenths * 100 > MAX_TIMER_MS) break;
  }
  const int64_t delay = tenths * 100 > MAX_TIMER_MS ? MAX_TIMER_MS : tenths * 100;
  const auto self = reinterpret_cast<MessageParam>(this);
  if (subscribed_ != router) {
    if (router->Subscribe(this, MSG_WML_TIMER, self) != STATUS_OK) {
      RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
      return STATUS_NO_MEMORY;
    }
    if (subscribed_) subscribed_->UnsubscribeListener(this);
    subscribed_ = router;
  }
  router->CancelPending(MSG_WML_TIMER, self, 0);
  if (router->Post(MSG_WML_TIMER, self, 0, static_cast<uint32_t>(delay)) != 1)
    return STATUS_NO_MEMORY;
  state->SetFlags(WML_STATE_TIMER_RUNS, true);
  return STATUS_OK;
}

void WmlContext::StopTimer() noexcept {
  if (current_) current_->SetFlags(WML_STATE_TIMER_RUNS, false);
  if (subscribed_)
    subscribed_->CancelPending(MSG_WML_TIMER, reinterpret_cast<MessageParam>(this), 0);
}

void WmlContext::HandleMessage(MessageId id, MessageParam first, MessageParam) {
  if (id != MSG_WML_TIMER || first != reinterpret_cast<MessageParam>(this)) return;
  if (!current_ || !(current_->Flags() & WML_STATE_TIMER_RUNS)) return;
  current_->SetFlags(WML_STATE_TIMER_RUNS, false);
  if (owner_ && owner_->RunTimerTask(this)) return;
  // Without a task the timer just reads as run out.
  if (WmlVariable* timer = current_->TimerVariable()) {
    if (timer->SetValue(u"0") != STATUS_OK) RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
    current_->SetVariablesChanged(true);
  }
}

WmlState* WmlContext::CurrentState() noexcept {
  if (!current_) current_.reset(new (std::nothrow) WmlState);
  return current_.get();
}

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
  if (!IsTextLikeInput(type) || type == INPUT_TYPE_PASSWORD) return STATUS_OK;
  const uni_char* name = input->GetNameText();
  FieldValueAccess* value = input->GetFieldValue();
  if (!name || !*name || !value || value->HoldsOnOffState()) return STATUS_OK;
  UniString text;
  RETURN_IF_ERROR(value->GetCurrentText(&text));
  if (!text.CStr() || !*text.CStr()) return STATUS_OK;
  std::u16string_view stored(text.CStr());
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

bool WmlContext::Reserve(int32_t count) noexcept {
  if (stopped_) return false;
  const int64_t needed = static_cast<int64_t>(length_) + count;
  if (needed > MAX_OUTPUT) {
    stopped_ = true;
    return false;
  }
  // One more for the terminator.
  if (needed + 1 <= capacity_) return true;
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
      if (text[i] == u'%' && i + 2 < text.size()) {
        Put(static_cast<uni_char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
        i += 2;
      } else {
        Put(text[i]);
      }
    }
    return;
  }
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
    if (at < length && IsNameStart(text[at])) {
      for (++at; at < length && IsNameChar(text[at]);) ++at;
    }
    const int32_t name_end = at;
    if (name_end == name_start) {
      // No reference: the dollar sign (and a parenthesis after it) goes.
      i = name_start;
      continue;
    }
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
      if (at < length && text[at] == u')') ++at;
    }
    const std::u16string_view name(text + name_start, static_cast<size_t>(name_end - name_start));
    if (const uni_char* value = GetVariable(name)) PutValue(value, conversion, encoder);
    i = at;
  }
  if (!buffer_ && !Reserve(0)) {
    *out = u"";
    return 0;
  }
  buffer_[length_] = 0;
  *out = buffer_;
  return length_;
}
