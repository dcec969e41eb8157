/*
 * Checks a set of header fields from building and parsing to the bytes written. A set holds
 * fields, a field holds values, and a value may itself be a list with a separator of its own.
 * Writing takes two steps, GetLength and then Write into a buffer of that size, so the Text
 * helpers compare the two each time. Many tests therefore write, change something deep inside and
 * write again, which would expose a length that was not brought up to date. Others cover refused
 * input, field order, failing allocations and the wiping of replaced values.
 */
#include "core/net/mime_header_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/records/byte_array.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/url/headers/name_value_list.h"

namespace {

// The set's text, checking that its announced length is what it writes.
std::string Text(const MimeHeaderSet& set) {
  const size_t length = set.GetLength();
  // Sixteen marker bytes follow the announced length. An overrun of up to that size stays inside
  // the buffer and is caught by the check of the tail.
  std::string text(length + 16, '#');
  char* end = set.Write(text.data());
  EXPECT_EQ(static_cast<size_t>(end - text.data()), length);
  EXPECT_EQ(text.substr(length), std::string(16, '#'));
  text.resize(length);
  return text;
}

std::string Text(const MimeValueElement& element) {
  // The spare bytes only keep a small overrun inside the buffer; the end pointer is what tells of
  // it.
  std::string text(element.GetLength() + 8, '#');
  char* end = element.Write(text.data());
  EXPECT_EQ(static_cast<size_t>(end - text.data()), element.GetLength());
  text.resize(element.GetLength());
  return text;
}

TEST(MimeHeaderSetTest, WritesFieldsWithTheirSeparators) {
  MimeHeaderSet set;
  ASSERT_EQ(set.SetValue("Content-Type", "text/html"), STATUS_OK);
  ASSERT_EQ(set.SetParameter("Content-Type", "charset", "x", false), STATUS_OK);
  EXPECT_EQ(Text(set), "Content-Type: text/html; charset=x\r\n");

  struct Case {
    int kind;
    const char* text;
  };
  // The outer kind shows between a and b, while the inner list keeps its semicolon between b and
  // c. Kinds 0, 3 and 9 put nothing between values, and 2, 7 and 8 break the line with a fold.
  const Case cases[] = {
      {0, "ab; c"}, {1, "a b; c"},     {2, "a\r\n b; c"}, {3, "ab; c"},       {4, "a, b; c"},
      {5, "a; b; c"}, {6, "a b; c"}, {7, "a,\r\n b; c"}, {8, "a;\r\n b; c"}, {9, "ab; c"},
  };
  for (const Case& c : cases) {
    MimeHeaderSet kinds;
    MimeHeaderField* field = kinds.AddField("X", MIME_PLACE_END, c.kind);
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->AddValue("a"), STATUS_OK);
    ASSERT_EQ(field->AddValue(""), STATUS_OK);  // empty: writes nothing, no separator of its own
    // A nested list keeps its own separator.
    auto inner = MakeOwn<HeaderValueList>(MIME_SEPARATOR_SEMICOLON);
    auto b = MakeOwn<MimeHeaderParam>();
    auto cc = MakeOwn<MimeHeaderParam>();
    ASSERT_EQ(b->SetValue("b", false), STATUS_OK);
    ASSERT_EQ(cc->SetValue("c", false), STATUS_OK);
    inner->Append(std::move(b));
    inner->Append(std::move(cc));
    field->AddElement(std::move(inner));
    EXPECT_EQ(Text(kinds), std::string("X: ") + c.text + "\r\n") << c.kind;
  }
}

TEST(MimeHeaderSetTest, ParametersQuoteAndCutTheirValues) {
  struct Case {
    const char* name;
    std::string value;
    bool quote;
    const char* text;
  };
  // With quoting on, inner quotes and backslashes are escaped and quotes at the ends are dropped
  // before new ones are added, so a lone quote becomes an empty quoted string. With quoting off,
  // the value is cut at the first blank line, a line break at either end is removed and folds stay
  // as they are.
  const Case cases[] = {
      {"", "plain", false, "plain"},
      {"n", "v", false, "n=v"},
      {"n", "", false, "n="},
      {"name", "say \"hi\" now", true, "name=\"say \\\"hi\\\" now\""},
      {"name", "say \"hi\"", true, "name=\"say \\\"hi\""},  // an outer quote is taken for a delimiter
      {"name", "\"already\"", true, "name=\"already\""},
      {"path", "a\\b", true, "path=\"a\\\\b\""},
      {"", "\"", true, "\"\""},
      {"n x", "v", false, "n=v"},  // the name ends at its first space
      {"", "first\r\n\r\nsecond", false, "first"},
      {"", "first\n\nsecond", false, "first"},
      {"", "\r\n\r\nlead", false, ""},
      {"", "\r\nlead\r\n", false, "lead"},
      {"", "one\r\n two", false, "one\r\n two"},
      {"", "one\n\ttwo", false, "one\n\ttwo"},
      {"", "\r\n folded", false, "\n folded"},
  };
  for (const Case& c : cases) {
    MimeHeaderParam param;
    // Rows with an empty name skip SetName, which leaves the element nameless, and it then writes
    // its value without an equals sign.
    if (*c.name) {
      ASSERT_EQ(param.SetName(c.name), STATUS_OK) << c.name;
    }
    ASSERT_EQ(param.SetValue(c.value, c.quote), STATUS_OK) << c.value;
    EXPECT_EQ(Text(param), c.text) << c.value;
  }
  MimeHeaderParam empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty.GetLength(), 0u);
}

