// A walk over laid-out lines reports each line's words in order where the
// layout placed them, enters and leaves the inline elements around them
// with their fragment of the line, and spreads a justified line's free
// space over its gaps towards the line's right edge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/content/container_content.h"
#include "core/layout/inline/inline_line_container.h"
#include "core/layout/lines/container_line_adapter.h"
#include "core/layout/lines/line_item.h"
#include "core/layout/testing/geometry_harness.h"
#include "core/layout/tests/harness_fixture.h"
#include "core/layout/tests/layout_doubles.h"
#include "core/layout/tests/traversal/lending_hit.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/layout/traversal/point_hit_traversal.h"

namespace {

// Lays out small HTML pages in a harness and walks them with LineLog, which records the lines,
// inline boxes and words it is told about. LineWalkTest::Walk loads, lays out and traverses a
// page, and most checks then compare recorded positions with one another, since word widths depend
// on the font. HarnessLines has to be installed before the layout, because inline boxes ask it for
// the lines they flow in. Text is narrowed by keeping the low byte of each unit, which is enough
// for the ASCII in these pages.
std::string Narrow(const char16_t* text, int32_t count) {
  std::string out;
  for (int32_t i = 0; i < count; ++i) out += static_cast<char>(text[i]);
  return out;
}

// A null element and an element without an id both give an empty string, so the result can go
// straight into a log entry.
std::string IdOf(const MarkupNode* element) {
  const uni_char* id = element ? element->GetIdValue() : nullptr;
  std::string out;
  for (; id && *id; ++id) out += static_cast<char>(*id);
  return out;
}

// A word with the state of the walk when it was reported. x counts from the line's left edge, so
// the position on the page is line_x + x. The next word on the line starts at x + width + space +
// justification.
struct Word {
  std::string text;
  int32_t x;  // in the line's translation
  int32_t width;
  int32_t space;
  int32_t justification;
  int32_t line_x;
  int32_t line_y;
  int32_t line_width;
  std::string inside;  // the innermost inline element entered
};

// Logs words and inline boxes; lends each block its record as a page's
// paint does, since lines read their block's style through it.
class LineLog : public BoxTraversal {
 public:
  explicit LineLog(LayoutPageDocument* document) : BoxTraversal(document) {}
  int32_t GetTranslationX() noexcept override { return x; }
  int32_t GetTranslationY() noexcept override { return y; }
  // Moves add up from 0,0, so x and y hold the current origin in page coordinates whenever a line
  // or an inline box is entered.
  void Translate(int32_t dx, int32_t dy) noexcept override {
    x += dx;
    y += dy;
  }
  bool EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                TraversalScratch* scratch) noexcept override {
    // A box the base class refuses is left before a record is taken for it.
    if (!BoxTraversal::EnterBox(parent, child, box, scratch)) return false;
    auto* block = dynamic_cast<BlockBox*>(box);
    if (block && !block->GetBlockRecord()) {
      // Marks that the record was taken here, so that LeaveBox releases only what this call lent
      // and not a record the block already had. LeaveBox reads the slot for other boxes too, so it
      // has to be 0 where this branch is not taken.
      scratch->words[2] = block->GetLayoutRecord(*child) ? 1 : 0;
    }
    return true;
  }
  void LeaveBox(CascadeNode*, LayoutBox* box, TraversalScratch* scratch) noexcept override {
    if (scratch->words[2]) box->ReleaseLayoutRecord();
  }
  // Keeps the line and its origin for the words that follow; VisitWord reads line_ and so depends
  // on a line having been entered.
  bool EnterLine(CascadeNode*, LineItem* line, MarkupNode*, TraversalScratch*) noexcept override {
    line_ = line;
    line_x_ = x;
    line_y_ = y;
    return true;
  }
  // The fragment is relative to the current origin, so x is added to get page positions. The tests
  // compare whole entries or search for " first" and " last", so the wording and spacing of the
  // entry matter.
  bool EnterInlineBox(CascadeNode*, LayoutBox* box, const TraversalRect& fragment,
                      const InlineFragment& data, TraversalScratch*) noexcept override {
    inside_.push_back(IdOf(box->GetElement()));
    log.push_back("enter " + inside_.back() + " " + std::to_string(x + fragment.left) + ".." +
                  std::to_string(x + fragment.right) + (data.first ? " first" : "") +
                  (data.last ? " last" : ""));
    return true;
  }
  void LeaveInlineBox(CascadeNode*, LayoutBox* box, const TraversalRect&, bool,
                      TraversalScratch*) noexcept override {
    log.push_back("leave " + IdOf(box->GetElement()));
    // Undoes the push of EnterInlineBox, so the enclosing element is innermost again: after an i
    // inside a span is left, the last id is the span's.
    inside_.pop_back();
  }
  void VisitWord(const TraversalWordVisit& word) noexcept override {
    words.push_back(Word{Narrow(word.text, word.count), word.x, word.width, word.space_width,
                         word.justification, line_x_, line_y_, line_->GetWidth(),
                         inside_.empty() ? "" : inside_.back()});
    // The text also goes into the log, where its place among the enter and leave entries shows
    // which element was open around it.
    log.push_back(words.back().text);
  }

