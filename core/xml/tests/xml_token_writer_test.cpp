/*
 * Checks how XML tokens are turned back into text, and how a reader takes tokens instead of text.
 * MakeToken builds a token as a producer would; Written renders it and returns the text. The first
 * tests compare exact output kind by kind, the next writes out what a scanner delivered and scans
 * it again, and the last feed tokens to a reader, by hand or relayed from another reader, and look
 * at what its handler gets.
 */
#include "core/xml/xml_token_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/xml/testing/xml_scan_recorder.h"
#include "core/xml/xml_decl_info.h"
#include "core/xml/xml_reader.h"

namespace {

struct Attribute {
  const char16_t* name;
  std::u16string value;
};

// A producer's token: its text is its data.
void MakeToken(XmlToken* token, XmlTokenKind kind, const char16_t* name, std::u16string_view data,
               const std::vector<Attribute>& attributes = {}) {
  // Tests reuse one token, so the record and name of its last use must go before it is filled
  // again. The data are not copied: the token points at the caller's text, which has to last until
  // the token has been used.
  token->Reset();
  token->SetDeclInfo(nullptr);
  token->SetKind(kind);
  token->Name().Clear();
  if (name) token->Name().SetFromQualifiedName(name, static_cast<int32_t>(std::u16string_view(name).size()));
  token->SetData(data.data(), static_cast<int32_t>(data.size()));
  for (const Attribute& given : attributes) {
    ASSERT_EQ(RecoveryFrame::Run([&] {
                XmlTokenAttribute* attribute = token->AddAttribute();
                attribute->name.SetFromQualifiedName(given.name,
                                                     static_cast<int32_t>(std::u16string_view(given.name).size()));
                // Owned, so the token outlives the caller's list.
                auto* copy = static_cast<uni_char*>(AllocateOrRaise((given.value.size() + 1) * sizeof(uni_char)));
                given.value.copy(copy, given.value.size());
                // The value is not terminated; its length is what bounds it. The extra unit keeps
                // the allocation above zero bytes for an empty value.
                attribute->value = copy;
                attribute->value_length = static_cast<int32_t>(given.value.size());
                attribute->flags |= XmlTokenAttribute::FLAG_OWNED_VALUE;
              }),
              STATUS_OK);
  }
}

// Version 0 writes by the rules of XML 1.0 and 1 by those of XML 1.1. For a token that must be
// refused, the caller passes the status it expects.
std::u16string Written(const XmlToken& token, int32_t version = 0, Status expected = STATUS_OK) {
  TextBuffer buffer;
  buffer.Init();
  EXPECT_EQ(XmlTokenWriter::Write(version, &buffer, token), expected);
  return std::u16string(buffer.CStr());
}

TEST(XmlTokenWriterTest, EachKindIsWrittenSoThatItReadsBackAsItself) {
  struct Case {
    XmlTokenKind kind;
    const char16_t* name;
    std::u16string data;
    std::vector<Attribute> attributes;
    std::u16string text;
  };
  // A CDATA section cannot hold ]]>, so the first one ends after ]] and a second begins with the
  // >. In text, > is escaped only after ]]. Double quotes in these values are escaped; the value
  // that has them and no single quote is also set in single quotes, while the one with both stays
  // in double. Line feeds and tabs in a value become references because a parser would read them
  // back as spaces.
  const std::vector<Case> cases = {
      {XML_TOKEN_PI, u"x", u"y", {}, u"<?x y?>"},
      {XML_TOKEN_PI, u"x", u"", {}, u"<?x?>"},
      {XML_TOKEN_COMMENT, nullptr, u"plain", {}, u"<!--plain-->"},
      // No "--" inside and no "-" before the end.
      {XML_TOKEN_COMMENT, nullptr, u"a--b-", {}, u"<!--a- -b- -->"},
      {XML_TOKEN_COMMENT, nullptr, u"---", {}, u"<!--- - - -->"},
      {XML_TOKEN_CDATA, nullptr, u"x]]>y", {}, u"<![CDATA[x]]]]><![CDATA[>y]]>"},
      {XML_TOKEN_TEXT, nullptr, u"a<b&c]]>d>e", {}, u"a&lt;b&amp;c]]&gt;d>e"},
      // A carriage return would read back as a line feed.
      {XML_TOKEN_TEXT, nullptr, u"a\r\nb\"'", {}, u"a&#xd;\nb\"'"},
      {XML_TOKEN_START_TAG, u"p:a", u"", {{u"b", u"\"'"}}, u"<p:a b=\"&quot;'\">"},
      {XML_TOKEN_EMPTY_TAG, u"a", u"", {{u"b", u"say \"hi\""}, {u"c", u"1\n2\t3\r<&>"}},
       u"<a b='say &quot;hi&quot;' c=\"1&#xa;2&#x9;3&#xd;&lt;&amp;>\"/>"},
      {XML_TOKEN_END_TAG, u"p:a", u"", {}, u"</p:a>"},
      {XML_TOKEN_END, nullptr, u"", {}, u""},
      // An XML declaration without a record: its attributes.
      {XML_TOKEN_XML_DECL, nullptr, u"", {{u"version", u"1.0"}, {u"standalone", u"yes"}},
       u"<?xml version='1.0' standalone='yes'?>"},
  };
  for (const Case& c : cases) {
    XmlToken token;
    MakeToken(&token, c.kind, c.name, c.data, c.attributes);
    EXPECT_EQ(Written(token), c.text) << XmlTestNarrow(c.text);
  }
}

TEST(XmlTokenWriterTest, VersionOneOneEscapesItsLineEndsAndRestrictedCharacters) {
  // Its restricted characters stand in its text only as references.
  XmlToken token;
  // U+0085 and U+2028 are line ends in XML 1.1 and would read back as line feeds; U+0006, U+007F
  // and U+0086 are restricted there. The version 0 calls write the value unchanged.
  const std::u16string value = u"a\u0085b\u2028c\u0006d\u007Fe\u0086";
  MakeToken(&token, XML_TOKEN_EMPTY_TAG, u"e", u"", {{u"v", value}});
  EXPECT_EQ(Written(token, 0), u"<e v=\"" + value + u"\"/>");
  EXPECT_EQ(Written(token, 1), u"<e v=\"a&#x85;b&#x2028;c&#x6;d&#x7f;e&#x86;\"/>");
  MakeToken(&token, XML_TOKEN_TEXT, nullptr, value);
  EXPECT_EQ(Written(token, 0), value);
  EXPECT_EQ(Written(token, 1), u"a&#x85;b&#x2028;c&#x6;d&#x7f;e&#x86;");
  // Read back as XML 1.1, the text is what was written.
  const std::u16string document = u"<?xml version='1.1'?><r>" + Written(token, 1) + u"</r>";
  const XmlScanOutcome read = XmlScanDocument(document);
  ASSERT_EQ(read.status, Status(XmlScanner::RUN_ENDED)) << read.error;
  // Index 2, because the declaration and the start tag come first.
  EXPECT_EQ(read.tokens[2], u"T:" + value);
}

TEST(XmlTokenWriterTest, DeclarationAndDoctypeComeFromTheirRecord) {
  XmlDeclInfo info;
  ASSERT_EQ(info.SetXmlDeclaration(XmlDeclInfo::VERSION_1_1, XmlDeclInfo::STANDALONE_NO, u"utf-8"), STATUS_OK);
  XmlToken token;
  MakeToken(&token, XML_TOKEN_XML_DECL, nullptr, u"");
  // Has to follow MakeToken, which clears the record. The token only points at it, so info must
  // outlive the writing. Version 1.1 comes from the record, though Written is called with version
  // 0.
  token.SetDeclInfo(&info);
  EXPECT_EQ(Written(token), u"<?xml version='1.1' encoding='utf-8' standalone='no'?>");

  struct Case {
    const char16_t* public_id;
    const char16_t* system_id;
    const char16_t* subset;
    std::u16string text;
  };
  // A public id without a system id is left out, as an XML doctype cannot carry one alone. A
  // system id holding a double quote is put in single quotes, since an identifier has no escapes.
  const std::vector<Case> cases = {
      {u"P", nullptr, nullptr, u"<!DOCTYPE html>"},
      {u"P", u"s.dtd", nullptr, u"<!DOCTYPE html PUBLIC \"P\" \"s.dtd\">"},
      {nullptr, u"say\"s.dtd", u"<!ENTITY e 'x'>", u"<!DOCTYPE html SYSTEM 'say\"s.dtd' [<!ENTITY e 'x'>]>"},
  };
  for (const Case& c : cases) {
    XmlDeclInfo doctype;
    ASSERT_EQ(doctype.SetDoctype(u"html", c.public_id, c.system_id, c.subset), STATUS_OK);
    MakeToken(&token, XML_TOKEN_DOCTYPE, u"html", u"");
    token.SetDeclInfo(&doctype);
    EXPECT_EQ(Written(token), c.text);
  }
  // Without a record a doctype writes nothing.
  MakeToken(&token, XML_TOKEN_DOCTYPE, u"html", u"");
  EXPECT_EQ(Written(token), u"");
}

TEST(XmlTokenWriterTest, DataThatWouldEndItsConstructEarlyIsRefused) {
  XmlToken token;
  // The data would close the instruction after a, and b would become text, so the write fails and
  // leaves the buffer empty.
  MakeToken(&token, XML_TOKEN_PI, u"x", u"a?>b");
  EXPECT_EQ(Written(token, 0, XML_STATUS_PARSE_ERROR), u"");
  // The quote in the value would end the version and slip in an encoding.
  MakeToken(&token, XML_TOKEN_XML_DECL, nullptr, u"", {{u"version", u"1.0' encoding='x"}});
  Written(token, 0, XML_STATUS_PARSE_ERROR);
}

// Writes every token a scanner delivers, reading its text through it.
class WritingSink : public XmlTokenSink {
 public:
  Result HandleToken(XmlToken* token) override {
    // A token that cannot be written stops the scan, so the test fails on the scan's status and
    // not on a gap in the text.
    return XmlTokenWriter::Write(0, &buffer, *token) == STATUS_OK ? RESULT_CONTINUE : RESULT_ERROR;
  }
  TextBuffer buffer;
};

TEST(XmlTokenWriterTest, ScannedTokensWrittenBackScanToTheSameTokens) {
  const std::vector<std::u16string> documents = {
      u"<r a='&lt;&amp;&quot;&#9;&#10;' b=\"'\">x &lt;y&gt; ]]&gt; &amp;<![CDATA[<&]]]]><![CDATA[>]]>"
      u"<!-- - - --><?p d?><e/>text</r>",
      u"<a xmlns:p='u'><p:b p:c='1'>\u00e9\U00010000</p:b></a>",
      u"<!DOCTYPE r [<!ENTITY e \"a&lt;b\"><!ATTLIST r d CDATA \"v&#10;\">]><r>&e;</r>",
  };
  for (const std::u16string& document : documents) {
    XmlScanOutcome first = XmlScanDocument(document);
    ASSERT_EQ(first.status, Status(XmlScanner::RUN_ENDED)) << first.error;
    XmlReaderOptions options;
    XmlScanner scanner(nullptr, &options);
    WritingSink writer;
    writer.buffer.Init();
    XmlTestInputStack stack(document, {}, false);
    scanner.SetTokenHandler(&writer, false);
    scanner.SetInputStack(&stack, false);
    ASSERT_EQ(scanner.Start(&stack.Document()), STATUS_OK);
    stack.Document().DeliverNext();
    Status status = STATUS_OK;
    // A run may stop at a pause, so it is called again until it ends; the count keeps a stuck
    // scanner from hanging the test.
    for (int guard = 0; guard < 100 && (status = scanner.Run(&stack.Document())) == Status(XmlScanner::RUN_PAUSED);
         ++guard) {
    }
    ASSERT_EQ(status, Status(XmlScanner::RUN_ENDED));
    XmlScanOutcome again = XmlScanDocument(writer.buffer.CStr());
    ASSERT_EQ(again.status, Status(XmlScanner::RUN_ENDED)) << XmlTestNarrow(writer.buffer.CStr());
    // The doctype token writes nothing here, so the second scan has none. It is not missed either:
    // in the last document &e; was written out as its text, a&lt;b, and the default d as an
    // attribute of r, so the new text does not need the declarations.
    std::erase(first.tokens, u"DOCTYPE");
    EXPECT_EQ(again.tokens, first.tokens) << XmlTestNarrow(writer.buffer.CStr());
  }
}

class Collector : public XmlRecordingSink {};

TEST(XmlTokenWriterTest, AReaderFedTokensParsesTheirText) {
  Collector sink;
  Own<XmlReader> reader;
  ASSERT_EQ(XmlReader::Make(&reader, nullptr, nullptr, &sink, XmlUrl(), XmlReaderServices()), STATUS_OK);
  XmlToken token;
  MakeToken(&token, XML_TOKEN_START_TAG, u"a", u"", {{u"v", u"<\"'>"}});
  ASSERT_EQ(reader->FeedToken(token), STATUS_OK);
  // Two text tokens in a row are one run of text; markup in it stays text.
  MakeToken(&token, XML_TOKEN_TEXT, nullptr, u"x<y>");
  ASSERT_EQ(reader->FeedToken(token), STATUS_OK);
  MakeToken(&token, XML_TOKEN_TEXT, nullptr, u"&z;");
  ASSERT_EQ(reader->FeedToken(token), STATUS_OK);
  MakeToken(&token, XML_TOKEN_END_TAG, u"a", u"");
  ASSERT_EQ(reader->FeedToken(token), STATUS_OK);
  MakeToken(&token, XML_TOKEN_END, nullptr, u"");
  ASSERT_EQ(reader->FeedToken(token), STATUS_OK);
  EXPECT_TRUE(reader->IsFinished());
  // &z; is no reference here: its ampersand came in as data and stays a plain character, joined to
  // the text before it.
  EXPECT_EQ(sink.tokens, (std::vector<std::u16string>{u"<a v=<\"'>>", u"T:x<y>&z;", u"</a>", u"EOF"}));

  Own<XmlReader> refused;
  ASSERT_EQ(XmlReader::Make(&refused, nullptr, nullptr, &sink, XmlUrl(), XmlReaderServices()), STATUS_OK);
  MakeToken(&token, XML_TOKEN_PI, u"x", u"?><script/>");
  // Feeding returns STATUS_OK all the same; the refusal shows in the reader's state and error
  // text.
  ASSERT_EQ(refused->FeedToken(token), STATUS_OK);
  EXPECT_TRUE(refused->IsFailed());
  const uni_char *message, *base, *anchor;
  ASSERT_GT(refused->GetErrorText(&message, &base, &anchor), 0);
  EXPECT_EQ(std::u16string(message), u"invalid processing instruction");
}

TEST(XmlTokenWriterTest, TokensRelayedToAReaderArriveAsTheyWereRead) {
  const std::u16string documents[] = {
      u"<?xml version=\"1.0\" standalone='no'?><!--c--><r a='1 &amp; 2' xmlns:p='u'><p:b p:c=''/>t&#x10000;<![CDATA[<c>]]>"
      u"<?p q?>x\r\ny&amp;</r>",
      u"<!DOCTYPE r [<!ATTLIST r d CDATA 'v'><!ENTITY e '<i>e</i>'>]><r>&e;<s>a]]&gt;b</s></r>",
      u"<a><b></a>",
      u"<?xml version=\"1.0\"?><a xmlns:p=\"u\"><p:b p:c=\"1\">t</p:b></a>",
  };
  for (const std::u16string& document : documents) {
    SCOPED_TRACE(XmlTestNarrow(document));
    // Declared from the last receiver back to the first reader, so each object outlives the one
    // that calls into it.
    XmlRecordingSink relayed;
    Own<XmlReader> second;
    ASSERT_EQ(XmlReader::Make(&second, nullptr, nullptr, &relayed, XmlUrl(), XmlReaderServices()), STATUS_OK);
    XmlRelaySink relay;
    relay.next = second.get();
    Own<XmlReader> first;
    ASSERT_EQ(XmlReader::Make(&first, nullptr, nullptr, &relay, XmlUrl(), XmlReaderServices()), STATUS_OK);
    int32_t consumed = 0;
    ASSERT_EQ(first->Feed(document.data(), static_cast<int32_t>(document.size()), false, &consumed), STATUS_OK);
    // The third document closes a while b is open. The first reader fails before there is an end
    // to relay, so the second is left unfinished.
    if (first->IsFailed()) {
      EXPECT_FALSE(second->IsFinished());
      continue;
    }
    EXPECT_TRUE(second->IsFinished());
    EXPECT_FALSE(second->IsFailed());
    // Declarations are compared without their text, since it may be written back differently: the
    // writer uses single quotes where these documents have the version in double ones.
    EXPECT_EQ(XmlTestWithoutDeclarationText(relayed.tokens), XmlTestWithoutDeclarationText(relay.tokens));
  }
}

// Keeps where the first attribute value and the texts it was given stood.
class PointerSink : public XmlRecordingSink {
 public:
  // Addresses are noted, not contents, so a test can tell a token passed on as it is from one
  // written out and scanned again. Only the first value is kept, while a later instruction
  // replaces data.
  Result HandleToken(XmlToken* token) override {
    if (token->AttributeCount() > 0 && !value) value = token->Attribute(0)->value;
    if (token->Kind() == XML_TOKEN_PI) data = token->Data();
    return XmlRecordingSink::HandleToken(token);
  }
  void Suspended(XmlReaderResume* given) override { resume = given; }

