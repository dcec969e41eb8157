/*
 * Checks StyleSourceBuffer, which presents a style text held in several segments as one run of
 * units, and the escape decoding and name lookups used with it. Many tests cut the text inside
 * names, escapes or lines and expect the answers of the uncut text. Offsets count units from the
 * start of the whole text, and a span is an offset and a length. Extracted texts belong to the
 * caller, who frees them with CoreFree. The later tests join the buffer with the tokenizer, a
 * writer and the URL module.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/names/markup_names.h"
#include "core/encodings/charsets/text_file.h"
#include "core/style/names/css_names.h"
#include "core/style/names/css_token_codes.h"
#include "core/style/parser/css_escapes.h"
#include "core/style/parser/style_source_buffer.h"
#include "core/style/parser/style_tokenizer.h"
#include "core/url/resource/content_codes.h"
#include "core/url/testing/url_module_fixture.h"

namespace {

using Text = std::unique_ptr<uni_char, decltype(&CoreFree)>;

// A buffer over the text cut at the given offsets.
struct CutSource {
  // The cuts must ascend; equal cuts, or a cut at either end, make empty pieces.
  CutSource(const std::u16string& text, const std::vector<int32_t>& cuts) {
    int32_t from = 0;
    for (int32_t cut : cuts) {
      pieces.push_back(text.substr(from, cut - from));
      from = cut;
    }
    pieces.push_back(text.substr(from));
    EXPECT_TRUE(buffer.AllocSegments(static_cast<int32_t>(pieces.size())));
    // Pieces are added once the vector has stopped growing: growth moves the strings, and a short
    // one may keep its units inside itself, so its data() would change.
    for (const std::u16string& piece : pieces) buffer.AddSegment(piece.data(), static_cast<int32_t>(piece.size()));
  }
  // Stands before buffer so that the texts are destroyed after it.
  std::vector<std::u16string> pieces;
  StyleSourceBuffer buffer;
};

// Takes over the allocation and frees it after the copy is made. A null result reads as "(null)",
// so it shows up as a mismatch and not as a crash.
std::u16string Take(uni_char* text) {
  Text owned(text, CoreFree);
  return text ? std::u16string(text) : std::u16string(u"(null)");
}

TEST(StyleSourceBufferTest, SegmentTableIgnoresEmptyPieces) {
  StyleSourceBuffer fresh;
  EXPECT_FALSE(fresh.AllocSegments(0));
  StyleSourceBuffer buffer;
  ASSERT_TRUE(buffer.AllocSegments(3));
  // A null text with a length and a text of length 0 take no slot: room for three, one segment.
  buffer.AddSegment(nullptr, 4);
  buffer.AddSegment(u"a{", 0);
  buffer.AddSegment(u"a{", 2);
  EXPECT_EQ(buffer.SegmentCount(), 1);
  EXPECT_EQ(buffer.TotalLength(), 2);
  StyleSourceBuffer empty;
  // Reads from a buffer without segments answer 0, the same as at the end of a text.
  EXPECT_EQ(empty.Remaining(), 0);
  EXPECT_EQ(empty.GetChar(), 0);
  EXPECT_EQ(empty.PeekAt(0), 0);
}

// Every way of cutting the text into three pieces reads as the whole text.
TEST(StyleSourceBufferTest, CursorIgnoresTheCuts) {
  const std::u16string text = u"a{b:c}\n/*x*/d";
  const int32_t n = static_cast<int32_t>(text.size());
  // For 13 units this gives 105 pairs, among them cuts at both ends and equal cuts, so empty
  // pieces come first, in the middle and last.
  for (int32_t first = 0; first <= n; ++first) {
    for (int32_t second = first; second <= n; ++second) {
      CutSource source(text, {first, second});
      StyleSourceBuffer& buffer = source.buffer;
      SCOPED_TRACE(testing::Message() << "cuts " << first << ", " << second);
      std::u16string read;
      for (int32_t i = 0; i < n; ++i) {
        ASSERT_EQ(buffer.Offset(), i);
        // Looking ahead must not move the cursor; the last step looks just past the end and gets
        // 0.
        for (int32_t ahead = 0; ahead <= n - i; ++ahead) {
          ASSERT_EQ(buffer.PeekAt(ahead), i + ahead < n ? text[i + ahead] : 0);
        }
        read += buffer.GetChar();
      }
      EXPECT_EQ(read, text);
      EXPECT_EQ(buffer.Remaining(), 0);
      EXPECT_EQ(buffer.GetChar(), 0);
      for (int32_t at = 0; at <= n; ++at) {
        buffer.Seek(at);
        ASSERT_EQ(buffer.Offset(), at);
        ASSERT_EQ(buffer.PeekAt(0), at < n ? text[at] : 0);
        // Back and Skip cover the whole distance in one call, across the cuts that lie between.
        buffer.Back(at);
        ASSERT_EQ(buffer.Offset(), 0);
        buffer.Skip(at);
        ASSERT_EQ(buffer.Offset(), at);
        if (at > 0) {
          buffer.UngetChar();
          ASSERT_EQ(buffer.GetChar(), text[at - 1]);
        }
      }
    }
  }
}

