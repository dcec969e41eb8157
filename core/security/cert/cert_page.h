// One certificate written into a URL's data for the user to read: as a
// block of the system's own markup for the security pages, or as plain
// text for the dialogs' text fields. Every text taken from the certificate
// or the language file is escaped in the markup form.
#pragma once

#include <openssl/types.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/records/byte_array_record.h"
#include "core/url/pages/generated_page.h"

class PortLocale;

// Kinds of output.
inline constexpr int CERT_PAGE_MARKUP = 0;         // caption, subject, issuer and details
inline constexpr int CERT_PAGE_TEXT = 5;           // subject, issuer and details, each labelled
inline constexpr int CERT_PAGE_SUBJECT = 6;        // the subject's name lines
inline constexpr int CERT_PAGE_ISSUER = 7;         // the issuer's name lines
inline constexpr int CERT_PAGE_DETAILS = 8;        // the details
inline constexpr int CERT_PAGE_VALID_FROM = 9;     // the start time alone
inline constexpr int CERT_PAGE_VALID_TO = 10;      // the end time alone

class CertPageWriter : public GeneratedPage {
 public:
  // The certificate is borrowed for the writer's life; index 0 is the
  // server's own certificate. caption_id 0 writes no caption.
  CertPageWriter(const UrlHandle& target, X509* certificate, uint32_t caption_id, uint32_t index, int kind,
                 PortLocale& locale) noexcept;

  // Copies of the certificate's fingerprints; an empty one is left out.
  Status SetFingerprints(const ByteArray* md5, const ByteArray* sha1);

  // STATUS_MISSING (-3) without a URL or certificate, nothing written;
  // STATUS_OUT_OF_RANGE for a kind not listed above; STATUS_NO_MEMORY (-2)
  // also when the key cannot be decoded or its algorithm named, with what
  // was written kept. A page not yet begun is framed and finished here; one
  // already being written is only appended to.
  Status Write();

  // The line at offset of a dump of offset + remaining bytes: the prefix,
  // the offset column when the dump takes more than one line or starts
  // past 0, then the bytes, three spaces for each place past the data.
  Status WriteHexLine(std::u16string_view prefix, const uint8_t* data, size_t offset, size_t remaining,
                      size_t per_line);
  // Hex lines to the end of the data, each ended by a line break.
  Status WriteHexBlock(std::u16string_view prefix, const uint8_t* data, size_t length, size_t per_line);
  // Hex lines followed by their bytes as characters, a space, the suffix
  // and a line break.
  Status WriteHexAscii(std::u16string_view prefix, const uint8_t* data, size_t length, size_t per_line,
                       std::u16string_view suffix);
  // The name's common name, organization, unit, locality, state and
  // country lines, then every other field in its order.
  Status WriteName(const X509_NAME* name, bool markup);
  // before, the UI string of id, after; a failed look-up writes nothing of
  // the string and answers its status.
  Status WriteLabel(std::u16string_view before, uint32_t id, std::u16string_view after);

 private:
  bool Markup() const noexcept { return kind_ == CERT_PAGE_MARKUP; }
  Status Raw(std::u16string_view text);
  Status Retype();
  Status RawAscii(std::string_view text);
  // Escaped as markup in the markup form, as it is in plain text.
  Status Text(std::u16string_view text);
  Status Number(const char* format, unsigned long value);
  Status WriteBody();
  Status WriteNameBlock(bool subject);
  Status WriteDetails();
  Status WriteSerial();
  Status WriteTime(bool start);
  Status WriteFingerprint(const ByteArrayRecord& print, bool sha1);
  Status WriteKey();
  Status WriteSignature();
  Status WriteExtensions();

  X509* certificate_;
  uint32_t caption_id_;
  uint32_t index_;
  int kind_;
  PortLocale& locale_;
  ByteArrayRecord md5_;
  ByteArrayRecord sha1_;
  // Plain text declares its type once the layer has begun the data.
  bool retype_pending_ = false;
};
