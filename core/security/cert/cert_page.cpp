/*
 * Writes a certificate, or one part of it, as a generated page into an internal URL, either as an
 * XHTML table or as plain text. TlsCertChain::WriteCertificatePage provides the URL, the locale
 * and the fingerprints and calls Write, which prepares the target, lets WriteBody choose the
 * blocks by kind and finishes the page if it also began it. The block writers send layout through
 * Raw and most values through Text, which differs between the two forms. In plain text the first
 * output also triggers Retype. The first failing status ends the writing.
 */
#include "core/security/cert/cert_page.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>

#include "core/base/language/language_module.h"
#include "core/base/memory/own.h"
#include "core/base/strings/uni_string.h"
#include "core/port/port_locale.h"
#include "core/security/cert/cert_chain.h"
#include "core/security/crypto/crypto_errors.h"
#include "core/url/pages/generated_text.h"
#include "core/url/resource/cache_content.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"

namespace {

// Labels.
constexpr uint32_t LABEL_SUBJECT = 0x32604E37;
constexpr uint32_t LABEL_ISSUER = 0x2D524D31;
constexpr uint32_t LABEL_VERSION = 0x873CB9EF;
constexpr uint32_t LABEL_SERIAL = 0x6A8935A4;
constexpr uint32_t LABEL_VALID_FROM = 0x0964248F;
constexpr uint32_t LABEL_VALID_TO = 0xC9E9F50E;
constexpr uint32_t LABEL_FINGERPRINT = 0xF4C85CA3;
constexpr uint32_t LABEL_PUBLIC_KEY = 0xA4EE6C6F;
constexpr uint32_t LABEL_PRIVATE_KEY = 0x5EA00D2B;
constexpr uint32_t LABEL_BITS = 0xD057BB89;
constexpr uint32_t LABEL_KEY_ALGORITHM = 0x619589BF;
constexpr uint32_t LABEL_SIGNATURE = 0xE9DB27E4;
constexpr uint32_t LABEL_SIGNATURE_ALGORITHM = 0xA575BED2;
constexpr uint32_t LABEL_EXTENSIONS = 0xCBE0D018;
constexpr uint32_t LABEL_CRITICAL = 0xD2D319C6;
// Said of an object the library cannot name.
constexpr uint32_t UNNAMED_KEY_ALGORITHM = 0x4D8B60F5;
constexpr uint32_t UNNAMED_SIGNATURE_ALGORITHM = 0x469821C9;
constexpr uint32_t UNNAMED_EXTENSION = 0xB9AB4294;
constexpr uint32_t UNNAMED_NAME_FIELD = 0x58708464;

// An XHTML comment, so it starts each dump line in the source without showing on the page.
constexpr std::u16string_view DUMP_PREFIX = u"<!--    -->";
constexpr std::u16string_view INDENT = u"           ";  // eleven spaces

// A key component: its parameter (or, when missing, the second one) and
// its labels for a key without and with its private part.
struct KeyComponent {
  const char* parameter;
  // Null when there is no second choice; KeyNumber answers false for it.
  const char* alternate;
  uint32_t label;
  uint32_t private_label;
};

// Rows are printed in this order, and a row whose number the key lacks is skipped: a public key
// shows the modulus and the exponent. Those two carry a separate label for use beside a private
// part.
constexpr KeyComponent RSA_COMPONENTS[] = {
    {OSSL_PKEY_PARAM_RSA_N, nullptr, 0x94355CC4, 0x337CF4E4},
    {OSSL_PKEY_PARAM_RSA_E, nullptr, 0x89309A0C, 0x0746E12B},
    {OSSL_PKEY_PARAM_RSA_D, nullptr, 0x55F9E267, 0x55F9E267},
    {OSSL_PKEY_PARAM_RSA_FACTOR1, nullptr, 0xE9C00869, 0xE9C00869},
    {OSSL_PKEY_PARAM_RSA_FACTOR2, nullptr, 0xE9C0086A, 0xE9C0086A},
    {OSSL_PKEY_PARAM_RSA_EXPONENT1, nullptr, 0x3ED1FBDD, 0x3ED1FBDD},
    {OSSL_PKEY_PARAM_RSA_EXPONENT2, nullptr, 0x3ED1FBDE, 0x3ED1FBDE},
    {OSSL_PKEY_PARAM_RSA_COEFFICIENT1, nullptr, 0x5D351E1A, 0x5D351E1A},
};
constexpr KeyComponent DSA_COMPONENTS[] = {
    {OSSL_PKEY_PARAM_PRIV_KEY, nullptr, 0xB6B966A1, 0xB6B966A1},
    {OSSL_PKEY_PARAM_PUB_KEY, nullptr, 0xB6B966A2, 0xB6B966A2},
    {OSSL_PKEY_PARAM_FFC_P, nullptr, 0xB6B96699, 0xB6B96699},
    {OSSL_PKEY_PARAM_FFC_Q, nullptr, 0xB6B9669A, 0xB6B9669A},
    {OSSL_PKEY_PARAM_FFC_G, nullptr, 0xB6B96690, 0xB6B96690},
};
constexpr KeyComponent DH_COMPONENTS[] = {
    {OSSL_PKEY_PARAM_PRIV_KEY, nullptr, 0x331B699E, 0x331B699E},
    {OSSL_PKEY_PARAM_PUB_KEY, nullptr, 0x8D2F60A4, 0x8D2F60A4},
    {OSSL_PKEY_PARAM_FFC_P, nullptr, 0x2491162D, 0x2491162D},
    {OSSL_PKEY_PARAM_FFC_G, OSSL_PKEY_PARAM_FFC_Q, 0x24911624, 0x24911624},
};

// The fixed name lines and their elements.
struct NameLine {
  int nid;
  std::u16string_view open;
  std::u16string_view close;
};
// The order here is the order of the printed lines, whatever the order of the fields in the
// certificate.
constexpr NameLine NAME_LINES[] = {
    {NID_commonName, u"<cn>", u"</cn>"},          {NID_organizationName, u"<o>", u"</o>"},
    {NID_organizationalUnitName, u"<ou>", u"</ou>"}, {NID_localityName, u"<lo>", u"</lo>"},
    {NID_stateOrProvinceName, u"<pr>", u"</pr>"},   {NID_countryName, u"<co>", u"</co>"},
};

bool IsNameLine(int nid) noexcept {
  for (const NameLine& line : NAME_LINES) {
    if (line.nid == nid) return true;
  }
  return false;
}

// Turns a null buffer into an empty view. The view borrows the string and ends with its next
// change.
std::u16string_view View(const UniString& text) noexcept {
  return std::u16string_view(text.CStr() ? text.CStr() : u"", size_t(text.Length()));
}

struct BignumHolder {
  // Clears the number's memory before freeing it, since a holder may have carried a private
  // component. Null is accepted.
  ~BignumHolder() { BN_clear_free(number); }
  BIGNUM* number = nullptr;
};

struct BioHolder {
  ~BioHolder() { BIO_free(bio); }
  BIO* bio = nullptr;
};

// The key's parameter; false when it has none.
bool KeyNumber(const EVP_PKEY* key, const char* parameter, BignumHolder& out) {
  // The old number goes first, which lets one holder serve many calls. The pointer must be null
  // for EVP_PKEY_get_bn_param to allocate a new number rather than write into a given one.
  BN_clear_free(out.number);
  out.number = nullptr;
  return parameter && EVP_PKEY_get_bn_param(key, parameter, &out.number) == 1 && out.number;
}

bool IsSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// The XHTML form is passed on for plain kinds too; for those Write leaves out the head and Retype
// changes the content type. The kind is stored unchecked, and Write refuses one out of range
// before any output.
CertPageWriter::CertPageWriter(const UrlHandle& target, X509* certificate, uint32_t caption_id, uint32_t index,
                               int kind, PortLocale& locale) noexcept
    : GeneratedPage(target, PAGE_FORM_XHTML_BASIC),
      certificate_(certificate),
      caption_id_(caption_id),
      index_(index),
      kind_(kind),
      locale_(locale) {}

Status CertPageWriter::SetFingerprints(const ByteArray* md5, const ByteArray* sha1) {
  // Both records are emptied first, so a missing or empty fingerprint leaves nothing from an
  // earlier call and WriteFingerprint omits its line.
  md5_.Free();
  sha1_.Free();
  if (md5 && md5->Length()) RETURN_IF_ERROR(md5_.Set(md5->Data(), md5->Length()));
  if (sha1 && sha1->Length()) RETURN_IF_ERROR(sha1_.Set(sha1->Data(), sha1->Length()));
  return STATUS_OK;
}

Status CertPageWriter::Raw(std::u16string_view text) {
  // Empty text returns before the retype check, because Retype needs content that exists only once
  // something was appended.
  if (text.empty()) return STATUS_OK;
  RETURN_IF_ERROR(Append(text));
  return retype_pending_ ? Retype() : STATUS_OK;
}

// Runs once for a page, right after its first data or at the end of an empty page. The type is set
// on the content and on the URL's attributes so that the two agree.
Status CertPageWriter::Retype() {
  // The layer begins all data as markup; this data is plain text.
  retype_pending_ = false;
  UrlHandle target = Target();
  UrlResource* resource = target.EnsureResource();
  if (!resource || !resource->Content()) return STATUS_NO_MEMORY;
  resource->Content()->SetContentCode(CONTENT_TEXT);
  RETURN_IF_ERROR(resource->Content()->SetMimeType("text/plain"));
  RETURN_IF_ERROR(target.SetStringAttribute(URL_STR_MIME_TYPE, "text/plain"));
  return target.SetIntAttribute(URL_INT_CONTENT_CODE, CONTENT_TEXT);
}

// Widens each byte to one unit, 64 at a time: 150 characters go out as 64, 64 and 22. The unsigned
// cast keeps a byte from 0x80 up from being sign-extended into a different character.
Status CertPageWriter::RawAscii(std::string_view text) {
  uni_char wide[64];
  while (!text.empty()) {
    size_t n = text.size() < std::size(wide) ? text.size() : std::size(wide);
    for (size_t i = 0; i < n; ++i) wide[i] = uni_char(static_cast<unsigned char>(text[i]));
    RETURN_IF_ERROR(Raw(std::u16string_view(wide, n)));
    text.remove_prefix(n);
  }
  return STATUS_OK;
}

// In markup, text from the certificate must come through here and not through Raw, which appends
// it like the tags around it.
Status CertPageWriter::Text(std::u16string_view text) {
  if (!Markup()) return Raw(text);
  return AppendText(text);
}

// The format must hold exactly one conversion for an unsigned long. Its text may contain tags, as
// the result goes out through Raw.
Status CertPageWriter::Number(const char* format, unsigned long value) {
  char digits[64];
  int length = std::snprintf(digits, sizeof digits, format, value);
  if (length < 0) return STATUS_ERROR;
  // snprintf answers the length it would have needed, so a longer result is cut to the 63
  // characters that fit before the NUL.
  return RawAscii(std::string_view(digits, size_t(length) < sizeof digits ? size_t(length) : sizeof digits - 1));
}

Status CertPageWriter::WriteLabel(std::u16string_view before, uint32_t id, std::u16string_view after) {
  UniString text;
  // The label is fetched before anything is written, so a failed look-up does not leave an element
  // open.
  RETURN_IF_ERROR(GetUiString(int32_t(id), &text));
  RETURN_IF_ERROR(Raw(before));
  RETURN_IF_ERROR(Text(View(text)));
  return Raw(after);
}

// Writes one dump line without a line end. The data pointer is the start of the whole block, with
// offset and remaining locating the line in it; their sum is the same for each line and so gives
// one column width throughout.
Status CertPageWriter::WriteHexLine(std::u16string_view prefix, const uint8_t* data, size_t offset, size_t remaining,
                                    size_t per_line) {
  static const char HEX[] = "0123456789ABCDEF";
  const size_t total = offset + remaining;
  // Offsets are shown only when the data needs more than one line; a fingerprint or a short serial
  // number has none.
  const bool columns = total > per_line || offset != 0;
  RETURN_IF_ERROR(Raw(prefix));
  UniString line;
  if (columns) {
    const int digits = total < 0x100 ? 2 : total < 0x10000 ? 4 : 8;
    // Takes the offset's hex digits from the top. With 20 bytes in lines of 16, the second line
    // has offset 16 and two digits, giving "10:"; with four digits the shifts are 12, 8, 4 and 0.
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
      RETURN_IF_ERROR(line.AppendChar(uni_char(HEX[(offset >> shift) & 15])));
    }
    RETURN_IF_ERROR(line.AppendChar(u':'));
  }
  for (size_t i = 0; i < per_line; ++i) {
    if (i >= remaining) {
      // Three blanks stand for a missing byte and its separator, keeping the character column of
      // WriteHexAscii aligned on a short last line.
      RETURN_IF_ERROR(line.Append(u"   "));
      continue;
    }
    const uint8_t byte = data[offset + i];
    // The first byte gets a blank only after an offset, so a line without one starts at its first
    // digit.
    if (i > 0 || columns) RETURN_IF_ERROR(line.AppendChar(u' '));
    RETURN_IF_ERROR(line.AppendChar(uni_char(HEX[byte >> 4])));
    RETURN_IF_ERROR(line.AppendChar(uni_char(HEX[byte & 15])));
  }
  return Raw(View(line));
}

