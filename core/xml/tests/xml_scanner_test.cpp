/*
 * Feeds XML documents to a scanner, whole and cut into pieces, and compares the tokens, error
 * codes, source ranges and run counts that come back. Many tests go through XmlScanDocument, which
 * takes a document, split positions, options and a setup callback and returns an outcome. The
 * others put together an input source, a scanner and a token sink themselves: Start comes first,
 * then Run is repeated while input is delivered or a pause is resumed. Declarations go into the
 * scanner's DTD before the text that depends on them is scanned. The limit tests also change the
 * allocator's limits, which are shared state and have to be put back.
 */
#include "core/xml/xml_scanner.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/xml/testing/xml_scan_recorder.h"
#include "core/xml/xml_error_messages.h"

namespace {

using Tokens = std::vector<std::u16string>;

// Writes straight into the scanner's DTD, so a document can use the entities without a DOCTYPE of
// its own. The tests that drive a scanner themselves call this after Start and before the first
// Run.
void DeclareEntities(XmlScanner& scanner, const std::vector<std::pair<std::u16string, std::u16string>>& entities) {
  for (const auto& [name, text] : entities) scanner.GetDtd()->AddInternalEntity(name, text);
}

// Hands the scanner's DTD a declaration as if an ATTLIST had been read. The names go over as
// pointer and length, since a string_view need not end in a null.
void DeclareAttribute(XmlScanner& scanner, std::u16string_view element, std::u16string_view attribute,
                      XmlAttributeDecl::Type type) {
  Own<XmlAttributeDecl> decl = MakeOwn<XmlAttributeDecl>();
  decl->SetNames(element.data(), static_cast<int32_t>(element.size()), attribute.data(),
                 static_cast<int32_t>(attribute.size()));
  decl->SetType(type);
  // An implied attribute has no default value, so the declaration affects only attributes that the
  // document writes out and adds none to the tokens.
  decl->SetDefaultKind(XmlAttributeDecl::DEFAULT_IMPLIED);
  scanner.GetDtd()->AddAttributeDecl(std::move(decl));
}

// The text of "e" holds both markup and a reference to "f", so one use yields several tokens. In
// "1&e;2&empty;3" the text after </b> is " ", "F", "!", "2", nothing and "3", which arrive as the
// single token "T: F!23".
void WithEntities(XmlScanner& scanner) {
  DeclareEntities(scanner, {{u"e", u"in <b>e</b> &f;!"}, {u"f", u"F"}, {u"empty", u""}});
}

// The expected tokens use the recording sink's notation: "X:" an XML declaration, "T:" text, "D:"
// a CDATA section, "C:" a comment, "?" an instruction, and tags with their attribute values
// resolved and unquoted.
struct TokenCase {
  std::u16string document;
  Tokens tokens;
};

// The "rb" case shows that "]]>" is refused only where it is written out. With rb as "x]", the
// text "2&rb;]>" comes to "2x]]>" and is accepted, while a literal "]]>" in text is an error in
// the fixtures further down.
const TokenCase kTokenCases[] = {
    {u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r/>", {u"X:version=\"1.0\" encoding=\"UTF-8\"", u"<r/>", u"EOF"}},
    {u"<r a=\"1\" b='x y' xmlns:p='u' p:c='&lt;&amp;'>t</r>", {u"<r a=1 b=x y xmlns:p=u p:c=<&>", u"T:t", u"</r>", u"EOF"}},
    {u"<!-- c -->\n<r>a&amp;b&#x41;&#66;<![CDATA[<&]]>]]c]</r >\n",
     {u"C: c ", u"<r>", u"T:a&bAB", u"D:<&", u"T:]]c]", u"</r>", u"EOF"}},
    {u"<r>a\r\nb\rc</r>", {u"<r>", u"T:a\nb\nc", u"</r>", u"EOF"}},
    {u"<r>\U0001F600\u00e9\t</r>", {u"<r>", u"T:\U0001F600\u00e9\t", u"</r>", u"EOF"}},
    {u"<r><?pi some data ?><?empty?><!----></r>", {u"<r>", u"?pi some data ", u"?empty ", u"C:", u"</r>", u"EOF"}},
    // PI data has its line ends normalised as text has; a CR that a
    // reference put into replacement text stays.
    {u"<r><?p a\r\nb\rc\r?>\r<?xml-stylesheet href='a'\r\n?>&cr;</r>",
     {u"<r>", u"?p a\nb\nc\n", u"T:\n", u"?xml-stylesheet href='a'\n [href=a]", u"?p a\rb", u"</r>", u"EOF"}},
    {u"<?xml-stylesheet href='a.xsl' type='text/xsl'?><r/>",
     {u"?xml-stylesheet href='a.xsl' type='text/xsl' [href=a.xsl] [type=text/xsl]", u"<r/>", u"EOF"}},
    {u"<r>1&e;2&empty;3</r>", {u"<r>", u"T:1in ", u"<b>", u"T:e", u"</b>", u"T: F!23", u"</r>", u"EOF"}},
    {u"<r>1&rb;2&rb;]></r>", {u"<r>", u"T:1x]2x]]>", u"</r>", u"EOF"}},
    {u"<r a='1&e2;'/>", {u"<r a=1<>/>", u"EOF"}},
    {u"<r a='&amp;1' b='2' c='x&lt;y&#x33;' d='&#65;&#66;&#67;&#68;&#69;&#70;&#71;&#72;'/>",
     {u"<r a=&1 b=2 c=x<y3 d=ABCDEFGH/>", u"EOF"}},
    {u"<\u00e9l\u00e8ve x\u00b7y='\u00e9'/>", {u"<\u00e9l\u00e8ve x\u00b7y=\u00e9/>", u"EOF"}},
    {u"<r\n  a = \"v\"\n/>", {u"<r a=v/>", u"EOF"}},
};

