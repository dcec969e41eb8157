#include "core/base/format/scan_engine.h"

#include <climits>

#include "core/base/format/uni_integer.h"
#include "core/base/strings/uni_cstring.h"

namespace {

enum StepResult { STEP_MATCHED, STEP_NO_MATCH, STEP_BROKEN };

// What the 16-bit and the 8-bit runs differ in.
struct UniRules {
  using Char = uni_char;
  using Arg = ScanArg;
  static constexpr auto INT32 = ScanArg::INT32;
  static constexpr auto UINT32 = ScanArg::UINT32;
  static constexpr auto TEXT = ScanArg::TEXT16;
  static constexpr bool HAS_STRINGS = false;
  static bool IsSpace(uni_char c) { return UniIsWhiteSpace(c); }
  static int DigitValue(uni_char c) { return UniDigitValue(c); }
  static unsigned Code(uni_char c) { return c; }
  // No room is known for 16-bit outputs.
  static bool Fits(const ScanArg&, int) { return true; }
};

struct ByteRules {
  using Char = char;
  using Arg = ScanArg8;
  static constexpr auto INT32 = ScanArg8::INT32;
  static constexpr auto UINT32 = ScanArg8::UINT32;
  static constexpr auto TEXT = ScanArg8::TEXT8;
  static constexpr bool HAS_STRINGS = true;
  static bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
  static int DigitValue(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'z') return u - 'a' + 10;
    if (u >= 'A' && u <= 'Z') return u - 'A' + 10;
    return 99;
  }
  static unsigned Code(char c) { return static_cast<unsigned char>(c); }
  // A stored run of at most `count` characters and its terminator.
  static bool Fits(const ScanArg8& target, int count) { return static_cast<size_t>(count) < target.capacity; }
};

template <class Rules, class Char = typename Rules::Char>
const Char* SkipWhiteSpace(const Char* p) {
  while (Rules::IsSpace(*p)) ++p;
  return p;
}

// A [...] set of the format: the characters between the brackets, ranges
// a-z allowed, "]" first taken as a member.
template <class Char>
struct ScanSet {
  const Char* first = nullptr;
  const Char* last = nullptr;  // the closing "]"
  bool negated = false;

  bool Parse(const Char*& format) {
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

  template <class Rules>
  bool Contains(Char c) const {
    bool member = false;
    for (const Char* p = first; p < last && !member; ++p) {
      if (p + 2 < last && p[1] == '-') {
        member = Rules::Code(c) >= Rules::Code(p[0]) && Rules::Code(c) <= Rules::Code(p[2]);
        p += 2;
      } else {
        member = c == *p;
      }
    }
    return member != negated;
  }
};

template <class Rules>
class ScanRun {
 public:
  using Char = typename Rules::Char;
  using Arg = typename Rules::Arg;

  ScanRun(const Char* text, const Arg* args, int count) : text_(text), args_(args), count_(count) {}

