/*
 * Checks that the small value records behind attributes (text, URLs, number lists, parameter
 * lists, value objects) store what they are given and pay back what they charge. Most tests set a
 * value, read it back, compare the bytes charged through Used() with an exact figure, then release
 * the value and call ExpectAllReturned(). The figures are absolute, so whatever an earlier step
 * charged has to be gone before the next one is measured. The out-of-memory tests repeat a body
 * under SweepAllocationFailures and check what a failed call leaves behind. The parameter tests go
 * further and check how a value is rewritten by element and attribute name.
 */
#include "core/doctree/attributes/attr_values.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/strings/text_buffer.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/attributes/attr_value_object.h"
#include "core/doctree/attributes/token_attribute.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/url/resource/url_handle.h"

namespace {

using namespace doctree_test;

using AttrValuesTest = DoctreeFixture;

TEST_F(AttrValuesTest, TextRecordCutsDecodesAndKeepsTheSource) {
  // Longer than a record can hold: the 40000 characters are cut to 32766, so Length() gives 32766
  // and the charge is 32767 * 2 = 65534 bytes.
  std::u16string long_text(40000, u'x');
  struct Row {
    std::u16string text;
    bool decode, flag, keep_source;
    std::u16string stored;
    const uni_char* source;
  } rows[] = {
      {long_text, false, false, false, std::u16string(32766, u'x'), nullptr},
      {u"a&amp;b", true, false, false, u"a&b", nullptr},
      {u"a&amp;b", false, true, false, u"a&amp;b", nullptr},
      {u"a&amp;b", false, false, true, u"a&b", u"a&amp;b"},  // keeping the source decodes
      {u"", false, false, false, u"", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(&row - rows);
    TextNodeText record;
    ASSERT_EQ(record.Set(row.text.data(), static_cast<int32_t>(row.text.size()), row.decode,
                         row.flag, row.keep_source),
              STATUS_OK);
    EXPECT_EQ(std::u16string(record.text), row.stored);
    EXPECT_EQ(record.Length(), static_cast<int32_t>(row.stored.size()));
    EXPECT_EQ(record.Flag(), row.flag);
    EXPECT_EQ(record.KeepsSource(), row.keep_source);
    // The charge counts the terminator and two bytes a character: "a&b" costs (3 + 1) * 2 = 8. A
    // kept source adds nothing to it, as the row that keeps "a&amp;b" is charged the same 8 bytes.
    EXPECT_EQ(Used(), (record.Length() + 1) * 2);
    if (row.source) {
      EXPECT_EQ(std::u16string(record.SourceText()), row.source);
    } else {
      EXPECT_EQ(record.SourceText(), nullptr);
    }
    TextNodeText copy;
    ASSERT_EQ(copy.Copy(record), STATUS_OK);
    EXPECT_EQ(std::u16string(copy.text), row.stored);
    // Equal words mean the copy took over the packed state as well as the characters.
    EXPECT_EQ(copy.word, record.word);
    if (row.source) {
      EXPECT_EQ(std::u16string(copy.SourceText()), row.source);
    }
    copy.Free();
    record.Free();
    EXPECT_EQ(record.text, nullptr);
    // Both records are freed inside the loop because the next row compares Used() with the charge
    // of one record alone.
    ExpectAllReturned();
  }
}

TEST_F(AttrValuesTest, TextRecordOutOfMemoryLeavesNoText) {
  uint64_t runs = SweepAllocationFailures([this] {
    TextNodeText record;
    // All seven characters of "a&amp;b" go in with the source kept, so this run covers decoding
    // and keeping together.
    if (record.Set(u"a&amp;b", 7, false, false, true).IsError()) {
      EXPECT_EQ(record.text, nullptr);
      EXPECT_EQ(record.Length(), 0);
    }
    // Copy runs even when Set has failed, so it must also cope with a record that has null text
    // and length 0.
    TextNodeText copy;
    if (copy.Copy(record).IsError()) {
      EXPECT_EQ(copy.text, nullptr);
    }
    copy.Free();
    record.Free();
    ExpectAllReturned();
  });
  // An exact count, where the other sweeps here give only a lower bound: a change in how often Set
  // or Copy allocates shows up in this line.
  EXPECT_EQ(runs, 2u);
}

TEST_F(AttrValuesTest, UrlValueCountsItsTextAndDropsTheResolvedUrl) {
  Own<UrlAttrValue> value;
  ASSERT_EQ(UrlAttrValue::Create(u"a/b.html", &value), STATUS_OK);
  EXPECT_EQ(std::u16string(value->Text()), u"a/b.html");
  // Eight characters at two bytes each. Unlike the text record above, the terminator is not
  // charged.
  EXPECT_EQ(Used(), 16);
  UrlHandle url;
  ASSERT_EQ(value->SetUrl(url), STATUS_OK);
  EXPECT_NE(value->Url(), nullptr);
  // The length wins over the terminator: six of the eight characters are taken, which makes the
  // charge 12. New text also drops the resolved URL, since that belonged to the old text.
  ASSERT_EQ(value->SetText(u"c.html--", 6), STATUS_OK);
  EXPECT_EQ(std::u16string(value->Text()), u"c.html");
  EXPECT_EQ(value->Url(), nullptr);
  EXPECT_EQ(Used(), 12);
  // Null text clears the value and brings its charge down to 0.
  ASSERT_EQ(value->SetText(nullptr, -1), STATUS_OK);
  EXPECT_EQ(value->Text(), nullptr);
  EXPECT_EQ(Used(), 0);
  // Gives the destructor some text to release, so that the check after reset() has something to
  // prove.
  ASSERT_EQ(value->SetText(u"x", -1), STATUS_OK);
  value.reset();
  ExpectAllReturned();

  ASSERT_EQ(UrlAttrValue::Create(u"old", &value), STATUS_OK);
  // Makes the very next allocation fail; passing 0 below switches that off again. Without the
  // switch back, later allocations would still run under the failure setting.
  CoreAllocator::FailNthAllocation(1);
  EXPECT_EQ(value->SetText(u"new", -1), STATUS_NO_MEMORY);
  CoreAllocator::FailNthAllocation(0);
  EXPECT_EQ(value->Text(), nullptr);  // the old text went first
  EXPECT_EQ(Used(), 0);
  value.reset();

  NodeUrlHolder holder;
  ASSERT_EQ(holder.Set(&url), STATUS_OK);
  EXPECT_NE(holder.Get(), nullptr);
  // The holder keeps a handle of its own, so its address differs from that of the handle passed
  // in.
  EXPECT_NE(holder.Get(), &url);
  ASSERT_EQ(holder.Set(nullptr), STATUS_OK);
  EXPECT_EQ(holder.Get(), nullptr);
}

TEST_F(AttrValuesTest, ListRecordsChargeTheirFixedFigures) {
  Own<IntListValue> list = IntListValue::Create(3);
  ASSERT_NE(list, nullptr);
  // A fixed 16 for the record plus three items of four bytes.
  EXPECT_EQ(Used(), 16 + 12);
  list->Items()[2] = -7;
  ASSERT_EQ(list->Text().Set(u"1,2,-7"), STATUS_OK);
  Own<IntListValue> copy;
  ASSERT_EQ(list->Copy(&copy), STATUS_OK);
  EXPECT_EQ(copy->Count(), 3);
  EXPECT_EQ(copy->Items()[2], -7);
  EXPECT_EQ(std::u16string(copy->Text().CStr()), u"1,2,-7");
  // The text "1,2,-7" was set before the copy, yet the total is just twice 28: a list's text is
  // not charged.
  EXPECT_EQ(Used(), 2 * (16 + 12));
  copy.reset();
  list.reset();

  Own<ParamList> params = ParamList::Create(3);
  ASSERT_NE(params, nullptr);
  // Two spare rows come on top of the three asked for. The charge below is 16 with no row in use.
  EXPECT_EQ(params->Capacity(), 5);
  EXPECT_EQ(params->Count(), 0);
  EXPECT_EQ(Used(), 16);
  // The argument is extra room, not a total. The new capacity is the rows in use, plus that room,
  // plus two: 0 + 6 + 2 = 8. The old capacity of 5 plays no part.
  Own<ParamList> params_copy = params->Copy(6);
  ASSERT_NE(params_copy, nullptr);
  EXPECT_EQ(params_copy->Capacity(), 8);
  params_copy.reset();
  params.reset();

  uni_char text[] = u"chunk";
  Own<TextPiece> owned = TextPiece::Create(text, 5, true);
  // A borrowed piece points straight into the caller's array, so the array has to outlive it. The
  // owned one has its own copy, which is why the two pointers are compared below.
  Own<TextPiece> borrowed = TextPiece::Create(text, 5, false);
  ASSERT_NE(owned, nullptr);
  ASSERT_NE(borrowed, nullptr);
  EXPECT_NE(owned->Text(), text);
  EXPECT_EQ(borrowed->Text(), text);
  EXPECT_EQ(Used(), 5 * 2 + 28);  // only the owned chunk counts
  // Null text with a length of 3 gives no piece at all, rather than an empty one.
  EXPECT_EQ(TextPiece::Create(nullptr, 3, true), nullptr);
  owned.reset();
  borrowed.reset();
  ExpectAllReturned();
}

TEST_F(AttrValuesTest, ListRecordsOutOfMemory) {
  uint64_t runs = SweepAllocationFailures([this] {
    Own<IntListValue> list = IntListValue::Create(2);
    if (list) {
      Own<IntListValue> copy;
      // A failed copy must leave the target null, so a caller can't pick up half a list.
      if (list->Copy(&copy).IsError()) {
        EXPECT_EQ(copy, nullptr);
      }
    }
    list.reset();
    Own<ParamList> params = ParamList::Create(1);
    // The copy takes the place of its original, and a failed copy leaves params null. Either way
    // the original is released here.
    if (params) params = params->Copy(0);
    params.reset();
    TextPieceList chunks;
    if (chunks.Append(u"ab", 2, true).IsError()) {
      // A piece that couldn't be made must not leave an entry in the list.
      EXPECT_TRUE(chunks.IsEmpty());
    }
    chunks.DeleteAll();
    ExpectAllReturned();
  });
  EXPECT_GT(runs, 5u);
}

// The token only points into the two strings, so both must outlive it. That is why callers pass
// named strings and not temporaries.
TokenAttribute Token(int32_t code, const std::u16string& name, const std::u16string& value) {
  TokenAttribute token;
  token.code = code;
  token.name = name.data();
  token.name_length = static_cast<int32_t>(name.size());
  token.value = value.data();
  token.value_length = static_cast<int32_t>(value.size());
  return token;
}


TEST_F(AttrValuesTest, ParameterValuesAreRewrittenByElementAndName) {
  // Size values have limited room: these 25 digits come back cut short, while "100%" fits and
  // stays as it is.
  std::u16string long_width(25, u'9');
  struct Row {
    int32_t element, code;
    std::u16string name, value;
    bool xml;
    const uni_char* stored;  // null: no value
  } rows[] = {
      {HTML_ELEMENT_APPLET, HTML_ATTRIBUTE_CODE, u"code", u"Main.JAVA", false, u"Main.class"},
      {HTML_ELEMENT_APPLET, HTML_ATTRIBUTE_CODE, u"code", u"Main.java", false, u"Main.class"},
      {HTML_ELEMENT_APPLET, HTML_ATTRIBUTE_CODE, u".JAV", u".JAV", false, u".JAV"},  // four characters stay
      {HTML_ELEMENT_OBJECT, HTML_ATTRIBUTE_CODE, u"code", u"Main.java", false, u"Main.java"},
      {HTML_ELEMENT_OBJECT, HTML_ATTRIBUTE_WIDTH, u"width", u"100%", false, u"100%"},
      {HTML_ELEMENT_OBJECT, HTML_ATTRIBUTE_HEIGHT, u"height", long_width, false, u"9999999999999999999"},
      {HTML_ELEMENT_EMBED, 1, u"flashvars", u"  a   b  ", false, u"a b"},
      {HTML_ELEMENT_OBJECT, 1, u"flashvars", u"  a   b  ", false, u"  a   b  "},
      {HTML_ELEMENT_OBJECT, 1, u"q", u"x&amp;y", false, u"x&y"},
      {HTML_ELEMENT_OBJECT, 1, u"q", u"x&amp;y", true, u"x&amp;y"},  // XML: as written
      {HTML_ELEMENT_OBJECT, 1, u"empty", u"", false, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(&row - rows);
    // A fresh list for each row keeps the result at index 0 and the count at 1.
    Own<ParamList> list = ParamList::Create(0);
    ASSERT_NE(list, nullptr);
    TokenAttribute token = Token(row.code, row.name, row.value);
    ASSERT_EQ(list->Append(row.xml, row.element, token), STATUS_OK);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(std::u16string(list->Name(0)), row.name);
    if (row.stored) {
      ASSERT_NE(list->Value(0), nullptr);
      EXPECT_EQ(std::u16string(list->Value(0)), row.stored);
    } else {
      // An empty value is stored as null, not as an empty string, so readers of Value() have to
      // check for it.
      EXPECT_EQ(list->Value(0), nullptr);
    }
    // The rewriting has to work on the list's own copy; the token still points at the row's text,
    // which must not change.
    EXPECT_EQ(std::u16string(token.value, static_cast<size_t>(token.value_length)),
              row.value);  // untouched
  }
  ExpectAllReturned();
}

TEST_F(AttrValuesTest, ParameterListsGrowReplaceAndCopy) {
  Own<ParamList> list = ParamList::Create(0);
  ASSERT_NE(list, nullptr);
  std::u16string names[] = {u"src", u"WIDTH", u"quality", u"", u"loop"};
  std::u16string values[] = {u"a.swf", u"80", u"high", u"dropped", u"true"};
  TokenAttribute tokens[6];
  // Only WIDTH gets its real code, since the code, not the name, marks a size value. The nameless
  // token sits before the last one to show that it is skipped and doesn't end the walk.
  for (int i = 0; i < 5; ++i) tokens[i] = Token(i == 1 ? HTML_ATTRIBUTE_WIDTH : 1, names[i], values[i]);
  // Code 0 ends the array, as AppendAll is given no count.
  tokens[5].code = 0;
  ASSERT_EQ(list->AppendAll(false, HTML_ELEMENT_OBJECT, tokens), STATUS_OK);
  EXPECT_EQ(list->Count(), 4);  // the nameless token adds nothing
  EXPECT_EQ(list->Capacity(), 4);
  std::u16string quality = u"Quality";
  std::u16string best = u"best";
  // Names match without regard to case, so "Quality" replaces the value in row 2 and the count
  // stays at 4.
  ASSERT_EQ(list->SetOrAppend(false, HTML_ELEMENT_OBJECT, Token(1, quality, best)), STATUS_OK);
  EXPECT_EQ(list->Count(), 4);
  EXPECT_EQ(std::u16string(list->Value(2)), u"best");
  std::u16string qual = u"qual";
  // "qual" is only the start of "quality" and must not match it. It becomes a fifth row, and the
  // full list grows from 4 to 6.
  ASSERT_EQ(list->SetOrAppend(false, HTML_ELEMENT_OBJECT, Token(1, qual, best)), STATUS_OK);
  EXPECT_EQ(list->Count(), 5);
  EXPECT_EQ(list->Capacity(), 6);

  Own<ParamList> copy = list->Copy(0);
  ASSERT_NE(copy, nullptr);
  // Five rows in use, no extra room asked for, and the two spare ones.
  EXPECT_EQ(copy->Capacity(), 7);
  ASSERT_EQ(copy->Count(), 5);
  for (int32_t row = 0; row < 5; ++row) {
    EXPECT_EQ(std::u16string(copy->Name(row)), std::u16string(list->Name(row)));
    EXPECT_EQ(std::u16string(copy->Value(row)), std::u16string(list->Value(row)));
  }
  // The copied width keeps room for 20 characters.
  uni_char* width = const_cast<uni_char*>(copy->Value(1));
  // The source held just "80", so these writes fit only if the copy made the larger block again
  // and didn't size it by the text.
  for (int i = 0; i < ParamList::SIZE_VALUE_ROOM; ++i) width[i] = u'1';
  width[ParamList::SIZE_VALUE_ROOM] = 0;
  EXPECT_EQ(std::u16string(copy->Value(1)).size(), 20u);
  copy.reset();
  list.reset();
  ExpectAllReturned();
}

TEST_F(AttrValuesTest, ParameterListOutOfMemory) {
  std::u16string name = u"width";
  std::u16string value = u"12&amp;";
  uint64_t runs = SweepAllocationFailures([&] {
    Own<ParamList> list = ParamList::Create(0);
    if (!list) return;
    // Create(0) leaves room for two rows, so the third append also takes the growing path through
    // the sweep.
    for (int i = 0; i < 3; ++i) {
      int32_t count = list->Count();
      if (list->Append(false, HTML_ELEMENT_OBJECT, Token(HTML_ATTRIBUTE_WIDTH, name, value)).IsError()) {
        EXPECT_LE(list->Count(), count + 1);  // a name may stand without its value
        break;
      }
    }
    // Copied even after a failed append, so Copy also meets a row that has a name but no value.
    Own<ParamList> copy = list->Copy(1);
    copy.reset();
    list.reset();
    ExpectAllReturned();
  });
  EXPECT_GT(runs, 5u);
}

TEST_F(AttrValuesTest, ValueObjectsCopyAndWriteThemselves) {
  AttrValueObject base;
  EXPECT_TRUE(base.IsType(ATTR_VALUE_TYPE_BASE));
  EXPECT_FALSE(base.IsType(ATTR_VALUE_TYPE_QUALIFIED_NAME));
  EXPECT_TRUE(base.Adopt(nullptr));
  Own<AttrValueObject> copy;
  ASSERT_EQ(base.Copy(&copy), STATUS_OK);
  EXPECT_NE(copy, nullptr);
  CoreAllocator::FailNthAllocation(1);
  // The holder still has the copy made above; a failed call must clear it and not leave the
  // earlier object in place.
  EXPECT_EQ(base.Copy(&copy), STATUS_NO_MEMORY);
  CoreAllocator::FailNthAllocation(0);
  EXPECT_EQ(copy, nullptr);

  // The text is prefix, colon and local name. A null or empty prefix drops the colon too, and the
  // URI never shows in it.
  struct Row {
    const uni_char* uri;
    const uni_char* prefix;
    const uni_char* local;
    const uni_char* text;
  } rows[] = {
      {u"urn:x", u"x", u"widget", u"x:widget"},
      {nullptr, nullptr, u"widget", u"widget"},
      {u"urn:x", u"", u"widget", u"widget"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(&row - rows);
    XmlPrefixedName name;
    name.SetShallow(row.uri, row.prefix, row.local);
    Own<QualifiedNameValue> value;
    ASSERT_EQ(QualifiedNameValue::Create(name, &value), STATUS_OK);
    EXPECT_TRUE(value->IsType(ATTR_VALUE_TYPE_QUALIFIED_NAME));
    EXPECT_FALSE(value->IsType(ATTR_VALUE_TYPE_BASE));
    Own<AttrValueObject> name_copy;
    ASSERT_EQ(value->Copy(&name_copy), STATUS_OK);
    value.reset();  // the copy owns its own strings
    TextBuffer buffer;
    ASSERT_EQ(name_copy->AppendText(&buffer), STATUS_OK);
    EXPECT_EQ(std::u16string(buffer.CStr()), row.text);
    const uni_char* uri = static_cast<QualifiedNameValue*>(name_copy.get())->Name().Uri();
    // A string can't be built from a null pointer, so a missing URI is compared through a marker
    // on both sides.
    EXPECT_EQ(std::u16string(uri ? uri : u"(none)"), std::u16string(row.uri ? row.uri : u"(none)"));
  }
}

TEST_F(AttrValuesTest, ValueObjectsOutOfMemory) {
  // Filled before the sweep, so that only the value objects made from it meet the failures.
  XmlDeclInfo source;
  ASSERT_EQ(
      source.SetDoctype(u"svg", u"-//W3C//DTD SVG 1.1//EN",
                        u"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd", u"<!ENTITY a 'b'>"),
      STATUS_OK);
  XmlPrefixedName name;
  name.SetShallow(u"urn:x", u"x", u"widget");
  uint64_t runs = SweepAllocationFailures([&] {
    Own<DoctypeInfoValue> doctype;
    if (DoctypeInfoValue::Create(source, &doctype).IsOk()) {
      EXPECT_EQ(UniStrCompare(doctype->Info().InternalSubset(), u"<!ENTITY a 'b'>"), 0);
      Own<AttrValueObject> copy;
      if (doctype->Copy(&copy).IsError()) {
        EXPECT_EQ(copy, nullptr);
      }
    } else {
      EXPECT_EQ(doctype, nullptr);
    }
    Own<QualifiedNameValue> value;
    if (QualifiedNameValue::Create(name, &value).IsError()) {
      EXPECT_EQ(value, nullptr);
    }
  });
  EXPECT_GT(runs, 5u);
}

}  // namespace
