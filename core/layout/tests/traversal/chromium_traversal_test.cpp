// What the box walks find against headless chromium. The element under a
// point against document.elementFromPoint, over a grid of points of the
// geometry pages:
// blocks, floats, positioned and stacked boxes, text and table cells.
// Where our candidate rules differ, a box that paints nothing there (no
// background, no border, no pointer handler: a bare float) does not take
// the point, which goes to the innermost box around it that paints; so
// every point must name chromium's element or that painted one. The
// border-box rectangle of inline elements (spans over line breaks, links
// with paddings, inline blocks) against getBoundingClientRect.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/testing/core_fixture.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/testing/bmp_file.h"
#include "core/layout/testing/geometry_harness.h"
#include "core/layout/tests/harness_fixture.h"
#include "core/layout/tests/paint/paint_doubles.h"
#include "core/layout/traversal/element_rect_traversal.h"
#include "core/layout/traversal/point_hit_traversal.h"
#include "testing/one_shot_oracle.h"

namespace {

struct HitCase {
  const char* file;
  int32_t width;
  // How far an element may stand from chromium's place: justified lines
  // share their room in whole pixels, as their words are measured, where
  // chromium shares fractions.
  double place_tolerance = 1.0;
};

const HitCase kCases[] = {
    {"block_flow", 800},        {"floats_stack", 800}, {"floats_clear", 800},
    {"text_beside_float", 800}, {"relative", 700},     {"absolute", 800},
    {"zindex_stacking", 600},   {"text_wrap", 800},    {"table_rows", 600},
    {"table_spans", 600},
};

// The grid: a point every STEP px, clear of the view's edges and of a
// scroll bar.
constexpr int32_t STEP = 9;
constexpr int32_t EDGE = 3;
constexpr int32_t BAR = 20;
constexpr int32_t kWindowFrameHeight = 143;

// For each point: the id of chromium's element (or of its nearest
// ancestor with one), then that of the innermost element around it that
// paints a background or a border.
std::string Script(int32_t width) {
  return "<script>(function(){"
         "function paints(e){var s=getComputedStyle(e);"
         "return s.backgroundColor!='rgba(0, 0, 0, 0)'||s.backgroundImage!='none'||"
         "parseFloat(s.borderTopWidth)+parseFloat(s.borderRightWidth)+"
         "parseFloat(s.borderBottomWidth)+parseFloat(s.borderLeftWidth)>0;}"
         "function idOf(e){while(e&&!e.id)e=e.parentElement;return e?e.id:'';}"
         "var out=[];"
         "for(var y=" +
         std::to_string(EDGE) + ";y<" +
         std::to_string(geometry_testing::GeometryHarness::VIEW_HEIGHT - EDGE) +
         ";y+=" + std::to_string(STEP) + ")for(var x=" + std::to_string(EDGE) + ";x<" +
         std::to_string(width - BAR) + ";x+=" + std::to_string(STEP) +
         "){var e=document.elementFromPoint(x,y);var p=e;"
         "while(p&&p!==document.documentElement&&!paints(p))p=p.parentElement;"
         "out.push(idOf(e)+'|'+idOf(p));}"
         "document.documentElement.setAttribute('data-hits',out.join(';'));"
         "document.documentElement.setAttribute('data-view',innerHeight);})();</script>";
}

std::string ReadCase(const char* file) {
  std::ifstream in(std::string(NIMBO_TEST_DATA) + "/geometry/" + file + ".html");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string AttributeOf(const std::string& tag, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const size_t at = tag.find(key);
  if (at == std::string::npos) return {};
  const size_t from = at + key.size();
  const size_t to = tag.find('"', from);
  return to == std::string::npos ? std::string() : tag.substr(from, to - from);
}

struct TheirHit {
  std::string element;
  std::string painted;
};

// Chromium's serialised root tag after the script ran on the page (at the
// end of its body), or empty with the error.
std::string ChromiumRoot(const std::string& page, const std::string& script, int32_t width,
                         std::string* error,
                         const std::map<std::string, std::string>& images = {}) {
  std::string scripted = page;
  const size_t end = scripted.rfind("</body>");
  scripted.insert(end == std::string::npos ? scripted.size() : end, script);
  if (!images.empty()) {
    // Measured once the images have their sizes.
    const size_t open = scripted.rfind("<script>");
    scripted.insert(open + 8, "window.onload=function(){");
    scripted.insert(scripted.rfind("</script>"), "};");
  }
  nimbo_testing::OneShotOracle chromium;
  std::vector<std::string> argv = {"/usr/bin/chromium", "--headless"};
  if (geteuid() == 0) argv.push_back("--no-sandbox");
  for (const char* flag : {"--disable-gpu", "--no-first-run", "--disable-background-networking",
                           "--disable-component-update", "--disable-sync"}) {
    argv.push_back(flag);
  }
  argv.push_back("--user-data-dir={dir}/profile");
  argv.push_back(
      "--window-size=" + std::to_string(width) + "," +
      std::to_string(geometry_testing::GeometryHarness::VIEW_HEIGHT + kWindowFrameHeight));
  if (!images.empty()) argv.push_back("--virtual-time-budget=5000");
  argv.push_back("--dump-dom");
  argv.push_back("file://{dir}/case.html");
  std::map<std::string, std::string> files = images;
  files["case.html"] = scripted;
  if (!chromium.Run(argv, files, 120000)) {
    *error = chromium.Error();
    return {};
  }
  const std::string& dom = chromium.Output();
  const size_t html = dom.find("<html");
  const std::string tag =
      html == std::string::npos ? std::string() : dom.substr(html, dom.find('>', html) - html);
  if (AttributeOf(tag, "data-view") !=
      std::to_string(geometry_testing::GeometryHarness::VIEW_HEIGHT)) {
    *error = "the page's view is not the harness's";
    return {};
  }
  return tag;
}

std::vector<TheirHit> ChromiumHits(const std::string& page, int32_t width, std::string* error) {
  std::vector<TheirHit> hits;
  const std::string tag = ChromiumRoot(page, Script(width), width, error);
  std::istringstream list(AttributeOf(tag, "data-hits"));
  std::string item;
  while (std::getline(list, item, ';')) {
    const size_t bar = item.find('|');
    hits.push_back({item.substr(0, bar), bar == std::string::npos ? "" : item.substr(bar + 1)});
  }
  if (hits.empty() && error->empty()) *error = "no points in the page";
  return hits;
}

// The id of the element of the box, or of its nearest ancestor with one.
std::string IdOf(LayoutNode* box) {
  for (MarkupNode* at = box ? box->GetElement() : nullptr; at; at = at->ParentNode()) {
    const uni_char* id = at->IsElement() ? at->GetIdValue() : nullptr;
    if (!id || !*id) continue;
    std::string text;
    for (; *id; ++id) text += static_cast<char>(*id);
    return text;
  }
  return {};
}

class ChromiumTraversalTest : public layout_test::HarnessFixture {};

TEST_F(ChromiumTraversalTest, ThePointFindsChromiumsElementOrThePaintedBoxAroundIt) {
  for (const HitCase& c : kCases) {
    SCOPED_TRACE(c.file);
    const std::string page = ReadCase(c.file);
    ASSERT_FALSE(page.empty());
    std::string error;
    const std::vector<TheirHit> theirs = ChromiumHits(page, c.width, &error);
    ASSERT_FALSE(theirs.empty()) << "chromium: " << error;
    ASSERT_TRUE(harness_->Load(page, c.width)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
    size_t i = 0;
    int32_t wrong = 0;
    for (int32_t y = EDGE; y < geometry_testing::GeometryHarness::VIEW_HEIGHT - EDGE; y += STEP) {
      for (int32_t x = EDGE; x < c.width - BAR; x += STEP, ++i) {
        ASSERT_LT(i, theirs.size());
        const std::string ours =
            IdOf(HitTestAtPoint(harness_->Document()->Root(), x, y, harness_->Page()));
        if (ours == theirs[i].element || ours == theirs[i].painted) continue;
        // A few are enough to see what differs.
        if (++wrong <= 8) {
          ADD_FAILURE() << "at " << x << "," << y << ": ours \"" << ours << "\", chromium's \""
                        << theirs[i].element << "\" in \"" << theirs[i].painted << "\"";
        }
      }
    }
    EXPECT_EQ(i, theirs.size());
    EXPECT_EQ(wrong, 0);
    harness_->Unload();
  }
}

// Each id's client rectangle, and the least room the lines of its text
// leave at the end edge of the block they stand in (its left in a
// right-to-left block; -1 without text), measured with justified text
// set to the start edge, where it would leave that room.
const char kRectScript[] =
    "<script>document.documentElement.setAttribute('data-view',innerHeight);"
    "var just=[];document.querySelectorAll('*').forEach(function(e){"
    "if(getComputedStyle(e).textAlign=='justify')just.push([e,e.style.textAlign]);});"
    "just.forEach(function(j){j[0].style.textAlign='start';});"
    "var slacks={};document.querySelectorAll('[id]').forEach(function(e){"
    "var r=e.getBoundingClientRect();var b=e;"
    "while(b.parentElement&&getComputedStyle(b).display.indexOf('inline')==0)b=b.parentElement;"
    "var bs=getComputedStyle(b);var br=b.getBoundingClientRect();"
    "var right=br.right-parseFloat(bs.borderRightWidth)-parseFloat(bs.paddingRight);"
    "var left=br.left+parseFloat(bs.borderLeftWidth)+parseFloat(bs.paddingLeft);"
    "var rtl=bs.direction=='rtl';"
    "var slack=-1;var t=document.createTreeWalker(e,NodeFilter.SHOW_TEXT);"
    "for(var n=t.nextNode();n;n=t.nextNode()){if(!n.data.trim())continue;"
    "var g=document.createRange();g.selectNodeContents(n);var rs=g.getClientRects();"
    "for(var i=0;i<rs.length;i++){var s=rtl?rs[i].left-left:right-rs[i].right;"
    "if(slack<0||s<slack)slack=s;}}slacks[e.id]=slack;});"
    "just.forEach(function(j){j[0].style.textAlign=j[1];});"
    "var out=[];document.querySelectorAll('[id]').forEach(function(e){"
    "var r=e.getBoundingClientRect();"
    "out.push([e.id,r.left,r.top,r.width,r.height,slacks[e.id]].join(' '));});"
    "document.documentElement.setAttribute('data-rects',out.join(';'));</script>";

struct TheirRect {
  double x = 0, y = 0, width = 0, height = 0, slack = -1;
};

// Lines ending nearer their box's edge than this may wrap elsewhere when
// words are measured in whole pixels.
constexpr double kLineSlack = 6;

// Spans and links that run over line breaks, one with a padding and a
// border, an inline block between words; images in a span and a link
// that run over a break; spans of right-to-left words between left-to-right
// ones, nested, bordered, over a break, and in a right-to-left block; the
// same, and images between words, in justified paragraphs; spans whose
// edges open a line after a break, and a padded link whose first child is
// a bordered span.
const HitCase kInlineCases[] = {
    {"inline_spans", 600},
    {"inline_images", 600},
    {"inline_bidi", 600},
    {"inline_bidi_justify", 600, 2.0},
    {"inline_images_justify", 600, 2.0},
    {"inline_spans_after_break", 600},
};

TEST_F(ChromiumTraversalTest, InlineElementsHaveChromiumsBorderBoxesWithinAPixel) {
  const std::map<std::string, std::string> images = {
      {"i40x30.bmp", geometry_testing::GreyBmpFile(40, 30)},
      {"i100x80.bmp", geometry_testing::GreyBmpFile(100, 80)}};
  harness_->SetImages(images);
  for (const HitCase& c : kInlineCases) {
    SCOPED_TRACE(c.file);
    const std::string page = ReadCase(c.file);
    ASSERT_FALSE(page.empty());
    std::string error;
    const std::string tag = ChromiumRoot(page, kRectScript, c.width, &error, images);
    ASSERT_FALSE(tag.empty()) << "chromium: " << error;
    std::map<std::string, TheirRect> theirs;
    std::istringstream list(AttributeOf(tag, "data-rects"));
    std::string item;
    while (std::getline(list, item, ';')) {
      std::istringstream fields(item);
      std::string id;
      TheirRect r;
      fields >> id >> r.x >> r.y >> r.width >> r.height >> r.slack;
      theirs[id] = r;
    }
    ASSERT_FALSE(theirs.empty());
    ASSERT_TRUE(harness_->Load(page, c.width)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
    std::map<std::string, geometry_testing::ElementBox> boxes;
    for (const auto& box : harness_->Boxes()) boxes[box.id] = box;
    layout_test::RecordingPaintView view;
    for (const auto& [id, their] : theirs) {
      SCOPED_TRACE(id);
      if (their.slack >= 0) {
        ASSERT_GE(their.slack, kLineSlack) << "a line ends too near its box's edge";
      }
      MarkupNode* element = harness_->ElementById(id);
      ASSERT_NE(element, nullptr);
      ElementRectTraversal walk(harness_->Page(), &view, element, ELEMENT_RECT_BORDER);
      ASSERT_EQ(walk.TraverseDocument(harness_->Document()->Root(), nullptr, false), 0);
      TraversalRect r{};
      ASSERT_TRUE(walk.GetResult(&r));
      const double width = static_cast<double>(r.right) - r.left + 1;
      const double height = static_cast<double>(r.bottom) - r.top + 1;
      EXPECT_LE(std::fabs(r.left - their.x), c.place_tolerance)
          << "x " << r.left << " vs " << their.x;
      EXPECT_LE(std::fabs(r.top - their.y), 1.0) << "y " << r.top << " vs " << their.y;
      // Our words are measured in whole pixels: over a line of text the
      // width may drift by up to the slack kept at the lines' ends.
      const double drift = their.slack >= 0 ? kLineSlack : 1.0;
      EXPECT_LE(std::fabs(width - their.width), drift)
          << "width " << width << " vs " << their.width;
      EXPECT_LE(std::fabs(height - their.height), 1.0)
          << "height " << height << " vs " << their.height;
      // A box of its own gives the walk's rectangle as its own query does.
      auto own = boxes.find(id);
      if (own != boxes.end()) {
        EXPECT_EQ(r.left, own->second.x);
        EXPECT_EQ(r.top, own->second.y);
        EXPECT_EQ(width, own->second.width);
        EXPECT_EQ(height, own->second.height);
      }
    }
    harness_->Unload();
  }
}

}  // namespace
