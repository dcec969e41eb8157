// Body parts of requests and composed messages: a header block (or, for a
// form sent as XML, an element) and a body from memory, from a URL's data,
// from another part or from sub-parts joined by a boundary. A part is
// prepared (encoding chosen, boundaries made and checked against the data,
// length known) and then read out in runs of whatever size the consumer
// offers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_string.h"
#include "core/net/mime_boundary.h"
#include "core/net/mime_header_set.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_request_body.h"

// The header block and the element form of a part, with what it says of
// the part's content. A URL takes one as its request body element.
class PostPartBase : public ListItem, public UrlBodyElement {
 public:
  PostPartBase() noexcept = default;
  ~PostPartBase() override;

  virtual int Query() const noexcept { return 0; }
  // 0 with no header block, the start tag's length in XML mode, else the
  // block's length with its closing blank line.
  virtual size_t GetHeaderLength() const noexcept;
  // The block (or start tag) only when all of it fits the room: *room then
  // loses its length and *done becomes true. Answers the position after
  // what was written.
  virtual char* WriteHeader(char* buffer, size_t* room, bool* done) noexcept;

  // Does nothing when "Content-Type" already has a value; the type kept for
  // the part is the text cut at its first space, ";", "," or TAB.
  virtual Status SetContentType(std::string_view text) noexcept;
  // Also the "charset" parameter of "Content-Type".
  virtual Status SetCharset(std::string_view charset) noexcept;
  virtual Status SetContentDisposition(std::string_view value) noexcept;
  virtual Status SetContentDispositionParameter(std::string_view name, std::string_view value, bool quote) noexcept;
  // MimeHeaderSet::ParseHeaderBlock into the part's headers.
  virtual size_t ParseHeaderBlock(const char* bytes, size_t length, bool whole_block, int exclusion_type,
                                  MimeNameTable extra, Status* status) noexcept;

  MimeHeaderSet& Headers() noexcept { return headers_; }
  const MimeHeaderSet& Headers() const noexcept { return headers_; }
  XmlElementHeader& Element() noexcept { return element_; }
  const XmlElementHeader& Element() const noexcept { return element_; }
  const ByteString& ContentType() const noexcept { return content_type_; }
  const ByteString& Charset() const noexcept { return charset_; }

  // A line end after the start tag (a Base64 body, a multipart).
  void SetElementLine(bool line) noexcept { element_line_ = line; }
  // The part has no header block (which then counts as written).
  void SetNoHeader(bool no_header) noexcept { no_header_ = no_header; }
  bool HasNoHeader() const noexcept { return no_header_; }
  // Rendered as an XML element instead of a header block.
  void SetXml(bool xml) noexcept { xml_ = xml; }
  bool IsXml() const noexcept { return xml_; }
  bool IsHeaderWritten() const noexcept { return header_written_; }

 protected:
  bool ExtraElementLine() const noexcept {
    return element_line_ && !element_.IsEmptyElement() && element_.Kind() != MIME_FIELD_ELEMENT_LINE;
  }
  void MarkHeaderWritten() noexcept { header_written_ = true; }
  // The bare type of a Content-Type value that came another way.
  Status KeepContentType(std::string_view text) noexcept;
  void ResetHeaderState() noexcept {
    header_written_ = no_header_;
    end_tag_written_ = false;
  }
  bool end_tag_written_ = false;

 private:
  MimeHeaderSet headers_;
  XmlElementHeader element_;
  bool header_written_ = false;
  bool no_header_ = false;
  bool xml_ = false;
  bool element_line_ = false;
  ByteString content_type_;
  ByteString charset_;
};

// Transfer encodings.
inline constexpr int POST_ENCODING_NONE = 0;
inline constexpr int POST_ENCODING_CHOOSE = 1;
inline constexpr int POST_ENCODING_QUOTED_PRINTABLE = 2;
inline constexpr int POST_ENCODING_BASE64 = 3;
inline constexpr int POST_ENCODING_ISO2022JP = 4;
inline constexpr int POST_ENCODING_BINARY = 6;

// Modes of PrepareMessage: an HTTP request body, a composed mail message,
// a saved page archive. Any mode but the first makes a MIME message.
inline constexpr int POST_MODE_HTTP = 0;
inline constexpr int POST_MODE_MAIL = 2;
inline constexpr int POST_MODE_ARCHIVE = 3;

// Bodies from this size on are read through a larger buffer.
inline constexpr uint64_t POST_LARGE_BODY = 1000000;
inline constexpr size_t POST_LARGE_BUFFER = 131072;

// A part with a body: the header block, then the body through its transfer
// encoding, then (as XML) the end tag.
class PostPart : public PostPartBase {
 public:
  PostPart() noexcept = default;
  ~PostPart() override;

