/*
 * Feeds small documents to an XmlReader whose output goes through an XmlContentSinkAdapter into a
 * recording sink, and compares the recorded events with the expected list. The sink writes each
 * event as a string, together with the xml:space, language and base URL in force where scope
 * matters. That scope is kept in the base class as a stack: entities push and pop a context,
 * elements enter and leave one, and attributes change the innermost. The sink can also ask for
 * content to be skipped, for a stop or for a suspension, which the later tests use.
 */
#include "core/xml/xml_content_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/xml/testing/xml_scan_recorder.h"
#include "core/xml/testing/xml_test_entity_files.h"
#include "core/xml/testing/xml_test_url.h"

namespace {

// The text is counted, not null-terminated, and a null pointer gives an empty string.
std::u16string Span(const uni_char* text, int32_t length) {
  return text ? std::u16string(text, static_cast<size_t>(length)) : u"";
}

// Keeps the contexts as a consumer does and records every event with the
// scope in force where it happened.
class RecordingSink : public XmlContentSink {
 public:
  using XmlContentSink::XmlContentSink;

  Status StartEntity(const XmlUrl& url, const XmlDeclInfo* info, bool external) override {
    events.push_back(u"entity " + std::u16string(url.Text()) + (external ? u" external" : u""));
    return PushEntityContext(url, info, true);
  }
  Status StartElement(const XmlQName& name, bool target, bool* skip) override {
    const std::u16string local = Span(name.local, name.local_length);
    events.push_back(u"<" + local + (target ? u" target" : u""));
    *skip = local == skip_name;
    // Entered before the attributes arrive, so that what they set belongs to this element and goes
    // when it is left. This also holds for a skipped element, whose end is still reported and
    // calls LeaveElement.
    EnterElement();
    return STATUS_OK;
  }
  Status Attribute(const XmlTokenAttribute& attribute, const uni_char* value, int32_t length, bool, bool) override {
    // Attributes leave no event of their own; their effect on the scope is seen in EndAttributes.
    RETURN_IF_ERROR(HandleAttribute(attribute.name, value, length));
    return STATUS_OK;
  }
  Status EndAttributes() override {
    events.push_back(u"  space=" + std::u16string(GetXmlSpace(0) ? u"preserve" : u"default") + u" lang=" +
                     std::u16string(GetXmlLang() ? GetXmlLang() : u"-") + u" base=" +
                     std::u16string(GetCurrentUrl().Text()));
    return STATUS_OK;
  }
  Status Characters(CharactersKind kind, const uni_char* text, int32_t length) override {
    // The kind is recorded as a digit counted from '0'. In the tests 0 is text, 1 is white space
    // between tags and 2 is a CDATA section.
    events.push_back(u"chars " + std::u16string(1, static_cast<char16_t>(u'0' + kind)) + u" " + Span(text, length));
    return STATUS_OK;
  }
  Status ProcessingInstruction(const uni_char* target, int32_t target_length, const uni_char* data,
                               int32_t data_length) override {
    events.push_back(u"?" + Span(target, target_length) + u" " + Span(data, data_length));
    return STATUS_OK;
  }
  Status EndElement(bool* suspend, bool* stop) override {
    // Left before recording, so the ">" event shows the scope of the parent and proves that the
    // element's own settings were undone.
    LeaveElement();
    events.push_back(u">  space=" + std::u16string(GetXmlSpace(0) ? u"preserve" : u"default") + u" base=" +
                     std::u16string(GetCurrentUrl().Text()));
    *suspend = ++ends == suspend_at_end;
    *stop = ends == stop_at_end;
    return STATUS_OK;
  }
  Status EndEntity() override {
    events.push_back(u"end entity");
    PopEntityContext();
    return STATUS_OK;
  }
  void ParseFailed() override { events.push_back(u"failed"); }

  std::vector<std::u16string> events;
  std::u16string skip_name;
  int ends = 0;
  // Both limits are compared with the number of ends including the current one, so 1 means the
  // first element to end. The default -1 matches none.
  int suspend_at_end = -1;
  int stop_at_end = -1;
};

class XmlContentSinkTest : public testing::Test {
 protected:
  // Parses the document as read from the URL through an adapter.
  std::vector<std::u16string> Parse(std::u16string_view document, const uni_char* target = nullptr,
                                    const std::u16string& skip = u"", int stop_at_end = -1) {
    // Declared before the adapter and the reader, which report to it, so it is destroyed after
    // them.
    RecordingSink sink(&urls_);
    sink.skip_name = skip;
    sink.stop_at_end = stop_at_end;
    Own<XmlContentSinkAdapter> adapter;
    EXPECT_EQ(XmlContentSinkAdapter::Make(&adapter, &sink, target), STATUS_OK);
    Own<XmlReader> reader;
    XmlReaderServices services;
    services.urls = &urls_;
    services.entity_files = &files_;
    // Watched, so that the mapped files are read.
    EXPECT_EQ(XmlReader::Make(&reader, &observer_, nullptr, adapter.get(), urls_.Get(u"http://a.test/a/doc.xml"),
                              services),
              STATUS_OK);
    int32_t consumed = 0;
    // Feed returns STATUS_OK for malformed text as well; such a failure reaches the sink as the
    // "failed" event instead.
    EXPECT_EQ(reader->Feed(document.data(), static_cast<int32_t>(document.size()), false, &consumed), STATUS_OK);
    // The reader goes before the events are copied, so anything reported while it is destroyed
    // would be in the result.
    reader.reset();
    return sink.events;
  }