Status CertPageWriter::WriteHexBlock(std::u16string_view prefix, const uint8_t* data, size_t length,
                                     size_t per_line) {
  // A step of 0 would never advance the loop.
  if (per_line == 0) per_line = 1;
  // Empty data writes no line at all, and data may then be null.
  for (size_t offset = 0; offset < length; offset += per_line) {
    RETURN_IF_ERROR(WriteHexLine(prefix, data, offset, length - offset, per_line));
    RETURN_IF_ERROR(Raw(u"\r\n"));
  }
  return STATUS_OK;
}

Status CertPageWriter::WriteHexAscii(std::u16string_view prefix, const uint8_t* data, size_t length,
                                     size_t per_line, std::u16string_view suffix) {
  if (per_line == 0) per_line = 1;
  for (size_t offset = 0; offset < length; offset += per_line) {
    RETURN_IF_ERROR(WriteHexLine(prefix, data, offset, length - offset, per_line));
    UniString characters;
    for (size_t i = 0; i < per_line; ++i) {
      const size_t at = offset + i;
      // Printable ASCII shows as itself, other bytes as a dot, and places past the end as blanks
      // so that the last line is as wide as the others.
      const uni_char c = at >= length ? u' ' : data[at] >= 0x20 && data[at] <= 0x7E ? uni_char(data[at]) : u'.';
      RETURN_IF_ERROR(characters.AppendChar(c));
    }
    // These characters can include "<" and "&", so they take the text path and not Raw.
    RETURN_IF_ERROR(Text(View(characters)));
    RETURN_IF_ERROR(Raw(u" "));
    RETURN_IF_ERROR(Raw(suffix));
    RETURN_IF_ERROR(Raw(u"\r\n"));
  }
  return STATUS_OK;
}