  int32_t x = 0;
  int32_t y = 0;
  std::vector<Word> words;
  std::vector<std::string> log;

 private:
  LineItem* line_ = nullptr;
  int32_t line_x_ = 0;
  int32_t line_y_ = 0;
  std::vector<std::string> inside_;
};

// Inline boxes lay out in the lines of the container their node flows in.
class HarnessLines : public InlineLineResolver, public LineAdapterHost {
 public:
  // Registers itself as the resolver inline boxes ask, so the object has to exist for the whole
  // layout; the destructor clears the registration.
  explicit HarnessLines(const StyleDocumentView* view) : view_(view) {
    InlineLineResolver::Install(this);
  }
  ~HarnessLines() override { InlineLineResolver::Install(nullptr); }
  InlineLineContainer* GetLineContainer(CascadeNode* node) override {
    LayoutCascade* cascade = LayoutCascade::Current();
    // Without a current cascade, or for a node with no container, the answer is null.
    ContainerContent* container = cascade ? cascade->GetContainer(node) : nullptr;
    if (!container) return nullptr;
    // The factory builds boxes outside a pass: the pass lays them out.
    if (!container->GetReflowState()) return &building_;
    // Each container gets one adapter, made on first request and found again by address. The
    // adapters sit behind unique_ptr, so pointers already handed out stay valid when the vector
    // grows.
    for (auto& [owner, adapter] : adapters_) {
      if (owner == container) return adapter.get();
    }
    // Passing this as the host brings the adapter's request to lay out children back to
    // LayOutChildren below.
    adapters_.emplace_back(container,
                           std::make_unique<ContainerLineAdapter>(container, nullptr, this));
    return adapters_.back().second.get();
  }
  int32_t LayOutChildren(CascadeNode* node, LayoutContext* context, MarkupNode* stop,
                         int32_t limit) override {
    // A missing node, element or box ends in LAYOUT_ABORT instead of a null dereference.
    LayoutNode* box = node && node->Element() ? node->Element()->GetLayoutBox() : nullptr;
    return box ? LayoutBox::ReflowChildren(box, node, context, stop, limit) : LAYOUT_ABORT;
  }
  int32_t GetNarrowElementLimit() override { return INT32_MAX; }
  void MoveOrigin(int32_t, int32_t) override {}
  // Translations are not kept: the setter drops its values and the getter answers 0,0, so layout
  // runs without an offset. The positions the tests check come from the walk afterwards.
  void GetSavedTranslation(int32_t* x, int32_t* y) override { *x = *y = 0; }
  void SetSavedTranslation(int32_t, int32_t) override {}
  void GetViewTranslation(int32_t* x, int32_t* y) override { *x = *y = 0; }
  const StyleDocumentView* GetView() override { return view_; }