// Nothing set through the set may end its line early or begin another one.
TEST(MimeHeaderSetTest, RefusesWhatWouldBreakOutOfItsLine) {
  struct Case {
    std::string value;
    Status status;
  };
  // A line break passes only at the very end or when a space or tab after it makes it a fold. In
  // "a\r\n\tb\r\nc" the first break is a fold but the second is not, so the whole value is
  // refused.
  const Case cases[] = {
      {"a\r\nX-Injected: 1", STATUS_NOT_ALLOWED}, {"a\nX-Injected: 1", STATUS_NOT_ALLOWED},
      {"a\rb", STATUS_NOT_ALLOWED},               {std::string("a\0b", 3), STATUS_NOT_ALLOWED},
      {"a\x01", STATUS_NOT_ALLOWED},              {"a\x7f", STATUS_NOT_ALLOWED},
      {"a\r\n\tb\r\nc", STATUS_NOT_ALLOWED},     {"a\r\n", STATUS_OK},
      {"a\r\n\tb", STATUS_OK},                    {"\ta\tb", STATUS_OK},
  };
  for (const Case& c : cases) {
    MimeHeaderSet set;
    ASSERT_EQ(set.SetValue("X", "kept"), STATUS_OK);
    EXPECT_EQ(set.SetValue("X", c.value), c.status) << c.value;
    const std::string text = Text(set);
    // Reading the text back is the real test: a line that broke out would count as a second field.
    NameValueList back;
    ASSERT_EQ(back.Parse(text, NV_PARSE_HEADER_BLOCK), STATUS_OK);
    ASSERT_EQ(back.GetCount(), 1) << text;
    EXPECT_EQ(back.First()->Name(), "X");
  }
  const char* names[] = {"", "Bad Name", "Bad:Name", "Bad\r\nName", "Bad\x80", "\tX"};
  for (const char* name : names) {
    MimeHeaderSet set;
    // A refused name must not leave an empty field behind, hence the count of 0 after both
    // attempts.
    EXPECT_EQ(set.AddField(name), nullptr) << name;
    EXPECT_EQ(set.SetValue(name, "v"), STATUS_NOT_ALLOWED) << name;
    EXPECT_EQ(set.Count(), 0);
  }
  MimeHeaderParam param;
  // The equals sign and the semicolon delimit parameters, so a name holding one would be read back
  // as something else.
  EXPECT_EQ(param.SetName("a=b"), STATUS_NOT_ALLOWED);
  EXPECT_EQ(param.SetName("a;b"), STATUS_NOT_ALLOWED);
  EXPECT_EQ(param.SetName("a\x01"), STATUS_NOT_ALLOWED);
}

