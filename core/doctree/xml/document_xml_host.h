// DocumentXmlHost: the markup document's side of an XML page's style-sheet
// front. It loads what the front asks for under the document's origin
// check (every redirect hop checked again), builds the source tree a
// transformation reads, makes the output routes into the document (its own
// tree builder, markup parsed as HTML, or text shown in a pre) and stops
// the XML parse, showing the source tree when the transformation failed.
//
// The readers of its loads are made by an XmlLoadStarter the page fills
// over its URL and page adapters of the XML reader.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/doctree/hooks/replacement_handler.h"
#include "core/doctree/xml/xml_document_host.h"
#include "core/doctree/xml/xml_tree_builder.h"
#include "core/url/resource/url_handle.h"
#include "core/xml/xml_decl_info.h"
#include "core/xml/xml_reader.h"

class DocumentXmlHost;
class MarkupDocument;
class MarkupNode;
class XmlTreeView;

// Makes the reader of one external load and starts its loading.
class XmlLoadStarter {
 public:
  virtual ~XmlLoadStarter();
  // A reader of the URL's document whose tokens go to the client and whose
  // progress (redirects among it) goes to the observer, loading with the
  // referrer: 0, -2, or the reader's failure code.
  virtual int32_t StartLoad(const UrlHandle& url, const UrlHandle& referrer, XmlTokenSink* client,
                            XmlReaderObserver* observer, Own<XmlReader>* reader) = 0;
};

// One resource loaded for the document's XML handling.
class XmlExternalLoad : public XmlReaderObserver {
 public:
  XmlExternalLoad(DocumentXmlHost* host, int32_t kind, const UrlHandle& url,
                  XmlTokenSink* client) noexcept
      : host_(host), kind_(kind), client_(client), url_(url) {}
  ~XmlExternalLoad() override;

  // Each hop of the URL's redirect chain in turn must pass the origin
  // check; the URL moves on to each hop that passes.
  bool IsRedirectAllowed() noexcept;

  XmlTokenSink* Client() const noexcept { return client_; }
  XmlReader* Reader() const noexcept { return reader_.get(); }
  const UrlHandle& Url() const noexcept { return url_; }
  void SetReader(Own<XmlReader> reader) noexcept { reader_ = std::move(reader); }

  // XmlReaderObserver: the progress notices are not needed here.
  void MoreTextWanted(XmlReader*, XmlInputSource*) override {}
  void ParseFinished(XmlReader*) override {}
  bool AllowRedirect(XmlReader*, MessageParam) override { return IsRedirectAllowed(); }

 private:
  DocumentXmlHost* host_;
  int32_t kind_;
  XmlTokenSink* client_;
  UrlHandle url_;
  Own<XmlReader> reader_;
};

// Text made for the document, parsed through its LoadData; what the
// document did not consume yet is held for the next call. Registered as
// the document's replacement handler, which owns it.
class DocumentTextSink : public XmlTextSink, public ReplacementHandler {
 public:
  explicit DocumentTextSink(MarkupDocument* document) noexcept : document_(document) {}
  ~DocumentTextSink() override;
  DocumentTextSink(const DocumentTextSink&) = delete;
  DocumentTextSink& operator=(const DocumentTextSink&) = delete;

  // STATUS_OK, or STATUS_NO_MEMORY with nothing taken.
  Status Write(std::u16string_view text) override;
  // The end: held text and the end reach the document now, or with the
  // next Run when nothing is held.
  Status Finish() override;

  // ReplacementHandler.
  bool IsInWrite() const override { return in_write_; }
  int32_t Run() override;
  // Ended, nothing held and the last call made; never while it writes.
  bool IsFinished() const override { return ended_ && held_ == 0 && final_given_ && !in_write_; }

  int32_t Held() const noexcept { return held_; }

 private:
  Status Hold(const uni_char* text, int32_t length) noexcept;

  MarkupDocument* document_;
  uni_char* buffer_ = nullptr;
  int32_t capacity_ = 0;
  int32_t held_ = 0;
  bool in_write_ = false;
  bool ended_ = false;
  bool final_given_ = false;
};

