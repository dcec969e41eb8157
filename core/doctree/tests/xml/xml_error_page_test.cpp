// The page a failed XML parse shows: the position line, the message and
// its reference, the excerpt's blocks and emphasis, escaping, and what the
// document parses of it in place of its content.
#include "core/doctree/xml/xml_error_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/encodings/mime/charset_data_decoder.h"
#include "core/prefs/pref_module.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_document_xml.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/doctree/xml/markup_doc_data_source.h"
#include "core/url/pages/generated_text.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/service/url_module.h"
#include "core/url/testing/reader_charsets.h"
#include "core/xml/xml_reader.h"
#include "core/xml/xml_scanner.h"

namespace {

using document_test::KindPage;

// With the URL module, for the page the document generates.
class XmlErrorPageTest : public doctree_test::DoctreeUrlFixture {};

// The body as markup: elements with their attributes, text as it stands.
std::string Markup(const MarkupNode* node) {
  std::string out;
  for (const MarkupNode* child = node->FirstChildNode(); child; child = child->NextSiblingNode()) {
    if (child->IsText() || child->Type() == NODE_TYPE_TEXT_GROUP) {
      // Escaped again, so that text reads apart from elements.
      const std::string text = tree_builder_test::NodeText(child);
      for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\\n") == 0) {
          out += "\n";
          ++i;
        } else if (text[i] == '<') {
          out += "&lt;";
        } else if (text[i] == '>') {
          out += "&gt;";
        } else if (text[i] == '&') {
          out += "&amp;";
        } else {
          out += text[i];
        }
      }
    } else if (child->IsElement()) {
      const std::string name = tree_builder_test::NodeName(child);
      out += name.substr(0, name.size() - 1) + tree_builder_test::Attributes(child, true) + ">" + Markup(child) +
             "</" + name.substr(1);
    }
  }
  return out;
}

// A parser that fails at once with the error it is given.
class FailingParser : public XmlDocumentParser {
 public:
  explicit FailingParser(const XmlErrorPage::Error* error) : error_(error) {}
  Status Parse(const uni_char*, int32_t length, bool, int32_t* consumed) override {
    *consumed = length;
    failed_ = true;
    return STATUS_OK;
  }
  bool IsOutOfMemory() const override { return false; }
  bool IsFailed() const override { return failed_; }
  bool IsFinished() const override { return false; }
  Status WriteErrorPage(GeneratedPage* page) override { return XmlErrorPage::Write(page, *error_); }

 private:
  const XmlErrorPage::Error* error_;
  bool failed_ = false;
};

class FailingMaker : public XmlDocumentParserMaker {
 public:
  explicit FailingMaker(const XmlErrorPage::Error* error) : error_(error) {}
  Status Make(const UrlHandle&, MarkupNode*, Own<XmlDocumentParser>* out) override {
    *out = MakeOwn<FailingParser>(error_);
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }

 private:
  const XmlErrorPage::Error* error_;
};

std::string ShownPage(const XmlErrorPage::Error& error) {
  FailingMaker maker(&error);
  KindPage page(CONTENT_XML, &maker);
  page.Load(u"<r/>", {});
  const MarkupNode* body = page.document.State()->BodyElement();
  return body ? Markup(body) : "(no body)";
}

void Add(XmlErrorExcerpt* excerpt, XmlErrorExcerpt::Kind kind, int32_t line, const char16_t* text = nullptr) {
  excerpt->Add(kind, line, 0, text, text ? static_cast<int32_t>(std::u16string_view(text).size()) : 0);
}

constexpr char HEAD[] =
    "\n<h1>Error</h1>\n<p>Error: <dfn>XML parsing error</dfn> (line 7, column 4)</p>\n\n"
    "<p><a href=\"nimbo:forcehtml\">Show the document as HTML</a></p>\n"
    "<dl>\n <dt>Message:</dt><dd>bad &lt;tag&gt; &amp; more</dd>\n"
    // The quote stays inside the href: escaped there, read back whole.
    " <dt>Reference:</dt><dd><a href=\"http://www.w3.org/TR/REC-xml/#a\"b\">"
    "http://www.w3.org/TR/REC-xml/#a\"b</a></dd>\n</dl>\n";

