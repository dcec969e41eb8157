// PortLocale and PortClipboard over the Windows CE locale calls and the
// embedding layer's host messages.
#include <cstdio>
#include <cstring>
#include <new>

#include <wince/locale.h>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/strings/utf_convert.h"
#include "core/port/port_clipboard.h"
#include "core/port/port_locale.h"
#include "platforms/winmob/port/port_environment.h"

using namespace wince;

namespace {

// The locale's grouping text ("3;2;0": sizes from the decimal point
// outwards, a closing 0 repeating the size before it) as the format record
// takes it (32: a last digit other than 0 repeats, a last 0 ends the groups).
UINT GroupingOfText(const uni_char* text) {
  // The digits are read as one decimal number with the separators skipped, and the ending is then
  // turned round, because the two notations mean opposite things by a closing 0. "3;2;0" gives 320
  // and, ending in 0, becomes 32; "3;0" gives 30 and becomes 3; a plain "3" has no repeat and
  // becomes 30. At most eight digits are taken, which keeps the number within a UINT.
  UINT grouping = 0;
  uni_char last = 0;
  for (int digits = 0; *text && digits < 8; ++text) {
    if (*text < u'0' || *text > u'9') continue;
    grouping = grouping * 10 + static_cast<UINT>(*text - u'0');
    last = *text;
    ++digits;
  }
  // An empty text, or one of zeros only, asks for no grouping.
  if (grouping == 0) return 0;
  return last == u'0' ? grouping / 10 : grouping * 10;
}

// Looks at no more than limit characters, so the text needs a terminator only if it is shorter
// than that. A negative limit would turn into a huge size_t; Compare calls this with positive
// lengths only.
size_t BoundedLength(const uni_char* text, int limit) {
  size_t n = 0;
  while (n < static_cast<size_t>(limit) && text[n]) ++n;
  return n;
}

class WinLocale : public PortLocale {
 public:
  int Compare(const uni_char* first, const uni_char* second, int length, bool ignore_case) override {
    // A length of zero or less means both whole strings, up to their terminators.
    if (length <= 0) return ignore_case ? lstrcmpiW(first, second) : lstrcmpW(first, second);
    // Never past a terminator, however long the length asked for.
    return CompareStringW(LOCALE_SYSTEM_DEFAULT, ignore_case ? NORM_IGNORECASE : 0, first,
                          static_cast<int>(BoundedLength(first, length)), second,
                          static_cast<int>(BoundedLength(second, length))) -
           2;
  }

  size_t FormatTime(uni_char* out, size_t size, const uni_char* format, const std::tm* time) override {
    if (size == 0) return 0;
    return wince::wcsftime(out, size, format, time);
  }


  int FormatInt64(uni_char* out, int size, int64_t value, bool grouping) override {
    char text[32];
    snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    return FormatPlain(out, size, text, 0, grouping);
  }

  int FormatDouble(uni_char* out, int size, double value, int decimals, bool grouping) override {
    if (decimals < 0) decimals = 0;
    int point = 0, sign = 0;
    // _fcvt returns bare digits in a buffer that later calls reuse, with the place of the decimal
    // point in point. They are therefore copied out at once: 1234.5 with two decimals comes as
    // "123450" and point 4, and is rebuilt as "1234.50".
    const char* digits = _fcvt(value, decimals, &point, &sign);
    char text[512];
    int n = 0;
    if (sign) text[n++] = '-';
    int count = static_cast<int>(strlen(digits));
    if (point > 0) {
      for (int i = 0; i < point && n < 400; ++i) text[n++] = i < count ? digits[i] : '0';
      text[n++] = '.';
      for (int i = point; i < count && n < 500; ++i) text[n++] = digits[i];
    } else {
      text[n++] = '.';
      // A point of zero or below means zeros between the decimal point and the first digit: 0.05
      // with two decimals is "5" with point -1, which becomes ".05". FormatPlain's LeadingZero
      // then supplies the 0 in front.
      for (int i = 0; i < -point && n < 450; ++i) text[n++] = '0';
      for (int i = 0; i < count && n < 500; ++i) text[n++] = digits[i];
    }
    text[n] = 0;
    return FormatPlain(out, size, text, decimals, grouping);
  }