// Works in two passes over the same entries: first the six fixed fields in table order, then
// whatever is left, with a label in front. The form comes from the parameter, as the subject and
// issuer pages want the plain one.
Status CertPageWriter::WriteName(const X509_NAME* name, bool markup) {
  auto put = [&](std::u16string_view text) { return markup ? AppendText(text) : Raw(text); };
  const int count = X509_NAME_entry_count(name);
  UniString value;
  for (const NameLine& line : NAME_LINES) {
    // Repeated fields share one line: units "Sales" and "West" become "Sales, West". The first one
    // opens the element, later ones add the comma, and a field that does not occur gets no line.
    bool any = false;
    for (int i = 0; i < count; ++i) {
      const X509_NAME_ENTRY* field = X509_NAME_get_entry(name, i);
      if (OBJ_obj2nid(X509_NAME_ENTRY_get_object(field)) != line.nid) continue;
      RETURN_IF_ERROR(Raw(any ? u", " : markup ? line.open : u""));
      RETURN_IF_ERROR(TlsAsn1Text(X509_NAME_ENTRY_get_data(field), value));
      RETURN_IF_ERROR(put(View(value)));
      any = true;
    }
    if (!any) continue;
    if (markup) RETURN_IF_ERROR(Raw(line.close));
    RETURN_IF_ERROR(Raw(markup ? u"<br/>\r\n" : u"\r\n"));
  }
  UniString label;
  for (int i = 0; i < count; ++i) {
    const X509_NAME_ENTRY* field = X509_NAME_get_entry(name, i);
    int nid = 0;
    RETURN_IF_ERROR(TlsObjectLabel(X509_NAME_ENTRY_get_object(field), UNNAMED_NAME_FIELD, label, &nid));
    // Leaves out what the first pass has printed. An object without a library number has nid 0 and
    // is kept, under the label found for it.
    if (nid != 0 && IsNameLine(nid)) continue;
    RETURN_IF_ERROR(TlsAsn1Text(X509_NAME_ENTRY_get_data(field), value));
    if (markup) RETURN_IF_ERROR(Raw(u"<namex><namex_id>"));
    RETURN_IF_ERROR(put(View(label)));
    RETURN_IF_ERROR(Raw(markup ? u":</namex_id> " : u": "));
    RETURN_IF_ERROR(put(View(value)));
    RETURN_IF_ERROR(Raw(markup ? u"</namex><br/>\r\n" : u"\r\n"));
  }
  return STATUS_OK;
}

