/*
 * Runs header text through NameValueList::Parse under numeric syntax flags and checks the items
 * that come out. Most tests are tables of rows handed to CheckCases, which parses each text into a
 * fresh list and compares its flat Dump with the expected one. The others look at what a dump
 * can't show: keyword ids, who holds the text after an in-place parse, the block size limit,
 * number reading and the decoder hook. The last test repeats parses while allocations fail and
 * expects a list that is still consistent.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/url/headers/name_value_list.h"

namespace {

// Items as "name" (no value) or "name=[value]", joined by " | ".
std::string Dump(const NameValueList& list) {
  std::string out;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    const NameValueItem* item = list.Get(i);
    // The separator depends on the index and not on out being empty, so an empty first name stays
    // visible: "; charset=x" under 66 dumps as " | charset=[x]".
    if (i) out += " | ";
    out += item->Name();
    // An empty value still prints its brackets, which keeps "a=" (dumped as "a=[]") apart from a
    // bare "a".
    if (item->HasValue()) {
      out += "=[";
      out += item->Value();
      out += "]";
    }
  }
  return out;
}

// One row: the syntax, the input and the dump it must give. The out-of-memory rows leave items
// null and take their expected text from a reference parse, so they must not go through
// CheckCases, which compares items with a std::string.
struct ParseCase {
  uint32_t flags;
  const char* text;
  const char* items;
};

void CheckCases(const ParseCase* cases, size_t count, bool variant = false) {
  for (size_t i = 0; i < count; ++i) {
    const ParseCase& c = cases[i];
    // Parse appends to what a list already holds, so each row needs a list of its own. The variant
    // is built by a factory and splits the same flags differently.
    Own<NameValueList> list = variant ? NameValueList::ConstructVariant(NV_TABLE_NONE) : MakeOwn<NameValueList>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Parse(c.text, c.flags), STATUS_OK) << c.flags << " " << c.text;
    EXPECT_EQ(Dump(*list), c.items) << "flags " << c.flags << ": " << c.text;
  }
}

// Under 2 only semicolons separate items, so "a, b=1, 2" is a single item named "a, b"; under 5
// commas separate as well. The first equals sign ends the name, which leaves "b=c" as the value of
// "a=b=c". Text between a closing quote and the next separator is dropped, an unterminated quote
// runs to the end, and blank segments add no item.
TEST(NameValueParse, SemicolonParametersAndFeatureLists) {
  const ParseCase cases[] = {
      {2, "text/html; charset=utf-8", "text/html | charset=[utf-8]"},
      {2, "charset = \"iso-8859-1\" ", "charset=[iso-8859-1]"},
      {2, "a=\"x;y\"; b=2", "a=[x;y] | b=[2]"},
      {2, "a=\"say \\\"hi\\\" \\\\ ok\"", "a=[say \"hi\" \\ ok]"},
      {2, "a=\"unterminated; b=2", "a=[unterminated; b=2]"},
      {2, "a=\"x\"junk; b", "a=[x] | b"},
      {2, "a=; b", "a=[] | b"},
      {2, ";;  ; a ;", "a"},
      {2, "", ""},
      {2, "a=b=c", "a=[b=c]"},
      {2, "=x; y", "=[x] | y"},
      {2, "a, b=1, 2", "a, b=[1, 2]"},
      {2, "two words=x y", "two words=[x y]"},
      {5, "text/plain; charset=\"a\\\"b\"", "text/plain | charset=[a\"b]"},
      {5, "height=100,width=200, location ,scrollbars=yes", "height=[100] | width=[200] | location | scrollbars=[yes]"},
      {5, "title=\"a,b\",top=1", "title=[a,b] | top=[1]"},
  };
  CheckCases(cases, std::size(cases));
}

// With 66 the first segment is taken whole as a name, so "a=b" becomes an item without a value.
// Flag 2 drops empty segments, but here an empty one in front of a semicolon is kept; only a
// wholly empty text gives no items.
TEST(NameValueParse, MimeTypeFirstThenParameters) {
  const ParseCase cases[] = {
      {66, "text/html; charset=utf-8", "text/html | charset=[utf-8]"},
      {66, " image/png ", "image/png"},
      // The first item is the type even when it looks like a parameter.
      {66, "a=b; c=d", "a=b | c=[d]"},
      {66, "; charset=x", " | charset=[x]"},
      {66, "multipart/mixed; boundary=\"--b;1\"", "multipart/mixed | boundary=[--b;1]"},
      {66, "", ""},
  };
  // An empty type stays the first item, so a parameter never passes for the type.
  CheckCases(cases, std::size(cases));
}

// Parsing stops after one item, with its value if it has one. Separators inside quotes don't end
// it, spaces around the equals sign are dropped, and a text of separators alone is still a success
// with an empty list.
TEST(NameValueParse, FirstTokenOnly) {
  const ParseCase cases[] = {
      {100, "attachment; filename=\"a b.txt\"", "attachment"},
      {100, "  gzip, deflate", "gzip"},
      {100, "inline", "inline"},
      {100, "a=\"q;,\" rest", "a=[q;,]"},
      {100, "max-age = 10, private", "max-age=[10]"},
      {100, " ;, ", ""},
  };
  CheckCases(cases, std::size(cases));
}

// The first comma outside quotes ends the whole parse, not just the item: ", rel=x" therefore
// gives nothing, while the comma in "a, b" is part of the title.
TEST(NameValueParse, LinkParametersEndAtACommaOutsideQuotes) {
  const ParseCase cases[] = {
      {290, " rel=\"next\"; title=\"a, b\", <b>; rel=prev", "rel=[next] | title=[a, b]"},
      {290, "rel=stylesheet,<x>", "rel=[stylesheet]"},
      {290, "anchor; rel=x", "anchor | rel=[x]"},
      {290, ", rel=x", ""},
      {290, "title=\"\\\"q\\\"\"", "title=[\"q\"]"},
  };
  CheckCases(cases, std::size(cases));
}

// A line that starts with a space or tab continues the one before and is joined to it by one
// space, or by none if the value was still empty. A line without a colon or without a name is
// dropped, and a continuation goes with its dropped line. Repeated names stay separate items, a
// bare line feed also ends a line, and an empty line at the very start gives an empty list.
TEST(NameValueParse, HeaderBlockLinesWithFoldingToAnEmptyLine) {
  const ParseCase cases[] = {
      {408, "Content-Type: text/html\r\nContent-Length:  12 \r\n\r\nBody: no",
       "Content-Type=[text/html] | Content-Length=[12]"},
      {408, "X-Long: one\r\n two\r\n\tthree\r\nNext: 1\n", "X-Long=[one two three] | Next=[1]"},
      {408, "Empty:\r\n folded\r\n", "Empty=[folded]"},
      {408, "Empty:\r\nA: b", "Empty=[] | A=[b]"},
      {408, " leading fold\r\nA: b", "A=[b]"},
      {408, "no colon here\r\n continued\r\nA: b:c", "A=[b:c]"},
      {408, ": no name\r\nName : spaced", "Name=[spaced]"},
      {408, "\r\nA: b", ""},
      {408, "A: 1\nA: 2\n\n", "A=[1] | A=[2]"},
  };
  CheckCases(cases, std::size(cases));

  // Keyword ids come from the table chosen in the constructor. The numbers expected here are tied
  // to that table and must change along with its ids.
  NameValueList headers(NV_TABLE_HEADER_NAMES);
  ASSERT_EQ(headers.Parse("content-type: a\r\nSet-Cookie: x=1\r\n", 408), STATUS_OK);
  EXPECT_EQ(headers.Get(0)->KeywordId(), 15);
  EXPECT_EQ(headers.Get(1)->KeywordId(), 31);
}

// 0x45 splits at blanks and commas and treats quotes, semicolons and equals signs as ordinary
// text, so "c d" in quotes falls into two items. 0x163 keeps quoted text together and removes the
// quotes, even in the middle of a path, and leaves backslashes alone. An empty pair of quotes adds
// no item.
TEST(NameValueParse, WordAndFileLists) {
  const ParseCase cases[] = {
      {0x45, "utf-8, iso-8859-1  windows-1252,,", "utf-8 | iso-8859-1 | windows-1252"},
      {0x45, "a;b \"c d\"", "a;b | \"c | d\""},
      {0x45, "x=1", "x=1"},
      {0x163, "\"C:\\My Files\\a.txt\"; b.txt,c.txt d.txt", "C:\\My Files\\a.txt | b.txt | c.txt | d.txt"},
      {0x163, "C:\\\"My Dir\"\\x", "C:\\My Dir\\x"},
      {0x163, "\"\" ; \"unterminated, still one", "unterminated, still one"},
      {0x163, "", ""},
  };
  CheckCases(cases, std::size(cases));
}

// In the variant, flag 2 also splits at blanks and commas outside quotes. That makes "Digest" an
// item of its own, where a plain list reads "two words=x y" as one item.
TEST(NameValueParse, TheVariantReadsAuthenticationParameters) {
  const ParseCase cases[] = {
      {2, "Digest realm=\"r, s\", nonce=\"abc\", qop=\"auth,auth-int\", stale=true",
       "Digest | realm=[r, s] | nonce=[abc] | qop=[auth,auth-int] | stale=[true]"},
      {2, "Basic realm = \"x\"", "Basic | realm=[x]"},
      {2, "a=1 b=2;c", "a=[1] | b=[2] | c"},
  };
  CheckCases(cases, std::size(cases), true);

  Own<NameValueList> challenge = NameValueList::ConstructVariant(NV_TABLE_AUTHENTICATION_WORDS);
  ASSERT_TRUE(challenge && challenge->IsVariant());
  ASSERT_EQ(challenge->Parse("Digest qop=\"auth, auth-int\", nc=0000001f", 2), STATUS_OK);
  EXPECT_EQ(challenge->Get(0)->KeywordId(), 16);
  NameValueItem* qop = challenge->FindById(29);
  ASSERT_TRUE(qop);
  // ParseSubListOrRaise returns no status, so it runs inside a RecoveryFrame, whose Run hands one
  // back. The quoted value "auth, auth-int" is split again under 0x45 into the item's own
  // sub-list, whose words get keyword ids too.
  ASSERT_EQ(RecoveryFrame::Run([&] { qop->ParseSubListOrRaise(0x45); }), STATUS_OK);
  ASSERT_TRUE(qop->SubList());
  EXPECT_EQ(Dump(*qop->SubList()), "auth | auth-int");
  EXPECT_EQ(qop->SubList()->Get(1)->KeywordId(), 21);
  uint32_t nc = 0;
  ASSERT_TRUE(challenge->FindById(25)->GetValueNumber(16, &nc));
  EXPECT_EQ(nc, 31u);
}

// The flags must name a known syntax as a whole: neighbours of valid values such as 3, 407 and
// 0x46 are refused and leave the list empty. 0x800, the in-place option, is no syntax by itself.
TEST(NameValueParse, UnknownSyntaxIsRefused) {
  for (uint32_t flags : {0u, 1u, 3u, 407u, 0x800u, 0x46u}) {
    NameValueList list;
    EXPECT_EQ(list.Parse("a=b", flags), STATUS_OUT_OF_RANGE) << flags;
    EXPECT_EQ(list.GetCount(), 0);
  }
  NameValueList list;
  // 0x400 added to a known syntax is accepted, and "a b" still splits in two.
  EXPECT_EQ(list.Parse("a b", 0x45 | 0x400), STATUS_OK);
  EXPECT_EQ(list.GetCount(), 2);
}

TEST(NameValueParse, InPlaceSplitsTheCallersBufferAndACopyLeavesItAlone) {
  char text[] = "\"a b\", c";
  const std::string original = text;
  NameValueList copied;
  // The copying parse has to come first, because the in-place one below rewrites the same buffer.
  ASSERT_EQ(copied.Parse(text, std::strlen(text), 0x163), STATUS_OK);
  EXPECT_EQ(std::string(text), original);
  const char* name = copied.First()->Name().data();
  EXPECT_FALSE(name >= text && name < text + sizeof text);

  NameValueList in_place;
  ASSERT_EQ(in_place.Parse(text, std::strlen(text), 0x163 | 0x800), STATUS_OK);
  EXPECT_EQ(Dump(in_place), "a b | c");
  name = in_place.First()->Name().data();
  // After an in-place parse the items point into the caller's buffer, so it must live as long as
  // they are used.
  EXPECT_TRUE(name >= text && name < text + sizeof text);
  // The folded and unquoted texts were written over the buffer.
  char block[] = "A: 1\r\n 2\r\nB: \"3\"";
  NameValueList headers;
  ASSERT_EQ(headers.Parse(block, std::strlen(block), 408 | 0x800), STATUS_OK);
  // Unfolding shrinks the five characters of the first value to the three of "1 2", so the result
  // fits where the text stood. Header lines keep their quotes.
  EXPECT_EQ(Dump(headers), "A=[1 2] | B=[\"3\"]");
  EXPECT_EQ(headers.Get(0)->Name().data(), block);
}

TEST(NameValueParse, ParsingAppendsAndClearEmpties) {
  NameValueList list(NV_TABLE_PARAMETER_WORDS);
  ASSERT_EQ(list.Parse("charset=a", 2), STATUS_OK);
  ASSERT_EQ(list.Parse("gzip", 100), STATUS_OK);
  EXPECT_EQ(Dump(list), "charset=[a] | gzip");
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
  // Clear removes the items but not the keyword table, so a word parsed afterwards still gets its
  // id.
  ASSERT_EQ(list.Parse("x-gzip", 100), STATUS_OK);
  EXPECT_EQ(list.First()->KeywordId(), 16);
}

class NameValueBlockLimit : public CoreFixture {
 protected:
  void SetUp() override {
    // The base fixture is set up first, and the console module takes its slot before InitCore
    // runs. The test relies on GetCoreConsole giving a console after that.
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_module_), STATUS_OK);
    ASSERT_TRUE(InitCore().IsOk());
  }
  // g_core is handed the address of this member, so it lives in the fixture and outlasts the test
  // body.
  ConsoleModule console_module_;
};

TEST_F(NameValueBlockLimit, ABlockOverSixtyFourKilobytesIsRefusedAndNamed) {
  MessageConsole* console = GetCoreConsole();
  ASSERT_TRUE(console);
  const uint32_t before = console->Newest();

  // Builds one header line of exactly size bytes: for 20, eight of prefix, ten of fill and two for
  // the line end. The size must be at least 10, or the unsigned subtraction wraps.
  auto block_of = [](size_t size) {
    std::string text = "X-Fill: ";
    text.append(size - text.size() - 2, 'a');
    text += "\r\n";
    return text;
  };
  NameValueList list;
  std::string at_limit = block_of(NV_MAX_HEADER_BLOCK);
  EXPECT_EQ(list.Parse(at_limit, 408), STATUS_OK);
  EXPECT_EQ(list.GetCount(), 1);
  // A block of exactly the limit passes and posts nothing; one byte more is refused and posts a
  // single entry.
  EXPECT_EQ(console->Newest(), before);

  NameValueList over;
  EXPECT_EQ(over.Parse(block_of(NV_MAX_HEADER_BLOCK + 1), 408), STATUS_OUT_OF_RANGE);
  EXPECT_EQ(over.GetCount(), 0);
  ASSERT_EQ(console->Newest(), before + 1);
  const ConsoleEntry* entry = console->GetEntry(console->Newest());
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->source, CONSOLE_SOURCE_NETWORK);

  // Only the block counts: a body after the empty line may be any size.
  std::string with_body = "A: b\r\n\r\n" + std::string(NV_MAX_HEADER_BLOCK * 2, 'z');
  NameValueList short_block;
  EXPECT_EQ(short_block.Parse(with_body, 408), STATUS_OK);
  EXPECT_EQ(Dump(short_block), "A=[b]");
}

TEST(NameValueParse, ItemsAreCopiedBetweenLists) {
  NameValueList from(NV_TABLE_NONE);
  ASSERT_EQ(from.Parse("charset=utf-8; flag", 2), STATUS_OK);
  NameValueList to(NV_TABLE_PARAMETER_WORDS);
  ASSERT_EQ(to.CopyItem(*from.Get(0)), STATUS_OK);
  ASSERT_EQ(to.CopyItem(*from.Get(1)), STATUS_OK);
  // The source is emptied before the dump, which shows that the copies don't lean on it. The id is
  // looked up in the target's table, since the source had none.
  from.Clear();
  EXPECT_EQ(Dump(to), "charset=[utf-8] | flag");
  EXPECT_EQ(to.First()->KeywordId(), 6);
}

// The whole value must be digits of the base and fit 32 bits: "ffffffff" passes, "100000000" does
// not. Signs and leading blanks, which strtoul would accept, are refused, as are an empty value
// and base 37.
TEST(NameValueParse, ValueNumbersInABase) {
  struct Case {
    const char* value;
    int base;
    bool ok;
    uint32_t number;
  };
  const Case cases[] = {
      {"00000001", 16, true, 1},   {"ffffffff", 16, true, 0xFFFFFFFFu}, {"100000000", 16, false, 0},
      {"1F", 16, true, 31},        {"12", 10, true, 12},                {"12a", 10, false, 0},
      {"-1", 10, false, 0},        {"", 10, false, 0},                  {"101", 2, true, 5},
      {"2", 2, false, 0},          {"z", 36, true, 35},                 {"1", 37, false, 0},
      {" 1", 10, false, 0},
  };
  for (const Case& c : cases) {
    NameValueList list;
    NameValueItem* item = list.AddOrRaise("nc", c.value);
    // No row expects 7, so a success that left the output untouched would show up.
    uint32_t number = 7;
    EXPECT_EQ(item->GetValueNumber(c.base, &number), c.ok) << c.value << " base " << c.base;
    if (c.ok) {
      EXPECT_EQ(number, c.number) << c.value;
    }
  }
}

// Puts charset and value into the output, so the test can see that both arguments arrived. The
// value "fail" makes it return an error, which GetDecodedValue must pass on unchanged.
Status FakeDecoder(std::string_view value, std::string_view charset, UniString* out) {
  if (value == "fail") return STATUS_BAD_FORMAT;
  std::string text = std::string(charset) + ":" + std::string(value);
  return out->SetFrom8(text.c_str());
}

TEST(NameValueParse, DecodedValueGoesThroughTheHook) {
  NameValueList list;
  NameValueItem* item = list.AddOrRaise("filename", "a.txt");
  UniString out;
  SetHeaderValueDecoder(nullptr);
  EXPECT_EQ(item->GetDecodedValue(&out), STATUS_NOT_SUPPORTED);
  SetHeaderValueDecoder(&FakeDecoder);
  ASSERT_EQ(item->GetDecodedValue(&out, "utf-8"), STATUS_OK);
  EXPECT_EQ(std::u16string(out.CStr()), u"utf-8:a.txt");
  item->SetOrRaise("filename", "fail");
  EXPECT_EQ(item->GetDecodedValue(&out), STATUS_BAD_FORMAT);
  // The hook is global, so it is cleared again before other tests run.
  SetHeaderValueDecoder(nullptr);
}

TEST(NameValueParse, OutOfMemoryLeavesAConsistentListForEverySyntax) {
  const ParseCase cases[] = {
      {2, "text/html; charset=\"utf-8\"; a=b", nullptr},
      {66, "text/html; charset=utf-8", nullptr},
      {100, "gzip, deflate", nullptr},
      {290, "rel=a; title=b, x", nullptr},
      {408, "A: 1\r\n 2\r\nB: 3\r\n\r\n", nullptr},
      {0x45, "a b c", nullptr},
      {0x163, "\"a b\";c", nullptr},
  };
  for (const ParseCase& c : cases) {
    NameValueList reference(NV_TABLE_PARAMETER_WORDS);
    ASSERT_EQ(reference.Parse(c.text, c.flags), STATUS_OK);
    const std::string full = Dump(reference);
    // The list is built inside the lambda, so each run starts empty and its allocations count in
    // the sweep.
    uint64_t failures = SweepAllocationFailures([&] {
      NameValueList list(NV_TABLE_PARAMETER_WORDS);
      Status status = list.Parse(c.text, c.flags);
      // Past the parse, the checks' own allocations must not fail.
      if (!CoreAllocator::InjectedFailureHit()) CoreAllocator::FailNthAllocation(0);
      if (status.IsOk()) {
        EXPECT_EQ(Dump(list), full);
      } else {
        EXPECT_EQ(status, STATUS_NO_MEMORY);
        // Whatever was added before the failure is whole.
        std::string partial = Dump(list);
        // Items are added in order, so a parse cut short must dump as a prefix of the full result,
        // such as "a | b" of "a | b | c".
        EXPECT_EQ(full.compare(0, partial.size(), partial), 0) << partial;
        for (int32_t i = 0; i < list.GetCount(); ++i)
          EXPECT_EQ(list.Get(i)->KeywordId(), list.KeywordIdOf(list.Get(i)->Name()));
      }
    });
    // Without at least one injected failure, the checks on partial lists would never have run.
    EXPECT_GT(failures, 0u) << c.text;
  }
}

}  // namespace
