// A page loaded as the page document loads it, with nothing above the
// document: its UTF-8 bytes decoded by the page decoder a chunk at a time,
// each chunk handed to LoadData with what the previous call left in front
// of it, the document finished by the last chunk. Scripts, inline loads and
// the presentation are off. For tests, fuzz targets and benchmarks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/doctree/document/markup_document.h"
#include "core/doctree/hooks/page_document_host.h"
#include "core/encodings/charsets/utf8_converters.h"
#include "core/url/resource/url_handle.h"

namespace doctree_testing {

class QuietPage : public PageDocumentHost {
 public:
  int32_t LoadInline(MarkupNode*, const UrlHandle&, int32_t) override { return 0; }
  int32_t ReadCachedInline(MarkupNode*, const UrlHandle&, UniString*) override { return -1; }
  Status SetUpPresentation() override { return STATUS_OK; }
  Status HandleEvent(MarkupNode*, int32_t) override { return STATUS_OK; }
  void PostReflowMessage() override {}
  void PostDataArrived() override {}
  Status ReopenAt(int32_t) override { return STATUS_OK; }
  DomEnv* ScriptEnvironment() override { return nullptr; }
  bool DisplayPreference(int32_t) override { return false; }
  bool IsSourceAllowed(std::u16string_view) override { return true; }
  bool IsStopRequested() override { return false; }
  void StopLoading() override {}
  void AbortLoading() override {}
  std::u16string_view LanguageString(int32_t) override { return {}; }
  const char* DefaultCharsetName() override { return nullptr; }
  int32_t GetWidth() override { return 0; }
  int32_t GetHeight() override { return 0; }
  int32_t FramesMode() override { return 0; }
  bool IsInFrame() override { return false; }
  void RefreshViewOwnerFrames(bool) override {}
  int32_t LinkHeaderCount() override { return 0; }
  LinkHeaderValue LinkHeader(int32_t) override { return {}; }
  int32_t AddInlineLoadListener(const UrlHandle&, InlineDataListener*) override {
    return STATUS_INLINE_NOT_LOADED.Value();
  }
  void RemoveInlineLoadListener(const UrlHandle&, InlineDataListener*) override {}
  MessageRouter* Router() override { return nullptr; }
  uint32_t WindowId() override { return 0; }
  ScriptElementCounts* ScriptCounts() override { return nullptr; }
  // The loader below decodes UTF-8, so a meta naming it restarts nothing.
  const char* DecoderCharset() override { return "utf-8"; }
  void StopCharsetDetection() override {}
  std::string_view ForcedEncoding() override { return {}; }
  int32_t WindowType() override { return 0; }
  void SetViewportMeta(std::u16string_view) override {}
  Status SetCookie(const UrlHandle&, std::string_view) override { return STATUS_OK; }
  void DecodeStoredDataAgain() override {}
};

// Loads pages one after another; the buffers are kept between pages.
class Utf8PageLoader {
 public:
  explicit Utf8PageLoader(int chunk_characters) : chunk_(static_cast<size_t>(chunk_characters)) {
    pending_.reserve(4 * chunk_.size());
  }

  // Whether the document completed.
  bool Load(MarkupDocument* document, std::string_view bytes) {
    document->State()->SetRunScripts(false);
    decoder_.Reset();
    pending_.clear();
    const UrlHandle url;
    size_t at = 0;
    for (bool more = true; more;) {
      int consumed = 0;
      int written =
          decoder_.Convert(bytes.data() + at, static_cast<int>(bytes.size() - at), chunk_.data(),
                           static_cast<int>(chunk_.size() * sizeof(uni_char)), &consumed);
      at += static_cast<size_t>(consumed);
      more = at < bytes.size() || written > 0;
      // Once all is read, a sequence the end cut short is one replacement.
      if (!more) {
        written = decoder_.EndOfData(0, chunk_.data(),
                                     static_cast<int>(chunk_.size() * sizeof(uni_char)));
      }
      pending_.append(chunk_.data(), static_cast<size_t>(written) / sizeof(uni_char));
      const int32_t left = document->LoadData(
          url, pending_.data(), static_cast<int32_t>(pending_.size()), nullptr, more, 0);
      pending_.erase(0, pending_.size() - static_cast<size_t>(left));
    }
    return document->IsComplete();
  }

 private:
  Utf8Decoder decoder_;
  std::vector<uni_char> chunk_;
  std::u16string pending_;
};

}  // namespace doctree_testing