 private:
  // What an inline box building outside a pass is told: all is well.
  class NoLines : public InlineLineContainer {
   public:
    // The position has to be written before answering true, since the caller may then read it.
    bool GetLinePosition(CascadeNode*, LayoutContext*, int32_t* position) override {
      *position = 0;
      return true;
    }
    bool AddUnbreakableWidth(MarkupNode*, int32_t, int32_t, int32_t, int32_t) override {
      return true;
    }
    // A full line would make the box layer break the line and place the box again, so the answer
    // is that it was placed.
    int32_t AddInlineBox(MarkupNode*, const InlineBoxPlacement&) override {
      return INLINE_BOX_PLACED;
    }
    bool BreakLine(LayoutContext*, MarkupNode*) override { return true; }
    bool PushDirection(LayoutContext*, bool, bool) override { return true; }
    bool PopDirection(LayoutContext*) override { return true; }
    bool LineHasContent() override { return false; }
    void AllowBreakAfter(MarkupNode*) override {}
    void SetElementPosition(MarkupNode*, int32_t) override {}
    // Reports that layout may go on without visiting a child; the children get their turn in the
    // pass, through a real adapter.
    int32_t LayOutChildren(CascadeNode*, LayoutContext*, MarkupNode*, int32_t) override {
      return LAYOUT_CONTINUE;
    }
    int32_t GetLineContentWidth() override { return 0; }
    int32_t GetNarrowElementLimit() override { return INT32_MAX; }
    void MoveOrigin(int32_t, int32_t) override {}
    void GetSavedTranslation(int32_t* x, int32_t* y) override { *x = *y = 0; }
    void SetSavedTranslation(int32_t, int32_t) override {}
    void GetViewTranslation(int32_t* x, int32_t* y) override { *x = *y = 0; }
    const StyleDocumentView* GetView() override { return nullptr; }
  };

  // Holds no state, so one instance can answer for all containers that are not in a pass.
  NoLines building_;
  const StyleDocumentView* view_;
  // The container pointers are borrowed and serve as lookup keys.
  std::vector<std::pair<ContainerContent*, std::unique_ptr<ContainerLineAdapter>>> adapters_;
};

