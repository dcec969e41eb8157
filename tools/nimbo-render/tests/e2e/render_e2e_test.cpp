// nimbo-render end to end, against real peers: a page served gzipped by
// nginx paints as the same file does; every id's border box of the
// geometry pages lies within 1 px of chromium's at widths from 500 to 1000.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testing/nginx_peer.h"
#include "testing/one_shot_oracle.h"
#include "tools/nimbo-render/tests/command_run.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class RenderE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/nimbo-render-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::string ignored;
    static_cast<void>(RunCommand("rm -rf '" + dir_ + "'", &ignored));
  }

  int Render(const std::string& options, const std::string& url, const std::string& out,
             std::string* errors) {
    return RunCommand(std::string(NIMBO_RENDER) + " " + options + " '" + url + "' '" + out + "'",
                      errors);
  }
  // Empty when the two images show the same pixel rows.
  std::string CompareRows(const std::string& a, const std::string& b) {
    std::string output;
    if (RunCommand("python3 " NIMBO_RENDER_TESTS "/png_rows.py '" + a + "' '" + b + "'", &output) ==
        0) {
      return {};
    }
    return output.empty() ? "the images differ" : output;
  }

  std::string dir_;
};

TEST_F(RenderE2eTest, AGzippedPageOverHttpPaintsAsTheSameFile) {
  const std::string page = ReadFile(NIMBO_RENDER_TESTS "/reftests/image_data_url.html");
  const std::string image = ReadFile(NIMBO_RENDER_TESTS "/reftests/checks.png");
  ASSERT_FALSE(page.empty());
  std::ofstream(dir_ + "/page.html", std::ios::binary) << page;
  std::ofstream(dir_ + "/checks.png", std::ios::binary) << image;

  nimbo_testing::NginxPeer nginx;
  nimbo_testing::NginxPeer::Options options;
  options.files = {{"page.html", page}, {"checks.png", image}};
  options.server_directives = "gzip on; gzip_min_length 1; gzip_types text/html;";
  ASSERT_TRUE(nginx.Start(options)) << nginx.Error();

  // The network's waits are real: no fixed clock over http.
  std::string errors;
  ASSERT_EQ(Render("--no-scripts", "file://" + dir_ + "/page.html", dir_ + "/file.png", &errors), 0)
      << errors;
  const std::string url = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/page.html";
  ASSERT_EQ(Render("--no-scripts", url, dir_ + "/http.png", &errors), 0) << errors;
  EXPECT_EQ(CompareRows(dir_ + "/file.png", dir_ + "/http.png"), "");
  bool page_served = false;
  for (const auto& request : nginx.Requests(2)) {
    if (request.request_line.find("GET /page.html ") == 0 && request.status == 200) {
      page_served = true;
    }
  }
  EXPECT_TRUE(page_served);
  nginx.Stop();
}

TEST_F(RenderE2eTest, APageThatCannotLoadEndsWithOneAndWritesNoImage) {
  std::string errors;
  EXPECT_EQ(Render("--fixed-clock --no-scripts", "file:///nonexistent/page.html", dir_ + "/out.png",
                   &errors),
            1)
      << errors;
  EXPECT_NE(access((dir_ + "/out.png").c_str(), F_OK), 0);
}

// The tsan preset's run picks this one: three pages, one over http, each
// ending with its image and no sanitizer report.
using NimboProgram = RenderE2eTest;
TEST_F(NimboProgram, RendersThreePagesOneOverHttpWithoutAFault) {
  const std::string page = ReadFile(NIMBO_RENDER_TESTS "/reftests/fixed_table.html");
  nimbo_testing::NginxPeer nginx;
  nimbo_testing::NginxPeer::Options options;
  options.files = {{"page.html", page}};
  ASSERT_TRUE(nginx.Start(options)) << nginx.Error();
  const std::string urls[] = {
      "file://" NIMBO_RENDER_TESTS "/reftests/bold.html",
      "file://" NIMBO_RENDER_TESTS "/reftests/image_data_url.html",
      "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/page.html",
  };
  int n = 0;
  for (const std::string& url : urls) {
    std::string errors;
    const std::string out = dir_ + "/" + std::to_string(++n) + ".png";
    EXPECT_EQ(Render("--no-scripts", url, out, &errors), 0) << url << "\n" << errors;
    for (const char* mark : {"ThreadSanitizer", "AddressSanitizer", "runtime error:"}) {
      EXPECT_EQ(errors.find(mark), std::string::npos) << url << "\n" << errors;
    }
    EXPECT_EQ(access(out.c_str(), R_OK), 0) << url;
  }
  nginx.Stop();
}

