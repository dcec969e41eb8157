// Reading and writing action text: actions joined by "|", "&", ">" and "+",
// each a name with up to four comma-separated arguments.
#include <climits>
#include <string_view>

#include "core/base/module/core.h"
#include "core/base/language/language_module.h"
#include "core/base/strings/integer_text.h"
#include "core/base/strings/uni_cstring.h"
#include "core/prefs/input/input_action_names.h"
#include "core/prefs/input/input_command.h"

namespace {

constexpr int MAX_ARGUMENTS = 4;
constexpr int32_t DEFAULT_DATA_MARK = -2;

using Span = std::u16string_view;

// The text from begin up to end.
Span Between(const uni_char* begin, const uni_char* end) noexcept {
  return Span(begin, static_cast<size_t>(end - begin));
}

// One field of an action: the name or an argument.
struct Field {
  Span span;
  bool quoted = false;
  bool present = false;
};

int32_t JoinerOfSign(uni_char c) noexcept {
  switch (c) {
    case u'|': return INPUT_JOINER_ALTERNATIVE;
    case u'&': return INPUT_JOINER_BOTH;
    case u'>': return INPUT_JOINER_THEN;
    case u'+': return INPUT_JOINER_PLUS;
    default: return 0;
  }
}

const uni_char* SignOfJoiner(int32_t joiner) noexcept {
  switch (joiner) {
    case INPUT_JOINER_ALTERNATIVE: return u" | ";
    case INPUT_JOINER_BOTH: return u" & ";
    case INPUT_JOINER_THEN: return u" > ";
    case INPUT_JOINER_PLUS: return u" + ";
    default: return nullptr;
  }
}

Span Trim(Span span) noexcept {
  while (!span.empty() && UniIsWhiteSpace(span.front())) span.remove_prefix(1);
  while (!span.empty() && UniIsWhiteSpace(span.back())) span.remove_suffix(1);
  return span;
}

// The next action's text from *cursor up to a joining sign outside quotes;
// *joiner is that sign's joiner, 0 when the text ended first.
bool ConsumeActionText(const uni_char** cursor, const uni_char* end, Span* action, int32_t* joiner) noexcept {
  if (*cursor >= end) return false;
  const uni_char* p = *cursor;
  bool quoted = false;
  *joiner = 0;
  const uni_char* begin = p;
  for (; p < end; ++p) {
    if (*p == u'"') {
      quoted = !quoted;
    } else if (!quoted && JoinerOfSign(*p)) {
      *joiner = JoinerOfSign(*p);
      break;
    }
  }
  *action = Between(begin, p);
  *cursor = p < end ? p + 1 : end;
  return true;
}

// A field runs to the next comma; a quoted one holds the text between its
// quotes (to the end when the closing quote is missing) and ignores what
// follows up to the comma.
const uni_char* ConsumeField(const uni_char* p, const uni_char* end, bool allow_quotes, Field* field) noexcept {
  while (p < end && UniIsWhiteSpace(*p)) ++p;
  field->present = true;
  if (allow_quotes && p < end && *p == u'"') {
    field->quoted = true;
    const uni_char* begin = ++p;
    while (p < end && *p != u'"') ++p;
    field->span = Between(begin, p);
    while (p < end && *p != u',') ++p;
  } else {
    const uni_char* begin = p;
    while (p < end && *p != u',') ++p;
    field->span = Trim(Between(begin, p));
  }
  return p < end ? p + 1 : nullptr;
}

// A colour "#RRGGBB" as 0x00BBGGRR (0 when short or malformed), else a
// decimal integer with an optional minus sign, saturating; nothing read is 0.
int32_t ReadNumber(Span span) noexcept {
  if (span.empty()) return 0;
  if (span.front() == u'#') {
    if (span.size() < 7) return 0;
    int32_t colour = 0;
    for (int i = 0; i < 3; ++i) {
      int byte = HexPairValue(span[1 + 2 * i], span[2 + 2 * i]);
      if (byte < 0) return 0;
      colour |= byte << (8 * i);
    }
    return colour;
  }
  size_t p = 0;
  bool negative = span.front() == u'-';
  if (negative) ++p;
  int64_t value = 0;
  for (; p < span.size() && span[p] >= u'0' && span[p] <= u'9'; ++p) {
    value = value * 10 + (span[p] - u'0');
    if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

bool StartsAsNumber(const Field& field) noexcept {
  if (field.span.empty()) return false;
  uni_char c = field.span.front();
  return c == u'-' || (c >= u'0' && c <= u'9');
}

Status SetFromSpan(UniString* out, Span span) {
  return out->Set(span.data() ? span.data() : u"", static_cast<int>(span.size()));
}

// A backslash followed by "n" becomes one CR.
Status SetLabelText(UniString* out, Span span) {
  out->Free();
  if (out->Set(u"").IsError()) return STATUS_NO_MEMORY;
  for (size_t p = 0; p < span.size(); ++p) {
    uni_char c = span[p];
    if (c == u'\\' && p + 1 < span.size() && span[p + 1] == u'n') {
      c = u'\r';
      ++p;
    }
    if (out->AppendChar(c).IsError()) return STATUS_NO_MEMORY;
  }
  return STATUS_OK;
}

// Everything one action's text says, before it becomes a command.
struct ParsedAction {
  UniString name;
  UniString text;
  UniString second_text;
  UniString label;
  UniString fourth_text;
  int32_t number = 0;
  int32_t label_id = 0;
};

Status ReadArguments(const Field* arguments, ParsedAction* parsed) {
  const Field& first = arguments[0];
  if (first.present) {
    if (first.quoted) {
      if (SetFromSpan(&parsed->text, first.span).IsError()) return STATUS_NO_MEMORY;
    } else {
      parsed->number = ReadNumber(first.span);
    }
  }
  const Field& second = arguments[1];
  if (second.present) {
    if (parsed->number != 0) {
      if (SetFromSpan(&parsed->text, second.span).IsError()) return STATUS_NO_MEMORY;
    } else if (second.quoted) {
      if (SetFromSpan(&parsed->second_text, second.span).IsError()) return STATUS_NO_MEMORY;
    } else {
      parsed->number = ReadNumber(second.span);
    }
  }
  const Field& third = arguments[2];
  if (third.present) {
    if (third.quoted || !StartsAsNumber(third)) {
      if (SetLabelText(&parsed->label, third.span).IsError()) return STATUS_NO_MEMORY;
    } else {
      parsed->label_id = ReadNumber(third.span);
      // A label id the language file lacks leaves the label empty.
      if (GetLanguageString(parsed->label_id, &parsed->label) == STATUS_NO_MEMORY) return STATUS_NO_MEMORY;
    }
  }
  const Field& fourth = arguments[3];
  if (fourth.present && SetFromSpan(&parsed->fourth_text, fourth.span).IsError()) return STATUS_NO_MEMORY;
  return STATUS_OK;
}

// Makes the command one action's text stands for; null with *status -2 when
// out of memory, null with *status 0 when the text is blank.
InputCommand* ParseOneAction(Span action, int32_t default_data, Status* status) {
  *status = STATUS_OK;
  Span whole = Trim(action);
  if (whole.empty()) return nullptr;

  Field name;
  Field arguments[MAX_ARGUMENTS];
  const uni_char* end = whole.data() + whole.size();
  const uni_char* p = ConsumeField(whole.data(), end, false, &name);
  for (int i = 0; i < MAX_ARGUMENTS && p; ++i) p = ConsumeField(p, end, true, &arguments[i]);

  ParsedAction parsed;
  int32_t id = INPUT_ACTION_NONE;
  if (ReadArguments(arguments, &parsed).IsError() || SetFromSpan(&parsed.name, name.span).IsError() ||
      GetActionIdByName(parsed.name.CStr(), &id).IsError()) {
    *status = STATUS_NO_MEMORY;
    return nullptr;
  }
  InputCommand* command;
  if (id != INPUT_ACTION_NONE) {
    int32_t data = parsed.number == DEFAULT_DATA_MARK ? default_data : parsed.number;
    command = InputCommand::Create(id, data, parsed.text.CStr(), parsed.second_text.CStr(), parsed.label.CStr(),
                                   parsed.label_id, parsed.fourth_text.CStr());
  } else {
    UniString text;
    if (SetFromSpan(&text, whole).IsError()) {
      *status = STATUS_NO_MEMORY;
      return nullptr;
    }
    command = InputCommand::Create(INPUT_ACTION_EXTERNAL, 0, text.CStr(), nullptr, nullptr, parsed.label_id, nullptr);
  }
  if (!command) *status = STATUS_NO_MEMORY;
  return command;
}

// Writes the items of one action at their positions: a skipped position
// still gets its separator when a later item follows.
class ItemWriter {
 public:
  explicit ItemWriter(UniString* out) : out_(out) {}

  void Name(const uni_char* name) { Write(name ? name : u""); }
  void Quoted(int position, const uni_char* text) {
    if (!Separate(position)) return;
    Write(u"\"");
    Write(text);
    Write(u"\"");
  }
  void Number(int position, int32_t value) {
    if (!Separate(position)) return;
    uni_char text[DECIMAL_TEXT_SIZE];
    FormatDecimal(value, text);
    Write(text);
  }
  void Raw(const uni_char* text) { Write(text); }
  bool Failed() const noexcept { return failed_; }

 private:
  bool Separate(int position) {
    for (; written_ < position; ++written_) Write(u", ");
    return !failed_;
  }
  void Write(const uni_char* text) {
    if (!failed_ && out_->Append(text).IsError()) failed_ = true;
  }

  UniString* out_;
  int written_ = 0;
  bool failed_ = false;

};

void WriteAction(const InputCommand* action, ItemWriter* writer) {
  writer->Name(ActionNameById(action->ActionId()));
  if (*action->Text()) {
    writer->Quoted(1, action->Text());
    if (*action->SecondText()) {
      writer->Quoted(2, action->SecondText());
    } else if (action->Data() != 0) {
      writer->Number(2, action->Data());
    }
  } else if (action->Data() != 0) {
    writer->Number(1, action->Data());
  }
  if (action->LabelId() != 0) {
    writer->Number(3, action->LabelId());
  } else if (*action->Label()) {
    writer->Quoted(3, action->Label());
  }
  if (*action->FourthText()) writer->Quoted(4, action->FourthText());
}

}  // namespace

Status InputCommand::Parse(const uni_char* text, InputCommand** chain, int32_t default_data) {
  *chain = nullptr;
  if (!text) return STATUS_ERROR;
  const uni_char* cursor = text;
  const uni_char* end = text + UniStrLen(text);
  InputCommand* head = nullptr;
  InputCommand* tail = nullptr;
  int32_t previous_joiner = INPUT_JOINER_NONE;
  Span action;
  int32_t sign = 0;
  while (ConsumeActionText(&cursor, end, &action, &sign)) {
    int32_t joiner = sign ? sign : previous_joiner;
    previous_joiner = joiner;
    Status status;
    InputCommand* command = ParseOneAction(action, default_data, &status);
    if (status.IsError()) {
      DeleteInputAction(head);
      return STATUS_NO_MEMORY;
    }
    if (!command) continue;
    command->SetJoiner(joiner);
    if (tail) {
      tail->SetNext(command);
    } else {
      head = command;
    }
    tail = command;
  }
  if (!head) return STATUS_ERROR;
  *chain = head;
  return STATUS_OK;
}

void InputCommand::ToText(const InputCommand* chain, UniString* out) {
  out->Free();
  bool failed = out->ReserveBuffer(128) == nullptr;
  for (const InputCommand* action = chain; action && !failed; action = action->Next()) {
    ItemWriter writer(out);
    WriteAction(action, &writer);
    const uni_char* sign = action->Next() ? SignOfJoiner(action->Joiner()) : nullptr;
    if (sign) writer.Raw(sign);
    failed = writer.Failed();
  }
  if (failed) {
    out->Free();
    (void)RecordErrorCondition(STATUS_NO_MEMORY);
  }
}