TEST(XmlScannerTest, SameTokensWholeAndAtEverySplit) {
  // These entities join those of WithEntities. The text of "e2" is itself made of references, so
  // "1&e2;" in an attribute value has to come out as "1<>" without the "<" being taken for markup.
  auto setup = [](XmlScanner& scanner) {
    WithEntities(scanner);
    DeclareEntities(scanner, {{u"e2", u"&lt;&#62;"}, {u"rb", u"x]"}, {u"cr", u"<?p a\rb?>"}});
  };
  for (const TokenCase& c : kTokenCases) {
    SCOPED_TRACE(XmlTestNarrow(c.document));
    XmlScanOutcome whole = XmlScanDocument(c.document, {}, {}, setup);
    EXPECT_EQ(whole.status, Status(XmlScanner::RUN_ENDED)) << whole.error;
    EXPECT_EQ(whole.tokens, c.tokens);
    // The same document again, now cut at the positions XmlTestEverySplit gives, must produce the
    // same list, so no token may show where a piece ended.
    XmlScanOutcome pieces = XmlScanDocument(c.document, XmlTestEverySplit(c.document.size()), {}, setup);
    EXPECT_EQ(pieces.status, Status(XmlScanner::RUN_ENDED)) << pieces.error;
    EXPECT_EQ(pieces.tokens, c.tokens);
  }
}

// Splits of uneven size reach states that regular cuts do not, such as several constructs in one
// piece followed by a cut inside the next.
TEST(XmlScannerTest, RandomSplitsGiveTheSameTokens) {
  std::u16string document = u"<?xml version='1.0'?>\r\n<!-- head --><r>";
  for (int i = 0; i < 60; ++i) {
    document += u"<item n='" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                u"' m=\"x&amp;y\">text &lt; &#x1F600; \U0001F600 more\r\n<![CDATA[ raw ]] ]]><?p d?></item>";
  }
  document += u"</r>";
  XmlScanOutcome whole = XmlScanDocument(document);
  ASSERT_EQ(whole.status, Status(XmlScanner::RUN_ENDED)) << whole.error;
  // An item gives five tokens: start tag, text, CDATA section, instruction and end tag. The other
  // five are the XML declaration, the head comment, <r>, </r> and EOF. The line end after the
  // declaration lies outside the root and gives no token.
  EXPECT_EQ(whole.tokens.size(), 60u * 5 + 5);
  // The fixed seed makes the splits the same on each execution, so a failing round number can be
  // reproduced.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<int32_t> splits;
    for (int32_t at = 0;;) {
      // A step of 1 to 40 units keeps the positions strictly rising and the pieces non-empty.
      // Positions count UTF-16 units, so a cut can fall between the two halves of U+1F600.
      at += 1 + static_cast<int32_t>(random() % 40);
      if (at >= static_cast<int32_t>(document.size())) break;
      splits.push_back(at);
    }
    EXPECT_EQ(XmlScanDocument(document, splits).tokens, whole.tokens) << round;
  }
}

TEST(XmlScannerTest, ConstructsCutBeforeAnEndTheyHideAreReadAgainWhole) {
  // A ">" or ";" inside a value, comment, instruction or text, and
  // constructs longer than the stretch of the window's end that is looked
  // at for their end: cut anywhere, each is read from its start again.
  const std::u16string long_value(XmlScanner::END_CHECK_WINDOW + 40, u'v');
  const std::u16string documents[] = {
      u"<r a='>' b=\"x>y;\"><c d='1>2'/>a;b&amp;&#x41;<!-- > --><?p > ?><![CDATA[>]]></r>",
      u"<r><c a='" + long_value + u"' b='2'/><!--" + long_value + u"--><?p " + long_value + u"?>&amp;</r>",
      u"<r><a b='>' c=1/></r>",
      u"<r><a b='" + long_value + u"' c=1/></r>",
      u"<r>x&am p;y</r>",
      u"<r><a b='>'\n c='2'",
  };
  for (const std::u16string& document : documents) {
    SCOPED_TRACE(XmlTestNarrow(document.substr(0, 60)));
    // The outcome for the uncut document is the reference. Status, error and all four range fields
    // are compared as well as tokens, because an error's position must not depend on where the
    // input was cut.
    const XmlScanOutcome whole = XmlScanDocument(document);
    const XmlScanOutcome cut = XmlScanDocument(document, XmlTestEverySplit(document.size()));
    EXPECT_EQ(cut.tokens, whole.tokens);
    EXPECT_EQ(cut.status, whole.status);
    EXPECT_EQ(cut.error, whole.error);
    EXPECT_EQ(cut.range.start_line, whole.range.start_line);
    EXPECT_EQ(cut.range.start_column, whole.range.start_column);
    EXPECT_EQ(cut.range.end_line, whole.range.end_line);
    EXPECT_EQ(cut.range.end_column, whole.range.end_column);
  }
  // What the whole documents give.
  EXPECT_EQ(XmlScanDocument(documents[0]).tokens,
            (Tokens{u"<r a=> b=x>y;>", u"<c d=1>2/>", u"T:a;b&A", u"C: > ", u"?p > ", u"D:>", u"</r>", u"EOF"}));
  // Comparing whole with cut cannot reveal a mistake that both share, so fixed results are checked
  // too. Code 34 is the unquoted c=1 behind a value that holds ">" or is very long, 37 the space
  // inside "&am p;", and 40 the input that stops inside a tag.
  EXPECT_EQ(XmlScanDocument(documents[1]).status, Status(XmlScanner::RUN_ENDED));
  EXPECT_EQ(XmlScanDocument(documents[2]).error, 34);
  EXPECT_EQ(XmlScanDocument(documents[3]).error, 34);
  EXPECT_EQ(XmlScanDocument(documents[4]).error, 37);
  EXPECT_EQ(XmlScanDocument(documents[5]).error, 40);
}

