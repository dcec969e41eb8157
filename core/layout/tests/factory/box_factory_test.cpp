// The box factory through the element layout entry: which element gets
// which box and content, the line-break, document and table rules, and the
// budget after each made box is gone.
#include "core/layout/factory/box_factory.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

#include "core/doctree/lookups/access_keys.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/inline_boxes.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/inline_content.h"
#include "core/layout/content/replaced_content.h"
#include "core/layout/table/table_content.h"
#include "core/layout/tests/factory/factory_fixture.h"
#include "core/style/declarations/style_decl.h"

namespace layout_test {
namespace {

// Taken from ComputedStyle because this value is written straight into the zIndex of a style.
constexpr int32_t Z_AUTO = ComputedStyle::Z_INDEX_AUTO;

// One element with its computed style and the exact types it must end up with. The loop writes the
// style columns into the element's style itself, so no style sheet or cascade takes part. A
// css_float of 1 is used for elements that do not float.
struct Row {
  const char* name;
  int32_t type;
  int16_t display;
  int16_t css_float;
  int16_t position;
  int32_t z_index;
  int16_t overflow_x;
  // Attributes and page answers the row needs.
  std::function<void(MarkupNode*, HostDouble*)> setup;
  // Pointers, unlike the references in a plain type table, so that a row can expect nothing. When
  // this one is null the loop stops before it reads the content column.
  const std::type_info* box;      // null: no box
  const std::type_info* content;  // null: no content
};

// The setup of rows that need none. The loop calls setup without a test, and calling an empty
// std::function would throw.
void None(MarkupNode*, HostDouble*) {}

// Adds an ordinary place in a document to the shared fixture, so that elements are tested as
// descendants of html and body and not as the root, which has rules of its own.
class BoxFactoryTest : public FactoryFixture {
 protected:
  // A parent block below the document box; the element goes inside it.
  MarkupNode* Parent() {
    MarkupNode* root = Root();
    MarkupNode* html = Element(HTML_ELEMENT_HTML, root);
    MarkupNode* body = Element(HTML_ELEMENT_BODY, html);
    return Element(HTML_ELEMENT_DIV, body);
  }
};

// Each row goes through the real entry, LayOutElement, so it covers the choice of box, the choice
// of content and the release together. Several rows differ from a neighbour in one condition only,
// such as the iframe with and without iframes allowed, to show which condition decides.
TEST_F(BoxFactoryTest, EachElementGetsTheBoxAndContentOfItsRow) {
  // Builds a setup that stores a number as the type attribute. The inner lambda copies the number,
  // because the argument is gone by the time the loop calls the setup. Only the hidden input row
  // uses it, and there the attribute alone turns an input that would get InputContent into one
  // without a box.
  const auto input_type = [](int32_t type) {
    return [type](MarkupNode* element, HostDouble*) {
      element->SetAttribute(HTML_ATTRIBUTE_TYPE, ATTR_NUMBER, static_cast<uintptr_t>(type), false,
                            element->NamespaceIndex(), false, false, false, true, false);
    };
  };
  const Row rows[] = {
      {"div block", HTML_ELEMENT_DIV, CSS_KW_BLOCK, 1, CSS_KW_STATIC, Z_AUTO, CSS_KW_VISIBLE, None,
       &typeid(BlockBox), &typeid(BlockContent)},
      {"relative stacking hidden block", HTML_ELEMENT_DIV, CSS_KW_BLOCK, 1, CSS_KW_RELATIVE, 1,
       CSS_KW_HIDDEN, None, &typeid(RelativeStackingScrollBlockBox), &typeid(ScrollableContent)},
      {"the same as list item", HTML_ELEMENT_LI, CSS_KW_LIST_ITEM, 1, CSS_KW_RELATIVE, 1,
       CSS_KW_HIDDEN, None, &typeid(RelativeStackingListItemBox), &typeid(ScrollableContent)},
      {"float shrinks", HTML_ELEMENT_DIV, CSS_KW_BLOCK, CSS_KW_LEFT, CSS_KW_STATIC, Z_AUTO,
       CSS_KW_VISIBLE, None, &typeid(FloatBox), &typeid(ShrinkToFitContent)},
      {"floated inline stays inline", HTML_ELEMENT_SPAN, CSS_KW_INLINE, CSS_KW_LEFT, CSS_KW_STATIC,
       Z_AUTO, CSS_KW_VISIBLE, None, &typeid(InlineBox), &typeid(InlineContent)},
      {"fixed block", HTML_ELEMENT_DIV, CSS_KW_BLOCK, 1, CSS_KW_FIXED, Z_AUTO, CSS_KW_VISIBLE, None,
       &typeid(AbsoluteStackingBlockBox), &typeid(ShrinkToFitContent)},
      {"fieldset scrolls", HTML_ELEMENT_FIELDSET, CSS_KW_BLOCK, 1, CSS_KW_STATIC, Z_AUTO,
       CSS_KW_VISIBLE, None, &typeid(ScrollBlockBox), &typeid(BlockContent)},
      {"marquee", HTML_ELEMENT_SPAN, CSS_KW_WAP_MARQUEE, 1, CSS_KW_STATIC, Z_AUTO, CSS_KW_VISIBLE,
       None, &typeid(ScrollBlockBox), &typeid(MarqueeContent)},
      {"run-in", HTML_ELEMENT_DIV, CSS_KW_RUN_IN, 1, CSS_KW_STATIC, Z_AUTO, CSS_KW_VISIBLE, None,
       &typeid(BlockBox), &typeid(BlockContent)},
      {"compact", HTML_ELEMENT_DIV, CSS_KW_COMPACT, 1, CSS_KW_STATIC, Z_AUTO, CSS_KW_VISIBLE, None,
       &typeid(CompactBox), &typeid(BlockContent)},
      {"inline-block shrinks", HTML_ELEMENT_SPAN, CSS_KW_INLINE_BLOCK, 1, CSS_KW_RELATIVE, Z_AUTO,
       CSS_KW_VISIBLE, None, &typeid(RelativeInlineBlockBox), &typeid(ShrinkToFitContent)},
      {"relative stacking inline", HTML_ELEMENT_SPAN, CSS_KW_INLINE, 1, CSS_KW_RELATIVE, 2,
       CSS_KW_VISIBLE, None, &typeid(RelativeStackingInlineBox), &typeid(InlineContent)},
      {"table", HTML_ELEMENT_TABLE, CSS_KW_TABLE, 1, CSS_KW_STATIC, Z_AUTO, CSS_KW_VISIBLE, None,
       &typeid(BlockBox), &typeid(TableContent)},
      {"inline table", HTML_ELEMENT_TABLE, CSS_KW_INLINE_TABLE, 1, CSS_KW_STATIC, Z_AUTO,
       CSS_KW_VISIBLE, None, &typeid(InlineBlockBox), &typeid(TableContent)},
      {"img", HTML_ELEMENT_IMG, CSS_KW_INLINE, 1, CSS_KW_STATIC, Z_AUTO, CSS_KW_VISIBLE,
       [](MarkupNode*, HostDouble* host) { host->load_answer = 0; }, &typeid(InlineBox),
       &typeid(ImageContent)},
      {"text input", HTML_ELEMENT_INPUT, CSS_KW_INLINE, 1, CSS_KW_STATIC, Z_AUTO, CSS_KW_VISIBLE,
       None, &typeid(InlineBox), &typeid(InputContent)},
      {"hidden input", HTML_ELEMENT_INPUT, CSS_KW_INLINE, 1, CSS_KW_STATIC, Z_AUTO, CSS_KW_VISIBLE,
       input_type(6), nullptr, nullptr},
      {"select", HTML_ELEMENT_SELECT, CSS_KW_INLINE_BLOCK, 1, CSS_KW_STATIC, Z_AUTO, CSS_KW_VISIBLE,
       None, &typeid(InlineBlockBox), &typeid(SelectContent)},
      {"keygen", HTML_ELEMENT_KEYGEN, CSS_KW_INLINE, 1, CSS_KW_STATIC, Z_AUTO, CSS_KW_VISIBLE, None,
       &typeid(InlineBox), &typeid(SelectContent)},
      {"button", HTML_ELEMENT_BUTTON, CSS_KW_INLINE_BLOCK, 1, CSS_KW_STATIC, Z_AUTO, CSS_KW_VISIBLE,
       None, &typeid(InlineBlockBox), &typeid(ButtonContent)},
      {"textarea", HTML_ELEMENT_TEXTAREA, CSS_KW_INLINE, 1, CSS_KW_STATIC, Z_AUTO, CSS_KW_VISIBLE,
       None, &typeid(InlineBox), &typeid(TextAreaContent)},
      {"canvas with scripts", HTML_ELEMENT_CANVAS, CSS_KW_INLINE, 1, CSS_KW_STATIC, Z_AUTO,
       CSS_KW_VISIBLE,
       [](MarkupNode*, HostDouble* host) {
         // Both answers are needed for CanvasContent. The next row leaves scripting off and gets
         // an ordinary inline box with InlineContent, so what is inside the canvas element can
         // show instead.
         host->scripting = true;
         host->canvas = true;
       },
       &typeid(InlineBox), &typeid(CanvasContent)},
      {"canvas without scripts", HTML_ELEMENT_CANVAS, CSS_KW_INLINE, 1, CSS_KW_STATIC, Z_AUTO,
       CSS_KW_VISIBLE, [](MarkupNode*, HostDouble* host) { host->canvas = true; },
       &typeid(InlineBox), &typeid(InlineContent)},
      {"iframe allowed", HTML_ELEMENT_IFRAME, CSS_KW_INLINE, 1, CSS_KW_STATIC, Z_AUTO,
       CSS_KW_VISIBLE,
       [](MarkupNode*, HostDouble* host) {
         // An inline frame needs both answers too, and with iframes off it falls back to
         // InlineContent. The row with lifts_frame_limits sets neither of them and still gets its
         // FrameContent.
         host->frame_allowed = true;
         host->iframes = true;
       },
       &typeid(InlineBox), &typeid(FrameContent)},
      {"iframe with iframes off", HTML_ELEMENT_IFRAME, CSS_KW_INLINE, 1, CSS_KW_STATIC, Z_AUTO,
       CSS_KW_VISIBLE, [](MarkupNode*, HostDouble* host) { host->frame_allowed = true; },
       &typeid(InlineBox), &typeid(InlineContent)},
      {"iframe on a lifting page", HTML_ELEMENT_IFRAME, CSS_KW_BLOCK, 1, CSS_KW_STATIC, Z_AUTO,
       CSS_KW_VISIBLE, [](MarkupNode*, HostDouble* host) { host->lifts_frame_limits = true; },
       &typeid(BlockBox), &typeid(FrameContent)},
      {"object of a type not known yet", HTML_ELEMENT_OBJECT, CSS_KW_INLINE, 1, CSS_KW_STATIC,
       Z_AUTO, CSS_KW_VISIBLE, None, nullptr, nullptr},
      {"object without class", HTML_ELEMENT_OBJECT, CSS_KW_BLOCK, 1, CSS_KW_STATIC, Z_AUTO,
       CSS_KW_VISIBLE, [](MarkupNode*, HostDouble* host) { host->object_answer = 3; },
       &typeid(BlockBox), &typeid(BlockContent)},
      {"object resolved to an image", HTML_ELEMENT_OBJECT, CSS_KW_INLINE, 1, CSS_KW_STATIC, Z_AUTO,
       CSS_KW_VISIBLE,
       [](MarkupNode*, HostDouble* host) {
         // With this answer alone the object is laid out by its display, as the row before shows.
         // The type set next makes it count as an img, and it then gets ImageContent.
         host->object_answer = 3;
         host->object_type = HTML_ELEMENT_IMG;
         host->shows_images = true;
       },
       &typeid(InlineBox), &typeid(ImageContent)},
      {"br block", HTML_ELEMENT_BR, CSS_KW_BLOCK, 1, CSS_KW_STATIC, Z_AUTO, CSS_KW_VISIBLE, None,
       &typeid(LineBreakBox), nullptr},
      {"floated br", HTML_ELEMENT_BR, CSS_KW_BLOCK, CSS_KW_LEFT, CSS_KW_STATIC, Z_AUTO,
       CSS_KW_VISIBLE, None, &typeid(LineBreakBox), nullptr},
      {"positioned br", HTML_ELEMENT_BR, CSS_KW_INLINE, 1, CSS_KW_ABSOLUTE, Z_AUTO, CSS_KW_VISIBLE,
       None, &typeid(LineBreakBox), nullptr},
      {"br list item", HTML_ELEMENT_BR, CSS_KW_LIST_ITEM, 1, CSS_KW_STATIC, Z_AUTO, CSS_KW_VISIBLE,
       None, &typeid(ListItemBox), &typeid(BlockContent)},
  };
  // Every row gets its own tree, element and host, so the answers and attributes of one setup
  // cannot reach the next row.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MarkupNode* parent = Parent();
    MarkupNode* element = Element(row.type, parent);
    HostDouble host;
    host.urls = &urls_;
    // Runs before the style is written and before the box is asked for, so the attributes and page
    // answers are in place when the factory looks at them.
    row.setup(element, &host);
    // An img with no source, size or alternative text gets no box at all, so the img row needs a
    // source to reach ImageContent. It is set here because a setup receives only the element and
    // the host, not the fixture's SetText.
    if (row.type == HTML_ELEMENT_IMG) SetText(element, HTML_ATTRIBUTE_SRC, u"a.png");
    ComputedStyle& style = Style(element);
    style.display = row.display;
    style.cssFloat = row.css_float;
    style.position = row.position;
    style.zIndex = row.z_index;
    style.overflowX = row.overflow_x;
    // Comes before the budget is read, so that whatever it uses for the ancestors is in the
    // baseline and only the element's own box and content are measured.
    BoxAncestors(element);
    const int32_t before = Used();
    // The result is DONE for every row, also for the hidden input and the unresolved object.
    // Having no box is a valid outcome and not a failure, so the box has to be checked separately.
    EXPECT_EQ(LayOutElement(NodeFor(element), &context_, ELEMENT_LAYOUT_MAKE_BOX),
              ELEMENT_LAYOUT_DONE);
    LayoutNode* box = element->GetLayoutBox();
    // Ends the row here, as there is no box to compare or release.
    if (!row.box) {
      EXPECT_EQ(box, nullptr);
      continue;
    }
    ASSERT_NE(box, nullptr);
    // Compares the exact class, so a RelativeInlineBox where InlineBox is expected fails even if
    // one derives from the other. The name is printed because type_info itself does not print
    // readably.
    EXPECT_EQ(typeid(*box), *row.box) << typeid(*box).name();
    BoxContent* content = box->GetContent();
    if (row.content) {
      ASSERT_NE(content, nullptr);
      EXPECT_EQ(typeid(*content), *row.content) << typeid(*content).name();
      EXPECT_EQ(content->GetBox(), box);
    } else {
      EXPECT_EQ(content, nullptr);
    }
    // Releasing the box must also clear the element's link and give back the whole cost of box and
    // content. The element and its ancestors remain and are part of the baseline.
    host_.ReleaseLayoutBoxes(element);
    EXPECT_EQ(element->GetLayoutBox(), nullptr);
    EXPECT_EQ(Used(), before);
  }
}

// A br with generated content is an ordinary box.
TEST_F(BoxFactoryTest, BreakWithGeneratedContentIsAnOrdinaryBox) {
  // Each flag is tried alone, so either one is enough to leave the line-break rule. The same br
  // with display block and no flag gets a LineBreakBox without content in the table above.
  for (uint8_t pseudo : {ComputedStyle::PSEUDO_BEFORE, ComputedStyle::PSEUDO_AFTER}) {
    MarkupNode* br = Element(HTML_ELEMENT_BR, Parent());
    Style(br).display = CSS_KW_BLOCK;
    Style(br).pseudoFlags = pseudo;
    ASSERT_EQ(MakeBox(br), ELEMENT_LAYOUT_DONE);
    ASSERT_NE(br->GetLayoutBox(), nullptr);
    EXPECT_EQ(typeid(*br->GetLayoutBox()), typeid(BlockBox));
  }
}

// The root does not follow the choice by display: no style is set here, and it gets an absolute
// stacking block with RootContent, which no other element in these tests gets.
TEST_F(BoxFactoryTest, TheRootGetsTheDocumentBoxAndResetsTheCanvas) {
  MarkupNode* root = Root();
  // Values that differ from the reset state, so that the change to -1 and false is visible. Left
  // at their initial values, the checks could pass without any reset.
  host_.canvas_record.color = 0xFF;
  host_.canvas_record.from_body = true;
  ASSERT_EQ(LayOutElement(NodeFor(root), &context_, ELEMENT_LAYOUT_MAKE_BOX), ELEMENT_LAYOUT_DONE);
  LayoutNode* box = root->GetLayoutBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(typeid(*box), typeid(AbsoluteStackingBlockBox));
  EXPECT_EQ(typeid(*box->GetContent()), typeid(RootContent));
  EXPECT_EQ(host_.canvas_record.color, -1);
  EXPECT_FALSE(host_.canvas_record.from_body);
}

// Lays out the whole tree from the root. The box of html proves that layout ran down to the hidden
// element, so the null boxes below it come from display none and not from a layout that never
// started. The inner div and its text have no display none of their own.
TEST_F(BoxFactoryTest, DisplayNoneGivesNoBoxToTheSubtree) {
  MarkupNode* root = Root();
  MarkupNode* html = Element(HTML_ELEMENT_HTML, root);
  MarkupNode* hidden = Element(HTML_ELEMENT_DIV, html);
  MarkupNode* inner = Element(HTML_ELEMENT_DIV, hidden);
  Text(inner, u"text");
  Style(hidden).display = CSS_KW_NONE;
  ASSERT_EQ(LayOut(root), ELEMENT_LAYOUT_DONE);
  EXPECT_NE(html->GetLayoutBox(), nullptr);
  EXPECT_EQ(hidden->GetLayoutBox(), nullptr);
  EXPECT_EQ(inner->GetLayoutBox(), nullptr);
  EXPECT_EQ(inner->FirstChildNode()->GetLayoutBox(), nullptr);
}

TEST_F(BoxFactoryTest, WhitespaceTextAtALineStartGetsNoBoxUnlessPreformatted) {
  ContainerContent container;
  // The factory reaches the container through the chain, which holds only a pointer. The container
  // is a local, so it must outlive the MakeBox calls of this test.
  chain_.container = &container;
  // The same two spaces and line feed at a line start get no box with white-space normal but do
  // with pre. Spaces away from the line start get one even though nowrap is not a preformatted
  // value, and words get one in every position tried.
  struct Case {
    const char16_t* text;
    int16_t white_space;
    bool line_at_start;
    bool boxed;
  } cases[] = {
      {u"  \n", CSS_KW_NORMAL, true, false}, {u"  \n", CSS_KW_PRE, true, true},
      {u"  ", CSS_KW_PRE_WRAP, true, true},  {u"  ", CSS_KW_NOWRAP, false, true},
      {u"words", CSS_KW_NORMAL, true, true},
  };
  for (const Case& c : cases) {
    MarkupNode* text = Text(Parent(), c.text);
    Style(text).whiteSpace = c.white_space;
    host_.line_at_start = c.line_at_start;
    ASSERT_EQ(MakeBox(text), ELEMENT_LAYOUT_DONE);
    EXPECT_EQ(text->GetLayoutBox() != nullptr, c.boxed) << c.white_space;
    if (c.boxed) {
      EXPECT_EQ(typeid(*text->GetLayoutBox()), typeid(TextBox));
    }
  }
  // A container outside layout cannot say where its line stands.
  host_.has_reflow_state = false;
  MarkupNode* text = Text(Parent(), u" ");
  // The failure has to be reported as such: a null box alone would look the same as a space that
  // was dropped on purpose at a line start.
  EXPECT_EQ(MakeBox(text), ELEMENT_LAYOUT_FAILED);
  EXPECT_EQ(text->GetLayoutBox(), nullptr);
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

// The length includes leading spaces. For two spaces and "(word" it is 2 + 1 + 1 = 4: the spaces,
// the bracket and the w it takes along. The mark U+00AB takes nothing along, so that text gives 2
// + 1 = 3. Punctuation with nothing after it counts as 1, text of spaces only as 0, and the
// ideographic space U+3000 is skipped like an ordinary one.
TEST(FirstLetterTest, PunctuationTakesTheNextCharacterWithIt) {
  struct Case {
    const char16_t* text;
    int32_t length;
  } cases[] = {
      {u"  (word", 4}, {u"  \u00ABword", 3}, {u"word", 1}, {u"(", 1},
      {u"   ", 0},     {u"\"A b", 2},        {u".x", 2},   {u"\u3000\u65E5\u672C", 2},
  };
  for (const Case& c : cases) {
    // Counts UTF-16 units up to the terminator, not bytes, which is the unit of the expected
    // lengths as well.
    const int32_t n = static_cast<int32_t>(std::char_traits<char16_t>::length(c.text));
    EXPECT_EQ(FirstLetterLength(c.text, n), c.length);
  }
}

class FirstLetterSplitTest : public FactoryFixture {};

// Only the text is passed to MakeBox, yet afterwards the paragraph has a new first child with a
// text inside, and all three nodes have boxes. The factory thus changes the document tree in the
// middle of making a box, and callers that walk the siblings have to expect a node that was not
// there before.
TEST_F(FirstLetterSplitTest, ThePendingFirstLetterBecomesAPartBeforeTheText) {
  ContainerContent container;
  chain_.container = &container;
  host_.line_at_start = false;
  MarkupNode* para = Element(HTML_ELEMENT_P, Element(HTML_ELEMENT_BODY, Root()));
  MarkupNode* text = Text(para, u"  (word and more");
  // The host says that a first letter is still due. The factory asks for it when it meets a text,
  // not when it meets the paragraph.
  host_.first_letter_pending = true;
  ASSERT_EQ(MakeBox(text), ELEMENT_LAYOUT_DONE);
  EXPECT_EQ(host_.first_letter_parts, 1);
  MarkupNode* part = para->FirstChildNode();
  // Stops the test when no split took place. The first child would then be the text itself, and
  // the checks below would examine the wrong node.
  ASSERT_NE(part, text);
  // The part has the element type of the paragraph it stands in; its origin and generated kind are
  // what tell it from a real p element.
  EXPECT_TRUE(part->IsType(HTML_ELEMENT_P, XML_NS_TYPE_HTML));
  EXPECT_EQ(part->Origin(), NODE_ORIGIN_LAYOUT);
  EXPECT_EQ(part->GeneratedKind(), MarkupNode::GENERATED_FIRST_LETTER);
  EXPECT_EQ(part->NextSiblingNode(), text);
  MarkupNode* letter = part->FirstChildNode();
  ASSERT_NE(letter, nullptr);
  // Four characters, the length that FirstLetterLength gives for this beginning: two spaces, the
  // bracket and the w.
  EXPECT_EQ(std::u16string(letter->GetTextData()), u"  (w");
  EXPECT_NE(part->GetLayoutBox(), nullptr);
  EXPECT_NE(letter->GetLayoutBox(), nullptr);
  ASSERT_NE(text->GetLayoutBox(), nullptr);
  EXPECT_TRUE(text->GetLayoutBox()->IsText());

  // Without a pending first letter the text stays whole.
  MarkupNode* plain = Text(Element(HTML_ELEMENT_P, para->ParentNode()), u"x");
  // The flag is not cleared by the test itself. That the count stays at 1 and the text has no
  // sibling before it shows that the first split was not repeated for a later paragraph.
  ASSERT_EQ(MakeBox(plain), ELEMENT_LAYOUT_DONE);
  EXPECT_EQ(plain->PrevSiblingNode(), nullptr);
  EXPECT_EQ(host_.first_letter_parts, 1);
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

class AccessKeyTest : public FactoryFixture {
 protected:
  // An access-key list "1", "2" of two alternatives.
  StyleArrayDecl* Alternatives() {
    // Static, so the characters stay valid after the function returns, however the declaration
    // keeps the pointers it is given.
    static char16_t one[] = u"1";
    static char16_t two[] = u"2";
    StyleArrayItem items[3] = {};
    items[0].type = 2050;
    items[0].text = one;
    // The comma separates two alternatives, of which an element gets one.
    items[1].type = CSS_VALUE_COMMA;
    items[2].type = 2050;
    items[2].text = two;
    StyleArrayDecl* decl = StyleArrayDecl::Create(0, items, 3, true);
    // An EXPECT and not an ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns a pointer.
    EXPECT_NE(decl, nullptr);
    // The fixture owns the declaration and the style gets only the raw pointer, so the declaration
    // lives as long as the test body that uses the style.
    decls_.emplace_back(decl);
    return decl;
  }
  std::vector<std::unique_ptr<StyleArrayDecl>> decls_;
};

// Both links offer the same list, so the order of the MakeBox calls decides: the first takes "1",
// and the second finds that taken and moves on to "2".
TEST_F(AccessKeyTest, TheFirstFreeAlternativeIsRegistered) {
  MarkupNode* body = Element(HTML_ELEMENT_BODY, Root());
  MarkupNode* first = Element(HTML_ELEMENT_A, body);
  MarkupNode* second = Element(HTML_ELEMENT_A, body);
  Style(first).accessKey = Alternatives();
  Style(second).accessKey = Alternatives();
  ASSERT_EQ(MakeBox(first), ELEMENT_LAYOUT_DONE);
  ASSERT_EQ(MakeBox(second), ELEMENT_LAYOUT_DONE);
  ASSERT_NE(state_.FindAccessKey(u'1'), nullptr);
  EXPECT_EQ(state_.FindAccessKey(u'1')->Element(), first);
  ASSERT_NE(state_.FindAccessKey(u'2'), nullptr);
  EXPECT_EQ(state_.FindAccessKey(u'2')->Element(), second);
}

// Below an element without a box the keys still count; a hidden area's
// too, though it gets no box.
TEST_F(AccessKeyTest, KeysRegisterInsideDisplayNoneAndForHiddenAreas) {
  MarkupNode* body = Element(HTML_ELEMENT_BODY, Root());
  MarkupNode* hidden = Element(HTML_ELEMENT_DIV, body);
  Style(hidden).display = CSS_KW_NONE;
  MarkupNode* link = Element(HTML_ELEMENT_A, hidden);
  Style(link).accessKey = Alternatives();
  MarkupNode* area = Element(HTML_ELEMENT_AREA, body);
  Style(area).display = CSS_KW_NONE;
  Style(area).accessKey = Alternatives();
  MarkupNode* none = Element(HTML_ELEMENT_SPAN, body);
  Style(none).display = CSS_KW_NONE;
  Style(none).accessKey = Alternatives();
  // Lays out the tree in document order, so the link inside the hidden div takes "1" and the area
  // takes "2". The span comes last, when both are gone; the checks show that it takes neither of
  // them from its holder.
  ASSERT_EQ(LayOut(roots_.back()), ELEMENT_LAYOUT_DONE);
  EXPECT_EQ(link->GetLayoutBox(), nullptr);
  ASSERT_NE(state_.FindAccessKey(u'1'), nullptr);
  EXPECT_EQ(state_.FindAccessKey(u'1')->Element(), link);
  ASSERT_NE(state_.FindAccessKey(u'2'), nullptr);
  EXPECT_EQ(state_.FindAccessKey(u'2')->Element(), area);
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

class KeptSelectionTest : public FactoryFixture {};

// The texts are siblings visited in order. Marking starts when layout meets texts[1] and ends
// after texts[3], so both ends are included: of the five, numbers 1, 2 and 3 are marked.
TEST_F(KeptSelectionTest, TextFromTheStartThroughTheEndIsMarkedSelected) {
  MarkupNode* para = Element(HTML_ELEMENT_P, Element(HTML_ELEMENT_BODY, Root()));
  MarkupNode* texts[5];
  for (MarkupNode*& text : texts) text = Text(para, u"word");
  host_.selection_start = texts[1];
  host_.selection_end = texts[3];
  // Any record stands for the selection; the host answers its ends.
  context_.selection = reinterpret_cast<SelectionRange*>(&host_);
  ASSERT_EQ(LayOut(roots_.back()), ELEMENT_LAYOUT_DONE);
  const bool marked[] = {false, true, true, true, false};
  for (int i = 0; i < 5; ++i) {
    ASSERT_NE(texts[i]->GetLayoutBox(), nullptr);
    EXPECT_EQ(texts[i]->GetLayoutBox()->GetElementMark(), marked[i]) << i;
  }
  // Once the end has been passed the context forgets the selection. That keeps texts[4] unmarked
  // and leaves nothing over for a later layout with the same context.
  EXPECT_EQ(context_.selection, nullptr);
  EXPECT_FALSE(context_.in_selection);
}

// A start element that already has its box starts the selection at the
// first text after it.
TEST_F(KeptSelectionTest, AStartThatKeepsItsBoxStartsAtTheNextText) {
  MarkupNode* para = Element(HTML_ELEMENT_P, Element(HTML_ELEMENT_BODY, Root()));
  MarkupNode* start = Element(HTML_ELEMENT_SPAN, para);
  MarkupNode* text = Text(para, u"word");
  // The box is made before the context has a selection, so the start is never met as a new box
  // while a selection is kept. The factory must find out from the existing box that the start lies
  // behind it.
  ASSERT_EQ(MakeBox(start), ELEMENT_LAYOUT_DONE);
  host_.selection_start = start;
  context_.selection = reinterpret_cast<SelectionRange*>(&host_);
  ASSERT_EQ(MakeBox(text), ELEMENT_LAYOUT_DONE);
  EXPECT_TRUE(text->GetLayoutBox()->GetElementMark());
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

class EntryTest : public FactoryFixture {};

// The element first goes through the normal way and gets a block container. MakeRunInBox then
// replaces that box, so the element has one box at a time and the budget must cover the removal of
// both.
TEST_F(EntryTest, ARunInPlacedInlineGetsAnInlineBoxInPlaceOfItsBlock) {
  for (int16_t display : {CSS_KW_RUN_IN, CSS_KW_COMPACT}) {
    MarkupNode* element = Element(HTML_ELEMENT_DIV, Element(HTML_ELEMENT_BODY, Root()));
    Style(element).display = display;
    // As in the table test, done before the budget is read so that the ancestors belong to the
    // baseline.
    BoxAncestors(element);
    const int32_t before = Used();
    ASSERT_EQ(MakeBox(element), ELEMENT_LAYOUT_DONE);
    ASSERT_TRUE(element->GetLayoutBox()->IsBlockContainer());
    ASSERT_EQ(MakeRunInBox(NodeFor(element), &context_), 1);
    // Read again from the element, because the block box it pointed to before the call has been
    // replaced.
    LayoutNode* box = element->GetLayoutBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(typeid(*box), display == CSS_KW_COMPACT ? typeid(CompactRunInBox) : typeid(RunInBox));
    EXPECT_EQ(typeid(*box->GetContent()), typeid(InlineContent));
    host_.ReleaseLayoutBoxes(element);
    // Equal only if the replaced block, its content and the inline box with its content have all
    // been given back.
    EXPECT_EQ(Used(), before);
  }
}

// The root's background and borders go to the canvas; the body's only
// while the root set no background.
TEST_F(EntryTest, TheBodyBackgroundReachesTheCanvasOnlyWhenTheRootHasNone) {
  MarkupNode* root = Root();
  MarkupNode* html = Element(HTML_ELEMENT_HTML, root);
  MarkupNode* body = Element(HTML_ELEMENT_BODY, html);
  Style(html).borderTopWidth = 3;
  Style(body).backgroundColor = 0x00FF00;
  Style(body).backgroundRepeat = CSS_KW_NO_REPEAT;
  ASSERT_EQ(LayOut(root), ELEMENT_LAYOUT_DONE);
  EXPECT_EQ(host_.canvas_record.top.width, 3);
  EXPECT_EQ(host_.canvas_record.color, 0x00FF00);
  EXPECT_EQ(host_.canvas_record.repeat, CSS_KW_NO_REPEAT);
  EXPECT_TRUE(host_.canvas_record.from_body);
  // Both html and body contribute to the record, but the host hears of one change per layout.
  EXPECT_EQ(host_.canvas_changes, 1);

  // The boxes are released so that the second layout makes them anew, starting with the document
  // box, which resets the canvas record. The counter is the test's own and has to be reset by
  // hand.
  host_.ReleaseLayoutBoxes(root);
  host_.canvas_changes = 0;
  Style(html).backgroundColor = 0x0000FF;
  ASSERT_EQ(LayOut(root), ELEMENT_LAYOUT_DONE);
  EXPECT_EQ(host_.canvas_record.color, 0x0000FF);
  // This was true after the first layout, so it also shows that nothing of the earlier record is
  // left.
  EXPECT_FALSE(host_.canvas_record.from_body);
  EXPECT_EQ(host_.canvas_changes, 1);
}

// Mode 2 makes the box and its before content and lays nothing out; a
// failed generation is out of memory.
TEST_F(EntryTest, ModeTwoMakesTheBoxAndItsBeforeContentOnly) {
  MarkupNode* parent = Element(HTML_ELEMENT_BODY, Root());
  MarkupNode* element = Element(HTML_ELEMENT_DIV, parent);
  // A child that a full layout would give a box. Its missing box below shows that MakeBox does not
  // go down into the children.
  Element(HTML_ELEMENT_SPAN, element);
  Style(element).pseudoFlags = ComputedStyle::PSEUDO_BEFORE;
  ASSERT_EQ(MakeBox(element), ELEMENT_LAYOUT_DONE);
  // Compares the whole list, so a second generation, or one for after content, would fail too.
  EXPECT_EQ(host_.generated, std::vector<int32_t>{MarkupNode::GENERATED_BEFORE});
  EXPECT_EQ(element->FirstChildNode()->GetLayoutBox(), nullptr);

  // Makes the host refuse to generate content. The factory has to report this both in its result
  // and in the document state, where it stays readable after the call.
  host_.generate = false;
  MarkupNode* failing = Element(HTML_ELEMENT_DIV, parent);
  Style(failing).pseudoFlags = ComputedStyle::PSEUDO_BEFORE;
  EXPECT_EQ(MakeBox(failing), ELEMENT_LAYOUT_FAILED);
  EXPECT_TRUE(state_.OutOfMemory());
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

class TypeResolutionTest : public FactoryFixture {
 protected:
  MarkupNode* Body() { return Element(HTML_ELEMENT_BODY, Root()); }
};

// A Java type, or any longer type beginning with one, makes an applet; a
// source the browser shows itself makes an inline frame.
TEST_F(TypeResolutionTest, EmbedsBecomeAppletsOrFramesByTypeAndHandler) {
  // Lets frames through without the separate frame answers, as in the iframe row of the box table,
  // so that the type and the handler alone decide here.
  host_.lifts_frame_limits = true;
  host_.plugins = true;
  struct Case {
    const char16_t* type;
    int32_t action;
    bool applet_content;
    bool frame;
  } cases[] = {
      {u"application/java", 0, false, false},
      {u"APPLICATION/X-JAVA-APPLET;version=1.4", 0, false, false},
      {u"text/html", HANDLER_ACTION_SHOW, false, true},
      {u"video/x-thing", 0, false, false},
  };
  for (const Case& c : cases) {
    MarkupNode* embed = Element(HTML_ELEMENT_EMBED, Body());
    SetText(embed, HTML_ATTRIBUTE_TYPE, c.type);
    SetText(embed, HTML_ATTRIBUTE_SRC, u"thing");
    host_.handler_action = c.action;
    // One host serves all rows, so the recorded questions of the row before have to go before the
    // next embed is made.
    host_.handler_types.clear();
    ASSERT_EQ(MakeBox(embed), ELEMENT_LAYOUT_DONE);
    LayoutNode* box = embed->GetLayoutBox();
    ASSERT_NE(box, nullptr);
    const std::u16string type(c.type);
    // Tells the Java rows by their prefix, which works because no other row has an application
    // type. A new row with a different application type would land in the Java branch, so this
    // test has to change with it. The factory itself ignores case and whatever follows the Java
    // type, as the second row shows.
    const bool java = type.rfind(u"application/", 0) == 0 || type.rfind(u"APPLICATION/", 0) == 0;
    if (java) {
      // Laid out as an applet: no handler is asked and no plug-in made.
      EXPECT_TRUE(host_.handler_types.empty()) << std::string(type.begin(), type.end());
      EXPECT_FALSE(box->IsPluginContent());
      continue;
    }
    // The handler is asked once, with the type exactly as the attribute gives it.
    EXPECT_EQ(host_.handler_types, std::vector<std::u16string>{type});
    // The content is tested for null first, because typeid of a dereferenced null pointer throws.
    // For video/x-thing no frame is made and the box is plug-in content; for text/html it is the
    // other way round.
    EXPECT_EQ(box->GetContent() && typeid(*box->GetContent()) == typeid(FrameContent), c.frame);
    EXPECT_EQ(box->IsPluginContent(), !c.frame);
  }
}

// The element is still an img and its source is requested as an image load, once. Only the host's
// answer that the image is SVG turns its content into a frame.
TEST_F(TypeResolutionTest, AnSvgImageIsAnInlineFrameAndAnImageWithoutSourceHasNoBox) {
  host_.lifts_frame_limits = true;
  MarkupNode* body = Body();
  MarkupNode* svg = Element(HTML_ELEMENT_IMG, body);
  SetText(svg, HTML_ATTRIBUTE_SRC, u"a.svg");
  host_.svg_image = true;
  ASSERT_EQ(MakeBox(svg), ELEMENT_LAYOUT_DONE);
  ASSERT_NE(svg->GetLayoutBox(), nullptr);
  EXPECT_EQ(typeid(*svg->GetLayoutBox()->GetContent()), typeid(FrameContent));
  EXPECT_EQ(host_.loads, std::vector<int32_t>{INLINE_LOAD_IMAGE});

  // No source, size or alternative text, so there is nothing to show. The result is still DONE,
  // and the svg_image answer, still set, makes no difference.
  MarkupNode* bare = Element(HTML_ELEMENT_IMG, body);
  ASSERT_EQ(MakeBox(bare), ELEMENT_LAYOUT_DONE);
  EXPECT_EQ(bare->GetLayoutBox(), nullptr);
}

// Without a URL an img holds the place its size or its alternative text
// asks for, shown as a failed image; with neither it has no box.
TEST_F(TypeResolutionTest, AnImageWithoutSourceHasABoxWhenSizedOrGivenText) {
  struct Case {
    const char* name;
    // A negative width is a percentage, so -50 means 50 percent and counts as a size. Width and
    // height have different integer types, and each has its own auto value.
    int16_t width;
    int32_t height;
    // Null leaves the attribute off, while u"" sets it to an empty text. Both end without a box,
    // so it is the text that counts and not the presence of the attribute.
    const char16_t* alt;
    bool box;
  } cases[] = {
      {"width", 80, ComputedStyle::AUTO_32, nullptr, true},
      {"height", ComputedStyle::AUTO_16, 40, nullptr, true},
      {"percentage width", -50, ComputedStyle::AUTO_32, nullptr, true},
      {"alt text", ComputedStyle::AUTO_16, ComputedStyle::AUTO_32, u"Hello", true},
      {"empty alt", ComputedStyle::AUTO_16, ComputedStyle::AUTO_32, u"", false},
      {"nothing", ComputedStyle::AUTO_16, ComputedStyle::AUTO_32, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MarkupNode* image = Element(HTML_ELEMENT_IMG, Body());
    if (c.alt) SetText(image, HTML_ATTRIBUTE_ALT, c.alt);
    Style(image).width = c.width;
    Style(image).height = c.height;
    host_.loads.clear();
    ASSERT_EQ(MakeBox(image), ELEMENT_LAYOUT_DONE);
    LayoutNode* box = image->GetLayoutBox();
    // Compares two truth values, so a box too many fails as well as a missing one, and it stops
    // the test before the content of a wrong box is looked at.
    ASSERT_EQ(box != nullptr, c.box);
    if (box) {
      EXPECT_EQ(typeid(*box->GetContent()), typeid(ImageContent));
    }
  }
}

}  // namespace
}  // namespace layout_test
