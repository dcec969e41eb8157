// Pages of paragraphs, inline elements, links, breaks, table cells, a
// password field, right-to-left words and paragraphs (after which every
// line is split into direction runs), some justified, built from the input
// and laid out, then walked: every word is reached once and no two words
// of a line overlap, the text of a range is the text of its two halves
// joined, a range set flags no text outside it and cleared leaves no
// element flagged, every find-all match reads as its pattern and gets its
// rectangle, the password's text is never found, and a paint with a link
// highlighted keeps only line boxes inside the link.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/base/unicode/uni_case.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/paint/paint_traversal.h"
#include "core/layout/paint/testing/counting_paint_view.h"
#include "core/layout/paint/testing/null_paint_document.h"
#include "core/layout/testing/geometry_harness.h"
#include "core/layout/traversal/element_rect_traversal.h"
#include "core/layout/traversal/find_traversal.h"
#include "core/layout/traversal/search_hit_registrar.h"
#include "core/layout/traversal/selection_range.h"
#include "core/xml/xml_ns_registry.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Bytes;
using fuzz::Check;

// Right-to-left words and a number among them make lines of both
// directions.
// clang-format off
const char* const kWords[] = {"ab", "Cd", "ef.", "gh,", "ij", "kl'm", "no", "pq&nbsp;r", "st",
                              "\xD7\x90\xD7\x91", "\xD7\x92\xD7\x93\xD7\x94,", "12"};
// clang-format on
constexpr int32_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

std::string Words(Bytes& in) {
  std::string html;
  const int32_t count = 1 + in.Byte() % 6;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t pick = in.Byte();
    html += kWords[pick % kWordCount];
    html += (pick & 0x80) ? "" : " ";
  }
  return html;
}

std::string Inline(Bytes& in, int32_t depth) {
  std::string html;
  const int32_t pieces = 1 + in.Byte() % 4;
  for (int32_t i = 0; i < pieces; ++i) {
    switch (in.Byte() % 6) {
      case 0:
        if (depth < 3) html += "<span>" + Inline(in, depth + 1) + "</span>";
        break;
      case 1:
        if (depth < 3) html += "<a href=\"http://example.com/\">" + Inline(in, depth + 1) + "</a>";
        break;
      case 2:
        html += "<br>";
        break;
      default:
        html += Words(in);
    }
  }
  return html;
}

// Now and then a narrow justified block, whose lines of both directions
// share their room among their runs.
std::string Justified(Bytes& in) {
  const uint8_t pick = in.Byte();
  if (pick % 3 == 0) return "";
  return ";width:" + std::to_string(40 + pick % 90) + "px;text-align:justify";
}

std::string Page(Bytes& in) {
  std::string body;
  const int32_t blocks = 1 + in.Byte() % 6;
  for (int32_t i = 0; i < blocks && !in.Empty(); ++i) {
    switch (in.Byte() % 6) {
      case 5: {
        const std::string text = Inline(in, 0);
        const std::string justified = Justified(in);
        body += "<p style=\"direction:rtl" + justified + "\">\xD7\x90\xD7\x91 " + text + "</p>";
        break;
      }
      case 0: {
        const std::string third = Inline(in, 1);
        const std::string second = Inline(in, 1);
        const std::string first = Inline(in, 1);
        body += "<table><tr><td>" + first + "</td><td>" + second + "</td></tr><tr><td>" + third +
                "</td></tr></table>";
        break;
      }
      case 1: {
        const std::string text = Inline(in, 0);
        const std::string justified = Justified(in);
        const int width = 20 + in.Byte() % 100;
        body += "<div style=\"width:" + std::to_string(width) + "px" + justified + "\">" + text +
                "</div>";
        break;
      }
      case 2:
        body += "<p><input type=password value=\"secret\">" + Inline(in, 0) + "</p>";
        break;
      default:
        body += "<p>" + Inline(in, 0) + "</p>";
    }
  }
  return "<!DOCTYPE html><html><head><style>"
         "html,body,div,p{display:block;margin:0;padding:0;border:0}"
         "body{font-family:\"DejaVu Sans\";font-size:16px;line-height:20px}"
         "span,a{display:inline}table{display:table}tr{display:table-row}"
         "td{display:table-cell}</style></head><body>" +
         body + "</body></html>";
}

// The texts with laid-out words, in document order.
std::vector<MarkupNode*> Texts(MarkupNode* root) {
  std::vector<MarkupNode*> out;
  for (TreeNode* at = root; at; at = at->Next()) {
    auto* node = static_cast<MarkupNode*>(at);
    LayoutNode* box = node->GetLayoutBox();
    if (node->IsText() && box && box->IsText() && static_cast<TextBox*>(box)->GetWordCount() > 0) {
      out.push_back(node);
    }
  }
  return out;
}