// Builds a detached tree of the document's own tokens for a
// transformation to read; the host owns the tree once it is complete.
class DocumentTreeReceiver : public XmlTreeReceiver, public XmlTokenSink, private XmlBuildTarget {
 public:
  // STATUS_NO_MEMORY leaves none.
  static Status Make(Own<DocumentTreeReceiver>* out, MarkupDocument* document,
                     DocumentXmlHost* host) noexcept;
  ~DocumentTreeReceiver() override;

  // XmlTreeReceiver.
  XmlTokenSink* TokenSink() override { return this; }
  Status StripSpace(XsltTransformation* transformation) override;
  Status GetTreeView(XmlTreeView** view) override;

  // XmlTokenSink: the declaration and the DOCTYPE are kept for the view.
  Result HandleToken(XmlToken* token) override;

  MarkupNode* Root() const noexcept { return root_; }

 private:
  DocumentTreeReceiver(MarkupDocument* document, DocumentXmlHost* host) noexcept
      : document_(document), host_(host) {}
  // XmlBuildTarget.
  Status Deliver(MarkupNode* node) override;
  Status NotFound() override { return STATUS_OK; }

  MarkupDocument* document_;
  DocumentXmlHost* host_;
  Own<XmlDeclInfo> info_;
  Own<XmlTreeBuilder> builder_;
  MarkupNode* root_ = nullptr;
  Own<XmlTreeView> view_;
};

// The feed state a received tree gives: 1 for an RSS or RDF document
// element without a channel element after it, 2 with one or for an Atom
// feed element, else 0. Names match without regard to case over their own
// length, so "rs" reads as RSS.
int32_t SniffFeedState(const MarkupNode* root) noexcept;

class DocumentXmlHost : public XmlDocumentHost {
 public:
  // The starter may be null: then nothing loads.
  DocumentXmlHost(MarkupDocument* document, XmlLoadStarter* starter) noexcept
      : document_(document), starter_(starter) {}
  ~DocumentXmlHost() override;
  DocumentXmlHost(const DocumentXmlHost&) = delete;
  DocumentXmlHost& operator=(const DocumentXmlHost&) = delete;

  const UrlHandle& GetDocumentUrl() override;
  int32_t LoadExternal(int32_t kind, const UrlHandle& url, XmlTokenSink* client) override;
  void CancelExternal(XmlTokenSink* client) override;
  int32_t CreateTreeReceiver(Own<XmlTreeReceiver>* out) override;
  int32_t CreateTreeBuilder(XmlTokenSink** out, int32_t* owned) override;
  int32_t CreateReplacementSink(XmlTextSink** out, int32_t* owned) override;
  int32_t CreateTextViewSink(XmlTextSink** out, int32_t* owned) override;
  void Stop() override;
  void StopAndTakeTree(Own<XmlTreeReceiver> tree) override;

  MarkupDocument* GetDocument() const noexcept { return document_; }
  // The load the reader belongs to, every hop of its redirect chain
  // checked; false for a reader of no load.
  bool IsRedirectAllowed(XmlReader* reader) noexcept;
  // The origin check between the document and the URL: kind 5 for
  // documents a transformation reads, else 4. Internal and javascript URLs
  // never load, file: URLs only into file: documents.
  bool IsLoadAllowed(int32_t kind, const UrlHandle& url) noexcept;

  // The page's tree builder, once made.
  XmlTreeBuilder* PageBuilder() const noexcept { return page_builder_.get(); }
  // A received tree's root, which the host owns from now on.
  void TakeSourceTree(MarkupNode* root) noexcept;
  MarkupNode* SourceTree() const noexcept { return source_tree_; }
  int32_t CountLoads() const noexcept { return loads_.GetCount(); }

 private:
  void DeleteSourceTree() noexcept;

  MarkupDocument* document_;
  XmlLoadStarter* starter_;
  OwningPtrVector<XmlExternalLoad> loads_{4};
  MarkupNode* source_tree_ = nullptr;
  Own<XmlTreeBuilder> page_builder_;
};
