/*
 * Defines the constant tables behind XPath scanning and parsing, and the lookups that turn UTF-16
 * text into axis codes, node kind bits and core function rows. Two index types, filled in by
 * constexpr constructors from those same tables, choose candidates by first letter and length
 * before any text is compared. Axis and node-type names allow one candidate per slot, while core
 * function names chain the rows that share one. Nothing here is written at run time, so the
 * lookups need no set-up call and no locking. Static assertions tie table sizes to the counts in
 * the header.
 */
#include "core/xslt/xpath/xpath_tables.h"

#include <cstring>

#include "core/base/strings/uni_cstring.h"
#include "core/xml/xml_names.h"
#include "core/xslt/xpath/xpath_eval_state.h"

// Code and level differ where several operators bind equally: "*", "div" and "mod" have codes 15
// to 17 but share level 14. Where an operator has a level to itself, as "|" does at 12, the two
// numbers agree. The text "-" maps to the binary code; unary minus has its own code, 13, and no
// row.
const XPathOperatorRow XPATH_OPERATOR_ROWS[] = {
    {"|", XPATH_CODE_UNION, 12},          {"*", XPATH_CODE_MULTIPLY, 14},
    {"div", XPATH_CODE_DIV, 14},          {"mod", XPATH_CODE_MOD, 14},
    {"+", XPATH_CODE_PLUS, 18},           {"-", XPATH_CODE_MINUS, 18},
    {"<", XPATH_CODE_LESS, 21},           {">", XPATH_CODE_GREATER, 21},
    {"<=", XPATH_CODE_LESS_OR_EQUAL, 21}, {">=", XPATH_CODE_GREATER_OR_EQUAL, 21},
    {"=", XPATH_CODE_EQUAL, 26},          {"!=", XPATH_CODE_NOT_EQUAL, 26},
    {"and", XPATH_CODE_AND, 29},          {"or", XPATH_CODE_OR, 30},
    {"[", XPATH_CODE_FILTER, 7},
};
// The header declares the array without a bound, so users must rely on the count constant; a row
// added without raising it stops the build here.
static_assert(sizeof(XPATH_OPERATOR_ROWS) / sizeof(XPATH_OPERATOR_ROWS[0]) ==
              XPATH_OPERATOR_ROW_COUNT);

// Runs from the loosest binding, "or" at 30, to the tightest, the filter at 7. Levels 13 and 8 are
// the unary minus and path codes, which have no row above.
const int32_t XPATH_LEVELS[] = {30, 29, 26, 21, 18, 14, 13, 12, 8, 7};
static_assert(sizeof(XPATH_LEVELS) / sizeof(XPATH_LEVELS[0]) == XPATH_LEVEL_COUNT);

// The position of a name is its axis code, since the lookup returns the row index: "child" gives 3
// and "self" gives 12. Reordering the names would therefore change the codes. The array is
// constexpr so that the index below can read it during compilation.
constexpr const char* XPATH_AXIS_NAMES[] = {
    "ancestor",  "ancestor-or-self",  "attribute", "child",  "descendant", "descendant-or-self",
    "following", "following-sibling", "namespace", "parent", "preceding",  "preceding-sibling",
    "self"};
static_assert(sizeof(XPATH_AXIS_NAMES) / sizeof(XPATH_AXIS_NAMES[0]) == XPATH_AXIS_COUNT);

namespace {

// Names looked up while scanning: no two of a table share their first
// letter and length, so that pair picks the one row to compare, as UTF-16
// text compared whole.
constexpr int32_t LONGEST_SCANNED_NAME = 23;

struct ScannedNames {
  // Row index + 1 by first letter and length, 0 for none.
  int8_t row[26][LONGEST_SCANNED_NAME + 1] = {};
  // As many rows as the larger table, the axes.
  char16_t text[XPATH_AXIS_COUNT][LONGEST_SCANNED_NAME + 1] = {};
  // Cleared when two names claim the same slot. The later one would replace the earlier, which
  // could then no longer be found, so each instance is followed by an assertion on this flag.
  bool unique = true;

  // Takes plain strings or node-type rows, with NameOf hiding the difference. In a constexpr
  // object, a name that is too long or does not start with a lower-case letter indexes outside the
  // arrays and fails to compile.
  template <class Name>
  constexpr ScannedNames(const Name* names, int32_t count) noexcept {
    for (int32_t i = 0; i < count; ++i) {
      const char* name = NameOf(names[i]);
      int32_t n = 0;
      for (; name[n]; ++n) text[i][n] = static_cast<char16_t>(name[n]);
      int8_t& at = row[name[0] - 'a'][n];
      if (at) unique = false;
      at = static_cast<int8_t>(i + 1);
    }
  }
  static constexpr const char* NameOf(const char* name) noexcept { return name; }
  static constexpr const char* NameOf(const XPathNodeTypeRow& row) noexcept { return row.name; }

