// XPath text made from the grammar for the fuzz targets: names, tests,
// literals and numbers joined by every operator, unary minus, parentheses,
// predicates, core, extension and unknown function calls and steps. Also
// the variables and extension functions those names find (which block at
// random when asked), and a dump of a compiled tree.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/base/memory/own.h"
#include "core/xslt/tests/xpath_random_tree.h"
#include "core/xslt/xpath/xpath_conversions.h"
#include "core/xslt/xpath/xpath_extension_call.h"
#include "core/xslt/xpath/xpath_node_ref.h"
#include "core/xslt/xpath/xpath_variable_ref.h"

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
                                    "$s",
                                    "$b",
                                    "$t",
                                    "$u",
                                    "$p:v",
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
                                 "p:join",
                                 "p:echo",
                                 "p:echo",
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

// Where the doubles' blocks come from: none, or at random from a seed.
struct Blocking {
  bool on = false;
  uint32_t seed = 1;
  // Set by each block, for the caller to tell these from the budget's.
  bool blocked = false;
};

// What one call of a double keeps across its blocks and "call again"s.
struct CallProgress : XPathSlotObject {
  int32_t blocks = 0;
  size_t done = 0;
  std::u16string text;
};

// A call blocks at random, a few times at most, so that every run ends.
inline bool MayBlock(Blocking* blocking, CallProgress* progress) {
  if (!blocking->on || progress->blocks >= 3) return false;
  uint32_t& x = blocking->seed;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  if ((x & 3) == 0) return false;
  ++progress->blocks;
  blocking->blocked = true;
  return true;
}

inline CallProgress* Progress(XPathSlotObject** slot) {
  if (!*slot) *slot = new (std::nothrow) CallProgress;
  return static_cast<CallProgress*>(*slot);
}

// $v a number, $s a string, $b a boolean, $t nodes of the tree (the last
// first, one twice, one a call); $u and $p:v are unknown.
class FuzzVariable final : public XPathVariableProvider {
 public:
  enum Kind { NUMBER, STRING, BOOLEAN, NODES };
  FuzzVariable(Kind kind, Blocking* blocking, XmlTreeView* view,
               const std::vector<XmlTreeNode>* nodes) noexcept
      : kind_(kind), blocking_(blocking), view_(view), nodes_(nodes) {}
  uint32_t ResultType(const uint32_t*, int32_t) override {
    return kind_ == NUMBER    ? XPATH_RESULT_NUMBER
           : kind_ == STRING  ? XPATH_RESULT_STRING
           : kind_ == BOOLEAN ? XPATH_RESULT_BOOLEAN
                              : XPATH_RESULT_NODE_SET;
  }
  uint32_t Flags() override { return XPATH_PROVIDER_MAY_BLOCK; }
  Status Read(XPathFunctionResult* result, void*, XPathSlotObject** slot) override {
    CallProgress* progress = Progress(slot);
    if (!progress) return XPATH_CALL_NO_MEMORY;
    if (MayBlock(blocking_, progress)) return XPATH_CALL_BLOCKED;
    switch (kind_) {
      case NUMBER:
        result->SetNumber(2);
        return XPATH_CALL_DONE;
      case BOOLEAN:
        result->SetBoolean(true);
        return XPATH_CALL_DONE;
      case STRING:
        return result->SetString(u" x  y", -1) == STATUS_OK ? XPATH_CALL_DONE
                                                             : XPATH_CALL_NO_MEMORY;
      case NODES:
        break;
    }
    if (result->BeginNodeSet(false) != STATUS_OK) return XPATH_CALL_NO_MEMORY;
    if (!view_ || progress->done >= nodes_->size()) return XPATH_CALL_DONE;
    XPathNodeRef* ref = nullptr;
    if (XPathNodeRef::Make(&ref, view_, (*nodes_)[progress->done]) != STATUS_OK)
      return XPATH_CALL_NO_MEMORY;
    int32_t stop = 0;
    if (result->AddNode(ref, &stop) != STATUS_OK) return XPATH_CALL_NO_MEMORY;
    ++progress->done;
    return stop == 2 || progress->done >= nodes_->size() ? XPATH_CALL_DONE : XPATH_CALL_MORE;
  }

 private:
  Kind kind_;
  Blocking* blocking_;
  XmlTreeView* view_;
  const std::vector<XmlTreeNode>* nodes_;
};

