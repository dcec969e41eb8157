// Status: the signed result of every fallible core operation. 0 is success,
// negative values are failures, and some operations answer positive values as
// positive answers. The class is [[nodiscard]] so a dropped failure is a warning.
//
// The codes below are grouped by the subsystem that owns them. Those of the
// first group mean the same everywhere. Every other code is compared only
// inside its own subsystem, on its owner's call paths: several subsystems
// reuse the values from -4090 to -4096 with meanings of their own (each such
// code is marked with the names that share its value), so a caller that
// reaches two of them tests a status right after the call that produced it,
// and a code is mapped to STATUS_ERROR (or passed as STATUS_NO_MEMORY) before
// it leaves its subsystem. None of them is raised through the script engine's host calls,
// which turn every raised status from -4096 to -3997 into a thrown error.
//
// The codes come from status_codes.txt through tools/gen_status_codes.py.
#pragma once

#include <cstdint>
#include <iosfwd>

class [[nodiscard]] Status {
 public:
  constexpr Status() noexcept : value_(0) {}
  // A number becomes a status only on purpose, and a status is read as one
  // only through Value(): an int, a bool and a Status never mix silently.
  constexpr explicit Status(int32_t value) noexcept : value_(value) {}
  constexpr bool operator==(const Status&) const noexcept = default;

  constexpr bool IsOk() const noexcept { return value_ == 0; }
  constexpr bool IsError() const noexcept { return value_ < 0; }
  constexpr int32_t Value() const noexcept { return value_; }

  // For the rare caller that has nothing to do with a failure.
  constexpr void Ignore() const noexcept {}

 private:
  int32_t value_;
};

// Test output shows a status as its number.
void PrintTo(const Status& status, std::ostream* out);

// Passes a failure (a negative status) of the expression up to the caller.
#define RETURN_IF_ERROR(expr)                                   \
  do {                                                          \
    if (const Status status_of_expr_ = (expr); status_of_expr_.IsError()) \
      return status_of_expr_;                                   \
  } while (0)

// BEGIN status codes: written by tools/gen_status_codes.py from status_codes.txt.
// Every subsystem: these mean the same wherever they are answered.
inline constexpr Status STATUS_OK{0};  // same value as XPATH_CALL_DONE
inline constexpr Status STATUS_ERROR{-1};  // generic failure, or not found
inline constexpr Status STATUS_NO_MEMORY{-2};
inline constexpr Status STATUS_MISSING{-3};  // a missing argument or data
inline constexpr Status STATUS_OUT_OF_RANGE{-4};  // a value out of range or not recognised
inline constexpr Status STATUS_NOT_ALLOWED{-5};
inline constexpr Status STATUS_FILE_NOT_FOUND{-7};
inline constexpr Status STATUS_DISK_FULL{-8};  // also a soft out-of-memory report
inline constexpr Status STATUS_NOT_SUPPORTED{-9};  // not supported, or not possible in this state
inline constexpr Status STATUS_NO_STEP{-9};  // alias of STATUS_NOT_SUPPORTED; the forms' name
inline constexpr Status STATUS_BAD_FORMAT{-10};
inline constexpr Status STATUS_NO_SCRIPT_ENV{-11};
inline constexpr Status STATUS_INTERRUPTED{-13};  // a layout pass or the tree builder resumes later
inline constexpr Status STATUS_LOW_MEMORY{-4097};  // soft out of memory

// Request body parts (network).
inline constexpr Status STATUS_BOUNDARY_IN_DATA{-3996};

// Script engine: host calls map these to thrown errors.
inline constexpr Status STATUS_SCRIPT_DELETE_REFUSED{-3997};
inline constexpr Status STATUS_SCRIPT_WRITE_REFUSED{-3998};
inline constexpr Status STATUS_SCRIPT_READ_REFUSED{-3999};
inline constexpr Status STATUS_COMPILE_ERROR{-4000};
inline constexpr Status STATUS_HOST_READ_EXCEPTION{-4001};
inline constexpr Status STATUS_HOST_WRITE_EXCEPTION{-4002};
inline constexpr Status STATUS_OBJECT_TOO_LARGE{-4003};
inline constexpr Status STATUS_HOST_FAILURE{-4004};

// Tagged records (core/base/records).
inline constexpr Status STATUS_NO_CHILD{-4078};

