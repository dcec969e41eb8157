// PortLocale: collation, time formatting and number formatting in the
// user's locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class PortLocale {
 public:
  static Status Create(Own<PortLocale>* out);

  virtual ~PortLocale() = default;
  // Over length characters of both when length > 0, else whole strings.
  virtual int Compare(const uni_char* first, const uni_char* second, int length, bool ignore_case) = 0;
  // Characters written; 0 when size is 0 or the text does not fit.
  virtual size_t FormatTime(uni_char* out, size_t size, const uni_char* format, const std::tm* time) = 0;
  // Characters written without the terminator; 0 when out is null or size 0.
  virtual int FormatInt64(uni_char* out, int size, int64_t value, bool grouping) = 0;
  virtual int FormatDouble(uni_char* out, int size, double value, int decimals, bool grouping) = 0;
  virtual int FormatInt(uni_char* out, int size, int32_t value, bool grouping) = 0;
};
