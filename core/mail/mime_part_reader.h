// MimePartReader: one part of a stored MIME message. It takes the part's
// bytes as they arrive, undoes the Content-Transfer-Encoding and hands the
// decoded data to its class, which turns it into a URL of its own (a part
// URL) or splits it into sub-parts. Core thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/records/byte_array.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_string.h"
#include "core/url/headers/name_value_list.h"
#include "core/url/resource/url_handle.h"

class CacheContent;
class UrlService;

// Reader flag bits.
inline constexpr uint32_t MIME_HEADERS_PROCESSED = 1u << 0;
inline constexpr uint32_t MIME_FINISHED = 1u << 1;
inline constexpr uint32_t MIME_DECODING_ERROR = 1u << 2;
inline constexpr uint32_t MIME_IN_UUENCODE = 1u << 3;
inline constexpr uint32_t MIME_UUENCODE_ENDED = 1u << 4;
inline constexpr uint32_t MIME_SHOW_HEADERS = 1u << 5;
inline constexpr uint32_t MIME_HEADERS_WRITTEN = 1u << 6;
inline constexpr uint32_t MIME_DISPLAYED = 1u << 7;
inline constexpr uint32_t MIME_SECURE = 1u << 8;
inline constexpr uint32_t MIME_HAS_CONTENT_LOCATION = 1u << 9;

// Transfer encodings.
inline constexpr int MIME_TE_NONE = 1;
inline constexpr int MIME_TE_7BIT = 2;
inline constexpr int MIME_TE_8BIT = 3;
inline constexpr int MIME_TE_BINARY = 4;
inline constexpr int MIME_TE_QUOTED_PRINTABLE = 5;
inline constexpr int MIME_TE_BASE64 = 6;
inline constexpr int MIME_TE_UUENCODE = 7;

// The "charset" word of the parameter keyword table.
inline constexpr int32_t MIME_WORD_CHARSET = 6;

// MIME type codes (MimeTypeCodeOf).
inline constexpr int MIME_CODE_OTHER = 0;
inline constexpr int MIME_CODE_ALTERNATIVE = 1;
inline constexpr int MIME_CODE_MULTIPART = 2;
inline constexpr int MIME_CODE_APPLICATION_MIME = 3;
inline constexpr int MIME_CODE_TEXT_PLAIN = 4;
inline constexpr int MIME_CODE_TEXT_HTML = 5;
inline constexpr int MIME_CODE_JAVASCRIPT = 6;
inline constexpr int MIME_CODE_CSS = 7;
inline constexpr int MIME_CODE_TEXT = 8;
inline constexpr int MIME_CODE_AUDIO = 9;
inline constexpr int MIME_CODE_VIDEO = 10;
inline constexpr int MIME_CODE_IMAGE = 11;
inline constexpr int MIME_CODE_EXTERNAL_BODY = 12;
inline constexpr int MIME_CODE_MESSAGE = 13;
inline constexpr int MIME_CODE_OCTET_STREAM = 14;
inline constexpr int MIME_CODE_XML = 15;
inline constexpr int MIME_CODE_GIF = 16;
inline constexpr int MIME_CODE_JPEG = 17;
inline constexpr int MIME_CODE_PNG = 18;
inline constexpr int MIME_CODE_BMP = 19;
inline constexpr int MIME_CODE_TNEF = 20;
inline constexpr int MIME_CODE_RELATED = 25;
inline constexpr int MIME_CODE_SVG = 32;

// The code of a MIME type: an exact match without case, else a prefix
// match, else MIME_CODE_OTHER.
int MimeTypeCodeOf(std::string_view mime_type) noexcept;

// Everything up to the last '/', '\' or ':' goes, then every trailing dot.
std::u16string_view SanitizeFileName(std::u16string_view name) noexcept;

// The next line at or after start: true with *next_start after its line end
// (CR, LF or CR LF) and *line_length without it. At the end of the data
// without a line end the answer is accept_end, with *next_start = end and
// the rest as the line. A CR that is the last byte ends a line only with
// accept_end, since its LF may follow in the next piece.
bool FindLineEnd(const uint8_t* data, size_t start, size_t end, size_t* next_start, size_t* line_length,
                 bool accept_end) noexcept;