SelectionPoint PointAt(const std::vector<MarkupNode*>& texts, Bytes& in) {
  SelectionPoint point;
  point.element = texts[in.Byte() % texts.size()];
  point.offset = in.Byte() % (point.element->GetOwnTextLength() + 1);
  return point;
}

std::u16string TextOf(const SelectionRange& range, MarkupNode* root) {
  uni_char buffer[4096];
  const int32_t length = range.GetText(nullptr, root, false, buffer, 4096);
  Check(length >= 0);
  Check(range.GetText(nullptr, root, false, nullptr, 0) == length || length == 4095);
  return std::u16string(buffer, length);
}

class HighlightDocument : public NullPaintDocument {
 public:
  MarkupNode* GetHighlightedElement() override { return highlighted; }
  MarkupNode* highlighted = nullptr;
};

class HitList : public SearchHitList {
 public:
  bool AddSearchHit(const SelectionPoint& start, const SelectionPoint& end, bool) override {
    SearchHit hit;
    hit.start = start;
    hit.end = end;
    hits.push_back(hit);
    return true;
  }
  std::vector<SearchHit> hits;
};

std::u16string Lower(std::u16string text) {
  for (char16_t& c : text) c = c == 0xA0 ? u' ' : UniToLower(c);
  return text;
}

// Counts the visits of each word, by the address of its first character,
// and checks that no two words of a line stand over each other.
class WordVisits : public FindAllTraversal {
 public:
  using FindAllTraversal::FindAllTraversal;
  void VisitWord(const TraversalWordVisit& word) noexcept override {
    if (word.text && word.count > 0) Check(++visits[word.text] == 1);
    if (word.text && word.count > 0 && word.width > 0) {
      const int32_t left = x_ + word.x;
      auto& placed = lines[word.line];
      for (const auto& [from, to] : placed) Check(left + word.width <= from || left >= to);
      placed.emplace_back(left, left + word.width);
    }
    FindAllTraversal::VisitWord(word);
  }
  // Find keeps no place: the walk's moves are followed here.
  void Translate(int32_t dx, int32_t dy) noexcept override {
    x_ += dx;
    FindAllTraversal::Translate(dx, dy);
  }
  std::map<const char16_t*, int32_t> visits;
  std::map<const LineItem*, std::vector<std::pair<int32_t, int32_t>>> lines;

 private:
  int32_t x_ = 0;
};

