/*
 * Puts the URL layer behind the XML reader's own URL, reader and service interfaces. Wrap turns a
 * UrlHandle into a counted record and fixes its texts and origin there, while type, load state and
 * status are asked of the handle again on every call. HandleOf goes the other way, so that a base
 * or referrer held as an XmlUrl gets back to the URL layer. Raising calls in the noexcept methods
 * run inside RecoveryFrame::Run and come out as a status or a plain fallback;
 * UrlXmlReader::FetchMore is not noexcept and lets a raise through to its caller.
 */
#include "core/doctree/xml/url_xml_adapter.h"

#include <new>

#include "core/base/status/raise.h"
#include "core/base/strings/text_converter.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/url/model/url_authority.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"

namespace {

// Keeps the URL's loaded data while the reader reads it.
class UrlXmlPin final : public XmlUrlDataPin {
 public:
  Status Hold(const UrlHandle& url) { return pin_.SetUrl(url); }

 private:
  UrlDataPin pin_;
};

// SVG and WML are XML vocabularies with codes of their own, so MarkContentXml leaves those codes
// as they are rather than flattening them to plain XML.
bool IsXmlContent(int code) {
  return code == CONTENT_XML || code == CONTENT_SVG || code == CONTENT_WML;
}

}  // namespace

Status UrlXmlRecord::Wrap(const UrlHandle& url, XmlUrl* out) noexcept {
  *out = XmlUrl();
  // An empty handle is no failure: the caller gets STATUS_OK with an empty value and has to test
  // the value too.
  if (url.IsEmpty()) return STATUS_OK;
  // Counted: the record deletes itself on its last release.
  auto* record = new (std::nothrow) UrlXmlRecord(url);
  if (!record) return STATUS_NO_MEMORY;
  // Owns the record from here on, so a failing Describe releases and deletes it while *out stays
  // empty.
  XmlUrl held(record);
  RETURN_IF_ERROR(record->Describe());
  *out = std::move(held);
  return STATUS_OK;
}

// The pointer leads into the record, so it holds only as long as some XmlUrl keeps that record
// alive.
const UrlHandle* UrlXmlRecord::HandleOf(const XmlUrl& url) noexcept {
  const auto* record = dynamic_cast<const UrlXmlRecord*>(url.Get());
  return record ? &record->url_ : nullptr;
}

// The texts are built once: the reader keeps views of them. The shown text
// masks a password, as every console line and error page shows it.
Status UrlXmlRecord::Describe() noexcept {
  RETURN_IF_ERROR(url_.BuildUniName(URL_FORM_MASKED, true, &text_));
  // Without a server has_origin_ stays false and GetOrigin answers false, though the shown text is
  // already built.
  if (!url_.GetIntAttribute(URL_INT_HAS_SERVER)) return STATUS_OK;
  // The narrow forms: the wide attributes of these ids name other parts.
  ByteString scheme;
  ByteString host;
  RETURN_IF_ERROR(url_.CopyStringAttribute(URL_STR_SCHEME, &scheme));
  RETURN_IF_ERROR(url_.CopyStringAttribute(URL_STR_HOST, &host));
  RETURN_IF_ERROR(scheme_.SetFrom8(scheme.CStr() ? scheme.CStr() : ""));
  RETURN_IF_ERROR(host_.SetFrom8(host.CStr() ? host.CStr() : ""));
  port_ = url_.GetIntAttribute(URL_INT_PORT);
  has_origin_ = true;
  return STATUS_OK;
}

std::u16string_view UrlXmlRecord::Text() const noexcept {
  return std::u16string_view(text_.CStr() ? text_.CStr() : u"",
                             static_cast<size_t>(text_.Length()));
}

MessageParam UrlXmlRecord::Id() const noexcept {
  // The address of the URL layer's record, not of this wrapper: two wrappers over the same record
  // give the same id.
  return reinterpret_cast<MessageParam>(url_.Record());
}

XmlUrlType UrlXmlRecord::Type() const noexcept {
  switch (url_.GetIntAttribute(URL_INT_REAL_TYPE)) {
    case URL_TYPE_HTTP:
      return XML_URL_HTTP;
    case URL_TYPE_FILE:
      return XML_URL_FILE;
    case URL_TYPE_HTTPS:
      return XML_URL_HTTPS;
    case URL_TYPE_INTERNAL:
      return XML_URL_INTERNAL;
    case URL_TYPE_DATA:
      return XML_URL_DATA;
    default:
      return XML_URL_NO_NAME;
  }
}