// A source that moves its unread text to a new buffer whenever it is asked
// to merge and between runs, and spoils the old one: text the scanner kept
// pointing at shows as "#".
class MovingSource : public XmlInputSource {
 public:
  // Needs at least one piece, since the first becomes the opening buffer. The rest are held back
  // until Merge asks for them.
  explicit MovingSource(std::vector<std::u16string> pieces) : pieces_(std::move(pieces)) {
    buffers_.emplace_back(pieces_[0]);
    next_ = 1;
  }
  // Copies the unread tail to a new buffer before overwriting the old one. With "ab&e;cd" and two
  // units consumed, the new buffer is "&e;cd" and the old one reads "#######".
  void Move() {
    std::u16string moved = buffers_.back().substr(offset_);
    for (char16_t& unit : buffers_.back()) unit = u'#';
    // Appending to a deque leaves the existing strings where they are, including short ones whose
    // characters sit inside the string object. A vector could reallocate, and a stale pointer
    // would then refer to freed memory instead of reading "#".
    buffers_.push_back(std::move(moved));
    // The new buffer begins at the first unread unit, so the offset has to restart with it.
    offset_ = 0;
  }
  const uni_char* GetData() const noexcept override { return buffers_.back().data() + offset_; }
  int32_t GetAvailable() const noexcept override {
    return static_cast<int32_t>(buffers_.back().size() - offset_);
  }
  void Consume(int32_t n) noexcept override { offset_ += static_cast<size_t>(n); }
  // Moves the text before joining the next piece, so a successful merge invalidates pointers
  // obtained from GetData earlier. When no piece is left it returns false and moves nothing.
  bool Merge() override {
    if (next_ == pieces_.size()) return false;
    Move();
    buffers_.back() += pieces_[next_++];
    return true;
  }
  // Ended is stronger than complete: IsComplete holds once the last piece has been joined, even
  // with text unread, while this also needs that text to be consumed.
  bool HasEnded() const noexcept override { return IsComplete() && offset_ == buffers_.back().size(); }
  bool IsComplete() const noexcept override { return next_ == pieces_.size(); }
  RewindResult Rewind() override { return REWIND_NOT_POSSIBLE; }

 private:
  std::vector<std::u16string> pieces_;
  // Index of the next piece to join. It equals the number of pieces once all of them have been
  // handed over.
  size_t next_ = 0;
  // Old buffers stay (spoilt) so that a stale pointer reads "#".
  std::deque<std::u16string> buffers_;
  // Units already consumed from the last buffer; the earlier buffers are never read through it.
  size_t offset_ = 0;
};

