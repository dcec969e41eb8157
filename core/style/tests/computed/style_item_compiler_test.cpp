/*
 * Checks how UpdateStyleProperties turns the winning declarations for an element into an array of
 * packed style items, and which change flags it returns when that array differs from the one
 * before. A test usually parses a style string into a list, adds declarations the parser does not
 * make, gives the list to the test host and compiles an element, then reads the items back from
 * the element. Arrays are shared through a counted pool, and some items point into the
 * declarations, so a list is released after the elements compiled from it. Further tests cover
 * fonts, calls to the host and failed allocations.
 */
#include "core/style/computed/style_item_compiler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/style/computed/image_references.h"
#include "core/style/computed/style_item_values.h"
#include "core/style/fonts/fonts_module.h"
#include "core/style/testing/fixed_font_manager.h"
#include "core/style/tests/computed/style_item_compiler_test_support.h"
#include "core/style/values/css_value_tables.h"
#include "core/style/values/style_declaration_target.h"

// Cases leave their trailing fields at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// An expected item; a pointer item names the property whose declaration it
// holds (its string for the image and page name types).
struct Want {
  uint8_t type;
  uint16_t flags;
  uint32_t value;
  // Property whose last declaration in the list the item must refer to. With -1 the item holds a
  // plain number, and only then is value compared.
  int32_t decl_of = -1;
  bool string = false;
};

// The value stays 0 because pointers are compared for these items, and the pointer is not known
// until the list has been built.
Want Decl(uint8_t type, uint16_t flags, int32_t property) { return {type, flags, 0, property}; }
Want Text(uint8_t type, uint16_t flags, int32_t property) {
  return {type, flags, 0, property, true};
}

struct Case {
  const char* name;
  std::u16string css;
  std::vector<Want> items;
  // Declarations the style attribute parser does not make.
  std::function<void(StyleDeclList*)> extra;
  // False means quirks mode, in which some declarations give their item an extra flag.
  bool standards = false;
  int32_t element_type = HTML_ELEMENT_DIV;
};

// A later declaration in the list overrides an earlier one, so an item is expected to refer to the
// last match. Gives null when the property is absent.
const StyleDecl* LastOf(const StyleDeclList* list, int32_t property) {
  const StyleDecl* found = nullptr;
  for (StyleDecl* d = list->FirstDecl(); d; d = d->NextDecl()) {
    if (d->PropertyId() == property) found = d;
  }
  return found;
}

// Adds parsing, element and compile helpers to the shared fixture, from which host_, pools_ and
// Pool() come.
class StyleItemCompilerTest : public StyleCompilerCoreTest {
 protected:
  // An empty string gives an empty list without a parse, to which a test can append declarations
  // by hand. The caller releases the list.
  StyleDeclList* Parse(const std::u16string& css) {
    Status status = STATUS_OK;
    StyleDeclList* list = css.empty() ? StyleDeclList::Create()
                                      : CssParseStyleAttributeList(css, Base(), &state_, &status);
    EXPECT_NE(list, nullptr);
    return list;
  }
  MarkupNode* NewElement(int32_t type = HTML_ELEMENT_DIV) {
    MarkupNode* element = MarkupNode::Create();
    EXPECT_NE(element, nullptr);
    element->SetType(type);
    return element;
  }
  // Copies the items, so the result stays readable after the element is deleted; pointers held in
  // the items still refer to the list. An element without items gives an empty vector.
  std::vector<StyleItem> Items(const MarkupNode* element) {
    const auto* items = static_cast<const StyleItem*>(element->GetPresentation());
    return std::vector<StyleItem>(items, items + (items ? element->PresentationCount() : 0));
  }
  // The compiler gets the winning declarations from its host, so the list is placed there first
  // and stays there until the next call replaces it. The result is the set of change flags against
  // the items the element had before.
  uint32_t Compile(MarkupNode* element, const StyleDeclList* list, bool classify = true) {
    host_.list = list;
    return UpdateStyleProperties(element, &state_, MEDIA_SCREEN, 0, classify);
  }

  const UrlHandle& Base() {
    if (base_.IsEmpty()) {
      EXPECT_EQ(UrlModule::Current()->Facade()->GetUrlNarrow(&base_, "http://example.com/"),
                STATUS_OK);
    }
    return base_;
  }
  void TearDown() override {
    // Members are destroyed only after TearDown, so the handle is emptied here to let go of its
    // URL before the base fixture takes down its own set-up.
    base_ = UrlHandle();
    StyleCompilerCoreTest::TearDown();
  }

  MarkupDocState state_;
  UrlHandle base_;
};

std::string Show(const std::vector<StyleItem>& items) {
  std::string text;
  char buffer[64];
  for (const StyleItem& item : items) {
    // An int, a 32-bit and a 64-bit hexadecimal number need fewer than 50 characters with the
    // braces and spaces, so 64 are enough.
    snprintf(buffer, sizeof buffer, "{%d %#x %#llx} ", item.type, item.flags,
             static_cast<unsigned long long>(item.value));
    text += buffer;
  }
  return text;
}

// The sum of 4 << 17, 5 << 20, 5 << 23 and 3 << 29, one not-given code for each field in the order
// named. Rows add the lower fields to it: inline-block is 3 at bit 12, and a left float is 1 at
// bit 9.
constexpr uint32_t BOX_REST_NOT_GIVEN = 0x62D80000;  // visibility, white-space, clear, box-sizing

