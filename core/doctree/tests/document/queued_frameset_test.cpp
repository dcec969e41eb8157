// A frameset written by a script the script queue runs, while what was
// parsed ahead of that script (a body among it) is still provisional.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/doctree/document/markup_document.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/tree_builder_feeder.h"

namespace document_test {
namespace {

using tree_builder_test::Wide;

class QueuedFramesetTest : public doctree_test::DoctreeFixture {};

// Element names under the root in document order, text as "#".
std::string Names(const MarkupNode* root) {
  std::string out;
  for (const TreeNode* walk = root->FirstChild(); walk; walk = walk->Next()) {
    const MarkupNode* node = static_cast<const MarkupNode*>(walk);
    if (node->IsElement()) out += tree_builder_test::NodeName(node);
    else if (node->IsText()) out += "#";
  }
  return out;
}

// The page loaded, its external script's source e.js given, and held
// until the parse has gone on past the script when asked.
struct LoadedPage {
  LoadedPage(const char* text, const char16_t* source, bool hold) {
    page.env = &env;
    sink.document = &document;
    load.SetSource(u"e.js", source);
    load.HoldSources(hold);
    load.Run(Wide(text), {});
  }
  DocumentSink sink;
  FakeDomEnv env{&sink};
  PageHost page;
  MarkupDocument document{&page, nullptr, nullptr, nullptr};
  PageLoad load{&document, &page, &env};
};

// The frameset ends the parse where it stands; the page after the script
// is parsed again after it, giving the tree of the page with the written
// text in the script's place.
TEST_F(QueuedFramesetTest, AFramesetWrittenOverAProvisionalBodyMakesAFramesetDocument) {
  struct Row {
    const char* page;
    const char16_t* source;
    bool frameset_document;
    const char* as_if;  // the page with what the script wrote in its place
  } rows[] = {
      // The body only the parse ahead of the script implied gives way.
      {"<script src=e.js></script>x", u"w(<frameset><frame src=a></frameset>)", true,
       "<script></script><frameset><frame src=a></frameset>x"},
      {"<head><script src=e.js></script></head><body>x", u"w(<frameset><frame src=a></frameset>)", true,
       "<head><script></script><frameset><frame src=a></frameset></head><body>x"},
      // A body that came before the script stays: no frameset document.
      {"x<script src=e.js></script>y", u"w(<frameset><frame src=a></frameset>)", false, nullptr},
      // Nothing written: the provisional body is committed.
      {"<script src=e.js></script>x", u"", false, "<script></script>x"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.page);
    {
      LoadedPage loaded(row.page, row.source, true);
      MarkupDocument& document = loaded.document;
      // The parse went on past the script: what follows it is provisional.
      ASSERT_TRUE(document.State()->HasPendingScripts());
      EXPECT_FALSE(document.State()->IsFramesetDocument());
      loaded.load.HoldSources(false);
      loaded.load.Pump();
      EXPECT_TRUE(document.IsComplete());
      EXPECT_EQ(document.State()->IsFramesetDocument(), row.frameset_document);
      for (const TreeNode* walk = document.Root()->FirstChild(); walk; walk = walk->Next())
        EXPECT_NE(static_cast<const MarkupNode*>(walk)->Origin(), NODE_ORIGIN_DEFERRED_EVENTS);
      if (row.as_if) {
        LoadedPage plain(row.as_if, u"", false);
        EXPECT_EQ(Names(document.Root()), Names(plain.document.Root()))
            << tree_builder_test::Dump(document.Root()) << "against\n" << tree_builder_test::Dump(plain.document.Root());
      }
    }
    ExpectAllReturned();
  }
}

}  // namespace
}  // namespace document_test
