// The words of lines split into direction runs, as every line is from the
// first right-to-left text of a page on. Runs all of one level have nothing
// to reorder, so such a line is walked as one: every word, in its inline
// elements too, is reached once at its own place, painting draws it once
// and find-all lists a match once.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "core/layout/tests/traversal/text_page_fixture.h"
#include "core/layout/traversal/find_traversal.h"
#include "core/layout/traversal/search_hit_registrar.h"
#include "core/layout/traversal/select_points_traversal.h"

namespace layout_test {
namespace {

class HitCounter : public SearchHitList {
 public:
  bool AddSearchHit(const SelectionPoint& start, const SelectionPoint&, bool) override {
    starts.emplace_back(start.element, start.offset);
    return true;
  }
  std::vector<std::pair<MarkupNode*, int32_t>> starts;
};

// Each word reached, by the address of its first character, with the left
// edge it was reached at in the page.
class WordPlaces : public FindAllTraversal {
 public:
  using FindAllTraversal::FindAllTraversal;
  void VisitWord(const TraversalWordVisit& word) noexcept override {
    if (word.text && word.count > 0) {
      ++visits[word.text];
      lefts[word.text] = GetTranslationX() + word.x;
    }
    FindAllTraversal::VisitWord(word);
  }
  std::map<const char16_t*, int32_t> visits;
  std::map<const char16_t*, int32_t> lefts;
};

class MixedDirectionWalkTest : public TextPageFixture {};

TEST_F(MixedDirectionWalkTest, EveryWordIsReachedOnceAtItsPlace) {
  const std::string ltr =
      "<p id=l>one <a href=x>two</a> three <b>four</b> five <i>six</i> seven</p>";
  const struct {
    const char* name;
    std::string body;
    bool mixed;  // holds a line of both directions
  } pages[] = {
      {"left to right only", ltr, false},
      {"after a paragraph of both directions", "<p>\xD7\x90\xD7\x91 \xD7\x92\xD7\x93 abc</p>" + ltr,
       true},
      {"after a right-to-left paragraph",
       "<p style='direction:rtl'>\xD7\x90\xD7\x91 \xD7\x92\xD7\x93 \xD7\x94\xD7\x95</p>" + ltr,
       false},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.name);
    LayOut(TextPage("", page.body));
    HitCounter hits;
    WordPlaces walk(&document_, u"e", FindOptions{}, &hits);
    ASSERT_TRUE(walk.Init());
    ASSERT_EQ(walk.TraverseDocument(Root(), nullptr, false), 0);
    MarkupNode* line = ById("l");
    // The line's words, by their texts in reading order.
    std::vector<std::pair<const char16_t*, const char16_t*>> texts;
    for (MarkupNode* at = line; at && at != line->NextAfterSubtree();
         at = static_cast<MarkupNode*>(at->Next())) {
      if (at->IsText()) {
        texts.emplace_back(at->GetTextOrNewline(), at->GetTextOrNewline() + at->GetOwnTextLength());
      }
    }
    auto in_line = [&](const char16_t* text) {
      for (const auto& [from, to] : texts) {
        if (text >= from && text < to) return true;
      }
      return false;
    };
    std::vector<int32_t> lefts;
    for (const auto& [from, to] : texts) {
      for (const auto& [text, left] : walk.lefts) {
        if (text >= from && text < to) lefts.push_back(left);
      }
    }
    EXPECT_EQ(lefts.size(), 7u);
    // A line of both directions aside, every word once.
    for (const auto& [text, count] : walk.visits) {
      if (in_line(text) || !page.mixed) {
        EXPECT_EQ(count, 1) << static_cast<int>(text[0]);
      }
    }
    // Every match once: in "one", twice in "three", "five", twice in "seven".
    std::map<std::pair<MarkupNode*, int32_t>, int32_t> seen;
    int32_t matches = 0;
    for (const auto& start : hits.starts) {
      if (!line->IsAncestorOf(start.first)) continue;
      ++matches;
      EXPECT_EQ(++seen[start], 1) << start.second;
    }
    EXPECT_EQ(matches, 6);
    // In their reading order, none past the line's width.
    for (size_t i = 1; i < lefts.size(); ++i) EXPECT_LT(lefts[i - 1], lefts[i]) << i;
    EXPECT_LT(lefts.back(), 600);
    harness_->Unload();
  }
}

std::string Utf8(const char16_t* text, int32_t count) {
  std::string out;
  for (int32_t i = 0; i < count; ++i) {
    const char16_t c = text[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Each word reached: its text, how often, and where it stood in the page.
class WordBoxes : public FindAllTraversal {
 public:
  using FindAllTraversal::FindAllTraversal;
  struct Place {
    std::string word;
    MarkupNode* element = nullptr;
    int32_t offset = 0;  // in the element's text
    int32_t left = 0, right = 0, baseline = 0;
    int32_t count = 0;
    bool right_to_left = false;
    int32_t visits = 0;
  };
  void VisitWord(const TraversalWordVisit& word) noexcept override {
    if (word.text && word.count > 0 && word.text[0] != u' ') {
      Place& place = places[word.text];
      ++place.visits;
      place.word = Utf8(word.text, word.count);
      place.element = word.node->Element();
      place.count = word.count;
      place.right_to_left = word.right_to_left;
      place.offset = static_cast<int32_t>(word.text - place.element->GetTextOrNewline());
      place.left = x_ + word.x;
      place.right = place.left + word.width;
      place.baseline = y_ + word.baseline;
    }
    FindAllTraversal::VisitWord(word);
  }
  // Find keeps no place of its own: the walk's moves are followed here.
  void Translate(int32_t dx, int32_t dy) noexcept override {
    x_ += dx;
    y_ += dy;
    FindAllTraversal::Translate(dx, dy);
  }
  std::map<const char16_t*, Place> places;

 private:
  int32_t x_ = 0;
  int32_t y_ = 0;
};

#define ALEF_BET "\xD7\x90\xD7\x91"
#define GIMEL_DALET "\xD7\x92\xD7\x93"
#define HE_VAV "\xD7\x94\xD7\x95"
#define ZAYIN_HET "\xD7\x96\xD7\x97"

// Lines that hold both directions, or only right-to-left text: each word
// is reached once, at its place in the order the line shows it, where a
// point over it finds it again.
TEST_F(MixedDirectionWalkTest, MixedLinesShowEachWordOnceInVisualOrder) {
  const struct {
    const char* name;
    std::string body;
    // Left to right on the screen, a line to a row.
    std::vector<std::vector<std::string>> rows;
  } pages[] = {
      {"right-to-left words between left-to-right ones",
       "<p id=l>one " ALEF_BET " " GIMEL_DALET " two</p>",
       {{"one", GIMEL_DALET, ALEF_BET, "two"}}},
      {"inside nested inline elements",
       "<p id=l>one <b>" ALEF_BET " <i>" GIMEL_DALET "</i></b> " HE_VAV " two</p>",
       {{"one", HE_VAV, GIMEL_DALET, ALEF_BET, "two"}}},
      {"left-to-right words in a right-to-left paragraph",
       "<p id=l style='direction:rtl'>" ALEF_BET " abc <b>def</b> " GIMEL_DALET "</p>",
       {{GIMEL_DALET, "abc", "def", ALEF_BET}}},
      {"a right-to-left paragraph alone",
       "<p id=l style='direction:rtl'>" ALEF_BET " " GIMEL_DALET " " HE_VAV "</p>",
       {{HE_VAV, GIMEL_DALET, ALEF_BET}}},
      {"a run over a line break",
       "<p id=l>one " ALEF_BET " " GIMEL_DALET "<br>" HE_VAV " " ZAYIN_HET " two</p>",
       {{"one", GIMEL_DALET, ALEF_BET}, {ZAYIN_HET, HE_VAV, "two"}}},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.name);
    LayOut(TextPage("", page.body));
    HitCounter hits;
    WordBoxes walk(&document_, u"o", FindOptions{}, &hits);
    ASSERT_TRUE(walk.Init());
    ASSERT_EQ(walk.TraverseDocument(Root(), nullptr, false), 0);
    MarkupNode* line = ById("l");
    std::vector<WordBoxes::Place> placed;
    for (const auto& [text, place] : walk.places) {
      if (line->IsAncestorOf(place.element)) placed.push_back(place);
    }
    for (const auto& place : placed) EXPECT_EQ(place.visits, 1) << place.word;
    // On the screen: by line, then from the left.
    std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
      return a.baseline != b.baseline ? a.baseline < b.baseline : a.left < b.left;
    });
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 0; i < placed.size(); ++i) {
      if (i == 0 || placed[i].baseline != placed[i - 1].baseline) rows.emplace_back();
      rows.back().push_back(placed[i].word);
      // Words of a line never overlap, and none leaves the page.
      if (i > 0 && placed[i].baseline == placed[i - 1].baseline) {
        EXPECT_GE(placed[i].left, placed[i - 1].right) << placed[i].word;
      }
      EXPECT_GE(placed[i].left, 0) << placed[i].word;
      EXPECT_LE(placed[i].right, 600) << placed[i].word;
    }
    EXPECT_EQ(rows, page.rows);
    // Every "o" once: in "one" and "two".
    int32_t matches = 0;
    std::map<std::pair<MarkupNode*, int32_t>, int32_t> seen;
    for (const auto& start : hits.starts) {
      if (!line->IsAncestorOf(start.first)) continue;
      ++matches;
      EXPECT_EQ(++seen[start], 1) << start.second;
    }
    const bool latin = page.rows.front().front() == "one";
    EXPECT_EQ(matches, latin ? 2 : 0);
    // A point just inside a word's left edge selects in that word: at its
    // start, or its end when it reads right to left.
    for (const auto& place : placed) {
      EXPECT_EQ(place.right_to_left, place.word[0] == '\xD7') << place.word;
      const int32_t x = place.left + 1;
      const int32_t y = place.baseline - 4;
      SelectPointsTraversal search(&document_, x, y, x, y);
      ASSERT_EQ(search.TraverseDocument(Root(), nullptr, false), 0);
      EXPECT_EQ(search.foundElement, place.element) << place.word;
      EXPECT_GE(search.foundPosition, 0) << place.word;
      EXPECT_EQ(search.foundChars, place.element->GetTextOrNewline() + place.offset) << place.word;
      SelectionPoint point;
      point.element = search.foundElement;
      point.wordStart = search.foundChars;
      point.wordOffset = search.foundIndex;
      point.resolved = 1;
      point.Normalize();
      EXPECT_EQ(point.offset, place.offset + (place.right_to_left ? place.count : 0)) << place.word;
    }
    harness_->Unload();
  }
}

