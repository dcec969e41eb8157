#include "core/widgets/completion/completion_sources.h"

#include <algorithm>

#include "core/base/module/core.h"
#include "core/base/strings/uni_cstring.h"
#include "core/port/port_locale.h"
#include "core/prefs/input/input_action_names.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"

namespace {

CompletionHistory* g_history = nullptr;
PortLocale* g_locale = nullptr;

// Indexes of the "Personal Info" values of the core group, in the order
// they are offered.
constexpr int32_t PERSONAL_ORDER[] = {
    5,   // First Name
    11,  // Surname
    1,   // Address
    2,   // City
    10,  // State
    3,   // Country
    13,  // Telephone
    12,  // Telefax
    4,   // EMail
    6,   // Home Page
    7,   // Special 1
    8,   // Special 2
    9,   // Special 3
    14,  // Zip
};
constexpr int32_t PERSONAL_FIRST_NAME = 5;
constexpr int32_t PERSONAL_SURNAME = 11;
constexpr int32_t MAX_PERSONAL = static_cast<int32_t>(sizeof(PERSONAL_ORDER) / sizeof(PERSONAL_ORDER[0])) + 2;

bool StartsWithNoCase(const uni_char* candidate, const uni_char* prefix) {
  const int length = static_cast<int>(UniStrLen(prefix));
  if (static_cast<int>(UniStrLen(candidate)) < length) return false;
  if (g_locale != nullptr) return g_locale->Compare(candidate, prefix, length, true) == 0;
  return UniStrNCompareNoCase(candidate, prefix, static_cast<size_t>(length)) == 0;
}

int CompareWhole(const uni_char* a, const uni_char* b) {
  return g_locale != nullptr ? g_locale->Compare(a, b, 0, false) : UniStrCompare(a, b);
}

// Runs of white space become one space; none at either end.
Status SetNormalisedSpace(UniString* out, const uni_char* text) {
  RETURN_IF_ERROR(out->Set(u""));
  bool pending_space = false;
  for (const uni_char* p = text; *p != 0; ++p) {
    if (UniIsWhiteSpace(*p)) {
      pending_space = out->Length() > 0;
      continue;
    }
    if (pending_space) RETURN_IF_ERROR(out->Append(u" ", 1));
    pending_space = false;
    RETURN_IF_ERROR(out->Append(p, 1));
  }
  return STATUS_OK;
}

}  // namespace

Status CompletionRows::Add(const uni_char* text) {
  Own<UniString> copy = MakeOwn<UniString>();
  if (copy == nullptr) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(copy->Set(text != nullptr ? text : u""));
  return strings.Add(std::move(copy));
}

void CompletionHistory::Install(CompletionHistory* history) { g_history = history; }
CompletionHistory* CompletionHistory::Current() { return g_history; }

void SetCompletionLocale(PortLocale* locale) { g_locale = locale; }

Status CollectPersonalInfoCompletions(const uni_char* text, CompletionRows* rows) {
  rows->Clear();
  if (text == nullptr || *text == 0) return STATUS_OK;
  PrefGroup* core = CurrentPrefGroup(PREF_GROUP_CORE);
  if (core == nullptr) return STATUS_OK;
  UniString values[MAX_PERSONAL];
  int32_t count = 0;
  for (int32_t index : PERSONAL_ORDER) RETURN_IF_ERROR(core->GetString(&values[count++], index));
  UniString first, surname;
  RETURN_IF_ERROR(core->GetString(&first, PERSONAL_FIRST_NAME));
  RETURN_IF_ERROR(core->GetString(&surname, PERSONAL_SURNAME));
  if (first.Length() > 0 && surname.Length() > 0) {
    RETURN_IF_ERROR(values[count++].SetConcat(first.CStr(), u" ", surname.CStr()));
    RETURN_IF_ERROR(values[count++].SetConcat(surname.CStr(), u" ", first.CStr()));
  }
  const uni_char* kept[MAX_PERSONAL];
  int32_t kept_count = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (values[i].Length() > 0 && StartsWithNoCase(values[i].CStr(), text)) kept[kept_count++] = values[i].CStr();
  }
  std::stable_sort(kept, kept + kept_count, [](const uni_char* a, const uni_char* b) { return CompareWhole(a, b) < 0; });
  for (int32_t i = 0; i < kept_count; ++i) {
    if (Status status = rows->Add(kept[i]); status.IsError()) {
      rows->Clear();
      return status;
    }
  }
  return STATUS_OK;
}

Status CollectDatalistCompletions(CompletionElement* element, const uni_char* /*text*/, CompletionRows* rows) {
  rows->Clear();
  if (element == nullptr) return STATUS_OK;
  const int32_t count = element->GetDatalistOptionCount();
  bool any_label = false;
  for (int32_t i = 0; i < count; ++i) {
    const DatalistOption option = element->GetDatalistOption(i);
    any_label |= !option.disabled && option.label != nullptr && *option.label != 0;
  }
  rows->columns = any_label ? 2 : 1;
  for (int32_t i = 0; i < count; ++i) {
    const DatalistOption option = element->GetDatalistOption(i);
    if (option.disabled) continue;
    UniString value;
    Status status = option.value != nullptr ? value.Set(option.value) : SetNormalisedSpace(&value, option.text);
    if (status.IsOk() && value.Length() == 0) continue;
    if (status.IsOk()) status = rows->Add(value.CStr());
    if (status.IsOk() && any_label) status = rows->Add(option.label != nullptr ? option.label : u"");
    if (status.IsError()) {
      rows->Clear();
      return status;
    }
  }
  return STATUS_OK;
}

Status CollectFormFieldCompletions(CompletionElement* element, int32_t kind, const uni_char* text,
                                   CompletionRows* rows, bool* source_used) {
  rows->Clear();
  *source_used = true;
  if (kind == 1 || (kind == 0 && element != nullptr && element->HasListAttribute())) {
    return CollectDatalistCompletions(element, text, rows);
  }
  if (kind == 0 && element != nullptr && element->GetInputType() == CompletionElement::INPUT_TYPE_URL &&
      CompletionHistory::Current() != nullptr) {
    rows->columns = 3;
    if (Status status = CompletionHistory::Current()->FindCompletions(text, 2, rows); status.IsError()) {
      rows->Clear();
      return status;
    }
    return STATUS_OK;
  }
  if (kind == 0 || kind == 2) return CollectPersonalInfoCompletions(text, rows);
  *source_used = false;
  return STATUS_OK;
}

Status CollectActionNameCompletions(const uni_char* word, CompletionRows* rows) {
  rows->Clear();
  for (int32_t id = 1; id <= INPUT_ACTION_GO_TO_HOMEPAGE; ++id) {
    const uni_char* name = ActionNameById(id);
    if (name == nullptr) continue;
    if (word != nullptr && *word != 0 && UniStrStrNoCase(name, word) == nullptr) continue;
    if (Status status = rows->Add(name); status.IsError()) {
      rows->Clear();
      return status;
    }
  }
  return STATUS_OK;
}