TEST(MimeHeaderSetTest, FieldKindsAndTheEnabledFlag) {
  MimeHeaderSet set;
  MimeHeaderField* empty_ordinary = set.AddField("Empty");
  ASSERT_NE(empty_ordinary, nullptr);
  EXPECT_EQ(Text(set), "");  // an ordinary field without values writes nothing

  auto element = MakeOwn<MimeHeaderField>(MIME_SEPARATOR_SPACE, MIME_FIELD_ELEMENT);
  auto line = MakeOwn<MimeHeaderField>(MIME_SEPARATOR_SPACE, MIME_FIELD_ELEMENT_LINE);
  ASSERT_EQ(element->SetName("input"), STATUS_OK);
  ASSERT_EQ(line->SetName("form"), STATUS_OK);
  // An element field writes its name even without values, while the element line kind writes
  // nothing until it has some. Neither the name nor the values get a colon or a line end here.
  EXPECT_EQ(element->GetLength(), 5u);  // the name alone
  EXPECT_EQ(line->GetLength(), 0u);
  ASSERT_EQ(element->AddParameter("name", "q", true), STATUS_OK);
  ASSERT_EQ(element->AddParameter("value", "1", true), STATUS_OK);
  std::string text(element->GetLength(), '#');
  EXPECT_EQ(element->Write(text.data()), text.data() + text.size());
  EXPECT_EQ(text, "input name=\"q\" value=\"1\"");

  ASSERT_EQ(set.SetValue("A", "1"), STATUS_OK);
  ASSERT_EQ(set.SetValue("B", "2"), STATUS_OK);
  ASSERT_EQ(set.SetValue("a", "3"), STATUS_OK);  // same field: names are case-insensitive
  // A disabled field stays in the set with its values and is only passed over in writing, so
  // enabling it brings back both 1 and 3.
  ASSERT_EQ(set.SetEnabled("A", false), STATUS_OK);
  EXPECT_EQ(Text(set), "B: 2\r\n");
  ASSERT_EQ(set.SetEnabled("A", true), STATUS_OK);
  EXPECT_EQ(Text(set), "A: 1; 3\r\nB: 2\r\n");
  // Disabling a name the set does not hold creates the field in that state. The count of 4 below
  // is Empty, A, B and New.
  ASSERT_EQ(set.SetEnabled("New", false), STATUS_OK);
  ASSERT_NE(set.FindField("new"), nullptr);
  EXPECT_FALSE(set.FindField("new")->IsEnabled());
  EXPECT_EQ(set.Count(), 4);

  // The separator belongs to the field and not to the stored values, so changing it alters how
  // values already added are joined.
  ASSERT_EQ(set.SetSeparator("A", MIME_SEPARATOR_COMMA), STATUS_OK);
  EXPECT_EQ(Text(set), "A: 1, 3\r\nB: 2\r\n");
  ASSERT_EQ(set.ReplaceValue("A", "only"), STATUS_OK);
  ASSERT_EQ(set.ReplaceParameter("B", "p", "v", false), STATUS_OK);
  EXPECT_EQ(Text(set), "A: only\r\nB: p=v\r\n");
  set.ClearValues("B");
  ASSERT_EQ(set.SetParameter("B", "", "", false), STATUS_OK);  // adds nothing
  EXPECT_EQ(Text(set), "A: only\r\n");

  // An element is taken only when it finds its field.
  Own<MimeValueElement> list = MakeOwn<HeaderValueList>(MIME_SEPARATOR_COMMA);
  auto* values = static_cast<HeaderValueList*>(list.get());
  for (const char* v : {"x", "y"}) {
    auto param = MakeOwn<MimeHeaderParam>();
    ASSERT_EQ(param->SetValue(v, false), STATUS_OK);
    values->Append(std::move(param));
  }
  // std::move only offers the list. A refusal leaves it with the caller, so the same pointer can
  // be used for the second call.
  EXPECT_EQ(set.AddValueElement("Bad Name", std::move(list)), STATUS_NOT_ALLOWED);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(set.AddValueElement("A", std::move(list)), STATUS_OK);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(Text(set), "A: only, x, y\r\n");  // the field joins with its own separator
  MimeHeaderField* a = set.FindField("A");
  // This drops the values the field had, the nested list included, before setting the new one.
  ASSERT_EQ(a->SetNameAndValue("Renamed", "v"), STATUS_OK);
  EXPECT_EQ(Text(set), "Renamed: v\r\n");
}

TEST(MimeHeaderSetTest, PlacesFieldsByPositionAndAnchor) {
  struct Case {
    int position;
    const char* anchor;
    const char* order;
  };
  // The set holds A, B, A; N is added.
  const Case cases[] = {
      {0, "B", "NABA"},  {-1, "B", "ABAN"}, {1, "A", "NABA"}, {2, "B", "ANBA"}, {1, "Z", "NABA"},
      {3, "A", "ABAN"},  {4, "B", "ABNA"},  {3, "Z", "ABAN"}, {5, "A", "ABAN"}, {4, "", "ABAN"},
  };
  for (const Case& c : cases) {
    MimeHeaderSet set;
    ASSERT_NE(set.AddField("A"), nullptr);
    ASSERT_NE(set.AddField("B"), nullptr);
    ASSERT_NE(set.AddField("A"), nullptr);
    ASSERT_NE(set.AddField("N", c.position, MIME_SEPARATOR_SEMICOLON, c.anchor), nullptr);
    std::string order;
    for (MimeHeaderField* f = set.First(); f; f = f->NextField()) order += f->Name();
    EXPECT_EQ(order, c.order) << c.position << " " << c.anchor;
  }

  MimeHeaderSet set;
  MimeHeaderField* first = set.AddField("A");
  set.AddField("B");
  MimeHeaderField* last = set.AddField("a");
  EXPECT_EQ(set.FindField("A"), first);
  EXPECT_EQ(set.FindField("A", true), last);
  EXPECT_EQ(set.FindField(""), nullptr);
  // PlaceField also moves a field the set already holds: A, B, a becomes B, A, a.
  set.PlaceField(first, 4, "B");
  EXPECT_EQ(set.First()->Name(), "B");
  // The flag starts the search at the end, so the later field goes and the first one, equal but
  // for case, stays.
  EXPECT_TRUE(set.RemoveField("a", true));
  EXPECT_EQ(set.FindField("A"), first);
  EXPECT_TRUE(set.RemoveField("A"));
  EXPECT_FALSE(set.RemoveField("A"));
  EXPECT_EQ(set.Count(), 1);

  // The null pointer ends the array. B is already there, so only C and D are added to make 3.
  const char* names[] = {"B", "C", "D", nullptr};
  ASSERT_EQ(set.EnsureFields(names, MIME_SEPARATOR_COMMA), STATUS_OK);
  EXPECT_EQ(set.Count(), 3);
}

