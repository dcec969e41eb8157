// Where input completion finds its candidates: the personal information
// preferences, a field's datalist, the global history and the input action
// names, each collected into rows of one to three strings.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_vector.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"

class PortLocale;

// Rows of columns strings each, row by row.
struct CompletionRows {
  OwningPtrVector<UniString> strings;
  int32_t columns = 1;
  int32_t Count() const { return columns > 0 ? strings.GetCount() / columns : 0; }
  const uni_char* Get(int32_t row, int32_t column) const {
    UniString* s = strings.Get(row * columns + column);
    return s != nullptr ? s->CStr() : u"";
  }
  void Clear() {
    strings.Destroy();
    columns = 1;
  }
  // A copy of text added at the end.
  [[nodiscard]] Status Add(const uni_char* text);
};

// The visited pages the history offers for a typed text; the user-data
// area installs it. Until then there is none.
class CompletionHistory {
 public:
  virtual ~CompletionHistory() = default;
  // Three strings a row into rows (columns 3); mode 2 here.
  [[nodiscard]] virtual Status FindCompletions(const uni_char* text, int32_t mode, CompletionRows* rows) = 0;
  static void Install(CompletionHistory* history);
  static CompletionHistory* Current();
};

// One option of a datalist, as the form area reads it.
struct DatalistOption {
  const uni_char* value = nullptr;  // null without a value attribute
  const uni_char* text = u"";
  const uni_char* label = nullptr;
  bool disabled = false;
};

// What completion asks of the form element of its field; the form area
// implements it.
class CompletionElement {
 public:
  static constexpr int32_t INPUT_TYPE_URL = 12;
  virtual ~CompletionElement() = default;
  virtual bool IsAutocompleteOff() = 0;
  virtual int32_t GetInputType() = 0;
  virtual bool HasListAttribute() = 0;
  // The options of the datalist or select the list attribute names, in
  // order; 0 when it names none.
  virtual int32_t GetDatalistOptionCount() = 0;
  virtual DatalistOption GetDatalistOption(int32_t index) = 0;
};

// The platform's collation; without one, case folding of the core's tables.
void SetCompletionLocale(PortLocale* locale);

// The "Personal Info" values starting with text (any case), then "First
// Name Surname" and "Surname First Name" when both are set, sorted; none
// for an empty text. One column.
[[nodiscard]] Status CollectPersonalInfoCompletions(const uni_char* text, CompletionRows* rows);
// The element's datalist options; a second column of labels when any
// option has one.
[[nodiscard]] Status CollectDatalistCompletions(CompletionElement* element, const uni_char* text,
                                                CompletionRows* rows);
// kind 0: the datalist when the element names one, else the history for a
// url field, else the personal information; kind 1 the datalist, 2 the
// personal information. source_used says whether a source was asked.
[[nodiscard]] Status CollectFormFieldCompletions(CompletionElement* element, int32_t kind, const uni_char* text,
                                                 CompletionRows* rows, bool* source_used);
// Input action names 1 to 148 containing word (any case; all for an empty
// word), in id order. One column.
[[nodiscard]] Status CollectActionNameCompletions(const uni_char* word, CompletionRows* rows);
