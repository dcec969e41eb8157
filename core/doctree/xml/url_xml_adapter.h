// The URL layer's handles, readers and resolution as the XML reader sees
// them: a counted record over a UrlHandle, a reader that hands on a URL
// reader's decoded text, and a service that resolves names through the URL
// module's facade.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/strings/uni_string.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_reader.h"
#include "core/xml/xml_url.h"

class UrlXmlRecord final : public XmlUrlRecord {
 public:
  // An empty handle makes an empty value. STATUS_NO_MEMORY leaves *out
  // empty.
  static Status Wrap(const UrlHandle& url, XmlUrl* out) noexcept;
  // The handle under a value this adapter made; null for any other value.
  static const UrlHandle* HandleOf(const XmlUrl& url) noexcept;

  std::u16string_view Text() const noexcept override;
  MessageParam Id() const noexcept override;
  XmlUrlType Type() const noexcept override;
  bool GetOrigin(XmlUrlOrigin* origin) const noexcept override;
  XmlUrlLoadState LoadState() const noexcept override;
  bool HasData() const noexcept override;
  int32_t HttpStatus() const noexcept override;
  bool HasEmptyContent() const noexcept override;
  XmlUrl RedirectTarget() const noexcept override;
  Status MarkContentXml() noexcept override;
  int32_t LoadDocument(MessageRouter* router, const XmlUrl& referrer) noexcept override;
  Status GetReader(MessageRouter* router, Own<XmlUrlReader>* reader) noexcept override;
  Status PinData(Own<XmlUrlDataPin>* pin) noexcept override;

  const UrlHandle& Handle() const noexcept { return url_; }

 private:
  explicit UrlXmlRecord(const UrlHandle& url) noexcept : url_(url) {}
  ~UrlXmlRecord() override = default;
  Status Describe() noexcept;

  UrlHandle url_;
  UniString text_;
  UniString scheme_;
  UniString host_;
  int32_t port_ = 0;
  bool has_origin_ = false;
};

// Reads a URL's data decoded to UTF-16 by the URL layer's charset stage,
// which has already weighed the transport's charset, a byte-order mark and
// the XML declaration.
class UrlXmlReader final : public XmlUrlReader {
 public:
  UrlXmlReader(const UrlHandle& url, MessageRouter* router, Own<UrlReader> reader) noexcept
      : url_(url), router_(router), reader_(std::move(reader)) {}

  int32_t FetchMore(bool* more) override;
  const uni_char* Data() const noexcept override;
  void Discard(int32_t characters) noexcept override;
  bool IsFinished() const noexcept override;
  const char* Charset() const noexcept override;
  bool CharsetSettled() const noexcept override { return true; }
  bool DecodeAgain(const char* charset) noexcept override;

 private:
  UrlHandle url_;
  MessageRouter* router_;
  Own<UrlReader> reader_;
  // A reader over the same data under another charset, taken at the next
  // fetch.
  Own<UrlReader> again_;
};

class UrlXmlService final : public XmlUrlService {
 public:
  // The text against the base (empty: the text alone); an unusable name
  // gives an empty result.
  Status Resolve(const XmlUrl& base, std::u16string_view text, XmlUrl* result) noexcept override;
};
