/*
 * Converts UTF-16 text to and from percent-escaped UTF-8. Encoding joins surrogate pairs into code
 * points before splitting them into bytes; decoding gathers a whole byte sequence, checks the code
 * point and only then writes it. Both append to the caller's string as they go and stop at the
 * first bad input, so output is complete only on true.
 */
#include "core/script/library/script_uri_text.h"

#include <cstdint>

#include "core/base/format/uni_integer.h"

namespace {

bool IsAsciiLetterOrDigit(char16_t c) noexcept {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

void AppendEscape(std::u16string* out, uint32_t byte) {
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  out->push_back(u'%');
  out->push_back(static_cast<char16_t>(DIGITS[byte >> 4]));
  out->push_back(static_cast<char16_t>(DIGITS[byte & 15]));
}

// The byte of "%HH" at i, or -1.
int EscapedByte(std::u16string_view text, size_t i) noexcept {
  // The second digit sits at i + 2, so that index must still lie inside the text.
  if (i + 2 >= text.size() || text[i] != u'%') return -1;
  int high = UniDigitValue(text[i + 1]);
  int low = UniDigitValue(text[i + 2]);
  if (high < 0 || high > 15 || low < 0 || low > 15) return -1;
  return high * 16 + low;
}

// The set holds single UTF-16 units, so a code point above 0xffff cannot be a member.
bool Kept(std::u16string_view set, uint32_t code) noexcept {
  return code <= 0xffff && set.find(static_cast<char16_t>(code)) != std::u16string_view::npos;
}

}  // namespace

bool EncodeUriText(std::u16string_view text, std::u16string_view keep, std::u16string* out) {
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t unit = text[i];
    if (IsAsciiLetterOrDigit(unit) || Kept(keep, unit)) {
      out->push_back(unit);
      continue;
    }
    uint32_t code = unit;
    if (unit >= 0xdc00 && unit <= 0xdfff) return false;
    if (unit >= 0xd800 && unit <= 0xdbff) {
      if (i + 1 >= text.size() || text[i + 1] < 0xdc00 || text[i + 1] > 0xdfff) return false;
      // The increment also consumes the low surrogate. D83D DE00 gives 0x10000 + 0xf400 + 0x200 =
      // 0x1f600.
      code = 0x10000 + ((code - 0xd800) << 10) + (text[++i] - 0xdc00);
    }
    if (code < 0x80) {
      AppendEscape(out, code);
      continue;
    }
    int more = code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
    static constexpr uint32_t LEADS[4] = {0, 0xc0, 0xe0, 0xf0};
    // The lead takes the top bits and each later byte six more: U+20AC has more = 2 and becomes
    // %E2%82%AC.
    AppendEscape(out, LEADS[more] | (code >> (6 * more)));
    for (int k = more - 1; k >= 0; --k) AppendEscape(out, 0x80 | ((code >> (6 * k)) & 0x3f));
  }
  return true;
}

bool DecodeUriText(std::u16string_view text, std::u16string_view reserved, std::u16string* out) {
  // The least code point each sequence length may carry.
  static constexpr uint32_t LEAST[4] = {0, 0x80, 0x800, 0x10000};
  for (size_t i = 0; i < text.size();) {
    if (text[i] != u'%') {
      out->push_back(text[i++]);
      continue;
    }
    int lead = EscapedByte(text, i);
    if (lead < 0) return false;
    size_t start = i;
    i += 3;
    if (lead < 0x80) {
      if (Kept(reserved, static_cast<uint32_t>(lead))) {
        out->append(text.substr(start, 3));
      } else {
        out->push_back(static_cast<char16_t>(lead));
      }
      continue;
    }
    // 0x80 to 0xbf can only continue a sequence, and 0xf8 upwards would announce more than four
    // bytes.
    if (lead < 0xc0 || lead >= 0xf8) return false;
    int more = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : 1;
    // The mask drops the length bits, leaving five, four or three payload bits for one, two or
    // three further bytes.
    uint32_t code = static_cast<uint32_t>(lead) & (0x3fu >> more);
    for (int k = 0; k < more; ++k, i += 3) {
      int byte = EscapedByte(text, i);
      // The -1 for a missing or malformed escape fails the lower bound too.
      if (byte < 0x80 || byte > 0xbf) return false;
      code = (code << 6) | (static_cast<uint32_t>(byte) & 0x3f);
    }
    // Overlong forms and surrogates would let an escape slip past a check
    // made on the encoded text.
    if (code < LEAST[more] || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) return false;
    if (code > 0xffff) {
      code -= 0x10000;
      out->push_back(static_cast<char16_t>(0xd800 + (code >> 10)));
      out->push_back(static_cast<char16_t>(0xdc00 + (code & 0x3ff)));
    } else if (Kept(reserved, code)) {
      out->append(text.substr(start, i - start));
    } else {
      out->push_back(static_cast<char16_t>(code));
    }
  }
  return true;
}