TEST(XmlScannerTest, CollectedTextSurvivesTheSourceMovingItsText) {
  struct Case {
    std::vector<std::u16string> pieces;
    int32_t tokens_per_run;
  };
  // Both cases spell the same document, so they share one list. "T:abEcd\n" is a single token even
  // though a reference, a pause or a piece boundary falls within it.
  const Tokens expected = {u"DOCTYPE", u"<a>", u"T:abEcd\n", u"<b/>", u"T:ef", u"</a>", u"EOF"};
  // Each reference ends a run; text cut by the pieces is joined on a merge.
  const std::vector<Case> cases = {
      {{u"<!DOCTYPE a [<!ENTITY e 'E'>]><a>ab&e;cd\n<b/>ef</a>"}, 1},
      {{u"<!DOCTYPE a [<!ENTITY e 'E'>]><a>a", u"b&e;c", u"d\n<b/>e", u"f</a>"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pieces.size());
    MovingSource source(c.pieces);
    XmlReaderOptions options;
    options.tokens_per_run = c.tokens_per_run;
    XmlScanner scanner(nullptr, &options);
    XmlRecordingSink sink;
    scanner.SetTokenHandler(&sink, false);
    ASSERT_EQ(scanner.Start(&source), STATUS_OK);
    Status status = scanner.Run(&source);
    // The guard turns a scanner that pauses for ever into a failed expectation instead of a test
    // that hangs.
    for (int guard = 0; guard < 100 && status == Status(XmlScanner::RUN_PAUSED); ++guard) {
      // The first case has a single piece, so Merge never moves anything there. This call is what
      // invalidates the text between its runs.
      source.Move();
      status = scanner.Run(&source);
    }
    EXPECT_EQ(status, Status(XmlScanner::RUN_ENDED)) << scanner.GetErrorCode();
    EXPECT_EQ(sink.tokens, expected);
  }
}

struct ErrorCase {
  std::u16string document;
  int32_t code;
  int32_t line;
  int32_t column;
};

TEST(XmlScannerTest, LinesAreCountedThroughTextTagsAndValues) {
  // Line ends in text, between attributes, in a value and in an end tag; CR
  // LF pairs (cut between the two too), lone CRs and LFs around references.
  const ErrorCase documents[] = {
      {u"<a>\n<b c='1'\n d='2'/>x\ny<c/>\t<d e='\n'/> </a\n>&#0;", 36, 5, 1},
      {u"<a>x\r\ny\r\n\nz&amp;\r\n&lt;\n\rw\r&#0;", 36, 7, 0},
      {u"<a b='&amp;\n'>\n\u00e9\n&#65;\n\n  <c\n/></a>\n  \n&#0;", 36, 8, 0},
  };
  for (const ErrorCase& c : documents) {
    for (bool split : {false, true}) {
      SCOPED_TRACE(testing::Message() << XmlTestNarrow(c.document) << " split " << split);
      XmlScanOutcome outcome =
          XmlScanDocument(c.document, split ? XmlTestEverySplit(c.document.size()) : std::vector<int32_t>{});
      EXPECT_EQ(outcome.error, c.code);
      EXPECT_EQ(outcome.range.start_line, c.line);
      EXPECT_EQ(outcome.range.start_column, c.column);
      // "&#0;" is four units long and the end column is exclusive, hence start plus 4.
      EXPECT_EQ(outcome.range.end_column, c.column + 4);
    }
  }
  // A start tag's range, on one line and over two, as the unclosed
  // element's related range.
  struct Case {
    std::u16string document;
    XmlRange related;
  };
  const std::vector<Case> cases = {
      {u"<a>\n <b c='1'>x</a>", {1, 1, 1, 10}},
      {u"<a>\n <b\nc='1'>x</a>", {1, 1, 2, 6}},
  };
  for (const Case& c : cases) {
    for (bool split : {false, true}) {
      SCOPED_TRACE(testing::Message() << XmlTestNarrow(c.document) << " split " << split);
      XmlTestInputStack stack(c.document, split ? XmlTestEverySplit(c.document.size()) : std::vector<int32_t>{});
      XmlScanner scanner(nullptr, nullptr);
      scanner.SetInputStack(&stack, false);
      ASSERT_EQ(scanner.Start(&stack.Document()), STATUS_OK);
      Status status = STATUS_OK;
      for (int guard = 0; guard < 1000; ++guard) {
        // One more piece is delivered before each run, so a paused scanner has new input to
        // continue with.
        stack.Document().DeliverNext();
        status = scanner.Run(stack.Current());
        if (status != Status(XmlScanner::RUN_PAUSED)) break;
      }
      // Code 47 is the end tag </a> met while <b> is still open. The error's own range belongs to
      // the end tag, and the related range leads back to the start tag left unclosed.
      EXPECT_EQ(scanner.GetErrorCode(), 47);
      const XmlRange& related = scanner.GetRelatedRange();
      EXPECT_EQ(related.start_line, c.related.start_line);
      EXPECT_EQ(related.start_column, c.related.start_column);
      EXPECT_EQ(related.end_line, c.related.end_line);
      EXPECT_EQ(related.end_column, c.related.end_column);
    }
  }
}

TEST(XmlScannerTest, EachErrorWithItsSmallestFixtureAndPosition) {
  // The position is that of the offending character or construct, not of the tag around it: in "<r
  // a='1'b='2'/>" column 8 is the "b" that lacks a space before it. An error in replacement text
  // is placed at the reference in the document, as with "&cut;" at column 3.
  const ErrorCase cases[] = {
      {u"<!x>", 0, 0, 0},
      {u"<r>\u0001</r>", 1, 0, 3},
      {u"<r>a\xDC00</r>", 1, 0, 4},
      {u"<r>\xD800x</r>", 1, 0, 3},
      {u"<?XML version='1.0'?><r/>", 2, 0, 2},
      {u"<?Xml?><r/>", 2, 0, 2},
      {u"<?pi?x?><r/>", 2, 0, 4},
      {u"<? pi?><r/>", 2, 0, 2},
      {u"<?xml?><r/>", 4, 0, 0},
      {u"<?xml encoding='x'?><r/>", 4, 0, 6},
      {u"<?xml version='1.2'?><r/>", 5, 0, 15},
      {u"<?xml version='1.0' encoding='-x'?><r/>", 6, 0, 30},
      {u"<?xml version='1.0' standalone='maybe'?><r/>", 7, 0, 32},
      {u"<1/>", 32, 0, 1},
      {u"<r a='1'b='2'/>", 32, 0, 8},
      {u"<r a/>", 33, 0, 4},
      {u"<r a=1/>", 34, 0, 5},
      {u"<r></r x>", 35, 0, 7},
      {u"<r>&#X41;</r>", 36, 0, 3},
      {u"<r>&#65</r>", 36, 0, 3},
      {u"<r>&#;</r>", 36, 0, 3},
      {u"<r>&#1114112;</r>", 36, 0, 3},
      {u"<r>&#99999999999999999999999;</r>", 36, 0, 3},
      {u"<r>&#1;</r>", 36, 0, 3},
      {u"<r>&#xD800;</r>", 36, 0, 3},
      {u"<r>& x;</r>", 37, 0, 3},
      {u"<r>&x y;</r>", 37, 0, 3},
      {u"<r>\n<a", 40, 1, 0},
      {u"<r>\n  <!-- open", 40, 1, 2},
      {u"<r><![CDATA[x]]</r>", 40, 0, 3},
      {u"<r><?p x</r>", 40, 0, 3},
      {u"&amp;<r/>", 45, 0, 0},
      {u"<r>&undeclared;</r>", 54, 0, 3},
      {u"<r a='&undeclared;'/>", 54, 0, 6},
      {u"<r>&loop;</r>", 55, 0, 3},
      {u"<r a='&loop;'/>", 55, 0, 6},
      {u"<r>&cut;</r>", 53, 0, 3},
      {u"<r>&comment;--></r>", 53, 0, 3},
      {u"<r>&cdata;]]></r>", 53, 0, 3},
      {u"<r>&opened;--></r>", 53, 0, 3},
      {u"<r a='x&'/>", 61, 0, 7},
      {u"<r a='<'/>", 61, 0, 6},
      {u"<r a='&lt2;'/>", 61, 0, 6},
      {u"<r a='&#1;'/>", 62, 0, 6},
      {u"<r a='&#65'/>", 62, 0, 6},
      {u"<r a='&1;'/>", 63, 0, 6},
      {u"<r>]]></r>", 68, 0, 3},
      {u"<r><!-- a -- b --></r>", 69, 0, 10},
      {u"<?a:b x?><r/>", 72, 0, 2},
      {u"<r>&a:b;</r>", 72, 0, 4},
      {u"<a:b:c/>", 73, 0, 1},
      {u"<:a/>", 73, 0, 1},
      {u"<a:/>", 73, 0, 1},
      {u"<r x:='1'/>", 73, 0, 3},
      // A declared default is refused where written out it would be.
      {u"<!DOCTYPE r [<!ATTLIST r d: CDATA 'v'>]><r/>", 73, 0, 40},
      {u"<!DOCTYPE r [<!ATTLIST r a:b:c CDATA 'v'>]><r/>", 73, 0, 43},
  };
  // "loop" refers to itself. "cut", "comment", "cdata" and "opened" begin a construct they do not
  // finish, and the "-->" or "]]>" that follows in the document must not close it. "lt2" brings a
  // bare "<" into an attribute value.
  auto setup = [](XmlScanner& scanner) {
    DeclareEntities(scanner, {{u"loop", u"a&loop;"}, {u"cut", u"<b"}, {u"lt2", u"<"}, {u"comment", u"<!--"},
                                 {u"cdata", u"<![CDATA["}, {u"opened", u"<!-- open"}});
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(XmlTestNarrow(c.document));
    for (bool split : {false, true}) {
      XmlScanOutcome outcome = XmlScanDocument(c.document, split ? XmlTestEverySplit(c.document.size()) : std::vector<int32_t>{},
                                               {}, setup);
      EXPECT_EQ(outcome.status, XML_STATUS_PARSE_ERROR);
      EXPECT_EQ(outcome.error, c.code);
      EXPECT_EQ(outcome.range.start_line, c.line);
      EXPECT_EQ(outcome.range.start_column, c.column);
    }
  }
}

TEST(XmlScannerTest, TextEndingInsideACommentRangesFromItsStart) {
  XmlScanOutcome outcome = XmlScanDocument(u"<r>\n <!-- never\nclosed", {9, 14});
  EXPECT_EQ(outcome.error, 40);
  EXPECT_EQ(outcome.range.start_line, 1);
  EXPECT_EQ(outcome.range.start_column, 1);
  EXPECT_EQ(outcome.range.end_line, 2);
  EXPECT_EQ(outcome.range.end_column, 6);
}

// Both options are off for both documents, but each document holds only one of the forbidden
// constructs, so each code can be tied to its own option.
TEST(XmlScannerTest, OptionsForbidTheDeclarationAndTheDoctype) {
  XmlReaderOptions options;
  options.xml_declaration_allowed = false;
  options.doctype_allowed = false;
  EXPECT_EQ(XmlScanDocument(u"<?xml version='1.0'?><r/>", {}, options).error, 48);
  EXPECT_EQ(XmlScanDocument(u"<!DOCTYPE r><r/>", {}, options).error, 49);
}

TEST(XmlScannerTest, VersionDecidesCharactersAndLineEnds) {
  struct Case {
    std::u16string document;
    Tokens tokens;
    int32_t error;
  } cases[] = {
      {u"<?xml version='1.1'?><r>&#1;</r>", {u"X:version='1.1'", u"<r>", u"T:\u0001", u"</r>", u"EOF"}, 0},
      {u"<?xml version='1.1'?><r>\u0001</r>", {u"X:version='1.1'", u"<r>"}, 1},
      {u"<?xml version='1.1'?><r>a\u0085b\r\u0085c\u2028</r>",
       {u"X:version='1.1'", u"<r>", u"T:a\nb\nc\n", u"</r>", u"EOF"},
       0},
      {u"<r>a\u0085b\u2028</r>", {u"<r>", u"T:a\u0085b\u2028", u"</r>", u"EOF"}, 0},
      {u"<?xml version='1.1'?><r><?p a\u0085b\r\u0085c\u2028?></r>",
       {u"X:version='1.1'", u"<r>", u"?p a\nb\nc\n", u"</r>", u"EOF"},
       0},
      {u"<r><?p a\u0085b\u2028?></r>", {u"<r>", u"?p a\u0085b\u2028", u"</r>", u"EOF"}, 0},
      {u"<?xml version='1.1'?><r a='x\u0085y'/>", {u"X:version='1.1'", u"<r a=x y/>", u"EOF"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(XmlTestNarrow(c.document));
    XmlScanOutcome outcome = XmlScanDocument(c.document, XmlTestEverySplit(c.document.size()));
    EXPECT_EQ(outcome.tokens, c.tokens);
    EXPECT_EQ(outcome.error, c.error);
  }
}

// Tokenised values are trimmed and their runs of spaces collapsed; others only have white space
// characters turned into spaces. xml:id is treated as tokenised without a declaration, while a
// plain "id" is not. "&#10;" keeps its line feed, but the line feed in the text of "sp" becomes a
// space, so " x \n y " gives " x   y ".
TEST(XmlScannerTest, AttributeValuesAreNormalisedByTheirDeclaredType) {
  struct Case {
    std::u16string document;
    std::u16string token;
  } cases[] = {
      {u"<r xml:id='  a   b  '/>", u"<r xml:id=a b/>"},
      {u"<r id='  a   b  '/>", u"<r id=  a   b  />"},
      {u"<r list='  a   b  '/>", u"<r list=a b/>"},
      {u"<r list='&#32;a&#32;&#32;b'/>", u"<r list=a b/>"},
      {u"<r a='x\r\ny'/>", u"<r a=x y/>"},
      {u"<r a='x\ty\nz\r'/>", u"<r a=x y z />"},
      {u"<r a='x&#10;y&#9;z&#13;'/>", u"<r a=x\ny\tz\r/>"},
      {u"<r a='&sp;'/>", u"<r a= x   y />"},
      {u"<r list='&sp;'/>", u"<r list=x y/>"},
      {u"<r a='&#x1F600;'/>", u"<r a=\U0001F600/>"},
  };
  auto setup = [](XmlScanner& scanner) {
    DeclareAttribute(scanner, u"r", u"list", XmlAttributeDecl::TYPE_NMTOKENS);
    DeclareEntities(scanner, {{u"sp", u" x \n y "}});
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(XmlTestNarrow(c.document));
    XmlScanOutcome outcome = XmlScanDocument(c.document, XmlTestEverySplit(c.document.size()), {}, setup);
    // The tag and EOF are expected. This has to be an ASSERT because the next line reads the first
    // token, which a failed scan might not have produced.
    ASSERT_EQ(outcome.tokens.size(), 2u) << outcome.error;
    EXPECT_EQ(outcome.tokens[0], c.token);
  }
}

// Reads the attributes' flags and ranges while the tag is being handled and copies them out, so
// the test can look at them after the run.
class KindSink : public XmlTokenSink {
 public:
  Result HandleToken(XmlToken* token) override {
    if (token->Kind() == XML_TOKEN_START_TAG || token->Kind() == XML_TOKEN_EMPTY_TAG) {
      for (int32_t i = 0; i < token->AttributeCount(); ++i) {
        id_flags.push_back((token->Attribute(i)->flags & XmlTokenAttribute::FLAG_ID) != 0);
        XmlRange range;
        EXPECT_TRUE(token->GetAttributeRange(&range, i));
        attribute_ranges.push_back(range);
      }
    }
    return RESULT_CONTINUE;
  }
  std::vector<bool> id_flags;
  std::vector<XmlRange> attribute_ranges;
};

TEST(XmlScannerTest, DeclaredIdAttributesAndAttributeRanges) {
  // On the first line "id" follows 5 units of "<p:a " and 12 of "xmlns:p='u' ", so it spans
  // columns 17 to 23. "other" stands on the next line after two spaces, at columns 2 to 11.
  XmlTestInputStack stack(u"<p:a xmlns:p='u' id='x'\n  other='y'/>");
  stack.Document().DeliverAll();
  XmlScanner scanner(nullptr, nullptr);
  KindSink sink;
  scanner.SetTokenHandler(&sink, false);
  ASSERT_EQ(scanner.Start(&stack.Document()), STATUS_OK);
  // The element is declared under its prefixed name, as the document writes it. Only "id" gets the
  // ID flag; the namespace declaration before it and the attribute after it do not.
  DeclareAttribute(scanner, u"p:a", u"id", XmlAttributeDecl::TYPE_ID);
  EXPECT_EQ(scanner.Run(&stack.Document()), Status(XmlScanner::RUN_ENDED));
  EXPECT_EQ(sink.id_flags, (std::vector<bool>{false, true, false}));
  ASSERT_EQ(sink.attribute_ranges.size(), 3u);
  EXPECT_EQ(sink.attribute_ranges[1].start_column, 17);
  EXPECT_EQ(sink.attribute_ranges[1].end_column, 23);
  EXPECT_EQ(sink.attribute_ranges[2].start_line, 1);
  EXPECT_EQ(sink.attribute_ranges[2].start_column, 2);
  EXPECT_EQ(sink.attribute_ranges[2].end_column, 11);
}

TEST(XmlScannerTest, RunsEndAtTheTokenLimitAndWhenTheHandlerSuspends) {
  std::u16string document = u"<r>";
  for (int i = 0; i < 5000; ++i) document += u"<e/>";
  document += u"</r>";
  XmlScanOutcome outcome = XmlScanDocument(document);
  EXPECT_EQ(outcome.status, Status(XmlScanner::RUN_ENDED));
  // The 5,000 empty tags plus <r>, </r> and EOF. They do not fit into one run under the default
  // options, hence the two runs.
  EXPECT_EQ(outcome.tokens.size(), 5003u);
  EXPECT_EQ(outcome.runs, 2);

  XmlTestInputStack stack(u"<r><a/>text</r>");
  stack.Document().DeliverAll();
  XmlScanner scanner(nullptr, nullptr);
  XmlRecordingSink sink;
  sink.suspend_at = 1;
  scanner.SetTokenHandler(&sink, false);
  ASSERT_EQ(scanner.Start(&stack.Document()), STATUS_OK);
  EXPECT_EQ(scanner.Run(&stack.Document()), Status(XmlScanner::RUN_PAUSED));
  EXPECT_EQ(sink.tokens, (Tokens{u"<r>"}));
  // The sink counts tokens over all runs, not per run: the second run delivers two more and pauses
  // after the third. The last run needs no new value because the count is already past 3.
  sink.suspend_at = 3;
  EXPECT_EQ(scanner.Run(&stack.Document()), Status(XmlScanner::RUN_PAUSED));
  EXPECT_EQ(sink.tokens, (Tokens{u"<r>", u"<a/>", u"T:text"}));
  EXPECT_EQ(scanner.Run(&stack.Document()), Status(XmlScanner::RUN_ENDED));
  EXPECT_EQ(sink.tokens.back(), u"EOF");
  // Ended: nothing more is delivered.
  EXPECT_EQ(scanner.Run(&stack.Document()), Status(XmlScanner::RUN_ENDED));
  EXPECT_EQ(sink.tokens.size(), 5u);
}

// The document yields only four tokens, which is under the limit of 10, so the many runs can come
// only from counting expansions: 100 references at 10 a run need at least 10. The text must still
// arrive as one token across those pauses.
TEST(XmlScannerTest, EntityExpansionsCountAgainstTheRunLimit) {
  XmlReaderOptions options;
  options.tokens_per_run = 10;
  std::u16string document = u"<r>";
  for (int i = 0; i < 100; ++i) document += u"&f;";
  document += u"</r>";
  XmlScanOutcome outcome = XmlScanDocument(document, {}, options, WithEntities);
  EXPECT_EQ(outcome.status, Status(XmlScanner::RUN_ENDED));
  EXPECT_EQ(outcome.tokens, (Tokens{u"<r>", u"T:" + std::u16string(100, u'F'), u"</r>", u"EOF"}));
  EXPECT_GE(outcome.runs, 10);
}

TEST(XmlScannerTest, ExpansionBeyondItsBudgetEndsWithItsOwnCode) {
  auto laughs = [](XmlScanner& scanner) {
    DeclareEntities(scanner, {{u"l0", u"ha"}});
    for (int i = 1; i <= 9; ++i) {
      std::u16string text;
      // Entity i consists of ten references to entity i - 1, so l3 is "&l2;" ten times. Fully
      // expanded, l9 would be a thousand million copies of "ha".
      std::u16string previous = u"&l" + std::u16string(1, static_cast<char16_t>(u'0' + i - 1)) + u";";
      for (int j = 0; j < 10; ++j) text += previous;
      DeclareEntities(scanner, {{u"l" + std::u16string(1, static_cast<char16_t>(u'0' + i)), text}});
    }
  };
  for (const char16_t* document : {u"<r>&l9;</r>", u"<r a='&l9;'/>"}) {
    SCOPED_TRACE(XmlTestNarrow(document));
    XmlScanOutcome outcome = XmlScanDocument(document, {}, {}, laughs);
    EXPECT_EQ(outcome.status, XML_STATUS_PARSE_ERROR);
    EXPECT_EQ(outcome.error, XML_ERROR_EXPANSION_LIMIT);
    EXPECT_EQ(outcome.range.start_line, 0);
  }
  // Nesting: 41 entities each referring to the next.
  auto chain = [](XmlScanner& scanner) {
    for (int i = 0; i <= 41; ++i) {
      // The names are "n" plus one character from U+0100 upwards, which gives 42 distinct names
      // without formatting numbers. Entity 0 refers to U+0101, and the last one holds plain text,
      // so the chain ends and is not a loop.
      std::u16string next = i == 41 ? u"end" : u"&n" + std::u16string(1, static_cast<char16_t>(0x100 + i + 1)) + u";";
      DeclareEntities(scanner, {{u"n" + std::u16string(1, static_cast<char16_t>(0x100 + i)), next}});
    }
  };
  XmlScanOutcome deep = XmlScanDocument(u"<r>&n\u0100;</r>", {}, {}, chain);
  EXPECT_EQ(deep.error, XML_ERROR_EXPANSION_LIMIT);

  // A 100,000-character entity used 10,000 times, in text and in a value,
  // under a 64 MB heap: the budget ends it, not the memory.
  auto big = [](XmlScanner& scanner) { DeclareEntities(scanner, {{u"big", std::u16string(100000, u'x')}}); };
  std::u16string uses;
  // Expanded in full, this would be 1,000,000,000 characters, or about 2 GB of UTF-16, far above
  // the heap allowed below.
  for (int i = 0; i < 10000; ++i) uses += u"&big;";
  size_t heap = CoreAllocator::HeapLimit();
  size_t allocation = CoreAllocator::AllocationLimit();
  // The limit is set relative to the bytes already in use, so what earlier tests or the framework
  // hold does not eat into the 64 MB.
  CoreAllocator::SetLimits(CoreAllocator::HeapBytes() + (64u << 20), 0);
  for (const std::u16string& document : {u"<r>" + uses + u"</r>", u"<r a='" + uses + u"'/>"}) {
    XmlScanOutcome outcome = XmlScanDocument(document, {}, {}, big);
    EXPECT_EQ(outcome.error, XML_ERROR_EXPANSION_LIMIT);
  }
  // The limits belong to the allocator and not to the test, so without this the tests that follow
  // would run under the small heap.
  CoreAllocator::SetLimits(heap, allocation);
}

TEST(XmlScannerTest, DepthAndLengthLimits) {
  std::u16string deep;
  for (int i = 0; i < 5000; ++i) deep += u"<a>";
  XmlScanOutcome too_deep = XmlScanDocument(deep);
  EXPECT_EQ(too_deep.error, XML_ERROR_TOO_DEEP);
  // "<a>" has three units, so the elements that are still allowed fill columns 0 to 3 *
  // MAX_ELEMENT_DEPTH - 1, and the first one too many starts right behind them.
  EXPECT_EQ(too_deep.range.start_column, 3 * XmlScanner::MAX_ELEMENT_DEPTH);

  std::u16string long_name = u"<" + std::u16string(60000, u'n') + u"/>";
  EXPECT_EQ(XmlScanDocument(long_name).error, XML_ERROR_TOO_LONG);
}

// Gives split positions at multiples of 1460 below the length: 3000 yields 1460 and 2920, leaving
// a last piece of 80 units. A length of 1460 or less yields none, so the document stays whole.
std::vector<int32_t> NetworkPieces(size_t length) {
  std::vector<int32_t> splits;
  for (size_t at = 1460; at < length; at += 1460) splits.push_back(static_cast<int32_t>(at));
  return splits;
}

TEST(XmlScannerTest, FullSizeConstructsInNetworkPiecesEndWithTheirCodesUnderTheHeapLimit) {
  // The value alone takes 40 MB as UTF-16. The scan must stop with the length code at column 0,
  // where the tag starts, before collecting it exhausts the heap.
  std::u16string attribute = u"<r a='" + std::u16string(20000000, u'v') + u"'/>";
  std::u16string nesting;
  nesting.reserve(300000);
  for (int i = 0; i < 100000; ++i) nesting += u"<a>";
  struct LimitCase {
    // A pointer, so that the table does not hold a second copy of the 20-million-unit document.
    const std::u16string* document;
    int32_t code;
    int32_t column;
  };
  const LimitCase cases[] = {
      {&attribute, XML_ERROR_TOO_LONG, 0},
      {&nesting, XML_ERROR_TOO_DEEP, 3 * XmlScanner::MAX_ELEMENT_DEPTH},
  };
  size_t heap = CoreAllocator::HeapLimit();
  size_t allocation = CoreAllocator::AllocationLimit();
  // Set after both documents are built, so the 64 MB are counted from the heap in use at that
  // point.
  CoreAllocator::SetLimits(CoreAllocator::HeapBytes() + (64u << 20), 0);
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.code);
    XmlScanOutcome outcome = XmlScanDocument(*c.document, NetworkPieces(c.document->size()));
    EXPECT_EQ(outcome.status, XML_STATUS_PARSE_ERROR);
    EXPECT_EQ(outcome.error, c.code);
    EXPECT_EQ(outcome.range.start_line, 0);
    EXPECT_EQ(outcome.range.start_column, c.column);
  }
  CoreAllocator::SetLimits(heap, allocation);
}

TEST(XmlScannerTest, AWideTagInSmallPiecesParses) {
  // 100,000 distinct attributes, each name "a" and two ideographs.
  std::u16string tag = u"<r";
  for (int i = 0; i < 100000; ++i) {
    tag += u" a";
    // The two characters are the remainder and the quotient of i by 1000, so no name repeats:
    // 12345 gives offsets 345 and 12. A repeated name would make the tag ill-formed.
    tag += static_cast<char16_t>(0x4E00 + i % 1000);
    tag += static_cast<char16_t>(0x4E00 + i / 1000);
    tag += u"='v'";
  }
  tag += u"/>";
  std::vector<int32_t> splits;
  for (int32_t at = 1460; at < static_cast<int32_t>(tag.size()); at += 1460) splits.push_back(at);
  XmlScanOutcome outcome = XmlScanDocument(tag, splits);
  EXPECT_EQ(outcome.status, Status(XmlScanner::RUN_ENDED));
  ASSERT_EQ(outcome.tokens.size(), 2u);
  // The recorded tag is the source without the two quotes around each of the 100,000 values; any
  // attribute lost or doubled would change the length.
  EXPECT_EQ(outcome.tokens[0].size(), tag.size() - 100000 * 2);
}

TEST(XmlScannerTest, RunningOutOfMemoryEndsTheRunAndLeaksNothing) {
  std::u16string document = u"<?xml version='1.0' encoding='utf-8'?><r a='x&f;y' b='&#x20; c  '>";
  for (int i = 0; i < 30; ++i) document += u"text&e;<!-- c --><![CDATA[d]]><x y='z'/>";
  document += u"</r>";
  uint64_t runs = SweepAllocationFailures([&] {
   // The outer frame turns an allocation failure outside the scanner's own calls, such as while
   // the stack or the sink is being set up, into a status that is checked below.
   Status outer = RecoveryFrame::Run([&] {
    XmlReaderOptions options;
    options.text_piece_size = 16;
    XmlTestInputStack stack(document);
    stack.Document().DeliverAll();
    XmlScanner scanner(nullptr, &options);
    XmlRecordingSink sink;
    scanner.SetTokenHandler(&sink, false);
    Status status = scanner.Start(&stack.Document());
    if (status == STATUS_OK) {
      // WithEntities returns nothing, so a failed allocation while declaring reaches the test only
      // as the status of this frame. Run is then skipped, since the entities may be incomplete.
      status = RecoveryFrame::Run([&] { WithEntities(scanner); });
    }
    if (status == STATUS_OK) status = scanner.Run(&stack.Document());
    // A failed allocation may surface only as STATUS_NO_MEMORY. A parse error here would mean that
    // the shortage was mistaken for a fault in the document, which is well-formed.
    EXPECT_TRUE(status == Status(XmlScanner::RUN_ENDED) || status == STATUS_NO_MEMORY) << status.Value() << " " << scanner.GetErrorCode() << " " << scanner.GetErrorRange().start_column;
   });
    EXPECT_TRUE(outer == STATUS_OK || outer == STATUS_NO_MEMORY);
  });
  // Confirms that the sweep really went through a number of allocations; otherwise the checks
  // above could pass without exercising a failure.
  EXPECT_GT(runs, 10u);
}

}  // namespace