TEST(MimeHeaderSetTest, ParsesACallersHeaderBlock) {
  const char* extra_names[] = {"X-Private"};
  struct Case {
    std::string block;
    bool whole;
    int exclusion;
    size_t consumed;
    const char* text;
  };
  // When the whole block is promised, the answer is one less than its length with the blank line:
  // 13 for the 14 bytes of the second row. Otherwise a finished block gives its full length, and
  // an unfinished one its size plus one, as 13 for 12 bytes, with nothing taken. A forbidden byte
  // gives 0, but a badly named line or one with a lone CR is merely skipped. The extra name is
  // dropped whatever its case, even with exclusion 0.
  const Case cases[] = {
      {"A: 1\r\nB: 2\r\n\r\nbody", false, 0, 14, "A: 1\r\nB: 2\r\n"},
      {"A: 1\r\nB: 2\r\n\r\nbody", true, 0, 13, "A: 1\r\nB: 2\r\n"},
      {"A: 1\n\nbody", false, 0, 6, "A: 1\r\n"},
      {"A: 1\r\nB: 2\r\n", false, 0, 13, ""},  // not ended yet: nothing taken
      {"A: 1\r\nB: 2", false, 0, 11, ""},
      {"A: 1\r\nB: 2", true, 0, 10, "A: 1\r\nB: 2\r\n"},
      {"A: 1\r\n\x01: 2\r\n\r\n", true, 0, 0, ""},
      {std::string("A: \0\r\n\r\n", 8), true, 0, 0, ""},
      {"A: 1\r\n\r\n\x01", false, 0, 8, "A: 1\r\n"},  // the body is not the block's
      {"A: caf\xe9\r\n\r\n", true, 0, 10, "A: caf\xe9\r\n"},
      {"A: one\r\n two\r\n\r\n", true, 0, 15, "A: one two\r\n"},
      {"Authorization: x\r\nAccept: y\r\nX-A: z\r\n\r\n", true, 1, 38, "X-A: z\r\n"},
      {"authorization: x\r\nContent-Type: y\r\n\r\n", true, 2, 36, "authorization: x\r\n"},
      {"Bcc: a@b\r\nTo: c@d\r\n\r\n", true, 3, 20, "To: c@d\r\n"},
      {"Bcc: a@b\r\n\r\n", true, 4, 11, "Bcc: a@b\r\n"},
      {"x-private: 1\r\nA: 2\r\n\r\n", true, 0, 21, "A: 2\r\n"},
      {"A: 1\r\nA: 2\r\n\r\n", true, 0, 13, "A: 1; 2\r\n"},
      {"Bad Name: 1\r\nA: x\ry\r\nB: 2\r\n\r\n", true, 0, 28, "B: 2\r\n"},
  };
  for (const Case& c : cases) {
    MimeHeaderSet set;
    // Starting from an error shows that the call sets the status itself.
    Status status = STATUS_ERROR;
    EXPECT_EQ(set.ParseHeaderBlock(c.block.data(), c.block.size(), c.whole, c.exclusion, {extra_names, 1}, &status),
              c.consumed)
        << c.block;
    // The status is OK in these rows even for a refused or unfinished block, so a caller has to
    // tell them apart by the number consumed.
    EXPECT_EQ(status, STATUS_OK);
    EXPECT_EQ(Text(set), c.text) << c.block;
  }
}

// The block read as the URL layer's header list reads it, each line then
// set as its own value.
std::string ThroughNameValueList(const std::string& block) {
  NameValueList lines;
  // A field's line ends in CRLF, so neither of these words can pass for a set's text and the
  // comparison fails visibly.
  if (!lines.Parse(block, NV_PARSE_HEADER_BLOCK).IsOk()) return "refused";
  MimeHeaderSet set;
  for (NameValueItem* item = lines.First(); item; item = lines.Next(item)) {
    const Status status = set.SetValue(item->Name(), item->Value());
    // A line the set refuses is left out here just as ParseHeaderBlock leaves it out, and the
    // lines after it still count.
    if (!status.IsOk() && status != STATUS_NOT_ALLOWED) return "failed";
  }
  return Text(set);
}