  // The row of the name, or -1.
  int32_t Find(const uni_char* name, int32_t length) const noexcept {
    // The length is tested first, so empty text is never read. The letter range must hold before
    // the subtraction below can serve as an index.
    if (length < 1 || length > LONGEST_SCANNED_NAME || name[0] < u'a' || name[0] > u'z') return -1;
    // For "child", row[2][5] holds 4, so the result is row 3. An empty slot gives -1, which the
    // next test catches before it can index the text array. As the slot also fixes the length, a
    // mere prefix of a name cannot match.
    const int32_t at = row[name[0] - u'a'][length] - 1;
    if (at < 0 || std::memcmp(name, text[at], static_cast<size_t>(length) * sizeof(uni_char)))
      return -1;
    return at;
  }
};

constexpr ScannedNames AXIS_NAMES(XPATH_AXIS_NAMES, XPATH_AXIS_COUNT);
static_assert(AXIS_NAMES.unique);

}  // namespace

int32_t XPathAxisFromName(const uni_char* text, int32_t length) noexcept {
  return AXIS_NAMES.Find(text, length);
}

// Row order is free here, because callers get the kinds and not the index. The kinds must be
// nonzero, even for "node", since 0 is the answer for an unknown name.
constexpr XPathNodeTypeRow XPATH_NODE_TYPE_ROWS[] = {
    {"text", XPATH_NODE_TEXT},
    {"comment", XPATH_NODE_COMMENT},
    {"processing-instruction", XPATH_NODE_PI},
    {"node", XPATH_NODE_ROOT},
};
static_assert(sizeof(XPATH_NODE_TYPE_ROWS) / sizeof(XPATH_NODE_TYPE_ROWS[0]) ==
              XPATH_NODE_TYPE_COUNT);

namespace {

constexpr ScannedNames NODE_TYPE_NAMES(XPATH_NODE_TYPE_ROWS, XPATH_NODE_TYPE_COUNT);
static_assert(NODE_TYPE_NAMES.unique);

}  // namespace

uint32_t XPathNodeTypeFromName(const uni_char* text, int32_t length) noexcept {
  // Function names ask too.
  const int32_t at = NODE_TYPE_NAMES.Find(text, length);
  return at < 0 ? 0 : XPATH_NODE_TYPE_ROWS[at].kinds;
}