Status CertPageWriter::WriteNameBlock(bool subject) {
  // Both names belong to the certificate and must not be freed here.
  const X509_NAME* name = subject ? X509_get_subject_name(certificate_) : X509_get_issuer_name(certificate_);
  const uint32_t label = subject ? LABEL_SUBJECT : LABEL_ISSUER;
  if (!Markup()) {
    RETURN_IF_ERROR(WriteLabel(u"", label, u"\r\n\r\n"));
    RETURN_IF_ERROR(WriteName(name, false));
    return Raw(u"\r\n\r\n");
  }
  RETURN_IF_ERROR(WriteLabel(u"<tr><th>", label, subject ? u"</th><td><address><subject>" : u"</th><td><address><issuer>"));
  RETURN_IF_ERROR(WriteName(name, true));
  return Raw(subject ? u"</subject></address></td></tr>\r\n" : u"</issuer></address></td></tr>\r\n");
}

// Uses two forms: a serial number within 32 signed bits is printed as one hex number, a larger one
// as a dump of its bytes.
Status CertPageWriter::WriteSerial() {
  const bool markup = Markup();
  if (markup) {
    RETURN_IF_ERROR(WriteLabel(u"<tr><th>", LABEL_SERIAL, u"</th><td><serialnumber><pre>"));
  } else {
    RETURN_IF_ERROR(WriteLabel(u"\r\n", LABEL_SERIAL, u": "));
  }
  const ASN1_INTEGER* serial = X509_get0_serialNumber(certificate_);
  int64_t value = 0;
  // 255 prints as "0xff" and -255 as "-0xff". 2147483648 is one above INT32_MAX and takes the long
  // form, "0x80 00 00 00". The size is negated as an unsigned value, so the lowest number does not
  // overflow.
  if (ASN1_INTEGER_get_int64(&value, serial) == 1 && value >= INT32_MIN && value <= INT32_MAX) {
    // A negative number shows its sign and size, as the long form does.
    const unsigned long size = value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    RETURN_IF_ERROR(Number(value < 0 ? "-0x%lx" : "0x%lx", size));
    // The short form needs its own line end; WriteHexBlock already ends its lines.
    if (!markup) RETURN_IF_ERROR(Raw(u"\r\n"));
  } else {
    // ASN.1 integers are held here as a magnitude with the sign in the type, so the sign has to be
    // written separately.
    RETURN_IF_ERROR(Raw(ASN1_STRING_type(serial) == V_ASN1_NEG_INTEGER ? u"-0x" : u"0x"));
    // With 35 bytes to a line, serial numbers up to that length stay on one line without offsets.
    RETURN_IF_ERROR(WriteHexBlock(u"", ASN1_STRING_get0_data(serial), size_t(ASN1_STRING_length(serial)), 35));
  }
  return markup ? Raw(u"</pre></serialnumber></td></tr>") : STATUS_OK;
}