// The geometry pages, each at three widths in mode 6.
const char* const kGeometryPages[] = {
    "block_flow",
    "sibling_margins",
    "padded_parent",
    "auto_margins",
    "text_wrap",
    "text_small",
    "relative",
    "list_items",
    "sizing",
    "negative_margins",
    "margins_collapse",
    "nested_margins",
    "floats_clear",
    "text_beside_float",
    // Positioned boxes, reached by the rectangles walk.
    "absolute",
    "fixed",
    "fixed_anchored",
    "static_position",
    // Scroll areas and empty blocks in the rectangles walk.
    "overflow_scroll",
    "floats_stack",
    // Line heights of the page's fonts at 12, 13 and 16 px.
    "text_sizes",
    "text_height",
    "line_height_normal",
    // Lines grown by inline elements raised or lowered by a length.
    "inline_valign",
    // Tables, their row groups and rows in the rectangles walk.
    "table_rows",
    "table_captions",
    "table_valign",
    "table_heights",
    "table_groups",
    "table_margins",
    "table_baseline",
    "table_collapse_even",
    "table_collapse_wide",
    // Default margins of a quirks document at the start of the body and cells.
    "quirks_margins",
    // Inline blocks standing in lines after their left margins.
    "inline_blocks",
    // Media rules of queries that start with a feature test, at the view's width.
    "media_widths",
    // Right floats as wide as their words, placed again once measured.
    "floats_shrink",
    // Breaks at spaces between words that do not wrap themselves.
    "nowrap_words",
    // Percentage tables against their container's width, and cells that
    // hold blocks of fixed widths.
    "table_percent",
    "table_block_cells",
    // Floats, inline blocks and positioned boxes as wide as the blocks
    // they hold.
    "floats_blocks",
    // Cells and floats measured by inline blocks and images set apart by
    // spaces, which a line may break at.
    "min_width_pieces",
    // Inline blocks first on the line after a break.
    "break_then_atomic",
    // Empty lines of preformatted text and of breaks one after another.
    "pre_br",
    // Pages as they are often built: link bars, headings after blocks in
    // quirks documents, tables sized by attributes, nested lists, mixed
    // line heights and font sizes.
    "nav_links",
    "quirks_page",
    "table_attrs",
    "lists_nested",
    "fonts_mix",
    "font_size",
    // Text in blocks whose margins put them beside or past a float outside
    // them.
    "float_outside",
    "centered_page",
    // Inline blocks of text standing on their last line's baseline.
    "inline_block_text",
    "menu_inline_block",
    // Positioned boxes as wide as their offsets leave, or as their text.
    "abs_boxes",
    "absolute_shrink",
    // Aligned lines, elements not displayed, floats cleared by a break.
    "text_align",
    "display_none",
    "floats_clear2",
    // Inline blocks on aligned lines, and blocks of fixed widths in center
    // elements and in blocks aligned by their attribute.
    "aligned_atomic",
    // Images sized by attributes or style without a URL, or with one that
    // fails, holding their places.
    "img_no_source",
    // Tables with spanning cells, fixed and percentage columns; relative
    // offsets and positioned boxes stacked by z-index.
    "table_spans",
    "table_fixed_cols",
    "table_percent_cols",
    "relative_offsets",
    "zindex_stacking",
    // Relative floats, tables and right-to-left blocks; percentage sizes of
    // boxes positioned in positioned boxes; collapsed spanning cells.
    "relative_boxes",
    "zindex_nested",
    "table_spans_collapse",
    // Padded cells, fixed layout with a percentage, table heights shared by
    // rows, a floated table, aligned cells beside a row span, header and
    // footer groups out of source order.
    "table_mixed",
    // Percentage sizes, offsets and margins of boxes positioned in a padded
    // box, with min and max widths; negative offsets.
    "positioned_percent",
    // Percentage offsets and heights of boxes positioned against the view.
    "positioned_view_percent",
    // Shrinking floats, positioned boxes and inline blocks whose text wraps
    // take the room they were given.
    "shrink_wrapped_text",
    // Floats after text on a line widen the shrinking box holding them.
    "floats_after_text",
    // Cell heights of the content, with padding and borders (their halves
    // when collapsed) on top.
    "table_cell_heights",
    // Text fields, push buttons, button elements, drop-downs and inline
    // blocks standing on the baseline of the text beside them.
    "form_baselines",
    // Floats kept inside the boxes that start formatting contexts (hidden
    // overflow, inline blocks, tables and cells, floats, positioned boxes),
    // which grow round them; fixed-width floats measured by shrinking
    // boxes.
    "floats_in_contexts",
    // Empty blocks first in a container, whose margins and the next
    // block's collapse with the container's own top margin.
    "empty_first_blocks",
    // Collapsed lines between rows widened by the row below, on each
    // column apart.
    "table_collapse_grow",
};
const int32_t kWidths[] = {500, 750, 1000};
constexpr int32_t kViewHeight = 600;
// The part of a headless window's height that is not the page's view.
constexpr int32_t kWindowFrameHeight = 143;
// Rows of text ending nearer their box's edge than this may wrap
// elsewhere when words are measured in whole pixels: not compared.
constexpr double kLineSlack = 6;