// Each row carries its own id, and lookups return the row itself. "concat" is the one function
// without an upper bound on its arguments, marked by -1.
constexpr XPathCoreFunctionRow XPATH_CORE_FUNCTION_ROWS[] = {
    {"string", XPATH_FN_STRING, 0, 1, XPATH_MSG_TOO_MANY_ARGUMENTS, XPATH_KIND_STRING},
    {"number", XPATH_FN_NUMBER, 0, 1, XPATH_MSG_TOO_MANY_ARGUMENTS, XPATH_KIND_NUMBER},
    {"boolean", XPATH_FN_BOOLEAN, 1, 1, XPATH_MSG_WRONG_ARGUMENT_COUNT, XPATH_KIND_BOOLEAN},
    {"position", XPATH_FN_POSITION, 0, 0, XPATH_MSG_WRONG_ARGUMENT_COUNT, XPATH_KIND_NUMBER},
    {"last", XPATH_FN_LAST, 0, 0, XPATH_MSG_WRONG_ARGUMENT_COUNT, XPATH_KIND_NUMBER},
    {"id", XPATH_FN_ID, 1, 1, XPATH_MSG_WRONG_ARGUMENT_COUNT, XPATH_KIND_NODE_SET},
    {"count", XPATH_FN_COUNT, 1, 1, XPATH_MSG_WRONG_ARGUMENT_COUNT, XPATH_KIND_NUMBER},
    {"sum", XPATH_FN_SUM, 1, 1, XPATH_MSG_WRONG_ARGUMENT_COUNT, XPATH_KIND_NUMBER},
    {"local-name", XPATH_FN_LOCAL_NAME, 0, 1, XPATH_MSG_WRONG_ARGUMENT_COUNT, XPATH_KIND_STRING},
    {"namespace-uri", XPATH_FN_NAMESPACE_URI, 0, 1, XPATH_MSG_WRONG_ARGUMENT_COUNT,
     XPATH_KIND_STRING},
    {"name", XPATH_FN_NAME, 0, 1, XPATH_MSG_WRONG_ARGUMENT_COUNT, XPATH_KIND_STRING},
    {"true", XPATH_FN_TRUE, 0, 0, XPATH_MSG_WRONG_ARGUMENT_COUNT, XPATH_KIND_BOOLEAN},
    {"false", XPATH_FN_FALSE, 0, 0, XPATH_MSG_WRONG_ARGUMENT_COUNT, XPATH_KIND_BOOLEAN},
    {"not", XPATH_FN_NOT, 1, 1, XPATH_MSG_WRONG_ARGUMENT_COUNT, XPATH_KIND_BOOLEAN},
    {"lang", XPATH_FN_LANG, 1, 1, XPATH_MSG_WRONG_ARGUMENT_COUNT, XPATH_KIND_BOOLEAN},
    {"floor", XPATH_FN_FLOOR, 1, 1, XPATH_MSG_WRONG_ARGUMENT_COUNT, XPATH_KIND_NUMBER},
    {"ceiling", XPATH_FN_CEILING, 1, 1, XPATH_MSG_WRONG_ARGUMENT_COUNT, XPATH_KIND_NUMBER},
    {"round", XPATH_FN_ROUND, 1, 1, XPATH_MSG_WRONG_ARGUMENT_COUNT, XPATH_KIND_NUMBER},
    {"concat", XPATH_FN_CONCAT, 2, -1, XPATH_MSG_WRONG_ARGUMENT_COUNT, XPATH_KIND_STRING},
    {"starts-with", XPATH_FN_STARTS_WITH, 2, 2, XPATH_MSG_WRONG_ARGUMENT_COUNT, XPATH_KIND_BOOLEAN},
    {"contains", XPATH_FN_CONTAINS, 2, 2, XPATH_MSG_WRONG_ARGUMENT_COUNT, XPATH_KIND_BOOLEAN},
    {"substring-before", XPATH_FN_SUBSTRING_BEFORE, 2, 2, XPATH_MSG_WRONG_ARGUMENT_COUNT,
     XPATH_KIND_STRING},
    {"substring-after", XPATH_FN_SUBSTRING_AFTER, 2, 2, XPATH_MSG_WRONG_ARGUMENT_COUNT,
     XPATH_KIND_STRING},
    {"substring", XPATH_FN_SUBSTRING, 2, 3, XPATH_MSG_WRONG_ARGUMENT_COUNT, XPATH_KIND_STRING},
    {"string-length", XPATH_FN_STRING_LENGTH, 0, 1, XPATH_MSG_WRONG_ARGUMENT_COUNT,
     XPATH_KIND_NUMBER},
    {"normalize-space", XPATH_FN_NORMALIZE_SPACE, 0, 1, XPATH_MSG_WRONG_ARGUMENT_COUNT,
     XPATH_KIND_STRING},
    {"translate", XPATH_FN_TRANSLATE, 3, 3, XPATH_MSG_WRONG_ARGUMENT_COUNT, XPATH_KIND_STRING},
};
static_assert(sizeof(XPATH_CORE_FUNCTION_ROWS) / sizeof(XPATH_CORE_FUNCTION_ROWS[0]) ==
              XPATH_CORE_FUNCTION_COUNT);
// Checks that the enum and the table have the same length, but not that they are in the same
// order.
static_assert(XPATH_FN_COUNT_OF_CORE == XPATH_CORE_FUNCTION_COUNT);

namespace {

// The rows by first letter and length, so a name is compared with the one
// or two rows it can be: every core name is lower case, 2 to 16 letters
// (a longer one fails to compile).
constexpr int32_t LONGEST_CORE_NAME = 16;

struct CoreFunctionIndex {
  // Row index + 1 of the first row of a letter and length, 0 for none.
  int8_t first[26][LONGEST_CORE_NAME + 1] = {};
  // Row index + 1 of the next row of the same letter and length.
  int8_t next[XPATH_CORE_FUNCTION_COUNT] = {};

  constexpr CoreFunctionIndex() noexcept {
    // Going backwards and pushing each row at the head leaves every chain in table order. "last"
    // (row 4) and "lang" (row 14) share a slot: first holds 5, next[4] holds 15 and next[14] holds
    // 0, which ends the chain. "false" and "floor" are linked in the same way.
    for (int32_t i = XPATH_CORE_FUNCTION_COUNT - 1; i >= 0; --i) {
      const char* name = XPATH_CORE_FUNCTION_ROWS[i].name;
      int32_t length = 0;
      while (name[length]) ++length;
      int8_t& head = first[name[0] - 'a'][length];
      next[i] = head;
      head = static_cast<int8_t>(i + 1);
    }
  }
};

constexpr CoreFunctionIndex CORE_FUNCTION_INDEX;

}  // namespace

