/*
 * Turns an expression in the test notation into one line of text that can be compared with the
 * answer of another XPath engine. Evaluate builds the expression, runs it from a context node,
 * calls it again whenever its step budget stops it, and then formats the nodes or the value. Nodes
 * are written as paths of child numbers, numbers as the bits of the double, and strings as JSON.
 * The text helpers convert between the UTF-16 of the trees and the UTF-8 of the tests.
 */
#include "core/xslt/tests/xpath_tree_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/base/status/raise.h"
#include "core/xslt/xpath/xpath_conversions.h"
#include "core/xslt/xpath/xpath_predicate_filter.h"

namespace xpath_test {

// A negative length means the text ends at a zero unit. A surrogate pair becomes one code point
// before encoding: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as four bytes. Null
// gives an empty string.
std::string Utf8(const uni_char* text, int32_t length) {
  std::string out;
  if (!text) return out;
  for (int32_t i = 0; length < 0 ? text[i] != 0 : i < length; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && (length < 0 ? text[i + 1] != 0 : i + 1 < length)) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::string Utf8(const uni_char* text) { return Utf8(text, -1); }

// The first byte tells how many more belong to the character. Code points from 0x10000 up are
// split in two units, so 0x1F600 becomes D83D DE00.
std::u16string Wide16(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    uint32_t code = c;
    size_t extra = 0;
    if (c >= 0xF0) {
      code = c & 0x07;
      extra = 3;
    } else if (c >= 0xE0) {
      code = c & 0x0F;
      extra = 2;
    } else if (c >= 0xC0) {
      code = c & 0x1F;
      extra = 1;
    }
    for (size_t k = 1; k <= extra && i + k < text.size(); ++k) code = (code << 6) | (text[i + k] & 0x3F);
    i += extra + 1;
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
  }
  return out;
}

HtmlTree::HtmlTree(const std::string& html) : kind(CONTENT_HTML) {
  kind.Load(Wide16(html), {});
  // The view is made over the loaded document, so loading comes first. On failure view is left
  // empty, which callers can test.
  if (DocTreeXmlView::Create(&kind.document, &view, &start, nullptr, nullptr, nullptr) != STATUS_OK) view.reset();
}

namespace {

bool IsText(XmlTreeView* tree, XmlTreeNode node) { return XPathIsTextType(tree->GetNodeType(node)); }

// The 1-based number of the node among its parent's XPath children.
int32_t ChildNumber(XmlTreeView* tree, XmlTreeNode parent, XmlTreeNode node) {
  int32_t number = 0;
  XmlTreeNode previous = 0;
  for (XmlTreeNode child = tree->GetFirstChild(parent); child; child = tree->GetNextSibling(child)) {
    const bool continues = previous && IsText(tree, previous) && IsText(tree, child);
    previous = child;
    if (tree->GetNodeType(child) == XML_TREE_DOCTYPE || continues) continue;
    ++number;
    if (child == node) return number;
  }
  return -1;
}

// Collects the numbers from the node upwards, then writes them in reverse. The root itself has
// none and gives "/".
std::string TreePath(XmlTreeView* tree, XmlTreeNode node) {
  std::vector<int32_t> numbers;
  for (XmlTreeNode at = node; tree->GetNodeType(at) != XML_TREE_ROOT;) {
    const XmlTreeNode parent = tree->GetParent(at);
    if (!parent) break;
    numbers.push_back(ChildNumber(tree, parent, at));
    at = parent;
  }
  std::string out;
  for (auto it = numbers.rbegin(); it != numbers.rend(); ++it) out += "/" + std::to_string(*it);
  return out.empty() ? "/" : out;
}

}  // namespace

std::string NodePath(const XPathNodeItem& item) {
  XmlTreeView* tree = item.Tree();
  // Filters on the view could hide siblings from ChildNumber and shift the numbers, so they are
  // cleared first.
  tree->ClearFilters();
  if (item.Kind() == XPATH_NODE_NAMESPACE)
    return "ns(" + Utf8(item.Name().Local()) + "=" + Utf8(item.Name().Uri()) + ")";
  std::string path = TreePath(tree, item.Node());
  if (item.Kind() == XPATH_NODE_ATTRIBUTE) {
    // An attribute's path is that of its element plus the name, with the URI in braces if it has
    // one, as in /1/1/@{urn:p}at.
    const uni_char* uri = item.Name().Uri();
    path += "/@" + (uri && *uri ? "{" + Utf8(uri) + "}" : std::string()) + Utf8(item.Name().Local());
  }
  return path;
}

std::string NumberLine(double number) {
  // NaN has many bit patterns, so they share one text.
  if (std::isnan(number)) return "n:nan";
  uint64_t bits = 0;
  std::memcpy(&bits, &number, sizeof bits);
  char text[32];
  std::snprintf(text, sizeof text, "n:%016llx", static_cast<unsigned long long>(bits));
  return text;
}

std::string JsonString(const std::string& utf8) {
  // As python's json.dumps with ensure_ascii writes it.
  const std::u16string wide = Wide16(utf8);
  std::string out = "\"";
  for (char16_t c : wide) {
    switch (c) {
      case u'"':
        out += "\\\"";
        break;
      case u'\\':
        out += "\\\\";
        break;
      case u'\n':
        out += "\\n";
        break;
      case u'\r':
        out += "\\r";
        break;
      case u'\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c > 0x7E) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          out += escape;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return out + "\"";
}

Evaluation Evaluate(XmlTreeView* tree, XmlTreeNode context_node, const std::string& notation,
                    const EvalOptions& options) {
  Evaluation result;
  NotationContext compile;
  compile.prefixes = options.prefixes;
  compile.optimize = options.optimize;
  Own<XPathExprNode> expr;
  Own<XPathNodeProducer> producer;
  // Building can raise, and the frame turns that into a status. expr and producer are declared
  // outside so that they outlive the lambda.
  result.status = RecoveryFrame::Run([&]() -> Status {
    std::string error;
    Status built = BuildTrapped(&compile, notation, &expr, &error);
    if (built != STATUS_OK) {
      result.error = error;
      return built;
    }
    if (expr->ResultKind() == XPATH_KIND_NODE_SET) {
      // The wrapper puts the nodes in document order and drops duplicates, which a bare union or
      // reverse axis need not do.
      producer = XPathProducerWrap(&compile, expr->TakeProducer(), XPATH_WANT_DOC_ORDER | XPATH_WANT_UNIQUE);
    }
    return STATUS_OK;
  });
  if (result.status != STATUS_OK) return result;

  XPathEvalState state;
  UniString error_text;
  state.SetErrorText(&error_text);
  // Needs the counts gathered while building and wrapping, so it has to come after both.
  result.status = state.Prepare(compile.counts);
  if (result.status != STATUS_OK) return result;
  state.SetStepBudget(options.budget);
  XPathNodeItem context;
  context.SetNode(tree, context_node);
  XPathEvalFrame frame;
  frame.Init(&state, &context, 1, 1);
  int32_t count = 0;
  if (producer) {
    for (;;) {
      XPathNodeItem* item = nullptr;
      const Status status = XPathNodeProducer::NextTrapped(producer.get(), &item, &frame);
      // Blocked is no failure: the same producer is called again and goes on from its place. The
      // cap ends a run that would block for ever.
      if (status == STATUS_XPATH_BLOCKED) {
        ++result.blocks;
        if (result.blocks > 1000000) break;
        continue;
      }
      if (status != STATUS_XPATH_DONE) {
        result.status = status;
        break;
      }
      if (!item) break;
      ++count;
      // The root is counted but has no path: the ancestors of the innermost e in "mixed" give N:3
      // /3 /3/7.
      if (item->Kind() != XPATH_NODE_ROOT) result.paths.push_back(NodePath(*item));
      item->Release(&frame);
    }
    // Sorts a copy, so result.paths keeps the order in which the nodes came.
    std::vector<std::string> paths = result.paths;
    if (options.unordered) std::sort(paths.begin(), paths.end());
    result.line = "N:" + std::to_string(count);
    for (const std::string& path : paths) result.line += " " + path;
  } else {
    bool first = true;
    for (;;) {
      XPathValue* value = nullptr;
      const Status status = XPathExprNode::EvaluateAsTrapped(expr.get(), &value, &frame, first, nullptr);
      // Cleared after the first call, so that a call after a block continues the evaluation
      // instead of starting it again.
      first = false;
      if (status == STATUS_XPATH_BLOCKED) {
        ++result.blocks;
        if (result.blocks > 1000000) break;
        continue;
      }
      if (status != STATUS_XPATH_DONE) {
        result.status = status;
        break;
      }
      switch (value->kind) {
        case XPathValue::NUMBER:
          result.line = NumberLine(value->number);
          break;
        case XPathValue::BOOLEAN:
          result.line = value->boolean ? "b:true" : "b:false";
          break;
        default: {
          TextBuffer buffer;
          // Conversion to a string can raise too; the line then stays empty and matches no
          // expected answer.
          if (RecoveryFrame::Run([&] { XPathValueAppendString(value, &buffer); }) == STATUS_OK) {
            result.text = Utf8(buffer.CStr());
            result.line = "s:" + JsonString(result.text);
          }
          break;
        }
      }
      state.Release(&frame, value);
      break;
    }
  }
  if (result.status.IsError()) result.error = Utf8(error_text.CStr());
  // What the run still holds is in its collections; a full reset lets go.
  if (producer) (void)RecoveryFrame::Run([&] { producer->Reset(&frame, false); });
  // Read after the releases and the reset but before EndRun, so that what is counted is what the
  // expression failed to give back.
  result.value_blocks_in_use = state.Values().Outstanding();
  result.items_in_use = state.Items().Outstanding();
  state.EndRun();
  return result;
}

}  // namespace xpath_test