TEST_F(XmlErrorPageTest, ThePositionMessageAndExcerptBlocksAreWrittenEscaped) {
  {
    XmlErrorExcerpt excerpt;
    // Line 7 (6 from 0) with the error inside it; a mismatched end tag's
    // start two lines before as the related range; a far line in a block
    // of its own; an error range over a line end.
    Add(&excerpt, XmlErrorExcerpt::TEXT, 4, u"a ");
    Add(&excerpt, XmlErrorExcerpt::RELATED_START, 4);
    Add(&excerpt, XmlErrorExcerpt::TEXT, 4, u"<b>");
    Add(&excerpt, XmlErrorExcerpt::RELATED_END, 4);
    Add(&excerpt, XmlErrorExcerpt::LINE_END, 4, u" & c");
    Add(&excerpt, XmlErrorExcerpt::LINE_END, 5, u"");
    Add(&excerpt, XmlErrorExcerpt::TEXT, 6, u"x");
    Add(&excerpt, XmlErrorExcerpt::ERROR_START, 6);
    Add(&excerpt, XmlErrorExcerpt::TEXT, 6, u"</i>");
    Add(&excerpt, XmlErrorExcerpt::ERROR_END, 6);
    Add(&excerpt, XmlErrorExcerpt::LINE_END, 6, u"y");
    Add(&excerpt, XmlErrorExcerpt::ERROR_START, 20);
    Add(&excerpt, XmlErrorExcerpt::LINE_END, 20, u"one");
    Add(&excerpt, XmlErrorExcerpt::LINE_END, 21, u"two");
    Add(&excerpt, XmlErrorExcerpt::ERROR_END, 22);
    Add(&excerpt, XmlErrorExcerpt::LINE_END, 22, u"three");
    XmlErrorPage::Error error;
    error.range = XmlRange{6, 4, 6, 8};
    error.message = u"bad <tag> & more";
    error.reference = u"http://www.w3.org/TR/REC-xml/";
    error.anchor = u"a\"b";
    error.excerpt = &excerpt;
    EXPECT_EQ(ShownPage(error),
              std::string(HEAD) +
                  "<pre>  5: a <em>&lt;b&gt;</em> &amp; c\n"
                  "  6: \n"
                  "  7: x<em class=\"error\">&lt;/i&gt;</em>y\n</pre>\n"
                  "<pre> 21: <em class=\"error\">one</em>\n"
                  " 22: <em class=\"error\">two</em>\n"
                  " 23: <em class=\"error\"></em>three\n</pre>\n");
    // Without a known position both numbers are 0, and without an excerpt
    // no block follows.
    XmlErrorPage::Error unknown;
    unknown.message = u"m";
    unknown.reference = u"http://www.w3.org/TR/xml-names/";
    unknown.anchor = u"ns-decl";
    EXPECT_EQ(ShownPage(unknown),
              "\n<h1>Error</h1>\n<p>Error: <dfn>XML parsing error</dfn> (line 0, column 0)</p>\n\n"
              "<p><a href=\"nimbo:forcehtml\">Show the document as HTML</a></p>\n"
              "<dl>\n <dt>Message:</dt><dd>m</dd>\n <dt>Reference:</dt><dd><a "
              "href=\"http://www.w3.org/TR/xml-names/#ns-decl\">http://www.w3.org/TR/xml-names/#ns-decl</a></dd>\n"
              "</dl>\n");
  }
  ExpectAllReturned();
}

// The document's text again, for the excerpt, as the page keeps it.
class TextProvider : public XmlDocumentTextProvider {
 public:
  explicit TextProvider(std::u16string text) : text_(std::move(text)) {}
  bool CanRead() noexcept override { return true; }
  Status Read(const uni_char** text, int32_t* length) noexcept override {
    *text = text_.data();
    *length = given_ ? 0 : static_cast<int32_t>(text_.size());
    given_ = !given_;
    return STATUS_OK;
  }

 private:
  std::u16string text_;
  bool given_ = false;
};

class Ignoring : public XmlTokenSink {
 public:
  Result HandleToken(XmlToken*) override { return RESULT_CONTINUE; }
};

// The reader over a broken document, its page written from the reader.
class ReaderParser : public XmlDocumentParser {
 public:
  explicit ReaderParser(const std::u16string& text) : provider_(text) {
    EXPECT_EQ(XmlReader::Make(&reader_, nullptr, nullptr, &sink_, XmlUrl(), XmlReaderServices()), STATUS_OK);
    XmlReaderOptions options;
    options.build_error_excerpt = true;
    reader_->SetOptions(options);
    reader_->SetTextProvider(&provider_);
  }
  Status Parse(const uni_char* text, int32_t length, bool more, int32_t* consumed) override {
    return reader_->Feed(text, length, more, consumed);
  }
  bool IsOutOfMemory() const override { return reader_->IsOutOfMemory(); }
  bool IsFailed() const override { return reader_->IsFailed(); }
  bool IsFinished() const override { return reader_->IsFinished(); }
  Status WriteErrorPage(GeneratedPage* page) override { return XmlErrorPage::Write(page, *reader_); }

 private:
  TextProvider provider_;
  Ignoring sink_;
  Own<XmlReader> reader_;
};

class ReaderMaker : public XmlDocumentParserMaker {
 public:
  explicit ReaderMaker(const std::u16string& text) : text_(text) {}
  Status Make(const UrlHandle&, MarkupNode*, Own<XmlDocumentParser>* out) override {
    *out = MakeOwn<ReaderParser>(text_);
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }

 private:
  std::u16string text_;
};

std::string ShownForDocument(const std::u16string& text) {
  ReaderMaker maker(text);
  KindPage page(CONTENT_XML, &maker);
  page.Load(text, {});
  const MarkupNode* body = page.document.State()->BodyElement();
  return body ? Markup(body) : "(no body)";
}