const XPathCoreFunctionRow* XPathFindCoreFunction(const uni_char* local) noexcept {
  if (!local) return nullptr;
  int32_t length = 0;
  // Counting stops at the 17th character, so a long name is rejected without being scanned to its
  // end. An empty name leaves the length at 0, which the other overload refuses.
  while (local[length]) {
    if (++length > LONGEST_CORE_NAME) return nullptr;
  }
  return XPathFindCoreFunction(local, length);
}

// The text needs no terminator, as no more than the given length is read.
const XPathCoreFunctionRow* XPathFindCoreFunction(const uni_char* local, int32_t length) noexcept {
  if (!local || length < 1 || length > LONGEST_CORE_NAME || local[0] < u'a' || local[0] > u'z')
    return nullptr;
  const CoreFunctionIndex& index = CORE_FUNCTION_INDEX;
  // Links are row index + 1, hence the subtraction at each use. Looking up "lang" tries "last"
  // first, fails at the third letter and follows next[4] to row 14.
  for (int32_t at = index.first[local[0] - u'a'][length]; at; at = index.next[at - 1]) {
    // A row of the chain has the name's first letter and length already.
    const char* name = XPATH_CORE_FUNCTION_ROWS[at - 1].name;
    int32_t i = 1;
    while (i < length && local[i] == static_cast<unsigned char>(name[i])) ++i;
    if (i == length) {
      return &XPATH_CORE_FUNCTION_ROWS[at - 1];
    }
  }
  return nullptr;
}

bool XPathIsCoreFunctionName(const uni_char* local) noexcept {
  return XPathFindCoreFunction(local) != nullptr;
}

bool XPathIsCoreFunctionName(const XmlNsName& name) noexcept {
  // An empty URI counts as no namespace, just as a null one does.
  if (name.Uri() && name.Uri()[0]) return false;
  return name.Local() && XPathIsCoreFunctionName(name.Local());
}

// A new message must be added here and counted in the header. The assertion below sees only the
// number of entries, so it would not notice one listed twice in place of another.
const char* const XPATH_MESSAGES[] = {
    XPATH_MSG_SYNTAX_PREFIX,
    XPATH_MSG_UNEXPECTED,
    XPATH_MSG_UNTERMINATED_LITERAL,
    XPATH_MSG_EXPECTED_OPERATOR_NAME,
    XPATH_MSG_INVALID_AXIS,
    XPATH_MSG_PARSE_PREFIX,
    XPATH_MSG_CHARACTER,
    XPATH_MSG_CHARACTERS,
    XPATH_MSG_UNKNOWN_LOCATION,
    XPATH_MSG_EOF,
    XPATH_MSG_COMPILE_PREFIX,
    XPATH_MSG_COMPILE_LOCATION,
    XPATH_MSG_EXPANDED_NAME,
    XPATH_MSG_EXPECTED_BRACKET,
    XPATH_MSG_EXPECTED_PAREN,
    XPATH_MSG_EXPECTED_PAREN_NO_COMMA,
    XPATH_MSG_EXPECTED_AXIS,
    XPATH_MSG_EXPECTED_NODE_TEST,
    XPATH_MSG_UNEXPECTED_TOKEN,
    XPATH_MSG_EXPECTED_EOF,
    XPATH_MSG_PARSE_ERROR,
    XPATH_MSG_EXPECTED_NODE_SET,
    XPATH_MSG_UNDECLARED_PREFIX,
    XPATH_MSG_UNDEFINED_VARIABLE,
    XPATH_MSG_INVALID_PATTERN_FUNCTION,
    XPATH_MSG_EXPECTED_OPEN_PAREN,
    XPATH_MSG_EXPECTED_LITERAL,
    XPATH_MSG_EXPECTED_COMMA,
    XPATH_MSG_EXPECTED_SLASH,
    XPATH_MSG_PATTERN_END,
    XPATH_MSG_EXPECTED_DOUBLE_COLON,
    XPATH_MSG_EXPECTED_NAME_TEST,
    XPATH_MSG_TOO_DEEP,
    XPATH_MSG_TOO_MANY_ARGUMENTS,
    XPATH_MSG_WRONG_ARGUMENT_COUNT,
    XPATH_MSG_UNKNOWN_FUNCTION,
    XPATH_MSG_INVALID_ARGUMENTS,
};
static_assert(sizeof(XPATH_MESSAGES) / sizeof(XPATH_MESSAGES[0]) == XPATH_MESSAGE_COUNT);