// The file name of a "begin %*3o %255[^\r\n]" line (scanf rules: white space
// matches any run, the mode is one to three octal digits after an optional
// sign, the name one to 255 bytes up to CR or LF); false when the line does
// not match.
bool MatchUuencodeBegin(std::string_view line, std::string_view* name) noexcept;

// What every part of one message shares: where part URLs are made, the
// settings the parts read, the attachment counter's users and the scratch
// area of the transfer decoders. It outlives the message's readers.
class MimeMessageContext {
 public:
  explicit MimeMessageContext(UrlService* service) noexcept : service_(service) {}
  MimeMessageContext(const MimeMessageContext&) = delete;
  MimeMessageContext& operator=(const MimeMessageContext&) = delete;
  ~MimeMessageContext();

  UrlService* Service() const noexcept { return service_; }
  // The "Force Encoding" preference; empty for none.
  const ByteString& ForcedCharset() const noexcept { return forced_charset_; }
  Status SetForcedCharset(std::string_view charset) { return forced_charset_.Set(charset.data(), charset.size()); }

  // The aliases (a Content-Location or a file name resolved against the
  // part's base) of this message's part URLs. Shared records are never
  // given an alias attribute: the message's own documents ask here, and
  // the map goes with the message.
  Status AddAlias(const UrlHandle& alias, const UrlHandle& part);
  UrlHandle FindAlias(const UrlHandle& alias) const;
  int32_t AliasCount() const noexcept { return alias_count_; }

  // The display's settings: the "MIME Style File" path, the folder that
  // holds the attachment icon, and the translated texts.
  using StringLookup = Status (*)(int32_t id, UniString* out);
  const UniString& StyleFile() const noexcept { return style_file_; }
  Status SetStyleFile(std::u16string_view path) { return style_file_.Set(path.data(), static_cast<int>(path.size())); }
  const UniString& IconFolder() const noexcept { return icon_folder_; }
  Status SetIconFolder(std::u16string_view path) { return icon_folder_.Set(path.data(), static_cast<int>(path.size())); }
  void SetStringLookup(StringLookup lookup) noexcept { lookup_ = lookup; }
  // Empty when there is no lookup or no text.
  Status GetString(int32_t id, UniString* out) const;

  // The transfer decoders' output area.
  static constexpr size_t SCRATCH_SIZE = 8192;
  uint8_t* Scratch() noexcept { return scratch_; }

 private:
  struct Alias : ListItem {
    UrlHandle alias;
    UrlHandle part;
  };

  UrlService* service_;
  ByteString forced_charset_;
  UniString style_file_;
  UniString icon_folder_;
  StringLookup lookup_ = nullptr;
  ListHead aliases_;
  int32_t alias_count_ = 0;
  uint8_t scratch_[SCRATCH_SIZE];
};

// What a new part inherits; the top level takes it from the message URL.
struct MimePartSettings {
  int part_url_type = 15;
  int storage_kind = 1;
  bool secure = false;
  bool prefer_plain_text = true;
};

class MimePartReader : public ListItem {
 public:
  MimePartReader(MimeMessageContext* context, Own<NameValueList> headers) noexcept;
  ~MimePartReader() override;

  // A file name found in the data (a uuencode "begin" line).
  virtual Status SetFileName(std::string_view name);
  virtual Status ProcessHeaders();
  // The display of the part (written by the display layer).
  virtual Status WriteBody(const UrlHandle& document, CacheContent* content);
  virtual Status WriteAttachmentLinks(const UrlHandle& document, CacheContent* content, bool show);
  // Takes what the decoded buffer holds; more: further data will come.
  virtual Status ConsumeDecoded(bool more);
  virtual Status OnFinished();
  virtual Status Init() { return ProcessHeaders(); }
  virtual bool HasDecodingError() const noexcept { return (flags_ & MIME_DECODING_ERROR) != 0; }
  virtual bool NeedsAttachmentLink() const { return false; }
  virtual UrlHandle GetPartUrl() const { return UrlHandle(); }
  virtual void SetSecure(bool secure);
  // The part's charset as a registry id (0: none); the reader holds a
  // reference to it.
  virtual void SetCharsetId(int id) noexcept;
  virtual void ShowInline() noexcept {}