bool UrlXmlRecord::GetOrigin(XmlUrlOrigin* origin) const noexcept {
  if (!has_origin_) return false;
  // Views into the record's own strings; the caller must not keep them longer than the record.
  origin->scheme = std::u16string_view(scheme_.CStr() ? scheme_.CStr() : u"",
                                       static_cast<size_t>(scheme_.Length()));
  origin->host =
      std::u16string_view(host_.CStr() ? host_.CStr() : u"", static_cast<size_t>(host_.Length()));
  origin->port = port_;
  return true;
}

XmlUrlLoadState UrlXmlRecord::LoadState() const noexcept {
  switch (url_.GetIntAttribute(URL_INT_LOAD_STATE, true)) {
    case URL_LOAD_STATE_LOADED:
      return XML_URL_LOADED;
    case URL_LOAD_STATE_LOADING:
      return XML_URL_LOADING;
    // An aborted load brings no more data either.
    case URL_LOAD_STATE_ABORTED:
    case URL_LOAD_STATE_FAILED:
      return XML_URL_FAILED;
    default:
      return XML_URL_UNLOADED;
  }
}

bool UrlXmlRecord::HasData() const noexcept {
  const UrlHandle final_url = url_.GetFinalTarget();
  const XmlUrlLoadState state = LoadState();
  // A load under way counts only once content has arrived: loading with 0 bytes is false, with 1
  // byte true. A finished load counts even when empty, which HasEmptyContent tells apart.
  return state == XML_URL_LOADED || (state == XML_URL_LOADING && final_url.GetContentLoaded() > 0);
}

int32_t UrlXmlRecord::HttpStatus() const noexcept {
  const XmlUrlType type = Type();
  if (type != XML_URL_HTTP && type != XML_URL_HTTPS) return 0;
  return url_.GetIntAttribute(URL_INT_HTTP_STATUS, true);
}

bool UrlXmlRecord::HasEmptyContent() const noexcept {
  return LoadState() == XML_URL_LOADED && url_.GetFinalTarget().GetContentLoaded() == 0;
}

XmlUrl UrlXmlRecord::RedirectTarget() const noexcept {
  XmlUrl target;
  // Out of memory reads as not redirected: the load then ends on this URL.
  (void)Wrap(url_.GetUrlAttribute(URL_URL_REDIRECT), &target);
  return target;
}

Status UrlXmlRecord::MarkContentXml() noexcept {
  return RecoveryFrame::Run([&] {
    if (!IsXmlContent(url_.GetIntAttribute(URL_INT_CONTENT_CODE, true)))
      RaiseIfError(url_.SetIntAttribute(URL_INT_SET_CONTENT_CODE, CONTENT_XML));
    // Without a charset from the transport XML is UTF-8.
    RaiseIfError(url_.SetStringAttribute(URL_STR_LOAD_CHARSET, "UTF-8"));
  });
}

int32_t UrlXmlRecord::LoadDocument(MessageRouter* router, const XmlUrl& referrer) noexcept {
  // Null for an empty referrer or one of another implementation; the load then goes out with an
  // empty referrer handle.
  const UrlHandle* from = HandleOf(referrer);
  DocumentLoadOptions options;
  options.cache_mode = DOCUMENT_CACHE_BY_EXPIRY;
  int32_t started = 0;
  const Status run = RecoveryFrame::Run(
      [&] { started = LoadDocumentUrl(url_, router, from ? *from : UrlHandle(), options); });
  // Lack of memory can arrive as a raise or as the load's own result, and both become
  // LOAD_NO_MEMORY. After any other raise started is still 0, so the answer is 0.
  if (run == STATUS_NO_MEMORY || started == LOAD_NO_MEMORY) return LOAD_NO_MEMORY;
  // Cached data posted at once and a load under way both bring the data.
  return run == STATUS_OK && started > 0 ? 1 : 0;
}