Status CertPageWriter::WriteTime(bool start) {
  UniString text;
  const Status read = TlsTimeText(start ? X509_get0_notBefore(certificate_) : X509_get0_notAfter(certificate_),
                                  locale_, text);
  // A time that cannot be read shows the refusal text.
  if (read == STATUS_NO_MEMORY) return read;
  // These two pages consist of the bare date, with neither label nor line end, so a reader gets
  // the value alone.
  if (kind_ == CERT_PAGE_VALID_FROM || kind_ == CERT_PAGE_VALID_TO) return Raw(View(text));
  const uint32_t label = start ? LABEL_VALID_FROM : LABEL_VALID_TO;
  if (!Markup()) {
    RETURN_IF_ERROR(WriteLabel(u"", label, u": "));
    RETURN_IF_ERROR(Raw(View(text)));
    return Raw(u"\r\n");
  }
  RETURN_IF_ERROR(WriteLabel(u"<tr><th>", label, start ? u"</th><td><issued>" : u"</th><td><expires>"));
  RETURN_IF_ERROR(Text(View(text)));
  return Raw(start ? u"</issued></td></tr>\r\n" : u"</expires></td></tr>\r\n");
}

Status CertPageWriter::WriteFingerprint(const ByteArrayRecord& print, bool sha1) {
  if (print.Length() == 0) return STATUS_OK;
  if (Markup()) {
    RETURN_IF_ERROR(WriteLabel(u"<tr><th>", LABEL_FINGERPRINT,
                               sha1 ? u" (SHA-1)</th><td><fingerprint class=\"sha-1\">"
                                    : u" (MD5)</th><td><fingerprint class=\"md5\">"));
  } else {
    RETURN_IF_ERROR(WriteLabel(u"", LABEL_FINGERPRINT, sha1 ? u" (SHA-1): " : u" (MD5): "));
  }
  // The line length equals the fingerprint's, which rules out offsets and padding: 20 bytes give
  // 59 characters.
  RETURN_IF_ERROR(WriteHexLine(u"", print.Data(), 0, print.Length(), print.Length()));
  return Raw(Markup() ? u"</fingerprint></td></tr>\r\n" : u"\r\n");
}

Status CertPageWriter::WriteKey() {
  const EVP_PKEY* key = X509_get0_pubkey(certificate_);
  ASN1_OBJECT* algorithm = nullptr;
  if (key == nullptr ||
      X509_PUBKEY_get0_param(&algorithm, nullptr, nullptr, nullptr, X509_get_X509_PUBKEY(certificate_)) != 1) {
    return STATUS_NO_MEMORY;
  }
  UniString algorithm_name;
  int nid = 0;
  if (TlsObjectLabel(algorithm, UNNAMED_KEY_ALGORITHM, algorithm_name, &nid).IsError()) return STATUS_NO_MEMORY;
  const KeyComponent* components = nullptr;
  size_t component_count = 0;
  // These defaults serve DSA and DH, whose size is that of the prime p; RSA replaces both, its
  // size being that of the modulus.
  const char* private_part = OSSL_PKEY_PARAM_PRIV_KEY;
  const char* size_part = OSSL_PKEY_PARAM_FFC_P;
  switch (EVP_PKEY_get_base_id(key)) {
    case EVP_PKEY_RSA:
      components = RSA_COMPONENTS;
      component_count = std::size(RSA_COMPONENTS);
      private_part = OSSL_PKEY_PARAM_RSA_D;
      size_part = OSSL_PKEY_PARAM_RSA_N;
      break;
    case EVP_PKEY_DSA:
      components = DSA_COMPONENTS;
      component_count = std::size(DSA_COMPONENTS);
      break;
    case EVP_PKEY_DH:
    // DHX is the X9.42 form of Diffie-Hellman and has the same parameters to show.
    case EVP_PKEY_DHX:
      components = DH_COMPONENTS;
      component_count = std::size(DH_COMPONENTS);
      break;
    default:
      // Other key types, such as elliptic curves, have no key section. Nothing has been written
      // yet, so no element stays open and the page goes on with the signature.
      return STATUS_OK;
  }
  BignumHolder number;
  // Asks only whether the private number exists; the next KeyNumber clears it from the holder. The
  // answer picks the heading here and the component labels below.
  const bool holds_private = KeyNumber(key, private_part, number);
  const int bits = KeyNumber(key, size_part, number) ? BN_num_bits(number.number) : 0;
  const bool markup = Markup();
  if (markup) {
    RETURN_IF_ERROR(WriteLabel(u"<tr><th><keytype>", holds_private ? LABEL_PRIVATE_KEY : LABEL_PUBLIC_KEY,
                               u"</keytype>"));
  } else {
    RETURN_IF_ERROR(WriteLabel(u"", holds_private ? LABEL_PRIVATE_KEY : LABEL_PUBLIC_KEY, u": "));
  }
  // When the size cannot be read, the bracket is left out and the heading stands alone. A 2048-bit
  // key shows 2048 and the label for bits.
  if (bits > 0) {
    RETURN_IF_ERROR(Number(markup ? "(<keysize>%lu</keysize> " : "(%lu ", static_cast<unsigned long>(bits)));
    RETURN_IF_ERROR(WriteLabel(u"", LABEL_BITS, u")"));
  }
  if (markup) {
    RETURN_IF_ERROR(WriteLabel(u"</th><td><keyconfiguration><table>\r\n<tr><th>", LABEL_KEY_ALGORITHM,
                               u"</th><td><keyalg>"));
    RETURN_IF_ERROR(Text(View(algorithm_name)));
    RETURN_IF_ERROR(Raw(u"</keyalg></td></tr>"));
  } else {
    RETURN_IF_ERROR(Raw(u"\r\n"));
    RETURN_IF_ERROR(WriteLabel(INDENT, LABEL_KEY_ALGORITHM, u": "));
    RETURN_IF_ERROR(Raw(View(algorithm_name)));
    RETURN_IF_ERROR(Raw(u"\r\n"));
  }
  for (size_t i = 0; i < component_count; ++i) {
    const KeyComponent& component = components[i];
    // The alternate is tried only when the first parameter is missing. A component found under
    // neither is skipped together with its label.
    if (!KeyNumber(key, component.parameter, number) && !KeyNumber(key, component.alternate, number)) continue;
    const uint32_t label = holds_private ? component.private_label : component.label;
    if (markup) {
      RETURN_IF_ERROR(WriteLabel(u"<tr><th><keyname>", label, u"</keyname></th><td><keydata><pre>"));
    } else {
      RETURN_IF_ERROR(WriteLabel(INDENT, label, u"\r\n"));
    }
    // The shortest length that holds the number, without the leading zero byte DER may add. A
    // 2048-bit modulus has 256 bytes, giving 16 lines with four-digit offsets, since 256 is no
    // longer below 0x100. A zero number has length 0 and shows just its label.
    const int size = BN_num_bytes(number.number);
    if (size > 0) {
      Own<uint8_t[]> bytes = MakeOwnArray<uint8_t>(size_t(size));
      if (!bytes) return STATUS_NO_MEMORY;
      BN_bn2bin(number.number, bytes.get());
      const Status written = WriteHexBlock(markup ? DUMP_PREFIX : u"                 ", bytes.get(), size_t(size), 16);
      // Wiped before the status is looked at, so a failed write does not return with key bytes
      // left in the buffer.
      OPENSSL_cleanse(bytes.get(), size_t(size));
      RETURN_IF_ERROR(written);
    }
    RETURN_IF_ERROR(Raw(markup ? u"</pre></keydata></td></tr>\r\n" : u"\r\n"));
  }
  return markup ? Raw(u"</table></keyconfiguration></td></tr>\r\n") : STATUS_OK;
}

