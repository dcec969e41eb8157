/*
 * Decides the content code of a resource from its stored bytes. SettleContentType and
 * StoredContentSniffer::Sniff both wait for enough data or the end of the load, then lend a
 * temporary reader to SniffContent, which fetches bytes and hands them to SniffBytes with the MIME
 * type and host. SniffBytes just classifies; SettleContentType is the step that writes the answer
 * to the resource, its record and its content. The tag lookup and the image detector are shared
 * hooks that must be set before sniffing, or tags and images go unrecognised.
 */
#include "core/net/loaders/sniff_content.h"

#include <cstring>
#include <vector>

#include "core/base/status/raise.h"
#include "core/base/strings/uni_string.h"
#include "core/encodings/charsets/charset_guesser.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/mime_builtin_table.h"

namespace {

HtmlTagCodeLookup g_tag_lookup = nullptr;
ImageTypeDetector g_image_detector = nullptr;

constexpr size_t SETTLE_BYTES = 512;
constexpr int32_t GUESS_UTF8_SEQUENCES = 10;
constexpr int CACHE_KIND_SNIFFS_BINARY = 5;

bool IsSpace(uint8_t c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsAlnum(uint8_t c) noexcept {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// DEL and the C1 range are control characters as much as those below 32.
bool IsPrintable(uint8_t c) noexcept { return c >= 32 && !(c >= 127 && c < 160); }

// The "::" is needed: plain lookup stops at this three-argument function, which hides the
// two-argument one outside the namespace.
bool StartsWithNoCase(const uint8_t* bytes, size_t length, std::string_view prefix) noexcept {
  return ::StartsWithNoCase(std::string_view(reinterpret_cast<const char*>(bytes), length), prefix);
}

int ByMimeTypeAlone(std::string_view mime_type) noexcept {
  return EqualsNoCase(mime_type, "text/plain") ? CONTENT_TEXT : CONTENT_UNKNOWN;
}

// The view points into the attribute's string, so don't keep it across a change of that attribute.
std::string_view MimeTypeOf(const UrlResource* resource) {
  const ByteString* type = resource->GetStringAttribute(URL_STR_MIME_TYPE);
  return type && type->CStr() ? std::string_view(type->CStr(), static_cast<size_t>(type->Length()))
                              : std::string_view();
}

}  // namespace

// Only a to z are shifted by 32, so "{" and "[", which also differ by 32, stay different. An empty
// prefix matches any text.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) noexcept {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i], p = prefix[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (p >= 'a' && p <= 'z') p = static_cast<char>(p - 32);
    if (c != p) return false;
  }
  return true;
}

void SetHtmlTagCodeLookup(HtmlTagCodeLookup lookup) noexcept { g_tag_lookup = lookup; }

void SetImageTypeDetector(ImageTypeDetector detector) noexcept { g_image_detector = detector; }
int DetectImageType(const uint8_t* bytes, size_t length) {
  return g_image_detector ? g_image_detector(bytes, length) : -1;
}

// "<br>" looks up "br", while "</p>" and "<!--" give an empty name and are passed over. Scanning
// resumes one byte after each "<", so in "<<b>" the second one still counts.
bool ContainsHtmlTag(const uint8_t* bytes, size_t length) {
  for (size_t open = 0; open < length; ++open) {
    if (bytes[open] != '<') continue;
    size_t i = open + 1;
    while (i < length && IsSpace(bytes[i])) ++i;
    const size_t start = i;
    while (i < length && IsAlnum(bytes[i])) ++i;
    // A name cut by the end of the data may go on in bytes not seen yet.
    if (i == start || i >= length) continue;
    const std::string_view name(reinterpret_cast<const char*>(bytes + start), i - start);
    if (g_tag_lookup && g_tag_lookup(name) > 0) return true;
  }
  return false;
}

int SniffBytes(const uint8_t* bytes, size_t length, std::string_view mime_type, const char* host,
               bool server_plain_text) {
  if (length == 0) return ByMimeTypeAlone(mime_type);
  // White space before a document must not hide its opening "<!DOCTYPE" or "<?xml".
  size_t skip = 0;
  while (skip < length && IsSpace(bytes[skip])) ++skip;
  const uint8_t* rest = bytes + skip;
  const size_t rest_length = length - skip;

  CharsetGuesser guesser(host, nullptr, nullptr, nullptr, GUESS_UTF8_SEQUENCES, false);
  guesser.Feed(rest, rest_length);
  bool text = guesser.Guess() != nullptr;
  // Without a charset guess, data is still text if it holds nothing but zeros, white space and
  // printable bytes. Zeros pass because two-byte text such as 48 00 69 00 has them. Data that was
  // all white space leaves nothing to test and counts as text.
  if (!text) {
    text = true;
    for (size_t i = 0; i < rest_length && text; ++i) {
      text = rest[i] == 0 || IsPrintable(rest[i]) || IsSpace(rest[i]);
    }
  }
  // Returning before the markup tests keeps HTML source that a server sent as plain text from
  // turning into HTML.
  if (server_plain_text) return text ? CONTENT_TEXT : CONTENT_UNKNOWN;
  if (text && mime_type == "text/plain") return CONTENT_TEXT;
  if (text || mime_type.empty()) {
    // The prefix is 14 characters long, so at least one more byte must follow it. With no MIME
    // type, this test and the next run even on data that did not pass as text.
    if (rest_length > 14 && StartsWithNoCase(rest, rest_length, "<!DOCTYPE HTML")) return CONTENT_HTML;
    // The length test protects the read of rest[5], which must be white space: "<?xml version"
    // matches, "<?xml-stylesheet" does not.
    if (rest_length > 5 && StartsWithNoCase(rest, rest_length, "<?xml") && IsSpace(rest[5])) return CONTENT_XML;
  }
  if (text) {
    // Dropping the zeros turns 3C 00 62 00 3E 00 into "<b>", which the tag scan can read.
    // Reserving the full length first means that push_back never allocates outside the try.
    std::vector<uint8_t> packed;
    try {
      packed.reserve(rest_length);
    } catch (const std::bad_alloc&) {
      return CONTENT_UNDETERMINED;
    }
    for (size_t i = 0; i < rest_length; ++i) {
      if (rest[i] != 0) packed.push_back(rest[i]);
    }
    return ContainsHtmlTag(packed.data(), packed.size()) ? CONTENT_HTML : CONTENT_TEXT;
  }
  // The detector gets the data from its first byte, not from after the white space, because it
  // judges what the bytes start with.
  const int image = DetectImageType(bytes, length);
  return image >= 0 ? image : CONTENT_UNKNOWN;
}

