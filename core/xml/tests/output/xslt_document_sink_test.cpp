// The document sink: result events as tokens into a reader whose handler
// builds the tree. The parser corpus replayed through it builds the tree
// that parsing the document builds; the token order, text joining, CDATA,
// text parsed as source, reader errors and out of memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/xml/output/xslt_document_sink.h"
#include "core/xml/output/xslt_result_tree.h"
#include "core/xml/testing/xml_scan_recorder.h"
#include "core/xml/testing/xml_xmllint_support.h"
#include "core/xml/testing/xslt_output_testing.h"

namespace {

using Events = std::vector<XsltTestEvent>;

// Plays result events into an XsltDocumentSink and checks what the handler behind its reader
// receives. Tokens() shows short event lists as recorded tokens, while the corpus test compares
// two whole trees, one parsed from a document and one replayed from the events of that document.
// Start must succeed before events are played. The sheet, handler and run are passed to the sink
// as plain pointers, so they are declared before it and outlive it. CountingRun counts the stop
// and go calls without stopping anything, which leaves the test to decide when further events
// follow.
class CountingRun : public XsltDocumentRun {
 public:
  void SuspendOutput() noexcept override { ++suspended; }
  void ContinueOutput() noexcept override { ++continued; }
  int32_t suspended = 0;
  int32_t continued = 0;
};

// The tokens the handler got for the events.
std::vector<std::u16string> Tokens(const Events& events, XsltTestSheet* sheet, Status* status = nullptr) {
  XmlRecordingSink handler;
  XsltDocumentSink sink(sheet, nullptr, nullptr, nullptr);
  EXPECT_EQ(sink.Start(XmlUrl(), &handler, XmlReaderServices()), STATUS_OK);
  const Status played = XsltPlay(&sink, events);
  // A caller that passes a status expects a possible failure and checks it itself; otherwise a
  // failed run is reported here. The tokens recorded so far are returned either way.
  if (status) {
    *status = played;
  } else {
    EXPECT_EQ(played, STATUS_OK);
  }
  return handler.tokens;
}

// The texts x and <y> arrive as one token, and so do d1 and d2, as CDATA because the sheet lists
// c. The text <b>x</b> is played twice: unescaped it is parsed into three tokens, escaped it stays
// a single text. The PI data q?>z arrives as q? >z, since ?> would end the instruction.
TEST(XsltDocumentSinkTest, EventsBecomeTheTokensOfTheParsedResult) {
  XsltTestSheet sheet;
  sheet.settings.doctype_system = u"d.dtd";
  sheet.cdata.insert(u"c");
  const std::vector<std::u16string> tokens =
      Tokens({XsltStart(u"r"), XsltAttr(u"a", u"1"), XsltText(u"x"), XsltText(u"<y>"), XsltStart(u"c"),
              XsltText(u"d1"), XsltText(u"d2"), XsltEnd(u"c"), XsltText(u"<b>x</b>", true), XsltText(u"<b>x</b>"),
              XsltComment(u"k"), XsltPi(u"p", u"q?>z"), XsltEnd(u"r")},
             &sheet);
  EXPECT_EQ(XmlTestWithoutDeclarationText(tokens),
            (std::vector<std::u16string>{u"X:", u"DOCTYPE", u"<r a=1>", u"T:x<y>", u"<c>", u"D:d1d2", u"</c>",
                                         u"<b>", u"T:x", u"</b>", u"T:<b>x</b>", u"C:k", u"?p q? >z", u"</r>",
                                         u"EOF"}))
      << XmlTestNarrow(tokens.size() > 3 ? tokens[3] : u"");
}

// Unescaped text has to be well formed in its place. <b> is still open when the end of r arrives,
// and </x> closes an element that was never opened; both must come back as an error.
TEST(XsltDocumentSinkTest, SourceTheReaderRefusesRaisesAnError) {
  XsltTestSheet sheet;
  Status status = STATUS_OK;
  (void)Tokens({XsltStart(u"r"), XsltText(u"<b>", true), XsltEnd(u"r")}, &sheet, &status);
  EXPECT_EQ(status, STATUS_ERROR);
  (void)Tokens({XsltStart(u"r"), XsltText(u"</x>", true), XsltEnd(u"r")}, &sheet, &status);
  EXPECT_EQ(status, STATUS_ERROR);
}

// A handler that pauses: the run is told to stop, and to go on once the
// handler resumes the reader.
TEST(XsltDocumentSinkTest, AHandlerThatPausesSuspendsTheRunUntilItResumes) {
  // Keeps the resume object it is given, so that the test can continue the reader at a moment of
  // its choosing.
  class PausingSink : public XmlRecordingSink {
   public:
    void Suspended(XmlReaderResume* given) override { resume = given; }
    XmlReaderResume* resume = nullptr;
  } handler;
  handler.suspend_at = 2;
  CountingRun run;
  XsltDocumentSink sink(nullptr, nullptr, nullptr, &run);
  ASSERT_EQ(sink.Start(XmlUrl(), &handler, XmlReaderServices()), STATUS_OK);
  // What the run's current instruction makes after the pause waits for
  // the reader and comes in order.
  ASSERT_EQ(XsltPlay(&sink,
                     {XsltStart(u"r"), XsltText(u"x"), XsltComment(u"c"), XsltStart(u"p:e", u"urn:p"),
                      XsltAttr(u"p:a", u"1", u"urn:p"), XsltText(u"<b/>", true), XsltPi(u"t", u"d"),
                      XsltEnd(u"p:e", u"urn:p")},
                     false),
            STATUS_OK);
  // The events after the pause were accepted without a second suspension: one stop call covers the
  // whole wait.
  EXPECT_EQ(run.suspended, 1);
  ASSERT_NE(handler.resume, nullptr);
  // Resuming delivers the waiting events, and the run is told once to go on. The first play left
  // the output open, so the end of r can still follow.
  handler.resume->Resume(XmlReaderResume::RESUME_CONTINUE);
  EXPECT_EQ(run.continued, 1);
  ASSERT_EQ(XsltPlay(&sink, {XsltEnd(u"r")}), STATUS_OK);
  // No event declared the prefix p, yet the start tag carries xmlns:p: the declaration is supplied
  // from the name's URI.
  EXPECT_EQ(handler.tokens, (std::vector<std::u16string>{u"<r>", u"T:x", u"C:c", u"<p:e p:a=1 xmlns:p=urn:p>",
                                                         u"<b/>", u"?t d", u"</p:e>", u"</r>", u"EOF"}));
}

// Binary mode keeps line ends as they are in the file, which matters to a parser test. A file that
// cannot be opened reads as an empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(XsltDocumentSinkTest, TheParserCorpusReplayedBuildsTheTreeOfParsingIt) {
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(NIMBO_TEST_DATA "/xmllint"))
    if (entry.path().extension() == ".xml") paths.push_back(entry.path());
  // A directory is listed in no fixed order; sorting makes the sequence of failures the same on
  // each run.
  std::sort(paths.begin(), paths.end());
  // Documents may be skipped below, so this count proves at the end that the loop compared a
  // useful number of them.
  int32_t compared = 0;
  for (const std::filesystem::path& path : paths) {
    const std::u16string document = Utf16(ReadFile(path));
    std::vector<XsltTestEvent> events;
    // A document that does not parse has no tree to compare with, so it is passed over and not
    // counted.
    if (!XsltTestEventsOf(document, &events)) continue;
    // Its version comes from the source's declaration, which a result
    // takes from the sheet's settings instead.
    if (path.filename() == "xml11-control-char-ref.xml") continue;
    SCOPED_TRACE(path.filename().string());
    // The reference tree, built by a second parse of the same text. It is declared before the
    // reader that writes into it.
    Own<XsltResultTree> parsed = XsltResultTree::Make();
    Own<XmlReader> reader;
    ASSERT_EQ(XmlReader::Make(&reader, nullptr, nullptr, parsed.get(), XmlUrl(), XmlReaderServices()), STATUS_OK);
    int32_t consumed = 0;
    ASSERT_EQ(reader->Feed(document.data(), static_cast<int32_t>(document.size()), false, &consumed), STATUS_OK);

    Own<XsltResultTree> replayed = XsltResultTree::Make();
    CountingRun run;
    XsltDocumentSink sink(nullptr, nullptr, nullptr, &run);
    // The replay gets no sheet, so no element is marked for CDATA; the events carry such sections
    // as text anyway.
    ASSERT_EQ(sink.Start(XmlUrl(), replayed.get(), XmlReaderServices()), STATUS_OK);
    ASSERT_EQ(XsltPlay(&sink, events), STATUS_OK);
    EXPECT_TRUE(sink.Reader()->IsFinished());
    // A copy declares no namespace its parent has in scope already.
    EXPECT_EQ(XsltTestDump(replayed.get(), replayed->GetRoot(0), true),
              XsltTestDump(parsed.get(), parsed->GetRoot(0), true));
    ++compared;
  }
  EXPECT_GE(compared, 50);
}

