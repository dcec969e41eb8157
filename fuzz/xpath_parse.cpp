// XPath text through the lexer, the parser and the function binder: random
// bytes and expressions made from the grammar, with variables and extension
// functions known to the compile when the first byte asks. Nothing crashes;
// a failure's message begins with one of the four prefixes; compiling the
// same text again gives the same answer, message, slot counts and tree.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/base/status/raise.h"
#include "core/xslt/tests/xpath_random_tree.h"
#include "core/xslt/xpath/xpath_namespace_map.h"
#include "core/xslt/xpath/xpath_parser.h"
#include "core/xslt/xpath/xpath_pattern_alternatives.h"
#include "core/xslt/xpath/xpath_tables.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/xpath_grammar.h"

namespace {

using fuzz::Check;

struct Outcome {
  Status status = STATUS_OK;
  std::u16string message;
  XPathSlotCounts counts;
  std::string tree;
};

Outcome Compile(const std::u16string& text, XPathNamespaceMap* map,
                XPathExtensions* extensions) {
  Outcome outcome;
  UniString error;
  // The references' entries outlive the tree they serve.
  XPathParser parser(text.c_str(), static_cast<int32_t>(text.size()), map);
  parser.SetErrorText(&error);
  parser.SetExtensions(extensions);
  outcome.status = RecoveryFrame::Run([&] {
    Own<XPathExprNode> expr = parser.ParseTopExpr();
    parser.TakeSlotCounts(&outcome.counts);
    xpath_grammar::DumpTree(expr.get(), &outcome.tree);
  });
  outcome.message = error.CStr();
  return outcome;
}

// The texts before the first number of the message formats: a syntax
// error's, a parse error's, and a compilation error's located at its text
// or, where no place is known, saying so.
struct Prefixes {
  std::string texts[4];
  Prefixes() {
    auto head = [](const char* format) { return std::string(format, std::strcspn(format, "%")); };
    texts[0] = head(XPATH_MSG_SYNTAX_PREFIX);
    texts[1] = head(XPATH_MSG_PARSE_PREFIX);
    texts[2] = head(XPATH_MSG_COMPILE_PREFIX) + head(XPATH_MSG_COMPILE_LOCATION);
    char unknown[80];
    std::snprintf(unknown, sizeof unknown, XPATH_MSG_COMPILE_PREFIX, XPATH_MSG_UNKNOWN_LOCATION);
    texts[3] = unknown;
  }
};

bool StartsWith(const std::u16string& text, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i)
    if (i >= text.size() || text[i] != static_cast<unsigned char>(prefix[i])) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  xpath_random::Bytes bytes(data + 1, size - 1);
  std::u16string text;
  if (data[0] & 1) {
    for (size_t i = 1; i < size; ++i) text.push_back(static_cast<char16_t>(data[i]));
  } else {
    for (const char c : xpath_grammar::Grammar(&bytes, 0))
      text.push_back(static_cast<unsigned char>(c));
  }
  XPathNamespaceMap* map = (data[0] & 2) ? XPathNamespaceMap::Make() : nullptr;
  if (map) Check(RecoveryFrame::Run([&] { map->Set(u"p", u"urn:p"); }) == STATUS_OK);
  xpath_grammar::FuzzExtensions table;
  XPathExtensions* extensions = (data[0] & 4) ? &table : nullptr;
  const Outcome first = Compile(text, map, extensions);
  const Outcome second = Compile(text, map, extensions);
  if (map) map->Release();
  Check(first.status == STATUS_OK || first.status == STATUS_ERROR);
  Check(first.status == second.status);
  Check(first.message == second.message);
  if (first.status == STATUS_OK) {
    Check(first.message.empty());
    Check(std::memcmp(&first.counts, &second.counts, sizeof first.counts) == 0);
    Check(first.tree == second.tree);
  } else {
    static const Prefixes prefixes;
    bool known = false;
    for (const std::string& prefix : prefixes.texts) known = known || StartsWith(first.message, prefix.c_str());
    Check(known);
  }
  // The text as a match pattern: cut without reading past its end (an
  // exact copy, no terminator), every alternative inside it, the cursor
  // always moving on.
  auto exact = std::make_unique<char16_t[]>(text.size() ? text.size() : 1);
  std::memcpy(exact.get(), text.data(), text.size() * sizeof(char16_t));
  const int32_t length = static_cast<int32_t>(text.size());
  int32_t cursor = 0;
  for (;;) {
    const int32_t before = cursor;
    int32_t start = 0;
    int32_t cut = 0;
    const Status status =
        SplitPatternAlternativesTrapped(exact.get(), length, &cursor, &start, &cut);
    if (status != STATUS_XPATH_DONE) {
      Check(status == STATUS_XPATH_BLOCKED || status == STATUS_ERROR);
      break;
    }
    Check(start == before && cut >= 0 && start + cut <= length && cursor > before &&
          cursor <= length);
  }
  return 0;
}
