// Random chains over random trees with the run's step budget spent at
// random points: every block goes on where it stopped, and the nodes are
// those of the same chain run unblocked.
#include <cstdint>

#include "core/xslt/tests/xpath_random_tree.h"
#include "fuzz/markup_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  fuzz::WithMarkupCore([&] {
    xpath_random::Bytes bytes(data, size);
    const bool detach = bytes.Next() & 1;
    const uint64_t budget = 1 + bytes.Next() % 7;
    const std::vector<xpath_random::Step> steps = xpath_random::RandomSteps(&bytes);
    const std::string xml = xpath_random::RandomXml(&bytes);
    xpath_random::Tree tree(xml, detach);
    if (!tree.view) return;
    XmlTreeView* view = tree.view.get();
    const XmlTreeNode root = view->GetRoot(tree.start);
    const std::vector<xpath_random::RefNode> nodes = xpath_random::AllNodes(view, root);
    XPathCompileContext context;
    Own<XPathNodeProducer> chain;
    fuzz::Check(RecoveryFrame::Run([&] { chain = xpath_random::BuildChain(&context, steps, true); }).IsOk());
    int32_t blocks = 0;
    const std::vector<int32_t> whole = xpath_random::RunChain(&context, chain.get(), view, root, nodes, 0, &blocks);
    fuzz::Check(blocks == 0);
    const std::vector<int32_t> resumed =
        xpath_random::RunChain(&context, chain.get(), view, root, nodes, budget, &blocks);
    fuzz::Check(resumed == whole);
    // A budget of one step blocks at every step but the first of a round.
    if (budget == 1) fuzz::Check(blocks > 0);
  });
  return 0;
}