Status CertPageWriter::WriteSignature() {
  const ASN1_BIT_STRING* signature = nullptr;
  const X509_ALGOR* algorithm = nullptr;
  // The signature and its algorithm are borrowed from the certificate and are not freed here.
  X509_get0_signature(&signature, &algorithm, certificate_);
  const ASN1_OBJECT* object = nullptr;
  X509_ALGOR_get0(&object, nullptr, nullptr, algorithm);
  UniString name;
  int nid = 0;
  RETURN_IF_ERROR(TlsObjectLabel(object, UNNAMED_SIGNATURE_ALGORITHM, name, &nid));
  // A missing signature becomes a length of 0, for which the dump below writes no lines.
  const uint8_t* bits = signature ? ASN1_STRING_get0_data(signature) : nullptr;
  const size_t length = signature ? size_t(ASN1_STRING_length(signature)) : 0;
  if (!Markup()) {
    RETURN_IF_ERROR(WriteLabel(u"", LABEL_SIGNATURE, u"\r\n"));
    RETURN_IF_ERROR(WriteLabel(INDENT, LABEL_SIGNATURE_ALGORITHM, u": "));
    RETURN_IF_ERROR(Raw(View(name)));
    RETURN_IF_ERROR(Raw(u"\r\n"));
    RETURN_IF_ERROR(WriteLabel(INDENT, LABEL_SIGNATURE, u"\r\n"));
    RETURN_IF_ERROR(WriteHexBlock(u"                ", bits, length, 16));
    return Raw(u"\r\n");
  }
  RETURN_IF_ERROR(WriteLabel(u"<tr><th>", LABEL_SIGNATURE, u"</th><td>\r\n<signatureconfiguration><table>\r\n"));
  RETURN_IF_ERROR(WriteLabel(u"<tr><th>", LABEL_SIGNATURE_ALGORITHM, u"</th><td><signaturealgorithm>"));
  RETURN_IF_ERROR(Text(View(name)));
  RETURN_IF_ERROR(WriteLabel(u"</signaturealgorithm></td></tr>\r\n<tr><th>", LABEL_SIGNATURE,
                             u"</th><td><signaturedata><pre>"));
  RETURN_IF_ERROR(WriteHexBlock(DUMP_PREFIX, bits, length, 16));
  return Raw(u"</pre></signaturedata></td></tr>\r\n</table></signatureconfiguration></td></tr>");
}

