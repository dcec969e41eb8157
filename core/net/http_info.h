// The HTTP exchange of one URL as its resource keeps it: the request's
// method, body and script-set headers, the response's status, validators,
// redirect, refresh and headers, its Link headers and a pending challenge.
// Everyone reaches it through the URL's numbered attributes.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_string.h"
#include "core/net/http_transaction.h"
#include "core/url/headers/name_value_list.h"
#include "core/url/resource/url_attribute_record.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_request_body.h"

class MimeHeaderSet;
class PostPartBase;
class UrlHost;
class UrlRecord;

// The argument of pointer attribute 18: a request header a script adds.
struct UrlRequestHeader {
  std::string_view name;
  std::string_view value;
};

// Longest "Location" value kept (narrow 50); a longer one empties it.
inline constexpr size_t HTTP_MAX_LOCATION = 4096;

// One "Link" header: its value as received, the target between "<" and ">"
// and the parameters after it.
class HttpLinkRecord : public ListItem {
 public:
  HttpLinkRecord() noexcept : parameters_(NV_TABLE_PARAMETER_WORDS) {}

  // STATUS_OK, STATUS_NO_MEMORY (the record is then empty).
  Status SetFromText(std::string_view value) noexcept;
  // The copy the cache keeps: the three parts as they were stored.
  Status SetFromStored(std::string_view value, std::string_view target, const NameValueList& parameters) noexcept;

  const ByteString& Value() const noexcept { return value_; }
  const ByteString& Target() const noexcept { return target_; }
  const NameValueList& Parameters() const noexcept { return parameters_; }
  HttpLinkRecord* NextLink() const noexcept { return static_cast<HttpLinkRecord*>(Next()); }

 private:
  void Clear() noexcept;

  ByteString value_;
  ByteString target_;
  NameValueList parameters_;
};

// The URL service's record of one port of a server, which keeps the
// credentials given for it. Counted by its holders.
class HttpAuthPortRecord {
 public:
  virtual ~HttpAuthPortRecord() = default;
  virtual void AddRef() noexcept = 0;
  // Never below zero.
  virtual void Release() noexcept = 0;
};

// A challenge waiting for credentials: the server's host and port records
// (counted), two words of its server entry, and the challenge's parameters.
class HttpAuthChallenge {
 public:
  HttpAuthChallenge() noexcept = default;
  HttpAuthChallenge(const HttpAuthChallenge&) = delete;
  HttpAuthChallenge& operator=(const HttpAuthChallenge&) = delete;
  ~HttpAuthChallenge() { Release(); }

  // Holds both records (either may be null), letting go of earlier ones.
  void SetServer(UrlHost* host, HttpAuthPortRecord* port, uint16_t first_word, uint16_t second_word) noexcept;
  // The parameter list (the authentication variant), made when missing;
  // null when memory runs out.
  NameValueList* EnsureParameters() noexcept;
  // Lowers both counts and deletes the parameters.
  void Release() noexcept;

  UrlHost* Host() const noexcept { return host_; }
  HttpAuthPortRecord* Port() const noexcept { return port_; }
  uint16_t FirstWord() const noexcept { return first_word_; }
  uint16_t SecondWord() const noexcept { return second_word_; }
  NameValueList* Parameters() const noexcept { return parameters_.get(); }

 private:
  UrlHost* host_ = nullptr;
  HttpAuthPortRecord* port_ = nullptr;
  uint16_t first_word_ = 0;
  uint16_t second_word_ = 0;
  Own<NameValueList> parameters_;
};

// Flag word bits besides the attribute flags: the request method and the
// authentication states (0 none, 1 challenged, 2 credentials sent).
inline constexpr uint32_t HTTP_INFO_METHOD_MASK = 0xf;
inline constexpr int HTTP_INFO_SERVER_AUTH_SHIFT = 6;
inline constexpr int HTTP_INFO_PROXY_AUTH_SHIFT = 8;
inline constexpr uint32_t HTTP_INFO_REDIRECT_SUPPRESSED = 1u << 18;
// Bits 4, 5, 10 to 12 and 17 belong to the loader and the request.
inline constexpr uint32_t HTTP_INFO_LOADER_BITS = (1u << 4) | (1u << 5) | (7u << 10) | (1u << 17);

class UrlHttpInfo final : public UrlAttributeRecord, public UrlRequestBodyHolder {
 public:
  // The record is the URL's (not owned: it owns the resource that owns
  // this); names are resolved against it.
  explicit UrlHttpInfo(UrlRecord* record) noexcept;
  ~UrlHttpInfo() override;

  UrlHandle GetUrlAttribute(int id) const override;
  void GetOtherAttribute(int id, uintptr_t* word) const override;
  const UniString* GetUniStringAttribute(int id) const override;
  const ByteString* GetStringAttribute(int id) const override;
  int32_t GetIntAttribute(int id) const override;
  Status CopyUniStringAttribute(int id, UniString* out) const override;
  // For 55 *out holds the header name on entry.
  Status CopyStringAttribute(int id, ByteString* out) const override;

  Status SetIntAttribute(int id, int32_t value) override;
  Status SetUrlAttribute(int id, const UrlHandle& url) override;
  Status SetOtherAttribute(int id, uintptr_t word) override;
  Status SetUniStringAttribute(int id, std::u16string_view text) override;
  Status SetStringAttribute(int id, std::string_view text) override;

