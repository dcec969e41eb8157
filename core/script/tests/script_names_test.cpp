/*
 * Checks the identifier table, the string cells and the set of names and strings that a fresh
 * ScriptEngineGlobals starts with. The fixture initialises new globals for each test, so counts
 * start from the same 267 names. Identifiers live only while something reachable holds them: a
 * test that needs one across a collection registers a local pointer with AddRootSlot, stores the
 * cell there and then calls Collect. The string tests follow which cells share a character buffer
 * and when an append or a terminator forces a copy. The last test repeats startup while
 * allocations fail and compares the bytes in use before and after.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_string.h"

namespace {

// Widens one char at a time, which is right for ASCII; the one byte above 127 in the hash test is
// compared with a wide literal instead.
std::u16string Wide(std::string_view text) { return std::u16string(text.begin(), text.end()); }

class ScriptNamesTest : public ::testing::Test {
 protected:
  // A fatal failure here makes the test framework skip the test body, so no test runs on globals
  // that did not start.
  void SetUp() override { ASSERT_TRUE(g_.Init().IsOk()); }
  // Returns a copy, which later appends to the string cannot change.
  std::u16string Text(const StringCell* string) { return std::u16string(StringText(string)); }

  ScriptEngineGlobals g_;
};

TEST(IdentifierHash, WideAndNarrowTextsAgreeAndGeneratedKeysSpread) {
  // Narrow bytes count unsigned, as the wide characters they stand for.
  std::string long_text(5000, 'z');
  for (std::string_view text : {std::string_view(""), std::string_view("a"),
                                std::string_view("length"), std::string_view(long_text)}) {
    EXPECT_EQ(HashIdentifierText(text), HashIdentifierText(std::u16string_view(Wide(text))))
        << text;
  }
  // The byte must enter the hash as 233; taken as a signed char it would be -23 and the two
  // overloads would disagree.
  EXPECT_EQ(HashIdentifierText(std::string_view("\xe9")), HashIdentifierText(std::u16string_view(u"\u00e9")));
  // Keys made by a loop differ in a digit or two: spread over the buckets
  // a table of them grows to, they should fill about as many as random
  // hashes would (15,800 of 40,960 for 20,000 keys).
  constexpr size_t BUCKETS = 40960;
  std::vector<bool> used(BUCKETS);
  size_t filled = 0;
  for (int i = 0; i < 20000; ++i) {
    const size_t bucket = HashIdentifierText(std::string_view("k" + std::to_string(i))) % BUCKETS;
    if (!used[bucket]) ++filled;
    used[bucket] = true;
  }
  // About 5 percent below the figure for random hashes, so ordinary variation passes but
  // clustering does not.
  EXPECT_GT(filled, 15000u);
  // Texts one character apart never share a hash.
  std::vector<uint32_t> hashes;
  // 95 printable characters in four shapes give 380 different texts, compared across shapes as
  // well as within one. The loop ends with c at 127, which still fits a signed char.
  for (char c = ' '; c <= '~'; ++c) {
    for (std::string text : {std::string(1, c), std::string("ab") + c, c + std::string("xyz"),
                             "q" + std::string(1, c) + "q"}) {
      hashes.push_back(HashIdentifierText(std::string_view(text)));
    }
  }
  // Sorting puts equal hashes side by side, so one pass over neighbours finds any duplicate.
  std::sort(hashes.begin(), hashes.end());
  EXPECT_EQ(std::adjacent_find(hashes.begin(), hashes.end()), hashes.end());
}

TEST(ParseArrayIndex, AcceptsCanonicalIndexesOnly) {
  struct Case {
    std::u16string_view text;
    uint32_t value;
  };
  // An index is written in one way only: no sign, space or leading zero. The largest is
  // 4294967294, since 4294967295 is the greatest array length and not an index. 4294967296 and the
  // 23-digit text must be refused and not wrap round in 32 bits, where the former would turn into
  // 0.
  const Case cases[] = {
      {u"0", 0},
      {u"7", 7},
      {u"4294967294", 4294967294u},
      {u"", NOT_ARRAY_INDEX},
      {u"01", NOT_ARRAY_INDEX},
      {u"00", NOT_ARRAY_INDEX},
      {u"1a", NOT_ARRAY_INDEX},
      {u"-1", NOT_ARRAY_INDEX},
      {u"+1", NOT_ARRAY_INDEX},
      {u" 1", NOT_ARRAY_INDEX},
      {u"4294967295", NOT_ARRAY_INDEX},
      {u"4294967296", NOT_ARRAY_INDEX},
      {u"99999999999999999999999", NOT_ARRAY_INDEX},
      {u"\uff11", NOT_ARRAY_INDEX},  // a full-width digit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseArrayIndex(c.text.data(), c.text.data() + c.text.size()), c.value)
        << std::string(c.text.begin(), c.text.end());
  }
}

TEST_F(ScriptNamesTest, PredefinedNamesFillTheirSlotsInOrder) {
  struct Case {
    int n;
    std::string_view text;
    bool reserved;
  };
  // Token 1001 + n names predefined identifier n.
  const Case cases[] = {{0, "Array", false},        {81, "$1", false},       {89, "$9", false},
                        {127, "ignoreCase", false}, {157, "pow", false},     {158, "65549", false},
                        {172, "65538", false},      {173, "prompt", false},  {236, "valueOf", false},
                        {237, "break", true},       {263, "false", true},    {265, "null", true}};
  for (const Case& c : cases) {
    ScriptIdentifier* name = g_.Predefined(c.n);
    ASSERT_NE(name, nullptr) << c.n;
    EXPECT_EQ(name->Text(), Wide(c.text)) << c.n;
    EXPECT_EQ(name->IsReserved(), c.reserved) << c.n;
  }
  EXPECT_EQ(g_.root_slots[ScriptEngineGlobals::CLEARED_SLOT], nullptr);
  int reserved = 0;
  for (int n = 0; n < ScriptEngineGlobals::PREDEFINED_COUNT; ++n) {
    reserved += g_.Predefined(n)->IsReserved();
    // Looking a name up by its text must give back the very cell in the slot, which also shows
    // that no two slots share a text.
    ASSERT_EQ(g_.identifiers.Find(g_.Predefined(n)->Text()), g_.Predefined(n));
  }
  // The flag adds 0 or 1, so this counts the reserved words among the numbered names.
  EXPECT_EQ(reserved, ScriptEngineGlobals::RESERVED_WORD_COUNT);
  // This name has a slot of its own outside the numbered ones, so it is checked apart and is not
  // in the sum above.
  auto* const_word = static_cast<ScriptIdentifier*>(g_.const_name);
  EXPECT_EQ(const_word->Text(), u"const");
  EXPECT_TRUE(const_word->IsReserved());
  EXPECT_EQ(g_.identifiers.Count(), 267u);
  // Seeded names survive collections: they sit in root slots.
  g_.heap.Collect(false);
  g_.heap.Collect(false);
  EXPECT_EQ(g_.identifiers.FindNarrow("const"), const_word);
  EXPECT_EQ(g_.identifiers.FindNarrow("toString")->Text(), u"toString");
}

TEST_F(ScriptNamesTest, CommonStringsAreViewsOfOneBuffer) {
  struct Case {
    int slot;
    std::string_view text;
    // The small integer plus one, with 0 for a string that is none: "0" gives 1 and "99" gives
    // 100.
    uint32_t small;
  };
  // Number n sits in slot 12 + n, so 99 is slot 111, and the character with code c sits in slot
  // 112 + c.
  const Case cases[] = {{0, "attributename", 0}, {2, "", 0},  {4, "function", 0}, {10, "undefined", 0},
                        {11, "xml", 0},          {12, "0", 1}, {21, "9", 10},      {22, "10", 11},
                        {111, "99", 100},        {112 + 'a', "a", 0}, {112 + '~', "~", 0}};
  for (const Case& c : cases) {
    StringCell* string = g_.CommonString(c.slot);
    EXPECT_EQ(Text(string), Wide(c.text)) << c.slot;
    EXPECT_EQ(StringSmallInteger(string), c.small) << c.slot;
  }
  const CharBufferCell* buffer = g_.CommonString(0)->buffer;
  EXPECT_EQ(buffer->length, 625u);
  for (int slot = 0; slot < ScriptEngineGlobals::COMMON_STRING_COUNT; ++slot) {
    ASSERT_EQ(g_.CommonString(slot)->buffer, buffer) << slot;
  }
  // Codes 0 to 126 have a common string; 127 has none.
  for (char16_t code = 0; code < 127; ++code) {
    ASSERT_EQ(Text(g_.CharString(code)), std::u16string(1, code)) << int(code);
  }
  // "~" is the buffer's last character.
  EXPECT_EQ(StringStart(g_.CharString(u'~')), 624u);
  g_.heap.Collect(false);
  EXPECT_EQ(Text(g_.NumberString(42)), u"42");
}

TEST_F(ScriptNamesTest, InterningIsWeak) {
  ScriptCell* keep = nullptr;
  // The heap is given the slot's address, not its content, so the slot can be registered while
  // null and filled later.
  g_.heap.AddRootSlot(&keep);
  ScriptIdentifier* kept = g_.identifiers.Intern(std::u16string_view(u"kept"));
  ScriptIdentifier* dropped = g_.identifiers.Intern(std::string_view("dropped"));
  keep = kept;
  EXPECT_EQ(g_.identifiers.Find(u"dropped"), dropped);
  // From here on the pointer in dropped must not be followed, as its cell is gone.
  g_.heap.Collect(false);
  EXPECT_EQ(g_.identifiers.Find(u"kept"), kept);
  EXPECT_EQ(g_.identifiers.Find(u"dropped"), nullptr);
  ScriptIdentifier* again = g_.identifiers.FindOrIntern(std::u16string_view(u"dropped"));
  // Not compared with the old pointer: a new cell may well land at the same address.
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(g_.identifiers.Find(u"dropped"), again);
  // The 267 starting names plus the two made above. The peak stays where it was when the
  // collection lowers the count.
  EXPECT_GE(g_.identifiers.PeakCount(), 269u);
}

TEST_F(ScriptNamesTest, TheTableGrowsAndFindsEveryName) {
  ScriptCell* holder = nullptr;
  g_.heap.AddRootSlot(&holder);
  // Plain pointers in a vector hold nothing alive; they stay good because the test runs no
  // collection.
  std::vector<ScriptIdentifier*> names;
  for (int i = 0; i < 3000; ++i) {
    std::string text = "name" + std::to_string(i);
    names.push_back(g_.identifiers.FindOrIntern(std::string_view(text)));
  }
  EXPECT_EQ(g_.identifiers.Count(), 267u + 3000u);
  // The table may pass three quarters full by one name at most: 3267 names need 4355 buckets or
  // more.
  EXPECT_LE(g_.identifiers.Count(), g_.identifiers.BucketCount() * 3 / 4 + 1);
  for (int i = 0; i < 3000; ++i) {
    std::string text = "name" + std::to_string(i);
    ASSERT_EQ(g_.identifiers.FindNarrow(text), names[i]);
    ASSERT_EQ(g_.identifiers.Find(Wide(text)), names[i]);
  }
  // Same length and first character, different text.
  EXPECT_EQ(g_.identifiers.FindNarrow("name9999"), nullptr);
  // The empty text is a valid name and gets a cell like any other.
  EXPECT_NE(g_.identifiers.FindOrIntern(std::u16string_view(u"")), nullptr);
  EXPECT_EQ(g_.identifiers.FindNarrow(""), g_.identifiers.Find(u""));
}

TEST_F(ScriptNamesTest, ACollectionDropsEveryUnheldNameOfLongChains) {
  // Names like these share few hashes, so chains are long; every third is
  // held, so unlinking happens at heads, inside and at ends of chains.
  constexpr int NAMES = 3000;
  const size_t before = g_.identifiers.Count();
  // Sized once and not grown afterwards, because the heap keeps the address of each element.
  std::vector<ScriptCell*> held(NAMES, nullptr);
  for (ScriptCell*& slot : held) g_.heap.AddRootSlot(&slot);
  auto text = [](int i) { return "k" + std::to_string(i); };
  for (int i = 0; i < NAMES; ++i) {
    ScriptIdentifier* name = g_.identifiers.FindOrIntern(std::string_view(text(i)));
    if (i % 3 == 0) held[i] = name;
  }
  g_.heap.Collect(false);
  for (int i = 0; i < NAMES; ++i) {
    // A held name must come back as the same cell, and a lookup of a dropped one must walk its
    // relinked chain and find nothing.
    ASSERT_EQ(g_.identifiers.FindNarrow(text(i)), i % 3 == 0 ? held[i] : nullptr) << text(i);
  }
  // 1000 of the 3000 names were held, those whose number divides by 3.
  EXPECT_EQ(g_.identifiers.Count(), before + NAMES / 3);
}

TEST_F(ScriptNamesTest, TextsOfOneHashStayApart) {
  // Each row's texts have one length and one hash; the later rows share
  // their first, last or outer characters.
  const std::vector<std::vector<std::string_view>> groups = {
      {"jn$y", "qz3e"},
      {"abvhp$", "abbs3r"},
      {"it$jyz", "np3vyz"},
      {"aof3uz", "adz$iz"},
  };
  // Both names of a row are made before either is looked up, so each lookup has to pass a
  // neighbour with an equal hash and length.
  for (const auto& group : groups) {
    std::vector<ScriptIdentifier*> made;
    for (std::string_view text : group) {
      // Guards the test data: if the hash function changes, these rows no longer collide and new
      // ones are needed.
      ASSERT_EQ(HashIdentifierText(text), HashIdentifierText(group[0])) << text;
      made.push_back(g_.identifiers.FindOrIntern(text));
    }
    for (size_t i = 0; i < group.size(); ++i) {
      EXPECT_EQ(made[i]->Text(), Wide(group[i]));
      EXPECT_EQ(g_.identifiers.FindNarrow(group[i]), made[i]) << group[i];
      EXPECT_EQ(g_.identifiers.Find(Wide(group[i])), made[i]) << group[i];
      for (size_t j = 0; j < i; ++j) EXPECT_NE(made[i], made[j]) << group[i] << " " << group[j];
    }
  }
}

// A string's identifier is remembered only while the string stands as it
// was found and no collection has passed.
TEST_F(ScriptNamesTest, FindStringAnswersForTheStringAsItStandsNow) {
  ScriptCell* keep[3] = {};
  for (ScriptCell*& slot : keep) g_.heap.AddRootSlot(&slot);
  StringCell* key = MakeString8(g_, "ab");
  keep[0] = key;
  ScriptIdentifier* ab = g_.identifiers.Intern(std::string_view("ab"));
  ScriptIdentifier* abc = g_.identifiers.Intern(std::string_view("abc"));
  keep[1] = ab;
  keep[2] = abc;
  EXPECT_EQ(g_.identifiers.FindString(key), ab);
  // Asked twice on purpose: the first call does the lookup, the second may answer from what the
  // string remembers.
  EXPECT_EQ(g_.identifiers.FindString(key), ab);
  AppendChars8(g_.heap, key, "c");  // grows in place
  EXPECT_EQ(g_.identifiers.FindString(key), abc);
  AppendChars8(g_.heap, key, "d");
  // No identifier "abcd" exists, and the remembered "abc" must not be returned in its place.
  EXPECT_EQ(g_.identifiers.FindString(key), nullptr);

  // The remembered name is dropped by a collection that reaches it no more.
  StringCell* other = MakeString8(g_, "abc");
  keep[0] = other;
  EXPECT_EQ(g_.identifiers.FindString(other), abc);
  // The string stays held while its identifier is let go, so only the remembered link could still
  // lead to the dropped cell.
  keep[2] = nullptr;
  g_.heap.Collect(false);
  EXPECT_EQ(g_.identifiers.FindString(other), nullptr);
  EXPECT_EQ(g_.identifiers.FindString(MakeString8(g_, "ab")), ab);
}

TEST_F(ScriptNamesTest, LongNamesKeepTheirWholeText) {
  std::u16string long_name(70000, u'n');
  ScriptIdentifier* name = g_.identifiers.FindOrIntern(std::u16string_view(long_name));
  EXPECT_EQ(name->Text(), long_name);
  // 70000 - 65536 = 4464, the length a 16-bit field would keep of the long name. The shorter text
  // must not be taken for it.
  std::u16string shorter(70000 - 65536, u'n');
  EXPECT_EQ(g_.identifiers.Find(shorter), nullptr);
  EXPECT_EQ(g_.identifiers.Find(long_name), name);
}

TEST_F(ScriptNamesTest, GeneratedAndValueNames) {
  struct Case {
    uint32_t value;
    std::u16string_view name;
  };
  const Case cases[] = {{0, u".TAAAAAAAA"}, {1, u".TBAAAAAAA"}, {0x10, u".TABAAAAAA"},
                        {0xfedcba98, u".TIJKLMNOP"}, {0xffffffff, u".TPPPPPPPP"}};
  for (const Case& c : cases) {
    ScriptIdentifier* name = g_.identifiers.ValueName(c.value);
    EXPECT_EQ(name->Text(), c.name);
    EXPECT_EQ(g_.identifiers.ValueName(c.value), name);
  }

  // Values sharing a remembered slot each keep their own name; a name a
  // collection dropped is made again, never handed back dropped.
  ScriptCell* held = nullptr;
  g_.heap.AddRootSlot(&held);
  held = g_.identifiers.ValueName(3);
  ScriptIdentifier* unheld = g_.identifiers.ValueName(19);
  EXPECT_EQ(unheld->Text(), u".TDBAAAAAA");
  EXPECT_EQ(g_.identifiers.ValueName(3)->Text(), u".TDAAAAAAA");
  // Asks for 19 again so that it, and not 3, is the value remembered last when the collection
  // runs.
  g_.identifiers.ValueName(19);
  g_.heap.Collect(false);
  EXPECT_EQ(g_.identifiers.FindNarrow(".TDBAAAAAA"), nullptr);
  ScriptIdentifier* again = g_.identifiers.ValueName(19);
  EXPECT_EQ(again->Text(), u".TDBAAAAAA");
  EXPECT_EQ(g_.identifiers.FindNarrow(".TDBAAAAAA"), again);
  // This name was held throughout, so it must still be the same cell.
  EXPECT_EQ(g_.identifiers.ValueName(3), held);

  EXPECT_EQ(g_.identifiers.NewGeneratedName()->Text(), u"10000000");
  EXPECT_EQ(g_.identifiers.NewGeneratedName()->Text(), u"10000001");
  // 99999999 is the last number of eight digits; the counter then goes back to 10000000 so that
  // names keep their length.
  g_.identifiers.SetGeneratedCounter(99999999);
  EXPECT_EQ(g_.identifiers.NewGeneratedName()->Text(), u"99999999");
  EXPECT_EQ(g_.identifiers.NewGeneratedName()->Text(), u"10000000");
  // An existing identifier of that text is handed back.
  ScriptIdentifier* existing = g_.identifiers.FindOrIntern(std::string_view("10000001"));
  EXPECT_EQ(g_.identifiers.NewGeneratedName(), existing);
}

TEST_F(ScriptNamesTest, MakingStrings) {
  StringCell* a = MakeString(g_, u"a");
  // A one-character text up to code 126 is answered with the common string, so the same cell comes
  // back from each way of making it.
  EXPECT_EQ(a, MakeString(g_, u"a"));
  EXPECT_EQ(a, MakeString8(g_, "a"));
  EXPECT_EQ(a, g_.CharString(u'a'));
  StringCell* e1 = MakeString(g_, u"\u00e9");
  EXPECT_NE(e1, MakeString(g_, u"\u00e9"));
  // 127 lies just past the last common character, so each call makes a new cell.
  EXPECT_NE(MakeString(g_, u"\u007f"), MakeString(g_, u"\u007f"));

  StringCell* wide = MakeString8(g_, "\xe9t\xe9");
  EXPECT_EQ(Text(wide), u"\u00e9t\u00e9");
  EXPECT_EQ(Text(MakeStringFromIdentifier(g_, g_.Predefined(0))), u"Array");

  StringCell* empty = MakeStringOfLength(g_, 0);
  EXPECT_EQ(empty->length, 0u);
  // Unlike one-character texts, an empty string made this way is a new cell each time, so it can
  // be appended to without touching another.
  EXPECT_NE(empty, MakeStringOfLength(g_, 0));
  StringCell* filled = MakeStringOfLength(g_, 3);
  EXPECT_EQ(Text(filled), std::u16string(3, u'\0'));
}

TEST_F(ScriptNamesTest, ViewsShareAndAppendsNeverChangeOthers) {
  StringCell* base = MakeString(g_, u"hello world");
  StringCell* word = MakeSubstring(g_, base, 6, 5);
  EXPECT_EQ(Text(word), u"world");
  EXPECT_EQ(word->buffer, base->buffer);
  // A single ASCII character becomes the common string and not a view of the base.
  EXPECT_EQ(MakeSubstring(g_, base, 4, 1), g_.CharString(u'o'));
  StringCell* head = MakeSubstring(g_, base, 0, 5);
  // The view ends at 5 while the buffer is used up to 11, so writing in place would overwrite the
  // base's " w". The view moves to a buffer of its own first.
  AppendChars(g_.heap, head, u"!!");
  EXPECT_EQ(Text(head), u"hello!!");
  EXPECT_EQ(Text(base), u"hello world");
  EXPECT_EQ(Text(word), u"world");
  EXPECT_NE(head->buffer, base->buffer);

  // A string that ends where its buffer's used part ends grows in place.
  StringCell* built = MakeStringOfLength(g_, 0);
  for (int i = 0; i < 1000; ++i) AppendChar(g_.heap, built, static_cast<char16_t>(u'a' + i % 26));
  EXPECT_EQ(built->length, 1000u);
  // Bounds the spare room: after 1000 single appends the capacity may be only a little over twice
  // the length.
  EXPECT_LT(built->buffer->capacity, 2100u);
  CharBufferCell* before = built->buffer;
  StringCell* copy_view = CopyStringView(g_, built);
  AppendChars8(g_.heap, copy_view, "xyz");  // in place: the buffer is shared
  // Holds only because the buffer has at least three free characters after the 1000 in use.
  EXPECT_EQ(copy_view->buffer, before);
  EXPECT_EQ(built->length, 1000u);
  AppendChars8(g_.heap, built, "Q");  // no longer at the used end: a copy
  EXPECT_NE(built->buffer, before);
  // Letters 998 and 999 are k and l, as 998 % 26 is 10; the Q follows them in the new buffer and
  // leaves xyz in the old one.
  EXPECT_EQ(StringText(built).substr(998), u"klQ");
  EXPECT_EQ(StringText(copy_view).substr(1000), u"xyz");

  StringCell* twice = MakeString(g_, u"ab");
  // Source and target are one string, so the characters to add must be read correctly while that
  // string grows.
  AppendString(g_.heap, twice, twice);
  AppendString(g_.heap, twice, word, 3);
  EXPECT_EQ(Text(twice), u"ababwor");
  StringCell* own = CopyString(g_, word);
  EXPECT_NE(own->buffer, word->buffer);
  EXPECT_TRUE(StringsEqual(own, word));
}

TEST_F(ScriptNamesTest, AViewPastTwentyFourBitsIsACopy) {
  // Sixteen characters more than 2 to the 24th, so there are start offsets on both sides of what
  // 24 bits can hold.
  constexpr uint32_t LENGTH = 0x1000010;
  StringCell* large = MakeStringOfLength(g_, LENGTH);
  char16_t* chars = large->buffer->Chars();
  // A period of 7 makes neighbouring offsets read differently, so a view that starts at a wrong
  // place shows up.
  for (uint32_t i = 0; i < LENGTH; ++i) chars[i] = static_cast<char16_t>(u'a' + i % 7);
  StringCell* near = MakeSubstring(g_, large, 0xfffff0, 3);
  EXPECT_EQ(near->buffer, large->buffer);
  StringCell* far = MakeSubstring(g_, large, 0x1000005, 3);
  EXPECT_NE(far->buffer, large->buffer);
  EXPECT_EQ(Text(far), StringText(large).substr(0x1000005, 3));
  EXPECT_EQ(Text(near), StringText(large).substr(0xfffff0, 3));
}

TEST_F(ScriptNamesTest, CompareAndEqual) {
  struct Case {
    std::u16string_view a, b;
    int order;  // sign of the answer
  };
  const Case cases[] = {{u"ab", u"abc", -1}, {u"b", u"a", 1},      {u"", u"", 0},
                        {u"abc", u"abd", -1}, {u"\uffff", u"a", 1}, {u"a", u"", 1}};
  for (const Case& c : cases) {
    StringCell* a = MakeString(g_, c.a);
    StringCell* b = MakeString(g_, c.b);
    int answer = CompareStrings(a, b);
    // Reduces the answer to -1, 0 or 1, as the table gives only its sign.
    EXPECT_EQ((answer > 0) - (answer < 0), c.order);
    EXPECT_EQ(StringsEqual(a, b), c.order == 0);
  }
  EXPECT_EQ(CompareStrings(MakeString(g_, u"ab"), MakeString(g_, u"abc")), -1);
  EXPECT_EQ(CompareStrings(MakeString(g_, u"b"), MakeString(g_, u"a")), 1);
  // The answer is the difference of the first characters that differ, here c minus a.
  EXPECT_EQ(CompareStrings(MakeString(g_, u"ac"), MakeString(g_, u"aa")), 2);
}

TEST_F(ScriptNamesTest, TerminatedCharsLeavesSharedBuffersAlone) {
  StringCell* base = MakeString(g_, u"abcdef");
  StringCell* middle = MakeSubstring(g_, base, 2, 2);
  CharBufferCell* shared = base->buffer;
  // In the shared buffer "cd" is followed by "ef", so a terminator there would overwrite the e.
  // The string is moved to its own buffer first, and its length stays 2.
  const char16_t* chars = TerminatedChars(g_.heap, middle);
  EXPECT_EQ(std::u16string(chars), u"cd");
  EXPECT_NE(middle->buffer, shared);
  EXPECT_EQ(middle->length, 2u);
  EXPECT_EQ(Text(base), u"abcdef");
  EXPECT_EQ(std::u16string(TerminatedChars(g_.heap, base)), u"abcdef");
  // The base reaches the end of the used part, so it can be terminated where it is.
  EXPECT_EQ(base->buffer, shared);
}

TEST(TempUniText, InlineBelowThirtyTwoCharacters) {
  // With its terminator this text takes 32 units; one character more no longer fits inline.
  std::u16string text31(31, u'x');
  TempUniText short_text(text31);
  EXPECT_TRUE(short_text.IsInline());
  EXPECT_EQ(std::u16string(short_text.Chars()), text31);
  std::u16string text32(32, u'y');
  TempUniText long_text(text32);
  EXPECT_FALSE(long_text.IsInline());
  EXPECT_EQ(std::u16string(long_text.Chars()), text32);
  long_text.Release();
  EXPECT_TRUE(long_text.IsInline());
}

TEST(ScriptEngineGlobals, StartsUnderEveryAllocationFailure) {
  size_t in_use = CoreAllocator::BytesInUse();
  // The globals are local to the body, so each run also destroys them, including those whose Init
  // failed halfway.
  uint64_t runs = SweepAllocationFailures([] {
    ScriptEngineGlobals globals;
    Status status = globals.Init();
    if (!status.IsOk()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      return;
    }
    EXPECT_EQ(globals.identifiers.Count(), 267u);
    // The frame turns an allocation failure raised inside the string calls into a status.
    Status appended = RecoveryFrame::Run([&] {
      StringCell* built = MakeStringOfLength(globals, 0);
      // 200 times 10 characters make the buffer grow several times, which gives the sweep more
      // allocations to fail.
      for (int i = 0; i < 200; ++i) AppendChars8(globals.heap, built, "0123456789");
      globals.identifiers.Intern(built);
    });
    if (!appended.IsOk()) {
      EXPECT_EQ(appended, STATUS_NO_MEMORY);
    }
  });
  // Shows that the sweep really met several allocations and did not end after a run or two.
  EXPECT_GT(runs, 5u);
  EXPECT_EQ(CoreAllocator::BytesInUse(), in_use);
}

}  // namespace