TEST(MimeHeaderSetTest, ReadsBlocksLineByLineAsTheHeaderListDoes) {
  // Folds, blank and colon-less lines, empty names, lone CRs and repeated
  // names in every mix, each block ended so it is read whole.
  const char* const fragments[] = {"A", "b", ":", " ", "\t", "\r\n", "\n", "x y", "\r", "B-c", ": v"};
  // The fixed seed makes every run build the same blocks, so a failure can be repeated.
  uint32_t seed = 77;
  int compared = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string block;
    seed = seed * 1103515245 + 12345;
    // The upper bits are used because the low bits of such a generator repeat after few steps. The
    // result is 1 to 14 fragments.
    const int count = 1 + static_cast<int>((seed >> 16) % 14);
    for (int i = 0; i < count; ++i) {
      seed = seed * 1103515245 + 12345;
      block += fragments[(seed >> 16) % std::size(fragments)];
    }
    MimeHeaderSet set;
    Status status = STATUS_ERROR;
    const size_t consumed = set.ParseHeaderBlock(block.data(), block.size(), true, 0, {}, &status);
    if (consumed == 0) continue;  // a forbidden byte or an empty block
    ASSERT_EQ(status, STATUS_OK);
    EXPECT_EQ(Text(set), ThroughNameValueList(block)) << block;
    ++compared;
  }
  // Skipped rounds compare nothing, so this keeps the test from passing on too few blocks.
  EXPECT_GT(compared, 2000);
}

TEST(MimeHeaderSetTest, LongBlocksAreReadWholeUpToTheLimit) {
  // Past the room kept on the stack, with a fold, and then past the limit.
  const std::string value(3000, 'v');
  const std::string block = "A: " + value + "\r\n  w\r\nB: 2\r\n\r\n";
  MimeHeaderSet set;
  Status status = STATUS_ERROR;
  // One less than the size, as for the shorter blocks that were promised whole. The fold with its
  // two spaces is read as a single space before w.
  EXPECT_EQ(set.ParseHeaderBlock(block.data(), block.size(), true, 0, {}, &status), block.size() - 1);
  EXPECT_EQ(status, STATUS_OK);
  EXPECT_EQ(Text(set), "A: " + value + " w\r\nB: 2\r\n");

  const std::string too_long = "A: " + std::string(NV_MAX_HEADER_BLOCK, 'v') + "\r\n\r\n";
  MimeHeaderSet refused;
  // A block over the limit also gives 0, but unlike one with a forbidden byte it sets an error
  // status.
  EXPECT_EQ(refused.ParseHeaderBlock(too_long.data(), too_long.size(), true, 0, {}, &status), 0u);
  EXPECT_EQ(status, STATUS_OUT_OF_RANGE);
  EXPECT_EQ(refused.Count(), 0);
}

TEST(MimeHeaderSetTest, LengthFollowsChangesMadeThroughTheValues) {
  MimeHeaderSet set;
  ASSERT_EQ(set.SetValue("Content-Type", "multipart/form-data"), STATUS_OK);
  ASSERT_EQ(set.SetParameter("Content-Type", "boundary", "abc", false), STATUS_OK);
  auto inner = MakeOwn<HeaderValueList>(MIME_SEPARATOR_COMMA);
  auto nested_value = MakeOwn<MimeHeaderParam>();
  ASSERT_EQ(nested_value->SetValue("p", false), STATUS_OK);
  // The raw pointers are taken before ownership moves on. They stay usable only while the element
  // is alive in its list.
  MimeHeaderParam* inner_value = nested_value.get();
  inner->Append(std::move(nested_value));
  HeaderValueList* nested = inner.get();
  ASSERT_EQ(set.AddValueElement("Content-Type", std::move(inner)), STATUS_OK);
  MimeHeaderField* field = set.FindField("Content-Type");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(Text(set), "Content-Type: multipart/form-data; boundary=abc; p\r\n");

  // Each step changes an element the set has measured already.
  auto* first = static_cast<MimeHeaderParam*>(field->Values().First());
  ASSERT_EQ(first->SetValue("text/plain", false), STATUS_OK);
  EXPECT_EQ(Text(set), "Content-Type: text/plain; boundary=abc; p\r\n");
  auto* boundary = static_cast<MimeHeaderParam*>(first->Next());
  ASSERT_EQ(boundary->SetValue("a much longer boundary text", true), STATUS_OK);
  EXPECT_EQ(Text(set), "Content-Type: text/plain; boundary=\"a much longer boundary text\"; p\r\n");
  ASSERT_EQ(inner_value->SetName("q"), STATUS_OK);
  EXPECT_EQ(Text(set), "Content-Type: text/plain; boundary=\"a much longer boundary text\"; q=p\r\n");
  auto more = MakeOwn<MimeHeaderParam>();
  ASSERT_EQ(more->SetValue("r", false), STATUS_OK);
  // The change is made two levels below the set, so the new length has to travel through the
  // nested list and the field to be seen.
  nested->Append(std::move(more));
  nested->SetSeparator(MIME_SEPARATOR_FOLD);
  EXPECT_EQ(Text(set), "Content-Type: text/plain; boundary=\"a much longer boundary text\"; q=p\r\n r\r\n");
  {
    // The element is still linked when it is destroyed. Its destructor has to take it out of the
    // list, or the next write would visit freed memory.
    Own<MimeValueElement> gone(boundary);
  }
  EXPECT_EQ(Text(set), "Content-Type: text/plain; q=p\r\n r\r\n");
  {
    // Now the head of the list goes, which makes the nested list the field's first value.
    Own<MimeValueElement> gone(field->Values().First());  // the field's first value
  }
  EXPECT_EQ(Text(set), "Content-Type: q=p\r\n r\r\n");
  ASSERT_EQ(field->AddValue("after"), STATUS_OK);
  EXPECT_EQ(Text(set), "Content-Type: q=p\r\n r; after\r\n");

  // An element moved to another list leaves this one measured without it.
  HeaderValueList other(MIME_SEPARATOR_SPACE);
  // Appending takes the element out of the nested list, leaving only r there, so it never has two
  // owners.
  other.Append(Own<MimeValueElement>(inner_value));
  EXPECT_EQ(Text(set), "Content-Type: r; after\r\n");
  EXPECT_EQ(Text(other), "q=p");
  // This destroys the nested list as well, so the pointer to it must not be used from here on. The
  // moved element lives on in the other list.
  field->Values().DeleteAll();
  EXPECT_EQ(Text(set), "");
  EXPECT_EQ(field->AddValue("x"), STATUS_OK);
  EXPECT_EQ(Text(set), "Content-Type: x\r\n");
}

