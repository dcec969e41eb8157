/*
 * Line-break classes come from a range search over sorted runs.
 */
#include "core/base/unicode/uni_line_break.h"

#include "core/base/unicode/unicode_tables.h"

int UniLineBreakClass(uni_char c) {
  return unicode_tables::LookupRange(unicode_tables::LINE_BREAK_CLASS, c);
}