class LineWalkTest : public layout_test::HarnessFixture {
 protected:
  void SetUp() override {
    HarnessFixture::SetUp();
    // An ASSERT that fails in the base SetUp returns only from there, so without this check the
    // next line could use a harness that was not made.
    if (HasFatalFailure()) return;
    document_.view = harness_->View();
    lines_ = std::make_unique<HarnessLines>(harness_->View());
  }
  void TearDown() override {
    // The resolver holds the harness's view and adapters onto its containers, so it is cleared
    // before the base class takes the harness down.
    lines_.reset();
    HarnessFixture::TearDown();
  }
  // The page's words as a walk of the laid-out page reports them.
  void Walk(const std::string& body, LineLog* log) {
    // Zero margins and padding put the first line at 0,0, and the line height of 20px puts the
    // following rows at 20 and 40; the tests rely on both. Kerning is off, and the font is named
    // so that widths come from one face.
    const std::string page =
        "<!DOCTYPE html><html><head><style>html,body,div{display:block;margin:0;padding:0;"
        "border:0}body{font-family:\"DejaVu Sans\";font-size:16px;line-height:20px;"
        "font-kerning:none}</style></head><body>" +
        body + "</body></html>";
    // These ASSERTs return from Walk only. The calling test goes on, so it checks the number of
    // words before it indexes them.
    ASSERT_TRUE(harness_->Load(page, 600)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
    EXPECT_EQ(log->TraverseDocument(harness_->Document()->Root(), nullptr, false), 0);
  }

  std::unique_ptr<HarnessLines> lines_;
  layout_test::PageDocumentDouble document_;
};

TEST_F(LineWalkTest, WordsComeInOrderWhereTheLinesPlacedThem) {
  LineLog log(&document_);
  Walk("<div style='width:120px;padding-left:10px'>aaaa bbbb cccc dddd eeee ffff</div>", &log);
  ASSERT_EQ(log.words.size(), 6u);
  const char* expected[] = {"aaaa", "bbbb", "cccc", "dddd", "eeee", "ffff"};
  int32_t lines = 0;
  for (size_t i = 0; i < log.words.size(); ++i) {
    const Word& w = log.words[i];
    EXPECT_EQ(w.text, expected[i]);
    EXPECT_GT(w.width, 0);
    // The block's padding of 10 is in the line's origin and not in the words, whose x starts at 0
    // on each line.
    EXPECT_EQ(w.line_x, 10);
    EXPECT_LE(w.x + w.width, w.line_width) << w.text;
    if (i == 0 || w.line_y != log.words[i - 1].line_y) {
      // Each line starts again at its left edge, lower down.
      ++lines;
      EXPECT_EQ(w.x, 0) << w.text;
      if (i > 0) {
        EXPECT_GT(w.line_y, log.words[i - 1].line_y);
      }
    } else {
      // Each word starts where the one before it and its space ended.
      EXPECT_EQ(w.x, log.words[i - 1].x + log.words[i - 1].width + log.words[i - 1].space)
          << w.text;
    }
  }
  // Only a minimum is checked, because where the lines break depends on the font's widths.
  EXPECT_GE(lines, 2);
}

// Each word shows once, on its own row; an empty row between shows none.
TEST_F(LineWalkTest, EmptyRowsShowNoWordsOfTheRowAfter) {
  struct Row {
    const char* name;
    const char* body;
    std::vector<std::pair<std::string, int32_t>> words;  // text, line y
  };
  // Rows are 20 high, so "one" stands at 0, the empty row takes 20 to 40, and "three" and "four"
  // stand at 40. A walk that showed the later words on the empty row as well would add entries at
  // 20.
  const Row rows[] = {
      {"a blank row of preformatted text",
       "<pre style='margin:0;font-family:\"DejaVu Sans Mono\"'>one\n\nthree four</pre>",
       {{"one", 0}, {"three", 40}, {"four", 40}}},
      {"two breaks", "<div>one<br><br>three four</div>", {{"one", 0}, {"three", 40}, {"four", 40}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LineLog log(&document_);
    Walk(row.body, &log);
    std::vector<std::pair<std::string, int32_t>> words;
    for (const Word& w : log.words) {
      // A word made only of spaces or newlines is left out, so an empty row may report its newline
      // without failing the comparison.
      if (w.text.find_first_not_of(" \n") != std::string::npos) words.push_back({w.text, w.line_y});
    }
    EXPECT_EQ(words, row.words);
  }
}

TEST_F(LineWalkTest, InlineElementsAreEnteredAroundTheirWordsWithTheirFragmentOfTheLine) {
  LineLog log(&document_);
  Walk(
      "<div style='width:400px;padding-left:10px'>one <b id=b>two</b><span id=s> three "
      "<i id=i>four</i></span> five</div>",
      &log);
  const std::vector<std::string> order = {"one",     "enter b", "two",     "leave b",
                                          "enter s", "three",   "enter i", "four",
                                          "leave i", "leave s", "five"};
  // The sizes must match before the loop indexes the log by positions of the expected list.
  ASSERT_EQ(log.log.size(), order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    // Only the start of each entry is compared, since the enter entries go on with positions that
    // depend on the font.
    EXPECT_EQ(log.log[i].substr(0, order[i].size()), order[i]) << log.log[i];
  }
  ASSERT_EQ(log.words.size(), 5u);
  // One space between words, whichever text holds it.
  const int32_t space = log.words[0].space;
  EXPECT_GT(space, 0);
  for (size_t i = 1; i < log.words.size(); ++i) {
    EXPECT_EQ(log.words[i].x, log.words[i - 1].x + log.words[i - 1].width + space)
        << log.words[i].text;
  }
  EXPECT_EQ(log.words[1].inside, "b");
  // "four" lies in both the span and the i; the innermost one counts.
  EXPECT_EQ(log.words[3].inside, "i");
  EXPECT_EQ(log.words[4].inside, "");
  // Each fragment covers its words, in the block's coordinates.
  const Word& two = log.words[1];
  // The right edge is the last pixel covered, hence the - 1: a word at x 40 with width 30 gives
  // 50..79 once the padding of 10 is added.
  EXPECT_EQ(log.log[1], "enter b " + std::to_string(10 + two.x) + ".." +
                            std::to_string(10 + two.x + two.width - 1) + " first last");
  // The span's fragment runs from "three" to the end of "four", across the nested i. The space
  // that opens the span's text lies before the fragment.
  EXPECT_EQ(log.log[4], "enter s " + std::to_string(10 + log.words[2].x) + ".." +
                            std::to_string(10 + log.words[3].x + log.words[3].width - 1) +
                            " first last");
}

TEST_F(LineWalkTest, AnInlineElementOverALineBreakIsEnteredOnEachOfItsLines) {
  LineLog log(&document_);
  Walk("<div style='width:120px'>aaaa <span id=s>bbbb cccc dddd eeee</span> ffff</div>", &log);
  ASSERT_EQ(log.words.size(), 6u);
  std::vector<std::string> enters;
  for (const std::string& entry : log.log) {
    // rfind with position 0 can match only at the start of the entry, so this picks the enter
    // entries and skips words and leaves.
    if (entry.rfind("enter", 0) == 0) enters.push_back(entry);
  }
  // With a single entry, front and back would be the same one and the checks on first and last
  // would contradict each other.
  ASSERT_GE(enters.size(), 2u);
  // Only the first fragment starts the element, only the last ends it.
  EXPECT_NE(enters.front().find(" first"), std::string::npos) << enters.front();
  EXPECT_EQ(enters.front().find(" last"), std::string::npos) << enters.front();
  EXPECT_EQ(enters.back().find(" first"), std::string::npos) << enters.back();
  EXPECT_NE(enters.back().find(" last"), std::string::npos) << enters.back();
  // Covers words 1 to 4, those in the span; i + 1 keeps the last word out without subtracting from
  // an unsigned size.
  for (size_t i = 1; i + 1 < log.words.size(); ++i) EXPECT_EQ(log.words[i].inside, "s");
  EXPECT_EQ(log.words.back().text, "ffff");
  EXPECT_EQ(log.words.back().inside, "");
}

// The next line starts inside the text after the element: this line still
// shows that text's words up to its end.
TEST_F(LineWalkTest, ATextGoingOnPastTheLineAfterAnInlineElementShowsItsWordsOnBoth) {
  LineLog log(&document_);
  Walk("<div style='width:150px'>aaaa <b id=b>bb</b> cccc dddd eeee ffff gggg</div>", &log);
  const std::vector<std::string> expected = {"aaaa", "bb", "cccc", "dddd", "eeee", "ffff", "gggg"};
  std::vector<std::string> texts;
  for (const Word& w : log.words) texts.push_back(w.text);
  // Comparing the whole list catches both a word lost at the line's end and one shown again on the
  // next line.
  EXPECT_EQ(texts, expected);
  ASSERT_EQ(log.words.size(), expected.size());
  // "cccc" follows the element on the first line, and the text goes on
  // on the next.
  EXPECT_EQ(log.words[2].line_y, log.words[0].line_y);
  EXPECT_GT(log.words.back().line_y, log.words[0].line_y);
}

TEST_F(LineWalkTest, APointOnAWordFindsItsTextThroughTheSameWalk) {
  LineLog log(&document_);
  Walk("<div style='width:400px;padding-left:10px'>one <b id=b>two</b> three</div>", &log);
  ASSERT_EQ(log.words.size(), 3u);
  const Word& two = log.words[1];
  // Aims at the middle of the word: line_x turns the line's coordinates into the page's, and 10 is
  // half the line height.
  const int32_t x = two.line_x + two.x + two.width / 2;
  const int32_t y = two.line_y + 10;
  layout_test::LendingHit hit(&document_, x, y, true);
  ASSERT_EQ(hit.TraverseDocument(harness_->Document()->Root(), nullptr, false), 0);
  ASSERT_NE(hit.foundTextBox, nullptr);
  ASSERT_NE(hit.wordChars, nullptr);
  EXPECT_EQ(Narrow(hit.wordChars, hit.wordCount), "two");
  // The box found belongs to the text, whose parent is the b element, so the id is read one level
  // up.
  EXPECT_EQ(hit.foundTextBox->GetElement()->ParentNode()->GetIdValue()[0], u'b');
  // A point right of the words finds no text.
  layout_test::LendingHit beside(&document_, 300, y, true);
  // 300 is still inside the block, which spans 10 to 410, and on the same row, so the box is hit
  // but no word in it.
  ASSERT_EQ(beside.TraverseDocument(harness_->Document()->Root(), nullptr, false), 0);
  EXPECT_EQ(beside.foundTextBox, nullptr);
}

TEST_F(LineWalkTest, AJustifiedLineIsStretchedOverItsGapsAndItsLastLineIsNot) {
  LineLog log(&document_);
  Walk("<div style='width:200px;text-align:justify'>aa bbb c dddd ee fff gg hhhh i jj kkk</div>",
       &log);
  ASSERT_GE(log.words.size(), 11u);
  std::vector<std::vector<Word>> lines;
  for (const Word& w : log.words) {
    // A change of line_y starts a new group. The empty test has to come first, since back() must
    // not be called on an empty vector.
    if (lines.empty() || lines.back().back().line_y != w.line_y) lines.emplace_back();
    lines.back().push_back(w);
  }
  ASSERT_GE(lines.size(), 2u);
  // Stops before the last line, which is not stretched and is checked on its own below.
  for (size_t l = 0; l + 1 < lines.size(); ++l) {
    const std::vector<Word>& line = lines[l];
    // A line with one word has no gap to take the free space, so the checks need at least two.
    ASSERT_GE(line.size(), 2u);
    EXPECT_EQ(line.front().x, 0);
    // Stretched to the right edge exactly: the last word takes the whole
    // free space.
    int32_t unstretched = 0;
    // Adds up the widths and spaces before the last word, which is where that word would start
    // without justification.
    for (size_t i = 0; i + 1 < line.size(); ++i) unstretched += line[i].width + line[i].space;
    EXPECT_GT(line.back().x, unstretched) << "line " << l;
    EXPECT_LE(line.back().x + line.back().width, line.back().line_width) << "line " << l;
    EXPECT_EQ(line.back().x + line.back().width, line.back().line_width) << "line " << l;
    // The gaps take the extra space between them: each word starts where
    // the one before, its space and its share ended.
    for (size_t i = 1; i < line.size(); ++i) {
      EXPECT_EQ(line[i].x,
                line[i - 1].x + line[i - 1].width + line[i - 1].space + line[i - 1].justification)
          << line[i].text;
    }
  }
  const std::vector<Word>& last = lines.back();
  for (size_t i = 1; i < last.size(); ++i) {
    // Adding the previous word's share lets a loop that starts at 1 cover the first word too; with
    // shares of zero or more, a sum of 0 means neither word has one.
    EXPECT_EQ(last[i].justification + last[i - 1].justification, 0);
    EXPECT_EQ(last[i].x, last[i - 1].x + last[i - 1].width + last[i - 1].space);
  }
}

}  // namespace
