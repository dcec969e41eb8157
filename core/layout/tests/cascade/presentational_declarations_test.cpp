// The built-in look and presentational attributes of elements of pages
// built by the document tree, dumped from the winner record. Colours are
// written as the markup layer stores them (blue in the high byte).
#include "core/layout/cascade/presentational_declarations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "cascade_test_support.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/names/markup_codes.h"
#include "core/layout/cascade/element_capabilities.h"
#include "core/layout/cascade/presentational_decl_pool.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/names/css_names.h"
#include "core/style/values/style_declaration_target.h"

namespace {

using cascade_test::CascadeDocumentDouble;
using cascade_test::CascadePageFixture;
using cascade_test::DumpRecord;

// Loads small pages, collects the declarations that one element's tag and attributes give, and
// compares them with expected values. The fixture builds the page and hands out its state and
// nodes, while doc_ answers for preferences, colours, frame size and link state. Collect() fills
// one winner record in two steps, style attribute first and built-in look second, and dumps it as
// text lines; other tests call the collector directly and read declarations or hashes from the
// record. Settings in doc_ must be in place before the collector runs, and a record has to be
// cleared before it serves a second element.
constexpr const char* kStrict = "<!DOCTYPE html>";

// Page and document settings are held apart: Load() builds the nodes in the base fixture, which
// knows nothing of doc_. A test can therefore prepare doc_ before loading and still change it
// afterwards, for example to name an element that exists only once the page is built.
class PresentationalTest : public CascadePageFixture {
 protected:
  // The element's record after its style attribute and the built-in look.
  std::vector<std::string> Collect(MarkupNode* element) {
    // The record lives for one call, so winners of an earlier element cannot show up in this dump.
    StyleWinnerRecord record;
    // The author's values go in before the built-in look, so the collector meets a record that
    // already has winners. A center element with style='text-align: left' must still dump left,
    // while repeat=template must put display: none over an inline display.
    OfferStyleAttribute(element, &record);
    CollectPresentationalDeclarations(&doc_, State(), element, &record);
    return DumpRecord(record);
  }
  // Works on the parsed value of the attribute itself, so no selector matching is involved. An
  // element without a style attribute leaves the record as it was.
  static void OfferStyleAttribute(MarkupNode* element, StyleWinnerRecord* record) {
    // The value is asked for as an object and not as text, because the declarations are read from
    // its parsed form below.
    const auto* value = reinterpret_cast<AttrValueObject*>(element->GetAttribute(
        HTML_ATTRIBUTE_STYLE, ATTR_VALUE_OBJECT, 0, XML_NS_INDEX_HTML, false));
    // The casts around this line are unchecked, so the type has to be tested before the value is
    // read as a style value, and null has to be tested before the type.
    if (!value || !value->IsType(ATTR_VALUE_TYPE_STYLE)) return;
    // Each declaration is offered with the same second and third argument, so these two cannot
    // rank one declaration of the attribute above another.
    for (StyleDecl* decl = static_cast<const StyleAttrValue*>(value)->Declarations()->FirstDecl();
         decl; decl = decl->NextDecl())
      record->Offer(decl, 0xFFFF, false);
  }
  // Handed to the collector by address. The table test assigns a new value to it for each case,
  // which keeps the address and replaces the settings.
  CascadeDocumentDouble doc_;
};

// One row of the table test: a page, the id of the element to look at, and what its dump must and
// must not contain.
struct Case {
  const char* name;
  // A std::string and not a literal pointer, because the strict-mode case joins the doctype to its
  // markup at run time.
  std::string page;
  const char* id;
  // Complete dump lines that must occur, in any order. Further lines are tolerated, so a property
  // that must stay away has to be named in the absent list.
  std::vector<std::string> present;
  // Properties that must have no declaration.
  std::vector<std::string> absent;
  // Changes the document's settings before the page is loaded. Left empty, the case runs with the
  // defaults of the document double.
  std::function<void(CascadeDocumentDouble*)> setup = nullptr;
};

// Joins the dump for failure messages. It stands behind << in the expectations, so the string is
// built only when one of them fails.
std::string Props(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// Dump lines carry unit and stored colour, which makes the rows exact: the markup colour #102030
// is red 0x10, green 0x20 and blue 0x30, and with blue in the high byte it reads 0x302010.
TEST_F(PresentationalTest, ElementsAndAttributesGiveTheirDeclarations) {
  // Neighbouring rows often differ in one attribute to pin a single rule. A nowrap cell of width
  // 50% gets white-space: nowrap, but the same cell with width 100 must not. An hr of size 1 has
  // height 0px between borders of 1px, while a noshade one of size 5 has the full 5px and a
  // background in place of the border.
  const Case cases[] = {
      {"cell nowrap with a pixel width keeps wrapping",
       "<table><tr><td id=x nowrap width=100>a</td></tr></table>",
       "x",
       {"width: 100px", "display: table-cell", "padding-left: 1px", "padding-top: 1px"},
       {"white-space"}},
      {"cell nowrap with a per-cent width",
       "<table><tr><td id=x nowrap width=50%>a</td></tr></table>",
       "x",
       {"width: 50%", "white-space: nowrap"},
       {}},
      {"cell padding from the table",
       "<table cellpadding=7><tr><td id=x>a</td></tr></table>",
       "x",
       {"padding-left: 7px", "padding-right: 7px", "padding-top: 7px", "padding-bottom: 7px"},
       {}},
      {"image per-cent width", "<img id=x width=5%>", "x", {"width: 5%"}, {}},
      {"pre width 0 is no column count",
       "<pre id=x width=0>a</pre>",
       "x",
       {"white-space: pre"},
       {"width"}},
      {"pre width is a column count", "<pre id=x width=40>a</pre>", "x", {"width: 40"}, {}},
      {"li outside a list",
       "<div><li id=x type=square>a</li></div>",
       "x",
       {"list-style-position: inside", "list-style-type: square", "display: list-item"},
       {}},
      {"li takes its list's type",
       "<ol type=a><li id=x>a</li></ol>",
       "x",
       {"display: list-item"},
       {"list-style-position"}},
      {"ul",
       "<ul id=x><li>a</li></ul>",
       "x",
       {"display: block", "list-style-type: disc", "list-style-position: outside",
        "padding-left: 40px", "margin-top: 1.125em"},
       {"margin-left"}},
      {"nested lists have no vertical margins",
       "<ul><li><ol id=x><li>a</ol></ul>",
       "x",
       {"list-style-type: decimal", "padding-left: 40px"},
       {"margin-top", "margin-bottom"}},
      {"thin hr",
       "<hr id=x size=1>",
       "x",
       {"height: 0px", "border-left-style: inset", "border-right-style: inset",
        "border-top-style: inset", "border-bottom-style: inset", "border-left-width: 1px",
        "border-bottom-width: 1px", "text-align: center", "display: block",
        "box-sizing: content-box"},
       {}},
      {"noshade hr",
       "<hr id=x size=5 noshade>",
       "x",
       {"height: 5px", "background-color: 0x808080"},
       {"border-left-style"}},
      {"table border 0 with rows rules",
       "<table id=x border=0 rules=rows><tr><td>a</td></tr></table>",
       "x",
       {"border-left-style: hidden", "border-right-style: hidden", "border-top-style: hidden",
        "border-bottom-style: hidden", "border-collapse: collapse", "table-rules: #161"},
       {}},
      {"table frame lhs border 2",
       "<table id=x frame=lhs border=2><tr><td>a</td></tr></table>",
       "x",
       {"border-left-style: outset", "border-left-width: 2px"},
       {"border-right-style", "border-bottom-style", "border-right-width", "border-bottom-width",
        "border-top-width"}},
      {"table border 1",
       "<table id=x border=1><tr><td>a</td></tr></table>",
       "x",
       {"border-left-style: outset", "border-top-style: outset", "border-right-width: 1px",
        "border-spacing: 2px"},
       {}},
      {"table frame void",
       "<table id=x frame=void border=4><tr><td>a</td></tr></table>",
       "x",
       {"border-left-style: hidden", "border-bottom-style: hidden"},
       {"border-left-width"}},
      {"centred table in strict mode",
       std::string(kStrict) + "<table id=x align=center><tr><td>a</td></tr></table>",
       "x",
       {"margin-left: auto", "margin-right: auto", "display: table"},
       {"text-align", "float", "font-size", "font-weight"}},
      {"quirks table",
       "<table id=x><tr><td>a</td></tr></table>",
       "x",
       {"font-size: 16px", "font-weight: 4", "font-style: normal", "white-space: normal",
        "word-spacing: normal", "border-collapse: separate"},
       {}},
      {"floating image",
       "<img id=x align=left>",
       "x",
       {"float: #768", "margin-left: 2px", "margin-right: 2px"},
       {"text-align", "margin-top"}},
      {"image spacing and border",
       "<img id=x hspace=4 vspace=6 border=3 align=middle>",
       "x",
       {"margin-left: 4px", "margin-top: 6px", "border-left-width: 3px", "border-top-width: 3px",
        "border-right-width: 3px", "border-bottom-width: 3px", "border-left-style: solid",
        "vertical-align: middle"},
       {"float", "text-align"}},
      {"bottom-aligned image",
       "<img id=x align=bottom>",
       "x",
       {},
       {"text-align", "vertical-align", "float"}},
      {"centred division",
       "<div id=x align=center>a</div>",
       "x",
       {"text-align: center", "display: block"},
       {}},
      {"marquee loop 0 loops for ever",
       "<marquee id=x loop=0>a</marquee>",
       "x",
       {"-wap-marquee-loop: infinite", "overflow-x: hidden", "display: -wap-marquee"},
       {}},
      {"marquee loop 3",
       "<marquee id=x loop=3 behavior=alternate>a</marquee>",
       "x",
       {"-wap-marquee-loop: 3", "-wap-marquee-style: alternate"},
       {}},
      {"marquee up",
       "<marquee id=x direction=up>a</marquee>",
       "x",
       {"height: 200px", "-wap-marquee-dir: #770"},
       {}},
      {"font element",
       "<font id=x size=7 color=red>a</font>",
       "x",
       {"font-size: 48px", "font-color: 0x0000ff"},
       {}},
      {"font element without author colours",
       "<font id=x size=7 color=red>a</font>",
       "x",
       {},
       {"font-size", "font-color"},
       [](CascadeDocumentDouble* d) { d->prefs[CascadePref::AUTHOR_FONT_AND_COLORS] = false; }},
      {"repeat template replaces a sheet's display",
       "<div id=x repeat=template style='display: inline'>a</div>",
       "x",
       {"display: none"},
       {}},
      {"body margins from a frame",
       "<body id=x leftmargin=0>a</body>",
       "x",
       {"margin-top: 5px", "margin-bottom: 5px"},
       {"margin-left", "margin-right"},
       [](CascadeDocumentDouble* d) {
         // Width and height differ so that the two axes cannot be confused: the top and bottom
         // margins must read 5px. The side margins must have no declaration, because leftmargin=0
         // on the body outweighs the frame's 9.
         d->in_frame = true;
         d->frame_width = 9;
         d->frame_height = 5;
       }},
      {"body margins outside a frame",
       "<body id=x text=#102030>a</body>",
       "x",
       {"margin-left: 8px", "margin-right: 8px", "margin-top: 8px", "margin-bottom: 8px",
        "color: 0x302010"},
       {}},
      {"cell background",
       "<table><tr bgcolor=#00ff00><td id=x bgcolor=#0000ff>a</td></tr></table>",
       "x",
       {"background-color: 0xff0000"},
       {}},
      {"cell background in layout mode 1",
       "<table><tr><td id=x bgcolor=#0000ff>a</td></tr></table>",
       "x",
       {},
       {"background-color"},
       [](CascadeDocumentDouble* d) { d->layout_mode = 1; }},
      {"link with preferences",
       "<a id=x href=b.html>a</a>",
       "x",
       {"color: 0x0000ff", "text-decoration: #16"},
       {"border-left-style"}},
      {"visited link in the page's colour",
       "<a id=x href=b.html>a</a>",
       "x",
       {"color: 0x123456", "text-decoration: #16"},
       {},
       [](CascadeDocumentDouble* d) {
         // Both settings are needed here: the flag makes the link count as visited, and the colour
         // entry supplies the value that is expected.
         d->links_visited = true;
         // Already in the stored byte order, so it must come out unchanged as 0x123456. It also
         // differs from the 0x0000ff that the row before expects without a page colour.
         d->colors[DocumentColor::VISITED_LINK] = 0x123456;
       }},
      {"framed links",
       "<a id=x href=b.html>a</a>",
       "x",
       {"border-left-style: outset", "border-bottom-width: 2px"},
       {},
       [](CascadeDocumentDouble* d) { d->prefs[CascadePref::LINK_FRAME] = true; }},
      {"anchor without a target", "<a id=x name=b>a</a>", "x", {}, {"color", "text-decoration"}},
      {"heading",
       "<h1 id=x>a</h1>",
       "x",
       {"display: block", "font-size: 2em", "font-weight: 7", "margin-top: 0.666667em"},
       {}},
      {"code is inline and monospace",
       "<code id=x>a</code>",
       "x",
       {"font-family: font 5", "font-size: 0.8125em"},
       {"display"}},
      {"text field",
       "<input id=x>",
       "x",
       {"color: 0x00010c", "padding-left: 1px", "border-left-width: 2px", "text-align: default",
        "text-transform: none", "font-size: 13px"},
       {}},
      {"disabled button",
       "<input id=x type=submit disabled>",
       "x",
       {"color: 0x000111", "text-align: center", "padding-left: 8px", "padding-top: 1px"},
       {}},
      {"checkbox", "<input id=x type=checkbox>", "x", {"vertical-align: middle"}, {}},
      {"button element",
       "<button id=x>a</button>",
       "x",
       {"display: inline-block", "white-space: nowrap", "padding-left: 8px", "padding-bottom: 1px",
        "color: 0x000104"},
       {}},
      {"abbr with a title",
       "<abbr id=x title=t>a</abbr>",
       "x",
       {"border-bottom-style: dotted", "border-bottom-width: 1px"},
       {"border-top-style", "border-left-width"}},
      {"br clear", "<br id=x clear=all>", "x", {"clear: both"}, {}},
      {"sub", "<sub id=x>a</sub>", "x", {"vertical-align: sub"}, {}},
      {"bdo in quirks mode", "<bdo id=x>a</bdo>", "x", {"unicode-bidi: bidi-override"}, {}},
      {"dir gives direction and embedding",
       "<span id=x dir=rtl>a</span>",
       "x",
       {"direction: rtl", "unicode-bidi: embed"},
       {}},
      {"col takes its colgroup's width",
       "<table><colgroup width=30><col id=x></colgroup></table>",
       "x",
       {"width: 30px", "display: table-column", "vertical-align: middle"},
       {}},
      {"caption at the bottom",
       "<table><caption id=x align=bottom>a</caption></table>",
       "x",
       {"caption-side: bottom", "text-align: center", "display: table-caption"},
       {}},
      {"fieldset",
       "<fieldset id=x>a</fieldset>",
       "x",
       {"border-left-style: groove", "border-top-width: 2px", "margin-left: 2px",
        "margin-right: 2px", "padding-top: 1.125em"},
       {"margin-top"}},
      {"lang gives the script family",
       "<p id=x lang=ja-JP>a</p>",
       "x",
       {"script-family: 0x000004"},
       {}},
      {"head elements are hidden",
       "<head><title id=x>t</title></head>",
       "x",
       {"display: none"},
       {}},
      {"a sheet's declaration wins",
       "<center id=x style='text-align: left; display: inline'>a</center>",
       "x",
       {"text-align: left", "display: inline"},
       {}},
  };
  // The order of the steps in this loop matters: reset the settings, apply the case's own, load
  // the page, then collect.
  for (const Case& c : cases) {
    // Adds the case's name to each failure below, since they share the same source lines.
    SCOPED_TRACE(c.name);
    // Settings changed by one case, such as a preference switched off or layout_mode 1, would
    // otherwise stay in force for the cases after it.
    doc_ = CascadeDocumentDouble();
    // Has to run before Load(), which takes the layout mode out of doc_.
    if (c.setup) c.setup(&doc_);
    Load(c.page, doc_.layout_mode);
    MarkupNode* element = ById(c.id);
    // A missing element ends the whole test and not just this case, because the pointer is used
    // right after.
    ASSERT_NE(element, nullptr);
    const std::vector<std::string> lines = Collect(element);
    // The comparison is for whole lines, so "width: 40" for a column count is not satisfied by
    // "width: 40px".
    for (const std::string& line : c.present)
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << " in\n"
                                                                          << Props(lines);
    // rfind with position 0 can match only at the start of the line, and the colon ends the name.
    // Thus "width" finds "width: 5%" but neither "border-left-width: 3px" nor a longer name that
    // begins with width. No match gives npos, which differs from 0.
    for (const std::string& property : c.absent)
      for (const std::string& line : lines)
        EXPECT_NE(line.rfind(property + ":", 0), 0u) << property << " in\n" << Props(lines);
  }
}

// Both modes are run because the mark on a paragraph's margin depends on the mode, while the mark
// on a margin that comes from vspace does not.
TEST_F(PresentationalTest, QuirkMarginBitFollowsTheMode) {
  for (bool strict : {false, true}) {
    // An empty prefix leaves the page without a doctype, which is the quirks case here.
    Load(std::string(strict ? kStrict : "") + "<p id=p>a</p><img id=i vspace=3>");
    StyleWinnerRecord record;
    CollectPresentationalDeclarations(&doc_, State(), ById("p"), &record);
    const StyleDecl* top = record.Declaration(CssLookupPropertyName(u"margin-top"));
    // Stops before the flags are read, because the lookup result is dereferenced next.
    ASSERT_NE(top, nullptr);
    // The masked flag is turned into a bool first; it must be set in quirks mode and clear in
    // strict mode.
    EXPECT_EQ((top->Flags() & STYLE_DECL_QUIRK_MARGIN) != 0, !strict);
    EXPECT_TRUE(top->IsBuiltIn());
    // The record is used again for the image. Without clearing, the paragraph's margin-top would
    // still be in it and could be the declaration found below.
    record.Clear();
    CollectPresentationalDeclarations(&doc_, State(), ById("i"), &record);
    top = record.Declaration(CssLookupPropertyName(u"margin-top"));
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->Flags() & STYLE_DECL_QUIRK_MARGIN) << "vspace margins are always marked";
  }
}

// Covers the side effect as well as the result: computing the look of the active link must also
// mark the element as one whose style depends on a dynamic state.
TEST_F(PresentationalTest, ActiveLinkColourMarksTheElement) {
  doc_.colors[DocumentColor::ACTIVE_LINK] = 0xFF0000;
  Load("<a id=a href=x>a</a><a id=b href=y>b</a>");
  MarkupNode* a = ById("a");
  // Can be set only after Load(), when the element exists.
  doc_.active = a;
  EXPECT_EQ(ComputeLinkStyle(&doc_, a, true).color, 0xFF0000);
  EXPECT_TRUE(a->HasState(MarkupNode::STATE_DYNAMIC_PSEUDO_DEPENDENT));
  MarkupNode* b = ById("b");
  // The second link is not the active element and is computed with false, so it has to stay free
  // of both the colour and the mark.
  const LinkLook look = ComputeLinkStyle(&doc_, b, false);
  // No colour applies to this link, which the look reports as -1 and not as 0, since 0 is a valid
  // colour.
  EXPECT_EQ(look.color, -1);
  EXPECT_FALSE(b->HasState(MarkupNode::STATE_DYNAMIC_PSEUDO_DEPENDENT));
}

// 99999999999 is beyond the 2147483647 that a signed 32-bit number can hold. A conversion that
// wrapped could give a negative length, so the test looks for a minus sign.
TEST_F(PresentationalTest, HugeAttributeNumbersSaturate) {
  Load("<img id=x border=99999999999 hspace=99999999999 width=99999999999>");
  const std::vector<std::string> lines = Collect(ById("x"));
  // Without this the loop below would pass on an empty dump.
  EXPECT_FALSE(lines.empty());
  // A line reads "property: value", so the value starts two places after the colon. In "width: 5%"
  // the colon is at 5 and the character tested is at 7.
  for (const std::string& line : lines) EXPECT_NE(line.substr(line.find(':') + 2, 1), "-") << line;
}

// The page mixes tables, lists, fonts, an image input and a marquee, so that many branches of the
// collector run while allocations are made to fail.
TEST_F(PresentationalTest, CollectingAllocatesNothing) {
  Load(
      "<table border=1 rules=all cellpadding=3><tr><td lang=en-GB nowrap>a<font size=2 "
      "face=x>b</font></td></tr>"
      "</table><ul><li>x<ol><li>y</ol></ul><input type=image align=right><marquee "
      "loop=4>m</marquee>");
  // Gathered before the sweep, as are the expected hashes, because growing a vector inside the
  // sweep would itself allocate.
  std::vector<MarkupNode*> elements;
  // Walks the nodes in tree order from the root and keeps the elements; text nodes are passed
  // over.
  for (TreeNode* walk = document_->Root(); walk; walk = walk->Next())
    if (static_cast<MarkupNode*>(walk)->IsElement())
      elements.push_back(static_cast<MarkupNode*>(walk));
  // Reference hashes from a normal run, stored at the same index as their element.
  std::vector<uint64_t> expected;
  for (MarkupNode* element : elements) {
    StyleWinnerRecord record;
    CollectPresentationalDeclarations(&doc_, State(), element, &record);
    expected.push_back(cascade_test::HashRecord(record));
  }
  // Mismatches are only counted inside the sweep and checked afterwards, so no failure message has
  // to be built while allocations can fail.
  size_t differing = 0;
  const uint64_t failing = SweepAllocationFailures([&] {
    for (size_t i = 0; i < elements.size(); ++i) {
      // A new record for each element, as in the reference run; otherwise the hash would cover
      // earlier elements too.
      StyleWinnerRecord record;
      CollectPresentationalDeclarations(&doc_, State(), elements[i], &record);
      if (cascade_test::HashRecord(record) != expected[i]) ++differing;
    }
  });
  // Zero says that no allocation failed during the sweep, and the next check adds that the results
  // stayed the same.
  EXPECT_EQ(failing, 0u);
  EXPECT_EQ(differing, 0u);
}

// Width, height and background are separate answers: a table row takes height and background but
// no width, and a column group takes width but no height.
TEST(ElementCapabilities, SizeAndBackgroundBits) {
  EXPECT_FALSE(ElementTakesAttribute(HTML_ELEMENT_TR, ELEMENT_TAKES_WIDTH));
  EXPECT_TRUE(ElementTakesAttribute(HTML_ELEMENT_TR, ELEMENT_TAKES_HEIGHT));
  EXPECT_TRUE(ElementTakesAttribute(HTML_ELEMENT_TR, ELEMENT_TAKES_BACKGROUND));
  EXPECT_TRUE(
      ElementTakesAttribute(HTML_ELEMENT_TD, ELEMENT_TAKES_BACKGROUND | ELEMENT_TAKES_WIDTH));
  EXPECT_TRUE(ElementTakesAttribute(HTML_ELEMENT_COLGROUP, ELEMENT_TAKES_WIDTH));
  EXPECT_FALSE(ElementTakesAttribute(HTML_ELEMENT_COLGROUP, ELEMENT_TAKES_HEIGHT));
  EXPECT_TRUE(ElementTakesAttribute(HTML_ELEMENT_BODY, ELEMENT_TAKES_BACKGROUND));
  EXPECT_FALSE(ElementTakesAttribute(HTML_ELEMENT_SPAN, 7));
  // Element numbers without an entry must answer false for whatever bits are asked, here with 255
  // and 365.
  EXPECT_FALSE(ElementTakesAttribute(255, 7));
  EXPECT_FALSE(ElementTakesAttribute(365, 7));
}

// CSS 2.1's sample sheet for HTML 4, rule by rule where element defaults
// should agree with it. Known differences kept out: h6's font size (0.67em
// here, 0.75em there), lists indented by padding (there margin-left) and
// the fieldset's spacing, which becomes padding.
TEST_F(PresentationalTest, PlainPagesAgreeWithTheSampleSheet) {
  // The samples name only the properties to compare. They are written as style text and go through
  // the style attribute parser, so both sides are compared as declarations and not as strings.
  const std::pair<const char*, const char16_t*> rules[] = {
      {"<h1 id=x>a</h1>",
       u"display: block; font-size: 2em; margin-top: .67em; margin-bottom: .67em"},
      {"<h2 id=x>a</h2>",
       u"display: block; font-size: 1.5em; margin-top: .75em; margin-bottom: .75em"},
      {"<h3 id=x>a</h3>",
       u"display: block; font-size: 1.17em; margin-top: .83em; margin-bottom: .83em"},
      {"<h4 id=x>a</h4>", u"display: block; margin-top: 1.12em; margin-bottom: 1.12em"},
      {"<h5 id=x>a</h5>",
       u"display: block; font-size: .83em; margin-top: 1.5em; margin-bottom: 1.5em"},
      {"<h6 id=x>a</h6>", u"display: block; margin-top: 1.67em; margin-bottom: 1.67em"},
      {"<p id=x>a</p>", u"display: block; margin-top: 1.12em; margin-bottom: 1.12em"},
      {"<blockquote id=x>a</blockquote>",
       u"display: block; margin-top: 1.12em; margin-bottom: 1.12em; margin-left: 40px; "
       u"margin-right: 40px"},
      {"<form id=x>a</form>", u"display: block; margin-top: 1.12em; margin-bottom: 1.12em"},
      {"<dl id=x><dt>a</dl>", u"display: block; margin-top: 1.12em; margin-bottom: 1.12em"},
      {"<dl><dd id=x>a</dl>", u"display: block; margin-left: 40px"},
      {"<ul id=x><li>a</ul>", u"display: block; margin-top: 1.12em; margin-bottom: 1.12em"},
      {"<ol id=x><li>a</ol>", u"display: block; margin-top: 1.12em; margin-bottom: 1.12em"},
      {"<ul><li><ul id=x><li>a</ul></ul>", u"display: block"},
      {"<ul><li id=x>a</ul>", u"display: list-item"},
      {"<body id=x>a</body>",
       u"margin-top: 8px; margin-bottom: 8px; margin-left: 8px; margin-right: 8px"},
      {"<center id=x>a</center>", u"display: block; text-align: center"},
      {"<pre id=x>a</pre>", u"display: block; white-space: pre"},
      {"<i id=x>a</i>", u"font-style: italic"},
      {"<address id=x>a</address>", u"display: block; font-style: italic"},
      {"<u id=x>a</u>", u"text-decoration: underline"},
      {"<del id=x>a</del>", u"text-decoration: line-through"},
      {"<sup id=x>a</sup>", u"vertical-align: super"},
      {"<table id=x><tr><td>a</table>", u"display: table; border-spacing: 2px"},
      {"<table><tr id=x><td>a</table>", u"display: table-row"},
      {"<table><tr><td id=x>a</table>",
       u"display: table-cell; padding-top: 1px; padding-left: 1px"},
      {"<table><thead id=x><tr><td>a</table>", u"display: table-header-group"},
      {"<hr id=x>", u"display: block; border-top-style: inset; border-top-width: 1px"},
      {"<head id=x></head>", u"display: none"},
  };
  for (const auto& [page, sample] : rules) {
    SCOPED_TRACE(page);
    // Loaded with the doctype, because some defaults differ in quirks mode.
    Load(std::string(kStrict) + page);
    StyleWinnerRecord record;
    CollectPresentationalDeclarations(&doc_, State(), ById("x"), &record);
    Status status = STATUS_OK;
    // The parsed list is given back through Release() and not delete. The deleter also does this
    // when an ASSERT leaves the test early.
    std::unique_ptr<StyleDeclList, void (*)(StyleDeclList*)> list(
        CssParseStyleAttributeList(sample, UrlHandle(), State(), &status), [](StyleDeclList* l) {
          if (l) l->Release();
        });
    ASSERT_NE(list, nullptr);
    for (StyleDecl* want = list->FirstDecl(); want; want = want->NextDecl()) {
      // Looks up just what the sample names, so further declarations in the record do not count as
      // differences.
      const StyleDecl* got = record.Declaration(want->PropertyId());
      SCOPED_TRACE(CssGetPropertyName(want->PropertyId()));
      // Needed before the declaration is read; a property the collector did not set ends the test
      // here.
      ASSERT_NE(got, nullptr);
      if (want->GetKind() == STYLE_DECL_NUMBER) {
        // The kind is settled first, since unit and number are meaningful only for a numeric
        // declaration.
        ASSERT_EQ(got->GetKind(), STYLE_DECL_NUMBER);
        EXPECT_EQ(got->GetUnit(0), want->GetUnit(0));
        // The tolerance of 1/48, about 0.021, absorbs rounding: the sample's .67em meets
        // 0.666667em and its 1.12em meets 1.125em. The unit must match exactly.
        EXPECT_NEAR(got->GetNumber(0), want->GetNumber(0), 1.0 / 48);
      } else {
        // Keywords have no tolerance: both the kind and the code must be equal.
        EXPECT_EQ(got->GetKind(), want->GetKind());
        EXPECT_EQ(got->GetCode(), want->GetCode());
      }
    }
  }
}

}  // namespace
