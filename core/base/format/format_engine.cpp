#include "core/base/format/format_engine.h"

#include <cmath>
#include <cstdint>

#include "core/base/format/format_double.h"

namespace {

// Widths and precisions beyond this are taken as a broken format.
constexpr int kMaxFieldWidth = 65536;

enum LengthModifier { LENGTH_NONE, LENGTH_HH, LENGTH_H, LENGTH_WIDE };

struct Directive {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool alternate = false;
  bool zero = false;
  int width = 0;
  int precision = -1;  // -1: none given
  LengthModifier length = LENGTH_NONE;
  int conversion = 0;
};

template <class Char>
class FormatRun {
 public:
  FormatRun(FormatOutput<Char>& out, const FormatArg* args, int count) : out_(out), args_(args), count_(count) {}

  bool Run(const Char* format) {
    if (!format) return false;
    while (*format) {
      if (*format != '%') {
        out_.Put(*format++);
        continue;
      }
      ++format;
      Directive directive;
      if (!ParseDirective(format, directive)) return false;
      if (!Convert(directive)) return false;
    }
    return true;
  }

 private:
  const FormatArg* NextArg() { return next_ < count_ ? &args_[next_++] : nullptr; }

  bool StarValue(int* value) {
    const FormatArg* arg = NextArg();
    if (!arg || !(arg->type == FormatArg::INT32 || arg->type == FormatArg::UINT32)) return false;
    int64_t v = arg->type == FormatArg::INT32 ? arg->i : static_cast<int64_t>(arg->u);
    if (v > kMaxFieldWidth || v < -kMaxFieldWidth) return false;
    *value = static_cast<int>(v);
    return true;
  }

  static bool ReadNumber(const Char*& format, int* value) {
    int v = 0;
    while (*format >= '0' && *format <= '9') {
      v = v * 10 + (*format++ - '0');
      if (v > kMaxFieldWidth) return false;
    }
    *value = v;
    return true;
  }

  bool ParseDirective(const Char*& format, Directive& d) {
    for (;; ++format) {
      if (*format == '-') d.left = true;
      else if (*format == '+') d.plus = true;
      else if (*format == ' ') d.space = true;
      else if (*format == '#') d.alternate = true;
      else if (*format == '0') d.zero = true;
      else break;
    }
    if (*format == '*') {
      ++format;
      if (!StarValue(&d.width)) return false;
      if (d.width < 0) {
        d.left = true;
        d.width = -d.width;
      }
    } else if (!ReadNumber(format, &d.width)) {
      return false;
    }
    if (*format == '.') {
      ++format;
      if (*format == '*') {
        ++format;
        if (!StarValue(&d.precision)) return false;
        if (d.precision < 0) d.precision = -1;
      } else if (!ReadNumber(format, &d.precision)) {
        return false;
      }
    }
    if (*format == 'h') {
      ++format;
      d.length = LENGTH_H;
      if (*format == 'h') {
        ++format;
        d.length = LENGTH_HH;
      }
    } else if (*format == 'l' || *format == 'z' || *format == 'j' || *format == 't' || *format == 'L') {
      if (*format == 'l' && format[1] == 'l') ++format;
      ++format;
      d.length = LENGTH_WIDE;
    }
    if (!*format) return false;
    d.conversion = *format++;
    return true;
  }

  bool Convert(const Directive& d) {
    switch (d.conversion) {
      case '%':
        out_.Put('%');
        return true;
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X':
        return ConvertInteger(d);
      case 'c':
        return ConvertChar(d);
      case 's':
        return ConvertString(d);
      case 'p':
        return ConvertPointer(d);
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
        return ConvertDouble(d);
      default:
        return false;
    }
  }

  // The field: padding, prefix (sign or 0x), zeros, then the body.
  template <class BodyChar>
  void PutField(const Directive& d, const char* prefix, int zeros, const BodyChar* body, int body_length,
                bool zero_pad) {
    int prefix_length = 0;
    while (prefix[prefix_length]) ++prefix_length;
    int pad = d.width - prefix_length - zeros - body_length;
    if (pad < 0) pad = 0;
    if (!d.left && !zero_pad) PutRepeated(' ', pad);
    for (int i = 0; i < prefix_length; ++i) out_.Put(static_cast<Char>(prefix[i]));
    if (!d.left && zero_pad) PutRepeated('0', pad);
    PutRepeated('0', zeros);
    for (int i = 0; i < body_length; ++i) out_.Put(static_cast<Char>(body[i]));
    if (d.left) PutRepeated(' ', pad);
  }

  void PutRepeated(char c, int n) {
    for (int i = 0; i < n; ++i) out_.Put(static_cast<Char>(c));
  }

  // The argument's bits at the width C would have read them: its own type,
  // narrowed by hh or h.
  static uint64_t IntegerBits(const FormatArg& arg, LengthModifier length, bool is_signed) {
    uint64_t bits = arg.u;
    int width = (arg.type == FormatArg::INT64 || arg.type == FormatArg::UINT64) ? 64 : 32;
    if (length == LENGTH_H) width = 16;
    if (length == LENGTH_HH) width = 8;
    if (width == 64) return bits;
    uint64_t mask = (uint64_t{1} << width) - 1;
    bits &= mask;
    if (is_signed && (bits >> (width - 1))) bits |= ~mask;  // sign-extend
    return bits;
  }

