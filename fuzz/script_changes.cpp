// Byte-coded changes a script makes to a parsed page: attributes set by
// code, by name and as flags, and removed; elements, texts and comments
// made and inserted; nodes removed; character data changed with the page's
// selection inside it; inner markup. After each step the tree's links agree,
// every attribute slot reads back and the selection stays inside its text;
// freeing the page gives every namespace count and the budget back.
#include <cstdint>
#include <string>
#include <vector>

#include "core/doctree/hooks/text_selection_view.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/tests/script_attr_double.h"
#include "core/doctree/tests/tree_builder_doubles.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "fuzz/markup_fuzz.h"

namespace {

using fuzz::Check;

// A byte modulo the table's size picks the entry, so adding or moving names changes what stored
// inputs do.
constexpr const char16_t* kAttributeNames[] = {
    u"id",       u"class",    u"title", u"style",   u"href",    u"src",      u"name",   u"type",
    u"value",    u"align",    u"width", u"data-x",  u"onclick", u"xml:lang", u"usemap", u"checked",
    u"disabled", u"selected", u"rows",  u"colspan", u"Media",   u"x",
};
constexpr const char16_t* kElementNames[] = {
    u"div",   u"p",      u"span",      u"table", u"tr",       u"td",   u"script",
    u"style", u"option", u"select",    u"title", u"textarea", u"img",  u"a",
    u"map",   u"area",   u"my-widget", u"svg",   u"br",       u"form",
};

// The page's selection, dropped with the nodes that hold it.
class SelectionPage : public tree_builder_test::PageDouble, public TextSelectionView {
 public:
  // The page is its own selection view, so what the tree reports through the view and through the
  // page's hooks reaches the same two boundaries.
  TextSelectionView* TextSelection() override { return this; }
  bool GetBoundary(int32_t which, MarkupNode** node, int32_t* offset) override {
    *node = nodes[which];
    *offset = offsets[which];
    return nodes[which] != nullptr;
  }
  void SetBoundary(int32_t which, MarkupNode* node, int32_t offset) override {
    nodes[which] = node;
    offsets[which] = offset;
  }
  void ReflowAndRestore() override {}
  // Clears a boundary held inside the removed subtree before its nodes can be freed; otherwise the
  // next CheckPage would follow a dangling pointer.
  void NodeRemoved(MarkupNode* node) override {
    for (MarkupNode*& held : nodes)
      if (held && node->IsAncestorOf(held)) held = nullptr;
  }
  void ForgetElement(MarkupNode* element) override { NodeRemoved(element); }
  MarkupNode* nodes[2] = {};
  int32_t offsets[2] = {};
};

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  // Past the end this gives 0, so a step whose bytes run out still completes, with zeros for the
  // rest.
  uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
  // A short Latin-1 text, its length first.
  std::u16string Text() {
    std::u16string text;
    // Gives up to 23 units: a length byte of 50 asks for 50 % 24 = 2. Zero bytes are kept in the
    // string, but the script calls get c_str() without a length.
    for (size_t n = Next() % 24; n > 0 && More(); --n) text += static_cast<char16_t>(Next());
    return text;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Lists nodes in tree order from the root on: elements when asked for, otherwise texts and
// comments together.
std::vector<MarkupNode*> Nodes(MarkupNode* root, bool elements) {
  std::vector<MarkupNode*> found;
  for (TreeNode* walk = root; walk; walk = walk->Next()) {
    auto* node = static_cast<MarkupNode*>(walk);
    if (elements ? node->IsElement() : node->IsText() || node->Type() == NODE_TYPE_COMMENT)
      found.push_back(node);
  }
  return found;
}

void CheckPage(MarkupNode* root, SelectionPage* page) {
  fuzz::CheckMarkupTree(root);
  for (TreeNode* walk = root; walk; walk = walk->Next()) {
    auto* node = static_cast<MarkupNode*>(walk);
    const int32_t count = node->CountElementAttributes();
    // The results are dropped on purpose: reading every slot is the test, as a broken slot shows
    // up in the read itself.
    for (int32_t i = 0; i < count; ++i) (void)node->GetAttributeInfoAt(i);
  }
  for (int32_t which = 0; which < 2; ++which) {
    MarkupNode* held = page->nodes[which];
    // A dropped boundary keeps its old offset, so only one that still has a node is checked.
    if (!held) continue;
    Check(root->IsAncestorOf(held));
    Check(page->offsets[which] >= 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The page's markup runs to the first zero byte; the changes follow it.
  size_t split = 1;
  while (split < size && data[split] != 0) ++split;
  // Byte 0 holds flags (bit 0 standards mode, bit 1 whether the page is shown), so the markup
  // starts at byte 1. Without a zero byte, split equals size and no change is made.
  std::u16string markup;
  for (size_t i = 1; i < split; ++i) markup += static_cast<char16_t>(data[i]);
  const bool standards = data[0] & 1;
  fuzz::WithMarkupCore([&] {
    // Taken before the page exists and compared after the inner scope has closed, so whatever the
    // page, feeder and script double still hold when destroyed counts as a leak.
    fuzz::MarkupBalance balance(MarkupModule::ActiveRegistry());
    {
      // Declared before the feeder, and so destroyed after it: the feeder is given a pointer to
      // this page.
      SelectionPage page;
      page.shown = data[0] & 2;
      tree_builder_test::FeedOptions options;
      options.standards = standards;
      options.scripting = false;
      options.page = &page;
      tree_builder_test::TreeFeeder feeder(options);
      feeder.Feed(markup, false);
      // The page is complete: as its document does, the parse keeps no
      // point to resume at.
      feeder.State().SetCurrentCascadeNode(nullptr);
      MarkupNode* root = feeder.Root();
      Check(root != nullptr);
      doctree_test::ScriptEnvironmentDouble script(&feeder.State());
      script.target = &feeder.State();
      DocumentContext context;
      context.page = &page;
      context.state = &feeder.State();
      context.script = &script;
      // Starts at the zero byte that ended the markup, so the first operation read is 0, an
      // attribute set by code.
      Bytes ops(data + split, size - split);
      // Removed nodes something else still held, freed with the page.
      std::vector<MarkupNode*> detached;
      for (int step = 0; step < 64 && ops.More(); ++step) {
        // Both lists are built anew at each step, since the step before may have freed or moved
        // nodes.
        const std::vector<MarkupNode*> elements = Nodes(root, true);
        const std::vector<MarkupNode*> texts = Nodes(root, false);
        const uint8_t op = ops.Next();
        // Takes no byte when there is no element; the name byte after it is read for every
        // operation, even one that does not use it.
        MarkupNode* element = elements.empty() ? nullptr : elements[ops.Next() % elements.size()];
        const char16_t* name = kAttributeNames[ops.Next() % std::size(kAttributeNames)];
        // The remainder picks the change, while bits 0x10 and 0x20 of the same byte serve as
        // switches in some cases. Most results are ignored: a refused change is allowed as long as
        // CheckPage still passes.
        switch (op % 10) {
          case 0:
            if (element) {
              const std::u16string text = ops.Text();
              (void)element->SetAttributeTextFromScript(context,
                                                        LookupHtmlAttributeCode(name, false), name,
                                                        XML_NS_INDEX_HTML, text.c_str());
            }
            break;
          case 1:
            if (element) {
              const std::u16string text = ops.Text();
              (void)element->SetAttributeByNameFromScript(context, name, XML_NS_INDEX_HTML,
                                                          text.c_str());
            }
            break;
          case 2:
            if (element)
              (void)element->SetAttributeFromScript(context, LookupHtmlAttributeCode(name, false),
                                                    name, XML_NS_INDEX_HTML, ops.Next() & 1);
            break;
          case 3:
            if (element) (void)element->RemoveAttributeFromScript(context, name, XML_NS_INDEX_HTML);
            break;
          case 4:
          case 5: {
            MarkupNode* made = nullptr;
            Status status;
            if (op % 10 == 4) {
              status = MarkupNode::CreateElementForScript(
                  &made, context, kElementNames[ops.Next() % std::size(kElementNames)],
                  XML_NS_INDEX_HTML);
            } else {
              const std::u16string text = ops.Text();
              const uint8_t kind = ops.Next();
              status =
                  MarkupNode::CreateTextForScript(&made, context, text.c_str(), kind & 1, kind & 2);
            }
            if (status != STATUS_OK || !made) break;
            // Operation 4 passes no sibling; 24 (0x18) is also an element creation, but has bit
            // 0x10 set and passes the first child, if there is one.
            MarkupNode* sibling = element && element->FirstChildNode() && (op & 0x10)
                                      ? element->FirstChildNode()
                                      : nullptr;
            // Until an insertion succeeds the new node belongs to this step, which must free it
            // when there is no element to take it or the tree refuses it.
            if (!element ||
                MarkupNode::InsertScriptNode(element, context, made, sibling) != STATUS_OK)
              MarkupNode::DeleteSubtree(made);
            break;
          }
          case 6:
            // The root is never removed, because the later steps and CheckPage all start from it.
            if (element && element != root && element->ParentNode()) {
              bool may_delete = false;
              // The node is disposed of only once it has really left its parent. Without
              // may_delete something else still holds it, so freeing it now would leave that
              // holder a dangling pointer.
              if (element->RemoveChildFromScript(context, &may_delete) == STATUS_OK &&
                  !element->ParentNode()) {
                if (may_delete)
                  MarkupNode::DeleteSubtree(element);
                else
                  detached.push_back(element);
              }
            }
            break;
          case 7:
          case 8:
            if (!texts.empty()) {
              MarkupNode* text = texts[ops.Next() % texts.size()];
              // Operation 37 (0x25) sets the selection first; 7 leaves it as it was. Offsets run
              // from 0 to 39 whatever the text's length, and the end may come before the start.
              if (op & 0x20) {
                page.SetBoundary(SELECTION_START, text, ops.Next() % 40);
                page.SetBoundary(SELECTION_END, text, ops.Next() % 40);
              }
              const std::u16string replacement = ops.Text();
              const int32_t kind = ops.Next() % 5;
              // Read as signed bytes, so 0xFF becomes -1: negative offsets and counts, and ones
              // far past the text, reach the call as well.
              const int32_t offset = static_cast<int8_t>(ops.Next());
              const int32_t count = static_cast<int8_t>(ops.Next());
              (void)text->SetCharacterDataFromScript(context, replacement.c_str(), -1, kind, offset,
                                                     count);
            }
            break;
          case 9:
            if (element && element != root) {
              std::u16string inner = ops.Text();
              // Gives input without tags some structure: a closed element, then a table cell that
              // is left open.
              if (ops.Next() & 1) inner = u"<b>" + inner + u"</b><td>x";
              // New markup is parsed only into an element that was emptied first.
              if (element->RemoveAllChildrenFromScript(context) == STATUS_OK)
                (void)SetInnerMarkup(element, &script, inner.c_str(), element);
            }
            break;
        }
        CheckPage(root, &page);
      }
      // These nodes are outside the tree, so freeing the page would not reach them; they go while
      // the page, state and script double still exist.
      for (MarkupNode* node : detached) MarkupNode::DeleteSubtree(node);
    }
    balance.CheckBack();
  });
  return 0;
}
