// Composite MIME parts: readers that split their decoded data and feed the
// pieces to sub-parts of their own (multipart bodies, embedded messages,
// plain text with uuencoded files, TNEF attachments). A list owns its
// sub-parts, in message order. Core thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/mail/mime_body_part.h"

// Composite parts deeper than this are read as body data, since finishing
// and display recurse.
inline constexpr int MIME_MAX_NESTING = 64;

class MimePartList : public MimePartReader {
 public:
  using MimePartReader::MimePartReader;
  ~MimePartList() override;

  // Finishes the current sub-part and starts a new one from a header
  // block; a failure leaves no current part and sets the error flag.
  virtual Status BeginPart(std::string_view header_text);
  virtual Status CreatePart(int code, Own<NameValueList> headers, Own<MimePartReader>* out);
  virtual Status EndPart();

  Status OnFinished() override { return EndPart(); }
  Status WriteBody(const UrlHandle& document, CacheContent* content) override;
  Status WriteAttachmentLinks(const UrlHandle& document, CacheContent* content, bool show) override;
  bool HasDecodingError() const noexcept override;
  bool NeedsAttachmentLink() const override;
  void SetSecure(bool secure) override;
  void SetCharsetId(int id) noexcept override;

  // Feeds the current sub-part; STATUS_MISSING when there is none.
  Status FeedCurrent(const uint8_t* bytes, size_t count);
  MimePartReader* Current() const noexcept { return current_; }
  MimePartReader* FirstPart() const noexcept { return static_cast<MimePartReader*>(parts_.First()); }
  static MimePartReader* NextPart(const MimePartReader* part) noexcept {
    return static_cast<MimePartReader*>(part->Next());
  }
  int32_t PartCount() const noexcept { return parts_.Count(); }
  uint32_t State() const noexcept { return state_; }

 protected:
  // Appends a part made elsewhere and makes it current.
  void AddPart(Own<MimePartReader> part) noexcept;
  // A part of a class chosen here (not by its type): set up as a sub-part
  // of this one, initialised and appended.
  Status AddOwnPart(Own<MimePartReader> part);

  uint32_t state_ = 0;

 private:
  MimePartReader* current_ = nullptr;
  ListHead parts_;
  bool show_links_ = true;
};

// Multipart state bits.
inline constexpr uint32_t MULTI_IN_HEADERS = 1;
inline constexpr uint32_t MULTI_PREAMBLE = 2;
inline constexpr uint32_t MULTI_EPILOGUE = 4;
inline constexpr uint32_t MULTI_NO_BOUNDARY = 8;
inline constexpr uint32_t MULTI_LONG_LINE = 16;

class MimeMultiBody : public MimePartList {
 public:
  static constexpr size_t MAX_BOUNDARY = 84;
  static constexpr size_t EXAMINED_LINE = 1024;

  MimeMultiBody(MimeMessageContext* context, Own<NameValueList> headers, bool alternative) noexcept
      : MimePartList(context, std::move(headers)), alternative_(alternative) {
    state_ = MULTI_PREAMBLE | MULTI_NO_BOUNDARY;
  }

  Status ProcessHeaders() override;
  Status ConsumeDecoded(bool more) override;
  Status OnFinished() override;
  Status WriteBody(const UrlHandle& document, CacheContent* content) override;
  Status WriteAttachmentLinks(const UrlHandle& document, CacheContent* content, bool show) override;

  // False after finishing the part in error when the text cannot be kept.
  bool SetBoundary(std::string_view text);
  bool IsBoundaryLine(std::string_view line) const noexcept;
  // The sub-part a multipart/alternative shows; null for none.
  MimePartReader* ChooseAlternative() const noexcept;
  bool IsAlternative() const noexcept { return alternative_; }
  std::string_view Boundary() const noexcept { return {boundary_.CStr(), static_cast<size_t>(boundary_.Length())}; }

