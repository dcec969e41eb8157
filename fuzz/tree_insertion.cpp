// Script-side tree changes over the tree builder's trees from arbitrary
// text: undoing every recorded misnesting keeps the nodes in document order
// and leaves no end-tag record behind; a deep copy of the document element
// reads as the original; removing every child of the body from script
// leaves it empty; and freeing gives every namespace count and the budget
// back.
#include <cstdint>
#include <string>
#include <vector>

#include "core/doctree/tests/tree_builder_doubles.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "fuzz/markup_fuzz.h"

namespace {

using fuzz::Check;
using namespace tree_builder_test;

void CheckLinks(const MarkupNode* root) {
  for (const TreeNode* walk = root; walk; walk = walk->Next()) {
    const TreeNode* previous = nullptr;
    for (const TreeNode* child = walk->FirstChild(); child; child = child->NextSibling()) {
      Check(child->Parent() == walk);
      Check(child->PrevSibling() == previous);
      previous = child;
    }
    Check(walk->LastChild() == previous);
  }
}

std::vector<const TreeNode*> InOrder(const MarkupNode* root) {
  std::vector<const TreeNode*> nodes;
  for (const TreeNode* walk = root; walk; walk = walk->Next()) nodes.push_back(walk);
  return nodes;
}

// Names and texts in document order, without origins or flags, the nodes
// the non-generated walks look through left out.
std::string Shape(const MarkupNode* top) {
  std::string out;
  const MarkupNode* end = top->NextAfterSubtreeNonGenerated();
  for (const MarkupNode* node = top; node && node != end; node = node->NextNonGenerated()) {
    int depth = 0;
    for (const MarkupNode* up = node; up != top; up = up->ParentNonGenerated()) ++depth;
    out += std::to_string(depth) + NodeName(node);
    if (node->IsElement()) out += Attributes(node, false);
    out += "\n";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  fuzz::WithMarkupCore([&] {
    fuzz::MarkupBalance balance(MarkupModule::ActiveRegistry());
    const std::u16string text = fuzz::SeamTestText(data, size);
    PageDouble page;
    FeedOptions options;
    options.standards = data[0] & 2;
    options.page = &page;
    {
      TreeFeeder feeder(options);
      Check(feeder.Root() != nullptr);
      feeder.Feed(text, false);
      const DocumentContext context{&page, &feeder.State()};

      std::vector<MarkupNode*> misnested;
      for (TreeNode* walk = feeder.Root(); walk; walk = walk->Next()) {
        auto* node = static_cast<MarkupNode*>(walk);
        if (node->IsElement() && node->GetEndTagNode(true)) misnested.push_back(node);
      }
      const std::vector<const TreeNode*> order = InOrder(feeder.Root());
      for (MarkupNode* element : misnested) {
        Check(element->ResolveMisnesting(context) == STATUS_OK);
        Check(element->GetEndTagNode(true) == nullptr);
      }
      CheckLinks(feeder.Root());
      Check(InOrder(feeder.Root()) == order);

      if (MarkupNode* html = feeder.State().DocumentElement()) {
        MarkupNode* copy = MarkupNode::Create();
        Check(copy && copy->ConstructCopy(&feeder.State(), html, false) == STATUS_OK);
        Check(MarkupNode::CopyChildren(copy, &feeder.State(), html, false) == STATUS_OK);
        CheckLinks(copy);
        Check(Shape(copy) == Shape(html));
        MarkupNode::DeleteSubtree(copy);
      }
      if (MarkupNode* body = feeder.State().BodyElement()) {
        if (!(data[0] & 4)) page.wrapped = body->FirstChildNode();
        MarkupNode* held = page.wrapped;
        Check(body->RemoveAllChildrenFromScript(context) == STATUS_OK);
        Check(body->FirstChild() == nullptr);
        CheckLinks(feeder.Root());
        if (held) MarkupNode::DeleteSubtree(held);
      }
    }
    balance.CheckBack();
  });
  return 0;
}
