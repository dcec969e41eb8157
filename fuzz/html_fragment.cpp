// Markup set from scripts over arbitrary text, read as UTF-16 or as
// Latin-1, parsed into a new fragment root or into an element of a parsed
// page, under a context element the second byte picks: the result is 0,
// the parse state of the page is as it was, the fragment root is a root
// again, links agree and end-tag nodes lie in their tree, a fragment
// outside the page leaves the page as it was, and freeing everything gives
// every namespace count and the budget back.
#include <cstdint>
#include <string>

#include "core/doctree/tests/tree_builder_feeder.h"
#include "fuzz/markup_fuzz.h"

namespace {

using fuzz::Check;
using namespace tree_builder_test;

MarkupNode* FindFirst(MarkupNode* root, int32_t type) {
  for (TreeNode* walk = root; walk; walk = walk->Next()) {
    MarkupNode* node = static_cast<MarkupNode*>(walk);
    if (node->IsType(type, XML_NS_TYPE_HTML)) return node;
  }
  return nullptr;
}

constexpr int32_t CONTEXTS[] = {0,
                                HTML_ELEMENT_HTML,
                                HTML_ELEMENT_HEAD,
                                HTML_ELEMENT_TITLE,
                                HTML_ELEMENT_BODY,
                                HTML_ELEMENT_DIV,
                                HTML_ELEMENT_TABLE,
                                HTML_ELEMENT_TR,
                                HTML_ELEMENT_TD,
                                HTML_ELEMENT_SELECT,
                                HTML_ELEMENT_UL,
                                HTML_ELEMENT_TEXTAREA};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::RunMarkupInput(data, size, [&](const std::u16string& text) {
    FeedOptions options;
    options.standards = data[0] & 2;
    options.scripting = !(data[0] & 4);
    TreeFeeder page(options);
    Check(page.Root() != nullptr);
    page.Feed(Wide("<html><head><title>t</title></head><body><table><tr><td>x</td></tr></table>"
                   "<select><option>o</select><ul><li>l</ul><textarea>a</textarea><div>y</div></body></html>"),
              false);
    const std::string page_dump = Dump(page.Root());
    MarkupDocState& state = page.State();
    // The page is complete: no parse of its own is pending.
    state.SetCurrentCascadeNode(nullptr);
    MarkupNode* const html = state.DocumentElement();
    MarkupNode* const body = state.BodyElement();
    const int32_t type = CONTEXTS[data[1] % (sizeof CONTEXTS / sizeof CONTEXTS[0])];
    MarkupNode* context = type ? FindFirst(page.Root(), type) : nullptr;
    Check(!type || context);
    const bool into_page = context && (data[2] & 1);
    MarkupNode* target = into_page ? context : MarkupNode::Create();
    Check(target != nullptr);
    const int32_t result = ParseMarkupInto(target, &state, text.data(), static_cast<int32_t>(text.size()), context, nullptr);
    Check(result == 0);
    Check(state.DocumentElement() == html);
    Check(state.BodyElement() == body);
    Check(!state.IsDetachedFragment() && !state.StructureChange() && !state.OutOfMemory());
    fuzz::CheckMarkupTree(page.Root());
    if (!into_page) {
      Check(target->Type() == NODE_TYPE_ROOT && target->NamespaceIndex() == 0);
      fuzz::CheckMarkupTree(target);
      Check(Dump(page.Root()) == page_dump);
      MarkupNode::DeleteSubtree(target);
    }
  });
}