TEST(XsltDocumentSinkTest, OutOfMemoryRaisesAndLeaksNothing) {
  XsltTestSheet sheet;
  sheet.cdata.insert(u"c");
  const Events events = {XsltStart(u"r"), XsltAttr(u"a", u"1"), XsltText(u"x"), XsltStart(u"c"), XsltText(u"d"),
                         XsltEnd(u"c"), XsltText(u"<b/>", true), XsltComment(u"k"), XsltPi(u"p", u"q"),
                         XsltEnd(u"r")};
  // The sheet and events are made outside, so the sweep covers just the tree, the sink and the
  // playing. Each run builds its objects anew, and the early returns accept a failure during
  // set-up.
  const uint64_t runs = SweepAllocationFailures([&] {
    Own<XsltResultTree> tree = XsltResultTree::Make();
    if (!tree) return;
    XsltDocumentSink sink(&sheet, nullptr, nullptr, nullptr);
    if (sink.Start(XmlUrl(), tree.get(), XmlReaderServices()) != STATUS_OK) return;
    const Status status = XsltPlay(&sink, events);
    // Running out of memory inside the reader may surface as a plain error, so both failures are
    // accepted.
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY || status == STATUS_ERROR);
  });
  // Guards against a sweep that ends after a few runs and so tests almost nothing.
  EXPECT_GT(runs, 10u);
}

}  // namespace