// The words of the element's lines, as a walk in reading order reached
// them: by row from the top, each row from the left.
std::vector<std::vector<WordBoxes::Place>> Rows(const WordBoxes& walk, MarkupNode* element) {
  std::vector<WordBoxes::Place> placed;
  for (const auto& [text, place] : walk.places) {
    if (element->IsAncestorOf(place.element)) placed.push_back(place);
  }
  std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
    return a.baseline != b.baseline ? a.baseline < b.baseline : a.left < b.left;
  });
  std::vector<std::vector<WordBoxes::Place>> rows;
  for (size_t i = 0; i < placed.size(); ++i) {
    if (i == 0 || placed[i].baseline != placed[i - 1].baseline) rows.emplace_back();
    rows.back().push_back(placed[i]);
  }
  return rows;
}

// A point just inside either end of each word selects in that word.
void ExpectPointsFindTheirWords(PageDocumentDouble* document, MarkupNode* root,
                                const std::vector<std::vector<WordBoxes::Place>>& rows) {
  for (const auto& row : rows) {
    for (const auto& place : row) {
      for (const int32_t x : {place.left + 1, place.right - 2}) {
        SelectPointsTraversal search(document, x, place.baseline - 4, x, place.baseline - 4);
        ASSERT_EQ(search.TraverseDocument(root, nullptr, false), 0);
        EXPECT_EQ(search.foundChars, place.element->GetTextOrNewline() + place.offset)
            << place.word << " at " << x;
      }
    }
  }
}

