// XPath text made from the grammar for the fuzz targets: names, tests,
// literals and numbers joined by every operator, unary minus, parentheses,
// predicates, core and unknown function calls and steps.
#pragma once

#include <cstdint>
#include <string>

#include "core/xslt/tests/xpath_random_tree.h"

namespace xpath_grammar {

inline const char* const ATOMS[] = {"a",
                                    "p:b",
                                    "*",
                                    "p:*",
                                    "@c",
                                    "@*",
                                    ".",
                                    "..",
                                    "text()",
                                    "node()",
                                    "comment()",
                                    "'x y'",
                                    "\"q\"",
                                    "1",
                                    "2.5",
                                    ".5",
                                    "$v",
                                    "q:z",
                                    "processing-instruction('t')",
                                    "child::a",
                                    "ancestor-or-self::node()",
                                    "namespace::*",
                                    "following::p:b",
                                    "/",
                                    "//a"};
const char* const BINARY[] = {" or ", " and ", "=", "!=",    "<",     "<=", ">", ">=",
                              "+",    " - ",   "*", " div ", " mod ", "|",  "/", "//"};
const char* const FUNCTIONS[] = {"count",
                                 "sum",
                                 "id",
                                 "name",
                                 "local-name",
                                 "namespace-uri",
                                 "string",
                                 "number",
                                 "boolean",
                                 "not",
                                 "true",
                                 "false",
                                 "lang",
                                 "floor",
                                 "ceiling",
                                 "round",
                                 "concat",
                                 "starts-with",
                                 "contains",
                                 "substring-before",
                                 "substring-after",
                                 "substring",
                                 "string-length",
                                 "normalize-space",
                                 "translate",
                                 "position",
                                 "last",
                                 "p:f",
                                 "key"};

template <class T, size_t N>
inline const char* Pick(xpath_random::Bytes* bytes, T (&table)[N]) {
  return table[bytes->Next() % N];
}

inline std::string Grammar(xpath_random::Bytes* bytes, int depth) {
  const uint8_t choice = depth > 6 ? 0 : bytes->Next() % 7;
  // Each part is read in its own statement: the operands of + are read in
  // an order each compiler picks, and an input must make the same text
  // under every compiler that replays it.
  switch (choice) {
    case 0:
      return Pick(bytes, ATOMS);
    case 1: {
      std::string text = Grammar(bytes, depth + 1);
      text += Pick(bytes, BINARY);
      return text + Grammar(bytes, depth + 1);
    }
    case 2:
      return "-" + Grammar(bytes, depth + 1);
    case 3:
      return "(" + Grammar(bytes, depth + 1) + ")";
    case 4: {
      std::string text = Grammar(bytes, depth + 1) + "[";
      return text + Grammar(bytes, depth + 1) + "]";
    }
    case 5: {
      std::string call = std::string(Pick(bytes, FUNCTIONS)) + "(";
      const int count = bytes->Next() % 4;
      for (int i = 0; i < count; ++i) call += (i ? ", " : "") + Grammar(bytes, depth + 1);
      return call + ")";
    }
    default: {
      std::string text = Grammar(bytes, depth + 1) + "/";
      return text + Pick(bytes, ATOMS);
    }
  }
}

}  // namespace xpath_grammar
