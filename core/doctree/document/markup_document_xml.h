// The XML reader of core/xml as the markup document's XML parser. The
// token handler that builds the tree is the XML tree builder's; the
// reader feeds whichever handler it is given.
#pragma once

#include "core/base/memory/own.h"
#include "core/doctree/hooks/page_document_host.h"
#include "core/xml/xml_reader.h"

class XmlReaderDocumentParser : public XmlDocumentParser {
 public:
  explicit XmlReaderDocumentParser(Own<XmlReader> reader) noexcept : reader_(std::move(reader)) {}
  Status Parse(const uni_char* text, int32_t length, bool more, int32_t* consumed) override;
  bool IsOutOfMemory() const override { return reader_->IsOutOfMemory(); }
  bool IsFailed() const override { return reader_->IsFailed(); }
  bool IsFinished() const override { return reader_->IsFinished(); }
  // A heading and the reader's message, as text.
  Status WriteErrorPage(GeneratedPage* page) override;

 private:
  Own<XmlReader> reader_;
};

// Makes readers without a router that feed the handler.
class XmlReaderParserMaker : public XmlDocumentParserMaker {
 public:
  explicit XmlReaderParserMaker(XmlTokenSink* handler) noexcept : handler_(handler) {}
  Status Make(const UrlHandle& url, MarkupNode* root, Own<XmlDocumentParser>* out) override;

 private:
  XmlTokenSink* handler_;
};
