// Tag soup: markup and the tree the builder makes of it, one row each, and
// the same markup split at every offset giving the same tree.
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/tag_soup_rows.h"
#include "core/doctree/tests/tree_builder_doubles.h"
#include "core/doctree/tests/tree_builder_feeder.h"

namespace tree_builder_test {
namespace {

class TagSoupTest : public doctree_test::DoctreeFixture {};

// The row's flag is the reverse of the option: no_scripts set means scripting off.
FeedOptions OptionsOf(const TagSoupRow& row) {
  FeedOptions options;
  options.standards = row.standards;
  options.scripting = !row.no_scripts;
  return options;
}

TEST_F(TagSoupTest, EachRowBuildsItsTree) {
  for (const TagSoupRow& row : TAG_SOUP_ROWS) {
    EXPECT_EQ(DumpOf(row.markup, OptionsOf(row)), row.dump) << row.markup;
  }
  ExpectAllReturned();
}

TEST_F(TagSoupTest, ALayoutThatBoxesEveryNodeChangesNoTree) {
  for (const TagSoupRow& row : TAG_SOUP_ROWS) {
    // New doubles for each row keep anything they record from reaching the next row. They are
    // declared before the options that point to them and outlive the parse.
    LayoutDouble layout;
    PageDouble page;
    FeedOptions options = OptionsOf(row);
    options.layout = &layout;
    options.page = &page;
    // The dump expected is the same one as without a layout, so boxes may not move, add or drop a
    // node.
    EXPECT_EQ(DumpOf(row.markup, options), row.dump) << row.markup;
  }
  ExpectAllReturned();
}

TEST_F(TagSoupTest, EverySplitGivesTheWholeParsesTree) {
  for (const TagSoupRow& row : TAG_SOUP_ROWS) {
    const std::u16string text = Wide(row.markup);
    // Compared with the whole parse and not with row.dump, so a wrong row fails in the first test
    // and this one reports only what splitting changes.
    const std::string whole = DumpOf(row.markup, OptionsOf(row));
    // Cuts run from 1 to size - 1, so neither chunk is empty.
    for (size_t cut = 1; cut < text.size(); ++cut) {
      TreeFeeder feeder(OptionsOf(row));
      feeder.FeedChunks({text.substr(0, cut), text.substr(cut)});
      ASSERT_TRUE(feeder.Finished()) << row.markup << " cut at " << cut;
      ASSERT_EQ(Dump(feeder.Root()), whole) << row.markup << " cut at " << cut;
    }
    // One character a chunk.
    std::vector<std::u16string> units;
    // Builds a string of one unit, c, in place.
    for (char16_t c : text) units.emplace_back(1, c);
    TreeFeeder feeder(OptionsOf(row));
    feeder.FeedChunks(units);
    EXPECT_TRUE(feeder.Finished()) << row.markup;
    EXPECT_EQ(Dump(feeder.Root()), whole) << row.markup << " a unit at a time";
  }
  ExpectAllReturned();
}

}  // namespace
}  // namespace tree_builder_test