  int Run(const Char* format) {
    if (!format || !text_) return -1;
    while (*format) {
      if (Rules::IsSpace(*format)) {
        while (Rules::IsSpace(*format)) ++format;
        text_ = SkipWhiteSpace<Rules>(text_);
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
  StepResult Directive(const Char*& format) {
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
    const Char conversion = *format;
    if (!conversion) return STEP_BROKEN;
    ++format;
    Arg target;
    if (conversion != '%' && !suppress) {
      if (next_ >= count_) return STEP_BROKEN;
      target = args_[next_++];
    }
    switch (conversion) {
      case '%':
        text_ = SkipWhiteSpace<Rules>(text_);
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
        ScanSet<Char> set;
        if (!set.Parse(format)) return STEP_BROKEN;
        return ScanSetRun(set, width ? width : INT_MAX, suppress, target);
      }
      case 's':
        if (!Rules::HAS_STRINGS) return STEP_BROKEN;
        return ScanWord(width, suppress, target);
      default:
        return STEP_BROKEN;
    }
  }

  StepResult ScanInteger(int base, bool is_signed, int width, bool suppress, const Arg& target) {
    if (!suppress && target.type != Rules::INT32 && target.type != Rules::UINT32) return STEP_BROKEN;
    const Char* p = SkipWhiteSpace<Rules>(text_);
    int left = width ? width : INT_MAX;
    bool negative = false;
    if (left > 0 && (*p == '+' || *p == '-')) {
      negative = *p++ == '-';
      --left;
    }
    if ((base == 16 || base == 0) && left >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
        Rules::DigitValue(p[2]) < 16) {
      p += 2;
      left -= 2;
      base = 16;
    } else if (base == 0) {
      base = *p == '0' ? 8 : 10;
    }
    uint64_t magnitude = 0;
    bool any_digit = false;
    for (; left > 0 && Rules::DigitValue(*p) < base; ++p, --left) {
      any_digit = true;
      if (magnitude <= UINT32_MAX) magnitude = magnitude * base + Rules::DigitValue(*p);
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
    if (target.type == Rules::INT32) {
      *static_cast<int32_t*>(target.target) = static_cast<int32_t>(bits);
    } else {
      *static_cast<uint32_t*>(target.target) = bits;
    }
    ++stored_;
    return STEP_MATCHED;
  }

  StepResult ScanChars(int width, bool suppress, const Arg& target) {
    if (!suppress && (target.type != Rules::TEXT || !Rules::Fits(target, width - 1))) return STEP_BROKEN;
    for (int i = 0; i < width; ++i) {
      if (!text_[i]) return STEP_NO_MATCH;
    }
    if (!suppress) {
      Char* out = static_cast<Char*>(target.target);
      for (int i = 0; i < width; ++i) out[i] = text_[i];
      ++stored_;
    }
    text_ += width;
    return STEP_MATCHED;
  }

  StepResult ScanSetRun(const ScanSet<Char>& set, int width, bool suppress, const Arg& target) {
    if (!suppress && target.type != Rules::TEXT) return STEP_BROKEN;
    int n = 0;
    if (!suppress && !Rules::Fits(target, width)) return STEP_BROKEN;
    while (n < width && text_[n] && set.template Contains<Rules>(text_[n])) ++n;
    if (n == 0) return STEP_NO_MATCH;
    if (!suppress) {
      Char* out = static_cast<Char*>(target.target);
      for (int i = 0; i < n; ++i) out[i] = text_[i];
      out[n] = 0;
      ++stored_;
    }
    text_ += n;
    return STEP_MATCHED;
  }

  // %s: white space skipped, then a run without white space of at most
  // width characters; a stored run needs a width its output has room for.
  StepResult ScanWord(int width, bool suppress, const Arg& target) {
    if (!suppress && (target.type != Rules::TEXT || width == 0 || !Rules::Fits(target, width))) return STEP_BROKEN;
    text_ = SkipWhiteSpace<Rules>(text_);
    const int most = width ? width : INT_MAX;
    int n = 0;
    while (n < most && text_[n] && !Rules::IsSpace(text_[n])) ++n;
    if (n == 0) return STEP_NO_MATCH;
    if (!suppress) {
      Char* out = static_cast<Char*>(target.target);
      for (int i = 0; i < n; ++i) out[i] = text_[i];
      out[n] = 0;
      ++stored_;
    }
    text_ += n;
    return STEP_MATCHED;
  }

  const Char* text_;
  const Arg* args_;
  int count_;
  int next_ = 0;
  int stored_ = 0;
};

}  // namespace

int ScanUniStringArgs(const uni_char* text, const uni_char* format, const ScanArg* args, int count) noexcept {
  ScanRun<UniRules> run(text, args, count);
  return run.Run(format);
}

int ScanString8Args(const char* text, const char* format, const ScanArg8* args, int count) noexcept {
  ScanRun<ByteRules> run(text, args, count);
  return run.Run(format);
}