  // Writes the part's share of the page into the document URL: the page
  // start and header document once, the body when it is ready, and for the
  // top-level part the links and the page end once it is finished.
  Status Display(const UrlHandle& document, CacheContent* content);

  // Appends the bytes and decodes what can be; ignored once finished. A
  // failure finishes the part in error.
  Status Feed(const uint8_t* bytes, size_t count);
  // Decodes the rest, delivers it and finishes; once.
  Status Finish();
  // Undoes the transfer encoding of the raw buffer into the decoded one and
  // delivers it; final: no more data will come.
  Status TransferDecode(bool final);

  uint32_t Flags() const noexcept { return flags_; }
  bool IsFinished() const noexcept { return (flags_ & MIME_FINISHED) != 0; }
  void SetFlag(uint32_t bit) noexcept { flags_ |= bit; }
  void SetError() noexcept { flags_ |= MIME_DECODING_ERROR; }
  int TransferEncoding() const noexcept { return transfer_encoding_; }
  int MimeCode() const noexcept { return mime_code_; }
  const NameValueList& Headers() const noexcept { return *headers_; }
  // The Content-Type item; null when the part has none.
  const NameValueItem* ContentType() const noexcept { return content_type_; }
  const ByteString& HeaderCharset() const noexcept { return header_charset_; }
  int CharsetId() const noexcept { return charset_id_; }
  // The charset the part's data is in: its id's name, else (without a
  // charset registry) the Content-Type's charset parameter; empty for none.
  std::string_view PartCharset() const noexcept;
  const UrlHandle& ContentLocation() const noexcept { return content_location_; }
  const UrlHandle& BaseUrl() const noexcept { return base_url_; }
  const MimePartSettings& Settings() const noexcept { return settings_; }
  MimeMessageContext* Context() const noexcept { return context_; }
  MimePartReader* Parent() const noexcept { return parent_; }
  const UrlHandle& MessageUrl() const noexcept { return message_; }

  // Set by the maker before Init.
  void Adopt(MimePartReader* parent, const MimePartSettings& settings, const UrlHandle& message) noexcept;
  void SetBaseUrl(const UrlHandle& base) noexcept { base_url_ = base; }

 protected:
  // The decoded-chunk hook, then ConsumeDecoded; a failure sets the error
  // flag.
  Status DeliverDecoded(bool more);
  ByteArray& Decoded() noexcept { return decoded_; }
  void SetMimeCode(int code) noexcept { mime_code_ = code; }
  // The first word (the MIME type) of the Content-Type; empty for none.
  std::string_view ContentTypeWord() const noexcept;
  // A parameter of the Content-Type (NV_TABLE_PARAMETER_WORDS id), or null.
  const NameValueItem* ContentTypeParameter(int32_t keyword) const noexcept;

 private:
  Status WritePageStart(const UrlHandle& document);
  Status WriteHeaderDocument(const UrlHandle& document, CacheContent* content);
  Status WriteHeaderFields(const UrlHandle& headers);
  Status WritePageEnd(const UrlHandle& document, CacheContent* content);
  Status ProcessContentType();
  void ProcessTransferEncoding() noexcept;
  Status ProcessContentLocation();
  // Each answers the raw bytes it used.
  Status DecodeQuotedPrintable(bool final, size_t* used);
  Status DecodeBase64(bool final, size_t* used);
  Status DecodeUuencode(bool final, size_t* used);
  Status FlushScratch(size_t* fill);
  Status PutScratch(size_t* fill, uint8_t byte, size_t limit);

  MimeMessageContext* context_;
  MimePartReader* parent_ = nullptr;
  uint32_t flags_ = 0;
  Own<NameValueList> headers_;
  const NameValueItem* content_type_ = nullptr;
  Own<NameValueList> content_type_words_;
  int transfer_encoding_ = MIME_TE_NONE;
  int mime_code_ = MIME_CODE_TEXT_PLAIN;
  MimePartSettings settings_;
  ByteString header_charset_;
  int charset_id_ = 0;
  UrlHandle message_;
  ByteArray raw_;
  ByteArray decoded_;
  UrlHandle content_location_;
  UrlHandle base_url_;
  bool page_closed_ = false;
};