void Walk(MarkupNode* root, Bytes& in) {
  const std::vector<MarkupNode*> texts = Texts(root);
  if (texts.empty()) return;
  {
    HitList ignored;
    WordVisits once(nullptr, u"a", FindOptions{}, &ignored);
    Check(once.Init());
    Check(once.TraverseDocument(root, nullptr, false) == 0);
  }
  CountingPaintView view;
  for (int32_t round = 0; round < 4 && !in.Empty(); ++round) {
    SelectionPoint a = PointAt(texts, in);
    SelectionPoint b = PointAt(texts, in);
    if (SelectionPoint::IsBefore(b, a)) std::swap(a, b);
    // A middle point inside a word between them splits the text in two.
    SelectionPoint m = PointAt(texts, in);
    SelectionPoint placed = m;
    if (placed.Resolve() && placed.wordStart) {
      auto* box = static_cast<TextBox*>(m.element->GetLayoutBox());
      const TextWord* words = box->GetWords();
      const uni_char* text = m.element->GetTextOrNewline();
      for (int32_t i = 0; i < box->GetWordCount(); ++i) {
        if (text + words[i].start != placed.wordStart) continue;
        const bool inside =
            m.offset > words[i].start && m.offset < words[i].start + words[i].length;
        if (inside && SelectionPoint::IsBefore(a, m) && SelectionPoint::IsBefore(m, b)) {
          SelectionRange whole, first, second;
          whole.start = a;
          whole.end = b;
          first.start = a;
          first.end = m;
          second.start = m;
          second.end = b;
          Check(TextOf(whole, root) == TextOf(first, root) + TextOf(second, root));
        }
      }
    }
    SelectionRange range;
    Check(range.SetPoints(nullptr, root, &view, a, b, true, nullptr) == 0);
    // Only the texts from the range's start to its end hold the flag.
    const auto at = [&](const MarkupNode* element) {
      const auto found = std::find(texts.begin(), texts.end(), element);
      return found == texts.end() ? -1 : static_cast<int32_t>(found - texts.begin());
    };
    const int32_t first_text = at(range.start.element);
    const int32_t last_text = at(range.end.element);
    if (first_text >= 0 && last_text >= 0) {
      for (int32_t i = 0; i < static_cast<int32_t>(texts.size()); ++i) {
        if (texts[i]->GetLayoutBox()->GetElementMark()) Check(i >= first_text && i <= last_text);
      }
    }
    Check(range.Clear(nullptr, root, &view) == 0);
    for (MarkupNode* text : texts) Check(!text->GetLayoutBox()->GetElementMark());
  }
  // A pattern from the page's own words, and the password's text.
  SelectionPoint from = PointAt(texts, in);
  const uni_char* chars = from.element->GetTextOrNewline();
  const int32_t length = from.element->GetOwnTextLength();
  const int32_t first = from.offset < length ? from.offset : 0;
  const int32_t count = 1 + in.Byte() % 4;
  std::u16string pattern(chars + first, chars + std::min(length, first + count));
  for (const std::u16string& wanted : {pattern, std::u16string(u"secret")}) {
    HitList list;
    FindOptions options;
    options.wholeWords = in.Byte() & 1;
    FindAllTraversal all(nullptr, wanted.c_str(), options, &list);
    Check(all.Init());
    Check(all.TraverseDocument(root, nullptr, false) == 0);
    if (wanted == u"secret") Check(list.hits.empty());
    for (const SearchHit& hit : list.hits) {
      Check(SelectionPoint::IsBefore(hit.start, hit.end));
      SelectionRange range;
      range.start = hit.start;
      range.end = hit.end;
      const std::u16string found = TextOf(range, root);
      if (wanted.find_first_of(u" \u00A0") == std::u16string::npos) {
        Check(Lower(found) == Lower(wanted));
      }
    }
    SearchHitRegistrar registrar(nullptr, &view, list.hits.data(),
                                 static_cast<int32_t>(list.hits.size()), true, nullptr);
    Check(registrar.TraverseDocument(root, nullptr, false) == 0);
    Check(registrar.current == static_cast<int32_t>(list.hits.size()));
    SearchHitRegistrar clearing(nullptr, &view, list.hits.data(),
                                static_cast<int32_t>(list.hits.size()), false, nullptr);
    Check(clearing.TraverseDocument(root, nullptr, false) == 0);
  }
  // A paint with a link highlighted keeps at most four of its line boxes,
  // each inside the link's rectangle and relative to the visible area.
  std::vector<MarkupNode*> links;
  for (TreeNode* at = root; at; at = at->Next()) {
    auto* node = static_cast<MarkupNode*>(at);
    if (node->IsType(HTML_ELEMENT_A, XML_NS_TYPE_HTML) && node->GetLayoutBox()) {
      links.push_back(node);
    }
  }
  if (links.empty()) return;
  HighlightDocument document;
  document.highlighted = links[in.Byte() % links.size()];
  ElementRectTraversal bounds(nullptr, &view, document.highlighted, ELEMENT_RECT_BORDER);
  Check(bounds.TraverseDocument(root, nullptr, false) == 0);
  TraversalRect link{};
  const bool placed = bounds.GetResult(&link);
  view.view_x = in.Byte() - 128;
  view.view_y = in.Byte() - 128;
  const int32_t top = in.Byte() * 2;
  PaintTraversal paint(nullptr, &view, &document, TraversalRect{0, top, 2000, top + in.Byte() * 4},
                       nullptr, 0, 0xFFFFFF, 0);
  Check(paint.TraverseDocument(root, nullptr, false) == 0);
  Check(paint.focusRectCount >= 0 && paint.focusRectCount <= PaintTraversal::MAX_FOCUS_RECTS);
  if (paint.focusRectCount > 0) Check(placed);
  for (int32_t i = 0; i < paint.focusRectCount; ++i) {
    const PixelRect& r = paint.focusRects[i];
    Check(r.x + view.view_x >= link.left && r.y + view.view_y >= link.top);
    Check(int64_t{r.x} + view.view_x + r.width <= int64_t{link.right} + 1);
    Check(int64_t{r.y} + view.view_y + r.height <= int64_t{link.bottom} + 1);
  }
  view.view_x = view.view_y = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ManualClock clock(0, 1.6e12);
  SetCoreClock(&clock);
  Check(Core::Create().IsOk());
  {
    geometry_testing::GeometryModules modules;
    Check(modules.Install().IsOk());
    Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    auto harness = std::make_unique<geometry_testing::GeometryHarness>();
    Bytes in(data, size);
    const std::string page = Page(in);
    if (harness->IsUsable() && harness->Load(page, 240 + in.Byte())) {
      Check(harness->LayOut());
      Walk(harness->Document()->Root(), in);
      harness->Unload();
    }
    harness.reset();
    g_core.DestroyModules();
  }
  Core::Delete();
  SetCoreClock(nullptr);
  return 0;
}