  const uni_char* value = nullptr;
  const uni_char* data = nullptr;
  XmlReaderResume* resume = nullptr;
};

TEST(XmlTokenWriterTest, TokensAtDocumentLevelReachTheHandlerWithoutBeingWritten) {
  PointerSink sink;
  Own<XmlReader> reader;
  ASSERT_EQ(XmlReader::Make(&reader, nullptr, nullptr, &sink, XmlUrl(), XmlReaderServices()), STATUS_OK);
  XmlToken token;
  MakeToken(&token, XML_TOKEN_START_TAG, u"a", u"", {{u"v", u"1"}});
  const uni_char* given_value = token.Attribute(0)->value;
  ASSERT_EQ(reader->FeedToken(token), STATUS_OK);
  EXPECT_EQ(sink.value, given_value);
  EXPECT_TRUE(reader->NeedsContinue());
  const std::u16string data = u"d";
  MakeToken(&token, XML_TOKEN_PI, u"p", data);
  ASSERT_EQ(reader->FeedToken(token), STATUS_OK);
  EXPECT_EQ(sink.data, data.data());
  // Text stays open until the next token; held back by a suspension there,
  // that token comes after the resume, before the one fed next.
  MakeToken(&token, XML_TOKEN_TEXT, nullptr, u"x");
  ASSERT_EQ(reader->FeedToken(token), STATUS_OK);
  MakeToken(&token, XML_TOKEN_TEXT, nullptr, u"]]>");
  ASSERT_EQ(reader->FeedToken(token), STATUS_OK);
  // The tag and the instruction were tokens 1 and 2, and the text is the third. Feeding the
  // comment closes the text, the handler suspends on it, and the comment is held back although
  // FeedToken returns STATUS_OK.
  sink.suspend_at = 3;
  MakeToken(&token, XML_TOKEN_COMMENT, nullptr, u"c");
  ASSERT_EQ(reader->FeedToken(token), STATUS_OK);
  ASSERT_TRUE(reader->IsSuspended());
  ASSERT_NE(sink.resume, nullptr);
  EXPECT_EQ(sink.tokens, (std::vector<std::u16string>{u"<a v=1>", u"?p d", u"T:x]]>"}));
  sink.resume->Resume(XmlReaderResume::RESUME_CONTINUE);
  MakeToken(&token, XML_TOKEN_END_TAG, u"a", u"");
  ASSERT_EQ(reader->FeedToken(token), STATUS_OK);
  MakeToken(&token, XML_TOKEN_END, nullptr, u"");
  ASSERT_EQ(reader->FeedToken(token), STATUS_OK);
  EXPECT_TRUE(reader->IsFinished());
  EXPECT_EQ(sink.tokens, (std::vector<std::u16string>{u"<a v=1>", u"?p d", u"T:x]]>", u"C:c", u"</a>", u"EOF"}));

  // A character that may not stand is read as text: its error, not the
  // token, reaches the handler.
  for (const std::u16string& text : {std::u16string(u"a\u0001"), std::u16string(u"\xd800")}) {
    PointerSink failed;
    ASSERT_EQ(XmlReader::Make(&reader, nullptr, nullptr, &failed, XmlUrl(), XmlReaderServices()), STATUS_OK);
    MakeToken(&token, XML_TOKEN_START_TAG, u"a", u"");
    ASSERT_EQ(reader->FeedToken(token), STATUS_OK);
    MakeToken(&token, XML_TOKEN_TEXT, nullptr, text);
    // The text stays open until another token follows, so the failure is looked for only after the
    // end token.
    ASSERT_EQ(reader->FeedToken(token), STATUS_OK);
    MakeToken(&token, XML_TOKEN_END, nullptr, u"");
    ASSERT_EQ(reader->FeedToken(token), STATUS_OK);
    EXPECT_TRUE(reader->IsFailed());
    EXPECT_EQ(failed.tokens, std::vector<std::u16string>{u"<a>"});
  }
}

}  // namespace