int SniffContent(UrlResource* resource, UrlReader* reader) {
  const std::string_view mime_type = MimeTypeOf(resource);
  if (!reader) return ByMimeTypeAlone(mime_type);
  size_t held = 0;
  // The fetch reports failure by raising, and the frame turns that into a status. Lack of memory
  // stays undetermined, so it can be tried again; any other failure settles as unknown.
  const Status fetched = RecoveryFrame::Run([&] { held = reader->FetchMoreOrRaise(); });
  if (fetched == STATUS_NO_MEMORY) return CONTENT_UNDETERMINED;
  if (fetched != STATUS_OK) return CONTENT_UNKNOWN;
  const UrlRecord* record = resource->Record();
  const int type = record->Type();
  const bool server_plain = (type == URL_TYPE_HTTP || type == URL_TYPE_HTTPS) && EqualsNoCase(mime_type, "text/plain");
  // A local copy gives a terminated string that lives until SniffBytes returns.
  std::string host(record->Parts().host.View());
  return SniffBytes(reader->Data(), held, mime_type, host.empty() ? nullptr : host.c_str(), server_plain);
}

Status SettleContentType(UrlResource* resource) {
  if (resource->GetIntAttribute(URL_INT_CONTENT_CODE) != CONTENT_UNDETERMINED) return STATUS_OK;
  CacheContent* content = resource->Content();
  UrlRecord* record = resource->Record();
  const bool finished = record->GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADED;
  const uint64_t stored = content ? content->Size() : 0;
  // STATUS_OK here does not mean settled: with 300 bytes of an unfinished load the code stays
  // undetermined, and a later call has to decide.
  if (stored < SETTLE_BYTES && !finished) return STATUS_OK;
  int code = CONTENT_UNDETERMINED;
  if (stored > 0) {
    // This cache kind is taken as binary without a look at the bytes, so the sniffed flag is not
    // set.
    if (resource->GetIntAttribute(URL_INT_CACHE_KIND) == CACHE_KIND_SNIFFS_BINARY) {
      code = CONTENT_UNKNOWN;
    } else {
      UrlReader reader(record, nullptr, nullptr, CONTENT_UNDETERMINED, 0, content);
      code = SniffContent(resource, &reader);
      // Leaves before anything is written, so the next call starts afresh.
      if (code == CONTENT_UNDETERMINED) return STATUS_NO_MEMORY;
      RETURN_IF_ERROR(record->SetIntAttribute(URL_INT_SNIFFED, 1));
    }
    const char* mime_type = code == CONTENT_UNKNOWN ? "application/octet-stream" : MimeTypeForContentCode(code);
    // A code without a MIME type of its own leaves the received type in place.
    if (mime_type) {
      RETURN_IF_ERROR(resource->SetStringAttribute(URL_STR_MIME_TYPE, mime_type));
      RETURN_IF_ERROR(content->SetMimeType(mime_type));
    }
  } else {
    // The load ended with no data, so the MIME type alone is asked. Text is the starting value and
    // also the fallback, so an empty resource does not stay undetermined.
    code = CONTENT_TEXT;
    UniString wide_type;
    const std::string_view mime_type = MimeTypeOf(resource);
    RETURN_IF_ERROR(wide_type.SetFromUtf8(mime_type.data(), static_cast<int>(mime_type.size())));
    RETURN_IF_ERROR(resource->DetectContentType(&code, mime_type.empty() ? nullptr : wide_type.CStr(), nullptr, u"",
                                                false));
    if (code == CONTENT_UNDETERMINED) code = CONTENT_TEXT;
  }
  if (content) content->SetContentCode(code);
  // Written last because the check at the top reads it: if an earlier step fails, the code is
  // still undetermined and the whole work is repeated.
  return resource->SetIntAttribute(URL_INT_CONTENT_CODE, code);
}

// Waits as SettleContentType does, but returns the code without storing it.
int StoredContentSniffer::Sniff(UrlResource* resource, const CacheContent& content) {
  const bool finished = resource->Record()->GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADED;
  if (content.Size() < SETTLE_BYTES && !finished) return CONTENT_UNDETERMINED;
  // The reader only reads: the content stays as it is.
  UrlReader reader(resource->Record(), nullptr, nullptr, CONTENT_UNDETERMINED, 0, const_cast<CacheContent*>(&content));
  return SniffContent(resource, &reader);
}
