// Locale calls of the Windows CE stand-in: the ANSI code page, locale names
// and number settings, number formatting, collation and the UI language, and
// the C library's wide time formatting and _fcvt.
#pragma once

#include <ctime>

#include "wince/types.h"

namespace wince {

inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x800;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x400;

inline constexpr DWORD LOCALE_SDECIMAL = 0x0E;
inline constexpr DWORD LOCALE_STHOUSAND = 0x0F;
inline constexpr DWORD LOCALE_SGROUPING = 0x10;
inline constexpr DWORD LOCALE_IDIGITS = 0x11;
inline constexpr DWORD LOCALE_ILZERO = 0x12;
inline constexpr DWORD LOCALE_SISO639LANGNAME = 0x59;
inline constexpr DWORD LOCALE_SISO3166CTRYNAME = 0x5A;
inline constexpr DWORD LOCALE_INEGNUMBER = 0x1010;

inline constexpr DWORD NORM_IGNORECASE = 0x1;
inline constexpr int CSTR_LESS_THAN = 1;
inline constexpr int CSTR_EQUAL = 2;
inline constexpr int CSTR_GREATER_THAN = 3;

struct NUMBERFMTW {
  UINT NumDigits;
  UINT LeadingZero;
  // Group sizes as decimal digits from the decimal point outwards (32: one
  // of three, then twos); a last digit 0 ends the grouping, any other repeats.
  UINT Grouping;
  LPWSTR lpDecimalSep;
  LPWSTR lpThousandSep;
  UINT NegativeOrder;  // 0 "(1)", 1 "-1", 2 "- 1", 3 "1-", 4 "1 -"
};

UINT GetACP() noexcept;
LANGID GetUserDefaultLangID() noexcept;
LANGID GetUserDefaultUILanguage() noexcept;
LCID GetUserDefaultLCID() noexcept;
// Characters written including the terminator; with size 0 the size needed.
int GetLocaleInfoW(LCID locale, DWORD type, LPWSTR data, int size) noexcept;
// value is plain text ("-1234.5"); format null takes the locale's settings.
// Answers the characters written including the terminator, 0 on failure.
int GetNumberFormatW(LCID locale, DWORD flags, LPCWSTR value, const NUMBERFMTW* format, LPWSTR out,
                     int size) noexcept;
// Lengths of -1 mean zero-terminated.
int CompareStringW(LCID locale, DWORD flags, LPCWSTR first, int first_length, LPCWSTR second,
                   int second_length) noexcept;
int lstrcmpW(LPCWSTR first, LPCWSTR second) noexcept;
int lstrcmpiW(LPCWSTR first, LPCWSTR second) noexcept;

// The C library's: characters written without the terminator, 0 when it did not fit.
size_t wcsftime(WCHAR* out, size_t size, const WCHAR* format, const std::tm* time) noexcept;
// Digits of value rounded to count decimals, the decimal point's position and
// the sign; the text lives in a per-thread buffer until the next call.
char* _fcvt(double value, int count, int* decimal_point, int* sign) noexcept;

}  // namespace wince
