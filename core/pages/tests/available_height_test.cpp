// The height a container offers its children's vertical percentages, held
// to chromium's: in each container a relatively positioned probe with top
// 100% stands as far below the content's top as that height.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/layout/content/container_content.h"
#include "core/pages/layout/page_cascade_boxes.h"
#include "core/pages/testing/laid_out_page_fixture.h"
#include "testing/one_shot_oracle.h"

namespace {

// Seven containers carry an id and have a probe as their first child; the 400px wrapper has
// neither and only gives percent something to resolve against, 50% of 400 = 200. The border_box
// row checks that padding and border come off the height: 100 - 2*10 - 2*5 = 70.
const char kBody[] =
    "<div id=fixed style='height:200px;width:300px;padding:10px;border:4px solid'>"
    "<div class=probe></div></div>"
    "<div id=auto style='width:300px;border:4px solid'><div class=probe></div>text</div>"
    "<div style='height:400px'><div id=percent style='height:50%'><div class=probe></div></div>"
    "</div>"
    "<div id=unresolved style='height:50%'><div class=probe></div></div>"
    "<div id=border_box style='height:100px;box-sizing:border-box;padding:10px;"
    "border:5px solid'><div class=probe></div></div>"
    "<table style='border-spacing:0'><tr>"
    "<td id=cell style='height:100px;padding:0;vertical-align:top'><div class=probe></div></td>"
    "<td id=auto_cell style='padding:0;vertical-align:top'><div class=probe></div></td>"
    "</tr></table>";

// A relatively positioned box moves without moving its neighbours, and with no height of its own
// the probe adds nothing to an auto container, so measuring does not change what is measured.
const char kStyle[] =
    "<style>table{display:table}tr{display:table-row}td{display:table-cell}"
    ".probe{position:relative;top:100%;height:0}</style>";

// Chromium's offset of each container's probe below its content's top.
bool ChromiumHeights(const std::string& page, std::map<std::string, int>* heights,
                     std::string* error) {
  nimbo_testing::OneShotOracle chromium;
  // The script leaves each distance on the container as a data-available attribute, so that the
  // numbers come back in the printed DOM. Border and padding are added to the container's top
  // because the percentage counts from the content box.
  const std::string script =
      "<script>document.addEventListener('DOMContentLoaded',function(){"
      "document.querySelectorAll('.probe').forEach(function(p){var c=p.parentNode;"
      "var s=getComputedStyle(c);var top=c.getBoundingClientRect().top+"
      "parseFloat(s.borderTopWidth)+parseFloat(s.paddingTop);"
      "c.setAttribute('data-available',Math.round(p.getBoundingClientRect().top-top));});});"
      "</script>";
  if (!chromium.RunChromiumDom(page, script, "800,743")) {
    *error = chromium.Error();
    return false;
  }
  const std::string& dom = chromium.Output();
  // The searched text starts with a space and ends in a double quote, so the script's own
  // 'data-available' in the same DOM does not match.
  for (size_t at = dom.find(" data-available=\""); at != std::string::npos;
       at = dom.find(" data-available=\"", at + 1)) {
    // The tag runs from the last '<' before the attribute to the next '>', which finds the id on
    // whichever side of the attribute it stands.
    const size_t open = dom.rfind('<', at);
    const std::string tag = dom.substr(open, dom.find('>', at) - open);
    const size_t id = tag.find(" id=\"");
    if (id == std::string::npos) continue;
    // The 5 skips the characters of the id prefix and the 17 below those of the data-available
    // prefix; stoi then stops at the closing quote.
    const std::string name = tag.substr(id + 5, tag.find('"', id + 5) - id - 5);
    (*heights)[name] = std::stoi(dom.substr(at + 17));
  }
  if (heights->empty()) *error = "no heights in the page";
  return !heights->empty();
}

// The harness's cascade, asking the boxes for the height each probe's
// container offers while the layout pass places the probe.
class AskingCascade : public LayoutCascade {
 public:
  // Installing itself makes layout ask this object first; the destructor puts the inner cascade
  // back, so inner must outlive this one.
  explicit AskingCascade(LayoutCascade* inner) : inner_(inner) { Install(this); }
  ~AskingCascade() override { Install(inner_); }
  ComputedStyle* GetStyle(CascadeNode* node) override {
    MarkupNode* element = node ? node->Element() : nullptr;
    MarkupNode* parent = element ? element->ParentNode() : nullptr;
    ContainerContent* container = inner_->GetContainer(node);
    // The question is put only for a registered probe whose container is in the middle of a
    // reflow; other style requests pass straight through.
    if (parent && container && container->GetReflowState() && probes.count(element)) {
      int32_t width = 0, height = -1;
      // The styles come from inner_ directly, so the question does not run through this hook
      // again.
      boxes_.GetAvailableSize(container, inner_->GetStyle(node->Previous()), &width, &height);
      // Layout may ask for a probe's style more than once; the last answer stands.
      asked[parent] = height;
    }
    return inner_->GetStyle(node);
  }
  ComputedStyle* EnsureOwnStyle(CascadeNode* node) override { return inner_->EnsureOwnStyle(node); }
  bool DependsOnMeasuringContainer(CascadeNode* node) override {
    return inner_->DependsOnMeasuringContainer(node);
  }
  ContainerContent* GetContainer(CascadeNode* node) override { return inner_->GetContainer(node); }
  ZOrderList* GetStackingContext(CascadeNode* node) override {
    return inner_->GetStackingContext(node);
  }
  FormattingContextLists* GetFormattingContext(CascadeNode* node) override {
    return inner_->GetFormattingContext(node);
  }

  // Elements exist only once the page is loaded, so the test fills this between loading and laying
  // out.
  std::set<MarkupNode*> probes;
  // By the probe's container element.
  std::map<MarkupNode*, int32_t> asked;

 private:
  LayoutCascade* inner_;
  PageCascadeBoxes boxes_;
};

class AvailableHeightTest : public LaidOutPageFixture {
 protected:
  // The style goes in just before the closing head tag; without that tag in the page the insert
  // would throw.
  static std::string PageWithProbes() {
    std::string page = Page(kBody);
    page.insert(page.find("</head>"), kStyle);
    return page;
  }
};

TEST_F(AvailableHeightTest, ContainersOfferTheHeightChromiumResolvesPercentagesAgainst) {
  std::map<std::string, int> expected;
  std::string error;
  ASSERT_TRUE(ChromiumHeights(PageWithProbes(), &expected, &error)) << "chromium: " << error;
  // One for each id in kBody; a container added there needs this count raised.
  ASSERT_EQ(expected.size(), 7u);
  ASSERT_TRUE(harness_->Load(PageWithProbes(), 800)) << harness_->Error();
  // Made after loading and before layout, so that it wraps the cascade current at that point;
  // being local, it is uninstalled before the fixture's teardown.
  AskingCascade cascade(LayoutCascade::Current());
  for (const auto& [id, height] : expected) {
    // Steps over text to the first element, so a probe has to be the first element child of its
    // container.
    MarkupNode* child = Element(id)->FirstChildNode();
    while (child && !child->IsElement()) child = child->NextSiblingNode();
    cascade.probes.insert(child);
  }
  ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
  for (const auto& [id, height] : expected) {
    SCOPED_TRACE(id);
    auto found = cascade.asked.find(Element(id));
    ASSERT_NE(found, cascade.asked.end()) << "not asked";
    // Chromium's figure was rounded and the layout's is a whole number, so they may differ by one
    // pixel.
    EXPECT_NEAR(found->second, height, 1);
  }
}

}  // namespace
