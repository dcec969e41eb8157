/*
 * Connects the XML reader to the document's parse. Make builds a reader whose tokens go to a given
 * handler or to a style-sheet front over the document's XML host. Parse then feeds it text in
 * chunks, waking a builder that waits on a script before any new text goes in.
 */
#include "core/doctree/document/markup_document_xml.h"

#include "core/doctree/document/markup_document.h"
#include "core/doctree/xml/xml_error_page.h"
#include "core/url/pages/generated_page.h"

Status XmlReaderDocumentParser::Parse(const uni_char* text, int32_t length, bool more,
                                      int32_t* consumed) {
  *consumed = 0;
  // Text after the end of the document is reported as consumed, so the caller has nothing left to
  // offer.
  if (reader_->IsFinished()) {
    *consumed = length;
    return STATUS_OK;
  }
  // A script held the parse: it has run once the document feeds again.
  XmlTreeBuilder* builder = host_ ? host_->PageBuilder() : nullptr;
  if (builder && builder->IsWaitingForResume()) builder->ResumeReader();
  return reader_->Feed(text, length, more, consumed);
}

Status XmlReaderDocumentParser::WriteErrorPage(GeneratedPage* page) {
  return XmlErrorPage::Write(page, *reader_);
}

Status XmlReaderParserMaker::Make(const UrlHandle& url, MarkupNode* root,
                                  Own<XmlDocumentParser>* out) {
  out->reset();
  // The reader and the front keep raw pointers to these objects. Declaring the reader last makes
  // an early return destroy it first, while all it points to still lives.
  Own<DocumentXmlHost> host;
  Own<XsltStylesheetFront> front;
  Own<MarkupDocDataSource> source;
  XmlReaderDocumentParser::PageParts parts;
  XmlTokenSink* handler = handler_;
  MarkupDocument* document = MarkupDocument::OfRoot(root);
  // A given handler works without a document; only the front needs one, since its host, engine and
  // data source come from there.
  if (!handler) {
    if (!document) return STATUS_ERROR;
    host = MakeOwn<DocumentXmlHost>(document, document->XmlLoads());
    if (!host) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(XsltStylesheetFront::Make(&front, host.get(), document->XsltEngineOf()));
    source = MakeOwn<MarkupDocDataSource>(document);
    if (!source) return STATUS_NO_MEMORY;
    handler = front.get();
  }
  XmlUrl xml_url;
  RETURN_IF_ERROR(UrlXmlRecord::Wrap(url, &xml_url));
  parts.urls = MakeOwn<UrlXmlService>();
  if (!parts.urls) return STATUS_NO_MEMORY;
  XmlReaderServices services;
  services.urls = parts.urls.get();
  Own<XmlReader> reader;
  PageDocumentHost* page = document ? document->PageHost() : nullptr;
  if (page) {
    parts.page = MakeOwn<PageXmlPage>(page);
    parts.listener = MakeOwn<MarkupDocReaderListener>(page);
    if (!parts.page || !parts.listener) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(XmlReader::MakeForDocument(&reader, parts.listener.get(), parts.page.get(),
                                               handler, xml_url, services));
  } else {
    RETURN_IF_ERROR(XmlReader::Make(&reader, nullptr, nullptr, handler, xml_url, services));
  }
  XmlReaderOptions options;
  options.build_error_excerpt = true;
  reader->SetOptions(options);
  // Only the front path has made a source; a reader with a given handler gets no text provider.
  if (source) reader->SetTextProvider(source.get());
  *out = MakeOwn<XmlReaderDocumentParser>(std::move(reader), std::move(parts), std::move(host),
                                          std::move(front), std::move(source));
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}