namespace {

// Takes the second piece of every text it sees and keeps the lengths.
class PieceSink : public XmlTokenSink {
 public:
  // A piece taken from the scanner belongs to the taker, so the sink must release it, and with
  // CoreFree, the counterpart of the allocator it came from.
  ~PieceSink() override {
    for (uni_char* piece : taken) CoreFree(piece);
  }
  Result HandleToken(XmlToken* token) override {
    if (token->Kind() != XML_TOKEN_TEXT) return RESULT_CONTINUE;
    XmlTextPieceList list;
    if (token->GetTextPieces(&list) != STATUS_OK) return RESULT_NO_MEMORY;
    std::vector<int32_t> sizes;
    // The lengths are copied before any piece is taken, so they describe the text as it was
    // delivered.
    for (int32_t i = 0; i < list.Count(); ++i) sizes.push_back(list.Get(i).length);
    lengths.push_back(sizes);
    // Text is available as one contiguous string only when it has at most one piece; longer text
    // has to be read through the list.
    EXPECT_EQ(token->GetTextIfContiguous() != nullptr, list.Count() <= 1);
    if (list.Count() > 1) taken.push_back(token->Scanner()->TakeTextPiece(1));
    return RESULT_CONTINUE;
  }
  std::vector<std::vector<int32_t>> lengths;
  std::vector<uni_char*> taken;
};

TEST(XmlScannerTest, LongTextArrivesInPiecesAHandlerMayTake) {
  // Each text has 70,000 units, which at 32,766 a piece gives two full pieces and one of 4,468.
  // The input cuts fall inside both texts and must not show in these lengths.
  std::u16string document = u"<r>" + std::u16string(70000, u'a') + u"<b/>" + std::u16string(70000, u'b') + u"</r>";
  XmlReaderOptions options;
  options.text_piece_size = 32766;
  XmlTestInputStack stack(document, {1460, 40000, 90000});
  XmlScanner scanner(nullptr, &options);
  PieceSink sink;
  scanner.SetTokenHandler(&sink, false);
  ASSERT_EQ(scanner.Start(&stack.Document()), STATUS_OK);
  Status status = STATUS_OK;
  for (int i = 0; i < 10 && status != Status(XmlScanner::RUN_ENDED); ++i) {
    stack.Document().DeliverNext();
    status = scanner.Run(&stack.Document());
  }
  EXPECT_EQ(status, Status(XmlScanner::RUN_ENDED));
  std::vector<int32_t> expected = {32766, 32766, 4468};
  EXPECT_EQ(sink.lengths, (std::vector<std::vector<int32_t>>{expected, expected}));
  ASSERT_EQ(sink.taken.size(), 2u);
  // The first text's piece is not overwritten by the second text.
  EXPECT_EQ(sink.taken[0][0], u'a');
  // Index 32765 is the last unit of a full piece, so both ends of the taken piece are checked
  // after the second text has gone through the scanner.
  EXPECT_EQ(sink.taken[0][32765], u'a');
  EXPECT_EQ(sink.taken[1][0], u'b');
}

}  // namespace