Status CertPageWriter::WriteExtensions() {
  const int count = X509_get_ext_count(certificate_);
  // A certificate without extensions gets no heading either.
  if (count <= 0) return STATUS_OK;
  BioHolder memory;
  // One memory buffer serves the whole loop; it is reset before each extension, as the text would
  // otherwise pile up.
  memory.bio = BIO_new(BIO_s_mem());
  if (memory.bio == nullptr) return STATUS_OK;
  const bool markup = Markup();
  if (markup) {
    RETURN_IF_ERROR(WriteLabel(u"<tr><th>", LABEL_EXTENSIONS, u"</th><td>\r\n<extensions><table>\r\n"));
  } else {
    RETURN_IF_ERROR(WriteLabel(u"", LABEL_EXTENSIONS, u"\r\n"));
  }
  UniString name;
  UniString printed;
  for (int i = 0; i < count; ++i) {
    X509_EXTENSION* extension = X509_get_ext(certificate_, i);
    int nid = 0;
    RETURN_IF_ERROR(TlsObjectLabel(X509_EXTENSION_get_object(extension), UNNAMED_EXTENSION, name, &nid));
    RETURN_IF_ERROR(Raw(markup ? u"<tr><th><extensionname>" : u"  "));
    RETURN_IF_ERROR(Text(View(name)));
    if (X509_EXTENSION_get_critical(extension)) {
      // In plain text the label stands apart from the name.
      RETURN_IF_ERROR(markup ? WriteLabel(u"<extensioncritical>", LABEL_CRITICAL, u"</extensioncritical>")
                             : WriteLabel(u" ", LABEL_CRITICAL, u""));
    }
    RETURN_IF_ERROR(Raw(markup ? u"</extensionname></th><td><extensiondata>" : u": "));
    (void)BIO_reset(memory.bio);
    // The result is not used: with these flags an extension the library cannot print leaves the
    // buffer empty, and that is what selects the hex dump below.
    X509V3_EXT_print(memory.bio, extension, 0, 0);
    char* text = nullptr;
    // The text lies inside the buffer, has no closing NUL and is valid until the next reset, so it
    // is handled by its length and copied into printed within the same round.
    long length = BIO_get_mem_data(memory.bio, &text);
    // Trims by moving the borrowed pointer, leaving the buffer alone. Text of nothing but white
    // space shrinks to length 0 and counts as not printed.
    while (length > 0 && IsSpace(text[0])) {
      ++text;
      --length;
    }
    while (length > 0 && IsSpace(text[length - 1])) --length;
    // The conversion below appends, so the previous extension's text must go first.
    printed.Free();
    if (length > 0) RETURN_IF_ERROR(TlsAppendUtf8(printed, text, int(length)));
    const ASN1_OCTET_STRING* data = X509_EXTENSION_get_data(extension);
    const size_t size = data ? size_t(ASN1_STRING_length(data)) : 0;
    if (!printed.IsEmpty()) {
      RETURN_IF_ERROR(Text(View(printed)));
    } else if (size > 0) {
      // Up to 12 bytes fit one line without offsets or padding; 30 bytes make three lines with
      // two-digit offsets. The size is above 0 here, so the line length is too.
      const size_t per_line = size < 12 ? size : 12;
      if (markup) RETURN_IF_ERROR(Raw(u"<pre>\r\n"));
      RETURN_IF_ERROR(WriteHexAscii(markup ? DUMP_PREFIX : u"                ", ASN1_STRING_get0_data(data), size,
                                    per_line, u""));
      if (markup) RETURN_IF_ERROR(Raw(u"\r\n</pre>"));
    }
    RETURN_IF_ERROR(Raw(markup ? u"</extensiondata></td></tr>\r\n" : u"\r\n"));
  }
  return markup ? Raw(u"\r\n</table></extensions></td></tr>\r\n") : STATUS_OK;
}

// The table rows or text lines shared by the full page and the details page. Rows for
// fingerprints, key and extensions may be absent.
Status CertPageWriter::WriteDetails() {
  if (Markup()) {
    RETURN_IF_ERROR(WriteLabel(u"<tr><th>", LABEL_VERSION, u"</th>"));
    // The encoding counts versions from 0, so a version 3 certificate holds 2 and shows 3.
    RETURN_IF_ERROR(Number("<td><version>%lu</version></td></tr>\r\n",
                           static_cast<unsigned long>(X509_get_version(certificate_) + 1)));
  } else {
    RETURN_IF_ERROR(WriteLabel(u"", LABEL_VERSION, u": "));
    // No line end follows, because the plain form of WriteSerial begins with one.
    RETURN_IF_ERROR(Number("%lu", static_cast<unsigned long>(X509_get_version(certificate_) + 1)));
  }
  RETURN_IF_ERROR(WriteSerial());
  RETURN_IF_ERROR(WriteTime(true));
  RETURN_IF_ERROR(WriteTime(false));
  RETURN_IF_ERROR(WriteFingerprint(md5_, false));
  RETURN_IF_ERROR(WriteFingerprint(sha1_, true));
  RETURN_IF_ERROR(WriteKey());
  RETURN_IF_ERROR(WriteSignature());
  return WriteExtensions();
}