// A justified line of both directions spreads its free space over the gaps
// between its words as the line shows them: each word moves right by the
// gaps to its left, so the line reaches both edges with its words in the
// order and on the lines they had unjustified. Walks in reading order (find)
// and in the order shown (hit testing) place every word alike.
TEST_F(MixedDirectionWalkTest, JustifiedLinesOfBothDirectionsShareTheirSpaceAsShown) {
  const struct {
    const char* name;
    std::string style;
    std::string text;
  } pages[] = {
      {"right-to-left words among left-to-right ones", "",
       "one " ALEF_BET " " GIMEL_DALET " two three " HE_VAV " four " ZAYIN_HET " " ALEF_BET
       " five six " GIMEL_DALET " " HE_VAV " " ZAYIN_HET " seven eight nine"},
      {"inside inline elements", "",
       "one <b>" ALEF_BET " <i>" GIMEL_DALET "</i> " HE_VAV "</b> two <i>three " ZAYIN_HET
       "</i> " ALEF_BET " four five " GIMEL_DALET " <b>" HE_VAV " six</b> seven " ZAYIN_HET
       " eight"},
      {"left-to-right words in a right-to-left paragraph", "direction:rtl;",
       ALEF_BET " " GIMEL_DALET " one two " HE_VAV " three <b>four</b> " ZAYIN_HET " " ALEF_BET
                " five six seven " GIMEL_DALET " " HE_VAV " eight " ZAYIN_HET " " ALEF_BET},
  };
  constexpr int32_t kWidth = 170;
  for (const auto& page : pages) {
    SCOPED_TRACE(page.name);
    std::vector<std::vector<WordBoxes::Place>> rows[2];
    for (int justified = 0; justified < 2; ++justified) {
      const std::string align = justified ? "justify" : page.style.empty() ? "left" : "right";
      LayOut(TextPage("", "<p id=l style='width:" + std::to_string(kWidth) + "px;" + page.style +
                              "text-align:" + align + "'>" + page.text + "</p>"));
      HitCounter hits;
      WordBoxes walk(&document_, u"o", FindOptions{}, &hits);
      ASSERT_TRUE(walk.Init());
      ASSERT_EQ(walk.TraverseDocument(Root(), nullptr, false), 0);
      rows[justified] = Rows(walk, ById("l"));
      for (const auto& row : rows[justified]) {
        for (const auto& place : row) EXPECT_EQ(place.visits, 1) << place.word;
      }
      if (justified) ExpectPointsFindTheirWords(&document_, Root(), rows[1]);
      harness_->Unload();
    }
    const auto& plain = rows[0];
    const auto& spread = rows[1];
    ASSERT_GE(plain.size(), 3u);
    ASSERT_EQ(spread.size(), plain.size());
    int32_t stretched = 0;
    for (size_t r = 0; r < spread.size(); ++r) {
      SCOPED_TRACE("row " + std::to_string(r));
      ASSERT_EQ(spread[r].size(), plain[r].size());
      const bool last = r + 1 == spread.size();
      if (!last) {
        ASSERT_GE(spread[r].size(), 2u);
      }
      // The same words in the same order, each the same width.
      for (size_t i = 0; i < spread[r].size(); ++i) {
        EXPECT_EQ(spread[r][i].word, plain[r][i].word);
        EXPECT_EQ(spread[r][i].offset, plain[r][i].offset);
        EXPECT_EQ(spread[r][i].right - spread[r][i].left, plain[r][i].right - plain[r][i].left);
      }
      if (last) {
        // The paragraph's last line keeps its words where they were.
        for (size_t i = 0; i < spread[r].size(); ++i) {
          EXPECT_EQ(spread[r][i].left, plain[r][i].left) << spread[r][i].word;
        }
        continue;
      }
      EXPECT_EQ(spread[r].front().left, 0);
      EXPECT_EQ(spread[r].back().right, kWidth);
      if (plain[r].back().right - plain[r].front().left <= kWidth - 8) ++stretched;
      // Every gap widened alike, to within the pixel a share rounds off.
      int32_t narrowest = INT32_MAX;
      int32_t widest = INT32_MIN;
      for (size_t i = 1; i < spread[r].size(); ++i) {
        const int32_t grown = (spread[r][i].left - spread[r][i - 1].right) -
                              (plain[r][i].left - plain[r][i - 1].right);
        narrowest = std::min(narrowest, grown);
        widest = std::max(widest, grown);
      }
      EXPECT_GE(narrowest, 0);
      EXPECT_LE(widest - narrowest, 1);
    }
    EXPECT_GE(stretched, 2);
  }
}

