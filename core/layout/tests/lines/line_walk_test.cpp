// A walk over laid-out lines reports each line's words in order where the
// layout placed them, enters and leaves the inline elements around them
// with their fragment of the line, and spreads a justified line's free
// space over its gaps towards the line's right edge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/core_fixture.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/lines/line_item.h"
#include "core/layout/testing/geometry_harness.h"
#include "core/layout/tests/layout_doubles.h"
#include "core/layout/traversal/box_traversal.h"

namespace {

std::string Narrow(const char16_t* text, int32_t count) {
  std::string out;
  for (int32_t i = 0; i < count; ++i) out += static_cast<char>(text[i]);
  return out;
}

std::string IdOf(const MarkupNode* element) {
  const uni_char* id = element ? element->GetIdValue() : nullptr;
  std::string out;
  for (; id && *id; ++id) out += static_cast<char>(*id);
  return out;
}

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
  void Translate(int32_t dx, int32_t dy) noexcept override {
    x += dx;
    y += dy;
  }
  bool EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                TraversalScratch* scratch) noexcept override {
    if (!BoxTraversal::EnterBox(parent, child, box, scratch)) return false;
    auto* block = dynamic_cast<BlockBox*>(box);
    if (block && !block->GetBlockRecord()) {
      scratch->words[2] = block->GetLayoutRecord(*child) ? 1 : 0;
    }
    return true;
  }
  void LeaveBox(CascadeNode*, LayoutBox* box, TraversalScratch* scratch) noexcept override {
    if (scratch->words[2]) box->ReleaseLayoutRecord();
  }
  bool EnterLine(CascadeNode*, LineItem* line, MarkupNode*, TraversalScratch*) noexcept override {
    line_ = line;
    line_x_ = x;
    line_y_ = y;
    return true;
  }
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
    inside_.pop_back();
  }
  void VisitWord(const TraversalWordVisit& word) noexcept override {
    words.push_back(Word{Narrow(word.text, word.count), word.x, word.width, word.space_width,
                         word.justification, line_x_, line_y_, line_->GetWidth(),
                         inside_.empty() ? "" : inside_.back()});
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

class LineWalkTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(modules_.Install(), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    harness_ = std::make_unique<geometry_testing::GeometryHarness>();
    ASSERT_TRUE(harness_->IsUsable()) << "FreeType or DejaVu Sans is missing";
    document_.view = harness_->View();
  }
  void TearDown() override {
    harness_.reset();
    CoreFixture::TearDown();
  }
  // The page's words as a walk of the laid-out page reports them.
  void Walk(const std::string& body, LineLog* log) {
    const std::string page =
        "<!DOCTYPE html><html><head><style>html,body,div{display:block;margin:0;padding:0;"
        "border:0}body{font-family:\"DejaVu Sans\";font-size:16px;line-height:20px;"
        "font-kerning:none}</style></head><body>" +
        body + "</body></html>";
    ASSERT_TRUE(harness_->Load(page, 600)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
    EXPECT_EQ(log->TraverseDocument(harness_->Document()->Root(), nullptr, false), 0);
  }

  geometry_testing::GeometryModules modules_;
  std::unique_ptr<geometry_testing::GeometryHarness> harness_;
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
  EXPECT_GE(lines, 2);
}

TEST_F(LineWalkTest, AJustifiedLineIsStretchedOverItsGapsAndItsLastLineIsNot) {
  LineLog log(&document_);
  Walk("<div style='width:200px;text-align:justify'>aa bbb c dddd ee fff gg hhhh i jj kkk</div>",
       &log);
  ASSERT_GE(log.words.size(), 11u);
  std::vector<std::vector<Word>> lines;
  for (const Word& w : log.words) {
    if (lines.empty() || lines.back().back().line_y != w.line_y) lines.emplace_back();
    lines.back().push_back(w);
  }
  ASSERT_GE(lines.size(), 2u);
  for (size_t l = 0; l + 1 < lines.size(); ++l) {
    const std::vector<Word>& line = lines[l];
    ASSERT_GE(line.size(), 2u);
    EXPECT_EQ(line.front().x, 0);
    // Stretched towards the right edge, never past it.
    int32_t unstretched = 0;
    for (size_t i = 0; i + 1 < line.size(); ++i) unstretched += line[i].width + line[i].space;
    EXPECT_GT(line.back().x, unstretched) << "line " << l;
    EXPECT_LE(line.back().x + line.back().width, line.back().line_width) << "line " << l;
    EXPECT_GE(line.back().x + line.back().width, line.back().line_width - 3) << "line " << l;
    // The gaps take the extra space between them: each word starts where
    // the one before, its space and its share ended.
    for (size_t i = 1; i < line.size(); ++i) {
      EXPECT_EQ(line[i].x, line[i - 1].x + line[i - 1].width + line[i - 1].space +
                               line[i - 1].justification)
          << line[i].text;
    }
  }
  const std::vector<Word>& last = lines.back();
  for (size_t i = 1; i < last.size(); ++i) {
    EXPECT_EQ(last[i].justification + last[i - 1].justification, 0);
    EXPECT_EQ(last[i].x, last[i - 1].x + last[i - 1].width + last[i - 1].space);
  }
}

}  // namespace