// Relies on Write having checked the kind: the default case stands for CERT_PAGE_VALID_TO alone.
Status CertPageWriter::WriteBody() {
  switch (kind_) {
    case CERT_PAGE_MARKUP:
      RETURN_IF_ERROR(Raw(u"<certificate>\r\n<table class=\"certificate\">\r\n"));
      // A caption id of 0 means no caption. The number counts from 1, so the certificate at index
      // 0 is shown as 1.
      if (caption_id_ != 0) {
        RETURN_IF_ERROR(WriteLabel(u"<caption>", caption_id_, u""));
        RETURN_IF_ERROR(Number(" %lu</caption>\r\n", static_cast<unsigned long>(index_) + 1));
      }
      RETURN_IF_ERROR(Raw(u"<col/><col/>\r\n"));
      RETURN_IF_ERROR(WriteNameBlock(true));
      RETURN_IF_ERROR(WriteNameBlock(false));
      RETURN_IF_ERROR(WriteDetails());
      return Raw(u"</table>\r\n</certificate>\r\n");
    case CERT_PAGE_TEXT:
      RETURN_IF_ERROR(WriteNameBlock(true));
      RETURN_IF_ERROR(WriteNameBlock(false));
      return WriteDetails();
    // The subject and issuer pages hold the name lines alone, without the heading WriteNameBlock
    // would add.
    case CERT_PAGE_SUBJECT: return WriteName(X509_get_subject_name(certificate_), false);
    case CERT_PAGE_ISSUER: return WriteName(X509_get_issuer_name(certificate_), false);
    case CERT_PAGE_DETAILS: return WriteDetails();
    case CERT_PAGE_VALID_FROM: return WriteTime(true);
    default: return WriteTime(false);
  }
}

// Either makes a whole page or adds to one in progress. The load state decides: on a URL already
// loading, just the body is written, and whoever began the page has to end it. This allows several
// certificates on one page.
Status CertPageWriter::Write() {
  if (Target().IsEmpty() || certificate_ == nullptr) return STATUS_MISSING;
  // The range test needs the plain kinds to be numbered without gaps from CERT_PAGE_TEXT to
  // CERT_PAGE_VALID_TO.
  if (kind_ != CERT_PAGE_MARKUP && (kind_ < CERT_PAGE_TEXT || kind_ > CERT_PAGE_VALID_TO)) return STATUS_OUT_OF_RANGE;
  UrlHandle target = Target();
  const int state = target.GetIntAttribute(URL_INT_LOAD_STATE);
  // A fresh internal URL has never been loaded at all.
  const bool begin = state == URL_LOAD_STATE_NEVER || state == URL_LOAD_STATE_UNLOADED;
  if (begin) {
    if (Markup()) {
      RETURN_IF_ERROR(WriteHead(u""));
      RETURN_IF_ERROR(WriteBodyStart(u""));
    } else {
      // The layer's byte order mark is the page's first character.
      if (!target.EnsureResource()) return STATUS_NO_MEMORY;
      RETURN_IF_ERROR(target.SetStringAttribute(URL_STR_CONTENT_TYPE, "text/plain;charset=utf-16"));
      RETURN_IF_ERROR(target.SetIntAttribute(URL_INT_TRUSTED, 1));
      // Only records that the type must change; the change itself waits until data exists.
      retype_pending_ = true;
    }
    // Marks the page as begun, so that a further Write to the URL while it loads adds to it
    // instead of starting anew.
    RETURN_IF_ERROR(target.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADING));
  }
  // The status is held back until the crypto library's error queue is cleared, so errors left by
  // failed reads do not surface in a later, unrelated call, even when writing failed.
  const Status written = WriteBody();
  TlsClearCryptoErrors();
  RETURN_IF_ERROR(written);
  if (!begin) return STATUS_OK;
  if (Markup()) return WriteEnd();
  // Plain text has no closing markup, so only the data is finished.
  RETURN_IF_ERROR(FinishGeneratedData(target));
  // With nothing written, the data began at its end.
  return retype_pending_ ? Retype() : STATUS_OK;
}

// An empty url receives a new internal URL, handed back to the caller; a given one is written to
// as it is, which is how a caller adds to a page in progress.
Status TlsCertChain::WriteCertificatePage(uint32_t index, UrlHandle& url, uint32_t caption_id, int kind) {
  if (url.IsEmpty()) {
    UrlModule* module = UrlModule::Current();
    UrlFacade* facade = module ? module->Facade() : nullptr;
    if (facade) facade->GetNewInternalUrl(&url).Ignore();
    // One test covers a missing module, a missing facade and a failed request.
    if (url.IsEmpty()) return STATUS_NO_MEMORY;
  }
  // Checked after the URL is made, so a caller passing an index past the end may still get a
  // filled url along with the error.
  if (index >= count_) return STATUS_OUT_OF_RANGE;
  // The locale is created on first use and kept by the chain for later pages.
  if (!locale_) RETURN_IF_ERROR(PortLocale::Create(&locale_));
  CertPageWriter writer(url, index == 0 ? leaf_ : CertificateAt(index), caption_id, index, kind, *locale_);
  // The fingerprints are found under the certificate's own index; SetFingerprints accepts null for
  // one that is missing.
  RETURN_IF_ERROR(writer.SetFingerprints(md5_.Get(int32_t(index)), sha1_.Get(int32_t(index))));
  return writer.Write();
}
