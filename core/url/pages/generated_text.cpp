/*
 * Turns text into the UTF-16 bytes of a URL's generated content. An append first gets the content
 * from GeneratedContent, which sets the type, charset and byte order mark while nothing has been
 * written yet. The text then goes through Write, which picks raw, escaped or linked output by
 * mode, into a UnitWriter that passes the bytes on in chunks. Each append has its own UnitWriter
 * and flushes it at the end, so no text waits between calls. FinishGeneratedData closes the
 * sequence, while EscapeTextAsHtml uses the same references but fills a string and touches no URL.
 */
#include "core/url/pages/generated_text.h"

#include "core/base/memory/own.h"
#include "core/url/resource/cache_content.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"

namespace {

constexpr size_t CHUNK_UNITS = 512;
constexpr std::u16string_view LINK_SCHEMES[] = {u"http://", u"https://", u"ftp://"};
constexpr std::u16string_view XHTML_LINK_START = u"<html:a xmlns:html=\"http://www.w3.org/1999/xhtml\" href=\"";

// Collects UTF-16 units and writes them to the content as little-endian
// bytes, a chunk at a time.
class UnitWriter {
 public:
  explicit UnitWriter(CacheContent* content) noexcept : content_(content) {}
  // Flushes only when the buffer is full and one more unit arrives, so the last units stay in the
  // buffer until the owner calls Flush itself.
  Status Put(std::u16string_view units) {
    for (uni_char unit : units) {
      if (used_ == CHUNK_UNITS) RETURN_IF_ERROR(Flush());
      // Low byte first, to agree with the mark FF FE at the start of the data: U+20AC is stored as
      // AC 20.
      bytes_[2 * used_] = static_cast<uint8_t>(unit & 0xFF);
      bytes_[2 * used_ + 1] = static_cast<uint8_t>(unit >> 8);
      ++used_;
    }
    return STATUS_OK;
  }
  Status Flush() {
    const Status written = content_->Write(bytes_, used_ * 2);
    // The count goes back to zero even when the write failed, so a failed chunk is not sent again.
    used_ = 0;
    return written;
  }

 private:
  CacheContent* content_;
  uint8_t bytes_[CHUNK_UNITS * 2];
  size_t used_ = 0;
};

// An empty view means the unit stands for itself. The apostrophe has a numeric reference because
// HTML 4 defines no named one.
std::u16string_view Reference(uni_char c) noexcept {
  switch (c) {
    case u'&': return u"&amp;";
    case u'<': return u"&lt;";
    case u'>': return u"&gt;";
    case u'"': return u"&quot;";
    case u'\'': return u"&#39;";
    default: return {};
  }
}

// Copies the runs between markup characters whole. For "a<b" it puts "a" and "&lt;" at index 1,
// sets start to 2, and the last line puts "b".
Status PutEscaped(UnitWriter* out, std::u16string_view text) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const std::u16string_view reference = Reference(text[i]);
    if (reference.empty()) continue;
    RETURN_IF_ERROR(out->Put(text.substr(start, i - start)));
    RETURN_IF_ERROR(out->Put(reference));
    start = i + 1;
  }
  return out->Put(text.substr(start));
}

// The length of a link starting at the text's front, 0 when none does.
size_t LinkLength(std::u16string_view text) noexcept {
  for (std::u16string_view scheme : LINK_SCHEMES) {
    if (text.substr(0, scheme.size()) != scheme) continue;
    size_t end = scheme.size();
    while (end < text.size() && text[end] > u' ' && text[end] != u'<' && text[end] != u'>' && text[end] != u'"')
      ++end;
    return end > scheme.size() ? end : 0;
  }
  return 0;
}

Status PutWithLinks(UnitWriter* out, std::u16string_view text, bool xml) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t length = (i == 0 || text[i - 1] <= u' ' || text[i - 1] == u'(') ? LinkLength(text.substr(i)) : 0;
    if (length == 0) continue;
    RETURN_IF_ERROR(PutEscaped(out, text.substr(start, i - start)));
    const std::u16string_view link = text.substr(i, length);
    RETURN_IF_ERROR(out->Put(xml ? XHTML_LINK_START : u"<a href=\""));
    RETURN_IF_ERROR(PutEscaped(out, link));
    RETURN_IF_ERROR(out->Put(u"\">"));
    RETURN_IF_ERROR(PutEscaped(out, link));
    RETURN_IF_ERROR(out->Put(xml ? u"</html:a>" : u"</a>"));
    // Leaves i on the link's last unit, so that the loop's own step lands just behind it, where
    // the next plain run starts.
    i += length - 1;
    start = i + 1;
  }
  return PutEscaped(out, text.substr(start));
}

