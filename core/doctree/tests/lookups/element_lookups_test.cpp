// The document's look-ups over loaded pages: by id and fragment name (over
// the index, and as the index would answer without memory for it), by type,
// by position, the title, and the open ancestors of a position.
#include "core/doctree/lookups/element_lookups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/doctree/tests/tree_builder_feeder.h"

namespace document_test {
namespace {

using tree_builder_test::Narrow;
using tree_builder_test::NodeName;
using tree_builder_test::Wide;

class ElementLookupTest : public doctree_test::DoctreeFixture {};

// An element's title attribute, "-" without an element.
std::string Label(const MarkupNode* element) {
  if (!element) return "-";
  TextBuffer buffer;
  const uni_char* title =
      element->GetAttributeAsString(HTML_ATTRIBUTE_TITLE, 0, false, false, &buffer);
  if (title) return Narrow(title, int32_t(std::u16string_view(title).size()));
  const std::string name = NodeName(element);
  return name.substr(1, name.size() - 2);
}

struct LoadedPage {
  explicit LoadedPage(std::string_view markup, FakeDomEnv* env = nullptr) {
    page.env = env;
    load.Run(Wide(markup), {});
  }
  PageHost page;
  MarkupDocument document{&page, nullptr, nullptr, nullptr};
  PageLoad load{&document, &page};
};

struct NameRow {
  const char* markup;
  const char16_t* text;
  // By id, and as a fragment target; "-" for none.
  const char* by_id;
  const char* by_fragment;
};

const NameRow NAME_ROWS[] = {
    {"<p id=x title=1><p id=x title=2>", u"x", "1", "1"},
    // An a or a map by name; other elements only by id.
    {"<a name=x title=1></a><p id=x title=2>", u"x", "2", "1"},
    {"<div name=x title=1></div><form name=x title=2></form><p id=x title=3>", u"x", "3", "3"},
    {"<map name=m title=1></map>", u"m", "-", "1"},
    {"<p id=t title=1></p><a name=t title=2>", u"t", "1", "1"},
    {"<a id=q name=q title=1>", u"q", "1", "1"},
    {"<a id=other name=n title=1>", u"n", "-", "1"},
    // Exact text: case and escapes are the caller's to settle.
    {"<p id=X title=1>", u"x", "-", "-"},
    {"<a name=\"a&amp;b\" title=1>", u"a&b", "-", "1"},
    {"<a name=\"a&amp;b\" title=1>", u"a&amp;b", "-", "-"},
    {"<a name=\"a%20b\" title=1>", u"a b", "-", "-"},
    {"<a name=\"a%20b\" title=1>", u"a%20b", "-", "1"},
    {"<p id=\"a b\" title=1>", u"a b", "1", "1"},
    // Link elements the system made from a header are elements as any.
    {"<meta http-equiv=link content=\"<s.css>; rel=stylesheet\"><p id=s.css>", u"s.css", "p", "p"},
};

TEST_F(ElementLookupTest, IdsNamesAndAnchorsFindTheFirstInDocumentOrder) {
  for (const NameRow& row : NAME_ROWS) {
    LoadedPage loaded(row.markup);
    const std::u16string text(row.text);
    MarkupDocument& document = loaded.document;
    // The first query builds the index, the second reads it.
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(Label(document.FindById(text.c_str())), row.by_id) << row.markup;
      EXPECT_EQ(Label(document.FindFragmentTarget(text.c_str())), row.by_fragment) << row.markup;
    }
  }
  MarkupDocument empty(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(empty.FindById(u"x"), nullptr);
  EXPECT_EQ(empty.FindFragmentTarget(u"x"), nullptr);
  ExpectAllReturned();
}

TEST_F(ElementLookupTest, WithoutMemoryForTheIndexTheTreeGivesTheSameAnswers) {
  for (const NameRow& row : NAME_ROWS) {
    LoadedPage loaded(row.markup);
    const std::u16string text(row.text);
    MarkupDocument& document = loaded.document;
    MarkupNode* by_id = document.FindById(text.c_str());
    MarkupNode* by_fragment = document.FindFragmentTarget(text.c_str());
    EXPECT_EQ(Label(by_id), row.by_id) << row.markup;
    EXPECT_EQ(Label(by_fragment), row.by_fragment) << row.markup;
    const uint64_t failed = SweepAllocationFailures([&] {
      // The index is dropped, so each run builds it again.
      document.State()->NamedElements()->SetRoot(document.Root());
      EXPECT_EQ(document.FindById(text.c_str()), by_id);
      EXPECT_EQ(document.FindFragmentTarget(text.c_str()), by_fragment);
    });
    EXPECT_GT(failed, 0u) << row.markup;
  }
  ExpectAllReturned();
}

// The elements of a document by their labels, in the document's order.
std::vector<std::string> Found(MarkupDocument* document, const char16_t* text) {
  std::vector<std::string> out;
  NamedElementIterator iterator;
  const int32_t count = document->FindNamedElements(&iterator, nullptr, text, true, true);
  while (MarkupNode* element = iterator.Next()) out.push_back(Label(element));
  EXPECT_EQ(static_cast<int32_t>(out.size()), count < 0 ? 0 : count);
  return out;
}

TEST_F(ElementLookupTest, ProvisionalElementsAreFoundOnceTheirScriptHasRun) {
  struct Row {
    const char16_t* source;
    bool scripting;
    const char* by_id;
    std::vector<std::string> all;
  } rows[] = {
      // Nothing written: what was parsed after the script is committed.
      {u"", true, "2", {"1", "2"}},
      // Written text comes in the script's place; the page after it is
      // parsed again.
      {u"w(<i id=x title=w></i>)", true, "w", {"1", "w", "2"}},
      // Without a script environment nothing runs, and all is committed.
      {u"", false, "2", {"1", "2"}},
      {u"w(<i id=x title=w></i>)", false, "2", {"1", "2"}},
  };
  for (const Row& row : rows) {
    DocumentSink sink;
    FakeDomEnv env{&sink};
    PageHost page;
    page.env = row.scripting ? &env : nullptr;
    MarkupDocument document{&page, nullptr, nullptr, nullptr};
    sink.document = &document;
    PageLoad load{&document, &page, row.scripting ? &env : nullptr};
    load.SetSource(u"e.js", row.source);
    load.HoldSources(true);
    load.Run(u"<a name=x title=1></a><script src=e.js></script><p id=x title=2><a name=y title=3>",
             {});
    ASSERT_FALSE(document.IsComplete());
    // Built while the script waits: the provisional elements are left
    // out.
    EXPECT_EQ(Label(document.FindById(u"x")), "-");
    EXPECT_EQ(Label(document.FindFragmentTarget(u"x")), "1");
    EXPECT_EQ(Label(document.FindFragmentTarget(u"y")), "-");
    load.LoadSources();
    load.Pump();
    ASSERT_TRUE(document.IsComplete()) << row.scripting;
    EXPECT_EQ(Label(document.FindById(u"x")), row.by_id) << row.scripting;
    EXPECT_EQ(Label(document.FindFragmentTarget(u"x")), "1") << row.scripting;
    EXPECT_EQ(Label(document.FindFragmentTarget(u"y")), "3") << row.scripting;
    EXPECT_EQ(Found(&document, u"x"), row.all) << row.scripting;
  }
  ExpectAllReturned();
}

TEST_F(ElementLookupTest, TypesAndPositionsCountOnlyWhatIsNotGenerated) {
  {
    LoadedPage loaded("<p title=1>a<b title=2>b</b></p><p title=3>");
    MarkupDocument& document = loaded.document;
    EXPECT_EQ(Label(document.FindHtmlElement(HTML_ELEMENT_P)), "1");
    EXPECT_EQ(Label(document.FindHtmlElement(HTML_ELEMENT_B)), "2");
    EXPECT_EQ(Label(document.FindHtmlElement(HTML_ELEMENT_HEAD)), "head");
    EXPECT_EQ(document.FindHtmlElement(HTML_ELEMENT_TABLE), nullptr);
    // root html head body p "a" b "b" p
    EXPECT_EQ(document.GetElementAtIndex(1), document.Root());
    EXPECT_EQ(Label(document.GetElementAtIndex(5)), "1");
    EXPECT_EQ(Label(document.GetElementAtIndex(7)), "2");
    EXPECT_EQ(Label(document.GetElementAtIndex(9)), "3");
    EXPECT_EQ(document.GetElementAtIndex(10), nullptr);
    EXPECT_EQ(document.GetElementAtIndex(0), nullptr);
    EXPECT_EQ(document.GetElementAtIndex(-1), nullptr);
    for (int32_t i = 1; i <= 9; ++i)
      EXPECT_EQ(document.GetElementIndex(document.GetElementAtIndex(i)), i);
    LoadedPage other("<p>");
    EXPECT_EQ(document.GetElementIndex(other.document.FindHtmlElement(HTML_ELEMENT_P)), 0);
    EXPECT_EQ(document.GetElementIndex(nullptr), 0);

    // Provisional nodes are passed through: their children are neither.
    PageHost page;
    MarkupDocument waiting{&page, nullptr, nullptr, nullptr};
    PageLoad load{&waiting, &page};
    load.HoldSources(true);
    load.Run(u"<p title=1><script src=e.js></script><b title=2>x</b><i title=3>", {});
    ASSERT_FALSE(waiting.IsComplete());
    const int32_t script = waiting.GetElementIndex(waiting.FindHtmlElement(HTML_ELEMENT_SCRIPT));
    EXPECT_GT(script, 0);
    EXPECT_EQ(waiting.GetElementIndex(waiting.FindHtmlElement(HTML_ELEMENT_B)), 0);
    EXPECT_EQ(waiting.GetElementAtIndex(script + 1), nullptr);
    load.LoadSources();
    load.Pump();
    ASSERT_TRUE(waiting.IsComplete());
    EXPECT_EQ(Label(waiting.GetElementAtIndex(script + 1)), "2");
  }
  ExpectAllReturned();
}

TEST_F(ElementLookupTest, TheTitleIsTheFirstTitlesTextAsAskedFor) {
  struct Row {
    const char* markup;
    const char* first_text;  // null: none
    const char* collapsed;
  } rows[] = {
      {"<title>  A \n b  </title>", "  A \\n b  ", "A b"},
      {"<title>a &amp; b</title><title>second</title>", "a & b", "a & b"},
      {"<body><title>late</title>", "late", "late"},
      {"<title></title>", nullptr, ""},
      {"<title> </title>", " ", ""},
      {"<p>no title", nullptr, nullptr},
  };
  for (const Row& row : rows) {
    LoadedPage loaded(row.markup);
    const uni_char* title = nullptr;
    ASSERT_EQ(loaded.document.GetTitle(nullptr, &title), STATUS_OK);
    EXPECT_EQ(title ? Narrow(title, int32_t(std::u16string_view(title).size())) : "<null>",
              row.first_text ? row.first_text : "<null>")
        << row.markup;
    TextBuffer buffer;
    ASSERT_EQ(buffer.Append(u"left over"), STATUS_OK);
    ASSERT_EQ(loaded.document.GetTitle(&buffer, &title), STATUS_OK);
    EXPECT_EQ(title ? Narrow(title, int32_t(std::u16string_view(title).size())) : "<null>",
              row.collapsed ? row.collapsed : "<null>")
        << row.markup;
  }
  {
    // A copy that cannot be made is said so.
    LoadedPage loaded("<title>a long enough title to need room</title>");
    const uint64_t failed = SweepAllocationFailures([&] {
      TextBuffer buffer;
      const uni_char* title = nullptr;
      const Status got = loaded.document.GetTitle(&buffer, &title);
      if (got == STATUS_OK)
        EXPECT_TRUE(std::u16string_view(title) == u"a long enough title to need room");
      else
        EXPECT_EQ(got, STATUS_NO_MEMORY);
    });
    EXPECT_GT(failed, 0u);
  }
  ExpectAllReturned();
}

// The labels of the open elements from the text node of the markup on.
std::string OpenFrom(MarkupDocument* document, std::u16string_view text,
                     const MarkupNode* reset_to) {
  MarkupNode* position = nullptr;
  for (TreeNode* walk = document->Root(); walk && !position; walk = walk->Next()) {
    auto* node = static_cast<MarkupNode*>(walk);
    if (node->IsText() && node->GetTextData() && text == node->GetTextData()) position = node;
  }
  if (!position) return "<no position>";
  OpenAncestorIterator open(position);
  if (reset_to) open.Reset(reset_to);
  std::string out = open.Current() == position ? "" : Label(open.Current()) + " ";
  while (MarkupNode* element = open.Next()) out += Label(element) + " ";
  EXPECT_EQ(open.Next(), nullptr);
  return out;
}

TEST_F(ElementLookupTest, OpenAncestorsLeaveOutElementsEndedBeforeThePosition) {
  struct Row {
    const char* markup;
    const char16_t* position;
    const char* reset_to;  // a label, or null
    const char* open;
  } rows[] = {
      // b's end tag is carried by "2": open at "2", ended at "3".
      {"<b>1<i>2</b>3</i>4", u"2", nullptr, "i b body html "},
      {"<b>1<i>2</b>3</i>4", u"3", nullptr, "i body html "},
      {"<ul><li>a<ol><b>x</li>y</ol>z</ul>", u"y", nullptr, "b ol li ul body html "},
      {"<ul><li>a<ol><b>x</li>y</ol>z</ul>", u"z", nullptr, "b li ul body html "},
      // A reset moves to the target when it is met, else stays.
      {"<ul><li>a<ol><b>x</li>y</ol>z</ul>", u"z", "li", "li ul body html "},
      {"<ul><li>a<ol><b>x</li>y</ol>z</ul>", u"z", "ol", "b li ul body html "},
      {"<div><p>t</p></div>", u"t", nullptr, "p div body html "},
  };
  for (const Row& row : rows) {
    LoadedPage loaded(row.markup);
    const MarkupNode* target = nullptr;
    if (row.reset_to) {
      for (TreeNode* walk = loaded.document.Root(); walk && !target; walk = walk->Next())
        if (Label(static_cast<MarkupNode*>(walk)) == row.reset_to)
          target = static_cast<MarkupNode*>(walk);
      ASSERT_NE(target, nullptr) << row.reset_to;
    }
    EXPECT_EQ(OpenFrom(&loaded.document, row.position, target), row.open)
        << row.markup << " at "
        << Narrow(row.position, int32_t(std::u16string_view(row.position).size()));
  }
  ExpectAllReturned();
}

}  // namespace
}  // namespace document_test