TEST(StyleSourceBufferTest, MarksRestoreTheCursorFourDeep) {
  CutSource source(u"abcdefgh", {3, 5});
  StyleSourceBuffer& buffer = source.buffer;
  EXPECT_FALSE(buffer.PopMark());
  for (int32_t i = 0; i < StyleSourceBuffer::MAX_MARKS; ++i) {
    // The four marks stand at 0, 2, 4 and 6, and the cursor ends at 8. The refused fifth push
    // leaves it there.
    ASSERT_TRUE(buffer.PushMark());
    buffer.Skip(2);
  }
  EXPECT_FALSE(buffer.PushMark());
  EXPECT_EQ(buffer.Offset(), 8);
  ASSERT_TRUE(buffer.PopMark());
  EXPECT_EQ(buffer.Offset(), 6);
  EXPECT_EQ(buffer.GetChar(), u'g');
  // Discards the mark at 4 without moving the cursor, so the next pop goes to 2.
  buffer.DropMark();
  ASSERT_TRUE(buffer.PopMark());
  EXPECT_EQ(buffer.Offset(), 2);
  EXPECT_EQ(buffer.GetChar(), u'c');
}

TEST(DecodeCssEscapesTest, DecodesEachForm) {
  // One blank after the hex digits belongs to the escape, and a second one stays. Six digits end
  // it without a blank, so "\0000411" is A and then 1. Zero, lone surrogates and values above
  // 10FFFF become U+FFFD, and two escaped surrogates are not joined into a pair. A backslash
  // before a line end vanishes with it, while one at the end of the text stays.
  const struct {
    std::u16string in;
    std::u16string out;
  } cases[] = {
      {u"\\41 b", u"Ab"},
      {u"\\41  b", u"A b"},
      {u"\\000041b", u"Ab"},
      {u"\\0000411", u"A1"},
      {u"\\a x", u"\x0bx"},
      {u"\\A", u"\x0b"},
      {u"a\\\r\nb\\\nc\\\fd\\\re", u"abcde"},
      {u"\\;\\\\\\\"", u";\\\""},
      {u"\\1F600", u"\xD83D\xDE00"},
      {u"\\10FFFF", u"\xDBFF\xDFFF"},
      {u"\\110000", u"\xFFFD"},
      {u"\\0", u"\xFFFD"},
      {std::u16string(u"a\\\0b", 4), u"a\xFFFD" u"b"},
      {u"\\D800\\DFFF", u"\xFFFD\xFFFD"},
      {u"\\4g", u"\x04g"},
      {u"\\41\t\\42\x3000", u"AB"},
      {u"ab\\", u"ab\\"},
  };
  for (const auto& c : cases) {
    std::u16string text = c.in;
    // Decoding happens in place and returns the new length, to which the text is cut. The length
    // is passed in, so a null inside the text does not end it.
    text.resize(DecodeCssEscapes(text.data(), static_cast<int32_t>(text.size())));
    EXPECT_EQ(text, c.out) << testing::PrintToString(std::vector<int>(c.in.begin(), c.in.end()));
  }
}

