// The XML reader of core/xml as the markup document's XML parser, feeding
// the document's own XML tree builder, or a handler it is given.
#pragma once

#include "core/base/memory/own.h"
#include "core/doctree/hooks/page_document_host.h"
#include "core/doctree/xml/markup_doc_data_source.h"
#include "core/doctree/xml/xml_tree_builder.h"
#include "core/xml/xml_reader.h"

class XmlReaderDocumentParser : public XmlDocumentParser {
 public:
  // The builder, when given, is the reader's handler and the source its
  // text provider: the reader goes first.
  explicit XmlReaderDocumentParser(Own<XmlReader> reader, Own<XmlTreeBuilder> builder = nullptr,
                                   Own<MarkupDocDataSource> source = nullptr) noexcept
      : source_(std::move(source)), builder_(std::move(builder)), reader_(std::move(reader)) {}
  Status Parse(const uni_char* text, int32_t length, bool more, int32_t* consumed) override;
  bool IsOutOfMemory() const override { return reader_->IsOutOfMemory(); }
  bool IsFailed() const override { return reader_->IsFailed(); }
  bool IsFinished() const override { return reader_->IsFinished(); }
  bool NeedsContinue() const override { return reader_->NeedsContinue(); }
  // XmlErrorPage's.
  Status WriteErrorPage(GeneratedPage* page) override;

 private:
  Own<MarkupDocDataSource> source_;
  Own<XmlTreeBuilder> builder_;
  Own<XmlReader> reader_;
};

// Makes readers without a router that feed the handler, or without one a
// document-mode tree builder of the root's document.
class XmlReaderParserMaker : public XmlDocumentParserMaker {
 public:
  explicit XmlReaderParserMaker(XmlTokenSink* handler = nullptr) noexcept : handler_(handler) {}
  Status Make(const UrlHandle& url, MarkupNode* root, Own<XmlDocumentParser>* out) override;

 private:
  XmlTokenSink* handler_;
};