  // The header length (with the end tag as XML) and the encoded body's.
  virtual uint64_t GetTotalLength() const noexcept;
  // Writes what fits into the room and lowers *room by it; *done once the
  // whole part is written. The header block goes only whole, and an encoder
  // writes only with 7 bytes of room: a room of at least the larger of the
  // header length + 3 and 7 (with a multipart's, the longest of its parts'
  // plus its delimiters) always makes progress. Answers the position after
  // the written bytes.
  virtual char* Read(char* buffer, size_t* room, bool* done) noexcept;
  // The same, answering the bytes written.
  size_t ReadLength(char* buffer, size_t length, bool* done) noexcept;

  // Chooses the encoding, checks that the list's boundary is not in the
  // data (STATUS_BOUNDARY_IN_DATA) and fixes the length; *result gets the
  // header length + 1.
  virtual Status Prepare(MimeBoundaryList* boundaries, int mode, size_t* result) noexcept;
  // Prepares the part as a whole message with fresh boundaries, again with
  // others while one occurs in the data. The boundaries live with the part.
  Status PrepareMessage(int mode, size_t* result) noexcept;
  // Ready to be read again from its start.
  virtual void Reset() noexcept;
  // Frees (wiped) the work buffer.
  virtual void ReleaseBuffers() noexcept;

  // The body's own bytes before the transfer encoding.
  virtual size_t ReadRaw(char* buffer, size_t length, bool* more) noexcept = 0;
  virtual uint64_t GetRawLength() const noexcept = 0;
  virtual void RewindRaw() noexcept = 0;
  virtual bool IsBodyLengthKnown() const noexcept { return true; }

  // Sets the encoding and makes empty fields for the names (null-ended, or
  // null) in their order, which fixes the order of the header lines.
  Status SetTransferEncoding(int encoding, const char* const* header_names) noexcept;
  int TransferEncoding() const noexcept { return encoding_; }
  size_t PreferredBufferSize() const noexcept { return preferred_size_; }
  void RaisePreferredBufferSize(size_t size) noexcept {
    if (size > preferred_size_) preferred_size_ = size;
  }
  PostPart* NextPart() const noexcept { return static_cast<PostPart*>(Next()); }

 private:
  Status EnsureWorkBuffer(uint64_t raw_length) noexcept;
  Status ScanForBoundary(const MimeBoundary& boundary) noexcept;
  char* ReadEncoded(char* out, size_t* room) noexcept;
  // The encoded body's length, found by encoding it once.
  uint64_t CountEncoded() noexcept;
  // One run of the encoder over the work buffer; answers the bytes written.
  size_t EncodeQuotedPrintable(char* out, size_t room) noexcept;
  size_t EncodeBase64(char* out, size_t room) noexcept;
  void FreeWorkBuffer() noexcept;

  Own<char[]> work_;
  size_t work_filled_ = 0;
  size_t work_consumed_ = 0;
  size_t work_capacity_ = 0;
  bool input_finished_ = false;
  size_t preferred_size_ = 0;
  int encoding_ = POST_ENCODING_CHOOSE;
  uint64_t encoded_length_ = 0;
  int column_ = 0;
  Own<MimeBoundaryList> boundaries_;
};

// Buffer modes of PostBufferPart::SetData.
inline constexpr int POST_DATA_TAKE = 0;    // a MakeOwnArray<char> buffer, taken
inline constexpr int POST_DATA_COPY = 1;
inline constexpr int POST_DATA_BORROW = 2;  // the caller keeps it alive
inline constexpr int POST_DATA_HEADERS = 3;  // a header block first, then the body; copied

// A body from memory; a buffer it owns is wiped before it is freed.
class PostBufferPart : public PostPart {
 public:
  ~PostBufferPart() override;

  // A block of bytes for POST_DATA_HEADERS that holds no complete header
  // block (or a byte no header may hold) is all body. Empty texts and null
  // names set nothing.
  Status SetData(const char* bytes, size_t length, int mode, std::string_view content_type, std::string_view charset,
                 int encoding, const char* const* header_names) noexcept;

  size_t ReadRaw(char* buffer, size_t length, bool* more) noexcept override;
  uint64_t GetRawLength() const noexcept override { return length_; }
  void RewindRaw() noexcept override { position_ = 0; }

 private:
  void FreeData() noexcept;

  const char* data_ = nullptr;
  size_t length_ = 0;
  size_t position_ = 0;
  bool owned_ = false;
};

class PostStringPart : public PostBufferPart {
 public:
  // A copy of the text.
  Status SetText(std::string_view text, std::string_view content_type, std::string_view charset, int encoding,
                 const char* const* header_names) noexcept;
};

// Another part as the body: its body with its headers merged into this
// part's block, or its whole text (headers and body).
class PostEmbeddedPart : public PostPart {
 public:
  ~PostEmbeddedPart() override;

  // Content type "application/mime" for a whole text when none is given.
  Status Init(PostPart* inner, bool owned, bool whole_text, std::string_view content_type, int encoding,
              const char* const* header_names) noexcept;
  // The inner part is prepared first unless this is cleared.
  void SetPrepareInner(bool prepare) noexcept { prepare_inner_ = prepare; }

