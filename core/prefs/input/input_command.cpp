#include "core/prefs/input/input_command.h"

#include <utility>

#include "core/base/memory/own.h"
#include "core/base/module/core.h"
#include "core/base/strings/uni_cstring.h"

namespace {

// Where the first line ends: the first CR, else the first LF, else the end.
int FirstLineLength(const uni_char* text) noexcept {
  const uni_char* cr = UniStrChr(text, u'\r');
  if (cr) return static_cast<int>(cr - text);
  const uni_char* lf = UniStrChr(text, u'\n');
  if (lf) return static_cast<int>(lf - text);
  return static_cast<int>(UniStrLen(text));
}

}  // namespace

Status InputActionText::SetText(const uni_char* text) {
  if (!text || !first_line_) return text_.Set(text);
  int length = FirstLineLength(text);
  bool cut = text[length] != 0;
  if (length > MAX_LENGTH) {
    length = MAX_LENGTH;
    cut = true;
  }
  UniString shown;
  Status status = shown.Set(text, length);
  if (status.IsOk() && cut) status = shown.Append(u"...");
  if (status.IsError()) return status;
  text_ = static_cast<UniString&&>(shown);
  return STATUS_OK;
}

Status InputActionText::CopyFrom(const InputActionText& other) {
  UniString text;
  UniString second;
  if (text.Set(other.text_.Data() ? other.text_.CStr() : nullptr).IsError() ||
      second.Set(other.second_text_.Data() ? other.second_text_.CStr() : nullptr).IsError()) {
    return STATUS_NO_MEMORY;
  }
  text_ = static_cast<UniString&&>(text);
  second_text_ = static_cast<UniString&&>(second);
  first_line_ = other.first_line_;
  return STATUS_OK;
}

InputCommand::InputCommand(int32_t action_id, int32_t data, int32_t modifiers, int32_t source_kind) noexcept
    : action_id_(action_id), data_(data), modifiers_(modifiers), source_kind_(source_kind) {}

InputCommand::InputCommand(InputTarget* target, int32_t action_id) noexcept
    : action_id_(action_id), target_(target) {}

InputCommand::~InputCommand() {
  // Iterative, so a long chain cannot exhaust the stack.
  InputCommand* rest = next_;
  next_ = nullptr;
  while (rest) {
    InputCommand* following = rest->next_;
    rest->next_ = nullptr;
    delete rest;
    rest = following;
  }
}

InputCommand* DeleteInputAction(InputCommand* action) noexcept {
  delete action;
  return nullptr;
}

Status InputCommand::SetTexts(const uni_char* text, const uni_char* second_text, const uni_char* label,
                              const uni_char* fourth_text) {
  if (text_.Set(text).IsError() || second_text_.Set(second_text).IsError() || label_.Set(label).IsError() ||
      fourth_text_.Set(fourth_text).IsError()) {
    return STATUS_NO_MEMORY;
  }
  return STATUS_OK;
}

InputCommand* InputCommand::Create(int32_t action_id, int32_t data, const uni_char* text,
                                   const uni_char* second_text, const uni_char* label, int32_t label_id,
                                   const uni_char* fourth_text, int32_t joiner) noexcept {
  Own<InputCommand> command = MakeOwn<InputCommand>(action_id, data);
  if (!command) return nullptr;
  command->label_id_ = label_id;
  command->joiner_ = joiner;
  if (command->SetTexts(text, second_text, label, fourth_text).IsError()) return nullptr;
  return command.release();
}

Status InputCommand::CopyFrom(const InputCommand& other) {
  if (&other == this) return STATUS_OK;
  // Texts first, into this object's own strings: a failure leaves the
  // plain fields as they were.
  if (SetTexts(other.Text(), other.SecondText(), other.Label(), other.FourthText()).IsError() ||
      action_text_.CopyFrom(other.action_text_).IsError()) {
    return STATUS_NO_MEMORY;
  }
  joiner_ = other.joiner_;
  action_id_ = other.action_id_;
  data_ = other.data_;
  label_id_ = other.label_id_;
  state_ = other.state_;
  rect_ = other.rect_;
  marker_ = other.marker_;
  modifiers_ = other.modifiers_;
  extra_ = other.extra_;
  target_ = other.target_;
  source_kind_ = other.source_kind_;
  carried_pointer_ = other.carried_pointer_;
  carried_value_ = other.carried_value_;
  DeleteInputAction(DetachNext());
  return STATUS_OK;
}