// A line of many more runs than most is still walked by its runs: every
// pair of right-to-left words stands reversed between its left-to-right
// neighbours, each word once and found where it stands.
TEST_F(MixedDirectionWalkTest, ALineOfManyRunsIsWalkedByItsRuns) {
  constexpr int32_t kGroups = 40;
  std::string text;
  for (int32_t g = 0; g < kGroups; ++g) {
    text += std::string(g ? " " : "") + "ab " ALEF_BET " " GIMEL_DALET;
  }
  LayOut(TextPage("", "<p id=l style='white-space:nowrap'>" + text + "</p>"), 3000);
  HitCounter hits;
  WordBoxes walk(&document_, u"b", FindOptions{}, &hits);
  ASSERT_TRUE(walk.Init());
  ASSERT_EQ(walk.TraverseDocument(Root(), nullptr, false), 0);
  const auto rows = Rows(walk, ById("l"));
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0].size(), static_cast<size_t>(3 * kGroups));
  // Each group is nine characters: "ab ", the first Hebrew word and its
  // space, the second and its space.
  for (int32_t g = 0; g < kGroups; ++g) {
    const int32_t shown[] = {9 * g, 9 * g + 6, 9 * g + 3};
    for (int32_t i = 0; i < 3; ++i) {
      const auto& place = rows[0][static_cast<size_t>(3 * g + i)];
      EXPECT_EQ(place.offset, shown[i]) << "group " << g;
      EXPECT_EQ(place.visits, 1) << "group " << g;
      EXPECT_EQ(place.right_to_left, i > 0) << "group " << g;
    }
  }
  for (size_t i = 1; i < rows[0].size(); ++i) {
    EXPECT_GE(rows[0][i].left, rows[0][i - 1].right) << i;
  }
  EXPECT_EQ(static_cast<int32_t>(hits.starts.size()), kGroups);
  ExpectPointsFindTheirWords(&document_, Root(), rows);
}

