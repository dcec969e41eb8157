// The fixed tables of XPath text: token kinds, operator codes with their
// precedence levels, axis and node-type names, the core function names and
// the message texts of the lexer, parser and binder. Each table is checked by
// its count in the tests.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

class XmlNsName;

enum XPathTokenKind : int32_t {
  XPATH_TOKEN_NONE = 0,
  XPATH_TOKEN_LITERAL = 1,
  XPATH_TOKEN_NUMBER = 2,
  XPATH_TOKEN_OPERATOR = 3,
  XPATH_TOKEN_PUNCTUATION = 4,
  XPATH_TOKEN_FUNCTION_NAME = 5,
  XPATH_TOKEN_VARIABLE = 6,
  XPATH_TOKEN_NAME_TEST = 7,
  XPATH_TOKEN_NODE_TYPE = 8,
  XPATH_TOKEN_AXIS_NAME = 9,
  XPATH_TOKEN_END = 10,
};
inline constexpr int32_t XPATH_TOKEN_KINDS = 11;

// Operator codes; the same numbers name the parser's precedence levels.
enum XPathOperatorCode : int32_t {
  XPATH_CODE_FILTER = 7,
  XPATH_CODE_PATH = 8,
  XPATH_CODE_UNION = 12,
  XPATH_CODE_UNARY_MINUS = 13,
  XPATH_CODE_MULTIPLY = 15,
  XPATH_CODE_DIV = 16,
  XPATH_CODE_MOD = 17,
  XPATH_CODE_PLUS = 19,
  XPATH_CODE_MINUS = 20,
  XPATH_CODE_LESS = 22,
  XPATH_CODE_GREATER = 23,
  XPATH_CODE_LESS_OR_EQUAL = 24,
  XPATH_CODE_GREATER_OR_EQUAL = 25,
  XPATH_CODE_EQUAL = 27,
  XPATH_CODE_NOT_EQUAL = 28,
  XPATH_CODE_AND = 29,
  XPATH_CODE_OR = 30,
};

struct XPathOperatorRow {
  const char* text;
  int32_t code;
  // The precedence level the operator is taken at.
  int32_t level;
};
// The operator codes (a predicate of a primary is the filter code) and the
// levels of the precedence parser.
extern const XPathOperatorRow XPATH_OPERATOR_ROWS[];
inline constexpr int32_t XPATH_OPERATOR_ROW_COUNT = 15;
extern const int32_t XPATH_LEVELS[];
inline constexpr int32_t XPATH_LEVEL_COUNT = 10;

extern const char* const XPATH_AXIS_NAMES[];
inline constexpr int32_t XPATH_AXIS_COUNT = 13;
// The axis code, or -1.
int32_t XPathAxisFromName(const uni_char* text, int32_t length) noexcept;

struct XPathNodeTypeRow {
  const char* name;
  uint32_t kinds;
};
extern const XPathNodeTypeRow XPATH_NODE_TYPE_ROWS[];
inline constexpr int32_t XPATH_NODE_TYPE_COUNT = 4;
// The node kind bits (1 for node()), or 0 for no node type name.
uint32_t XPathNodeTypeFromName(const uni_char* text, int32_t length) noexcept;

enum XPathCoreFunction : int32_t {
  XPATH_FN_STRING,
  XPATH_FN_NUMBER,
  XPATH_FN_BOOLEAN,
  XPATH_FN_POSITION,
  XPATH_FN_LAST,
  XPATH_FN_ID,
  XPATH_FN_COUNT,
  XPATH_FN_SUM,
  XPATH_FN_LOCAL_NAME,
  XPATH_FN_NAMESPACE_URI,
  XPATH_FN_NAME,
  XPATH_FN_TRUE,
  XPATH_FN_FALSE,
  XPATH_FN_NOT,
  XPATH_FN_LANG,
  XPATH_FN_FLOOR,
  XPATH_FN_CEILING,
  XPATH_FN_ROUND,
  XPATH_FN_CONCAT,
  XPATH_FN_STARTS_WITH,
  XPATH_FN_CONTAINS,
  XPATH_FN_SUBSTRING_BEFORE,
  XPATH_FN_SUBSTRING_AFTER,
  XPATH_FN_SUBSTRING,
  XPATH_FN_STRING_LENGTH,
  XPATH_FN_NORMALIZE_SPACE,
  XPATH_FN_TRANSLATE,
  XPATH_FN_COUNT_OF_CORE,
};