Status UrlXmlRecord::GetReader(MessageRouter* router, Own<XmlUrlReader>* reader) noexcept {
  reader->reset();
  Own<UrlReader> url_reader;
  RETURN_IF_ERROR(RecoveryFrame::Run([&] {
    RaiseIfError(
        url_.GetReader(router, true, false, true, nullptr, CONTENT_UNDETERMINED, 0, &url_reader));
  }));
  // No reader and no error: the caller sees STATUS_OK with a null *reader and must check for it.
  if (!url_reader) return STATUS_OK;
  *reader = MakeOwn<UrlXmlReader>(url_, router, std::move(url_reader));
  return *reader ? STATUS_OK : STATUS_NO_MEMORY;
}

Status UrlXmlRecord::PinData(Own<XmlUrlDataPin>* pin) noexcept {
  pin->reset();
  Own<UrlXmlPin> made = MakeOwn<UrlXmlPin>();
  if (!made) return STATUS_NO_MEMORY;
  // On failure the half-made pin dies here and the caller's stays null.
  RETURN_IF_ERROR(made->Hold(url_));
  *pin = std::move(made);
  return STATUS_OK;
}

int32_t UrlXmlReader::FetchMore(bool* more) {
  // The switch to the other charset waits until this point, so text the caller still reads through
  // Data() is not pulled away by DecodeAgain.
  if (again_) reader_ = std::move(again_);
  // More is reported when less than one whole UTF-16 unit of room is left. With a 4096-byte
  // buffer, 4095 bytes give 4097 > 4096, so more; 4094 bytes give 4096, so not. The returned count
  // is in characters, and an odd last byte is left out of it: 4095 bytes make 2047.
  const size_t bytes = reader_->FetchMoreOrRaise();
  // A full buffer is all a fetch can hold: more waits behind it.
  *more = bytes + sizeof(uni_char) > reader_->BufferSize();
  return static_cast<int32_t>(bytes / sizeof(uni_char));
}

const uni_char* UrlXmlReader::Data() const noexcept {
  return reinterpret_cast<const uni_char*>(reader_->Data());
}

void UrlXmlReader::Discard(int32_t characters) noexcept {
  // Zero and negative counts are dropped, as a negative one would turn into a huge size_t.
  if (characters > 0) reader_->Discard(static_cast<size_t>(characters) * sizeof(uni_char));
}

bool UrlXmlReader::IsFinished() const noexcept { return reader_->IsFinished(); }

const char* UrlXmlReader::Charset() const noexcept {
  const char* charset = nullptr;
  (void)RecoveryFrame::Run([&] { charset = reader_->GetCharset(); });
  return charset;
}

bool UrlXmlReader::DecodeAgain(const char* charset) noexcept {
  CharsetModule* charsets = CharsetModule::Current();
  if (!charset || !charsets) return false;
  Own<CharsetDecoder> probe;
  // The decoder is made only to learn whether the name can be decoded and is thrown away. Any
  // false answer leaves the current reader, and a reader already waiting in again_, untouched.
  if (CharsetDecoder::CreateFromName(charset, &probe, false) != STATUS_OK || !probe) return false;
  Own<UrlReader> fresh;
  const Status made = RecoveryFrame::Run([&] {
    const uint16_t id = charsets->Registry().IdOf(charset);
    RaiseIfError(
        url_.GetReader(router_, true, false, true, nullptr, CONTENT_UNDETERMINED, id, &fresh));
  });
  if (made != STATUS_OK || !fresh) return false;
  again_ = std::move(fresh);
  return true;
}

Status UrlXmlService::Resolve(const XmlUrl& base, std::u16string_view text,
                              XmlUrl* result) noexcept {
  *result = XmlUrl();
  UrlModule* urls = UrlModule::Current();
  if (!urls) return STATUS_OK;
  const UrlHandle* from = UrlXmlRecord::HandleOf(base);
  UrlHandle resolved;
  const Status made = RecoveryFrame::Run([&] {
    RaiseIfError(
        urls->Facade()->GetUrlRelative(&resolved, from ? *from : UrlHandle(), text, false));
  });
  // Only lack of memory is reported as a failure. Any other error means the name is unusable,
  // which the caller sees as STATUS_OK with an empty result, as when there is no URL module.
  if (made == STATUS_NO_MEMORY) return made;
  if (made != STATUS_OK) return STATUS_OK;
  return UrlXmlRecord::Wrap(resolved, result);
}