  class Observer : public XmlReaderObserver {
   public:
    void MoreTextWanted(XmlReader*, XmlInputSource*) override {}
    void ParseFinished(XmlReader*) override {}
    bool AllowRedirect(XmlReader*, MessageParam) override { return false; }
  };

  XmlTestUrlService urls_;
  XmlTestEntityFiles files_;
  Observer observer_;
};

TEST_F(XmlContentSinkTest, XmlAttributesHoldForTheElementAndItsDescendants) {
  const std::vector<std::u16string> events =
      Parse(u"<?xml version='1.0'?>\n<r xml:space='preserve' xml:lang='de'>"
            u"<b xml:space='PRESERVE' xml:base='sub/'><c xml:base='../x/'/></b> <d xml:space='default'/></r>");
  // Each base is resolved against the enclosing one: 'sub/' on a/doc.xml gives a/sub/, and '../x/'
  // on that gives a/x/. The ends then step back through a/sub/ to a/doc.xml. After the end of r,
  // white space handling is back at the default.
  const std::vector<std::u16string> expected = {
      u"entity http://a.test/a/doc.xml",
      u"<r target",
      u"  space=preserve lang=de base=http://a.test/a/doc.xml",
      // "PRESERVE" is no value of xml:space: the enclosing one holds.
      u"<b",
      u"  space=preserve lang=de base=http://a.test/a/sub/",
      u"<c",
      u"  space=preserve lang=de base=http://a.test/a/x/",
      u">  space=preserve base=http://a.test/a/sub/",
      u">  space=preserve base=http://a.test/a/doc.xml",
      u"chars 1  ",
      u"<d",
      u"  space=default lang=de base=http://a.test/a/doc.xml",
      u">  space=preserve base=http://a.test/a/doc.xml",
      u">  space=default base=http://a.test/a/doc.xml",
      u"end entity",
  };
  EXPECT_EQ(events, expected);
}

// An external entity read whole is an entity of its own for the sink,
// with its URL as the base of what it holds.
TEST_F(XmlContentSinkTest, AnExternalEntityStartsAndEndsInTheSink) {
  // Two lookups are set up: the entity's URL leads to a file name, and that name to the text.
  files_.entries[u"http://a.test/a/sub/e.xml"] = u"e.xml";
  files_.texts[u"e.xml"] = u"<i xml:base='x/'>t</i>";
  const std::vector<std::u16string> events =
      Parse(u"<!DOCTYPE r [<!ENTITY e SYSTEM 'sub/e.xml'>]><r>&e;<s/></r>");
  // Inside the entity 'x/' resolves against a/sub/e.xml, not the document, which gives a/sub/x/.
  // For the s after the reference the base is the document's again, so the entity's context has
  // been popped.
  const std::vector<std::u16string> expected = {
      u"entity http://a.test/a/doc.xml",
      u"<r target",
      u"  space=default lang=- base=http://a.test/a/doc.xml",
      u"entity http://a.test/a/sub/e.xml external",
      u"<i",
      u"  space=default lang=- base=http://a.test/a/sub/x/",
      u"chars 0 t",
      u">  space=default base=http://a.test/a/sub/e.xml",
      u"end entity",
      u"<s",
      u"  space=default lang=- base=http://a.test/a/doc.xml",
      u">  space=default base=http://a.test/a/doc.xml",
      u">  space=default base=http://a.test/a/doc.xml",
      u"end entity",
  };
  EXPECT_EQ(events, expected);
}

TEST_F(XmlContentSinkTest, TheTargetIsTheFirstElementWithTheIdentifier) {
  // Both kinds of identifier occur: i is declared as an ID in the DTD, and xml:id needs no
  // declaration. f carries 'x' too but comes later. With an identifier given, the root is no
  // longer the target, as it is in the tests that pass none.
  const std::u16string document =
      u"<!DOCTYPE r [<!ATTLIST e i ID #IMPLIED>]><r><e i='y'/><e i='x'><e/></e><f xml:id='x'/></r>";
  // The starts as reported: only the second e is the target.
  std::vector<std::u16string> starts;
  for (const std::u16string& event : Parse(document, u"x")) {
    if (event[0] == u'<') starts.push_back(event);
  }
  EXPECT_EQ(starts, (std::vector<std::u16string>{u"<r", u"<e", u"<e target", u"<e", u"<f"}));
}

TEST_F(XmlContentSinkTest, ASkippedElementsContentIsNotReportedButItsEndIs) {
  const std::vector<std::u16string> events =
      Parse(u"<r><s a='1'><t>in<s/></t>text<?p d?></s><u/></r>", nullptr, u"s");
  // The skipped s has no line for its attributes, since EndAttributes is not called for it. The s
  // nested inside it must not be taken for its end, or the text and the instruction after it would
  // be reported.
  const std::vector<std::u16string> expected = {
      u"entity http://a.test/a/doc.xml",
      u"<r target",
      u"  space=default lang=- base=http://a.test/a/doc.xml",
      u"<s",
      u">  space=default base=http://a.test/a/doc.xml",
      u"<u",
      u"  space=default lang=- base=http://a.test/a/doc.xml",
      u">  space=default base=http://a.test/a/doc.xml",
      u">  space=default base=http://a.test/a/doc.xml",
      u"end entity",
  };
  EXPECT_EQ(events, expected);
}

TEST_F(XmlContentSinkTest, TextKindsAndWhatIsDropped) {
  std::vector<std::u16string> chars;
  for (const std::u16string& event : Parse(u"<?xml version='1.0'?>\n\n<?p d?><r>\n<a/>\n<a/>x<![CDATA[ ]]></r>")) {
    // Looking backwards from position 0 makes rfind a test for a prefix.
    if (event.rfind(u"chars", 0) == 0 || event[0] == u'?') chars.push_back(event);
  }
  // The line breaks before the root are dropped, while those inside r come as kind 1. The CDATA
  // section holds just a space but keeps its own kind 2.
  EXPECT_EQ(chars, (std::vector<std::u16string>{u"?p d", u"chars 1 \n", u"chars 1 \n", u"chars 0 x", u"chars 2  "}));
}

TEST_F(XmlContentSinkTest, StoppingIgnoresTheRestAndAFailedParseIsTold) {
  // The ends of a and b are the first and second, so the parse stops at b. Nothing follows that
  // event, neither c nor the end of r or of the entity.
  std::vector<std::u16string> events = Parse(u"<r><a/><b/><c/></r>", nullptr, u"", 2);
  EXPECT_EQ(events.back(), u">  space=default base=http://a.test/a/doc.xml");
  EXPECT_EQ(std::count(events.begin(), events.end(), u"<c"), 0);
  events = Parse(u"<r><a></r>");
  EXPECT_EQ(events.back(), u"failed");
}

TEST_F(XmlContentSinkTest, ASinkThatSuspendsAfterAnElementGetsTheResumeObject) {
  RecordingSink sink(&urls_);
  // Only the end of a matches; b and r end as the second and third, so the resumed parse runs
  // through to the finish.
  sink.suspend_at_end = 1;
  Own<XmlContentSinkAdapter> adapter;
  ASSERT_EQ(XmlContentSinkAdapter::Make(&adapter, &sink, nullptr), STATUS_OK);
  Own<XmlReader> reader;
  ASSERT_EQ(XmlReader::Make(&reader, nullptr, nullptr, adapter.get(), XmlUrl(), XmlReaderServices()), STATUS_OK);
  std::u16string document = u"<r><a/><b/></r>";
  int32_t consumed = 0;
  ASSERT_EQ(reader->Feed(document.data(), static_cast<int32_t>(document.size()), false, &consumed), STATUS_OK);
  ASSERT_TRUE(reader->IsSuspended());
  ASSERT_NE(sink.ResumeHandle(), nullptr);
  EXPECT_EQ(std::count(sink.events.begin(), sink.events.end(), u"<b"), 0);
  // Only the text not yet consumed is fed again, or the reader would get the start of the document
  // twice.
  document.erase(0, static_cast<size_t>(consumed));
  // The suspension is lifted through the handle before more text is fed.
  sink.ResumeHandle()->Resume(XmlReaderResume::RESUME_CONTINUE);
  ASSERT_EQ(reader->Feed(document.data(), static_cast<int32_t>(document.size()), false, &consumed), STATUS_OK);
  EXPECT_TRUE(reader->IsFinished());
  // Exactly one start of b shows that it was neither lost nor repeated across the suspension.
  EXPECT_EQ(std::count(sink.events.begin(), sink.events.end(), u"<b"), 1);
  EXPECT_EQ(sink.events.back(), u"end entity");
}

}  // namespace
