// Random chains of axes, node tests and position predicates over random
// trees, detached ones included: the nodes the machine gives, in document
// order and without duplicates, are those of a reference that walks the
// view's primitive operations by the definitions of the axes; the chain
// rewritten by the optimiser gives the same nodes as the chain as written.
#include <cstdint>

#include "core/xslt/tests/xpath_random_tree.h"
#include "fuzz/markup_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  fuzz::WithMarkupCore([&] {
    xpath_random::Bytes bytes(data, size);
    const bool detach = bytes.Next() & 1;
    const std::vector<xpath_random::Step> steps = xpath_random::RandomSteps(&bytes);
    const std::string xml = xpath_random::RandomXml(&bytes);
    xpath_random::Tree tree(xml, detach);
    if (!tree.view) return;
    XmlTreeView* view = tree.view.get();
    const XmlTreeNode root = view->GetRoot(tree.start);
    const std::vector<xpath_random::RefNode> nodes = xpath_random::AllNodes(view, root);
    const std::vector<int32_t> wanted = xpath_random::ReferenceChain(
        nodes, steps, [&](const xpath_random::RefNode& node, const xpath_random::Step& step) {
          return xpath_random::Passes(view, node, step);
        });
    for (const bool optimize : {false, true}) {
      XPathCompileContext context;
      Own<XPathNodeProducer> chain;
      fuzz::Check(RecoveryFrame::Run([&] { chain = xpath_random::BuildChain(&context, steps, optimize); }).IsOk());
      int32_t blocks = 0;
      const std::vector<int32_t> got = xpath_random::RunChain(&context, chain.get(), view, root, nodes, 0, &blocks);
      fuzz::Check(got == wanted);
    }
  });
  return 0;
}