// SVG: the walk's answers and attribute values.
inline constexpr Status STATUS_SVG_SUSPENDED{-4079};
inline constexpr Status STATUS_SVG_DONE{-4080};
inline constexpr Status STATUS_SVG_SKIP{-4081};
inline constexpr Status STATUS_SVG_STOP_SIBLINGS{-4082};
inline constexpr Status STATUS_SVG_SKIP_SUBTREE{-4083};
inline constexpr Status STATUS_SVG_UNSUPPORTED_KIND{-4085};
inline constexpr Status STATUS_SVG_UNUSABLE{-4086};
inline constexpr Status STATUS_SVG_REFERENCE_LOOP{-4087};
inline constexpr Status STATUS_SVG_NOT_READY{-4090};
inline constexpr Status STATUS_SVG_BAD_VALUE{-4091};
inline constexpr Status STATUS_SVG_BAD_SYNTAX{-4091};  // alias of STATUS_SVG_BAD_VALUE
// Same value as XML_STATUS_NEED_DATA, STATUS_WBXML_MISPLACED.
inline constexpr Status STATUS_SVG_NO_TEXT{-4093};
// Same value as XML_STATUS_WRONG_SOURCE, STATUS_WBXML_TRUNCATED,
// STATUS_CSS_HIERARCHY.
inline constexpr Status STATUS_SVG_IN_ERROR{-4094};
// Alias of STATUS_SVG_IN_ERROR; same value as XML_STATUS_WRONG_SOURCE,
// STATUS_WBXML_TRUNCATED, STATUS_CSS_HIERARCHY.
inline constexpr Status STATUS_SVG_NO_VALUE{-4094};

// HTML tree builder: the data ran out inside a token.
// Same value as XML_STATUS_PARSE_ERROR; the record readers of core/base answer
// it while more may come.
inline constexpr Status STATUS_NEED_DATA{-4092};

// XML parser.
inline constexpr Status XML_STATUS_PARSE_ERROR{-4092};  // same value as STATUS_NEED_DATA
// Same value as STATUS_SVG_NO_TEXT, STATUS_WBXML_MISPLACED.
inline constexpr Status XML_STATUS_NEED_DATA{-4093};
// Same value as STATUS_SVG_IN_ERROR, STATUS_SVG_NO_VALUE,
// STATUS_WBXML_TRUNCATED, STATUS_CSS_HIERARCHY.
inline constexpr Status XML_STATUS_WRONG_SOURCE{-4094};
// Same value as STATUS_WBXML_BAD_VERSION, STATUS_CSS_PARSE_ERROR,
// STATUS_INLINE_REFUSED.
inline constexpr Status XML_STATUS_YIELD{-4095};

// WBXML decoder.
// Same value as STATUS_SVG_NO_TEXT, XML_STATUS_NEED_DATA.
inline constexpr Status STATUS_WBXML_MISPLACED{-4093};
// Same value as STATUS_SVG_IN_ERROR, STATUS_SVG_NO_VALUE,
// XML_STATUS_WRONG_SOURCE, STATUS_CSS_HIERARCHY.
inline constexpr Status STATUS_WBXML_TRUNCATED{-4094};
// Same value as XML_STATUS_YIELD, STATUS_CSS_PARSE_ERROR,
// STATUS_INLINE_REFUSED.
inline constexpr Status STATUS_WBXML_BAD_VERSION{-4095};

// CSS parser.
// Same value as STATUS_SVG_IN_ERROR, STATUS_SVG_NO_VALUE,
// XML_STATUS_WRONG_SOURCE, STATUS_WBXML_TRUNCATED.
inline constexpr Status STATUS_CSS_HIERARCHY{-4094};
// Same value as XML_STATUS_YIELD, STATUS_WBXML_BAD_VERSION,
// STATUS_INLINE_REFUSED.
inline constexpr Status STATUS_CSS_PARSE_ERROR{-4095};

// Inline loads of the page document.
// Same value as XML_STATUS_YIELD, STATUS_WBXML_BAD_VERSION,
// STATUS_CSS_PARSE_ERROR.
inline constexpr Status STATUS_INLINE_REFUSED{-4095};
inline constexpr Status STATUS_INLINE_NOT_LOADED{-4096};  // same value as STATUS_NOT_PAINTED

// Page painting.
inline constexpr Status STATUS_NOT_PAINTED{-4096};  // same value as STATUS_INLINE_NOT_LOADED

// XPath: the answers of evaluations besides STATUS_ERROR (with a message) and
// STATUS_NO_MEMORY.
inline constexpr Status STATUS_XPATH_DONE{3};  // same value as XPATH_CALL_FAILED
inline constexpr Status STATUS_XPATH_BLOCKED{2};  // same value as XPATH_CALL_BLOCKED

// XPath functions and variable providers.
inline constexpr Status XPATH_CALL_DONE{0};  // same value as STATUS_OK
inline constexpr Status XPATH_CALL_MORE{1};
inline constexpr Status XPATH_CALL_BLOCKED{2};  // same value as STATUS_XPATH_BLOCKED
inline constexpr Status XPATH_CALL_FAILED{3};  // same value as STATUS_XPATH_DONE
inline constexpr Status XPATH_CALL_NO_MEMORY{4};
// END status codes.