TEST(StyleSourceBufferTest, SpansCopyAcrossSegments) {
  CutSource source(u"a { b: \\31 2px ; c:d }", {4, 10, 11});
  StyleSourceBuffer& buffer = source.buffer;
  uni_char out[32];
  // The cuts at 10 and 11 set the blank that ends the escape in a segment of its own. Decoding
  // must therefore treat the copied span as a whole, or the blank would stay in the result.
  EXPECT_EQ(buffer.CopyText(out, 7, 7, false), 7);
  EXPECT_EQ(std::u16string(out), u"\\31 2px");
  EXPECT_EQ(buffer.CopyText(out, 7, 7, true), 4);
  EXPECT_EQ(std::u16string(out), u"12px");
  EXPECT_EQ(buffer.CopyText(out, 19, 10, false), 3);
  EXPECT_EQ(std::u16string(out), u"d }");  // the span is clamped to the input
  EXPECT_EQ(Take(buffer.ExtractText(2, 1, true)), u"{");
  uni_char* second = nullptr;
  // Both texts lie in one allocation: second points into it and must not be freed on its own.
  Text pair(buffer.ExtractTextPair(7, 7, 17, 1, &second), CoreFree);
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(std::u16string(pair.get()), u"12px");
  EXPECT_EQ(std::u16string(second), u"c");
  EXPECT_EQ(Take(buffer.ExtractPrefixedText(4, 1)), u"s:b");
}

TEST(StyleSourceBufferTest, ValueLengthStopsAtTheSeparators) {
  // Blanks before the separator or the end are left out, inner ones stay: "1px  2px }" gives 3 + 2
  // + 3 = 8. A blank at the start counts, so " 12" from offset 2 gives 3.
  const struct {
    std::u16string text;
    int32_t from;
    int32_t length;
  } cases[] = {
      {u"red ; x", 0, 3}, {u"1px  2px }", 0, 8}, {u"a,b", 0, 1}, {u"  ", 0, 0}, {u"url(x) \n", 0, 6}, {u";", 0, 0},
      {u"x: 12 ;", 2, 3},
  };
  for (const auto& c : cases) {
    CutSource source(c.text, {1});
    EXPECT_EQ(source.buffer.ValueLengthFrom(c.from), c.length) << testing::PrintToString(c.text.size());
  }
}

TEST(StyleSourceBufferTest, LineCopiesStopAtLineEnds) {
  CutSource source(u"ab\ncd\rxy", {1, 4});
  EXPECT_EQ(Take(source.buffer.CopyLine(0, 80)), u"ab");
  EXPECT_EQ(Take(source.buffer.CopyLine(3, 80)), u"cd");
  EXPECT_EQ(Take(source.buffer.CopyLine(6, 1)), u"x");
  EXPECT_EQ(Take(source.buffer.CopyLine(8, 80)), u"");
  // The explicit length keeps the null and the b, which a plain literal would lose.
  const std::u16string nul(u"a\0b", 3);
  CutSource with_nul(nul, {});
  EXPECT_EQ(Take(with_nul.buffer.CopyLine(0, 80)), u"a");
}

