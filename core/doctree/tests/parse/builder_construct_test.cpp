/*
 * Builds markup nodes from token arrays, texts, copies of other nodes, and processing instruction
 * or doctype data, and checks the attributes, private records and children they end up with.
 * Tokens supplies the arrays, and the fixture's Build passes them to Construct together with a
 * parse state whose environment records what it is told. Private, Text and Texts then read the
 * result back. Nodes belong to the test, which deletes them before it calls ExpectAllReturned. Two
 * sweeps at the end repeat the building while allocations fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/strings/text_buffer.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/attributes/attr_value_object.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/attributes/token_attribute.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/markup_environment_double.h"
#include "core/doctree/text/document_text.h"
#include "core/xml/xml_decl_info.h"

namespace {

using namespace doctree_test;

constexpr int32_t HTML = XML_NS_INDEX_HTML;

// Token arrays that own their texts, ended by a code-0 entry.
class Tokens {
 public:
  // Returns the object itself so that calls can be chained. The tests use code 1 with a name for
  // attributes that they later look up by that name.
  Tokens& Add(int32_t code, std::u16string value, std::u16string name = u"",
              int32_t namespace_index = 0) {
    rows_.push_back({code, namespace_index, std::move(value), std::move(name)});
    return *this;
  }
  // The entries point into the strings of rows_, and the array is refilled on each call. The
  // result is therefore good only until the next Add or Get, or until the object goes: an Add may
  // move the rows, and short strings move with them.
  TokenAttribute* Get() {
    array_.clear();
    for (const Row& row : rows_) {
      TokenAttribute token;
      token.code = row.code;
      token.namespace_index = row.namespace_index;
      token.value = row.value.data();
      token.value_length = static_cast<int32_t>(row.value.size());
      token.name = row.name.data();
      token.name_length = static_cast<int32_t>(row.name.size());
      array_.push_back(token);
    }
    // The code-0 entry is the only sign of the end, as Construct is given no count. An object
    // without any Add still yields this one entry, whereas Build passes a null array when it gets
    // no Tokens.
    array_.push_back(TokenAttribute());
    array_.back().code = 0;
    return array_.data();
  }

 private:
  struct Row {
    int32_t code;
    int32_t namespace_index;
    std::u16string value;
    std::u16string name;
  };
  std::vector<Row> rows_;
  std::vector<TokenAttribute> array_;
};

// Knows one face. For other names the two lookups answer differently, -1 and 5, so a wrong result
// shows which of them it came from.
class KnownFonts : public FontFaceLookup {
 public:
  int32_t GetFontNumber(std::u16string_view face) override { return face == u"Tahoma" ? 4 : -1; }
  bool IsUsable(int32_t) override { return true; }
  int32_t GetFontNumberByName(std::u16string_view face) override { return face == u"Tahoma" ? 4 : 5; }
};

class BuilderConstructTest : public DoctreeFixture {
 protected:
  void SetUp() override {
    DoctreeFixture::SetUp();
    state_.SetEnvironment(&environment_);
  }
  // The caller owns the node and must pass it to DeleteSubtree. The checks are EXPECT and not
  // ASSERT because an ASSERT returns without a value, which a function that returns a node cannot
  // do. A null state selects the fixture's own.
  MarkupNode* Build(int32_t namespace_index, int32_t type, Tokens* tokens,
                    int32_t origin = NODE_ORIGIN_SOURCE, bool decode = true,
                    MarkupDocState* state = nullptr) {
    MarkupNode* node = MarkupNode::Create();
    EXPECT_NE(node, nullptr);
    EXPECT_EQ(node->Construct(state ? state : &state_, namespace_index, type,
                              tokens ? tokens->Get() : nullptr, origin, decode),
              STATUS_OK);
    return node;
  }
  // Gives the raw value of a private record, which the caller casts according to the kind it asked
  // for. The tests read 0 as no such record.
  uintptr_t Private(const MarkupNode* node, int32_t code, uint32_t kind) {
    return node->GetAttribute(code, kind, 0, ATTR_GROUP_MARKUP, true);
  }
  std::u16string Text(const MarkupNode* node, int32_t code, int32_t namespace_index = 0) {
    TextBuffer buffer;
    const uni_char* text = node->GetAttributeAsString(code, namespace_index, false, false, &buffer);
    return text ? std::u16string(text) : u"<none>";
  }
  // The texts of a text node, or of a group's children.
  static std::vector<std::u16string> Texts(const MarkupNode* node) {
    // A text node gives one entry and a group one for each direct child, so a test can compare
    // both in the same way. A record without data counts as an empty text.
    std::vector<std::u16string> texts;
    auto add = [&](const MarkupNode* text) {
      const uni_char* data = text->GetTextData();
      texts.push_back(data ? std::u16string(data, text->GetOwnTextLength()) : u"");
    };
    if (node->IsText()) {
      add(node);
    } else {
      for (const MarkupNode* child = node->FirstChildNode(); child; child = child->NextSiblingNode())
        add(child);
    }
    return texts;
  }

  // Declared before state_, which is given its address, so that it is destroyed after it.
  RecordingEnvironment environment_;
  MarkupDocState state_;
};

TEST_F(BuilderConstructTest, SlotsAreOnePerEntryPlusThePrivateOnes) {
  Tokens many;
  // The letters come from i % 26 and i / 26, which makes all 245 names different: 0 gives "aaa",
  // 27 gives "abb" and 244 gives "akj".
  for (int i = 0; i < 245; ++i) many.Add(1, u"v", u"a" + std::u16string(1, u'a' + i % 26) +
                                                     std::u16string(1, u'a' + i / 26));
  Tokens face;
  // The same attribute twice: the slot count goes by entries, so the repeat takes a slot as well.
  face.Add(HTML_ATTRIBUTE_FACE, u"x").Add(HTML_ATTRIBUTE_FACE, u"y");
  Tokens events;
  events.Add(10, u"click", u"", XML_NS_INDEX_XML_EVENTS).Add(12, u"t", u"", XML_NS_INDEX_XML_EVENTS);
  // The slots are the entries plus the private records. The input has 245 + 3, the font 2 + 2, and
  // the div with event attributes 2 + 1. A plain div adds none of its own, but one of implied
  // origin gets one even without tokens.
  struct Row {
    int32_t namespace_index;
    int32_t type;
    Tokens* tokens;
    int32_t origin;
    int32_t slots;
  } rows[] = {
      {HTML, HTML_ELEMENT_DIV, &many, 0, 245},
      {HTML, HTML_ELEMENT_INPUT, &many, 0, 248},
      {HTML, HTML_ELEMENT_DIV, nullptr, NODE_ORIGIN_IMPLIED, 1},
      {HTML, NODE_TYPE_ROOT, nullptr, 0, 1},
      {HTML, HTML_ELEMENT_FONT, &face, 0, 4},
      {HTML, HTML_ELEMENT_DIV, &events, 0, 3},
      {HTML, HTML_ELEMENT_LINK, nullptr, 0, 4},
      {HTML, HTML_ELEMENT_EMBED, nullptr, 0, 2},
      {HTML, HTML_ELEMENT_FORM, nullptr, 0, 1},
      {XML_NS_INDEX_SVG, SVG_ELEMENT_STYLE, nullptr, 0, 3},
      {XML_NS_INDEX_SVG, SVG_ELEMENT_SCRIPT, nullptr, 0, 2},
      {XML_NS_INDEX_SVG, SVG_ELEMENT_RECT, nullptr, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(&row - rows);
    MarkupNode* node = Build(row.namespace_index, row.type, row.tokens, row.origin);
    EXPECT_EQ(node->SlotCount(), row.slots);
    EXPECT_EQ(node->Type(), row.type);
    EXPECT_EQ(node->Origin(), row.origin);
    MarkupNode::DeleteSubtree(node);
  }
  ExpectAllReturned();
}

TEST_F(BuilderConstructTest, ElementsGetThePrivateRecordsOfTheirKind) {
  KnownFonts fonts;
  SetFontFaceLookup(&fonts);
  Tokens font;
  // The first face is unknown to the lookup, so the expected 4 shows that the list is read on to
  // its second name.
  font.Add(HTML_ATTRIBUTE_FACE, u"Nothing, Tahoma");
  MarkupNode* font_node = Build(HTML, HTML_ELEMENT_FONT, &font);
  EXPECT_EQ(Private(font_node, ATTR_PRIVATE_FONT_NUMBER, ATTR_NUMBER), 4u);
  // The lookup points at a local object, so it is taken away once the font element has been
  // checked.
  SetFontFaceLookup(nullptr);

  MarkupNode* script = Build(HTML, HTML_ELEMENT_SCRIPT, nullptr);
  EXPECT_NE(script->GetSourceList(), nullptr);
  MarkupNode* link = Build(HTML, HTML_ELEMENT_LINK, nullptr);
  EXPECT_NE(link->GetSourceList(), nullptr);
  EXPECT_GE(link->FindAttributeIndex(ATTR_PRIVATE_OBJECT, nullptr, ATTR_GROUP_MARKUP, false, true,
                                     false),
            0);

  Tokens embed;
  embed.Add(HTML_ATTRIBUTE_SRC, u"a.swf", u"src").Add(1, u"high", u"quality");
  MarkupNode* first = Build(HTML, HTML_ELEMENT_EMBED, &embed);
  MarkupNode* second = Build(HTML, HTML_ELEMENT_EMBED, &embed);
  // The record holds a pointer to a list that belongs to the node, so it may be used only while
  // that node lives. The two attributes of the element, src and quality, make the two parameters.
  auto* params = reinterpret_cast<ParamList*>(Private(second, ATTR_PRIVATE_PARAMS, ATTR_PARAM_LIST));
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(params->Count(), 2);
  // The state counts the embedded objects in the order they are built, so both elements must use
  // the same state to get 1 and 2.
  EXPECT_EQ(Private(first, ATTR_PRIVATE_OBJECT_NUMBER, ATTR_NUMBER), 1u);
  EXPECT_EQ(Private(second, ATTR_PRIVATE_OBJECT_NUMBER, ATTR_NUMBER), 2u);
  EXPECT_TRUE(state_.HasContent());

  Tokens input;
  input.Add(HTML_ATTRIBUTE_FORM, u"f1");
  MarkupNode* control = Build(HTML, HTML_ELEMENT_INPUT, &input);
  EXPECT_NE(Private(control, ATTR_PRIVATE_FORM_VALUE, ATTR_VALUE_OBJECT), 0u);
  // The form id reaches the environment while the control is being constructed. The type of the
  // object element below arrives the same way.
  EXPECT_EQ(environment_.forms, std::vector<std::u16string>{u"f1"});
  MarkupNode* canvas = Build(HTML, HTML_ELEMENT_CANVAS, nullptr);
  EXPECT_NE(Private(canvas, ATTR_PRIVATE_OBJECT, ATTR_VALUE_OBJECT), 0u);
  Tokens object;
  object.Add(HTML_ATTRIBUTE_TYPE, u"application/x-thing");
  MarkupNode* object_node = Build(HTML, HTML_ELEMENT_OBJECT, &object);
  EXPECT_EQ(environment_.plugins, std::vector<std::u16string>{u"application/x-thing"});
  MarkupNode* root = Build(HTML, NODE_TYPE_ROOT, nullptr);
  // No document owns the state: the root holds none, of either kind.
  EXPECT_EQ(Private(root, ATTR_PRIVATE_DOCUMENT, ATTR_OBJECT), 0u);
  EXPECT_EQ(Private(root, ATTR_PRIVATE_DOCUMENT, ATTR_VALUE_OBJECT), 0u);
  for (MarkupNode* node : {font_node, script, link, first, second, control, canvas, object_node, root})
    MarkupNode::DeleteSubtree(node);
  ExpectAllReturned();
}

TEST_F(BuilderConstructTest, BodyContentComesFromContentElementsOnly) {
  // The pairs differ in one point each: an img counts when it comes from the source but not when
  // it is implied, and an input counts as text but not as hidden.
  struct Row {
    int32_t type;
    std::u16string input_type;
    int32_t origin;
    bool content;
  } rows[] = {
      {HTML_ELEMENT_DIV, u"", 0, false},          {HTML_ELEMENT_TABLE, u"", 0, true},
      {HTML_ELEMENT_IMG, u"", 0, true},           {HTML_ELEMENT_IMG, u"", NODE_ORIGIN_IMPLIED, false},
      {HTML_ELEMENT_BODY, u"", NODE_ORIGIN_IMPLIED, false},
      {HTML_ELEMENT_INPUT, u"hidden", 0, false},  {HTML_ELEMENT_INPUT, u"text", 0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(&row - rows);
    // A state for each row, so that content noted for one cannot count for the next. It has no
    // environment, unlike the fixture's.
    MarkupDocState state;
    Tokens tokens;
    // Without an input type the array still exists and holds just its closing entry.
    if (!row.input_type.empty()) tokens.Add(HTML_ATTRIBUTE_TYPE, row.input_type);
    MarkupNode* node = Build(HTML, row.type, &tokens, row.origin, true, &state);
    EXPECT_EQ(state.HasContent(), row.content);
    MarkupNode::DeleteSubtree(node);
  }
  ExpectAllReturned();
}

TEST_F(BuilderConstructTest, ReferencesAreDecodedInElementsOnly) {
  Tokens tokens;
  tokens.Add(HTML_ATTRIBUTE_TITLE, u"a&amp;b").Add(HTML_ATTRIBUTE_CONTENT, u"x&lt;y");
  MarkupNode* div = Build(HTML, HTML_ELEMENT_DIV, &tokens);
  EXPECT_EQ(Text(div, HTML_ATTRIBUTE_TITLE), u"a&b");
  // Decoding is switched off by the last argument, so the reference stays as it was written.
  MarkupNode* raw = Build(HTML, HTML_ELEMENT_DIV, &tokens, 0, false);
  EXPECT_EQ(Text(raw, HTML_ATTRIBUTE_TITLE), u"a&amp;b");
  // Decoding is on here, as it is the default of Build, yet a comment keeps its content unchanged.
  MarkupNode* comment = Build(HTML, NODE_TYPE_COMMENT, &tokens);
  EXPECT_EQ(Text(comment, HTML_ATTRIBUTE_CONTENT), u"x&lt;y");
  for (MarkupNode* node : {div, raw, comment}) MarkupNode::DeleteSubtree(node);
  ExpectAllReturned();
}

TEST_F(BuilderConstructTest, SvgElementsAreAnnouncedAndMayBeRefused) {
  MarkupNode* svg = Build(XML_NS_INDEX_SVG, SVG_ELEMENT_SVG, nullptr);
  EXPECT_EQ(environment_.svg_elements, 1);
  // From here on the environment answers with a failure. Construct hands that status back and the
  // state remembers it as out of memory.
  environment_.svg_status = STATUS_NO_MEMORY;
  // Made by hand because Build expects success. A node whose construction failed still belongs to
  // the caller and has to be deleted.
  MarkupNode* refused = MarkupNode::Create();
  EXPECT_EQ(refused->Construct(&state_, XML_NS_INDEX_SVG, SVG_ELEMENT_SVG, nullptr, 0, false),
            STATUS_NO_MEMORY);
  EXPECT_TRUE(state_.OutOfMemory());
  MarkupNode::DeleteSubtree(svg);
  MarkupNode::DeleteSubtree(refused);
  ExpectAllReturned();
}

TEST_F(BuilderConstructTest, LongTextsBecomeGroupsOfFullRecords) {
  // One record holds at most 32766 characters, so 70000 are cut into 32766 + 32766 + 4468, each a
  // child of the group.
  std::u16string text(70000, u'x');
  MarkupNode* group = MarkupNode::CreateTextNode(&state_, text.data(), 70000, false, false, false);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Type(), NODE_TYPE_TEXT_GROUP);
  std::vector<size_t> lengths;
  for (const std::u16string& text : Texts(group)) lengths.push_back(text.size());
  EXPECT_EQ(lengths, (std::vector<size_t>{32766, 32766, 4468}));
  EXPECT_EQ(group->GetTextLength(), 70000);
  MarkupNode* single = MarkupNode::CreateTextNode(&state_, u"ab", 2, false, false, false);
  EXPECT_EQ(single->Type(), NODE_TYPE_TEXT);
  // Adding to a node that already has text turns the node itself into a group, with the old text
  // as its first child. The pointer stays the same while the type changes, and the fifth argument
  // leaves the CDATA mark on the group.
  ASSERT_EQ(single->SetText(&state_, u"cd", 2, false, true, false), STATUS_OK);
  EXPECT_EQ(single->Type(), NODE_TYPE_TEXT_GROUP);
  EXPECT_EQ(Texts(single), (std::vector<std::u16string>{u"ab", u"cd"}));
  EXPECT_NE(Private(single, ATTR_PRIVATE_CDATA_GROUP, ATTR_BOOL), 0u);
  EXPECT_TRUE(single->HasState(MarkupNode::STATE_STRUCTURE_DIRTY));
  MarkupNode* empty = MarkupNode::CreateTextNode(&state_, u"", 0, false, false, false);
  // An empty text still gets a record, so a reader need not treat it as a node without text.
  EXPECT_NE(empty->GetTextRecord(), nullptr);
  for (MarkupNode* node : {group, single, empty}) MarkupNode::DeleteSubtree(node);
  ExpectAllReturned();
}

TEST_F(BuilderConstructTest, AReferenceCutBetweenChunksDecodesOnce) {
  // An ampersand near the end of a chunk may begin a reference that the next chunk completes, so
  // that tail is kept in a text of its own. "x &am" leaves "x " and the tail, and "p; y" joins the
  // tail to make "&amp; y", which decodes to "& y". "AT&T" is cut too, although nothing follows.
  // In "a&b c" the space already ends the name, so the text stays whole. No empty text is left in
  // front when the chunk starts with the ampersand.
  struct Row {
    std::vector<std::u16string> chunks;
    std::vector<std::u16string> texts;
  } rows[] = {
      {{u"x &am", u"p; y"}, {u"x ", u"& y"}},
      {{u"&am", u"p;"}, {u"&"}},
      {{u"a&#3", u"8;b"}, {u"a", u"&b"}},
      {{u"a&", u"lt;"}, {u"a", u"<"}},
      {{u"AT&T"}, {u"AT", u"&T"}},
      {{u"a&b c", u"d"}, {u"a&b c", u"d"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(&row - rows);
    const std::u16string& first = row.chunks[0];
    MarkupNode* node = MarkupNode::CreateTextNode(&state_, first.data(),
                                                  static_cast<int32_t>(first.size()), true, false,
                                                  false);
    ASSERT_NE(node, nullptr);
    // The first chunk made the node and the others are added to it, as a parser would deliver
    // them.
    for (size_t i = 1; i < row.chunks.size(); ++i)
      ASSERT_EQ(node->SetText(&state_, row.chunks[i].data(),
                              static_cast<int32_t>(row.chunks[i].size()), true, false, false),
                STATUS_OK);
    EXPECT_EQ(Texts(node), row.texts);
    MarkupNode::DeleteSubtree(node);
  }
  ExpectAllReturned();
}

TEST_F(BuilderConstructTest, WmlVariablesAreReplacedAndTheTextKept) {
  MarkupNode* node = MarkupNode::CreateTextNode(&state_, u"a $(x)", 6, false, false, true);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Type(), NODE_TYPE_TEXT_GROUP);
  // The child holds the replaced text, while the group keeps the six characters as written in a
  // private record. With the last argument false, as for the plain node below, nothing is
  // replaced.
  EXPECT_EQ(Texts(node), std::vector<std::u16string>{u"a X"});
  auto written = Private(node, ATTR_PRIVATE_TEXT_AS_WRITTEN, ATTR_STRING);
  ASSERT_NE(written, 0u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const uni_char*>(written)), u"a $(x)");
  MarkupNode* plain = MarkupNode::CreateTextNode(&state_, u"a $(x)", 6, false, false, false);
  EXPECT_EQ(Texts(plain), std::vector<std::u16string>{u"a $(x)"});
  MarkupNode::DeleteSubtree(node);
  MarkupNode::DeleteSubtree(plain);
  ExpectAllReturned();
}

TEST_F(BuilderConstructTest, CopiesDuplicateEveryCopyableValue) {
  Tokens tokens;
  // Values of several kinds: a URL, a percentage, a plain number, a text, an empty class, and an
  // attribute known only by its name.
  tokens.Add(HTML_ATTRIBUTE_SRC, u"a.swf")
      .Add(HTML_ATTRIBUTE_WIDTH, u"50%")
      .Add(HTML_ATTRIBUTE_HEIGHT, u"20")
      .Add(HTML_ATTRIBUTE_TITLE, u"t")
      .Add(HTML_ATTRIBUTE_CLASS, u"")
      .Add(1, u"v", u"extra");
  MarkupNode* source = Build(HTML, HTML_ELEMENT_EMBED, &tokens);
  MarkupNode* copy = MarkupNode::Create();
  ASSERT_EQ(copy->ConstructCopy(&state_, source, false), STATUS_OK);
  EXPECT_EQ(copy->Type(), HTML_ELEMENT_EMBED);
  for (int32_t code : {HTML_ATTRIBUTE_SRC, HTML_ATTRIBUTE_WIDTH, HTML_ATTRIBUTE_HEIGHT,
                       HTML_ATTRIBUTE_TITLE, HTML_ATTRIBUTE_CLASS})
    EXPECT_EQ(Text(copy, code), Text(source, code)) << code;
  TextBuffer buffer;
  EXPECT_EQ(std::u16string(copy->GetAttributeByName(u"extra", NAMESPACE_ANY, false, &buffer)), u"v");
  // The pointers must differ. Both nodes are deleted at the end, so each needs a list of its own.
  EXPECT_NE(Private(copy, ATTR_PRIVATE_PARAMS, ATTR_PARAM_LIST),
            Private(source, ATTR_PRIVATE_PARAMS, ATTR_PARAM_LIST));
  // The object number is not copied, because it counts the elements built from tokens.
  EXPECT_EQ(copy->FindAttributeIndex(ATTR_PRIVATE_OBJECT_NUMBER, nullptr, ATTR_GROUP_MARKUP, false,
                                     true, false),
            -1);
  // The plug-in object stays with the element that frees it.
  static int plugin_object;
  // Only the address matters here: it is stored as a number and the integer behind it is never
  // read.
  ASSERT_GE(source->SetAttribute(ATTR_PRIVATE_PLUGIN_OBJECT, ATTR_NUMBER, reinterpret_cast<uintptr_t>(&plugin_object),
                                 false, ATTR_GROUP_MARKUP, true, false, false, false, false),
            0);
  // The first copy was made before the plug-in record was set and could not show that it is left
  // out, so another is needed.
  MarkupNode* second = MarkupNode::Create();
  ASSERT_EQ(second->ConstructCopy(&state_, source, false), STATUS_OK);
  EXPECT_FALSE(second->HasAttribute(ATTR_PRIVATE_PLUGIN_OBJECT, ATTR_GROUP_MARKUP, true));
  EXPECT_TRUE(source->HasAttribute(ATTR_PRIVATE_PLUGIN_OBJECT, ATTR_GROUP_MARKUP, true));
  EXPECT_EQ(Text(second, HTML_ATTRIBUTE_SRC), Text(source, HTML_ATTRIBUTE_SRC));
  MarkupNode::DeleteSubtree(second);
  MarkupNode* text = MarkupNode::CreateTextNode(&state_, u"hello", 5, false, false, false);
  MarkupNode* text_copy = MarkupNode::Create();
  ASSERT_EQ(text_copy->ConstructCopy(&state_, text, false), STATUS_OK);
  EXPECT_EQ(Texts(text_copy), std::vector<std::u16string>{u"hello"});
  for (MarkupNode* node : {source, copy, text, text_copy}) MarkupNode::DeleteSubtree(node);
  ExpectAllReturned();
}

TEST_F(BuilderConstructTest, CopiesAsHtmlAreRebuiltByName) {
  int32_t other = MarkupNode::FindOrAddNamespace(u"urn:example:other", u"o");
  ASSERT_GT(other, 0);
  Tokens tokens;
  // The element name travels as a private entry at the head of the array. The tag name read back
  // below is just "b".
  tokens.Add(ATTR_PRIVATE_ELEMENT_NAME, u"<:b").Add(1, u"c1", u"class").Add(1, u"z", u"zeta");
  // Tokens has no way to set the special field, so the first entry is finished by hand. Another
  // call of Get would undo this.
  TokenAttribute* array = tokens.Get();
  array[0].namespace_index = ATTR_GROUP_MARKUP;
  array[0].special = 1;
  MarkupNode* source = MarkupNode::Create();
  ASSERT_EQ(source->Construct(&state_, other, NODE_TYPE_UNKNOWN_ELEMENT, array, 0, false),
            STATUS_OK);
  ASSERT_EQ(std::u16string(source->GetTagName()), u"b");
  MarkupNode* copy = MarkupNode::Create();
  // The last argument asks for an HTML copy. The unknown element in a foreign namespace is looked
  // up by its name and becomes a real b. Likewise "class", which the source held under code 1, is
  // now found by its HTML code, while "zeta" is still found by name.
  ASSERT_EQ(copy->ConstructCopy(&state_, source, true), STATUS_OK);
  EXPECT_TRUE(copy->IsType(HTML_ELEMENT_B, XML_NS_TYPE_HTML));
  EXPECT_EQ(Text(copy, HTML_ATTRIBUTE_CLASS), u"c1");
  TextBuffer buffer;
  EXPECT_EQ(std::u16string(copy->GetAttributeByName(u"zeta", NAMESPACE_ANY, false, &buffer)), u"z");
  MarkupNode::DeleteSubtree(source);
  MarkupNode::DeleteSubtree(copy);
  ExpectAllReturned();
}

TEST_F(BuilderConstructTest, IsindexExpandsIntoFiveChildren) {
  MarkupNode* isindex = Build(HTML, HTML_ELEMENT_ISINDEX, nullptr);
  // The children are a rule, the prompt, a line break, the input and another rule. They hang below
  // the element and go with it when its subtree is deleted.
  isindex->ExpandIsindex(&state_, u"Search:");
  std::vector<int32_t> types;
  for (MarkupNode* child = isindex->FirstChildNode(); child; child = child->NextSiblingNode())
    types.push_back(child->Type());
  EXPECT_EQ(types, (std::vector<int32_t>{HTML_ELEMENT_HR, NODE_TYPE_TEXT, HTML_ELEMENT_BR,
                                         HTML_ELEMENT_INPUT, HTML_ELEMENT_HR}));
  MarkupNode* text = isindex->FirstChildNode()->NextSiblingNode();
  EXPECT_EQ(Texts(text), std::vector<std::u16string>{u"Search:"});
  // Steps from the prompt over the line break to the input.
  MarkupNode* input = text->NextSiblingNode()->NextSiblingNode();
  EXPECT_EQ(Text(input, HTML_ATTRIBUTE_TYPE), u"text");
  EXPECT_EQ(Text(input, HTML_ATTRIBUTE_SIZE), u"20");
  EXPECT_FALSE(state_.OutOfMemory());
  MarkupNode::DeleteSubtree(isindex);
  ExpectAllReturned();
}

TEST_F(BuilderConstructTest, ProcessingInstructionsAndDoctypes) {
  MarkupNode* pi = nullptr;
  // Without a state the call fails and leaves the caller's pointer null.
  EXPECT_EQ(MarkupNode::CreateProcessingInstruction(&pi, nullptr, u"x", u"y"), STATUS_ERROR);
  EXPECT_EQ(pi, nullptr);
  ASSERT_EQ(MarkupNode::CreateProcessingInstruction(&pi, &state_, u"xml-stylesheet",
                                                    u"href=\"a.css\""),
            STATUS_OK);
  EXPECT_EQ(pi->Type(), NODE_TYPE_PROCESSING_INSTRUCTION);
  EXPECT_EQ(pi->Origin(), NODE_ORIGIN_SCRIPT);
  EXPECT_EQ(Text(pi, HTML_ATTRIBUTE_TARGET), u"xml-stylesheet");
  EXPECT_EQ(Text(pi, HTML_ATTRIBUTE_CONTENT), u"href=\"a.css\"");
  // The target "xml-stylesheet" makes the instruction a style sheet link, and its content is then
  // also read as attributes. The raw content stays readable beside them.
  EXPECT_TRUE(pi->IsStyleSheetLink());
  EXPECT_NE(pi->GetSourceList(), nullptr);
  EXPECT_EQ(Text(pi, HTML_ATTRIBUTE_HREF), u"a.css");
  // The next call stores a new node in the same pointer, so this one has to go first.
  MarkupNode::DeleteSubtree(pi);

  // The first of each of the six is kept; other names and repeats are not.
  ASSERT_EQ(MarkupNode::CreateProcessingInstruction(
                &pi, &state_, u"xml-stylesheet",
                u"href=\"a.css\" type='text/css' rel=\"x\" href=\"b.css\" alternate=\"yes\" "
                u"title=\"a > b\" media=\"print\" charset=\"utf-8\" alternate=\"no\""),
            STATUS_OK);
  // The second href, "b.css", is ignored. In the title the '>' stands inside quotation marks and
  // does not end the value, and rel is not one of the names that are taken over.
  EXPECT_EQ(Text(pi, HTML_ATTRIBUTE_HREF), u"a.css");
  EXPECT_EQ(Text(pi, HTML_ATTRIBUTE_TYPE), u"text/css");
  EXPECT_EQ(Text(pi, HTML_ATTRIBUTE_TITLE), u"a > b");
  // The double's media object writes no text; it is there.
  EXPECT_NE(Text(pi, HTML_ATTRIBUTE_MEDIA), u"<none>");
  EXPECT_EQ(Text(pi, HTML_ATTRIBUTE_CHARSET), u"utf-8");
  EXPECT_EQ(Text(pi, HTML_ATTRIBUTE_REL), u"<none>");
  EXPECT_EQ(Private(pi, 38, ATTR_BOOL), 1u);

  MarkupNode* other = nullptr;
  // The same kind of content under another target is not parsed, so there is no href.
  ASSERT_EQ(MarkupNode::CreateProcessingInstruction(&other, &state_, u"php", u"href=\"a\""),
            STATUS_OK);
  EXPECT_FALSE(other->IsStyleSheetLink());
  EXPECT_EQ(Text(other, HTML_ATTRIBUTE_HREF), u"<none>");

  XmlDeclInfo info;
  ASSERT_EQ(info.SetDoctype(u"html", u"-//W3C//DTD XHTML 1.0 Strict//EN", nullptr, nullptr),
            STATUS_OK);
  MarkupNode* doctype = nullptr;
  ASSERT_EQ(MarkupNode::CreateDoctype(&doctype, &state_, info), STATUS_OK);
  EXPECT_EQ(doctype->Type(), NODE_TYPE_DOCTYPE);
  ASSERT_NE(doctype->GetDoctypeInfo(), nullptr);
  EXPECT_EQ(std::u16string(doctype->GetDoctypeInfo()->Name()), u"html");
  MarkupNode* unnamed = nullptr;
  // A declaration without a name still makes a doctype node, but one that holds no info.
  ASSERT_EQ(MarkupNode::CreateDoctype(&unnamed, &state_, XmlDeclInfo()), STATUS_OK);
  EXPECT_EQ(unnamed->GetDoctypeInfo(), nullptr);
  for (MarkupNode* node : {pi, other, doctype, unnamed}) MarkupNode::DeleteSubtree(node);
  ExpectAllReturned();
}

TEST_F(BuilderConstructTest, EscapedTextAndPlainText) {
  TextBuffer buffer;
  // The text contains a double quote that is not converted in this mode, so single quotes are put
  // around it. The null text that follows adds nothing, not even a pair of quotes, and the last
  // call adds its text without any.
  MarkupNode::AppendEscapedText(&buffer, false, u"a<\"b\">&", true);
  MarkupNode::AppendEscapedText(&buffer, false, nullptr, true);
  MarkupNode::AppendEscapedText(&buffer, false, u" <i>", false);
  EXPECT_EQ(std::u16string(buffer.CStr()), u"'a&lt;\"b\"&gt;&amp;' &lt;i&gt;");
  // Converting all: the quotation mark is a reference, so double quotes
  // hold it, and control characters show as their code.
  TextBuffer all;
  // The form feed becomes \0C and the delete character \7F, while the apostrophe and the accented
  // letter stay as they are.
  MarkupNode::AppendEscapedText(&all, true, u"a\"b'\f\x7f", true);
  MarkupNode::AppendEscapedText(&all, true, nullptr, false);
  MarkupNode::AppendEscapedText(&all, true, u" <x\u00e9>", false);
  EXPECT_EQ(std::u16string(all.CStr()), u"\"a&quot;b'\\0C\\7F\" &lt;x\u00e9&gt;");
  MarkupNode* node = MarkupNode::Create();
  // This way of setting the text never decodes: all seven characters are kept.
  ASSERT_EQ(node->InitTextSimple(&state_, u"a&amp;b", 7), STATUS_OK);
  EXPECT_EQ(Texts(node), std::vector<std::u16string>{u"a&amp;b"});
  MarkupNode::DeleteSubtree(node);
  ExpectAllReturned();
}

TEST_F(BuilderConstructTest, OutOfMemoryKeepsNothingHalfMade) {
  Tokens tokens;
  tokens.Add(HTML_ATTRIBUTE_SRC, u"a&amp;b")
      .Add(HTML_ATTRIBUTE_COORDS, u"1,2")
      .Add(HTML_ATTRIBUTE_WIDTH, u"5%")
      .Add(1, u"v", u"x");
  // Made before the sweep, which fails the vector's allocations too.
  TokenAttribute* made = tokens.Get();
  for (int32_t type : {HTML_ELEMENT_EMBED, HTML_ELEMENT_INPUT, HTML_ELEMENT_LINK}) {
    SCOPED_TRACE(type);
    uint64_t runs = SweepAllocationFailures([&] {
      // A new state for each run, as one that has met a failure would spoil the comparison of its
      // mark with the status below.
      MarkupDocState state;
      state.SetEnvironment(&environment_);
      MarkupNode* node = MarkupNode::Create();
      if (!node) return;
      // Room for the four attributes and the closing entry. It lies on the stack and is filled
      // afresh for each run, so copying the tokens needs no allocation that could fail.
      TokenAttribute array[5];
      std::copy(made, made + 5, array);
      Status status = node->Construct(&state, HTML, type, array, 0, true);
      // Holds in both directions: a failed construction must mark the state, and a successful one
      // must not.
      EXPECT_EQ(status != STATUS_OK, state.OutOfMemory());
      if (status == STATUS_OK) {
        MarkupNode* copy = MarkupNode::Create();
        if (copy) {
          Status copied = copy->ConstructCopy(&state, node, false);
          EXPECT_TRUE(copied == STATUS_OK || copied == STATUS_NO_MEMORY);
          // The copy is deleted whether or not it was completed, so a half-made one must be fit
          // for deletion. The same goes for the node below.
          MarkupNode::DeleteSubtree(copy);
        }
      }
      MarkupNode::DeleteSubtree(node);
      ExpectAllReturned();
    });
    EXPECT_GT(runs, 0u);
  }
  // Long enough to need more than one record of 32766, and ending in an unfinished reference, so
  // that both the group and the kept tail are built under failure. Like the tokens above, it is
  // made before the sweep.
  std::u16string text = std::u16string(40000, u'y') + u"&am";
  uint64_t runs = SweepAllocationFailures([&] {
    MarkupDocState state;
    MarkupNode* node = MarkupNode::CreateTextNode(&state, text.data(),
                                                  static_cast<int32_t>(text.size()), true, false,
                                                  false);
    if (node) {
      // Completes the reference begun by "&am", which means that the kept tail has to be
      // rewritten.
      Status status = node->SetText(&state, u"p;", 2, true, false, false);
      EXPECT_EQ(status != STATUS_OK, state.OutOfMemory());
      MarkupNode::DeleteSubtree(node);
    } else {
      // A null node is the only sign of failure here, so the state must tell the reason.
      EXPECT_TRUE(state.OutOfMemory());
    }
    ExpectAllReturned();
  });
  EXPECT_GT(runs, 0u);
}

}  // namespace