  int FormatInt(uni_char* out, int size, int32_t value, bool grouping) override {
    char text[16];
    snprintf(text, sizeof text, "%i", value);
    return FormatPlain(out, size, text, 0, grouping);
  }

 private:
  // The locale's separators and grouping go into a format record for this
  // call only; the user's settings are never rewritten.
  static int FormatPlain(uni_char* out, int size, const char* plain, int decimals, bool grouping) {
    if (!out || size <= 0) return 0;
    // These starting values stand in for a locale setting that cannot be read.
    uni_char decimal[8] = u".", thousand[8] = u",", group[32] = u"3;0", negative[4] = u"1";
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal, 8);
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, thousand, 8);
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SGROUPING, group, 32);
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_INEGNUMBER, negative, 4);
    NUMBERFMTW format{};
    format.NumDigits = static_cast<UINT>(decimals);
    format.LeadingZero = 1;
    format.Grouping = grouping ? GroupingOfText(group) : 0;
    format.lpDecimalSep = decimal;
    format.lpThousandSep = thousand;
    // The setting is a single digit from 0 to 4; other text falls back to 1, a minus sign directly
    // before the number.
    format.NegativeOrder = negative[0] >= u'0' && negative[0] <= u'4' ? static_cast<UINT>(negative[0] - u'0') : 1;
    uni_char wide[512];
    int i = 0;
    for (; plain[i] && i < 511; ++i) wide[i] = static_cast<uni_char>(plain[i]);
    wide[i] = 0;
    // GetNumberFormatW takes the plain form only: digits, one '.' and a leading '-'. Its result
    // counts the terminator, so 1 is taken off; a failure, such as too little room in out, returns
    // 0.
    int written = GetNumberFormatW(LOCALE_USER_DEFAULT, 0, wide, &format, out, size);
    return written > 0 ? written - 1 : 0;
  }
};

// The answer is 0 for text stored, -1 when memory ran out, and 1 for no text or another failure.
int32_t DeliverClipboardText(ClipboardTextRequest* request, const char* utf8) {
  auto* out = static_cast<UniString*>(request->output);
  if (!utf8) return 1;
  Status status = out->SetFromUtf8(utf8);
  return status == STATUS_NO_MEMORY ? -1 : status.IsError() ? 1 : 0;
}

class WinClipboard : public PortClipboard {
 public:
  bool HasText() override { return GetPortEnvironment()->SendHostMessage(HOST_MESSAGE_CLIPBOARD_HAS_TEXT, nullptr, 0) == 0; }

  Status SetText(const uni_char* text) override {
    // A null text is sent as an empty one. The UTF-8 copy is freed as soon as the host message
    // returns, so its receiver must not keep the pointer.
    char* utf8 = Utf16ToUtf8Dup(text ? text : u"");
    if (!utf8) return STATUS_ERROR;
    intptr_t words[1] = {reinterpret_cast<intptr_t>(utf8)};
    int32_t answer = GetPortEnvironment()->SendHostMessage(HOST_MESSAGE_CLIPBOARD_SET_TEXT, words, 1);
    CoreFree(utf8);
    return answer == 0 ? STATUS_OK : STATUS_ERROR;
  }

  Status GetText(UniString* text) override {
    // The request lives on this stack frame, so the text has to be delivered before
    // SendHostMessage returns. Every nonzero answer becomes STATUS_ERROR, including the -1 for
    // lack of memory.
    ClipboardTextRequest request{&DeliverClipboardText, text};
    intptr_t words[1] = {reinterpret_cast<intptr_t>(&request)};
    return GetPortEnvironment()->SendHostMessage(HOST_MESSAGE_CLIPBOARD_GET_TEXT, words, 1) == 0 ? STATUS_OK
                                                                                                 : STATUS_ERROR;
  }

  Status SetBitmap(const void*) override { return STATUS_ERROR; }
  void SelectBuffer(bool) override {}
};

}  // namespace

Status PortLocale::Create(Own<PortLocale>* out) {
  *out = MakeOwn<WinLocale>();
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}

Status PortClipboard::Create(Own<PortClipboard>* out) {
  *out = MakeOwn<WinClipboard>();
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}