TEST(StyleSourceBufferTest, SpanLookUpsDecodeAndRefuseLongSpans) {
  const std::u16string text =
      u"\\63olor -N-PRE-WRAP hover Right min-width SCREEN navy href "
      u"glyph-orientation-horizontal \\67lyph-orientation-horizontal "
      u"averyveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryverylongname";
  CutSource source(text, {3, 20, 40});
  StyleSourceBuffer& buffer = source.buffer;
  // Finds the first occurrence, so at(u"glyph") is the plain word and not the escaped one after
  // it.
  auto at = [&](const std::u16string& word) { return static_cast<int32_t>(text.find(word)); };
  // The first cut comes right after the digits of the escape, so the decoder has to go on in the
  // next segment.
  EXPECT_EQ(buffer.LookupPropertyName(0, 7), 12);
  EXPECT_EQ(buffer.LookupKeyword(at(u"-N-PRE"), 11), 158);
  EXPECT_EQ(buffer.LookupPseudoClass(at(u"hover"), 5), 7);
  EXPECT_EQ(buffer.LookupPageName(at(u"Right"), 5), CSS_PAGE_RIGHT);
  EXPECT_EQ(buffer.LookupMediaFeature(at(u"min-width"), 9), 9);
  EXPECT_EQ(buffer.LookupMediaType(at(u"SCREEN"), 6), CSS_MEDIA_SCREEN);
  EXPECT_GE(buffer.LookupColorKeywordIndex(at(u"navy"), 4), 0);
  EXPECT_EQ(buffer.LookupHtmlAttributeCode(at(u"href"), 4, false), LookupHtmlAttributeCode(u"href", false));
  EXPECT_EQ(buffer.LookupPropertyName(at(u"glyph"), 28), 207);
  // The raw span is what is measured: an escape makes the name too long.
  EXPECT_EQ(buffer.LookupPropertyName(at(u"\\67lyph"), 30), -1);
  EXPECT_EQ(buffer.LookupPseudoClass(at(u"hover"), 14), 0);
  EXPECT_EQ(buffer.LookupMediaFeature(at(u"min-width"), 24), CSS_MEDIA_FEATURE_UNKNOWN);
  // Element names of any length go through the scratch, which grows.
  const int32_t long_name = at(u"avery");
  EXPECT_EQ(buffer.LookupTagCodeInNamespace(at(u"navy"), 4, 1, false), MARKUP_UNKNOWN_ELEMENT);
  const int32_t long_length = static_cast<int32_t>(text.size()) - long_name;
  // Makes sure that the name is longer than the buffer's own scratch, or the growth would go
  // untested.
  ASSERT_GT(long_length, StyleSourceBuffer::OWN_SCRATCH_UNITS);
  EXPECT_EQ(buffer.LookupTagCodeInNamespace(long_name, long_length, 1, false), MARKUP_UNKNOWN_ELEMENT);
  CutSource tag(u"xTABLEx" + std::u16string(80, u'a'), {2});
  EXPECT_EQ(tag.buffer.LookupTagCodeInNamespace(1, 5, 1, false), LookupHtmlTagCode("table"));
  CoreAllocator::FailNthAllocation(1);
  // A failed allocation answers like an unknown name. The lookup of "table" after it shows that
  // the buffer still works.
  EXPECT_EQ(tag.buffer.LookupTagCodeInNamespace(7, 80, 1, false), MARKUP_UNKNOWN_ELEMENT);
  CoreAllocator::FailNthAllocation(0);
  EXPECT_EQ(tag.buffer.LookupTagCodeInNamespace(1, 5, 1, false), LookupHtmlTagCode("table"));
}

class RecordingWriter : public TextFileWriter {
 public:
  // Keeps the units of each call apart, so that a test can see where the writes were split.
  void Write(const uni_char* text, int length) override { pieces.emplace_back(text, length); }
  Status Close() override { return STATUS_OK; }
  std::vector<std::u16string> pieces;
};