TEST(MimeHeaderSetTest, LengthFollowsChangesToFieldsAndTheirPlaces) {
  MimeHeaderSet set;
  ASSERT_EQ(set.SetValue("A", "1"), STATUS_OK);
  ASSERT_EQ(set.SetValue("B", "2"), STATUS_OK);
  EXPECT_EQ(Text(set), "A: 1\r\nB: 2\r\n");
  MimeHeaderField* a = set.FindField("A");
  // The name is changed on the field and not through the set, whose total must still grow by five
  // characters.
  ASSERT_EQ(a->SetName("Longer"), STATUS_OK);
  EXPECT_EQ(Text(set), "Longer: 1\r\nB: 2\r\n");
  a->SetEnabled(false);
  EXPECT_EQ(Text(set), "B: 2\r\n");
  a->SetEnabled(true);
  a->SetSeparator(MIME_SEPARATOR_COMMA);
  ASSERT_EQ(a->AddValue("3"), STATUS_OK);
  EXPECT_EQ(Text(set), "Longer: 1, 3\r\nB: 2\r\n");
  EXPECT_TRUE(set.RemoveField("B"));
  EXPECT_EQ(Text(set), "Longer: 1, 3\r\n");

  // Fields moved in from another set, and one of them deleted from outside.
  MimeHeaderSet other;
  ASSERT_EQ(other.SetValue("C", "4"), STATUS_OK);
  ASSERT_EQ(other.SetValue("D", "5"), STATUS_OK);
  EXPECT_EQ(Text(other), "C: 4\r\nD: 5\r\n");
  // The fields themselves move, in their order, and the other set is left empty, which its own
  // length must show as well.
  set.MergeFrom(&other, MIME_PLACE_FRONT, {});
  EXPECT_EQ(Text(other), "");
  EXPECT_EQ(Text(set), "C: 4\r\nD: 5\r\nLonger: 1, 3\r\n");
  {
    // Deleting a field from outside unlinks it from the set, just as a deleted value leaves its
    // list.
    Own<MimeHeaderField> gone(set.FindField("D"));
  }
  EXPECT_EQ(Text(set), "C: 4\r\nLonger: 1, 3\r\n");
  ASSERT_EQ(set.FindField("C")->SetNameAndValue("C", "four"), STATUS_OK);
  EXPECT_EQ(Text(set), "C: four\r\nLonger: 1, 3\r\n");

  // An element field placed in the set changes its form.
  auto element = MakeOwn<XmlElementHeader>(MIME_FIELD_ELEMENT_LINE);
  ASSERT_EQ(element->SetName("x"), STATUS_OK);
  // The set takes over the released field, and the pointer is kept only to change the field while
  // the set holds it.
  XmlElementHeader* x = element.release();
  set.PlaceField(x, MIME_PLACE_END, {});
  EXPECT_EQ(Text(set), "C: four\r\nLonger: 1, 3\r\n<x/>\r\n");
  // A single flag alters the written form, so one character fewer has to be announced.
  x->SetEmptyElement(false);
  EXPECT_EQ(Text(set), "C: four\r\nLonger: 1, 3\r\n<x>\r\n");
  ASSERT_EQ(x->AddParameter("a", "b", true), STATUS_OK);
  EXPECT_EQ(Text(set), "C: four\r\nLonger: 1, 3\r\n<x a=\"b\">\r\n");
}

