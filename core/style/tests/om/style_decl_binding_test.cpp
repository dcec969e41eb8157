// The style objects of elements and rules: shorthand texts put together
// from longhands, priorities, removal, the pixel and position accessors,
// read-only computed styles and the restyles a change asks for.
#include "core/style/om/style_decl_binding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/module/style_module.h"
#include "core/style/names/css_names.h"
#include "core/style/om/css_shorthands.h"
#include "core/style/tests/om/fake_style_host.h"
#include "core/url/service/url_module.h"

namespace {

// Widens char by char, so the test texts must stay ASCII.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Null gives an empty string; units beyond char are cut.
std::string Narrow(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

int32_t Id(const char* name) { return CssLookupPropertyName(Wide(name)); }

// Starts a core with the console, URL, markup and style modules, and gives each test a fake host
// and one element that counts as being in the document. Bindings made by the tests point to both,
// so they have to be gone before TearDown, which holds for locals of the test body.
class StyleObjectTest : public CoreFixture {
 protected:
  void SetUp() override {
    // The base comes first, then the modules, then InitCore, which starts what is installed. The
    // element and host are made only once the core is up.
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &markup_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(StyleModule::SLOT, &style_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    host_ = std::make_unique<FakeStyleHost>();
    element_ = MarkupNode::Create();
    ASSERT_NE(element_, nullptr);
    // Changes to an element ask for a restyle, and computed values are given, only while it is in
    // this set.
    host_->in_document.insert(element_);
  }
  void TearDown() override {
    // The host goes first: its destructor releases the inline lists while the element and the core
    // are still there. The base, set up first, is taken down last.
    host_.reset();
    MarkupNode::DeleteSubtree(element_);
    CoreFixture::TearDown();
  }

  // "name: value; ..." set one property at a time.
  void SetAll(StyleDeclBinding* style, const std::string& declarations) {
    // For "width: 1px; top: 2px" the first ';' is at 10, which gives "width: 1px" and moves at to
    // 11. The next search finds none, so the rest up to the size of 20 is taken, and at becomes
    // 21, which ends the loop. An empty text sets nothing.
    size_t at = 0;
    while (at < declarations.size()) {
      size_t end = declarations.find(';', at);
      if (end == std::string::npos) end = declarations.size();
      const std::string one = declarations.substr(at, end - at);
      at = end + 1;
      const size_t colon = one.find(':');
      // A piece without a colon, such as the blank after a closing ';', is skipped.
      if (colon == std::string::npos) continue;
      std::string name = one.substr(0, colon);
      std::string value = one.substr(colon + 1);
      name.erase(0, name.find_first_not_of(' '));
      value.erase(0, value.find_first_not_of(' '));
      int32_t error = -1;
      // A failing ASSERT here leaves only this helper; the test that called it goes on.
      ASSERT_EQ(style->SetPropertyByName(Wide(name), Wide(value).c_str(), nullptr, &error),
                STATUS_OK)
          << one;
    }
  }

  // The text is copied out before the buffer is freed. A property that isn't declared gives ""
  // with STATUS_OK, so the tests use "" to show that a value is absent.
  std::string Value(StyleDeclBinding* style, const char* name) {
    TextBuffer buffer;
    EXPECT_EQ(style->GetPropertyValueByName(&buffer, Wide(name)), STATUS_OK);
    std::string out = Narrow(buffer.CStr());
    buffer.Free();
    return out;
  }

  ConsoleModule console_;
  UrlModule urls_;
  MarkupModule markup_;
  StyleModule style_;
  std::unique_ptr<FakeStyleHost> host_;
  MarkupNode* element_ = nullptr;
};

// Pins ids, parts and kinds by number, since the tables are read by position.
TEST_F(StyleObjectTest, ShorthandTables) {
  EXPECT_EQ(Id("font"), 5);
  EXPECT_EQ(Id("border-bottom"), 116);
  const int32_t* ids;
  int32_t count, kind;
  EXPECT_EQ(CssGetShorthandParts(Id("border"), &ids, &count, &kind), Id("border"));
  // Four sides with a colour, a style and a width each make 12.
  ASSERT_EQ(count, 12);
  EXPECT_EQ(kind, CSS_SHORTHAND_BORDER);
  EXPECT_EQ(ids[0], Id("border-top-color"));
  EXPECT_EQ(ids[11], Id("border-left-width"));
  for (int32_t i = 0; i < count; ++i) EXPECT_GE(ids[i], 0);
  // A property that is no shorthand still sets the outputs, to a count of 0 and a kind of -1, so
  // old values can't be taken for its parts.
  CssGetShorthandParts(Id("color"), &ids, &count, &kind);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(kind, -1);
  int32_t shorthands = 0;
  // Covers ids 0 to 207 and adds one for each shorthand found.
  for (int32_t id = 0; id < 208; ++id) shorthands += CssIsShorthand(id);
  EXPECT_EQ(shorthands, 15);
}

// The shorthand's text for longhands set one at a time.
struct ShorthandRow {
  const char* declarations;
  const char* shorthand;
  const char* text;
};

// Some rows aren't plain joins. Line height follows the size after a slash ("12px/1.5 serif") but
// stands alone without a size ("italic 2"). A border part is dropped when the sides disagree: one
// blue side among red ones leaves "1px solid". Four-sided values need all four sides, so a margin
// without its left is empty. An overflow-x of visible alone gives "visible", while overflow-y
// alone gives nothing. list-style leaves out the initial "outside", yet border-top keeps "medium
// none".
constexpr ShorthandRow kShorthandRows[] = {
    {"margin-top: 0px; margin-right: 0px; margin-bottom: 0px; margin-left: 0px", "margin", "0px"},
    {"margin-top: 1px; margin-right: 2px; margin-bottom: 1px; margin-left: 2px", "margin",
     "1px 2px"},
    {"margin-top: 1px; margin-right: 2px; margin-bottom: 3px; margin-left: 2px", "margin",
     "1px 2px 3px"},
    {"margin-top: 1px; margin-right: 2px; margin-bottom: 3px; margin-left: 4px", "margin",
     "1px 2px 3px 4px"},
    {"margin-top: 1px; margin-right: 2px; margin-bottom: 1px", "margin", ""},
    {"padding-top: 1px; padding-right: 1px; padding-bottom: 1px; padding-left: 1px", "padding",
     "1px"},
    {"border: 1px solid red", "border", "1px solid red"},
    {"border: 1px solid red; border-left-color: blue", "border", "1px solid"},
    {"border: 1px solid red; border-top-width: 2px", "border", "solid red"},
    {"background-color: transparent", "background", "transparent"},
    {"background-color: red; background-image: none", "background", "red"},
    {"font-size: 12px; line-height: 1.5; font-family: serif", "font", "12px/1.5 serif"},
    {"font-size: 12px; font-family: serif", "font", "12px serif"},
    {"font: caption", "font", "caption"},
    {"font-style: italic; line-height: 2", "font", "italic 2"},
    {"overflow-x: hidden; overflow-y: visible", "overflow", ""},
    {"overflow-x: hidden; overflow-y: hidden", "overflow", "hidden"},
    {"overflow-x: visible", "overflow", "visible"},
    {"overflow-y: scroll", "overflow", ""},
    {"border-top-width: 2px; border-top-style: solid", "border-top", "2px solid"},
    {"border-top-style: none; border-top-width: medium", "border-top", "medium none"},
    {"list-style-type: square; list-style-position: outside", "list-style", "square"},
    {"outline-style: dotted; outline-width: 3px", "outline", "dotted 3px"},
    {"border-style: solid dashed", "border-style", "solid dashed"},
    {"border-color: red", "border-color", "red"},
    {"", "margin", ""},
};

TEST_F(StyleObjectTest, ShorthandTexts) {
  for (const ShorthandRow& row : kShorthandRows) {
    // A fresh element each row: its inline list starts empty.
    MarkupNode* element = MarkupNode::Create();
    StyleDeclBinding style(host_.get(), element, nullptr, StyleDeclBinding::MODE_DECLARATIONS,
                           nullptr);
    SetAll(&style, row.declarations);
    EXPECT_EQ(Value(&style, row.shorthand), row.text) << row.declarations;
    // The row without declarations never makes a list, so the entry is searched for and not
    // assumed. One that exists is released and erased here, since otherwise the host would keep an
    // entry for a deleted element.
    const auto list = host_->inline_lists.find(element);
    if (list != host_->inline_lists.end()) {
      list->second->Release();
      host_->inline_lists.erase(list);
    }
    MarkupNode::DeleteSubtree(element);
  }
}

// Follows one property through important, normal and removed, then does the same for a shorthand,
// whose longhands are what is stored.
TEST_F(StyleObjectTest, PriorityAndRemoval) {
  StyleDeclBinding style(host_.get(), element_, nullptr, StyleDeclBinding::MODE_DECLARATIONS,
                         nullptr);
  int32_t error = -1;
  // The priority word is matched in any letter case.
  ASSERT_EQ(style.SetPropertyByName(u"color", u"red", u"ImPoRtAnt", &error), STATUS_OK);
  TextBuffer priority;
  ASSERT_EQ(style.GetPropertyPriority(&priority, u"color"), STATUS_OK);
  EXPECT_EQ(Narrow(priority.CStr()), "important");
  priority.Free();
  // A normal value set later replaces the important one.
  ASSERT_EQ(style.SetPropertyByName(u"color", u"blue", nullptr, &error), STATUS_OK);
  EXPECT_EQ(Value(&style, "color"), "blue");
  ASSERT_EQ(style.GetPropertyPriority(&priority, u"color"), STATUS_OK);
  EXPECT_EQ(priority.Length(), 0);
  ASSERT_EQ(style.SetPropertyByName(u"color", u"red", u"important", &error), STATUS_OK);
  // An empty value removes it even though it is important.
  ASSERT_EQ(style.SetPropertyByName(u"color", u"", nullptr, &error), STATUS_OK);
  EXPECT_EQ(Value(&style, "color"), "");
  // The declaration itself is gone, not kept with an empty value.
  EXPECT_EQ(style.GetLength(), 0);

  ASSERT_EQ(style.SetPropertyByName(u"margin", u"1px 2px", nullptr, &error), STATUS_OK);
  // "1px 2px" is stored as four longhands: top 1px, right 2px, bottom 1px and left 2px. So the
  // length is 4, and item 1 is margin-right.
  EXPECT_EQ(style.GetLength(), 4);
  TextBuffer item;
  ASSERT_EQ(style.GetItem(&item, 1), STATUS_OK);
  EXPECT_EQ(Narrow(item.CStr()), "margin-right");
  // Emptied first, so that the next check shows that index 4, one past the end, writes nothing and
  // still returns STATUS_OK.
  item.Clear();
  ASSERT_EQ(style.GetItem(&item, 4), STATUS_OK);
  EXPECT_EQ(item.Length(), 0);
  item.Free();
  TextBuffer removed;
  ASSERT_EQ(style.RemovePropertyByName(&removed, u"margin", &error), STATUS_OK);
  // The removed longhands' values come in the order top, right, bottom, left with nothing between
  // them, unlike the "1px 2px" that reading the shorthand would give.
  EXPECT_EQ(Narrow(removed.CStr()), "1px2px1px2px");
  removed.Free();
  EXPECT_EQ(style.GetLength(), 0);

  // Unknown names are ignored with error 0.
  EXPECT_EQ(style.SetPropertyByName(u"no-such", u"1px", nullptr, &error), STATUS_ERROR);
  EXPECT_EQ(error, STYLE_OM_ERROR_NONE);
  // A value that does not parse changes nothing and raises no error code.
  error = -1;
  // The status is left open here: an error will do, and so will an empty list. The check below
  // requires the list to be empty in either case.
  EXPECT_TRUE(style.SetPropertyByName(u"width", u"red", nullptr, &error).IsError() ||
              style.GetLength() == 0);
  EXPECT_EQ(style.GetLength(), 0);
}

// Follows what a change does to the host: when the list appears, when the attribute's source text
// is dropped, and when a restyle is asked for.
TEST_F(StyleObjectTest, InlineListIsMadeOnFirstSetAndRestyles) {
  StyleDeclBinding style(host_.get(), element_, nullptr, StyleDeclBinding::MODE_DECLARATIONS,
                         nullptr);
  EXPECT_EQ(host_->GetStyleDeclarations(element_), nullptr);
  int32_t error = -1;
  // A value that does not parse leaves the element without an attribute.
  (void)style.SetPropertyByName(u"width", u"red", nullptr, &error);
  EXPECT_EQ(host_->GetStyleDeclarations(element_), nullptr);
  ASSERT_EQ(style.SetPropertyByName(u"width", u"10px", nullptr, &error), STATUS_OK);
  ASSERT_NE(host_->GetStyleDeclarations(element_), nullptr);
  TextBuffer text;
  ASSERT_EQ(style.GetCssText(&text), STATUS_OK);
  EXPECT_EQ(Narrow(text.CStr()), "width: 10px");
  text.Free();
  // A real change drops the attribute's source text, which no longer fits the declarations, and
  // asks for exactly one restyle.
  EXPECT_EQ(host_->dropped.count(element_), 1u);
  ASSERT_EQ(host_->restyled.size(), 1u);
  // The same value again changes nothing and asks for no restyle.
  ASSERT_EQ(style.SetPropertyByName(u"width", u"10px", nullptr, &error), STATUS_OK);
  EXPECT_EQ(host_->restyled.size(), 1u);
  // An element outside the document is not restyled.
  MarkupNode* outside = MarkupNode::Create();
  StyleDeclBinding other(host_.get(), outside, nullptr, StyleDeclBinding::MODE_DECLARATIONS,
                         nullptr);
  ASSERT_EQ(other.SetPropertyByName(u"width", u"1px", nullptr, &error), STATUS_OK);
  // The count stays at 1 because this element was never put into in_document, though its
  // declaration was stored.
  EXPECT_EQ(host_->restyled.size(), 1u);
  // Undoes the reference and the entry that the set above left in the host, before the element
  // they belong to is deleted.
  host_->inline_lists[outside]->Release();
  host_->inline_lists.erase(outside);
  MarkupNode::DeleteSubtree(outside);
  // Without a document or with scripting off nothing happens.
  host_->scripting = false;
  // The call still answers STATUS_OK; it just has no effect.
  ASSERT_EQ(style.SetPropertyByName(u"height", u"1px", nullptr, &error), STATUS_OK);
  // Reading is shut off too: the width of 10px is still stored but comes back empty.
  EXPECT_EQ(Value(&style, "width"), "");
  host_->scripting = true;
  host_->has_document = false;
  ASSERT_EQ(style.SetPropertyByName(u"height", u"1px", nullptr, &error), STATUS_OK);
  host_->has_document = true;
  // Read with the document back, so the empty text means that neither attempt stored a height.
  EXPECT_EQ(Value(&style, "height"), "");
}

// A position value is a bare number that keeps the unit already declared, while a pixel value is
// always written in px and read through the host's conversion.
TEST_F(StyleObjectTest, PixelAndPositionValues) {
  StyleDeclBinding style(host_.get(), element_, nullptr, StyleDeclBinding::MODE_DECLARATIONS,
                         nullptr);
  int32_t error = -1;
  struct Row {
    const char* declared;  // width's value first, or null for none
    const char* number;
    const char* stored;
  };
  const Row rows[] = {{"2em", "3", "3em"}, {"2ex", "3", "3ex"}, {"50%", "25", "25%"},
                      {"1pt", "4", "4pt"}, {"2px", "7", "7px"}, {nullptr, "5", "5px"}};
  // Each row begins by removing width, or the last row's unit would carry over. Setting "3" over
  // "2em" gives "3em". With nothing declared, as in the last row, the unit falls back to px.
  for (const Row& row : rows) {
    (void)style.RemovePropertyByName(nullptr, u"width", &error);
    if (row.declared) {
      ASSERT_EQ(style.SetPropertyByName(u"width", Wide(row.declared).c_str(), nullptr, &error),
                STATUS_OK);
    }
    ASSERT_EQ(style.SetPosValue(Id("width"), Wide(row.number).c_str(), &error), STATUS_OK);
    EXPECT_EQ(Value(&style, "width"), row.stored) << (row.declared ? row.declared : "none");
  }
  double value = -1;
  ASSERT_EQ(style.GetPosValue(&value, Id("width")), STATUS_OK);
  // The last row left 5px, and the number comes back without its unit.
  EXPECT_EQ(value, 5);
  ASSERT_EQ(style.SetPixelValue(Id("top"), u"12", &error), STATUS_OK);
  EXPECT_EQ(Value(&style, "top"), "12px");
  // The host now answers 12 * 2 = 24 for top and 5 * 2 + 1 = 11 for width. The extra one shows
  // that width was asked for as horizontal and top was not.
  host_->pixels_per_unit = 2;
  ASSERT_EQ(style.GetPixelValue(&value, Id("top")), STATUS_OK);
  EXPECT_EQ(value, 24);  // vertical
  ASSERT_EQ(style.GetPixelValue(&value, Id("width")), STATUS_OK);
  EXPECT_EQ(value, 11);  // horizontal
  ASSERT_EQ(style.GetPixelValue(&value, Id("left")), STATUS_OK);
  // A declared 0px would give 1 here, since left is horizontal. The 0 shows that the host isn't
  // asked when there is no declaration.
  EXPECT_EQ(value, 0);  // not declared
}

TEST_F(StyleObjectTest, ComputedStyleIsReadOnly) {
  // Only longhands are entered, so the margin read below has to be put together from its four
  // sides.
  host_->computed[{element_, Id("width")}] = u"40px";
  host_->computed[{element_, Id("margin-top")}] = u"1px";
  host_->computed[{element_, Id("margin-right")}] = u"2px";
  host_->computed[{element_, Id("margin-bottom")}] = u"1px";
  host_->computed[{element_, Id("margin-left")}] = u"2px";
  for (int32_t mode : {StyleDeclBinding::MODE_COMPUTED, StyleDeclBinding::MODE_CURRENT}) {
    StyleDeclBinding style(host_.get(), element_, nullptr, mode, u"before");
    EXPECT_EQ(Value(&style, "width"), "40px");
    EXPECT_EQ(Value(&style, "margin"), "1px 2px");
    // Values can be read by name, but the object lists no items.
    EXPECT_EQ(style.GetLength(), 0);
    // Starts at -1, so the read-only code seen below must have been written by the call.
    int32_t error = -1;
    EXPECT_EQ(style.SetPropertyByName(u"width", u"1px", nullptr, &error), STATUS_ERROR);
    EXPECT_EQ(error, STYLE_OM_ERROR_READ_ONLY);
    error = -1;
    EXPECT_EQ(style.RemovePropertyByName(nullptr, u"width", &error), STATUS_ERROR);
    EXPECT_EQ(error, STYLE_OM_ERROR_READ_ONLY);
    double pixels = 0;
    ASSERT_EQ(style.GetPixelValue(&pixels, Id("width")), STATUS_OK);
    // 40 * 1 + 1, as width is horizontal and pixels_per_unit is still 1.
    EXPECT_EQ(pixels, 41);
  }
  StyleDeclBinding computed(host_.get(), element_, nullptr, StyleDeclBinding::MODE_COMPUTED,
                            u"before");
  EXPECT_EQ(computed.PseudoElement(), CssLookupPseudoClass(u"before"));
  // Outside the document there is no computed value.
  host_->in_document.clear();
  EXPECT_EQ(Value(&computed, "width"), "");
}

// The element's three style objects as scripts make them, through the
// element while the style module is up; only the computed one names a
// pseudo-element. Without the module the element makes none.
TEST_F(StyleObjectTest, AnElementsStyleObjectsComeInTheirModes) {
  struct Made {
    Status status;
    StyleDeclBinding* object = nullptr;
  } inline_style, computed, current, plain;
  // Each call hands out a new object through the pointer, and the test owns it from then on.
  inline_style.status = element_->CreateInlineStyleObject(&inline_style.object, host_.get());
  computed.status = element_->CreateComputedStyleObject(&computed.object, host_.get(), u"after");
  plain.status = element_->CreateComputedStyleObject(&plain.object, host_.get(), nullptr);
  current.status = element_->CreateCurrentStyleObject(&current.object, host_.get());
  // Checked for all four before any is used, as the lines below follow the pointers.
  for (const Made* made : {&inline_style, &computed, &plain, &current}) {
    ASSERT_EQ(made->status, STATUS_OK);
    ASSERT_NE(made->object, nullptr);
  }
  EXPECT_EQ(inline_style.object->Mode(), StyleDeclBinding::MODE_DECLARATIONS);
  EXPECT_EQ(computed.object->Mode(), StyleDeclBinding::MODE_COMPUTED);
  EXPECT_EQ(computed.object->PseudoElement(), CssLookupPseudoClass(u"after"));
  // No pseudo-element name gives code 0, the same as the lookup's "not found".
  EXPECT_EQ(plain.object->PseudoElement(), 0);
  EXPECT_EQ(current.object->Mode(), StyleDeclBinding::MODE_CURRENT);
  // The inline object writes the element's own declarations.
  int32_t error = -1;
  ASSERT_EQ(inline_style.object->SetPropertyByName(u"width", u"12px", nullptr, &error), STATUS_OK);
  // A second object on the same element sees the width, so the declarations belong to the
  // element's list in the host and not to the object that wrote them.
  StyleDeclBinding again(host_.get(), element_, nullptr, StyleDeclBinding::MODE_DECLARATIONS,
                         nullptr);
  EXPECT_EQ(Value(&again, "width"), "12px");
  // The objects go while the style module is still up; only then is it destroyed.
  for (Made* made : {&inline_style, &computed, &plain, &current}) delete made->object;
  // Takes down the style module alone. The element and the host are still usable, so the error
  // below comes from the missing module, and the pointer stays null.
  style_.Destroy();
  StyleDeclBinding* none = nullptr;
  EXPECT_EQ(element_->CreateCurrentStyleObject(&none, host_.get()), STATUS_ERROR);
  EXPECT_EQ(none, nullptr);
}

}  // namespace