// Walks that read text take a line's runs in reading order: a match and a
// copied range run from one run into the next as the text does, though
// the line shows the runs the other way round.
TEST_F(MixedDirectionWalkTest, TextIsReadAcrossRunsInReadingOrder) {
  LayOut(TextPage("",
                  "<p id=l style='direction:rtl'>" ALEF_BET " abc <b>def</b> " GIMEL_DALET "</p>"));
  const struct {
    const char16_t* pattern;
    int32_t matches;
  } finds[] = {
      {u"\u05D1 abc", 1},
      {u"def \u05D2", 1},
      {u"abc def", 1},
      {u"\u05D3 abc", 0},
  };
  for (const auto& find : finds) {
    HitCounter hits;
    FindAllTraversal walk(&document_, find.pattern, FindOptions{}, &hits);
    ASSERT_TRUE(walk.Init());
    ASSERT_EQ(walk.TraverseDocument(Root(), nullptr, false), 0);
    EXPECT_EQ(static_cast<int32_t>(hits.starts.size()), find.matches) << Utf8(
        find.pattern, static_cast<int32_t>(std::char_traits<char16_t>::length(find.pattern)));
  }
  SelectionRange range;
  range.start = At("l", 0, 0);
  range.end = At("l", 3, 1);
  uni_char buffer[64];
  const int32_t length = range.GetText(&document_, Root(), false, buffer, 64);
  ASSERT_GT(length, 0);
  EXPECT_EQ(Utf8(buffer, length), ALEF_BET " abc def " GIMEL_DALET);
}

// The hits of a find, in document order, are placed by a walk that meets
// them in that order: the first in the run the line shows last.
TEST_F(MixedDirectionWalkTest, SearchHitsInRunsShownBackwardsAreAllPlaced) {
  LayOut(TextPage("", "<p id=l style='direction:rtl'>\xD7\x90x abc \xD7\x92x</p>"));
  class Hits : public SearchHitList {
   public:
    bool AddSearchHit(const SelectionPoint& start, const SelectionPoint& end, bool) override {
      SearchHit hit;
      hit.start = start;
      hit.end = end;
      hits.push_back(hit);
      return true;
    }
    std::vector<SearchHit> hits;
  } list;
  FindAllTraversal find(&document_, u"x", FindOptions{}, &list);
  ASSERT_TRUE(find.Init());
  ASSERT_EQ(find.TraverseDocument(Root(), nullptr, false), 0);
  ASSERT_EQ(list.hits.size(), 2u);
  SearchHitRegistrar registrar(&document_, &view_, list.hits.data(), 2, true, nullptr);
  ASSERT_EQ(registrar.TraverseDocument(Root(), nullptr, false), 0);
  EXPECT_EQ(registrar.current, 2);
  // Each where its word stands: the first match on the right.
  EXPECT_GT(list.hits[0].rect.left, list.hits[1].rect.right);
}

}  // namespace
}  // namespace layout_test