// The document's own parser shows the same page, less the excerpt (the
// page's text is read again through its URL, which these pages lack).
std::string ShownByTheDocumentsParser(const std::u16string& text) {
  XmlReaderParserMaker maker;
  KindPage page(CONTENT_XML, &maker);
  page.Load(text, {});
  const MarkupNode* body = page.document.State()->BodyElement();
  return body ? Markup(body) : "(no body)";
}

TEST_F(XmlErrorPageTest, BrokenDocumentsOfEachKindShowTheirPageParsedAsHtml) {
  struct Row {
    const char* what;
    const char16_t* text;
    const char* position;  // the position paragraph's parenthesis
    const char* emphasis;  // what the error emphasis holds in the excerpt
  };
  const Row rows[] = {
      {"a mismatched end tag", u"<r>\n<a>\n</b></r>", "(line 3, column 0)", "&lt;/b&gt;"},
      {"an unknown entity", u"<r>\n&nope;</r>", "(line 2, column 0)", "&amp;nope;"},
      {"an undeclared prefix", u"<r>\n<p:x/></r>", "(line 2, column 0)", "&lt;p:x/&gt;"},
      {"text after the document element", u"<r/>\n<s/>", "(line 2, column 0)", "&lt;s/&gt;"},
      {"a bad character", u"<r>\x01</r>", "(line 1, column 3)", ""},
  };
  for (const Row& row : rows) {
    {
      const std::string shown = ShownForDocument(row.text);
      EXPECT_NE(shown.find(row.position), std::string::npos) << row.what << "\n" << shown;
      EXPECT_NE(shown.find("<a href=\"nimbo:forcehtml\">"), std::string::npos) << row.what;
      EXPECT_NE(shown.find("<dt>Message:</dt><dd>"), std::string::npos) << row.what;
      EXPECT_NE(shown.find("<pre>"), std::string::npos) << row.what << "\n" << shown;
      EXPECT_NE(shown.find(std::string("<em class=\"error\">") + row.emphasis), std::string::npos)
          << row.what << "\n" << shown;
      const std::string own = ShownByTheDocumentsParser(row.text);
      EXPECT_EQ(own, shown.substr(0, shown.find("<pre>"))) << row.what;
    }
    ExpectAllReturned();
  }
}


class XmlErrorPageFromUrlTest : public doctree_test::DoctreeUrlFixture {
 protected:
  void InstallModulesBelow() override {
    ASSERT_EQ(g_core.InstallModule(PrefModule::SLOT, &prefs_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(CharsetModule::SLOT, &charsets_), STATUS_OK);
    DoctreeUrlFixture::InstallModulesBelow();
  }
  void SetUp() override {
    DoctreeUrlFixture::SetUp();
    SetUrlReaderHook(&stages_);
  }
  void TearDown() override {
    SetUrlReaderHook(nullptr);
    DoctreeFixture::TearDown();
  }
  PrefModule prefs_;
  CharsetModule charsets_;
  ReaderCharsets stages_;
};

TEST_F(XmlErrorPageFromUrlTest, TheDocumentsOwnParserReadsThePageAgainForTheExcerpt) {
  {
    constexpr char16_t TEXT[] = u"<r>\n<a>\n</b></r>";
    UrlHandle url;
    ASSERT_EQ(UrlModule::Current()->Facade()->GetNewInternalUrl(&url), STATUS_OK);
    ASSERT_EQ(AppendGeneratedText(url, GENERATED_RAW, TEXT), STATUS_OK);
    ASSERT_EQ(FinishGeneratedData(url), STATUS_OK);
    MarkupDocument document(nullptr, nullptr, nullptr, nullptr);
    MarkupDocDataSource source(&document);
    EXPECT_FALSE(source.CanRead());
    XmlReaderParserMaker maker;
    DocumentLoadInfo info;
    info.content_kind = CONTENT_XML;
    document.SetLoadInfo(info);
    document.SetXmlParserMaker(&maker);
    bool needs_more = false;
    document.LoadData(url, TEXT, static_cast<int32_t>(std::size(TEXT) - 1), &needs_more, false, 0);
    const MarkupNode* body = document.State()->BodyElement();
    ASSERT_NE(body, nullptr);
    const std::string shown = Markup(body);
    EXPECT_NE(shown.find("<pre>  1: &lt;r&gt;\n  2: <em>&lt;a&gt;</em>\n  3: <em class=\"error\">&lt;/b&gt;</em>"),
              std::string::npos)
        << shown;
    // Read again, chunk by chunk, up to its end and from its start.
    EXPECT_TRUE(source.CanRead());
    std::u16string again;
    const uni_char* text = nullptr;
    int32_t length = 0;
    for (int32_t round = 0; round < 2; ++round) {
      again.clear();
      while (source.Read(&text, &length) == STATUS_OK && length > 0) again.append(text, static_cast<size_t>(length));
      EXPECT_EQ(again, TEXT);
    }
    url.DropResource();
  }
  ExpectAllReturned();
}

}  // namespace