  size_t GetHeaderLength() const noexcept override;
  char* WriteHeader(char* buffer, size_t* room, bool* done) noexcept override;
  Status Prepare(MimeBoundaryList* boundaries, int mode, size_t* result) noexcept override;
  void Reset() noexcept override;
  size_t ReadRaw(char* buffer, size_t length, bool* more) noexcept override;
  uint64_t GetRawLength() const noexcept override;
  void RewindRaw() noexcept override;
  // The whole text of a part was checked when that part was prepared.
  bool IsBodyLengthKnown() const noexcept override;

  PostPart* Inner() const noexcept { return inner_; }

 private:
  bool Merges() const noexcept {
    return inner_ && !whole_text_ && !IsXml() && !HasNoHeader() && !inner_->IsXml() && !inner_->HasNoHeader();
  }

  PostPart* inner_ = nullptr;
  bool owned_ = false;
  bool whole_text_ = false;
  bool prepare_inner_ = true;
};

// Sub-parts (owned) joined by a boundary of their own: "--" boundary CR LF
// before the first, CR LF "--" boundary CR LF between, CR LF "--" boundary
// "--" CR LF at the end. As XML there are no delimiters.
class PostMultipart : public PostPart {
 public:
  ~PostMultipart() override;

  // "multipart/mixed" when the text is empty.
  Status SetContentType(std::string_view text) noexcept override;
  Status SetMultipartType(std::string_view text, const char* const* header_names) noexcept;
  // Takes the part (made with MakeOwn) on STATUS_OK.
  Status AddPart(Own<PostPart>&& part) noexcept;
  // Moves the other's sub-parts to the end of this one's.
  void AddPartsFrom(PostMultipart* other) noexcept;
  PostPart* FirstPart() const noexcept { return static_cast<PostPart*>(parts_.First()); }
  int32_t PartCount() const noexcept { return parts_.Count(); }
  const MimeBoundary* Boundary() const noexcept { return boundary_; }

  Status Prepare(MimeBoundaryList* boundaries, int mode, size_t* result) noexcept override;
  void Reset() noexcept override;
  void ReleaseBuffers() noexcept override;
  size_t ReadRaw(char* buffer, size_t length, bool* more) noexcept override;
  uint64_t GetRawLength() const noexcept override;
  void RewindRaw() noexcept override;
  bool IsBodyLengthKnown() const noexcept override { return false; }

 private:
  ListHead parts_;
  MimeBoundary* boundary_ = nullptr;  // the list's
  PostPart* current_ = nullptr;
  bool opened_ = false;
  bool current_started_ = false;
  bool closed_ = false;
};

// The loaded data of a URL (an upload's file), read through a reader made
// when the body is read.
class PostUrlPart : public PostPart {
 public:
  ~PostUrlPart() override;

  // The type is the URL's MIME type, else the one the file name's
  // extension gives, else "application/octet-stream"; the disposition
  // "attachment" when none is given; a form field name becomes its quoted
  // "name".
  Status Init(const UrlHandle& url, std::u16string_view display_name, std::string_view disposition,
              std::string_view field_name, std::string_view charset, int encoding,
              const char* const* header_names) noexcept;
  Status InitWithName(const UrlHandle& url, std::u16string_view display_name, std::string_view charset, int encoding,
                      const char* const* header_names) noexcept;
  // The address as a user would type it (a path is a file), made a URL.
  // STATUS_BAD_FORMAT for text that names no address.
  Status InitFromTypedName(std::u16string_view typed, std::u16string_view display_name, std::string_view disposition,
                           std::string_view field_name, std::string_view charset, int encoding,
                           const char* const* header_names) noexcept;
  // A URL whose data starts with the part's own header block: the block
  // becomes the part's headers and the rest its body.
  Status InitFromStoredPart(const UrlHandle& url, std::string_view charset, int encoding,
                            const char* const* header_names) noexcept;
  Status InitFromStoredTypedName(std::u16string_view typed, std::string_view charset, int encoding,
                                 const char* const* header_names) noexcept;

  Status Prepare(MimeBoundaryList* boundaries, int mode, size_t* result) noexcept override;
  size_t ReadRaw(char* buffer, size_t length, bool* more) noexcept override;
  uint64_t GetRawLength() const noexcept override;
  void RewindRaw() noexcept override;

  const UrlHandle& Url() const noexcept { return url_; }

 private:
  Status FileName(UniString* out) const noexcept;
  Status SetUrl(const UrlHandle& url) noexcept;
  Status TakeStoredHeaders() noexcept;

  UrlHandle url_;
  UrlPin pin_;
  Own<UrlReader> reader_;
  UniString display_name_;
  ByteString name_charset_;
  bool reader_done_ = false;
  bool names_added_ = false;
  uint64_t body_offset_ = 0;  // bytes of a stored header block before the body
  uint64_t to_skip_ = 0;
};

// The type of a file name's extension, from the documents layer's handler
// list; null: none known.
using PostFileTypeHook = const char* (*)(std::u16string_view extension);
void SetPostFileTypeHook(PostFileTypeHook hook) noexcept;
