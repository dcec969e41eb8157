/*
 * Runs whole documents through the scanner and reader to check the stage that enforces document
 * structure and resolves names. Tables of documents give the expected error code and column, while
 * RunNames records resolved names, ID and default marks and console messages through a sink and a
 * hook. Other tests feed hand-built tokens to a reader, so that names don't come from one piece of
 * source text. The last test repeats a parse with allocations failing.
 */
#include "core/xml/xml_ns_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/xml/testing/xml_scan_recorder.h"
#include "core/xml/xml_reader.h"
#include "core/xml/xml_scanner.h"

namespace {

using Tokens = std::vector<std::u16string>;

// Code 0 means that the document parses to its end, and the column is then ignored. Columns count
// from 0.
struct StructureCase {
  std::u16string document;
  int32_t code;
  int32_t column;
};

TEST(XmlNsFilterTest, DocumentStructureErrors) {
  // The error column is where the offending construct begins. In the row with two p:x attributes
  // the second starts at 29, and the x='2' between them is no duplicate because it has no
  // namespace. In the last row the entity opens an element that the document tries to close at 38,
  // outside the entity.
  const StructureCase cases[] = {
      {u"<?xml version='1.0'?><r/>", 0, -1},
      {u"<!-- c --><?xml version='1.0'?><r/>", 65, 10},
      {u" <?xml version='1.0'?><r/>", 65, 1},
      {u"<?xml version='1.0'?><?xml version='1.0'?><r/>", 65, 21},
      {u"<a/><b/>", 41, 4},
      {u"<a/>text", 43, 4},
      {u"<a/> \n", 0, -1},
      {u"", 64, 0},
      {u"<!-- c -->", 64, 10},
      {u"<a><b></a>", 47, 6},
      {u"</a>", 42, 0},
      {u"<r>", 40, 3},
      {u"<![CDATA[x]]><r/>", 44, 0},
      {u"<r/><!DOCTYPE r>", 67, 4},
      {u"<?xml-stylesheet href='a' href='b'?><r/>", 60, 26},
      {u"<a xmlns:p='u' p:x='1' x='2' p:x='3'/>", 59, 29},
      {u"<a x='1' q:y='2'/>", 71, 9},
      {u"<p:a/>", 71, 0},
      {u"<xmlns:a/>", 74, 0},
      {u"<a xmlns:xml='wrong'/>", 70, 3},
      {u"<!DOCTYPE r [<!ENTITY e '<a>'>]><r>&e;</a></r>", 53, 38},
  };
  for (const StructureCase& c : cases) {
    SCOPED_TRACE(XmlTestNarrow(c.document));
    XmlScanOutcome outcome = XmlScanDocument(c.document);
    EXPECT_EQ(outcome.error, c.code);
    // A finished parse reports RUN_ENDED and not STATUS_OK, so the expected status has to be
    // chosen by the code.
    EXPECT_EQ(outcome.status, c.code ? XML_STATUS_PARSE_ERROR : Status(XmlScanner::RUN_ENDED));
    if (c.code) {
      EXPECT_EQ(outcome.range.start_column, c.column);
    }
  }
}

TEST(XmlNsFilterTest, MismatchedAndDuplicateNamesPointAtBoth) {
  XmlTestInputStack stack(u"<a>\n <b></a>");
  stack.Document().DeliverAll();
  XmlScanner scanner(nullptr, nullptr);
  ASSERT_EQ(scanner.Start(&stack.Document()), STATUS_OK);
  EXPECT_EQ(scanner.Run(&stack.Document()), XML_STATUS_PARSE_ERROR);
  EXPECT_EQ(scanner.GetErrorCode(), 47);
  EXPECT_EQ(scanner.GetErrorRange().start_line, 1);
  EXPECT_EQ(scanner.GetErrorRange().start_column, 4);
  EXPECT_EQ(scanner.GetRelatedRange().start_line, 1);
  EXPECT_EQ(scanner.GetRelatedRange().start_column, 1);

  // The prefixes differ but both stand for 'u', so p:x at column 27 and q:x at column 35 are the
  // same attribute. The error marks the later one, the related range the earlier.
  XmlTestInputStack duplicate(u"<a xmlns:p='u' xmlns:q='u' p:x='1' q:x='2'/>");
  duplicate.Document().DeliverAll();
  XmlScanner second(nullptr, nullptr);
  ASSERT_EQ(second.Start(&duplicate.Document()), STATUS_OK);
  EXPECT_EQ(second.Run(&duplicate.Document()), XML_STATUS_PARSE_ERROR);
  EXPECT_EQ(second.GetErrorCode(), 59);
  EXPECT_EQ(second.GetErrorRange().start_column, 35);
  EXPECT_EQ(second.GetRelatedRange().start_column, 27);
}

TEST(XmlNsFilterTest, FragmentsMayHoldAnythingAtTheTop) {
  XmlReaderOptions options;
  options.fragment = true;
  // As whole documents these would fail: the first two have no root element, and the third has
  // text, CDATA and two elements at the top.
  for (const char16_t* document : {u"", u"<!-- c -->", u"text<a/><b/>&amp;<![CDATA[x]]>"}) {
    SCOPED_TRACE(XmlTestNarrow(document));
    EXPECT_EQ(XmlScanDocument(document, {}, options).status, Status(XmlScanner::RUN_ENDED));
  }
}

// Names with their namespace URIs, and ID marks.
class NameSink : public XmlTokenSink {
 public:
  // Writes a name as {uri}local and leaves the prefix out, so two prefixes for one namespace
  // compare equal. A name in no namespace starts with "{}".
  static std::u16string Name(const XmlQName& name) {
    std::u16string out = u"{" + std::u16string(name.uri ? name.uri : u"", static_cast<size_t>(name.uri_length)) + u"}";
    return out + std::u16string(name.local, static_cast<size_t>(name.local_length));
  }
  Result HandleToken(XmlToken* token) override {
    XmlTokenKind kind = token->Kind();
    // Other kinds of token are passed over, so the expected lists hold tags alone.
    if (kind != XML_TOKEN_START_TAG && kind != XML_TOKEN_EMPTY_TAG && kind != XML_TOKEN_END_TAG) {
      return RESULT_CONTINUE;
    }
    std::u16string out = (kind == XML_TOKEN_END_TAG ? u"/" : u"") + Name(token->Name());
    for (int32_t i = 0; i < token->AttributeCount(); ++i) {
      const XmlTokenAttribute* attribute = token->Attribute(i);
      out += u" " + Name(attribute->name);
      // A "#" marks an attribute recognised as an ID, and a "*" one that was supplied as a default
      // instead of being written in the tag.
      if (attribute->flags & XmlTokenAttribute::FLAG_ID) out += u"#";
      if (!(attribute->flags & XmlTokenAttribute::FLAG_SPECIFIED)) out += u"*";
    }
    names.push_back(out);
    return RESULT_CONTINUE;
  }
  Tokens names;
};

class RecordingConsole : public XmlConsoleHook {
 public:
  void PostMessage(int32_t level, const uni_char* text, const XmlRange& range) override {
    levels.push_back(level);
    texts.emplace_back(text);
    ranges.push_back(range);
  }
  std::vector<int32_t> levels;
  std::vector<std::u16string> texts;
  std::vector<XmlRange> ranges;
};

struct NameRun {
  Tokens names;
  RecordingConsole console;
  Status status;
};

// Scans a document and fills run with the names, console messages and final status. Tests pass
// external entities when an outside DTD should be read, which also turns on progress reports. If
// Start fails, names stays empty.
void RunNames(std::u16string_view document, NameRun* run, const std::vector<XmlTestInputStack::Entity>& external = {}) {
  XmlTestInputStack stack(document, {}, !external.empty());
  for (const XmlTestInputStack::Entity& entity : external) stack.AddEntity(entity);
  stack.Document().DeliverAll();
  XmlScanner scanner(nullptr, nullptr);
  NameSink sink;
  scanner.SetTokenHandler(&sink, false);
  scanner.SetInputStack(&stack, false);
  scanner.SetReportProgress(!external.empty());
  scanner.SetConsoleHook(&run->console);
  run->status = scanner.Start(&stack.Document());
  if (run->status != STATUS_OK) return;
  // A pause is not the end, so the scan is resumed on whatever input is current at that moment,
  // which can change between turns. The limit stops a scan that keeps pausing; its status then
  // stays RUN_PAUSED and fails the caller's check.
  for (int i = 0; i < 100; ++i) {
    run->status = scanner.Run(stack.Current());
    if (run->status != Status(XmlScanner::RUN_PAUSED)) break;
  }
  run->names = sink.names;
}

TEST(XmlNsFilterTest, NamesResolveAndIdsAreMarked) {
  NameRun run;
  // The first id is an ID because the ATTLIST for p:r says so, and xml:id needs no declaration.
  // The id on b is unmarked, as "urn:d" gives it no meaning and no ATTLIST covers it. The one on
  // h:html is marked through the XHTML namespace. The defaulted c follows the attributes written
  // in the tag.
  RunNames(u"<!DOCTYPE r [<!ATTLIST p:r id ID #IMPLIED><!ATTLIST b c CDATA 'd'>]>"
           u"<p:r xmlns:p='urn:p' id='1' xml:id='2'><b xmlns='urn:d' id='3'/>"
           u"<h:html xmlns:h='http://www.w3.org/1999/xhtml' id='4'/></p:r>",
           &run);
  EXPECT_EQ(run.status, Status(XmlScanner::RUN_ENDED));
  EXPECT_EQ(run.names, (Tokens{u"{urn:p}r {http://www.w3.org/2000/xmlns/}p {}id# {http://www.w3.org/XML/1998/namespace}id#",
                               u"{urn:d}b {http://www.w3.org/2000/xmlns/}xmlns {}id {}c*",
                               u"{http://www.w3.org/1999/xhtml}html {http://www.w3.org/2000/xmlns/}h {}id#",
                               u"/{urn:p}r"}));
}

TEST(XmlNsFilterTest, ANamespaceOnlyDefaultedFromOutsideWarnsOnce) {
  const std::u16string expected =
      u"Warning: default XML namespace declaration attribute present in external DTD\n"
      u"subset but not specified in document.  To ensure compatibility with non-\n"
      u"validating XML parsers, XML namespace declarations should be declared in the\n"
      u"internal DTD subset or be specified in the element start tag.\n"
      u"\n  Element name: a\n  Attribute: xmlns:h=\"u\"";
  NameRun run;
  // Both h:b and h:c depend on the defaulted declaration, yet one warning is expected. h:e is
  // covered by the declaration written on d.
  RunNames(u"<!DOCTYPE a SYSTEM 'a.dtd'>\n <a><h:b/><h:c/><d xmlns:h='u'><h:e/></d></a>", &run,
           {{u"", u"a.dtd", u"<!ATTLIST a xmlns:h CDATA #FIXED 'u'>", {}}});
  EXPECT_EQ(run.status, Status(XmlScanner::RUN_ENDED));
  ASSERT_EQ(run.console.texts.size(), 1u);
  EXPECT_EQ(run.console.texts[0], expected);
  EXPECT_EQ(run.console.levels[0], XmlNsFilter::WARNING_LEVEL);
  // The warning points at the start tag of a, the element that received the default, and not at
  // h:b where the prefix is first used.
  EXPECT_EQ(run.console.ranges[0].start_line, 1);
  EXPECT_EQ(run.console.ranges[0].start_column, 1);
  // Three start tags, two end tags and the empty tags add up to seven entries: a, h:b, h:c, d,
  // h:e, /d and /a.
  ASSERT_EQ(run.names.size(), 7u);
  EXPECT_EQ(run.names[1], u"{u}b");

  // Declared in the internal subset, or given in the document: no warning.
  for (const char16_t* document : {u"<!DOCTYPE a [<!ATTLIST a xmlns:h CDATA #FIXED 'u'>]><a><h:b/></a>",
                                   u"<!DOCTYPE a SYSTEM 'a.dtd'><a xmlns:h='u'><h:b/></a>"}) {
    NameRun quiet;
    RunNames(document, &quiet, {{u"", u"a.dtd", u"<!ATTLIST a xmlns:h CDATA #FIXED 'u'>", {}}});
    EXPECT_EQ(quiet.status, Status(XmlScanner::RUN_ENDED));
    EXPECT_TRUE(quiet.console.texts.empty()) << XmlTestNarrow(document);
  }
}

TEST(XmlNsFilterTest, DuplicatesInAWideTagAreFoundThroughTheirNamespace) {
  // 40 attributes "a0" to "a39" before the one under test.
  std::u16string head = u"<r xmlns:p='urn:s' xmlns:q='urn:s' xmlns:o='urn:o'";
  // Numbers are padded to two digits, so i = 4 gives "a04". The names "a4" and "a004" in the table
  // below are therefore new, while "a04" is a duplicate.
  for (int i = 0; i < 40; ++i) head += u" a" + std::u16string(1, static_cast<char16_t>(u'0' + i / 10)) +
                                      std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u"='v'";
  struct WideCase {
    std::u16string extra;
    int32_t code;
  };
  // p and q share "urn:s", so p:x and q:x collide. With o bound to another URI and x in no
  // namespace, the three x attributes of the third row are distinct.
  const WideCase cases[] = {
      {u" a17='w'", 59},
      {u" p:x='1' q:x='2'", 59},
      {u" p:x='1' o:x='2' x='3'", 0},
      {u" a40='w' a4='w' a004='w'", 0},
      {u" a40='w' a04='w'", 59},
  };
  for (const WideCase& c : cases) {
    SCOPED_TRACE(XmlTestNarrow(c.extra));
    std::u16string document = head + c.extra + u"/>";
    XmlScanOutcome outcome = XmlScanDocument(document);
    EXPECT_EQ(outcome.error, c.code);
    if (c.code) {
      // At the later attribute.
      EXPECT_EQ(outcome.range.start_column, static_cast<int32_t>(document.size() - 2 - c.extra.size() +
                                                                  c.extra.rfind(u' ') + 1));
    }
  }
}

TEST(XmlNsFilterTest, KnownDoctypesImplyTheirNamespacesOnTheirRootOnly) {
  const std::u16string xhtml = u"{http://www.w3.org/1999/xhtml}";
  const std::u16string svg = u"{http://www.w3.org/2000/svg}";
  const std::u16string xlink = u"{http://www.w3.org/1999/xlink}";
  const std::u16string ns = u"{http://www.w3.org/2000/xmlns/}";
  struct DoctypeCase {
    std::u16string document;
    Tokens names;
    // Implied declarations count as defaults from outside the document.
    size_t warnings;
  };
  // The svg row expects two warnings because that doctype implies both xmlns and xmlns:xlink,
  // while the html rows imply one. The children p and a show no implied attributes of their own
  // but inherit the namespaces. A declaration written on the root replaces the implied one and
  // brings no warning.
  const DoctypeCase cases[] = {
      {u"<!DOCTYPE html PUBLIC '-//W3C//DTD XHTML 1.0 Strict//EN' 'x'><html><p/></html>",
       {xhtml + u"html " + ns + u"xmlns*", xhtml + u"p", u"/" + xhtml + u"html"}, 1},
      // Known by the system identifier alone.
      {u"<!DOCTYPE html SYSTEM 'http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd'><html/>",
       {xhtml + u"html " + ns + u"xmlns*"}, 1},
      {u"<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' 'x'><svg><a xlink:href='#'/></svg>",
       {svg + u"svg " + ns + u"xmlns* " + ns + u"xlink*", svg + u"a " + xlink + u"href", u"/" + svg + u"svg"}, 2},
      // The document's own declaration stands.
      {u"<!DOCTYPE html PUBLIC '-//W3C//DTD XHTML 1.0 Strict//EN' 'x'><html xmlns='urn:o'/>",
       {u"{urn:o}html " + ns + u"xmlns"}, 0},
      // Another root, or an unknown doctype: nothing implied.
      {u"<!DOCTYPE svg PUBLIC '-//W3C//DTD XHTML 1.0 Strict//EN' 'x'><svg/>", {u"{}svg"}, 0},
      {u"<!DOCTYPE html PUBLIC '-//Nobody//DTD Nothing//EN' 'x'><html/>", {u"{}html"}, 0},
  };
  for (const DoctypeCase& c : cases) {
    SCOPED_TRACE(XmlTestNarrow(c.document));
    NameRun run;
    // No external entities are passed, so the namespaces in the expected names come from
    // recognising the identifiers and not from reading a DTD.
    RunNames(c.document, &run);
    EXPECT_EQ(run.status, Status(XmlScanner::RUN_ENDED));
    EXPECT_EQ(run.names, c.names);
    EXPECT_EQ(run.console.texts.size(), c.warnings);
  }
}

// A producer's token gives the prefix and the local part as texts of their
// own, not cut from one qualified name.
void MakeSplitTag(XmlToken* token, XmlTokenKind kind, const std::u16string& prefix, const std::u16string& local,
                  const std::u16string* declared) {
  // The token is reused for the start and the end tag, so the old name and attributes have to go
  // first.
  token->Reset();
  token->SetDeclInfo(nullptr);
  token->SetKind(kind);
  // The URI is left null, as resolving the prefix is the reader's task.
  token->Name().Set(nullptr, 0, prefix.data(), static_cast<int32_t>(prefix.size()), local.data(),
                    static_cast<int32_t>(local.size()));
  if (!declared) return;
  // Static because the attribute name refers to this text after the function has returned.
  static const std::u16string xmlns = u"xmlns";
  // AddAttribute may have to allocate, so it runs inside a recovery frame that turns a failure
  // into a status. ASSERT_EQ returns from the function on failure, which is why this helper
  // returns void.
  ASSERT_EQ(RecoveryFrame::Run([&] {
              XmlTokenAttribute* attribute = token->AddAttribute();
              attribute->name.Set(nullptr, 0, xmlns.data(), 5, prefix.data(), static_cast<int32_t>(prefix.size()));
              // The token points into the caller's string, so declared must stay alive until the
              // token has been fed.
              attribute->value = declared->data();
              attribute->value_length = static_cast<int32_t>(declared->size());
            }),
            STATUS_OK);
}

TEST(XmlNsFilterTest, APrefixAndLocalPartGivenApartNameOneElement) {
  struct Case {
    std::u16string end_prefix;
    std::u16string end_local;
    bool failed;
  };
  // The start tag is p:b in every row. An end tag matches if its full name reads the same, whether
  // given as two parts or as the single text "p:b"; a different prefix or local part fails. An
  // empty end_prefix selects the single text.
  const Case cases[] = {{u"p", u"b", false}, {u"p", u"c", true}, {u"q", u"b", true}, {u"", u"p:b", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(XmlTestNarrow(c.end_prefix + u"|" + c.end_local));
    XmlRecordingSink sink;
    Own<XmlReader> reader;
    ASSERT_EQ(XmlReader::Make(&reader, nullptr, nullptr, &sink, XmlUrl(), XmlReaderServices()), STATUS_OK);
    // Each part lives in a text of its own, far from the other.
    const std::u16string prefix = u"p", local = u"b", uri = u"urn:p";
    XmlToken token;
    MakeSplitTag(&token, XML_TOKEN_START_TAG, prefix, local, &uri);
    ASSERT_EQ(reader->FeedToken(token), STATUS_OK);
    const std::u16string end_prefix = c.end_prefix, end_local = c.end_local;
    if (end_prefix.empty()) {
      token.Reset();
      token.SetKind(XML_TOKEN_END_TAG);
      token.Name().SetFromQualifiedName(end_local.data(), static_cast<int32_t>(end_local.size()));
    } else {
      MakeSplitTag(&token, XML_TOKEN_END_TAG, end_prefix, end_local, nullptr);
    }
    // Feeding a mismatched end tag still returns STATUS_OK. The failure is recorded in the reader,
    // and IsFailed reports it below.
    ASSERT_EQ(reader->FeedToken(token), STATUS_OK);
    token.Reset();
    token.SetKind(XML_TOKEN_END);
    ASSERT_EQ(reader->FeedToken(token), STATUS_OK);
    EXPECT_EQ(reader->IsFailed(), c.failed);
    if (!c.failed) {
      EXPECT_EQ(sink.tokens, (Tokens{u"<p:b xmlns:p=urn:p>", u"</p:b>", u"EOF"}));
    }
  }
}

TEST(XmlNsFilterTest, RunningOutOfMemoryEndsTheParseAndLeaksNothing) {
  std::u16string document = u"<!DOCTYPE a [<!ATTLIST a xmlns:h CDATA 'u' d CDATA 'v'>]><a xmlns='urn:x'>";
  // The repeated children give the sweep many places to fail: a declaration and a prefixed
  // attribute on h:b, and a nested element that takes the default namespace.
  for (int i = 0; i < 20; ++i) document += u"<h:b xmlns:k='urn:k' k:y='1'><c/></h:b>";
  document += u"</a>";
  uint64_t runs = SweepAllocationFailures([&] {
    // The frame catches an allocation failure that isn't handed back as a status, including one
    // outside the scanner's own calls. Running out of memory may therefore show up either in
    // run.status or in the status returned here.
    Status status = RecoveryFrame::Run([&] {
      NameRun run;
      RunNames(document, &run);
      EXPECT_TRUE(run.status == Status(XmlScanner::RUN_ENDED) || run.status == STATUS_NO_MEMORY)
          << run.status.Value();
    });
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
  });
  EXPECT_GT(runs, 10u);
}

}  // namespace
