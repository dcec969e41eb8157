#include "core/base/time/date_template.h"

#include <cstdint>

namespace {

constexpr const char* WEEKDAY_NAMES[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* MONTH_NAMES[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

class TemplateOutput {
 public:
  TemplateOutput(uni_char* output, size_t capacity) : output_(output), capacity_(capacity) {}

  size_t Free() const { return capacity_ - used_; }
  void Put(uni_char unit) { output_[used_++] = unit; }

  // A code needs room for itself and a terminator after it.
  bool PutNumber(int64_t value, int min_digits) {
    char digits[20];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0);
    while (count < min_digits) digits[count++] = '0';
    const size_t room = count > 2 ? static_cast<size_t>(count) + 2 : 3;
    if (Free() < room) return false;
    while (count > 0) Put(static_cast<uni_char>(digits[--count]));
    return true;
  }

  bool PutName(const char* name) {
    if (Free() < 4) return false;
    for (int i = 0; i < 3; ++i) Put(static_cast<uni_char>(name[i]));
    return true;
  }

 private:
  uni_char* output_;
  size_t capacity_;
  size_t used_ = 0;
};

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// False when the field is out of range or there is no room for it.
bool PutCode(const ParsedDate& fields, char code, TemplateOutput* out) {
  switch (code) {
    case 'h': return InRange(fields.hours, 0, 23) && out->PutNumber(fields.hours, 2);
    case 'm': return InRange(fields.minutes, 0, 59) && out->PutNumber(fields.minutes, 2);
    case 's': return InRange(fields.seconds, 0, 59) && out->PutNumber(fields.seconds, 2);
    case 'D': return InRange(fields.day_of_month, 1, 31) && out->PutNumber(fields.day_of_month, 2);
    case 'M': return InRange(fields.month, 0, 11) && out->PutNumber(fields.month + 1, 2);
    case 'y': return fields.years_since_1900 >= -1900 && out->PutNumber((int64_t{fields.years_since_1900} + 1900) % 100, 2);
    case 'Y': return fields.years_since_1900 >= 0 && out->PutNumber(int64_t{fields.years_since_1900} + 1900, 2);
    case 'w': return InRange(fields.weekday, 0, 6) && out->PutName(WEEKDAY_NAMES[fields.weekday]);
    case 'n': return InRange(fields.month, 0, 11) && out->PutName(MONTH_NAMES[fields.month]);
    default: return true;  // "W", "N" and unknown letters write nothing
  }
}

}  // namespace

int FormatDateTemplate(const ParsedDate& fields, const char* template_text, uni_char* output,
                       size_t capacity) noexcept {
  if (!template_text || !output || capacity == 0) return 0;
  TemplateOutput out(output, capacity);
  for (const char* at = template_text; *at; ++at) {
    if (static_cast<unsigned char>(*at) != DATE_TEMPLATE_CODE) {
      if (out.Free() < 2) return 0;
      out.Put(static_cast<unsigned char>(*at));
      continue;
    }
    if (!at[1]) break;
    ++at;
    if (!PutCode(fields, *at, &out)) return 0;
  }
  out.Put(0);
  return 1;
}
