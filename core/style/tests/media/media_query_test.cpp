/*
 * Checks media query lists from text to answer: parsing, evaluation, writing back, equality,
 * copying and the attribute value that wraps a list. Evaluate returns a bit set of media types,
 * the union of what the list's queries match; the expected values here show print as 1, screen as
 * 2, handheld as 8, tv as 32, speech as 64 and all as 128. Tests that pass a MediaValues need no
 * setup, while the document test installs process-wide screen and viewport sources and clears them
 * again. The last test compares the results with those of headless chromium.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/strings/text_buffer.h"
#include "core/base/strings/utf_convert.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/port/port_screen_info.h"
#include "core/style/media/media_attr_value.h"
#include "core/style/media/media_environment.h"
#include "core/style/media/media_query_list.h"
#include "core/style/names/css_names.h"
#include "core/style/testing/style_test_files.h"
#include "testing/one_shot_oracle.h"

namespace {

std::u16string U(const std::string& text) { return StyleTextFromUtf8(text); }

// Characters from 128 up become '?', so a comparison with plain ASCII text fails visibly instead
// of matching a truncated character. A null pointer gives an empty string.
std::string Narrow(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text < 128 ? *text : '?');
  return out;
}

// The device gets the same size as the viewport, so width and device-width cannot be told apart
// with these values; the document test covers that difference. The font size of 16 is what makes
// 15em equal 240 pixels.
MediaValues Viewport(int32_t width, int32_t height, int32_t depth = 16) {
  MediaValues values;
  values.width = values.device_width = width;
  values.height = values.device_height = height;
  values.depth = depth;
  values.font_size = 16;
  return values;
}

// The wide text is gone once this returns, while callers go on to evaluate and serialize the list,
// so a parsed list must not point into its source text.
Status ParseList(MediaQueryList* list, const std::string& text) {
  const std::u16string wide = U(text);
  return list->Parse(wide.data(), static_cast<int32_t>(wide.size()));
}

// EXPECT is used because a gtest ASSERT returns without a value and cannot stand in a function
// that returns a string.
std::string Serialized(const MediaQueryList& list) {
  TextBuffer out;
  EXPECT_EQ(list.Serialize(&out), STATUS_OK);
  return Narrow(out.CStr());
}

// The expected number is the whole bit set and not just a yes or no, so a row also fails when a
// query matches one medium too many.
struct EvaluationCase {
  const char* text;
  MediaValues values;
  int32_t expected;
};

// The evaluation sets, one row per rule of the combination of type, "not"
// and the expressions' outcome, and the value conversions.
TEST(MediaQueryListTest, EvaluatesToTheMatchingTypeSet) {
  // A plain type whose expressions hold gives its own bit, otherwise 0. "not" with holding
  // expressions gives every other type but drops the all bit: "not screen and (color)" is 0xFFF
  // less 0x80 less 2, or 0xF7D. When an expression fails, "not print" keeps the all bit and gives
  // 0xFFE. Lengths are rounded to whole pixels: 239.5px counts as 240 and 239.4px as 239. A bare 0
  // is a usable length, a bare 5 is not. Colour is bits per component, so depth 16 answers 5 and
  // depth 32 answers 8.
  const EvaluationCase cases[] = {
      {"screen, print", Viewport(240, 320), 3},
      {"handheld and (max-width: 240px)", Viewport(240, 320), 8},
      {"handheld and (max-width: 240px)", Viewport(241, 320), 0},
      {"all and (min-width: 0)", Viewport(240, 320), 128},
      {"all and (min-width: 5)", Viewport(240, 320), 0},
      {"not screen and (color)", Viewport(240, 320), 0xF7D},
      {"not print and (monochrome)", Viewport(240, 320), 0xFFE},
      {"not all and (color)", Viewport(240, 320), 0},
      {"not all and (monochrome)", Viewport(240, 320), 128},
      {"all and (color: 5)", Viewport(240, 320, 16), 128},
      {"all and (color: 8)", Viewport(240, 320, 32), 128},
      {"all and (color-index: 65536)", Viewport(240, 320, 16), 128},
      {"all and (min-color-index: 1)", Viewport(240, 320, 32), 0},
      {"all and (aspect-ratio: 4/3)", Viewport(320, 240), 128},
      {"all and (max-aspect-ratio: 1/1)", Viewport(240, 320), 128},
      {"all and (min-aspect-ratio: 1/1)", Viewport(240, 320), 0},
      {"all and (aspect-ratio: 4/3)", Viewport(0, 0), 128},
      {"all and (device-aspect-ratio: 1/0)", Viewport(0, 0), 128},
      {"all and (grid: 0)", Viewport(240, 320), 128},
      {"all and (grid)", Viewport(240, 320), 0},
      {"all and (scan)", Viewport(240, 320), 0},
      {"all and (orientation)", Viewport(240, 320), 0},
      {"all and (resolution: 96dpi)", Viewport(240, 320), 128},
      {"all and (min-resolution: 97dpi)", Viewport(240, 320), 0},
      {"all and (resolution: 96)", Viewport(240, 320), 0},
      {"all and (width: 15em)", Viewport(240, 320), 128},
      {"all and (width: 30ex)", Viewport(240, 320), 128},
      {"all and (width: 2.5in)", Viewport(240, 320), 128},
      {"all and (width: 180pt)", Viewport(240, 320), 128},
      {"all and (width: 15pc)", Viewport(240, 320), 128},
      {"all and (max-width: 6.35cm)", Viewport(240, 320), 128},
      {"all and (max-width: 63.3mm)", Viewport(240, 320), 0},
      {"all and (max-width: 239.5px)", Viewport(240, 320), 128},
      {"all and (max-width: 239.4px)", Viewport(240, 320), 0},
      {"all and (width: 50%)", Viewport(240, 320), 0},
      {"all and (width: 2s)", Viewport(240, 320), 0},
      {"not all and (width: 2s)", Viewport(240, 320), 128},
      {"all and (device-height: 320px)", Viewport(240, 320), 128},
      {"all and (-n-widget-mode)", Viewport(240, 320), 0},
      {"all and (width: 240px) and (height: 321px)", Viewport(240, 320), 0},
      {"speech", Viewport(240, 320), 64},
      {"not tv", Viewport(240, 320), 0xF5F},
      // A query that starts with its feature test is one of all media.
      {"(min-width: 0)", Viewport(240, 320), 128},
      {"(aspect-ratio: 4/3)", Viewport(320, 240), 128},
      {"(max-width: 1023px)", Viewport(480, 900), 128},
      {"(max-width: 1023px)", Viewport(1024, 900), 0},
      {"(min-width: 200px) and (max-width: 300px), print", Viewport(240, 320), 129},
  };
  for (const EvaluationCase& c : cases) {
    MediaQueryList list;
    // An ASSERT here ends the whole table at the first text that does not parse, while a wrong
    // result below is reported and the remaining rows still run.
    ASSERT_EQ(ParseList(&list, c.text), STATUS_OK) << c.text;
    EXPECT_EQ(list.Evaluate(c.values), c.expected) << c.text;
  }
}

TEST(MediaQueryListTest, EmptyOrBlankListsMatchAllMedia) {
  for (const char* text : {"", "   ", "\t\n "}) {
    MediaQueryList list;
    // The list is filled first so that the blank text has to clear it; on a fresh list a parse
    // that did nothing would pass as well.
    ASSERT_EQ(ParseList(&list, "print"), STATUS_OK);
    ASSERT_EQ(ParseList(&list, text), STATUS_OK);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Evaluate(Viewport(240, 320)), 128);
    // The null pointer selects the overload that takes a document. An empty list has no expression
    // to check, so it answers 128 although no screen or viewport source is installed.
    EXPECT_EQ(list.Evaluate(nullptr), 128);
  }
}

// A syntax error leaves the list as it was.
TEST(MediaQueryListTest, SyntaxErrorsKeepTheList) {
  // One list serves all the texts, so each failed parse must leave it intact for the next one. A
  // parser that emptied the list first, or kept the valid "screen" of "screen,", would fail here.
  MediaQueryList list;
  ASSERT_EQ(ParseList(&list, "print, tv"), STATUS_OK);
  for (const char* text :
       {"screen and", "screen,", "(min-width: 1px) screen", "and (min-width: 1px)",
        "not (min-width: 1px)", "screen and (width 1px)", "a b"}) {
    EXPECT_EQ(ParseList(&list, text), STATUS_CSS_PARSE_ERROR) << text;
    EXPECT_EQ(Serialized(list), "print, tv") << text;
  }
}

TEST(MediaQueryListTest, SerializesQueriesAsTheyReadBack) {
  // Writing normalizes: names become lower case, "only" is dropped, a missing type is written as
  // "all", and both speech and an unknown name come out as "unknown". Duplicates stay, as
  // "unknown, unknown" shows, unlike in the attribute form. Large lengths lose digits, so
  // 123456789px is written as 123456790px, and that text must then read back to itself.
  const std::pair<const char*, const char*> cases[] = {
      {"NOT Screen AND (Min-Width: 100px) and (-n-widget-mode)",
       "not screen and (min-width: 100px) and (-n-widget-mode)"},
      {"only print", "print"},
      {"speech, foo", "unknown, unknown"},
      {"all and (aspect-ratio: 16/9)", "all and (aspect-ratio: 16/9)"},
      {"all and (min-width: 0.5em) and (max-width: 12.25cm)",
       "all and (min-width: 0.5em) and (max-width: 12.25cm)"},
      {"all and (resolution: 300dpi)", "all and (resolution: 300dpi)"},
      {"all and (grid: 0)", "all and (grid: 0)"},
      {"all and (width: 0.0001px)", "all and (width: 0.0001px)"},
      {"all and (width: 123456789px)", "all and (width: 123456790px)"},
      // Whole numbers past the integer range keep a fraction so that they
      // do not read back saturated.
      {"all and (aspect-ratio: 100000000000.000)", "all and (aspect-ratio: 100000000000.0)"},
      {"all and (min-width: -3000000000.5)", "all and (min-width: -3000000000.0)"},
      {"all and (scan: auto)", "all and (scan: auto)"},
      // The ratio's integers saturate at 16 bits.
      {"all and (aspect-ratio: 100000/3)", "all and (aspect-ratio: 32767/3)"},
      // The unusable value is dropped and the query kept as invalid.
      {"screen and (width: 1px 2px)", "screen"},
      // A value of a type that never holds: the query is kept as invalid.
      {"handheld and (max-device-wsoolution: 96pi)", "handheld"},
      {"all and (width: 90deg)", "all"},
      {"(max-width: 1023px)", "all and (max-width: 1023px)"},
      {"(color) AND (min-width: 2em), print", "all and (color) and (min-width: 2em), print"},
  };
  for (const auto& [text, expected] : cases) {
    MediaQueryList list;
    ASSERT_EQ(ParseList(&list, text), STATUS_OK) << text;
    const std::string written = Serialized(list);
    EXPECT_EQ(written, expected) << text;
    MediaQueryList again;
    ASSERT_EQ(ParseList(&again, written), STATUS_OK) << written;
    EXPECT_EQ(Serialized(again), written);
    // An invalid query is written without its unusable expression, so "screen and (width: 1px
    // 2px)" becomes "screen" and reads back as a valid, different query. Equality is therefore
    // expected only for valid lists. Looking at the first query is enough because the rows with an
    // invalid query hold just that one.
    const bool invalid = list.First() && list.First()->IsInvalid();
    EXPECT_EQ(again.Equals(list), !invalid) << text;
  }
}

TEST(MediaQueryListTest, InvalidQueriesMatchNothingOrEverythingNegated) {
  MediaQueryList list;
  ASSERT_EQ(ParseList(&list, "screen and (width: 1px 2px), not print and (width: nokeyword)"),
            STATUS_OK);
  // Queries with an unusable value still count; they are marked invalid instead of being dropped,
  // because "not" in front of one still has to match.
  ASSERT_EQ(list.Count(), 2);
  EXPECT_TRUE(list.First()->IsInvalid());
  // The invalid "screen" query adds nothing, and the negated "print" one gives every bit except 1.
  // Bit 2 for screen already lies within 0xFFE, so the IsInvalid check above is what covers the
  // first query.
  EXPECT_EQ(list.Evaluate(Viewport(1, 1)), 0xFFE);
}

TEST(MediaQueryListTest, HtmlAttributeFormReadsEachMediumAlone) {
  // Each comma-separated part is cut after its leading name, so "screen and foo" is read as
  // "screen" and "foo!" as an unknown medium. Parts that are blank or do not start with a name,
  // such as "3d", are skipped without an error. A repeated medium keeps its last place: "screen,
  // print, screen" becomes "print, screen".
  const std::pair<const char*, const char*> cases[] = {
      {"screen and foo, print", "screen, print"},
      {"screen, print, screen", "print, screen"},
      {" , ,handheld ,", "handheld"},
      {"foo!, tv", "unknown, tv"},
      {"3d, tv", "tv"},
      {"!!, print", "print"},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) {
    MediaQueryList list;
    const std::u16string wide = U(text);
    EXPECT_EQ(list.ParseAttribute(wide.data(), static_cast<int32_t>(wide.size()), true), STATUS_OK)
        << text;
    EXPECT_EQ(Serialized(list), expected) << text;
  }
  // With the flag false the same text goes through the strict query grammar, where "and foo" is an
  // error, and the fresh list stays empty.
  MediaQueryList list;
  const std::u16string whole = U("screen and foo, print");
  EXPECT_EQ(list.ParseAttribute(whole.data(), static_cast<int32_t>(whole.size()), false),
            STATUS_CSS_PARSE_ERROR);
  EXPECT_TRUE(list.IsEmpty());
}

TEST(MediaQueryListTest, AppendAndDeleteMediumKeepOneOfEachQuery) {
  MediaQueryList list;
  ASSERT_EQ(ParseList(&list, "screen, print"), STATUS_OK);
  bool found = true;
  const std::u16string screen = U("SCREEN");
  // Appending a query that is already present moves it to the end instead of adding a second one,
  // and sets found. The match ignores case, so "SCREEN" replaces "screen" and the order changes to
  // "print, screen".
  EXPECT_EQ(list.AppendMedium(screen.data(), static_cast<int32_t>(screen.size()), &found),
            STATUS_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(Serialized(list), "print, screen");
  const std::u16string tv = U("tv and (color)");
  EXPECT_EQ(list.AppendMedium(tv.data(), static_cast<int32_t>(tv.size()), &found), STATUS_OK);
  EXPECT_FALSE(found);
  EXPECT_EQ(list.DeleteMedium(tv.data(), static_cast<int32_t>(tv.size()), &found), STATUS_OK);
  EXPECT_TRUE(found);
  // Deleting a query that is not in the list is no error: the status stays OK and only found tells
  // the two cases apart.
  EXPECT_EQ(list.DeleteMedium(tv.data(), static_cast<int32_t>(tv.size()), &found), STATUS_OK);
  EXPECT_FALSE(found);
  // Neither a blank medium nor a list is one query: nothing changes.
  for (const char* text : {"", "  ", "tv, print", "tv and"}) {
    const std::u16string wide = U(text);
    EXPECT_EQ(list.AppendMedium(wide.data(), static_cast<int32_t>(wide.size()), &found),
              STATUS_CSS_PARSE_ERROR);
    EXPECT_EQ(list.DeleteMedium(wide.data(), static_cast<int32_t>(wide.size()), &found),
              STATUS_CSS_PARSE_ERROR);
  }
  EXPECT_EQ(Serialized(list), "print, screen");
  TextBuffer item;
  // Indexes start at 0, so in a list of two queries 1 is the last valid one; 2, equal to the
  // count, and negative indexes give an error.
  EXPECT_EQ(list.SerializeItem(1, &item), STATUS_OK);
  EXPECT_EQ(Narrow(item.CStr()), "screen");
  EXPECT_EQ(list.SerializeItem(2, &item), STATUS_ERROR);
  EXPECT_EQ(list.SerializeItem(-1, &item), STATUS_ERROR);
  // The types of all queries are joined: print 1 and screen 2 make 3.
  EXPECT_EQ(list.GetMediaTypes(), 3);
}

TEST(MediaQueryListTest, EqualityLooksAtEveryPart) {
  // No two texts may mean the same query, since the expected result is simply whether the strings
  // match. Neighbouring entries differ in one part, such as the unit, the "min-" prefix or the
  // missing value. Ratios are compared as written, so 1/2 and 2/4 are unequal, and the invalid
  // last "screen" query differs from plain "screen" although both serialize alike.
  const char* texts[] = {"screen",
                         "not screen",
                         "print",
                         "screen and (width: 1px)",
                         "screen and (width: 1em)",
                         "screen and (width: 2px)",
                         "screen and (min-width: 1px)",
                         "screen and (width)",
                         "screen and (width: 1px) and (color)",
                         "screen and (aspect-ratio: 1/2)",
                         "screen and (aspect-ratio: 2/4)",
                         "screen and (width: 1px 2px)",
                         "screen, print"};
  for (const char* a : texts) {
    for (const char* b : texts) {
      MediaQueryList first;
      MediaQueryList second;
      ASSERT_EQ(ParseList(&first, a), STATUS_OK);
      ASSERT_EQ(ParseList(&second, b), STATUS_OK);
      // Wrapping one side in std::string makes this compare the characters and not the two
      // pointers.
      EXPECT_EQ(first.Equals(second), std::string(a) == b) << a << " / " << b;
    }
    MediaQueryList list;
    ASSERT_EQ(ParseList(&list, a), STATUS_OK);
    Own<MediaQueryList> copy = list.Copy();
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->Equals(list)) << a;
  }
}

TEST(MediaQueryListTest, OutOfMemoryLeavesTheListAsItWas) {
  // Texts are made before the sweep, which fails the test's own
  // allocations too.
  const std::u16string text =
      U("not screen and (min-width: 100px) and (color), print and (aspect-ratio: 4/3)");
  const std::u16string tv = U("tv");
  const std::u16string attribute = U("screen and foo, print, tv");
  const uint64_t runs = SweepAllocationFailures([&] {
    MediaQueryList list;
    // Even this first parse can run out of memory under the sweep; without the "tv" list in place
    // there is nothing for the rest of the run to check.
    if (list.Parse(tv.data(), 2) != STATUS_OK) return;
    const Status status = list.Parse(text.data(), static_cast<int32_t>(text.size()));
    // The failed parse must leave the old single "tv" query, not an empty list or the first of the
    // two new queries.
    if (status == STATUS_NO_MEMORY) {
      EXPECT_EQ(list.Count(), 1);
      EXPECT_EQ(list.GetMediaTypes(), CSS_MEDIA_TV);
      return;
    }
    EXPECT_EQ(status, STATUS_OK);
    EXPECT_EQ(list.Count(), 2);
    bool found = false;
    const Status appended = list.AppendMedium(tv.data(), 2, &found);
    // The second parse replaced "tv", so appending it adds a third query; a failed append must
    // leave the two that were there.
    EXPECT_EQ(list.Count(), appended == STATUS_OK ? 3 : 2);
    const Status attr =
        list.ParseAttribute(attribute.data(), static_cast<int32_t>(attribute.size()), true);
    EXPECT_TRUE(attr == STATUS_OK || attr == STATUS_NO_MEMORY);
    Own<AttrValueObject> value;
    const Status parsed = CssParseMediaAttribute(attribute, true, &value);
    // With the HTML flag set, a value comes back exactly when the status is OK, so a failed call
    // leaves no partly built object behind.
    EXPECT_EQ(parsed == STATUS_OK, value != nullptr);
    if (value) {
      Own<AttrValueObject> copy;
      const Status copied = value->Copy(&copy);
      EXPECT_EQ(copied == STATUS_OK, copy != nullptr);
    }
  });
  // Guards against a sweep that ends after a run or two, in which case the checks on failed
  // allocations above would hardly have been reached.
  EXPECT_GT(runs, 10u);
}

TEST(MediaAttrValueTest, KeepsTheTextAndCopiesTheList) {
  Own<AttrValueObject> value;
  ASSERT_EQ(CssParseMediaAttribute(u"Screen and foo, PRINT", true, &value), STATUS_OK);
  ASSERT_TRUE(value);
  EXPECT_TRUE(value->IsType(0));
  TextBuffer text;
  ASSERT_EQ(value->AppendText(&text), STATUS_OK);
  // The value keeps the author's text with its case and the dropped "and foo", while the list
  // inside holds the normalized "screen, print". Both have to be available from the same object.
  EXPECT_EQ(Narrow(text.CStr()), "Screen and foo, PRINT");
  const MediaQueryList* list = GetElementMediaList(value.get());
  ASSERT_TRUE(list);
  EXPECT_EQ(Serialized(*list), "screen, print");
  Own<AttrValueObject> copy;
  ASSERT_EQ(value->Copy(&copy), STATUS_OK);
  EXPECT_TRUE(GetElementMediaList(copy.get())->Equals(*list));

  // A holder made from a list writes and copies the list.
  Own<MediaQueryList> made = MakeOwn<MediaQueryList>();
  ASSERT_EQ(ParseList(made.get(), "tv, handheld"), STATUS_OK);
  // The holder takes over the list and made is empty afterwards. There is no source text in this
  // case, so AppendText has to produce it by serializing the list.
  Own<MediaAttrValue> holder = MediaAttrValue::CreateFromList(std::move(made));
  ASSERT_TRUE(holder);
  TextBuffer written;
  ASSERT_EQ(holder->AppendText(&written), STATUS_OK);
  EXPECT_EQ(Narrow(written.CStr()), "tv, handheld");
  Own<AttrValueObject> held_copy;
  ASSERT_EQ(holder->Copy(&held_copy), STATUS_OK);
  EXPECT_EQ(GetElementMediaList(held_copy.get())->Count(), 2);

  // Outside HTML a list that does not parse stays text.
  Own<AttrValueObject> none;
  // The status is OK although no value was made, so a caller has to test the pointer and not just
  // the status before using the result.
  EXPECT_EQ(CssParseMediaAttribute(u"screen and foo", false, &none), STATUS_OK);
  EXPECT_FALSE(none);
}

// The fixed numbers are chosen to differ from the viewport's: a width of 480 here against 240
// there shows which source answered. A depth of 8 gives 2 bits per colour component, which the
// "color: 2" expression expects.
class ScreenDouble : public PortScreenInfo {
 public:
  int32_t GetWidth(PortWindow*) override { return 480; }
  int32_t GetHeight(PortWindow*) override { return 640; }
  void GetScreenRect(PixelRect* out) override { PixelRect::Set(out, 0, 0, 480, 640); }
  int32_t GetColorDepth() override { return 8; }
  int32_t Reserved() override { return 1; }
  void GetDpi(int32_t* dpi) override { *dpi = 192; }
  void GetLogicalDpi(int32_t* x, int32_t* y) override {
    *x = 96;
    *y = 96;
  }
  int32_t GetBitmapSize(int32_t width, int32_t height) override {
    return (width * height + 33) * 4;
  }
  void GetWindowRect(PixelRect* out, PortWindow*) override { GetScreenRect(out); }
  void GetWindowRectAgain(PixelRect* out, PortWindow* window) override {
    GetWindowRect(out, window);
  }
};

class ViewportDouble : public MediaViewportSource {
 public:
  bool GetMediaWidth(const MarkupDocState*, int32_t* width) override {
    *width = 240;
    return true;
  }
  // Refusing the height while giving the width makes the evaluation fall back to the screen's 640
  // for the height alone.
  bool GetVisibleHeight(const MarkupDocState*, int32_t*) override { return false; }
};

// At namespace scope so that a lambda without captures can return its address to
// SetMediaScreenSource.
ScreenDouble g_screen;

// A document's view gives the width; the device the rest.
TEST(MediaQueryListTest, DocumentsUseTheirViewportAndTheDevice) {
  ViewportDouble viewport;
  SetMediaScreenSource([]() -> PortScreenInfo* { return &g_screen; });
  SetMediaViewportSource(&viewport);
  MarkupDocState state;
  MediaQueryList list;
  ASSERT_EQ(
      ParseList(
          &list,
          "screen and (width: 240px) and (height: 640px) and (device-width: 480px) and (color: 2)"),
      STATUS_OK);
  // Needs both sources at once: 240 comes from the document's viewport, while 640, 480 and the
  // colour depth come from the screen.
  EXPECT_EQ(list.Evaluate(&state), 2);
  ASSERT_EQ(ParseList(&list, "screen and (width: 480px)"), STATUS_OK);
  // Without a document there is no viewport to ask, so the screen's width of 480 is used and the
  // query matches; with the document the width is 240 and it does not.
  EXPECT_EQ(list.Evaluate(nullptr), 2);
  EXPECT_EQ(list.Evaluate(&state), 0);
  // The viewport source is a local of this test, so it must be unregistered before the function
  // ends. With both sources gone, the 480 pixel query no longer matches either.
  SetMediaViewportSource(nullptr);
  SetMediaScreenSource(nullptr);
  EXPECT_EQ(list.Evaluate(&state), 0);
}

// Lists with viewport features match in headless chromium's iframes of
// 240 x 320 and 800 x 600 exactly when they match the screen medium here.
TEST(MediaQueryListTest, ViewportQueriesAgreeWithChromium) {
  const std::vector<std::string> queries = {
      "screen",
      "print",
      "all",
      "tv, handheld",
      "screen, print",
      "not print",
      "not screen",
      "only screen and (max-width: 240px)",
      "screen and (max-width: 239px)",
      "screen and (min-width: 240px)",
      "screen and (min-width: 241px)",
      "screen and (width: 240px)",
      "screen and (width: 800px)",
      "screen and (height: 320px)",
      "screen and (min-height: 321px)",
      "screen and (max-height: 600px)",
      "all and (min-width: 0)",
      "screen and (min-width: 15em)",
      "screen and (max-width: 15em)",
      "screen and (min-width: 30.1em)",
      "screen and (max-width: 2.5in)",
      "screen and (min-width: 6.35cm) and (max-width: 63.5mm)",
      "screen and (min-width: 180pt) and (max-width: 15pc)",
      "screen and (aspect-ratio: 3/4)",
      "screen and (aspect-ratio: 4/3)",
      "screen and (min-aspect-ratio: 1/1)",
      "screen and (max-aspect-ratio: 1/1)",
      "screen and (min-aspect-ratio: 4/3)",
      "not screen and (min-width: 500px)",
      "not screen and (max-width: 500px)",
      "not all and (max-width: 500px)",
      "not print and (min-width: 500px)",
      "print and (min-width: 100px), screen and (max-height: 400px)",
      "screen and (min-width: 200px) and (max-width: 300px) and (min-height: 300px)",
      "screen and (max-width: 5)",
      "screen and (max-width: 240px), not all",
      "(max-width: 240px)",
      "(min-width: 241px) and (max-width: 800px)",
      "(max-width: 239px), print",
  };
  const std::vector<std::pair<int32_t, int32_t>> sizes = {{240, 320}, {800, 600}};
  std::string query_file;
  // The files hold one entry per line, and the script's answers are matched to the queries by
  // position, so a query must not contain a line break and the order must stay the same.
  for (const std::string& q : queries) query_file += q + "\n";
  std::string size_file;
  for (const auto& [w, h] : sizes) size_file += std::to_string(w) + "x" + std::to_string(h) + "\n";
  nimbo_testing::OneShotOracle oracle;
  ASSERT_TRUE(oracle.RunPython(ReadStyleTestFile(std::string(NIMBO_SOURCE_DIR) +
                                                 "/core/style/tests/media/chromium_match_media.py"),
                               {{"queries.txt", query_file}, {"sizes.txt", size_file}}, {}, 120000))
      << oracle.Error();
  std::istringstream lines(oracle.Output());
  std::map<std::string, std::string> answers;
  // Each answer line has three words: the size asked for, a string with one '0' or '1' per query,
  // and the size the iframe really had. If the last differs, the bits belong to another viewport
  // and the comparison would mean nothing.
  for (std::string size, bits, inner; lines >> size >> bits >> inner;) {
    EXPECT_EQ(size, inner) << "the iframe's viewport";
    answers[size] = bits;
  }
  ASSERT_EQ(answers.size(), sizes.size());
  for (const auto& [w, h] : sizes) {
    // Indexing the map with a missing size inserts an empty string, which the length check on the
    // next line then catches before any bit is read.
    const std::string& bits = answers[std::to_string(w) + "x" + std::to_string(h)];
    ASSERT_EQ(bits.size(), queries.size());
    for (size_t i = 0; i < queries.size(); ++i) {
      MediaQueryList list;
      ASSERT_EQ(ParseList(&list, queries[i]), STATUS_OK) << queries[i];
      // An iframe on a page is a screen medium, so a list counts as matching when either the
      // screen or the all bit is set. "not all and (max-width: 500px)" at 800 pixels gives 128 and
      // matches; "tv, handheld" gives 40, which has neither bit.
      const bool ours =
          (list.Evaluate(Viewport(w, h, 24)) & (CSS_MEDIA_SCREEN | CSS_MEDIA_ALL)) != 0;
      EXPECT_EQ(ours, bits[i] == '1') << queries[i] << " at " << w << "x" << h;
    }
  }
}

}  // namespace
