#include "core/base/format/scan_engine.h"

#include <climits>

#include "core/base/format/uni_integer.h"
#include "core/base/strings/uni_cstring.h"

namespace {

enum StepResult { STEP_MATCHED, STEP_NO_MATCH, STEP_BROKEN };

const uni_char* SkipWhiteSpace(const uni_char* p) {
  while (UniIsWhiteSpace(*p)) ++p;
  return p;
}

// A [...] set of the format: the characters between the brackets, ranges
// a-z allowed, "]" first taken as a member.
struct ScanSet {
  const uni_char* first = nullptr;
  const uni_char* last = nullptr;  // the closing "]"
  bool negated = false;

  bool Parse(const uni_char*& format) {
    if (*format == '^') {
      negated = true;
      ++format;
    }
    first = format;
    if (*format == ']') ++format;
    while (*format && *format != ']') ++format;
    if (!*format) return false;
    last = format++;
    return true;
  }

  bool Contains(uni_char c) const {
    bool member = false;
    for (const uni_char* p = first; p < last && !member; ++p) {
      if (p + 2 < last && p[1] == '-') {
        member = c >= p[0] && c <= p[2];
        p += 2;
      } else {
        member = c == *p;
      }
    }
    return member != negated;
  }
};

class ScanRun {
 public:
  ScanRun(const uni_char* text, const ScanArg* args, int count) : text_(text), args_(args), count_(count) {}

  int Run(const uni_char* format) {
    if (!format || !text_) return -1;
    while (*format) {
      if (UniIsWhiteSpace(*format)) {
        while (UniIsWhiteSpace(*format)) ++format;
        text_ = SkipWhiteSpace(text_);
        continue;
      }
      if (*format != '%') {
        if (*text_ != *format) return stored_;
        ++text_;
        ++format;
        continue;
      }
      ++format;
      StepResult result = Directive(format);
      if (result == STEP_BROKEN) return -1;
      if (result == STEP_NO_MATCH) return stored_;
    }
    return stored_;
  }

 private:
  StepResult Directive(const uni_char*& format) {
    bool suppress = false;
    if (*format == '*') {
      suppress = true;
      ++format;
    }
    int width = 0;
    while (*format >= '0' && *format <= '9') {
      width = width * 10 + (*format++ - '0');
      if (width > 65536) return STEP_BROKEN;
    }
    while (*format == 'h' || *format == 'l') ++format;
    uni_char conversion = *format;
    if (!conversion) return STEP_BROKEN;
    ++format;
    ScanArg target;
    if (conversion != '%' && !suppress) {
      if (next_ >= count_) return STEP_BROKEN;
      target = args_[next_++];
    }
    switch (conversion) {
      case '%':
        text_ = SkipWhiteSpace(text_);
        if (*text_ != '%') return STEP_NO_MATCH;
        ++text_;
        return STEP_MATCHED;
      case 'd':
        return ScanInteger(10, true, width, suppress, target);
      case 'i':
        return ScanInteger(0, true, width, suppress, target);
      case 'u':
        return ScanInteger(10, false, width, suppress, target);
      case 'o':
        return ScanInteger(8, false, width, suppress, target);
      case 'x':
      case 'X':
        return ScanInteger(16, false, width, suppress, target);
      case 'c':
        return ScanChars(width ? width : 1, suppress, target);
      case '[': {
        ScanSet set;
        if (!set.Parse(format)) return STEP_BROKEN;
        return ScanSetRun(set, width ? width : INT_MAX, suppress, target);
      }
      default:
        return STEP_BROKEN;
    }
  }

  StepResult ScanInteger(int base, bool is_signed, int width, bool suppress, const ScanArg& target) {
    if (!suppress && target.type != ScanArg::INT32 && target.type != ScanArg::UINT32) return STEP_BROKEN;
    const uni_char* p = SkipWhiteSpace(text_);
    int left = width ? width : INT_MAX;
    bool negative = false;
    if (left > 0 && (*p == '+' || *p == '-')) {
      negative = *p++ == '-';
      --left;
    }
    if ((base == 16 || base == 0) && left >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
        UniDigitValue(p[2]) < 16) {
      p += 2;
      left -= 2;
      base = 16;
    } else if (base == 0) {
      base = *p == '0' ? 8 : 10;
    }
    uint64_t magnitude = 0;
    bool any_digit = false;
    for (; left > 0 && UniDigitValue(*p) < base; ++p, --left) {
      any_digit = true;
      if (magnitude <= UINT32_MAX) magnitude = magnitude * base + UniDigitValue(*p);
    }
    if (!any_digit) return STEP_NO_MATCH;
    text_ = p;
    if (suppress) return STEP_MATCHED;
    uint32_t bits;
    if (is_signed) {
      uint64_t limit = negative ? uint64_t{1} << 31 : INT32_MAX;
      if (magnitude > limit) magnitude = limit;
      bits = static_cast<uint32_t>(negative ? 0 - magnitude : magnitude);
    } else {
      uint32_t clamped = magnitude > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(magnitude);
      bits = negative ? 0u - clamped : clamped;
    }
    if (target.type == ScanArg::INT32) {
      *static_cast<int32_t*>(target.target) = static_cast<int32_t>(bits);
    } else {
      *static_cast<uint32_t*>(target.target) = bits;
    }
    ++stored_;
    return STEP_MATCHED;
  }

  StepResult ScanChars(int width, bool suppress, const ScanArg& target) {
    if (!suppress && target.type != ScanArg::TEXT16) return STEP_BROKEN;
    for (int i = 0; i < width; ++i) {
      if (!text_[i]) return STEP_NO_MATCH;
    }
    if (!suppress) {
      uni_char* out = static_cast<uni_char*>(target.target);
      for (int i = 0; i < width; ++i) out[i] = text_[i];
      ++stored_;
    }
    text_ += width;
    return STEP_MATCHED;
  }

  StepResult ScanSetRun(const ScanSet& set, int width, bool suppress, const ScanArg& target) {
    if (!suppress && target.type != ScanArg::TEXT16) return STEP_BROKEN;
    int n = 0;
    while (n < width && text_[n] && set.Contains(text_[n])) ++n;
    if (n == 0) return STEP_NO_MATCH;
    if (!suppress) {
      uni_char* out = static_cast<uni_char*>(target.target);
      for (int i = 0; i < n; ++i) out[i] = text_[i];
      out[n] = 0;
      ++stored_;
    }
    text_ += n;
    return STEP_MATCHED;
  }

  const uni_char* text_;
  const ScanArg* args_;
  int count_;
  int next_ = 0;
  int stored_ = 0;
};

}  // namespace

int ScanUniStringArgs(const uni_char* text, const uni_char* format, const ScanArg* args, int count) noexcept {
  ScanRun run(text, args, count);
  return run.Run(format);
}