struct Box {
  double x = 0, y = 0, width = 0, height = 0;
  double slack = -1;
};

// Writes each id's client rectangle and the least room its text lines
// leave into attributes, and the view's height onto the root.
// The scroll bars of the shipped skin are this wide; the oracle's are
// made as wide, so boxes beside them compare.
constexpr int32_t kSkinScrollbarWidth = 13;

const char kRectScript[] =
    "<script>document.documentElement.setAttribute('data-view',innerHeight);"
    "for(const e of document.querySelectorAll('[id]')){const r=e.getBoundingClientRect();"
    "e.setAttribute('data-box',`${r.left} ${r.top} ${r.width} ${r.height}`);"
    "const s=getComputedStyle(e);"
    "const end=r.right-parseFloat(s.borderRightWidth)-parseFloat(s.paddingRight);let least=-1;"
    "for(const n of e.childNodes){if(n.nodeType!==3||!n.data.trim())continue;"
    "const g=document.createRange();g.selectNodeContents(n);"
    "for(const q of g.getClientRects()){const room=end-q.right;"
    "if(least<0||room<least)least=room;}}"
    "e.setAttribute('data-room',String(least));}</script>";

std::string QuotedAttribute(const std::string& tag, const std::string& name) {
  const size_t at = tag.find(" " + name + "=\"");
  if (at == std::string::npos) return {};
  const size_t from = at + name.size() + 3;
  return tag.substr(from, tag.find('"', from) - from);
}