void InputCommand::SetDataString(const uni_char* text) {
  if (text_.Set(text).IsError()) (void)RecordErrorCondition(STATUS_NO_MEMORY);
}

void InputCommand::SetSecondText(const uni_char* text) {
  if (second_text_.Set(text).IsError()) (void)RecordErrorCondition(STATUS_NO_MEMORY);
}

void InputCommand::SetLabel(const uni_char* text) {
  if (label_.Set(text).IsError()) (void)RecordErrorCondition(STATUS_NO_MEMORY);
}

Status InputCommand::SetFourthText(const uni_char* text) { return fourth_text_.Set(text); }

void InputCommand::SetEnabled(bool enabled) noexcept {
  state_ = (state_ & ~3u) | (enabled ? INPUT_STATE_ENABLED : INPUT_STATE_DISABLED);
}

void InputCommand::SetSelected(bool selected) noexcept {
  state_ = (state_ & ~12u) | (selected ? INPUT_STATE_SELECTED : INPUT_STATE_UNSELECTED);
}

void InputCommand::SetMarked(bool marked) noexcept {
  state_ = (state_ & ~48u) | (marked ? INPUT_STATE_MARKED : INPUT_STATE_UNMARKED);
}

void InputCommand::SetRect(const InputRect& rect) noexcept {
  for (InputCommand* action = this; action; action = action->next_) action->rect_ = rect;
}

void InputCommand::SetPoint(int32_t x, int32_t y) noexcept { SetRect(InputRect{x, y, 1, 1}); }

void InputCommand::SetNext(InputCommand* next) noexcept {
  if (next == next_) return;
  DeleteInputAction(next_);
  next_ = next;
}

InputCommand* InputCommand::DetachNext() noexcept {
  InputCommand* next = next_;
  next_ = nullptr;
  return next;
}

InputCommand* InputCommand::FindNextAfter(int32_t joiner) const noexcept {
  if (joiner == INPUT_JOINER_NONE) return next_;
  for (const InputCommand* action = this; action; action = action->next_) {
    if (action->joiner_ == joiner) return action->next_;
  }
  return nullptr;
}

InputCommand* InputCommand::CopyChain(const InputCommand* first, int32_t stop_joiners) {
  InputCommand* head = nullptr;
  InputCommand* tail = nullptr;
  for (const InputCommand* action = first; action; action = action->next_) {
    Own<InputCommand> made = MakeOwn<InputCommand>();
    if (!made || made->CopyFrom(*action).IsError()) {
      DeleteInputAction(head);
      (void)RecordErrorCondition(STATUS_NO_MEMORY);
      return nullptr;
    }
    InputCommand* copy = made.release();
    if (tail) {
      tail->next_ = copy;
    } else {
      head = copy;
    }
    tail = copy;
    if (stop_joiners != INPUT_JOINER_NONE && (action->joiner_ & stop_joiners) != 0) {
      copy->joiner_ = INPUT_JOINER_NONE;
      break;
    }
  }
  return head;
}

bool InputCommand::Equals(const InputCommand* a, const InputCommand* b) noexcept {
  for (; a && b; a = a->next_, b = b->next_) {
    if (a->action_id_ != b->action_id_ || a->data_ != b->data_) return false;
    if (UniStrCompareNoCase(a->Text(), b->Text()) != 0) return false;
    if (a->next_ && b->next_ && a->joiner_ != b->joiner_) return false;
  }
  return !a && !b;
}

InputCommand* InputCommand::MakeAlternativePair(int32_t first_id, int32_t second_id, int32_t data,
                                                const uni_char* text) noexcept {
  InputCommand* first =
      Create(first_id, data, text, nullptr, nullptr, 0, nullptr, INPUT_JOINER_ALTERNATIVE);
  if (!first) return nullptr;
  InputCommand* second = Create(second_id, data, text, nullptr, nullptr, 0, nullptr);
  if (!second) return DeleteInputAction(first);
  first->next_ = second;
  return first;
}