TEST(StyleSourceBufferTest, WritesRawSpansPieceByPiece) {
  CutSource source(u"a{x:url(\\41)}", {3, 9});
  RecordingWriter writer;
  source.buffer.WriteText(1, 10, &writer);
  // The span from 1 to 10 crosses the cuts at 3 and 9 and gives three writes. The escape is passed
  // on undecoded.
  EXPECT_EQ(writer.pieces, (std::vector<std::u16string>{u"{x", u":url(\\", u"41"}));
  writer.pieces.clear();
  // A length of -1 writes up to the end of the text.
  source.buffer.WriteText(9, -1, &writer);
  EXPECT_EQ(writer.pieces, (std::vector<std::u16string>{u"41)}"}));
}

// The page saver's use, without a parser: the tokenizer finds each url(),
// and the text around the addresses is written on as it was.
TEST(StyleSourceBufferTest, TokenizerAndWriterRewriteTheAddressesOfASheet) {
  CutSource source(u"a{background:url( 'x.png' )}\n@import url(y.css);b{c:d}", {5, 20, 33});
  StyleTokenizer tokenizer(&source.buffer);
  StyleTokenValue value{};
  tokenizer.SetTokenValue(&value);
  RecordingWriter writer;
  int32_t written = 0;
  for (int32_t code = tokenizer.NextToken(); code != 0; code = tokenizer.NextToken()) {
    if (code != CSS_TOKEN_URI) continue;
    // Writes what lies between the last address and this one. The token's span leaves out the
    // quotes and blanks inside url(), so these are copied unchanged with the surrounding text.
    source.buffer.WriteText(written, value.start - written, &writer);
    writer.pieces.push_back(u"saved/" + Take(source.buffer.ExtractText(value.start, value.length, true)));
    // Steps over the old address: 'x.png' starts at 19 with 5 units, so copying goes on at 24,
    // with the closing quote.
    written = value.start + value.length;
  }
  source.buffer.WriteText(written, -1, &writer);
  std::u16string out;
  for (const std::u16string& piece : writer.pieces) out += piece;
  EXPECT_EQ(out, u"a{background:url( 'saved/x.png' )}\n@import url(saved/y.css);b{c:d}");
}

class StyleSourceUrlTest : public UrlModuleFixture {};

TEST_F(StyleSourceUrlTest, ResolvesDecodedSpansAndRefusesJavascript) {
  UrlHandle base;
  ASSERT_EQ(facade_->GetUrl(&base, u"http://example.test/css/site.css"), STATUS_OK);
  CutSource source(u"img/\\61.png javascript:alert(1) http://other.test/b.png", {6});
  // The cut at 6 splits the digits of the escape, which decodes to a. Equal records below show
  // that both handles mean the same address.
  UrlHandle relative = source.buffer.ResolveUrl(0, 11, &base);
  ASSERT_FALSE(relative.IsEmpty());
  UrlHandle expected;
  ASSERT_EQ(facade_->GetUrl(&expected, u"http://example.test/css/img/a.png"), STATUS_OK);
  EXPECT_EQ(relative.Record(), expected.Record());
  EXPECT_TRUE(source.buffer.ResolveUrl(12, 19, &base).IsEmpty());
  // An absolute address needs no base, so null is passed.
  UrlHandle absolute = source.buffer.ResolveUrl(32, 23, nullptr);
  EXPECT_EQ(absolute.Type(), URL_TYPE_HTTP);
}

TEST_F(StyleSourceUrlTest, OutOfMemoryRaises) {
  UrlHandle base;
  ASSERT_EQ(facade_->GetUrl(&base, u"http://example.test/"), STATUS_OK);
  CutSource source(u"a/b/c.png", {});
  const uint64_t failures = SweepAllocationFailures([&] {
    UrlHandle url;
    // ResolveUrl returns a handle and has no status to give back, so out of memory is raised and
    // comes out as the result of Run. The assignment is then not reached, and url stays empty.
    const Status status = RecoveryFrame::Run([&] { url = source.buffer.ResolveUrl(0, 9, &base); });
    if (status != STATUS_OK) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_TRUE(url.IsEmpty());
    }
  });
  EXPECT_GT(failures, 0u);
}

}  // namespace
