/*
 * Scans small documents that carry a document type declaration and compares what XmlScanner
 * reports: the recorded tokens, the final status, and the number and position of an error.
 * XmlScanDocument does the whole run for the table tests, while two places drive the scanner by
 * hand because they need the count of entity requests or the text of the internal subset. External
 * files are listed as entries of public identifier, system identifier, text and split positions.
 * Many cases are scanned both whole and in pieces, and the two must agree, since the scanner has
 * to keep its state wherever its input pauses.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/xml/testing/xml_scan_recorder.h"
#include "core/xml/xml_scanner.h"

namespace {

using Tokens = std::vector<std::u16string>;

// Tokens are compared as strings. A start tag is written with its attributes after normalisation
// and defaulting, so "<a t=x y>" has one attribute t with the value "x y", and character data has
// the prefix "T:".
struct Case {
  std::u16string document;
  Tokens tokens;
};

// The declarations are checked by their effect: an entity through the text it expands to, an
// attribute type through the normalised value, a default through an attribute the tag did not
// write. Element and notation declarations leave no token, so for them only a clean end is
// required.
TEST(XmlDtdParserTest, DeclarationsReachTheContent) {
  // In the third row the value 'a&amp;b&#38;#60;c' is stored as "a&amp;b&#60;c", because character
  // references are replaced on declaration and general entity references are not. The reference in
  // the content then reads that text again and gives "a&b<c". In the attribute list row b and c
  // lose their outer spaces as tokenized types, while the CDATA default ' 1 ' keeps them.
  const Case cases[] = {
      {u"<!DOCTYPE a><a/>", {u"DOCTYPE", u"<a/>", u"EOF"}},
      {u"<!DOCTYPE a [ <!ENTITY % p '<!ENTITY e \"v\">'> %p; ]><a>&e;</a>",
       {u"DOCTYPE", u"<a>", u"T:v", u"</a>", u"EOF"}},
      {u"<!DOCTYPE a [<!ENTITY e 'a&amp;b&#38;#60;c'>]><a>&e;</a>", {u"DOCTYPE", u"<a>", u"T:a&b<c", u"</a>", u"EOF"}},
      {u"<!DOCTYPE a [<!ENTITY e 'x\r\ny'>]><a t='&e;'>&e;</a>",
       {u"DOCTYPE", u"<a t=x y>", u"T:x\ny", u"</a>", u"EOF"}},
      {u"<!DOCTYPE a [<!ATTLIST a b NMTOKENS #IMPLIED c (x|y) 'z' d CDATA #FIXED ' 1 '>]><a b='  x  y ' c=' q '/>",
       {u"DOCTYPE", u"<a b=x y c=q d= 1 />", u"EOF"}},
      {u"<!DOCTYPE a [<!-- c --> <?pi x?>\n<!ELEMENT a ((b,c)*|d+)?><!ELEMENT b (#PCDATA|c)*>"
       u"<!ELEMENT c (#PCDATA)><!ELEMENT d EMPTY><!NOTATION n PUBLIC 'p'><!NOTATION m SYSTEM 's'>"
       u"<!ENTITY u SYSTEM 'u.bin' NDATA n><!ENTITY x PUBLIC '-//P//EN' 'x.xml'>]><a/>",
       {u"DOCTYPE", u"<a/>", u"EOF"}},
      // Not loaded: an undeclared entity is then no error.
      {u"<!DOCTYPE a SYSTEM 'a.dtd'><a>&undeclared;</a>", {u"DOCTYPE", u"<a>", u"</a>", u"EOF"}},
      {u"<!DOCTYPE a PUBLIC '-//A//EN' 'a.dtd' [<!ENTITY e 'i'>]><a>&e;</a>",
       {u"DOCTYPE", u"<a>", u"T:i", u"</a>", u"EOF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(XmlTestNarrow(c.document));
    XmlScanOutcome whole = XmlScanDocument(c.document);
    EXPECT_EQ(whole.status, Status(XmlScanner::RUN_ENDED)) << whole.error;
    EXPECT_EQ(whole.tokens, c.tokens);
    // The status of this second scan is not compared, but the tokens of every row end with EOF, so
    // a scan that stops early fails on the tokens.
    XmlScanOutcome pieces = XmlScanDocument(c.document, XmlTestEverySplit(c.document.size()));
    EXPECT_EQ(pieces.tokens, c.tokens) << pieces.error;
  }
}

// Entities e, g and i come from an included section, a chain of parameter entities and the
// internal subset. The text of p is "%d;", since &#37; is a percent sign, so %p; leads to d and
// the declaration of g. With %q; replaced by "q", g is "q!" and the content reads "in" + "q!" +
// "internal". The ignored section holds a second e and a nested section; had it ended at the inner
// "]]>", the junk after it would have been read as declarations.
TEST(XmlDtdParserTest, AnExternalSubsetIsReadWhenLoadingIsAllowed) {
  std::vector<XmlTestInputStack::Entity> external = {
      {u"", u"ext.dtd",
       u"<?xml encoding='UTF-8'?><!ENTITY % q 'q'>"
       u"<![INCLUDE[<!ENTITY e 'in'>]]><![IGNORE[<![IGNORE[ junk ]]> <!ENTITY e 'no'> ]]>"
       u"<!ENTITY % d '<!ENTITY g \"%q;!\">'><!ENTITY % p '&#37;d;'>%p;",
       {}},
  };
  XmlScanOutcome outcome =
      XmlScanDocument(u"<!DOCTYPE a SYSTEM 'ext.dtd' [<!ENTITY i 'internal'>]><a>&e;&g;&i;</a>", {}, {}, nullptr,
                      external);
  // The error number and column are printed with a failure, because the status alone does not tell
  // which declaration was refused.
  EXPECT_EQ(outcome.status, Status(XmlScanner::RUN_ENDED)) << outcome.error << " " << outcome.range.start_column;
  EXPECT_EQ(outcome.tokens, (Tokens{u"DOCTYPE", u"<a>", u"T:inq!internal", u"</a>", u"EOF"}));
}

// A nested marker inside an ignored section counts once, wherever the
// subset is cut: this one never closes, so both reads end at the end of
// the file (a marker counted twice ended the section early and failed on
// the "%" after it instead).
TEST(XmlDtdParserTest, IgnoredSectionsNestTheSameWholeAndCut) {
  using namespace std::string_literals;
  // The s suffix keeps the two zero units in the string; a plain literal would be cut at the first
  // one. Two sections open, at offsets 0 and 11, and the single "]]>" at offset 24 closes the
  // inner one, so the outer one is still open at the "%" at offset 27.
  const std::u16string subset = u"<![IGNORE[ <![ 'x D>\0\0] ]]>%  '<! "s;
  const std::u16string document = u"<!DOCTYPE r SYSTEM 'subset.dtd'><r>&e;</r>";
  // The cuts at 11 and 24 fall just before the nested "<![" and just before the "]]>", where a
  // scanner that looks again at the text after a pause could count a marker twice. The same list
  // serves the document and the subset, so some positions lie past the end of the text.
  const std::vector<int32_t> seams = {9, 11, 24, 33, 44, 48, 57};
  XmlScanOutcome whole = XmlScanDocument(document, {}, {}, nullptr, {{u"", u"subset.dtd", subset, {}}});
  XmlScanOutcome cut = XmlScanDocument(document, seams, {}, nullptr, {{u"", u"subset.dtd", subset, seams}});
  EXPECT_EQ(whole.status, XML_STATUS_PARSE_ERROR);
  // 40 is the error expected in this file wherever the input ends inside a declaration or section.
  EXPECT_EQ(whole.error, 40);
  EXPECT_EQ(cut.status, whole.status);
  EXPECT_EQ(cut.error, whole.error);
  EXPECT_EQ(cut.tokens, whole.tokens);
}

// An entity with no text must give no empty text token, and reading must go on after the
// reference. The same entity is referred to before and after the "b", so the second use of an
// empty result is covered as well.
TEST(XmlDtdParserTest, AnEmptyExternalEntityExpandsToNothingOnce) {
  const std::u16string document = u"<!DOCTYPE a [<!ENTITY x SYSTEM 'e.ent'>]><a>&x;b&x;</a>";
  for (bool split : {false, true}) {
    SCOPED_TRACE(split);
    XmlScanOutcome outcome =
        XmlScanDocument(document, split ? XmlTestEverySplit(document.size()) : std::vector<int32_t>{}, {}, nullptr,
                        {{u"", u"e.ent", u"", {}}});
    EXPECT_EQ(outcome.status, Status(XmlScanner::RUN_ENDED)) << outcome.error;
    EXPECT_EQ(outcome.tokens, (Tokens{u"DOCTYPE", u"<a>", u"T:b", u"</a>", u"EOF"}));
  }
}

// The entity's text is checked before any of it is reported. With "a\0b" the tokens stop at "<a>":
// the good "a" before the zero unit does not come out as text. Halves of surrogate pairs are
// refused alone or before an ordinary character, and a proper pair passes.
TEST(XmlDtdParserTest, AnExternalEntityReadWholeHasItsCharactersChecked) {
  using namespace std::string_literals;
  // Hides the outer Case inside this test, since these rows describe the entity's text and not the
  // document.
  struct Case {
    std::u16string text;
    Tokens tokens;
    // Zero means that the scan must reach its end; another value is the expected error number,
    // together with XML_STATUS_PARSE_ERROR.
    int32_t error;
  };
  const std::vector<Case> cases = {
      {u"a\0b"s, {u"DOCTYPE", u"<a>"}, 1},
      {u"ab\xD800", {u"DOCTYPE", u"<a>"}, 1},
      {u"\xDC00", {u"DOCTYPE", u"<a>"}, 1},
      {u"\xD800x", {u"DOCTYPE", u"<a>"}, 1},
      {u"a\xD83D\xDE00\xFFFD", {u"DOCTYPE", u"<a>", u"T:a\xD83D\xDE00\xFFFD", u"</a>", u"EOF"}, 0},
  };
  const std::u16string document = u"<!DOCTYPE a [<!ENTITY x SYSTEM 'e.ent'>]><a>&x;</a>";
  for (const Case& c : cases) {
    for (bool split : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.text.size() << " units, split " << split);
      // The positions are made from the length of the entity's text. The document has another
      // length and needs its own list, but when split is false the empty list serves for both.
      std::vector<int32_t> seams = split ? XmlTestEverySplit(c.text.size()) : std::vector<int32_t>{};
      XmlScanOutcome outcome = XmlScanDocument(document, split ? XmlTestEverySplit(document.size()) : seams, {},
                                               nullptr, {{u"", u"e.ent", c.text, seams}});
      EXPECT_EQ(outcome.error, c.error);
      EXPECT_EQ(outcome.status, c.error ? XML_STATUS_PARSE_ERROR : Status(XmlScanner::RUN_ENDED));
      EXPECT_EQ(outcome.tokens, c.tokens);
    }
  }
}

// The subset holds one of nearly every construct so that allocations fail in as many places as
// possible. A failure may show in three ways: raised out of the scan, returned as the scan's
// status, or noted by the recording sink in a token. A run that meets none of them must give the
// full result.
TEST(XmlDtdParserTest, RunningOutOfMemoryInAnExternalSubsetEndsTheParseAndLeaksNothing) {
  std::vector<XmlTestInputStack::Entity> external = {
      {u"", u"ext.dtd",
       u"<?xml version='1.0' encoding='UTF-8'?><!ENTITY % q 'q'><!ELEMENT a (#PCDATA|b)*>"
       u"<![INCLUDE[<!ENTITY e 'in&#38;#60;'>]]><![IGNORE[ <!ENTITY e 'no'> ]]>"
       u"<!ATTLIST a x NMTOKENS ' 1  2 ' y CDATA #FIXED 'f' z (p|q) #IMPLIED>"
       u"<!ENTITY % d '<!ENTITY g \"%q;!\">'>%d;<!NOTATION n SYSTEM 'n'><!ENTITY u SYSTEM 'u' NDATA n>",
       {7, 40, 41, 100}},
  };
  const std::u16string document = u"<!DOCTYPE a SYSTEM 'ext.dtd' [<!ENTITY i 'internal'>]><a>&e;&g;&i;</a>";
  // x is an NMTOKENS default, so ' 1  2 ' becomes "1 2"; z is #IMPLIED and stays out. The text of
  // e is stored as "in&#60;" and read again as "in<".
  const Tokens expected = {u"DOCTYPE", u"<a x=1 2 y=f>", u"T:in<q!internal", u"</a>", u"EOF"};
  bool completed = false;
  uint64_t runs = SweepAllocationFailures([&] {
    // Taken before the outcome exists and compared after it is emptied, so the difference covers
    // just this run. The external entries are built outside the sweep and do not enter into it.
    size_t before = CoreAllocator::HeapBytes();
    XmlScanOutcome outcome;
    // The frame turns a raised failure into a status, so the lambda goes on to the heap comparison
    // in that case too.
    Status status = RecoveryFrame::Run([&] { outcome = XmlScanDocument(document, {20, 60}, {}, nullptr, external); });
    // The recording sink names a text it could not read for memory.
    bool sink_failed = false;
    for (const std::u16string& token : outcome.tokens) sink_failed |= token == u"T:<no memory>";
    if (status == STATUS_OK && outcome.status == Status(XmlScanner::RUN_ENDED) && !sink_failed) {
      EXPECT_EQ(outcome.tokens, expected);
      // Without this flag the test would pass even if no run ever got as far as the expected
      // tokens.
      completed = true;
    } else {
      // A run that did not complete must be explained by memory; an ordinary parse error here
      // means that a failed allocation was taken for bad input.
      EXPECT_TRUE(status == STATUS_NO_MEMORY || outcome.status == STATUS_NO_MEMORY || sink_failed)
          << status.Value() << " " << outcome.status.Value() << " " << outcome.error;
    }
    // Drops the tokens first, so that what the outcome still holds is not taken for a leak.
    outcome = XmlScanOutcome();
    EXPECT_EQ(CoreAllocator::HeapBytes(), before);
  });
  EXPECT_GT(runs, 20u);
  EXPECT_TRUE(completed);
}

// A malformed document with the number and place of its error. Columns count from zero: in
// "<!DOCTYPE 1>" the bad name is at column 10.
struct ErrorCase {
  std::u16string document;
  int32_t code;
  int32_t column;
};

// Both ways of delivery must give the same number and column, so a cut before or inside the faulty
// piece may not move the reported start.
TEST(XmlDtdParserTest, EachErrorWithItsSmallestFixture) {
  // The column is where the offending piece begins, such as 24 for FOO in the first row. Input
  // that ends too early is reported at the start of the open declaration, hence column 13 in the
  // last two rows. The self-reference with number 55 has column 0, which is the place of the inner
  // "%p;" within the text of p; the reference in the document is at column 37.
  const ErrorCase cases[] = {
      {u"<!DOCTYPE a [<!ENTITY e FOO>]><a/>", 3, 24},
      {u"<!DOCTYPE a [<!ENTITY e PUBLIC 'p'>]><a/>", 8, 34},
      {u"<!DOCTYPE a PUBLIC 'p[' 's'><a/>", 9, 21},
      {u"<!DOCTYPEa><a/>", 13, 9},
      {u"<!DOCTYPE a [ <!FOO> ]><a/>", 13, 14},
      {u"<!DOCTYPE a [ <![INCLUDE[ ]]> ]><a/>", 13, 14},
      {u"<!DOCTYPE a x><a/>", 13, 12},
      {u"<!DOCTYPE 1><a/>", 14, 10},
      {u"<!DOCTYPE a [<!ELEMENT aANY>]><a/>", 16, 27},
      {u"<!DOCTYPE a [<!ELEMENT a ANY x>]><a/>", 16, 29},
      {u"<!DOCTYPE a [<!ELEMENT 1 ANY>]><a/>", 17, 23},
      {u"<!DOCTYPE a [<!ELEMENT a FOO>]><a/>", 18, 25},
      {u"<!DOCTYPE a [<!ELEMENT a (#PCDATA|b)>]><a/>", 19, 36},
      {u"<!DOCTYPE a [<!ELEMENT a (#PCDATA,b)*>]><a/>", 19, 33},
      {u"<!DOCTYPE a [<!ELEMENT a (b c)>]><a/>", 20, 28},
      {u"<!DOCTYPE a [<!ELEMENT a (b|c,d)>]><a/>", 21, 29},
      {u"<!DOCTYPE a [<!ATTLIST a b>]><a/>", 22, 26},
      {u"<!DOCTYPE a [<!ATTLIST a b (x)#IMPLIED>]><a/>", 22, 30},
      {u"<!DOCTYPE a [<!ATTLIST 1>]><a/>", 23, 23},
      {u"<!DOCTYPE a [<!ATTLIST a b CDATA #IMPLIED]><a/>", 24, 41},
      {u"<!DOCTYPE a [<!ATTLIST a b NOTATION x #IMPLIED>]><a/>", 25, 36},
      {u"<!DOCTYPE a [<!ATTLIST a b FOO #IMPLIED>]><a/>", 26, 27},
      {u"<!DOCTYPE a [<!ATTLIST a b CDATA>]><a/>", 26, 27},
      {u"<!DOCTYPE a [<!ATTLIST a b CDATA x>]><a/>", 27, 33},
      {u"<!DOCTYPE a [<!ENTITY %p 'x'>]><a/>", 50, 22},
      {u"<!DOCTYPE a [<!ENTITY % p'x'>]><a/>", 28, 25},
      {u"<!DOCTYPE a [<!ENTITY e 'x']><a/>", 28, 27},
      {u"<!DOCTYPE a [<!ENTITY 1 'x'>]><a/>", 29, 22},
      {u"<!DOCTYPE a [<!NOTATION n SYSTEM 's']><a/>", 30, 36},
      {u"<!DOCTYPE a [<!NOTATION 1 SYSTEM 's'>]><a/>", 31, 24},
      {u"<!DOCTYPE a [ %; ]><a/>", 38, 14},
      {u"<!DOCTYPE a [<!ENTITY % p 'x'> <!ATTLIST a b CDATA %p;>]><a/>", 50, 51},
      {u"<!DOCTYPE a [<!ENTITY % p 'x'> <!ENTITY e '%p;'>]><a/>", 50, 43},
      {u"<!DOCTYPE a [<!ENTITY e 'x' &y;>]><a/>", 51, 28},
      {u"<!DOCTYPE a [<!ENTITY % p '&#37;p;'> %p;]><a/>", 55, 0},
      {u"<!DOCTYPE a [<!ENTITY a:b 'x'>]><a/>", 72, 22},
      {u"<!DOCTYPE a [<!ATTLIST a b NOTATION (x:y) #IMPLIED>]><a/>", 72, 37},
      {u"<!DOCTYPE a><!DOCTYPE a><a/>", 46, 12},
      {u"<!DOCTYPE a [<!ENTITY e 'x'>", 40, 13},
      {u"<!DOCTYPE a [<!ENTITY e 'x", 40, 13},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(XmlTestNarrow(c.document));
    for (bool split : {false, true}) {
      XmlScanOutcome outcome =
          XmlScanDocument(c.document, split ? XmlTestEverySplit(c.document.size()) : std::vector<int32_t>{});
      EXPECT_EQ(outcome.status, XML_STATUS_PARSE_ERROR);
      EXPECT_EQ(outcome.error, c.code);
      EXPECT_EQ(outcome.range.start_column, c.column);
    }
  }
}

// A document with an external subset that was not loaded may normally use an undeclared entity
// without error. With standalone='yes' that excuse is gone, and the reference itself is error 54.
TEST(XmlDtdParserTest, StandaloneDocumentsNeedTheirEntitiesDeclared) {
  XmlScanOutcome outcome =
      XmlScanDocument(u"<?xml version='1.0' standalone='yes'?><!DOCTYPE a SYSTEM 'x'><a>&u;</a>");
  EXPECT_EQ(outcome.error, 54);
}

// A text declaration must name an encoding and may not have standalone, so the first and third
// rows both give 10. The INCLUDE section accepted here is an error in an internal subset, and an
// empty file is a valid subset.
TEST(XmlDtdParserTest, TextDeclarationsOfAnExternalSubset) {
  struct TextCase {
    std::u16string document;
    std::u16string subset;
    // Zero means no error, and then the tokens are compared too.
    int32_t code;
  } cases[] = {
      {u"<!DOCTYPE a SYSTEM 's'><a/>", u"<?xml version='1.0'?>", 10},
      {u"<!DOCTYPE a SYSTEM 's'><a/>", u"<?xml version='1.1' encoding='x'?>", 75},
      {u"<!DOCTYPE a SYSTEM 's'><a/>", u"<?xml encoding='x' standalone='yes'?>", 10},
      {u"<!DOCTYPE a SYSTEM 's'><a/>", u"<!ENTITY e 'x'", 40},
      {u"<!DOCTYPE a SYSTEM 's'><a/>", u"<![INCLUDE[ <!ENTITY e 'x'>", 40},
      {u"<!DOCTYPE a SYSTEM 's'><a/>", u"<![FOO[ ]]>", 15},
      {u"<!DOCTYPE a SYSTEM 's'><a/>", u"<?xml encoding='x'?><![INCLUDE[ ]]>", 0},
      {u"<!DOCTYPE a SYSTEM 's'><a/>", u"", 0},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(XmlTestNarrow(c.subset));
    XmlScanOutcome outcome = XmlScanDocument(c.document, {}, {}, nullptr, {{u"", u"s", c.subset, {}}});
    EXPECT_EQ(outcome.error, c.code);
    if (c.code == 0) {
      EXPECT_EQ(outcome.tokens, (Tokens{u"DOCTYPE", u"<a/>", u"EOF"}));
    }
  }
}

}  // namespace

namespace {

// The text declaration is dropped, "\r\n" becomes "\n", and markup in the entity gives tags of its
// own. The "a" of the document and the "t\n" of the entity join into one text, "T:at\n", so the
// border between the two sources does not show.
TEST(XmlDtdParserTest, AnExternalEntityIsReadWholeOnceThenExpanded) {
  const std::u16string document = u"<!DOCTYPE r [<!ENTITY x SYSTEM 'ext.xml'>]><r>a&x;&x;</r>";
  std::vector<XmlTestInputStack::Entity> external = {{u"", u"ext.xml", u"<?xml encoding='UTF-8'?>t\r\n<b/>", {}}};
  XmlScanOutcome loaded = XmlScanDocument(document, {}, {}, nullptr, external);
  EXPECT_EQ(loaded.status, Status(XmlScanner::RUN_ENDED)) << loaded.error;
  EXPECT_EQ(loaded.tokens, (Tokens{u"DOCTYPE", u"<r>", u"T:at\n", u"<b/>", u"T:t\n", u"<b/>", u"</r>", u"EOF"}));
  XmlScanOutcome split = XmlScanDocument(document, XmlTestEverySplit(document.size()), {}, nullptr, external);
  EXPECT_EQ(split.tokens, loaded.tokens);

  // Driven by hand because the scan outcome does not tell how often an entity was asked for; the
  // stack does. The entity has to be on the stack's list before the scan comes to the reference.
  XmlTestInputStack stack(document, {}, true);
  stack.AddEntity(external[0]);
  // The document is handed over before the first Run, so the loop below has nothing to deliver.
  stack.Document().DeliverAll();
  XmlScanner scanner(nullptr, nullptr);
  scanner.SetInputStack(&stack, false);
  scanner.SetReportProgress(true);
  ASSERT_EQ(scanner.Start(&stack.Document()), STATUS_OK);
  Status status = STATUS_OK;
  // Run can return before the end, for instance to report progress, so it is called again with
  // whatever source is current by then. The limit of 20 keeps a scanner that never ends from
  // hanging the test.
  for (int i = 0; i < 20 && status != Status(XmlScanner::RUN_ENDED); ++i) status = scanner.Run(stack.Current());
  EXPECT_EQ(status, Status(XmlScanner::RUN_ENDED));
  // Two references but one request: the second is expanded from the text that was kept.
  EXPECT_EQ(stack.Requests().size(), 1u);

  // Not loaded: the references expand to nothing.
  XmlScanOutcome skipped = XmlScanDocument(document);
  EXPECT_EQ(skipped.tokens, (Tokens{u"DOCTYPE", u"<r>", u"T:a", u"</r>", u"EOF"}));

  // A parameter entity inside a declaration is read whole too.
  XmlScanOutcome typed = XmlScanDocument(u"<!DOCTYPE a SYSTEM 's.dtd'><a b=' x  y '/>", {}, {}, nullptr,
                                         {{u"", u"s.dtd", u"<!ENTITY % t SYSTEM 't.ent'><!ATTLIST a b %t; #IMPLIED>", {}},
                                          {u"", u"t.ent", u"NMTOKENS", {}}});
  // With %t; read as NMTOKENS the value ' x  y ' shrinks to "x y", so the token shows that the
  // type came from the file.
  EXPECT_EQ(typed.tokens, (Tokens{u"DOCTYPE", u"<a b=x y/>", u"EOF"})) << typed.error;

  // The text declaration of a general entity is held to the same version rule as that of an
  // external subset.
  XmlScanOutcome newer = XmlScanDocument(document, {}, {}, nullptr, {{u"", u"ext.xml", u"<?xml version='1.1' encoding='x'?>", {}}});
  EXPECT_EQ(newer.error, 75);
}

}  // namespace

namespace {

// The internal subset as kept when the reader asks for it.
std::u16string KeptSubset(std::u16string_view document, const std::vector<int32_t>& splits, bool keep,
                          Status* status) {
  // Scans the document to its end and then reads the text from the scanner's DTD. The last status
  // goes out through the pointer, because an empty result alone may mean a failed start, no DTD,
  // or nothing kept.
  XmlReaderOptions options;
  options.keep_internal_subset = keep;
  XmlTestInputStack stack(document, splits);
  XmlScanner scanner(nullptr, &options);
  XmlRecordingSink sink;
  scanner.SetTokenHandler(&sink, false);
  scanner.SetInputStack(&stack, false);
  *status = scanner.Start(&stack.Document());
  if (*status != STATUS_OK) return u"";
  // One piece of the document is delivered for each Run, and a status other than RUN_PAUSED,
  // whether end or error, leaves the loop. The bound stops a scanner that would pause for ever.
  for (int32_t guard = 0; guard < 100000; ++guard) {
    stack.Document().DeliverNext();
    *status = scanner.Run(stack.Current());
    if (*status != Status(XmlScanner::RUN_PAUSED)) break;
  }
  // The DTD is reached through the local scanner, so the text is copied into a string before
  // returning.
  XmlDtd* dtd = scanner.GetDtd();
  return dtd ? std::u16string(dtd->InternalSubset().CStr()) : u"";
}

// The text must be the same for whole and cut input, although with cuts it has to be gathered from
// several pieces. In the last row the "]" inside the quoted default must not be taken for the end
// of the subset.
TEST(XmlDtdParserTest, TheInternalSubsetTextIsKeptAsWritten) {
  struct SubsetCase {
    std::u16string document;
    std::u16string subset;
  };
  const SubsetCase cases[] = {
      {u"<!DOCTYPE a []><a/>", u""},
      {u"<!DOCTYPE a [<!ENTITY e 'v'>]><a/>", u"<!ENTITY e 'v'>"},
      // Comments, PIs, spaces and line ends stay as they came in; the text of
      // a parameter entity is not copied in place of its reference.
      {u"<!DOCTYPE a [\n  <!-- c --> <?pi x?>\r\n<!ENTITY % p '<!ENTITY e \"v\">'> %p; \n]><a>&e;</a>",
       u"\n  <!-- c --> <?pi x?>\r\n<!ENTITY % p '<!ENTITY e \"v\">'> %p; \n"},
      {u"<!DOCTYPE a SYSTEM 'a.dtd' [<!ATTLIST a b CDATA ']'>]><a/>", u"<!ATTLIST a b CDATA ']'>"},
  };
  for (const SubsetCase& c : cases) {
    SCOPED_TRACE(XmlTestNarrow(c.document));
    for (const std::vector<int32_t>& splits : {std::vector<int32_t>{}, XmlTestEverySplit(c.document.size())}) {
      Status status;
      EXPECT_EQ(KeptSubset(c.document, splits, true, &status), c.subset);
      EXPECT_EQ(status, Status(XmlScanner::RUN_ENDED));
    }
    // Without the option the subset is still parsed, but its text comes back empty.
    Status status;
    EXPECT_EQ(KeptSubset(c.document, {}, false, &status), u"");
  }
}

}  // namespace

namespace {

// In the external subset a literal may begin in a parameter entity's text
// and go on after it: one space stands for each text that ends inside it.
TEST(XmlDtdParserTest, QuotedTextGoesOnPastTheEndOfAParameterEntityText) {
  // The tokens leave out DOCTYPE and EOF, which are the same for every row and are added in the
  // loop.
  struct LiteralCase {
    std::u16string subset;
    std::u16string document;
    Tokens tokens;
  };
  // In the first row e is "abc", one space for the end of that text, and then " def" with the
  // space written in the subset, so two spaces are expected. In the fourth row &#13; puts a
  // carriage return into the entity's text, where it stays, while the "\r\n" of the subset becomes
  // "\n"; %q; is replaced inside the value without added spaces.
  const LiteralCase cases[] = {
      {u"<!ENTITY % open '\"abc'><!ENTITY e %open; def\">", u"<a>&e;</a>", {u"<a>", u"T:abc  def", u"</a>"}},
      {u"<!ENTITY % v '\"whole\"'><!ENTITY e %v;>", u"<a>&e;</a>", {u"<a>", u"T:whole", u"</a>"}},
      // Two texts end at once.
      {u"<!ENTITY % in '\"deep'><!ENTITY % out '&#37;in;'><!ENTITY e %out;end\">", u"<a>&e;</a>",
       {u"<a>", u"T:deep  end", u"</a>"}},
      // The rest of an entity value is read as such; the source's own line
      // ends are normalised, the entity's text is not.
      {u"<!ENTITY % q 'Q'><!ENTITY % open '\"a&#13;'><!ENTITY e %open;%q;\r\nb\">", u"<a>&e;</a>",
       {u"<a>", u"T:a\r Q\nb", u"</a>"}},
      {u"<!ENTITY % d 'CDATA \"x'><!ATTLIST a b %d;y&#65;\">", u"<a/>", {u"<a b=x yA/>"}},
      {u"<!ENTITY % d 'NMTOKENS \"  x'><!ATTLIST a b %d;  y \">", u"<a/>", {u"<a b=x y/>"}},
      {u"<!ENTITY % p 'PUBLIC \"-//A'><!ENTITY e %p;//EN\" \"x\">", u"<a>&e;</a>", {u"<a>", u"T:by public", u"</a>"}},
      {u"<!ENTITY % s 'SYSTEM \"e'><!ENTITY e %s;.xml\">", u"<a>&e;</a>", {u"<a>", u"T:by system", u"</a>"}},
      // A declaration read as a source of its own, whose literal begins in
      // the text of a parameter entity referred to inside it.
      {u"<!ENTITY % d '\"y'><!ENTITY % decl '<!ATTLIST a b CDATA &#37;d;z\">'>%decl;", u"<a/>", {u"<a b=y z/>"}},
  };
  for (const LiteralCase& c : cases) {
    SCOPED_TRACE(XmlTestNarrow(c.subset));
    const std::u16string document = u"<!DOCTYPE a SYSTEM 's.dtd'>" + c.document;
    Tokens expected = {u"DOCTYPE"};
    expected.insert(expected.end(), c.tokens.begin(), c.tokens.end());
    expected.push_back(u"EOF");
    for (bool split : {false, true}) {
      std::vector<int32_t> subset_splits = split ? XmlTestEverySplit(c.subset.size()) : std::vector<int32_t>{};
      // The last two entries can be found only if the space reached the identifiers: "-//A" and
      // "//EN" make "-//A //EN", and "e" and ".xml" make "e .xml". They are offered to every row,
      // though just the PUBLIC and SYSTEM rows refer to them.
      XmlScanOutcome outcome = XmlScanDocument(document, split ? XmlTestEverySplit(document.size()) : std::vector<int32_t>{},
                                               {}, nullptr,
                                               {{u"", u"s.dtd", c.subset, subset_splits},
                                                {u"-//A //EN", u"x", u"by public", {}},
                                                {u"", u"e .xml", u"by system", {}}});
      EXPECT_EQ(outcome.status, Status(XmlScanner::RUN_ENDED)) << outcome.error;
      EXPECT_EQ(outcome.tokens, expected);
    }
  }
}

TEST(XmlDtdParserTest, ErrorsInQuotedTextPastAParameterEntityText) {
  struct LiteralError {
    std::u16string subset;
    int32_t code;
    int32_t line;
    int32_t column;
  };
  // In the second row the bad "<" is at column 17 of its line, but the literal began in the text
  // of %d; and so the error is expected at that reference, at column 14.
  const LiteralError cases[] = {
      // Never closed: the subset ends inside the declaration.
      {u"<!ENTITY % open '\"abc'>\n<!ENTITY e %open; def>", 40, -1, -1},
      // Errors in the value stand at the reference the literal began in.
      {u"<!ENTITY % d 'CDATA \"x'>\n<!ATTLIST a b %d;<\">", 61, 1, 14},
      {u"<!ENTITY % p 'PUBLIC \"-//A'>\n<!ENTITY e %p;[\" \"x\">", 9, 1, 11},
      {u"<!ENTITY % open '\"a'>\n<!ENTITY e %open;&#0;\">", 36, 1, 11},
  };
  for (const LiteralError& c : cases) {
    SCOPED_TRACE(XmlTestNarrow(c.subset));
    for (bool split : {false, true}) {
      std::vector<int32_t> subset_splits = split ? XmlTestEverySplit(c.subset.size()) : std::vector<int32_t>{};
      XmlScanOutcome outcome = XmlScanDocument(u"<!DOCTYPE a SYSTEM 's.dtd'><a/>", {}, {}, nullptr,
                                               {{u"", u"s.dtd", c.subset, subset_splits}});
      EXPECT_EQ(outcome.status, XML_STATUS_PARSE_ERROR);
      EXPECT_EQ(outcome.error, c.code);
      if (c.line < 0) continue;
      EXPECT_EQ(outcome.range.start_line, c.line);
      EXPECT_EQ(outcome.range.start_column, c.column);
    }
  }
}

}  // namespace

namespace {

// The window moves to the entity's text; the element name must not.
TEST(XmlDtdParserTest, AParameterEntityMaySupplyAnAttributeDefinition) {
  // In the second row d supplies the name, type and default of x, and the list then goes on in the
  // subset with z. Both attributes must land on long-element-name, which was read before the
  // switch to the entity's text; a lost name would leave the tag without them.
  const struct {
    std::u16string subset;
    std::u16string document;
    std::u16string tag;
  } cases[] = {
      {u"<!ENTITY % n 'b'><!ATTLIST element %n; CDATA 'v'>", u"<element/>", u"<element b=v/>"},
      {u"<!ENTITY % d 'x NMTOKEN \" 1 \"'><!ATTLIST long-element-name %d; z CDATA '3'>", u"<long-element-name/>",
       u"<long-element-name x=1 z=3/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(XmlTestNarrow(c.subset));
    const std::u16string document = u"<!DOCTYPE a SYSTEM 's.dtd'>" + c.document;
    for (bool split : {false, true}) {
      std::vector<int32_t> subset_splits = split ? XmlTestEverySplit(c.subset.size()) : std::vector<int32_t>{};
      XmlScanOutcome outcome =
          XmlScanDocument(document, {}, {}, nullptr, {{u"", u"s.dtd", c.subset, subset_splits}});
      EXPECT_EQ(outcome.status, Status(XmlScanner::RUN_ENDED)) << outcome.error;
      EXPECT_EQ(outcome.tokens, (Tokens{u"DOCTYPE", c.tag, u"EOF"}));
    }
  }
}

}  // namespace
namespace {

// A parameter entity referenced inside a declaration stands for its text
// with one space on each side, so an empty one is white space wherever a
// declaration allows it, and a name or keyword is read whole next to one.
TEST(XmlDtdParserTest, AParameterEntityInADeclarationIsPaddedWithSpaces) {
  // In "CDATA%e;\"v1\"" there is no space in the source, so only the padding separates the type
  // from the default. With e as 'CDATA' the padding also parts the keyword from the name a1 before
  // it. This differs from a reference inside an entity value, where the text goes in without
  // spaces.
  const struct {
    std::u16string subset;
    std::u16string tag;
  } cases[] = {
      {u"<!ENTITY % e ''><!ATTLIST doc a1 CDATA %e; \"v1\">", u"<doc a1=v1/>"},
      {u"<!ENTITY % e ''><!ATTLIST doc a1 CDATA%e;\"v1\">", u"<doc a1=v1/>"},
      {u"<!ENTITY % e ''><!ATTLIST %e; doc %e; a1 CDATA \"v1\"%e;>", u"<doc a1=v1/>"},
      {u"<!ENTITY % e 'CDATA'><!ATTLIST doc a1%e;\"v1\">", u"<doc a1=v1/>"},
      {u"<!ENTITY % e ''><!ELEMENT doc %e; (#PCDATA)%e;>", u"<doc/>"},
      {u"<!ENTITY % e ''><!ENTITY x %e; 'y'%e;><!ATTLIST doc a1 CDATA '&x;'>", u"<doc a1=y/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(XmlTestNarrow(c.subset));
    for (bool split : {false, true}) {
      std::vector<int32_t> splits = split ? XmlTestEverySplit(c.subset.size()) : std::vector<int32_t>{};
      XmlScanOutcome outcome = XmlScanDocument(u"<!DOCTYPE doc SYSTEM 's.dtd'><doc/>", {}, {}, nullptr,
                                               {{u"", u"s.dtd", c.subset, splits}});
      EXPECT_EQ(outcome.status, Status(XmlScanner::RUN_ENDED)) << outcome.error;
      EXPECT_EQ(outcome.tokens, (Tokens{u"DOCTYPE", c.tag, u"EOF"}));
    }
  }
}

}  // namespace