  bool ConvertInteger(const Directive& d) {
    const FormatArg* arg = NextArg();
    if (!arg || !arg->IsInteger()) return false;
    bool is_signed = d.conversion == 'd' || d.conversion == 'i';
    uint64_t bits = IntegerBits(*arg, d.length, is_signed);
    bool negative = is_signed && static_cast<int64_t>(bits) < 0;
    uint64_t magnitude = negative ? 0 - bits : bits;
    unsigned base = d.conversion == 'o' ? 8 : (d.conversion == 'x' || d.conversion == 'X') ? 16 : 10;
    const char* alphabet = d.conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[24];
    int n = 0;
    for (uint64_t v = magnitude; v; v /= base) digits[n++] = alphabet[v % base];
    if (magnitude == 0 && d.precision != 0) digits[n++] = '0';
    char body[24];
    for (int i = 0; i < n; ++i) body[i] = digits[n - 1 - i];
    int zeros = d.precision > n ? d.precision - n : 0;
    const char* prefix = "";
    if (negative) prefix = "-";
    else if (is_signed && d.plus) prefix = "+";
    else if (is_signed && d.space) prefix = " ";
    if (d.alternate && base == 16 && magnitude != 0) prefix = d.conversion == 'X' ? "0X" : "0x";
    if (d.alternate && base == 8 && zeros == 0 && (n == 0 || body[0] != '0')) zeros = 1;
    PutField(d, prefix, zeros, body, n, d.zero && d.precision < 0);
    return true;
  }

  bool ConvertChar(const Directive& d) {
    const FormatArg* arg = NextArg();
    if (!arg || !arg->IsInteger()) return false;
    // A byte stays a byte; anything else keeps the bits the output can hold.
    bool byte = sizeof(Char) == 1 || arg->type == FormatArg::CHAR8;
    Char c = static_cast<Char>(arg->u & (byte ? 0xFFu : 0xFFFFu));
    PutField(d, "", 0, &c, 1, false);
    return true;
  }

  bool ConvertString(const Directive& d) {
    const FormatArg* arg = NextArg();
    if (!arg) return false;
    const Char* text = nullptr;
    if constexpr (sizeof(Char) == 1) {
      if (arg->type != FormatArg::STRING8 && arg->type != FormatArg::NULL_POINTER) return false;
      text = arg->s8;
    } else {
      if (arg->type != FormatArg::STRING16 && arg->type != FormatArg::NULL_POINTER) return false;
      text = arg->s16;
    }
    int length = 0;
    if (text) {
      while ((d.precision < 0 || length < d.precision) && text[length]) ++length;
    }
    PutField(d, "", 0, text, length, false);
    return true;
  }

  bool ConvertPointer(const Directive& d) {
    const FormatArg* arg = NextArg();
    if (!arg) return false;
    if (arg->type != FormatArg::POINTER && arg->type != FormatArg::NULL_POINTER &&
        arg->type != FormatArg::STRING8 && arg->type != FormatArg::STRING16) {
      return false;
    }
    uint64_t value = reinterpret_cast<uintptr_t>(arg->p);
    char digits[20];
    int n = 0;
    do {
      digits[n++] = "0123456789abcdef"[value % 16];
      value /= 16;
    } while (value);
    char body[20];
    for (int i = 0; i < n; ++i) body[i] = digits[n - 1 - i];
    PutField(d, "0x", 0, body, n, false);
    return true;
  }

  bool ConvertDouble(const Directive& d) {
    const FormatArg* arg = NextArg();
    if (!arg || arg->type != FormatArg::DOUBLE) return false;
    int precision = d.precision < 0 ? 6 : d.precision;
    if (precision > FORMAT_DOUBLE_MAX_PRECISION) return false;
    char body[FORMAT_DOUBLE_BUFFER_SIZE];
    int n = FormatDoubleC(arg->d, body, sizeof(body), static_cast<char>(d.conversion), precision);
    if (n < 0) return false;
    bool finite = std::isfinite(arg->d);
    const char* prefix = "";
    if (std::signbit(arg->d) && !std::isnan(arg->d)) prefix = "-";
    else if (d.plus && !std::isnan(arg->d)) prefix = "+";
    else if (d.space && !std::isnan(arg->d)) prefix = " ";
    PutField(d, prefix, 0, body, n, d.zero && finite);
    return true;
  }

  FormatOutput<Char>& out_;
  const FormatArg* args_;
  int count_;
  int next_ = 0;
};

}  // namespace

template <class Char>
Status FormatEngine::Run(FormatOutput<Char>& out, const Char* format, const FormatArg* args, int count) noexcept {
  FormatRun<Char> run(out, args, count);
  return run.Run(format) ? STATUS_OK : STATUS_ERROR;
}

template Status FormatEngine::Run<char>(FormatOutput<char>&, const char*, const FormatArg*, int) noexcept;
template Status FormatEngine::Run<uni_char>(FormatOutput<uni_char>&, const uni_char*, const FormatArg*,
                                            int) noexcept;
