// The tree builder over arbitrary text, read as UTF-16 or as Latin-1, in
// quirks or standards mode, with or without scripts, and with a layout that
// refuses, stops (the parse resumed after) or cannot yet box one element
// type: the text cut at up to three seams gives the whole parse's tree; the
// tree's links agree, no level is deeper than the limit, every end-tag node
// lies in the tree and carries its flag, the steps are bounded by the tokens
// read, and freeing the tree gives every namespace count and the budget back.
#include <cstdint>
#include <string>
#include <vector>

#include "core/doctree/tests/tree_builder_doubles.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "fuzz/markup_fuzz.h"

namespace {

using fuzz::Check;
using namespace tree_builder_test;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::RunMarkupInput(data, size, [&](const std::u16string& text) {
    LayoutDouble layout;
    static constexpr int32_t ANSWERS[] = {INSERT_REFUSED_HERE, INSERT_STOP, INSERT_NOT_NOW, 0};
    layout.answers = {{256 + data[1] % 109, 0, ANSWERS[(data[0] >> 4) & 3]}};
    FeedOptions options;
    options.standards = data[0] & 2;
    options.scripting = !(data[0] & 4);
    if (data[0] & 8) options.layout = &layout;
    std::string whole;
    {
      TreeFeeder feeder(options);
      Check(feeder.Root() != nullptr);
      feeder.Feed(text, false);
      feeder.ResumeStopped();
      Check(feeder.Finished() || feeder.Last() == INSERT_STOP);
      fuzz::CheckMarkupTree(feeder.Root());
      // A token read closes at most every level; so does the end of data.
      Check(feeder.State().TreeSteps() <= (feeder.State().TreeTokens() + 1) * (LOAD_DEPTH_LIMIT + 1));
      whole = Dump(feeder.Root());
    }
    std::vector<std::u16string> chunks;
    for (const fuzz::TextSegment& segment : fuzz::CutAtSeams<fuzz::TextSegment>(text, data))
      chunks.emplace_back(segment.start, segment.length);
    {
      TreeFeeder feeder(options);
      feeder.FeedChunks(chunks);
      feeder.ResumeStopped();
      fuzz::CheckMarkupTree(feeder.Root());
      if (feeder.Finished()) Check(Dump(feeder.Root()) == whole);
    }
  });
}
