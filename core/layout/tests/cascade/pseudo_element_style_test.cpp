// The styles of ::before and ::after nodes: rules with a pseudo-element
// match the host carrying it, never the host itself.
#include <gtest/gtest.h>

#include <string>

#include "cascade_chain_fixture.h"
#include "core/doctree/names/markup_codes.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/style_item_compiler.h"
#include "core/style/declarations/style_decl.h"
#include "core/style/sheets/style_sheet_builder.h"

namespace {

using cascade_test::CascadeChainFixture;

// Compares the computed style of a host element with that of the nodes generated before and after
// its content. LoadWithSheet() builds the sheet from the page's style element and puts it into
// set_. For each case a cascade is made for the host, then a generated node is placed under it,
// its properties are updated, and only then is it pushed onto the host's cascade. Chain holds the
// cascade nodes of one case and deletes them when it goes out of scope.
struct Chain : ListHead {
  ~Chain() override { DeleteAll(); }
};

class PseudoElementStyleTest : public CascadeChainFixture {
 protected:
  // Has to be the first call of a test, before a cascade is made. A failed ASSERT only leaves this
  // helper, and the calling test goes on.
  void LoadWithSheet(const std::string& page) {
    Load(page);
    MarkupNode* style = FirstOfType(HTML_ELEMENT_STYLE);
    ASSERT_NE(style, nullptr);
    StyleSheetBuildRequest request;
    request.element = style;
    request.doc_state = State();
    Own<StyleSheet> sheet;
    ASSERT_TRUE(CssBuildStyleSheet(request, &sheet).IsOk());
    ASSERT_TRUE(sheet);
    // The local owner lets go of the sheet here, so it must not be used afterwards; TearDown()
    // takes it out of the set by its style element.
    set_.AddSheet(sheet.release(), true);
  }
  // Generated nodes and the sheet go first, while the page is still there; the base class is torn
  // down last.
  void TearDown() override {
    for (MarkupNode* node : made_) {
      // Taken out of the tree before it is deleted, so that host and siblings keep no link to it.
      node->Detach();
      MarkupNode::DeleteSubtree(node);
    }
    set_.RemoveSheetOfElement(FirstOfType(HTML_ELEMENT_STYLE));
    CascadeChainFixture::TearDown();
  }
  // A generated node of the kind under the host, as layout makes it.
  MarkupNode* Generated(MarkupNode* host, int32_t kind) {
    MarkupNode* node = MarkupNode::Create();
    EXPECT_NE(node, nullptr);
    EXPECT_EQ(node->Construct(State(), host->NamespaceIndex(), host->Type(), nullptr,
                              NODE_ORIGIN_LAYOUT, false),
              STATUS_OK);
    node->SetGeneratedKind(kind);
    // A before node goes in front of the first child. If the host is empty there is nothing to
    // stand in front of, and appending gives the same place.
    if (kind == MarkupNode::GENERATED_BEFORE && host->FirstChildNode())
      node->InsertBefore(host->FirstChildNode());
    else
      node->AppendTo(host);
    // Recorded for TearDown(), which detaches and deletes the node.
    made_.push_back(node);
    return node;
  }
  std::vector<MarkupNode*> made_;
};

TEST_F(PseudoElementStyleTest, PseudoElementRulesMatchTheHostCarryingThem) {
  LoadWithSheet(
      "<style>p.x::before { color: #00ff00; content: 'x' } p:after { color: #ff0000; content: '!' }"
      " p { color: #0000ff }</style><p id=p class=x>one</p><p id=q>two</p>");
  // Colours as the style keeps them, 0xBBGGRR.
  struct Case {
    const char* host;
    int32_t kind;
    bool shown;
    uint32_t color;
  };
  const Case cases[] = {
      {"p", MarkupNode::GENERATED_BEFORE, true, 0x00ff00u},
      {"p", MarkupNode::GENERATED_AFTER, true, 0x0000ffu},
      // Without the class only the after rule holds; the before node
      // inherits the host's colour.
      {"q", MarkupNode::GENERATED_BEFORE, false, 0xff0000u},
      {"q", MarkupNode::GENERATED_AFTER, true, 0x0000ffu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " kind " + std::to_string(c.kind));
    MarkupNode* element = ById(c.host);
    Chain chain;
    // The host's cascade is made before its generated node exists, so its flags come from the
    // rules alone.
    CascadeNode* host = GetCascadeForElement(element, nullptr, &chain, State(), false);
    ASSERT_NE(host, nullptr);
    // The host's own style takes nothing of its pseudo-element rules.
    EXPECT_EQ(host->Style()->color, 0xff0000u);
    EXPECT_EQ(host->Style()->content, nullptr);
    const uint8_t flag = c.kind == MarkupNode::GENERATED_BEFORE ? ComputedStyle::PSEUDO_BEFORE
                                                                : ComputedStyle::PSEUDO_AFTER;
    EXPECT_EQ((host->Style()->pseudoFlags & flag) != 0, c.shown);

    MarkupNode* generated = Generated(element, c.kind);
    // Must come before the push below, which computes the style from the node's updated
    // properties.
    UpdateStyleProperties(generated, State(), CSS_MEDIA_SCREEN, 0, false);
    CascadeNode* node = host->PushElement(State(), generated, nullptr);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Style()->color, c.color);
    // Only a matching rule brings content. The before node of q has a colour by inheritance and
    // still no content.
    EXPECT_EQ(node->Style()->content != nullptr, c.shown);
  }
}

}  // namespace