// The binding rows in binding order: arity bounds (-1: no upper bound), the
// arity message, and the result kind.
struct XPathCoreFunctionRow {
  const char* name;
  XPathCoreFunction id;
  int32_t min_arguments;
  int32_t max_arguments;
  const char* arity_message;
  int32_t result_kind;
};
extern const XPathCoreFunctionRow XPATH_CORE_FUNCTION_ROWS[];
inline constexpr int32_t XPATH_CORE_FUNCTION_COUNT = 27;
// The row of an unprefixed core name, or null.
const XPathCoreFunctionRow* XPathFindCoreFunction(const uni_char* local) noexcept;
// The same for a local name whose length is known.
const XPathCoreFunctionRow* XPathFindCoreFunction(const uni_char* local, int32_t length) noexcept;
bool XPathIsCoreFunctionName(const uni_char* local) noexcept;
// A name with a namespace URI is never a core function's.
bool XPathIsCoreFunctionName(const XmlNsName& name) noexcept;

// Message texts; '' marks where the offending text goes.
inline constexpr const char* XPATH_MSG_SYNTAX_PREFIX = "syntax error at offset %u: ";
inline constexpr const char* XPATH_MSG_UNEXPECTED = "unexpected ''";
inline constexpr const char* XPATH_MSG_UNTERMINATED_LITERAL = "unterminated string literal";
inline constexpr const char* XPATH_MSG_EXPECTED_OPERATOR_NAME = "expected operator name, got ''";
inline constexpr const char* XPATH_MSG_INVALID_AXIS = "invalid axis name: ''";
inline constexpr const char* XPATH_MSG_PARSE_PREFIX = "parse error (%s): ";
inline constexpr const char* XPATH_MSG_CHARACTER = "character %u";
inline constexpr const char* XPATH_MSG_CHARACTERS = "characters %u-%u";
inline constexpr const char* XPATH_MSG_UNKNOWN_LOCATION = "unknown location";
inline constexpr const char* XPATH_MSG_EOF = "<EOF>";
inline constexpr const char* XPATH_MSG_COMPILE_PREFIX = "compilation error (%s): ";
inline constexpr const char* XPATH_MSG_COMPILE_LOCATION = "characters %u-%u, \"";
inline constexpr const char* XPATH_MSG_EXPANDED_NAME = "{ %s, %s }";
inline constexpr const char* XPATH_MSG_EXPECTED_BRACKET = "expected ']', got ''";
inline constexpr const char* XPATH_MSG_EXPECTED_PAREN = "expected ')', got ''";
inline constexpr const char* XPATH_MSG_EXPECTED_PAREN_NO_COMMA = "expected ')' got ''";
inline constexpr const char* XPATH_MSG_EXPECTED_AXIS = "expected axis name, got ''";
inline constexpr const char* XPATH_MSG_EXPECTED_NODE_TEST = "expected node test, got ''";
inline constexpr const char* XPATH_MSG_UNEXPECTED_TOKEN = "unexpected token ''";
inline constexpr const char* XPATH_MSG_EXPECTED_EOF = "expected '<EOF>', got ''";
inline constexpr const char* XPATH_MSG_PARSE_ERROR = "parse error";
inline constexpr const char* XPATH_MSG_EXPECTED_NODE_SET = "expected node-set expression";
inline constexpr const char* XPATH_MSG_UNDECLARED_PREFIX =
    "undeclared prefix in qualified name: ''";
inline constexpr const char* XPATH_MSG_UNDEFINED_VARIABLE = "reference to undefined variable: ''";
inline constexpr const char* XPATH_MSG_INVALID_PATTERN_FUNCTION =
    "invalid function called in pattern: ''";
inline constexpr const char* XPATH_MSG_EXPECTED_OPEN_PAREN = "expected '(', got ''";
inline constexpr const char* XPATH_MSG_EXPECTED_LITERAL = "expected string literal, got ''";
inline constexpr const char* XPATH_MSG_EXPECTED_COMMA = "expected ',', got ''";
inline constexpr const char* XPATH_MSG_EXPECTED_SLASH = "expected '/' or '//', got ''";
inline constexpr const char* XPATH_MSG_PATTERN_END = "unexpected end of pattern";
inline constexpr const char* XPATH_MSG_EXPECTED_DOUBLE_COLON = "expected '::', got ''";
inline constexpr const char* XPATH_MSG_EXPECTED_NAME_TEST =
    "expected node test or name test, got ''";
// Past this many nested levels an expression is refused.
inline constexpr const char* XPATH_MSG_TOO_DEEP = "expression nested too deeply";
inline constexpr int32_t XPATH_MAX_NESTING = 256;

inline constexpr const char* XPATH_MSG_TOO_MANY_ARGUMENTS = "too many arguments to function: ''";
inline constexpr const char* XPATH_MSG_WRONG_ARGUMENT_COUNT =
    "wrong number of arguments to function ''";
inline constexpr const char* XPATH_MSG_UNKNOWN_FUNCTION = "unknown function called: ''";
inline constexpr const char* XPATH_MSG_INVALID_ARGUMENTS = "invalid arguments to function: ''";

// Every message above, for the count check and the fuzz target's prefixes.
extern const char* const XPATH_MESSAGES[];
inline constexpr int32_t XPATH_MESSAGE_COUNT = 37;
