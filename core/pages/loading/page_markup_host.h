// PageMarkupHost: what the markup document of a page asks of the page. It
// forwards reflow and data requests to the page and answers the rest with
// what a page without scripts, frames or a presentation gives. Owned by
// its page.
#pragma once

#include "core/doctree/hooks/page_document_host.h"

class PageDocument;

class PageMarkupHost : public PageDocumentHost {
 public:
  explicit PageMarkupHost(PageDocument* page) noexcept : page_(page) {}

  PageDocument* Page() const noexcept { return page_; }

  int32_t LoadInline(MarkupNode* element, const UrlHandle& url, int32_t kind) override;
  int32_t ReadCachedInline(MarkupNode* element, const UrlHandle& url, UniString* text) override;
  // The page's form document's, when it has made one.
  MarkupNode* DefaultButton() override;
  MarkupNode* FocusedFormControl() override;
  Status SetUpPresentation() override { return STATUS_OK; }
  Status HandleEvent(MarkupNode*, int32_t) override { return STATUS_OK; }
  void PostReflowMessage() override;
  void PostDataArrived() override;
  Status ReopenAt(int32_t source_offset) override;
  DomEnv* ScriptEnvironment() override;
  ScriptElementCounts* ScriptCounts() override { return nullptr; }
  // Frames and inline frames follow the host's display settings; the
  // other content modes stay off here.
  bool DisplayPreference(int32_t which) override;
  bool IsSourceAllowed(std::u16string_view) override { return true; }
  bool IsStopRequested() override { return false; }
  void StopLoading() override {}
  void AbortLoading() override {}
  std::u16string_view LanguageString(int32_t) override { return {}; }
  int32_t GetWidth() override;
  int32_t GetHeight() override;
  int32_t FramesMode() override;
  bool IsInFrame() override;
  void RefreshViewOwnerFrames(bool) override {}
  const char* DefaultCharsetName() override { return nullptr; }
  int32_t LinkHeaderCount() override { return 0; }
  LinkHeaderValue LinkHeader(int32_t) override { return {}; }
  int32_t AddInlineLoadListener(const UrlHandle& url, InlineDataListener* listener) override;
  void RemoveInlineLoadListener(const UrlHandle& url, InlineDataListener* listener) override;
  MessageRouter* Router() override;
  uint32_t WindowId() override;
  // The reader decodes to UTF-16; its charset is the decoder's.
  const char* DecoderCharset() override;
  void StopCharsetDetection() override {}
  // The window's, for the window types whose pages take one.
  std::string_view ForcedEncoding() override;
  int32_t WindowType() override;
  void SetViewportMeta(std::u16string_view) override;
  Status SetCookie(const UrlHandle&, std::string_view) override { return STATUS_OK; }
  // Heard from the queue: the parser asks from inside its parse.
  void DecodeStoredDataAgain() override;

 private:
  PageDocument* page_;
};