 private:
  // A line starting with "--" and the boundary, followed by "--".
  bool IsClosingBoundary(std::string_view line) const noexcept;
  Status FeedPending(const uint8_t* data, size_t start, size_t end);

  bool alternative_;
  ByteString boundary_;
  // Where the walk goes on and where the pending body text ends, from the
  // front of the decoded buffer.
  size_t scan_ = 0;
  size_t body_end_ = 0;
};

class MimeRelatedPart : public MimeMultiBody {
 public:
  MimeRelatedPart(MimeMessageContext* context, Own<NameValueList> headers) noexcept
      : MimeMultiBody(context, std::move(headers), false) {}

  Status ProcessHeaders() override;
  Status WriteBody(const UrlHandle& document, CacheContent* content) override;
  UrlHandle GetPartUrl() const override { return own_url_; }
  const UrlHandle& StartUrl() const noexcept { return start_url_; }
  // The part whose URL is the start URL, else the first; null for none.
  MimePartReader* Root() const noexcept;

 private:
  UrlHandle start_url_;
  UrlPin start_pin_;
  UrlHandle own_url_;
  UrlPin own_pin_;
};

namespace mail {

// "application/mime" and message/*: a header block, then its body.
class MimeMessagePart : public MimePartList {
 public:
  using MimePartList::MimePartList;
  Status ConsumeDecoded(bool more) override;
};

}  // namespace mail

// Plain text that may hold uuencoded files: text pieces and file parts.
class MimeUuText : public MimePartList {
 public:
  using MimePartList::MimePartList;
  Status ProcessHeaders() override;
  Status ConsumeDecoded(bool more) override;

 private:
  Status BeginTextPiece();
  Status BeginFilePart(std::string_view file_name);
  bool in_file_ = false;
};

// TNEF state bits.
inline constexpr uint32_t TNEF_NOT_TNEF = 1u << 0;
inline constexpr uint32_t TNEF_SIGNATURE_READ = 1u << 1;
inline constexpr uint32_t TNEF_KEY_READ = 1u << 2;
inline constexpr uint32_t TNEF_ATTACHMENT_LEVEL = 1u << 3;
inline constexpr uint32_t TNEF_LEVEL_READ = 1u << 5;
inline constexpr uint32_t TNEF_ID_READ = 1u << 6;
inline constexpr uint32_t TNEF_LENGTH_READ = 1u << 7;
inline constexpr uint32_t TNEF_IN_DATA = 1u << 8;
inline constexpr uint32_t TNEF_DATA_TO_PART = 1u << 9;
inline constexpr uint32_t TNEF_TITLE = 1u << 11;

class MimeTnefPart : public MimePartList {
 public:
  static constexpr uint32_t SIGNATURE = 0x223E9F78;
  static constexpr uint32_t ATTR_TITLE = 0x00018010;
  static constexpr uint32_t ATTR_BODY = 0x0002800C;
  static constexpr uint32_t ATTR_DATA = 0x0006800F;
  // A title longer than this is no name anyone needs.
  static constexpr size_t MAX_TITLE = 512;

  using MimePartList::MimePartList;
  Status ConsumeDecoded(bool more) override;

 private:
  // Gathers a little-endian field of size bytes; true once it is whole.
  bool TakeField(const uint8_t* data, size_t count, size_t* at, size_t size, uint32_t* value) noexcept;
  Status StartPlainPart(const uint8_t* data, size_t count);

  uint8_t field_[4] = {};
  size_t field_fill_ = 0;
  uint32_t attribute_id_ = 0;
  uint32_t attribute_length_ = 0;
  uint32_t attribute_read_ = 0;
  uint16_t checksum_ = 0;
  ByteString title_;
  bool title_whole_ = false;
};

// message/external-body: a part URL that names the outside resource; the
// part never loads it, the page shows it as a link.
class MimeExternalRef : public MimeBodyPart {
 public:
  using MimeBodyPart::MimeBodyPart;
  Status ProcessHeaders() override;

 private:
  Status BuildUrl();
};