Status Write(UnitWriter* out, int mode, std::u16string_view text) {
  switch (mode) {
    case GENERATED_ESCAPED:
    case GENERATED_XML_ESCAPED: return PutEscaped(out, text);
    case GENERATED_ESCAPED_LINKS: return PutWithLinks(out, text, false);
    case GENERATED_XML_ESCAPED_LINKS: return PutWithLinks(out, text, true);
    // GENERATED_RAW and any mode not listed go out unescaped, so the caller must pass finished
    // markup.
    default: return out->Put(text);
  }
}

// The URL's generated content, begun with its description and mark.
Status GeneratedContent(const UrlHandle& url, CacheContent** out) {
  UrlResource* resource = url.IsEmpty() ? nullptr : url.EnsureResource();
  if (!resource) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(resource->EnsureContent(out));
  CacheContent* content = *out;
  // Tested before the byte count, because finished data also has bytes and would otherwise be
  // taken as open for more.
  if (content->IsFinished()) return STATUS_NOT_ALLOWED;
  // Bytes already written mean the set-up below is done. The mark is written last, so if an
  // attribute fails before it the count stays zero and the next call does the set-up again.
  if (content->BytesWritten() > 0) return STATUS_OK;
  content->SetContentCode(CONTENT_HTML);
  RETURN_IF_ERROR(content->SetMimeType("text/html"));
  UrlHandle target = url;
  RETURN_IF_ERROR(target.SetStringAttribute(URL_STR_MIME_TYPE, "text/html"));
  RETURN_IF_ERROR(target.SetStringAttribute(URL_STR_CHARSET, "utf-16"));
  RETURN_IF_ERROR(target.SetIntAttribute(URL_INT_CONTENT_CODE, CONTENT_HTML));
  static constexpr uint8_t BYTE_ORDER_MARK[] = {0xFF, 0xFE};
  return content->Write(BYTE_ORDER_MARK, sizeof BYTE_ORDER_MARK);
}

}  // namespace

Status AppendGeneratedText(const UrlHandle& url, int mode, std::u16string_view text) {
  // Returns before the content is made, so an empty text neither starts the data nor reports that
  // it was finished.
  if (text.empty()) return STATUS_OK;
  CacheContent* content = nullptr;
  RETURN_IF_ERROR(GeneratedContent(url, &content));
  UnitWriter out(content);
  RETURN_IF_ERROR(Write(&out, mode, text));
  return out.Flush();
}

Status AppendGeneratedTextNarrow(const UrlHandle& url, int mode, std::string_view bytes) {
  if (bytes.empty()) return STATUS_OK;
  Own<uni_char[]> wide = MakeOwnArray<uni_char>(bytes.size());
  if (!wide) return STATUS_NO_MEMORY;
  // The cast through unsigned char keeps high bytes from being sign-extended: E9 becomes U+00E9,
  // not U+FFE9.
  for (size_t i = 0; i < bytes.size(); ++i) wide[i] = static_cast<unsigned char>(bytes[i]);
  return AppendGeneratedText(url, mode, std::u16string_view(wide.get(), bytes.size()));
}

Status FinishGeneratedData(const UrlHandle& url) {
  CacheContent* content = nullptr;
  const Status made = GeneratedContent(url, &content);
  // Asking for the content gives even a page without text its type and byte order mark.
  // STATUS_NOT_ALLOWED is let through, so finishing data that is already finished is no error
  // here.
  if (made.IsError() && made != STATUS_NOT_ALLOWED) return made;
  url.EnsureResource()->FinishGeneratedData();
  return STATUS_OK;
}

// Empties the output before reading the text, so the text must not be a view of that same string.
Status EscapeTextAsHtml(std::u16string_view text, UniString* out) {
  RETURN_IF_ERROR(out->Set(u""));
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const std::u16string_view reference = Reference(text[i]);
    if (reference.empty()) continue;
    RETURN_IF_ERROR(out->Append(text.data() + start, static_cast<int>(i - start)));
    RETURN_IF_ERROR(out->Append(reference.data(), static_cast<int>(reference.size())));
    start = i + 1;
  }
  return out->Append(text.data() + start, static_cast<int>(text.size() - start));
}
