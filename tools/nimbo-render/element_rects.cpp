/*
 * Walks the tree from its root and, for an element with an id, runs a new traversal over the whole
 * document to find its border box, then formats that as one line. A null root or view gives empty
 * text; an element whose traversal reports non-zero or has no result is skipped and the walk goes
 * on.
 */
#include "tools/nimbo-render/element_rects.h"

#include <cstdio>

#include "core/base/strings/uni_cstring.h"
#include "core/base/strings/utf_convert.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/traversal/element_rect_traversal.h"

std::string FormatElementRect(const std::u16string& id, int x, int y, int width, int height) {
  std::string utf8(static_cast<size_t>(Utf8LengthOfUtf16(id.data(), static_cast<int>(id.size()))),
                   '\0');
  EncodeUtf8(id.data(), static_cast<int>(id.size()), utf8.data());
  std::string line;
  for (unsigned char c : utf8) {
    // Bytes from 0x80 up pass unchanged, so multi-byte characters stay whole; "a b%" becomes
    // "a%20b%25".
    if (c <= 0x20 || c == 0x7F || c == '%') {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      line += escaped;
    } else {
      line += static_cast<char>(c);
    }
  }
  // Four ints of up to 11 characters, four spaces, the newline and the terminator take at most 50
  // bytes.
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, " %d %d %d %d\n", x, y, width, height);
  return line + numbers;
}

std::string CollectElementRects(const RectsDocument& document) {
  std::string lines;
  if (!document.root || !document.view) return lines;
  for (TreeNode* walk = document.root; walk; walk = walk->Next()) {
    auto* element = static_cast<MarkupNode*>(walk);
    if (!element->IsElement()) continue;
    const uni_char* id = element->GetIdValue();
    if (!id || !*id) continue;
    ElementRectTraversal traversal(document.page, document.view, element, ELEMENT_RECT_BORDER);
    if (traversal.TraverseDocument(document.root, nullptr, false) != 0) continue;
    TraversalRect rect;
    if (!traversal.GetResult(&rect)) continue;
    // The traversal's edges are inclusive.
    lines += FormatElementRect(std::u16string(id, UniStrLen(id)), rect.left, rect.top,
                               rect.right - rect.left + 1, rect.bottom - rect.top + 1);
  }
  return lines;
}