namespace {

std::u16string DescribeExcerpt(const XmlErrorExcerpt& excerpt) {
  std::u16string out;
  for (int32_t i = 0; i < excerpt.Count(); ++i) {
    const XmlErrorExcerpt::Item& item = excerpt.Get(i);
    out += static_cast<char16_t>(u'0' + item.line % 10);
    out += u':';
    out += static_cast<char16_t>(u'0' + item.kind);
    if (item.text) out += u"'" + std::u16string(item.text, static_cast<size_t>(item.length)) + u"'";
    out += u' ';
  }
  return out;
}

TEST(XmlScannerTest, TheExcerptShowsTheLinesAroundTheError) {
  std::u16string document = u"<r>\n";
  for (int i = 1; i < 10; ++i) document += u"l" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u"\r\n";
  document += u"x &#X41; y\n";
  for (int i = 11; i < 20; ++i) document += u"m" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u"\r";
  document += u"</r>";
  // The cuts fall between "l7" and its CR, between that CR and its LF, and right after the CR that
  // ends "m3". The error is met in the third piece, so the excerpt has to be built from text that
  // arrived in several pieces.
  XmlTestInputStack stack(document, {30, 31, 60});
  XmlScanner scanner(nullptr, nullptr);
  ASSERT_EQ(scanner.Start(&stack.Document()), STATUS_OK);
  Status status = STATUS_OK;
  for (int i = 0; i < 10 && status == STATUS_OK; ++i) {
    stack.Document().DeliverNext();
    status = scanner.Run(&stack.Document());
  }
  ASSERT_EQ(scanner.GetErrorCode(), 36);
  EXPECT_EQ(scanner.GetErrorRange().start_line, 10);
  XmlErrorExcerpt excerpt;
  ASSERT_EQ(scanner.BuildErrorExcerpt(&stack.Document(), &excerpt), STATUS_OK);
  EXPECT_EQ(DescribeExcerpt(excerpt),
            u"7:5'l7' 8:5'l8' 9:5'l9' 0:4'x ' 0:0 0:4'&#X' 0:1 0:5'41; y' 1:5'm1' 2:5'm2' 3:5'm3' ");
  // The scanner keeps its error, so the excerpt can be built again and again. With allocations
  // failing, a build must either succeed or report the lack of memory.
  uint64_t runs = SweepAllocationFailures([&] {
    XmlErrorExcerpt swept;
    Status built = scanner.BuildErrorExcerpt(&stack.Document(), &swept);
    EXPECT_TRUE(built == STATUS_OK || built == STATUS_NO_MEMORY);
  });
  EXPECT_GT(runs, 5u);
}

}  // namespace