std::map<std::string, Box> ChromiumRects(const std::string& page, int32_t width,
                                         std::string* error) {
  std::string scripted = page;
  const size_t body_end = scripted.rfind("</body>");
  const std::string bars =
      "<style>::-webkit-scrollbar{width:" + std::to_string(kSkinScrollbarWidth) +
      "px;height:" + std::to_string(kSkinScrollbarWidth) + "px}</style>";
  scripted.insert(body_end == std::string::npos ? scripted.size() : body_end, bars + kRectScript);
  std::vector<std::string> argv = {"/usr/bin/chromium", "--headless"};
  if (geteuid() == 0) argv.push_back("--no-sandbox");
  argv.insert(argv.end(),
              {"--disable-gpu", "--no-first-run", "--disable-background-networking",
               "--disable-component-update", "--disable-sync", "--user-data-dir={dir}/profile"});
  argv.push_back("--window-size=" + std::to_string(width) + "," +
                 std::to_string(kViewHeight + kWindowFrameHeight));
  argv.push_back("--dump-dom");
  argv.push_back("file://{dir}/case.html");
  nimbo_testing::OneShotOracle chromium;
  std::map<std::string, Box> boxes;
  if (!chromium.Run(argv, {{"case.html", scripted}}, 120000)) {
    *error = chromium.Error();
    return boxes;
  }
  const std::string& dom = chromium.Output();
  const size_t html = dom.find("<html");
  if (html == std::string::npos || QuotedAttribute(dom.substr(html, dom.find('>', html) - html),
                                                   "data-view") != std::to_string(kViewHeight)) {
    *error = "chromium's view is not " + std::to_string(kViewHeight) + " px high";
    return boxes;
  }
  for (size_t at = dom.find(" data-box=\""); at != std::string::npos;
       at = dom.find(" data-box=\"", at + 1)) {
    const size_t open = dom.rfind('<', at);
    const std::string tag = dom.substr(open, dom.find('>', at) - open);
    const std::string id = QuotedAttribute(tag, "id");
    if (id.empty()) continue;
    Box box;
    std::istringstream(QuotedAttribute(tag, "data-box")) >> box.x >> box.y >> box.width >>
        box.height;
    const std::string room = QuotedAttribute(tag, "data-room");
    if (!room.empty()) box.slack = std::stod(room);
    boxes[id] = box;
  }
  return boxes;
}

// The rectangles file: "id x y w h" lines.
std::map<std::string, Box> OurRects(const std::string& path) {
  std::map<std::string, Box> boxes;
  std::istringstream lines(ReadFile(path));
  std::string id;
  Box box;
  while (lines >> id >> box.x >> box.y >> box.width >> box.height) boxes[id] = box;
  return boxes;
}

// One test a page, so the chromium runs spread over the test runner's jobs.
class GeometryPageTest : public RenderE2eTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(GeometryPageTest, BorderBoxesMatchChromiumWithinAPixel) {
  const char* name = GetParam();
  const std::string page = ReadFile(std::string(NIMBO_GEOMETRY_PAGES) + "/" + name + ".html");
  ASSERT_FALSE(page.empty()) << name;
  const std::string path = dir_ + "/" + name + ".html";
  std::ofstream(path, std::ios::binary) << page;
  for (int32_t width : kWidths) {
    SCOPED_TRACE(std::string(name) + " at " + std::to_string(width));
    std::string error;
    const std::map<std::string, Box> theirs = ChromiumRects(page, width, &error);
    ASSERT_FALSE(theirs.empty()) << "chromium: " << error;
    const std::string rects = dir_ + "/rects.txt";
    std::string errors;
    ASSERT_EQ(Render("--fixed-clock --no-scripts --mode 6 --width " + std::to_string(width) +
                         " --height 600 --rects '" + rects + "'",
                     "file://" + path, dir_ + "/page.png", &errors),
              0)
        << errors;
    const std::map<std::string, Box> ours = OurRects(rects);
    for (const auto& [id, oracle] : theirs) {
      SCOPED_TRACE(id);
      if (oracle.slack >= 0 && oracle.slack < kLineSlack) continue;
      auto found = ours.find(id);
      if (found == ours.end()) {
        ADD_FAILURE() << "no box";
        continue;
      }
      const Box& box = found->second;
      EXPECT_LE(std::fabs(box.x - oracle.x), 1.0) << box.x << " vs " << oracle.x;
      EXPECT_LE(std::fabs(box.y - oracle.y), 1.0) << box.y << " vs " << oracle.y;
      EXPECT_LE(std::fabs(box.width - oracle.width), 1.0) << box.width << " vs " << oracle.width;
      EXPECT_LE(std::fabs(box.height - oracle.height), 1.0)
          << box.height << " vs " << oracle.height;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, GeometryPageTest, ::testing::ValuesIn(kGeometryPages),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
