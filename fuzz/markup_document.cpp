// The markup document over arbitrary text, as a page document feeds it: the
// document's own hooks and hosts installed, scripts of the fake runner in
// script elements (their text a command list), an external source that
// writes, text or HTML content, quirks or standards, a load error or none.
// The text cut at up to three seams gives the whole load's tree (without a
// load error); the load completes, nothing stays
// provisional, no thread is left, the tree's links agree, and freeing the
// document gives every count and the budget back.
#include <cstdint>
#include <string>
#include <vector>

#include "core/doctree/tests/document_page_doubles.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/url/resource/content_codes.h"
#include "fuzz/markup_fuzz.h"

namespace {

using fuzz::Check;
using namespace document_test;

void CheckLinks(const MarkupNode* root) {
  for (const TreeNode* walk = root; walk; walk = walk->Next()) {
    fuzz::CheckChildLinks(walk);
    Check(static_cast<const MarkupNode*>(walk)->Origin() != NODE_ORIGIN_DEFERRED_EVENTS);
  }
}

// The dump of the text loaded in chunks ending at the cuts.
std::string Load(const std::u16string& text, const std::vector<size_t>& cuts, uint8_t flags) {
  DocumentSink sink;
  FakeDomEnv env(&sink);
  PageHost page;
  if (flags & 4) page.env = &env;
  MarkupDocument document(&page, nullptr, nullptr, nullptr);
  sink.document = &document;
  DocumentLoadInfo info;
  info.content_kind = flags & 8 ? CONTENT_TEXT : CONTENT_HTML;
  document.SetLoadInfo(info);
  document.State()->SetStandardsMode(flags & 2);
  PageLoad load(&document, &page, &env);
  load.SetSource(u"e.js", u"w(<b>E</b>);l(<i>)");
  load.Run(text, cuts, flags & 16 ? -1 : 0);
  Check(document.IsComplete());
  Check(env.Tasks()->LiveCount() == 0);
  Check(!document.State()->HasPendingScripts());
  Check(document.Root() != nullptr);
  CheckLinks(document.Root());
  if (!document.IsTextDocument()) return tree_builder_test::Dump(document.Root());
  // Plain text: a text node a chunk, the text the same.
  std::string text_view;
  for (const TreeNode* walk = document.Root(); walk; walk = walk->Next()) {
    const MarkupNode* node = static_cast<const MarkupNode*>(walk);
    text_view += node->IsText() ? tree_builder_test::NodeText(node) : tree_builder_test::NodeName(node);
  }
  return text_view;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::RunMarkupInput(data, size, [&](const std::u16string& text) {
    const std::string whole = Load(text, {}, data[0]);
    std::vector<size_t> cuts;
    size_t at = 0;
    for (const fuzz::TextSegment& segment : fuzz::CutAtSeams<fuzz::TextSegment>(text, data)) {
      at += segment.length;
      if (at < text.size()) cuts.push_back(at);
    }
    const std::string split = Load(text, cuts, data[0]);
    // A load error ends the parse where it stands, which is where the
    // scripts have brought it by then.
    if (!(data[0] & 16)) Check(split == whole);
  });
}