// p:join(a...) the arguments' strings, read one after the other across
// blocks; p:echo(nodes) its argument's nodes one a call; p:f is unknown.
class FuzzFunction final : public XPathFunction {
 public:
  FuzzFunction(bool echo, Blocking* blocking) noexcept : echo_(echo), blocking_(blocking) {}
  uint32_t ResultType(const uint32_t* kinds, int32_t count) override {
    if (!echo_) return XPATH_RESULT_STRING;
    return count == 1 && (kinds[0] & XPATH_RESULT_NODE_SET) ? XPATH_RESULT_NODE_SET : 0;
  }
  uint32_t Flags() override { return XPATH_FUNCTION_MAY_BLOCK; }
  Status Call(XPathFunctionResult* result, void*, XPathFunctionCallInfo* info,
              XPathSlotObject** slot) override {
    CallProgress* progress = Progress(slot);
    if (!progress) return XPATH_CALL_NO_MEMORY;
    if (MayBlock(blocking_, progress)) return XPATH_CALL_BLOCKED;
    if (!echo_) {
      for (; progress->done < static_cast<size_t>(info->count); ++progress->done) {
        const uni_char* text = nullptr;
        const Status status = info->arguments[progress->done]->GetString(&text);
        if (status != STATUS_XPATH_DONE) return Failed(status);
        try {
          progress->text += text;
        } catch (const std::bad_alloc&) {
          return XPATH_CALL_NO_MEMORY;
        }
      }
      return result->SetString(progress->text.c_str(), static_cast<int32_t>(progress->text.size())) ==
                     STATUS_OK
                 ? XPATH_CALL_DONE
                 : XPATH_CALL_NO_MEMORY;
    }
    if (result->BeginNodeSet(false) != STATUS_OK) return XPATH_CALL_NO_MEMORY;
    XPathNodeRef* node = nullptr;
    const Status read = info->arguments[0]->GetNextNode(&node);
    if (read != STATUS_XPATH_DONE) return Failed(read);
    if (!node) return XPATH_CALL_DONE;
    node->AddRef();
    int32_t stop = 0;
    if (result->AddNode(node, &stop) != STATUS_OK) return XPATH_CALL_NO_MEMORY;
    return stop == 2 ? XPATH_CALL_DONE : XPATH_CALL_MORE;
  }

 private:
  static Status Failed(Status status) {
    return status == STATUS_XPATH_BLOCKED ? XPATH_CALL_BLOCKED
           : status == STATUS_NO_MEMORY   ? XPATH_CALL_NO_MEMORY
                                          : XPATH_CALL_FAILED;
  }
  bool echo_;
  Blocking* blocking_;
};

// The names the grammar uses, found afresh for each reference.
class FuzzExtensions final : public XPathExtensions {
 public:
  Blocking blocking;
  XmlTreeView* view = nullptr;
  // What $t delivers.
  std::vector<XmlTreeNode> nodes;

  // $t: the first few elements, the last first and the first again.
  void TakeNodes(XmlTreeView* tree, XmlTreeNode root) {
    view = tree;
    std::vector<XmlTreeNode> elements;
    for (XmlTreeNode node = tree->GetNextInDocument(root); node && elements.size() < 3;
         node = tree->GetNextInDocument(node))
      if (tree->GetNodeType(node) == XML_TREE_ELEMENT) elements.push_back(node);
    nodes.assign(elements.rbegin(), elements.rend());
    if (!elements.empty()) nodes.push_back(elements.back());
  }

  Status FindFunction(Own<XPathFunction>* out, const XmlNsName& name) noexcept override {
    if (!IsP(name)) return STATUS_ERROR;
    const std::u16string local = name.Local();
    if (local != u"join" && local != u"echo") return STATUS_ERROR;
    *out = MakeOwn<FuzzFunction>(local == u"echo", &blocking);
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
  Status FindVariable(Own<XPathVariableProvider>* out, const XmlNsName& name) noexcept override {
    if (name.Uri() && name.Uri()[0]) return STATUS_ERROR;
    const std::u16string local = name.Local();
    FuzzVariable::Kind kind;
    if (local == u"v") {
      kind = FuzzVariable::NUMBER;
    } else if (local == u"s") {
      kind = FuzzVariable::STRING;
    } else if (local == u"b") {
      kind = FuzzVariable::BOOLEAN;
    } else if (local == u"t") {
      kind = FuzzVariable::NODES;
    } else {
      return STATUS_ERROR;
    }
    *out = MakeOwn<FuzzVariable>(kind, &blocking, view, &nodes);
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }

 private:
  static bool IsP(const XmlNsName& name) {
    return name.Uri() && std::u16string(name.Uri()) == u"urn:p";
  }
};

// The compiled tree through its public faces: each node's class, kind,
// flags, place and literal, a conversion's input, and the producer chain
// of a node-set down through its inputs.
inline void DumpProducer(const XPathNodeProducer* producer, std::string* out) {
  for (; producer; producer = producer->Input()) {
    *out += "  ";
    *out += typeid(*producer).name();
    *out += " f" + std::to_string(producer->GetFlags()) + " c" +
            std::to_string(producer->FamilyKind()) + " r" + std::to_string(producer->RecordSlot());
  }
}

inline void DumpTree(XPathExprNode* node, std::string* out) {
  if (!node) {
    *out += "(none)";
    return;
  }
  *out += "(";
  *out += typeid(*node).name();
  *out += " k" + std::to_string(node->ResultKind()) + " f" + std::to_string(node->GetFlags()) +
          " @" + std::to_string(node->start) + "-" + std::to_string(node->end);
  if (node->IsLastCall()) *out += " last";
  if (const uni_char* literal = node->LiteralText()) {
    *out += " '";
    for (; *literal; ++literal) *out += std::to_string(*literal) + ",";
  }
  if (auto* conversion = dynamic_cast<XPathConversion*>(node)) DumpTree(conversion->InputExpr(), out);
  DumpProducer(node->PeekProducer(), out);
  *out += ")";
}

}  // namespace xpath_grammar
