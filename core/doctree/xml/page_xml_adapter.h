// The page document as the XML reader of its markup document sees it: the
// page's inline loads for the reader's external parts, its router and its
// window (PageXmlPage); and the reader's progress turned into the page's
// data messages, so that the document feeds the parser again
// (MarkupDocReaderListener).
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/doctree/hooks/page_document_host.h"
#include "core/doctree/loads/inline_url_record.h"
#include "core/xml/xml_reader.h"
#include "core/xml/xml_url.h"

class PageXmlPage final : public XmlPage {
 public:
  explicit PageXmlPage(PageDocumentHost* page) noexcept : page_(page) {}
  ~PageXmlPage() override;
  PageXmlPage(const PageXmlPage&) = delete;
  PageXmlPage& operator=(const PageXmlPage&) = delete;

  // Only URLs of the URL layer load (any other answers not loaded).
  Status AddInlineLoadListener(const XmlUrl& url, InlineLoadListener* listener) noexcept override;
  void RemoveInlineLoadListener(const XmlUrl& url, InlineLoadListener* listener) noexcept override;
  MessageRouter* Router() noexcept override { return page_->Router(); }
  uint32_t WindowId() const noexcept override { return page_->WindowId(); }

 private:
  // One registration: the page's listener that tells the reader's.
  class Forward final : public InlineDataListener {
   public:
    Forward(PageXmlPage* owner, const XmlUrl& url, InlineLoadListener* to) noexcept
        : owner_(owner), url_(url), to_(to) {}
    void OnLoaded(const UrlHandle& url) override;
    void OnData(const UrlHandle& url) override;
    void OnRedirected(const UrlHandle& url, const UrlHandle& target) override;

   private:
    friend class PageXmlPage;
    PageXmlPage* owner_;
    XmlUrl url_;
    // Null once removed: the page may still be inside a call of it, so it
    // goes only when no call runs.
    InlineLoadListener* to_;
    bool adding_ = false;
    Own<Forward> next_;
  };

  void DropRemoved() noexcept;

  PageDocumentHost* page_;
  Own<Forward> forwards_;
  int32_t calls_ = 0;
};

class MarkupDocReaderListener final : public XmlReaderObserver {
 public:
  explicit MarkupDocReaderListener(PageDocumentHost* page) noexcept : page_(page) {}
  void MoreTextWanted(XmlReader* reader, XmlInputSource* source) override;
  void ParseFinished(XmlReader* reader) override;
  bool AllowRedirect(XmlReader* reader, MessageParam new_url_id) override;

 private:
  PageDocumentHost* page_;
};