  // A script's request header, refused silently as the script rules say;
  // STATUS_NO_MEMORY only when it was accepted and could not be stored.
  Status AddRequestHeader(std::string_view name, std::string_view value) noexcept;
  // Null until the first header is added.
  MimeHeaderSet* RequestHeaders() const noexcept { return request_headers_.get(); }

  // The request body: plain text (wiped when replaced or freed) or a body
  // element, never both.
  Status SetBodyText(std::string_view text) noexcept;
  const ByteString& BodyText() const noexcept { return body_text_; }
  void SetBodyElement(Own<PostPartBase> element) noexcept;
  PostPartBase* BodyElement() const noexcept { return body_element_.get(); }
  Own<PostPartBase> TakeBodyElement() noexcept { return std::move(body_element_); }

  // A body given through the URL is one to send with the next request; the
  // loader clears the mark once the request carries it. An element that is
  // no request body part of this layer is refused (and deleted).
  Status SetRequestBody(std::string_view body, bool new_data, bool includes_headers) override;
  Status SetRequestBodyElement(Own<UrlBodyElement> element, bool new_data) override;
  bool ResendBody() const noexcept { return resend_body_; }
  void ClearResendBody() noexcept { resend_body_ = false; }
  // The body text starts with header lines of its own.
  bool BodyIncludesHeaders() const noexcept { return body_includes_headers_; }

  // The response headers as received (parsed with the header-name table).
  void SetResponseHeaders(Own<NameValueList> headers) noexcept { response_headers_ = std::move(headers); }
  NameValueList* ResponseHeaders() const noexcept { return response_headers_.get(); }

  // One record per "Link" header, in order.
  Status AddLink(std::string_view value) noexcept;
  HttpLinkRecord* FirstLink() const noexcept { return static_cast<HttpLinkRecord*>(links_.First()); }
  void DropLinks() noexcept { links_.DeleteAll(); }

  // False, leaving none, when memory runs out.
  bool EnsureAuthChallenge() noexcept;
  HttpAuthChallenge* AuthChallenge() const noexcept { return challenge_.get(); }

  uint32_t Flags() const noexcept { return flags_; }
  void SetFlags(uint32_t bits, bool on) noexcept { flags_ = on ? flags_ | bits : flags_ & ~bits; }
  int ServerAuthState() const noexcept { return static_cast<int>(flags_ >> HTTP_INFO_SERVER_AUTH_SHIFT) & 3; }
  int ProxyAuthState() const noexcept { return static_cast<int>(flags_ >> HTTP_INFO_PROXY_AUTH_SHIFT) & 3; }
  void SetServerAuthState(int state) noexcept;
  void SetProxyAuthState(int state) noexcept;

  // The loader's own wide text.
  UniString& LoaderText() noexcept { return loader_text_; }

 private:
  ByteString* Text(int id) noexcept;
  const ByteString* Text(int id) const noexcept;
  UrlHandle OwnUrl() const noexcept;
  UrlHandle RedirectTarget() const;
  UrlHandle ContentLocation() const;
  Status BuildHeaderBlock(ByteString* out) const;
  void RegroupResponseHeaders() const noexcept;
  Status FindResponseHeader(ByteString* name_and_out) const;

  UrlRecord* record_;
  uint32_t flags_;
  UniString loader_text_;
  ByteString body_type_;
  ByteString body_text_;  // may hold passwords: wiped before it goes
  Own<PostPartBase> body_element_;
  bool resend_body_ = false;
  bool body_includes_headers_ = false;
  uint32_t range_start_ = 0;
  UrlHandle referrer_;
  bool self_referrer_ = false;
  int16_t redirect_count_ = 0;
  Own<MimeHeaderSet> request_headers_;
  ByteString date_;
  uintptr_t expiry_ = 0;
  int32_t corrected_age_ = 0;
  ByteString last_modified_;
  ByteString content_encoding_;
  ByteString etag_;
  // The target is resolved from the location text on first read.
  mutable Own<UrlHandle> redirect_target_;
  mutable ByteString redirect_text_;
  ByteString location_;
  mutable ByteString content_location_;
  ByteString language_;
  ByteString reason_;
  ByteString refresh_url_;
  ByteString first_token_;
  int16_t refresh_delay_ = -1;
  uint16_t status_ = 0;
  UniString file_name_;
  // Mutable: reading the header block regroups the list.
  mutable Own<NameValueList> response_headers_;
  UrlPin pinned_;
  ListHead links_;
  Own<HttpAuthChallenge> challenge_;
  // What computed texts read as through the pointer getters.
  mutable ByteString redirect_name_;
  mutable ByteString header_block_;
};

// The fields of a mailto: URL: subject, body and a third text, and the
// mail's body element (pointer 23), deleted with the record.
class UrlMailtoInfo final : public UrlAttributeRecord {
 public:
  UrlMailtoInfo() noexcept;
  ~UrlMailtoInfo() override;

  void GetOtherAttribute(int id, uintptr_t* word) const override;
  const ByteString* GetStringAttribute(int id) const override;
  Status CopyStringAttribute(int id, ByteString* out) const override;
  // Pointer 23 takes ownership of a PostPartBase made with MakeOwn.
  Status SetOtherAttribute(int id, uintptr_t word) override;
  Status SetStringAttribute(int id, std::string_view text) override;

 private:
  ByteString* Text(int id) noexcept;
  const ByteString* Text(int id) const noexcept;

  ByteString subject_;
  ByteString body_;
  ByteString third_;
  Own<PostPartBase> body_element_;
};

// The factory the URL resource makes its HTTP information with.
Own<UrlAttributeRecord> MakeUrlHttpInfo(UrlRecord* record);
