// The XML reader of core/xml as the markup document's XML parser, feeding
// the page's style-sheet front (with the document's XML host behind it,
// which makes the document's own tree builder), or a handler it is given.
#pragma once

#include "core/base/memory/own.h"
#include "core/doctree/hooks/page_document_host.h"
#include "core/doctree/xml/document_xml_host.h"
#include "core/doctree/xml/markup_doc_data_source.h"
#include "core/doctree/xml/page_xml_adapter.h"
#include "core/doctree/xml/url_xml_adapter.h"
#include "core/doctree/xml/xml_tree_builder.h"
#include "core/doctree/xml/xslt_stylesheet_front.h"
#include "core/xml/xml_reader.h"

class XmlReaderDocumentParser : public XmlDocumentParser {
 public:
  // The front, when given, is the reader's handler, the host behind it and
  // the source the reader's text provider: the reader goes first, the
  // host last.
  explicit XmlReaderDocumentParser(Own<XmlReader> reader, Own<DocumentXmlHost> host = nullptr,
                                   Own<XsltStylesheetFront> front = nullptr,
                                   Own<MarkupDocDataSource> source = nullptr) noexcept
      : source_(std::move(source)),
        host_(std::move(host)),
        front_(std::move(front)),
        reader_(std::move(reader)) {}
  // What the reader reads through inside a page, kept while it lives.
  struct PageParts {
    Own<UrlXmlService> urls;
    Own<PageXmlPage> page;
    Own<MarkupDocReaderListener> listener;
  };
  XmlReaderDocumentParser(Own<XmlReader> reader, PageParts parts, Own<DocumentXmlHost> host,
                          Own<XsltStylesheetFront> front, Own<MarkupDocDataSource> source) noexcept
      : parts_(std::move(parts)),
        source_(std::move(source)),
        host_(std::move(host)),
        front_(std::move(front)),
        reader_(std::move(reader)) {}
  Status Parse(const uni_char* text, int32_t length, bool more, int32_t* consumed) override;
  bool IsOutOfMemory() const override { return reader_->IsOutOfMemory(); }
  bool IsFailed() const override { return reader_->IsFailed(); }
  bool IsFinished() const override { return reader_->IsFinished(); }
  bool NeedsContinue() const override { return reader_->NeedsContinue(); }
  // XmlErrorPage's.
  Status WriteErrorPage(GeneratedPage* page) override;

  DocumentXmlHost* Host() const noexcept { return host_.get(); }
  XsltStylesheetFront* Front() const noexcept { return front_.get(); }

 private:
  PageParts parts_;
  Own<MarkupDocDataSource> source_;
  Own<DocumentXmlHost> host_;
  Own<XsltStylesheetFront> front_;
  Own<XmlReader> reader_;
};

// Makes readers over the document's URL that feed the handler, or without
// one the style-sheet front of the root's document over its XML host, with
// the document's transformation engine and load starter. Inside a page the
// reader loads its external parts through the page's inline loads and
// asks for more text through the page's data messages.
class XmlReaderParserMaker : public XmlDocumentParserMaker {
 public:
  explicit XmlReaderParserMaker(XmlTokenSink* handler = nullptr) noexcept : handler_(handler) {}
  Status Make(const UrlHandle& url, MarkupNode* root, Own<XmlDocumentParser>* out) override;

 private:
  XmlTokenSink* handler_;
};