// A field type of a caller's own, changed behind the set's back.
class CallerLine final : public MimeHeaderField {
 public:
  CallerLine() noexcept : MimeHeaderField(MIME_SEPARATOR_SPACE, MIME_FIELD_ELEMENT) {}
  // The length comes from a public string that can be assigned without any call to the base class,
  // so the set gets no notice of a change.
  size_t GetLength() const noexcept override { return text.size(); }
  char* Write(char* out) const noexcept override { return std::copy(text.begin(), text.end(), out); }
  std::string text = "GET / HTTP/1.1\r\n";
};

TEST(MimeHeaderSetTest, FieldsOfOtherTypesAreMeasuredEachTime) {
  MimeHeaderSet set;
  auto line = MakeOwn<CallerLine>();
  CallerLine* request = line.get();
  set.PlaceField(line.release(), MIME_PLACE_FRONT, {});
  ASSERT_EQ(set.SetValue("Host", "a"), STATUS_OK);
  EXPECT_EQ(Text(set), "GET / HTTP/1.1\r\nHost: a\r\n");
  // The line grows from 16 to 23 bytes. A remembered length would be seven short and fail the
  // check in Text.
  request->text = "POST /longer HTTP/1.1\r\n";
  EXPECT_EQ(Text(set), "POST /longer HTTP/1.1\r\nHost: a\r\n");
}

// The observer lambda captures nothing, so it reaches the test's vector through this pointer.
std::vector<std::string>* g_wiped = nullptr;

TEST(MimeHeaderSetTest, ReplacedValuesAreWipedBeforeTheyAreFreed) {
  std::vector<std::string> wiped;
  g_wiped = &wiped;
  SetByteWipeObserver([](const uint8_t* data, size_t size) {
    g_wiped->emplace_back(reinterpret_cast<const char*>(data), size);
  });
  {
    MimeHeaderParam param;
    ASSERT_EQ(param.SetValue("secret-one", false), STATUS_OK);
    ASSERT_EQ(param.SetValue("two", true), STATUS_OK);
    // The first value replaced nothing, so only the second call wipes.
    ASSERT_EQ(wiped.size(), 1u);
    // Eleven zero bytes are one more than the ten characters of the old value. The observer sees
    // them already cleared, before the memory is given back.
    EXPECT_EQ(wiped[0], std::string(11, '\0'));
  }
  EXPECT_EQ(wiped.size(), 2u);  // and the last one with the element
  // The observer is removed before the pointer is cleared, as a wipe in between would go through a
  // null pointer.
  SetByteWipeObserver(nullptr);
  g_wiped = nullptr;
}

TEST(MimeHeaderSetTest, ValuesKeepTheirBytesWhateverTheirLengthAndTheOneBefore) {
  // Short and long values in turn, each replacing the one before.
  MimeHeaderParam param;
  for (size_t size : {0u, 1u, 30u, 31u, 32u, 33u, 31u, 200u, 5u}) {
    // The letter depends on the length, so bytes left over from the value before would differ: 33
    // times h is followed by 31 times f. Length 0 still counts as having a value.
    const std::string value(size, static_cast<char>('a' + size % 26));
    ASSERT_EQ(param.SetValue(value, false), STATUS_OK);
    EXPECT_TRUE(param.HasValue());
    EXPECT_EQ(param.Value(), value);
    EXPECT_EQ(Text(param), value);
  }
}

TEST(MimeHeaderSetTest, OutOfMemoryLeavesTheSetWhole) {
  const std::string block = "A: 1\r\nB: two\r\n three\r\nA: 4\r\n\r\n";
  const uint64_t runs = SweepAllocationFailures([&] {
    MimeHeaderSet set;
    const Status set_status = set.SetParameter("Content-Type", "charset", "utf-8", true);
    EXPECT_TRUE(set_status.IsOk() || set_status == STATUS_NO_MEMORY);
    Status status = STATUS_OK;
    const size_t consumed = set.ParseHeaderBlock(block.data(), block.size(), false, 0, {}, &status);
    if (status.IsOk()) {
      // The block ends with its blank line, so success means all of it was consumed. A failed
      // allocation must report 0 and never a part.
      EXPECT_EQ(consumed, block.size());
    } else {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(consumed, 0u);
    }
    // Whatever was taken is consistent (written without allocating here).
    char text[128];
    const size_t length = set.GetLength();
    // The length is checked before the write, since the buffer is a fixed array on the stack.
    ASSERT_LT(length, sizeof text);
    EXPECT_EQ(set.Write(text), text + length);

    // An encoder that fails leaves the list as it was.
    HeaderValueList list(MIME_SEPARATOR_SEMICOLON_FOLD);
    const Status encoded = EncodeRfc2231Parameter(&list, "filename", std::string_view(
        "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"), "UTF-8");
    // The 26 bytes become 78 characters, 85 with the charset prefix, which is more than two pieces
    // of 42 hold. The list must gain all three pieces or none.
    EXPECT_EQ(list.Count(), encoded.IsOk() ? 3 : 0);
    if (!encoded.IsOk()) {
      EXPECT_EQ(encoded, STATUS_NO_MEMORY);
    }
    MimeHeaderParam word;
    const Status worded = word.SetEncodedWord("subject", "caf\xc3\xa9", "utf-8", MIME_WORD_CHOOSE, false);
    EXPECT_TRUE(worded.IsOk() || worded == STATUS_NO_MEMORY);
    if (worded.IsOk()) {
      EXPECT_EQ(word.Value(), "=?utf-8?B?Y2Fmw6k=?=");
    }
  });
  // Shows that the sweep made enough allocations fail to reach beyond the first steps.
  EXPECT_GT(runs, 10u);
}

}  // namespace