TEST_F(StyleItemCompilerTest, DeclarationSetsGiveTheirItems) {
  // The four-side form has one byte per side: 10px is 0x80 + 10 = 0x8A, and 0x24 is a side that is
  // not given. The pair form has 16 bits per value: 40px is 0x2000 + 40 = 0x2028, and
  // letter-spacing of 3000px stops at 0x27FF, which holds 2047. A margin or width past that moves
  // to an item of its own, where 3000px is 0x20000000 + 3000 = 0x20000BB8. Colours have red in the
  // lowest byte, so #102030 becomes 0x302010.
  const Case cases[] = {
      // Four-side groups, pairs and singles.
      {"margins that fit the four-side form", u"margin: 10px 20px", {{13, 0, 0x8A948A94}}},
      {"margins too large for six bits", u"margin: 40px 0", {{15, 0, 0}, {14, 0, 0x20282028}}},
      {"one margin past the pair range", u"margin-top: 3000px", {{16, 0, 0x20000BB8}}},
      {"negative padding",
       u"",
       {{20, 0, 0x24242480}},
       [](StyleDeclList* l) {
         // CSS allows no negative padding, so the declaration is made by hand. The compiler raises
         // it to 0: the lowest byte, the left side, is 0x80.
         l->AppendNumber(CSS_PROPERTY_PADDING_LEFT, -5, CSS_VALUE_PX, false, false);
       }},
      {"percent width and auto height", u"width: 50%; height: auto", {{42, 1, 0x08030032}}},
      {"width single and content-size height",
       u"width: 4000px; height: -n-content-size",
       {{40, 0, 0x20000FA0}, {41, 0, 0x08000004}}},
      {"line-height in hundredths, vertical-align inherit",
       u"line-height: 1.5; vertical-align: inherit",
       {{12, 2, 0x00080096}}},
      {"thick borders on all sides", u"border-width: thick", {{27, 0, 0x86868686}}},
      {"thick and wide borders",
       u"border-width: thick 40px",
       {{28, 0, 0x20282028}, {29, 0, 0xA006A006}}},
      {"text-indent is always single", u"text-indent: 2em", {{39, 0, 0x10000002}}},
      {"left and right", u"left: 5px; right: auto", {{5, 0, 0x08032005}}},
      {"spacing clamps to the pair", u"letter-spacing: 3000px", {{50, 0, 0x27FF0806}}},
      // Borders.
      {"one border on every side",
       u"border: 1px solid #f00",
       {{27, 0, 0x81818181}, {30, 0, 0x500000FF}}},
      {"one side's colour apart",
       u"border: 1px solid #f00; border-left-color: #00f",
       {{27, 0, 0x81818181},
        {33, 0, 0x500000FF},
        {31, 0, 0x50FF0000},
        {32, 0, 0x500000FF},
        {34, 0, 0x500000FF}}},
      {"border colour currentColor", u"border-top-color: currentColor", {{33, 0, 0xC2000000}}},
      {"outline", u"outline: 2px dashed invert", {{35, 0, 0x08062002}, {36, 0, 0x47000000}}},
      // Font.
      {"font size with hundredths", u"font-size: 12.75px", {{2, 0x96, 0x040019CE}}},
      {"font size saturates", u"font-size: 200000px", {{2, 0, 0x05FFF7CE}}},
      {"font weight in hundreds", u"font-weight: 700", {{2, 0, 0x01FFF9C7}}},
      {"font weight out of range",
       u"",
       {{2, 0, 0x01FFF9C9}},
       [](StyleDeclList* l) {
         // The weight has the lowest four bits: 700 becomes 7, and the impossible 12 is brought
         // down to 9. The size starts at bit 9, where 0xFFFC means not given; the 200000px row
         // stops one below that, at 0xFFFB, so a huge size cannot be mistaken for a missing one.
         l->AppendNumber(CSS_PROPERTY_FONT_WEIGHT, 12, CSS_VALUE_NUMBER, false, false);
       }},
      {"font family list", u"font-family: serif", {{3, 0, 1}}},
      {"font family inherit", u"font-family: inherit", {{3, 0, 0x7FFFFFFF}}},
      // Opacity, z-index, colours.
      {"opacity above one",
       u"",
       {{81, 0, 255}},
       [](StyleDeclList* l) {
         // Opacity is scaled to the range 0 to 255 and limited to it: 2 gives 255, -1 gives 0, and
         // 0.5 gives 127 because the fraction of 127.5 is cut off.
         l->AppendNumber(CSS_PROPERTY_OPACITY, 2, CSS_VALUE_NUMBER, false, false);
       }},
      {"opacity below zero",
       u"",
       {{81, 0, 0}},
       [](StyleDeclList* l) {
         l->AppendNumber(CSS_PROPERTY_OPACITY, -1, CSS_VALUE_NUMBER, false, false);
       }},
      {"opacity half", u"opacity: 0.5", {{81, 0, 127}}},
      {"z-index auto", u"z-index: auto", {{11, 0, 0x80000001}}},
      {"z-index raised to its lowest",
       u"",
       {{11, 0, 0x80000002}},
       [](StyleDeclList* l) { l->AppendLong(CSS_PROPERTY_Z_INDEX, INT32_MIN, false, false); }},
      {"background transparent", u"background-color: transparent", {{56, 0, 0x2E000000}}},
      {"background fixed no-repeat",
       u"background-attachment: fixed; background-repeat: no-repeat",
       {{56, 0, 0x93000000}}},
      {"color inherit", u"color: inherit", {{4, 0, 0x4000000}}},
      {"color rgb", u"color: #102030", {{4, 0, 0x302010}}},
      {"font element colour in quirks mode",
       u"",
       {{4, 4, 0x00FF00}},
       [](StyleDeclList* l) {
         // In quirks mode this colour carries item flag 4. The next case makes the same
         // declaration in standards mode and expects the same value without the flag.
         l->AppendLong(STYLE_PROPERTY_FONT_ELEMENT_COLOR, 0x00FF00, false, false);
       }},
      {"font element colour in standards mode",
       u"",
       {{4, 0, 0x00FF00}},
       [](StyleDeclList* l) {
         l->AppendLong(STYLE_PROPERTY_FONT_ELEMENT_COLOR, 0x00FF00, false, false);
       },
       true},
      // Box and text fields.
      {"display and float",
       u"display: inline-block; float: left",
       {{1, 0, BOX_REST_NOT_GIVEN | 0x3380}}},
      {"text decoration lines",
       u"text-decoration: underline overline",
       {{1, 0, BOX_REST_NOT_GIVEN | 0x14DA5}}},
      {"text decoration none", u"text-decoration: none", {{1, 0, BOX_REST_NOT_GIVEN | 0x14DA0}}},
      {"position fixed", u"position: fixed", {{1, 0, 0x6ED94D80}}},
      {"ellipsis and list type",
       u"-n-text-overflow: ellipsis; list-style-type: upper-roman",
       {{51, 0, 0xB5473BA5}}},
      // Declaration-valued types.
      {"content", u"content: \"x\"", {Decl(63, 0, CSS_PROPERTY_CONTENT)}},
      {"content inherit", u"content: inherit", {{63, 1, 0}}},
      {"quotes none", u"quotes: none", {Decl(66, 0, CSS_PROPERTY_QUOTES)}},
      {"quotes inherit writes nothing", u"quotes: inherit", {}},
      {"text shadow inherit", u"text-shadow: inherit", {Decl(71, 1, CSS_PROPERTY_TEXT_SHADOW)}},
      {"background image",
       u"background-image: url(a.png)",
       {Text(52, 0, CSS_PROPERTY_BACKGROUND_IMAGE)}},
      {"list image none", u"list-style-image: none", {{49, 0, 0}}},
      {"list image inherit writes nothing", u"list-style-image: inherit", {}},
      {"cursor url then pointer", u"cursor: url(a.cur), pointer", {{37, 6, 0}}},
      {"cursor auto writes nothing", u"cursor: auto", {}},
      {"cursor inherit", u"cursor: inherit", {{37, 1, 0}}},
      // Page and marquee.
      {"orphans clamp", u"orphans: 600", {{60, 0, 0xBFE409}}},
      {"page break before always", u"page-break-before: always", {{60, 0, 0x804419}}},
      {"marquee loop below zero",
       u"",
       {{69, 0, 0x70}},
       [](StyleDeclList* l) {
         l->AppendNumber(CSS_PROPERTY_WAP_MARQUEE_LOOP, -3, CSS_VALUE_NUMBER, false, false);
       }},
      {"marquee infinite slide fast",
       u"-wap-marquee-loop: infinite; -wap-marquee-style: slide; -wap-marquee-speed: fast",
       {{69, 0, 0xFFFFFFE1}}},
      {"a margin from a presentational attribute",
       u"",
       {{13, 4, 0x24242485}},
       [](StyleDeclList* l) {
         // Declaration flag 0x400 comes out as item flag 4. The value is 0x80 + 5 = 0x85 in the
         // lowest byte, the left side.
         l->AppendNumber(CSS_PROPERTY_MARGIN_LEFT, 5, CSS_VALUE_PX, false, false)->AddFlags(0x400);
       }},
      // The browser sheet's vertical margins are quirks-mode defaults but on
      // the body; they stay style margins (no attribute bit).
      {"a default sheet's top margin in quirks mode",
       u"",
       {{13, 0x80, 0x24249024}},
       [](StyleDeclList* l) {
         // 16px is 0x80 + 16 = 0x90 in the second byte, the top side. The default margin mark on
         // the declaration becomes item flag 0x80.
         l->AppendNumber(CSS_PROPERTY_MARGIN_TOP, 16, CSS_VALUE_PX, false, false)
             ->AddFlags(STYLE_DECL_DEFAULT_MARGIN);
       }},
      {"a default sheet's top margin in standards mode",
       u"",
       {{13, 0, 0x24249024}},
       [](StyleDeclList* l) {
         l->AppendNumber(CSS_PROPERTY_MARGIN_TOP, 16, CSS_VALUE_PX, false, false)
             ->AddFlags(STYLE_DECL_DEFAULT_MARGIN);
       },
       true},
      {"a default sheet's margin of a quirks-mode body",
       u"",
       {{13, 0, 0x24249024}},
       [](StyleDeclList* l) {
         // Same declaration and mode as the first of these margin cases, but on a body element:
         // flag 0x80 is left off while the value stays the same.
         l->AppendNumber(CSS_PROPERTY_MARGIN_TOP, 16, CSS_VALUE_PX, false, false)
             ->AddFlags(STYLE_DECL_DEFAULT_MARGIN);
       },
       false,
       HTML_ELEMENT_BODY},
      {"a default sheet's bottom margin too large for the four-side form",
       u"",
       {{14, 0x80, 0x212C0806}},
       [](StyleDeclList* l) {
         // 300 does not fit the byte of a side, so the vertical pair is used: 0x2000 + 300 =
         // 0x212C in the upper half for the bottom, and 0x0806 in the lower half for the top,
         // which is not given. Flag 0x80 is kept in this form too.
         l->AppendNumber(CSS_PROPERTY_MARGIN_BOTTOM, 300, CSS_VALUE_PX, false, false)
             ->AddFlags(STYLE_DECL_DEFAULT_MARGIN);
       }},
      {"one background position for both axes",
       u"",
       {{53, 0, 0x200A200A}},
       [](StyleDeclList* l) {
         // A single number fills both halves, each with 0x2000 + 10 = 0x200A.
         l->AppendNumber(CSS_PROPERTY_BACKGROUND_POSITION, 10, CSS_VALUE_PX, false, false);
       }},
      {"border spacing of two numbers",
       u"",
       {{38, 0, 0x20032002}},
       [](StyleDeclList* l) {
         // The first number, 2, goes into the lower half and the second, 3, into the upper half.
         l->AppendNumberPair(CSS_PROPERTY_BORDER_SPACING, 2, 3, CSS_VALUE_PX, CSS_VALUE_PX, false,
                             false);
       }},
      {"table rules code",
       u"",
       {{76, 10, 0x80000000}},
       [](StyleDeclList* l) { l->AppendKeyword(STYLE_PROPERTY_TABLE_RULES, 5, false, false); }},
      {"selection colours",
       u"",
       {{79, 2, 0x1000005}, {80, 0, 0x2000000}},
       [](StyleDeclList* l) {
         l->AppendColorKeyword(STYLE_PROPERTY_SELECTION_COLOR, 0x1000005, false, false);
         l->AppendKeyword(STYLE_PROPERTY_SELECTION_BACKGROUND, CSS_KEYWORD_CURRENTCOLOR, false,
                          false);
       }},
      {"nav keyword",
       u"",
       {{72, 2, 0}},
       [](StyleDeclList* l) {
         l->AppendKeyword(CSS_PROPERTY_NAV_UP, CSS_KEYWORD_AUTO, false, false);
       }},
      {"named page",
       u"",
       {{60, 0, 0x805409}, Text(61, 0, CSS_PROPERTY_PAGE)},
       [](StyleDeclList* l) {
         // A page name gives two items, the page item with its packed fields and a second one that
         // refers to the string.
         l->AppendString(CSS_PROPERTY_PAGE, u"main", 4, false, false, STYLE_STRING_QUOTED, false);
       }},
      // Graphics properties keep their order.
      {"graphics in their order",
       u"stroke: red; fill: blue",
       {Decl(70, 0, CSS_PROPERTY_FILL), Decl(70, 0, CSS_PROPERTY_STROKE)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The document state is shared by the cases, so the mode is set for each of them and not only
    // for those in standards mode.
    state_.SetStandardsMode(c.standards);
    StyleDeclList* list = Parse(c.css);
    ASSERT_NE(list, nullptr);
    // Appended behind the parsed declarations, so for the same property these would win.
    if (c.extra) c.extra(list);
    MarkupNode* element = NewElement(c.element_type);
    Compile(element, list);
    const std::vector<StyleItem> items = Items(element);
    ASSERT_EQ(items.size(), c.items.size()) << Show(items);
    // The order of the items is checked along with their content: the graphics case has stroke
    // before fill in its text and still expects fill first.
    for (size_t i = 0; i < items.size(); ++i) {
      const Want& want = c.items[i];
      EXPECT_EQ(items[i].type, want.type) << i << " " << Show(items);
      EXPECT_EQ(items[i].flags, want.flags) << i << " " << Show(items);
      if (want.decl_of >= 0) {
        const StyleDecl* decl = LastOf(list, want.decl_of);
        ASSERT_NE(decl, nullptr);
        if (want.string &&
            (want.type == STYLE_ITEM_BACKGROUND_IMAGE || want.type == STYLE_ITEM_LIST_IMAGE)) {
          // An image item holds a reference number and not a pointer, so the text behind it is
          // compared. The lowest bit is not part of the number and is masked off before the
          // lookup.
          EXPECT_EQ(ImageReferenceText(static_cast<uint32_t>(items[i].value) & ~1u),
                    std::u16string_view(decl->GetString()))
              << i;
        } else if (want.string) {
          // This item holds the address of the declaration's own string, so the very same pointer
          // is expected and not merely equal text.
          EXPECT_EQ(items[i].value, reinterpret_cast<uintptr_t>(decl->GetString())) << i;
        } else {
          EXPECT_EQ(items[i].Pointer(), decl) << i;
        }
      } else {
        EXPECT_EQ(items[i].value, want.value) << i << " " << Show(items);
      }
    }
    // The element goes first, because its items can point at declarations that belong to the list.
    MarkupNode::DeleteSubtree(element);
    list->Release();
  }
}

TEST_F(StyleItemCompilerTest, SystemFontKeywordsReadThePlatformDefaultFont) {
  StyleDeclList* list = Parse(u"");
  for (int32_t property :
       {CSS_PROPERTY_FONT_SIZE, CSS_PROPERTY_FONT_WEIGHT, CSS_PROPERTY_FONT_STYLE,
        CSS_PROPERTY_FONT_VARIANT, CSS_PROPERTY_FONT_FAMILY}) {
    // The same system font keyword for five properties ends up in two items, one for the font
    // fields and one for the face.
    list->AppendKeyword(property, CSS_KEYWORD_CAPTION, false, false);
  }
  struct Row {
    bool has_font;
    uint32_t font, face;
  };
  // With a default font, 0x4001D27 has the size 14 from bit 9 (14 << 9 = 0x1C00) and the weight 7
  // in the lowest four bits. Without one, size and weight hold their not-given codes, 0xFFFC and
  // 14, and the face is a special number.
  for (const Row& row : {Row{true, 0x4001D27, 7}, Row{false, 0x1FFF89E, 0x7FFFFFFE}}) {
    host_.has_default_font = row.has_font;
    host_.default_font.pixel_size = 14;
    host_.default_font.weight = 7;
    host_.default_font.italic = true;
    host_.default_font.small_caps = true;
    host_.default_font.face_name = u"Tahoma";
    MarkupNode* element = NewElement();
    Compile(element, list);
    const std::vector<StyleItem> items = Items(element);
    ASSERT_EQ(items.size(), 2u) << Show(items);
    EXPECT_EQ(items[0].value, row.font) << Show(items);
    EXPECT_EQ(items[1].value, row.face) << Show(items);
    MarkupNode::DeleteSubtree(element);
  }
  list->Release();
}

// A host that leaves the font questions to the compiler's own answers.
class RegistryFontsHost : public ListWinnersHost {
 public:
  int32_t GetFontNumberByName(const uni_char* name) override {
    // The qualified name makes a direct call to the base class, which passes by any override in
    // ListWinnersHost as well as this one.
    return StyleCompilerHost::GetFontNumberByName(name);
  }
  int32_t GetFontNumber(const uni_char* name) override {
    return StyleCompilerHost::GetFontNumber(name);
  }
  bool IsFaceAvailable(int32_t face) override { return StyleCompilerHost::IsFaceAvailable(face); }
};

TEST_F(StyleItemCompilerTest, FamiliesTakeTheRunningRegistrysFacesAndSkipUnknownOnes) {
  RegistryFontsHost host;
  // The local host stands in for host_ during this test. The last line of the test puts host_ back
  // before the local object goes out of scope.
  SetStyleCompilerHost(&host);
  // The font manager is in place before the fonts module starts and is removed only after the
  // module has been destroyed. Its constants are the faces expected below.
  FixedFontManager::Install();
  FontsModule fonts;
  // Init runs inside a recovery frame, so an error raised in it comes back as a status that can be
  // asserted.
  ASSERT_EQ(RecoveryFrame::Run([&] { fonts.Init(CoreStartupInfo()); }), STATUS_OK);
  ASSERT_NE(fonts.Registry(), nullptr);
  struct Row {
    const char16_t* css;
    uint32_t face;
  };
  // Nowhere Sans has no face, so the search goes on to cursive. When no name in the list has a
  // face, an item is still written and holds the unusable code.
  const Row rows[] = {
      {u"font-family: monospace", FixedFontManager::COURIER},
      {u"font-family: sans-serif", FixedFontManager::TAHOMA},
      {u"font-family: Nowhere Sans, cursive", FixedFontManager::COMIC},
      {u"font-family: Nowhere", STYLE_FONT_FACE_UNUSABLE},
  };
  for (const Row& row : rows) {
    // The strings are plain ASCII, so narrowing them character by character loses nothing.
    SCOPED_TRACE(std::string(row.css, row.css + std::char_traits<char16_t>::length(row.css)));
    StyleDeclList* list = Parse(row.css);
    // The list is set on the local host directly; the Compile helper would set it on host_, which
    // is not in use here.
    host.list = list;
    MarkupNode* element = NewElement();
    UpdateStyleProperties(element, &state_, MEDIA_SCREEN, 0, true);
    const std::vector<StyleItem> items = Items(element);
    ASSERT_EQ(items.size(), 1u) << Show(items);
    EXPECT_EQ(items[0].value, row.face) << Show(items);
    MarkupNode::DeleteSubtree(element);
    list->Release();
  }
  fonts.Destroy();
  FixedFontManager::Uninstall();
  SetStyleCompilerHost(&host_);
}

TEST_F(StyleItemCompilerTest, CursorKeywordSetsTheElementFlag) {
  StyleDeclList* list = Parse(u"cursor: url(a.cur), pointer");
  MarkupNode* element = NewElement();
  Compile(element, list);
  EXPECT_TRUE(element->HasState(MarkupNode::STATE_SETS_CURSOR));
  StyleDeclList* inherit = Parse(u"cursor: inherit");
  // Compiling the same element again replaces the flag as well as the items. An inherited cursor
  // still gives an item, as the table above shows, but it does not count as a cursor set by the
  // element.
  Compile(element, inherit);
  EXPECT_FALSE(element->HasState(MarkupNode::STATE_SETS_CURSOR));
  MarkupNode::DeleteSubtree(element);
  list->Release();
  inherit->Release();
}

TEST_F(StyleItemCompilerTest, EqualSetsShareOneArrayAndAnUnchangedStyleReportsNothing) {
  StyleDeclList* list = Parse(u"margin: 1px; color: #123456; display: block");
  MarkupNode* a = NewElement();
  MarkupNode* b = NewElement();
  EXPECT_NE(Compile(a, list), 0u);
  Compile(b, list);
  ASSERT_NE(a->GetPresentation(), nullptr);
  EXPECT_EQ(a->GetPresentation(), b->GetPresentation());
  // Two elements with equal items add a single record, counted from what the pool held when the
  // test began.
  EXPECT_EQ(Pool()->RecordCount(), records_at_start_ + 1);
  // The record is looked up by the array and its size in bytes, to read the reference count: one
  // reference for each element.
  StyleItemRecord* record =
      Pool()->Find(static_cast<const StyleItem*>(a->GetPresentation()),
                   a->PresentationCount() * int32_t(sizeof(StyleItem)), false);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->RefCount(), 2);
  // The same winners again: nothing changes, the count stays.
  EXPECT_EQ(Compile(a, list), 0u);
  EXPECT_EQ(record->RefCount(), 2);
  EXPECT_TRUE(a->HasState(MarkupNode::STATE_STYLE_COMPUTED));
  MarkupNode::DeleteSubtree(a);
  // Deleting a node gives its reference back, while the other element keeps the record alive.
  EXPECT_EQ(record->RefCount(), 1);
  MarkupNode::DeleteSubtree(b);
  list->Release();
}

TEST_F(StyleItemCompilerTest, ChangesAreClassifiedOverTheWholeArray) {
  struct Step {
    const char* name;
    std::u16string before, after;
    // Flags expected from the second compile, the one that goes from before to after.
    uint32_t flags;
    // What the host answers about shrink-to-fit during the second compile; -1 is the setting
    // between steps.
    int32_t shrink = -1;
    bool table_object = false;
  };
  // The result joins the changes of several types. A colour change on a float reports 1, but 5 (1
  // + 4) when the shrink-to-fit answer is 0. Flags of single types are also combined: a width
  // change alone is 0x100 in the classify test below, whereas border width and style changing
  // together come out here as 8.
  const Step steps[] = {
      {"colour only repaints", u"color: #000", u"color: #fff", 1},
      {"display builds a new box", u"display: block", u"display: inline", 4},
      {"a new font measures text again", u"", u"font-size: 20px", 0x42},
      {"margins lay out again", u"margin: 1px", u"margin: 2px", 2},
      {"zero margins from nothing change nothing", u"", u"margin: 0", 0},
      {"a removed item is classified from the old side", u"z-index: 3", u"", 4},
      {"border width and look together lay out the border", u"border: 1px solid #000",
       u"border: 2px dashed #000", 8},
      {"a border style in a table object", u"", u"border-top-color: #000", 8, -1, true},
      {"shrink-to-fit differs from the container", u"float: left; color: #000",
       u"float: left; color: #fff", 5, 0},
      {"shrink-to-fit agrees with the container", u"float: left; color: #000",
       u"float: left; color: #fff", 1, 1},
      {"hidden to visible", u"visibility: hidden", u"visibility: visible", 1},
      {"graphics and cursor never change layout", u"cursor: pointer", u"cursor: text", 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    StyleDeclList* before = Parse(s.before);
    StyleDeclList* after = Parse(s.after);
    MarkupNode* element = NewElement();
    Compile(element, before);
    // Set after the first compile, so that only the compile under test sees these answers. Both go
    // back to their defaults below, because host_ is shared by the steps.
    host_.shrink_to_fit = s.shrink;
    host_.table_object = s.table_object;
    EXPECT_EQ(Compile(element, after), s.flags);
    // The element already has these items and classification is switched off, so there is nothing
    // to report.
    EXPECT_EQ(Compile(element, after, false), 0u);
    host_.shrink_to_fit = -1;
    host_.table_object = false;
    MarkupNode::DeleteSubtree(element);
    before->Release();
    after->Release();
  }
}

TEST_F(StyleItemCompilerTest, VisibilityTellsTheSubtree) {
  StyleDeclList* hidden = Parse(u"visibility: hidden");
  StyleDeclList* visible = Parse(u"visibility: visible");
  MarkupNode* element = NewElement();
  Compile(element, hidden);
  // The host hears once that the element was hidden and later once that it is shown. Exact counts
  // also catch a notice that is sent twice.
  EXPECT_EQ(host_.removed, 1);
  Compile(element, visible);
  EXPECT_EQ(host_.shown, 1);
  MarkupNode::DeleteSubtree(element);
  hidden->Release();
  visible->Release();
}

// Calls the classifier directly for a single type, without an element or a compile. This shows
// flags that the result for a whole array does not carry: visible again is 0x11 here, while the
// step from hidden to visible above reports 1.
TEST(StyleItemClassifyTest, OneTypeByItsOldAndNewItem) {
  struct Row {
    const char* name;
    StyleItem new_item, old_item;
    // A default item is still a value, so these fields say whether a side exists. A missing side
    // is passed to the classifier as null.
    bool has_new, has_old;
    uint32_t flags;
  };
  // A box item with no field given. To the shared part it adds the not-given codes of text-align
  // (6 at bit 6), float (6 at bit 9) and display (20 at bit 12). A row clears one field to 0 or
  // puts another code in its place, as 1 << 9 does for a left float.
  const uint32_t box_none = BOX_REST_NOT_GIVEN | (6u << 6) | (6u << 9) | (20u << 12);
  const Row rows[] = {
      {"box: text-align", StyleItem::Make(1, 0, box_none & ~(6u << 6)),
       StyleItem::Make(1, 0, box_none), true, true, 1},
      {"box: visible again", StyleItem::Make(1, 0, box_none & ~(4u << 17)),
       StyleItem::Make(1, 0, box_none | (1u << 17)), true, true, 0x11},
      {"box: now hidden", StyleItem::Make(1, 0, (box_none & ~(4u << 17)) | (1u << 17)),
       StyleItem::Make(1, 0, box_none), true, true, 0x21},
      {"box: white-space", StyleItem::Make(1, 0, box_none & ~(5u << 20)),
       StyleItem::Make(1, 0, box_none), true, true, 0x42},
      {"box: new, nothing given", StyleItem::Make(1, 0, box_none), {}, true, false, 1},
      {"box: new, floated",
       StyleItem::Make(1, 0, (box_none & ~(6u << 9)) | (1u << 9)),
       {},
       true,
       false,
       5},
      {"box: old, nothing given", {}, StyleItem::Make(1, 0, box_none), false, true, 0x11},
      {"text table: transform", StyleItem::Make(51, 0, 1), StyleItem::Make(51, 0, 2), true, true,
       0x42},
      {"text table: ellipsis alone", StyleItem::Make(51, 0, 1u << 24), StyleItem::Make(51, 0, 0),
       true, true, 0},
      {"font", StyleItem::Make(2, 0, 1), StyleItem::Make(2, 0, 2), true, true, 0x42},
      {"paddings from nothing, all zero", StyleItem::Make(20, 0, 0), {}, true, false, 0},
      {"paddings from nothing", StyleItem::Make(20, 0, 1), {}, true, false, 2},
      {"border widths", StyleItem::Make(27, 0, 1), StyleItem::Make(27, 0, 2), true, true, 0x100},
      {"border colour, visible style", StyleItem::Make(30, 0, PackBorder(1, 5)),
       StyleItem::Make(30, 0, PackBorder(2, 5)), true, true, 0x81},
      {"border style to none", StyleItem::Make(30, 0, PackBorder(1, 1)),
       StyleItem::Make(30, 0, PackBorder(1, 5)), true, true, 8},
      {"new border without colour",
       StyleItem::Make(31, 0, PackBorder(0x5000000, 5)),
       {},
       true,
       false,
       0x88},
      {"old visible border", {}, StyleItem::Make(31, 0, PackBorder(0, 5)), false, true, 8},
      {"background", StyleItem::Make(56, 0, 1), StyleItem::Make(56, 0, 2), true, true, 1},
      {"z-index", StyleItem::Make(11, 0, 1), StyleItem::Make(11, 0, 2), true, true, 4},
      {"page name", StyleItem::Make(61, 0, 1), {}, true, false, 4},
      {"marquee", StyleItem::Make(69, 0, 1), StyleItem::Make(69, 0, 2), true, true, 0},
      {"width", StyleItem::Make(40, 0, 1), StyleItem::Make(40, 0, 2), true, true, 2},
      {"quotes", StyleItem::Make(66, 0, 1), {}, true, false, 2},
      {"alpha", StyleItem::Make(81, 0, 1), {}, true, false, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(ClassifyStyleItemChange(nullptr, r.has_new ? &r.new_item : nullptr,
                                      r.has_old ? &r.old_item : nullptr),
              r.flags);
  }
}

TEST_F(StyleItemCompilerTest, EveryTypeAtOnceStaysInsideTheBuffer) {
  // Unequal sides and lengths past the pair limit of 2047 push the values out of the compact forms
  // into those that take more items, which brings the array close to its largest size.
  StyleDeclList* list = Parse(
      u"margin: 100px 200px 300px 400px; padding: 100px 200px 300px 400px; left: 5000px; right: "
      u"5000px;"
      u"top: 5000px; bottom: 5000px; width: 5000px; height: 5000px; min-width: 5000px; min-height: "
      u"5000px;"
      u"max-width: 5000px; max-height: 5000px; border-width: 1px 40px; border-color: red blue; "
      u"border-style: solid;"
      u"outline: 1px solid red; cursor: pointer; background: red url(a.png) no-repeat fixed 5000px "
      u"6000px;"
      u"color: red; text-transform: uppercase; border-spacing: 2px; text-indent: 3px; z-index: 4;"
      u"clip: rect(1px, 2px, 3px, 4px); word-spacing: 1px; line-height: 2; content: \"a\"; quotes: "
      u"none;"
      u"counter-reset: a; counter-increment: a; text-shadow: 1px 1px red; list-style-image: "
      u"url(b.png);"
      u"nav-up: auto; nav-down: auto; nav-left: auto; nav-right: auto; page-break-before: always; "
      u"page: main;"
      u"-wap-marquee-loop: 3; -wap-accesskey: a; display: block; font: bold 12px serif; opacity: "
      u"0.5;"
      u"fill: red; stroke: red; fill-opacity: 1; stroke-opacity: 1; fill-rule: evenodd; "
      u"stroke-dashoffset: 1;"
      u"stroke-dasharray: 1; stroke-miterlimit: 4; stroke-width: 1; stroke-linecap: round;"
      u"stroke-linejoin: round; text-anchor: middle; stop-color: red; stop-opacity: 1; "
      u"flood-color: red;"
      u"flood-opacity: 1; clip-rule: evenodd; clip-path: none; lighting-color: red; mask: none;"
      u"enable-background: accumulate; filter: none; pointer-events: all; alignment-baseline: auto;"
      u"baseline-shift: baseline; dominant-baseline: auto; writing-mode: lr-tb; "
      u"color-interpolation: auto;"
      u"color-interpolation-filters: auto; color-profile: auto; color-rendering: auto; "
      u"image-rendering: auto;"
      u"marker: none; marker-end: none; marker-mid: none; marker-start: none; shape-rendering: "
      u"auto;"
      u"text-rendering: auto; glyph-orientation-vertical: auto; glyph-orientation-horizontal: 0deg;"
      u"kerning: auto; vector-effect: none; audio-level: 1; solid-color: red; display-align: auto;"
      u"solid-opacity: 1; viewport-fill: red; line-increment: auto; viewport-fill-opacity: 1");
  // Whatever the parser left out, every graphics property has a winner.
  for (int32_t property : STYLE_GRAPHIC_PROPERTIES) {
    // An inherit keyword is enough to give a graphics item, so the count checked below does not
    // depend on which of these properties the parser accepts.
    if (!LastOf(list, property)) list->AppendKeyword(property, CSS_KEYWORD_INHERIT, false, false);
  }
  list->AppendLong(STYLE_PROPERTY_SELECTION_COLOR, 1, false, false);
  list->AppendLong(STYLE_PROPERTY_SELECTION_BACKGROUND, 2, false, false);
  list->AppendLong(STYLE_PROPERTY_SCRIPT_FAMILY, 3, false, false);
  list->AppendLong(CSS_PROPERTY_N_TABLE_BASELINE, 4, false, false);
  MarkupNode* element = NewElement();
  Compile(element, list);
  const std::vector<StyleItem> items = Items(element);
  // The lower bound shows that a large array really was built; without it, the upper limit could
  // be met by a nearly empty one.
  EXPECT_GT(items.size(), 82u) << Show(items);
  EXPECT_LE(items.size(), size_t(STYLE_ITEM_MAX_COUNT));
  int32_t graphics = 0;
  // The comparison adds 1 for a graphics item and 0 for another type.
  for (const StyleItem& item : items) graphics += item.type == STYLE_ITEM_GRAPHIC;
  EXPECT_EQ(graphics, STYLE_GRAPHIC_PROPERTY_COUNT);
  // Types keep their order and occur once, but for the graphics items.
  for (size_t i = 1; i < items.size(); ++i) {
    // Graphics items share one type, with one item for each property, so neighbours among them may
    // be equal. Elsewhere two equal neighbours mean that a type was written twice.
    if (items[i].type != STYLE_ITEM_GRAPHIC) {
      EXPECT_NE(items[i].type, items[i - 1].type) << i;
    }
  }
  // The slot after the items is zero, the rest of the buffer untouched past it.
  const StyleItem* buffer = pools_.ItemBuffer();
  // The buffer is the work area of the compiler and still holds the items of the last compile.
  EXPECT_EQ(buffer[items.size()].type, 0);
  MarkupNode::DeleteSubtree(element);
  list->Release();
}

TEST_F(StyleItemCompilerTest, QuirksBodyGivesScrollbarColoursAndWmlAttributes) {
  StyleDeclList* list = Parse(u"scrollbar-face-color: #010203; scrollbar-arrow-color: inherit");
  list->AppendKeyword(CSS_PROPERTY_WAP_INPUT_REQUIRED, CSS_KEYWORD_TRUE, false, false);
  list->AppendString(CSS_PROPERTY_WAP_INPUT_FORMAT, u"NNN", 3, false, false, STYLE_STRING_QUOTED,
                     false);
  list->AppendString(CSS_PROPERTY_N_LINK, u"next.html", 9, false, false, STYLE_STRING_URL, false);
  list->AppendKeyword(CSS_PROPERTY_N_LINK_SOURCE, CSS_KEYWORD_NEXT, false, false);
  MarkupNode* body = NewElement(HTML_ELEMENT_BODY);
  UrlHandle document_url;
  // The relative link next.html is resolved against this document address, so it replaces the last
  // segment: /a/b.html leads to /a/next.html.
  ASSERT_EQ(
      UrlModule::Current()->Facade()->GetUrlNarrow(&document_url, "http://example.com/a/b.html"),
      STATUS_OK);
  state_.SetBaseUrl(document_url);
  // Standards mode is tried first, while the mask is still 0: there the scrollbar colours of a
  // body are not passed on to the host. The same list in quirks mode passes them.
  state_.SetStandardsMode(true);
  Compile(body, list);
  EXPECT_EQ(host_.scrollbar_given, 0u);
  state_.SetStandardsMode(false);
  Compile(body, list);
  // The mask has one bit for each colour that was given. An inherited colour counts as given and
  // arrives as STYLE_COLOR_INHERIT, and #010203 arrives with red in the lowest byte.
  EXPECT_EQ(host_.scrollbar_given, (1u << STYLE_SCROLLBAR_FACE) | (1u << STYLE_SCROLLBAR_ARROW));
  EXPECT_EQ(host_.scrollbar[STYLE_SCROLLBAR_FACE], 0x030201u);
  EXPECT_EQ(host_.scrollbar[STYLE_SCROLLBAR_ARROW], STYLE_COLOR_INHERIT);
  EXPECT_EQ(host_.empty_ok, 0);
  EXPECT_EQ(host_.format, u"NNN");
  EXPECT_EQ(host_.wml_requests, 4);
  EXPECT_EQ(host_.current_link, u"http://example.com/a/next.html");
  EXPECT_EQ(host_.link_source, 1);
  // A failed copy of the format sets the document's out-of-memory flag.
  host_.refuse_format = true;
  Compile(body, list);
  EXPECT_TRUE(state_.OutOfMemory());
  state_.ClearOutOfMemory();
  // state_ is a member of the fixture and is destroyed only after TearDown, so its URL is let go
  // here, as TearDown does for base_.
  state_.SetBaseUrl(UrlHandle());
  document_url = UrlHandle();
  MarkupNode::DeleteSubtree(body);
  list->Release();
}

TEST_F(StyleItemCompilerTest, GeneratedAndTextNodesAndTheirRequests) {
  StyleDeclList* list = Parse(u"color: #000");
  MarkupNode* text = NewElement(NODE_TYPE_TEXT);
  Compile(text, list);
  // No winners are collected for a text node, yet it is marked as computed like an element.
  EXPECT_EQ(host_.collect_calls, 0);
  EXPECT_TRUE(text->HasState(MarkupNode::STATE_STYLE_COMPUTED));
  MarkupNode* before = NewElement(HTML_ELEMENT_SPAN);
  // With this origin but no generated kind, the host is not asked for declarations. Once the kind
  // is set below, it is asked for those of the before pseudo-element.
  before->SetOrigin(4);
  Compile(before, list);
  EXPECT_EQ(host_.collect_calls, 0);
  before->SetGeneratedKind(MarkupNode::GENERATED_BEFORE);
  Compile(before, list);
  EXPECT_EQ(host_.last_pseudo, STYLE_PSEUDO_BEFORE);
  // An element with generated content reports a new box even when its
  // items stay.
  MarkupNode* element = NewElement();
  Compile(element, list);
  // The list and the items stay as they were; this state alone makes the second call report a
  // change.
  element->SetState(MarkupNode::STATE_AFTER_RULE, true);
  EXPECT_EQ(Compile(element, list), STYLE_CHANGE_NEW_BOX);
  MarkupNode::DeleteSubtree(text);
  MarkupNode::DeleteSubtree(before);
  MarkupNode::DeleteSubtree(element);
  list->Release();
}

TEST_F(StyleItemCompilerTest, OutOfMemoryLeavesTheElementWithoutItemsAndCountsExact) {
  StyleDeclList* old_list = Parse(u"margin: 1px; color: #000");
  StyleDeclList* new_list = Parse(u"margin: 2px; color: #fff; display: inline; font-size: 20px");
  MarkupNode* element = NewElement();
  // Keeps the items of old_list in the pool for the whole sweep, so the first compile of each run
  // finds an array to share.
  MarkupNode* sharer = NewElement();
  Compile(sharer, old_list);
  // Worked out once on a throwaway element before any failure is injected. Each run of the sweep
  // must return the same flags, whether or not an allocation failed in it.
  const uint32_t expected = [&] {
    MarkupNode* probe = NewElement();
    Compile(probe, old_list);
    const uint32_t flags = Compile(probe, new_list);
    MarkupNode::DeleteSubtree(probe);
    return flags;
  }();
  // Taken after the throwaway element is gone, so of the arrays made in this test only the one
  // held by sharer is counted.
  const int32_t records = Pool()->RecordCount();
  // The sweep repeats the body with allocations made to fail, so a run has to begin and end with
  // an element that has no items.
  const uint64_t failures = SweepAllocationFailures([&] {
    Compile(element, old_list);
    const void* old_items = element->GetPresentation();
    const uint32_t flags = Compile(element, new_list);
    EXPECT_EQ(flags, expected);
    if (!CoreAllocator::InjectedFailureHit()) {
      // The old array is still held by sharer, so its address cannot be used again and a different
      // pointer means a different array.
      EXPECT_NE(element->GetPresentation(), old_items);
      EXPECT_GT(element->PresentationCount(), 0);
    } else if (element->GetPresentation() == nullptr) {
      // A failed compile may leave the element without items. The count and the pooled state then
      // have to agree with the null pointer.
      EXPECT_EQ(element->PresentationCount(), 0);
      EXPECT_FALSE(element->HasState(MarkupNode::STATE_POOLED_PRESENTATION));
    }
    // Drops the element's hold on its array, which brings the pool back to the baseline. A record
    // left behind on a failure path would show in the count.
    element->FreePresentationProperties();
    EXPECT_EQ(Pool()->RecordCount(), records);
  });
  // A sweep in which no allocation failed would prove nothing about the failure paths.
  EXPECT_GT(failures, 0u);
  MarkupNode::DeleteSubtree(element);
  MarkupNode::DeleteSubtree(sharer);
  old_list->Release();
  new_list->Release();
}

}  // namespace