namespace {

std::string Order(const MimeHeaderSet& set) {
  std::string order;
  for (MimeHeaderField* f = set.First(); f; f = f->NextField()) order += f->Name();
  return order;
}

void Fill(MimeHeaderSet* set, const char* names) {
  // The length of 1 is needed because the rest of the names follows each letter in the same
  // string.
  for (const char* p = names; *p; ++p) ASSERT_NE(set->AddField(std::string_view(p, 1)), nullptr);
}

// Upper-case names are this set's, lower-case the other's (equal without
// regard to case).
TEST(MimeHeaderSetMergeTest, MovesEveryFieldByThePosition) {
  struct Case {
    int position;
    const char* anchor;
    const char* order;
  };
  // This set: A B C A; the other: x b y a b.
  const Case cases[] = {
      {0, "", "xbyabABCA"},  {1, "C", "ABxbyabCA"},  {1, "Z", "xbyabABCA"}, {2, "C", "aAbbBxyCA"},
      {3, "B", "ABbbxyCAa"}, {4, "A", "ABCAxbyab"},  {4, "Z", "ABCAxbyab"}, {7, "A", "ABCAxbyab"},
  };
  for (const Case& c : cases) {
    MimeHeaderSet set;
    MimeHeaderSet other;
    Fill(&set, "ABCA");
    Fill(&other, "xbyab");
    set.MergeFrom(&other, c.position, c.anchor);
    EXPECT_EQ(Order(set), c.order) << c.position << " " << c.anchor;
    EXPECT_EQ(other.Count(), 0);
  }
  MimeHeaderSet set;
  MimeHeaderSet empty;
  Fill(&set, "AB");
  set.MergeFrom(&empty, 0, "");
  // Merging a set into itself must change nothing, though source and target are the same list.
  set.MergeFrom(&set, 0, "");
  EXPECT_EQ(Order(set), "AB");
}

TEST(MimeHeaderSetMergeTest, XmlElementsWriteTheirTags) {
  XmlElementHeader element;
  ASSERT_EQ(element.SetName("field"), STATUS_OK);
  ASSERT_EQ(element.AddParameter("name", "q", true), STATUS_OK);
  struct Case {
    int kind;
    bool empty;
    const char* start;
    const char* end;
  };
  // An empty element closes itself and has no end tag. Otherwise the plain kind ends its line only
  // after the end tag, so content can follow the start tag directly, while the line kind gives
  // each tag a line of its own.
  const Case cases[] = {
      {MIME_FIELD_ELEMENT, true, "<field name=\"q\"/>\r\n", ""},
      {MIME_FIELD_ELEMENT, false, "<field name=\"q\">", "</field>\r\n"},
      {MIME_FIELD_ELEMENT_LINE, false, "<form>\r\n", "</form>\r\n"},
      {MIME_FIELD_ELEMENT_LINE, true, "<form/>\r\n", ""},
  };
  for (const Case& c : cases) {
    XmlElementHeader line(c.kind);
    XmlElementHeader* tag = &line;
    if (c.kind == MIME_FIELD_ELEMENT) {
      tag = &element;
    } else {
      ASSERT_EQ(line.SetName("form"), STATUS_OK);
    }
    // The shared element is used by two rows, so the flag is set each time and nothing carries
    // over from the row before.
    tag->SetEmptyElement(c.empty);
    std::string start(tag->GetLength(), '#');
    EXPECT_EQ(tag->Write(start.data()), start.data() + start.size());
    EXPECT_EQ(start, c.start);
    std::string end(tag->EndTagLength(), '#');
    EXPECT_EQ(tag->WriteEndTag(end.data()), end.data() + end.size());
    EXPECT_EQ(end, c.end);
  }
}

}  // namespace
