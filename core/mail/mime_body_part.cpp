/*
 * Gives a mail part a URL and streams its decoded bytes into that URL's cache content, so that
 * readers can be notified while the data still arrives. ProcessHeaders collects the names and the
 * attachment flag. The first ConsumeDecoded call then creates the URL, settles its type, registers
 * aliases and marks it as loading; calls that bring bytes write them and notify listeners, and
 * OnFinished closes the load. part_url_ ties the steps together: while it is empty nothing has
 * been created, and the later steps all work on its record.
 */
#include "core/mail/mime_body_part.h"

#include "core/base/messages/message_ids.h"
#include "core/base/strings/integer_text.h"
#include "core/encodings/mime/header_value_decode.h"
#include "core/url/model/escapes.h"
#include "core/url/resource/cache_content.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/mime_builtin_table.h"
#include "core/url/service/url_service.h"

namespace {

// The number becomes a step of the URL's path and so keeps parts with the same file name apart.
// The first one given out is 1.
uint32_t g_attachment_counter = 0;

constexpr int32_t HEADER_CONTENT_DISPOSITION = 7;
constexpr int32_t HEADER_CONTENT_ID = 9;
constexpr int32_t WORD_ATTACHMENT = 2;
constexpr int32_t WORD_FILENAME = 13;
constexpr int32_t WORD_NAME = 27;

constexpr size_t MAX_CID = 1000;
constexpr size_t MAX_FILE_NAME = 256;

bool IsCidByte(char c) noexcept { return c != '>' && c != ' ' && c != '\r' && c != '\n'; }

// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
bool IsScanfSpace(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

// " <%1000[^> \r\n]", then " %1000[^> \r\n]".
std::string_view CidIdentifier(std::string_view value) noexcept {
  // Both " <a@b>" and "a@b x" give "a@b": the first form reads between the brackets, the second up
  // to the first blank.
  size_t i = 0;
  while (i < value.size() && IsScanfSpace(value[i])) ++i;
  if (i < value.size() && value[i] == '<') {
    size_t length = 0;
    while (length < MAX_CID && i + 1 + length < value.size() && IsCidByte(value[i + 1 + length])) ++length;
    if (length > 0) return value.substr(i + 1, length);
  }
  size_t length = 0;
  while (length < MAX_CID && i + length < value.size() && IsCidByte(value[i + length])) ++length;
  return value.substr(i, length);
}

// The first extension the built-in table gives the type, cut at ',', '.'
// or a blank; empty when it has none.
std::string_view ExtensionOfType(std::string_view mime_type) noexcept {
  const MimeBuiltInRow* row = mime_type.empty() ? nullptr : FindBuiltInMimeRow(mime_type);
  if (!row || !row->extensions) return {};
  // The result is a view into the table's own string, so it needs no owner. A list "jpeg,jpg"
  // would give "jpeg".
  std::string_view list(row->extensions);
  const size_t cut = list.find_first_of(",. \t");
  return cut == std::string_view::npos ? list : list.substr(0, cut);
}

Status AppendUnsigned(uint32_t number, UniString* out) {
  // Ten digits hold the largest value, 4294967295. They come out lowest first and are appended
  // backwards; the do loop makes 0 give "0" instead of nothing.
  char reversed[10];
  int length = 0;
  do {
    reversed[length++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  while (length > 0) RETURN_IF_ERROR(out->AppendChar(static_cast<uni_char>(reversed[--length])));
  return STATUS_OK;
}

// A news part with number 12 and name "a.gif" becomes "newsatt:/12/a.gif".
Status SchemeWordAndName(int url_type, uint32_t number, std::u16string_view name, UniString* out) {
  const char* scheme = url_type == URL_TYPE_NEWS_PART    ? "newsatt"
                       : url_type == URL_TYPE_SNEWS_PART ? "snewsatt"
                                                         : "attachment";
  RETURN_IF_ERROR(out->SetFrom8(scheme));
  RETURN_IF_ERROR(out->Append8(":/"));
  RETURN_IF_ERROR(AppendUnsigned(number, out));
  RETURN_IF_ERROR(out->AppendChar(u'/'));
  return out->Append(name.data(), static_cast<int>(name.size()));
}

}  // namespace

uint32_t NextAttachmentNumber() noexcept { return ++g_attachment_counter; }

Status MakeCidUrl(UrlService* service, std::string_view content_id, UrlHandle* out) {
  *out = UrlHandle();
  const std::string_view identifier = CidIdentifier(content_id);
  // An unusable value is not an error, so callers have to test the handle as well as the status.
  if (identifier.empty()) return STATUS_OK;
  ByteString text;
  RETURN_IF_ERROR(text.Set("cid:"));
  RETURN_IF_ERROR(text.Append(identifier.data(), static_cast<int>(identifier.size())));
  return service->MakeUrlNarrow(out, nullptr, std::string_view(text.CStr(), text.Length()), false);
}

// The result is either the cid: URL itself or a numbered URL with the cid: URL, if there is one,
// pointing to it. The cid: URL is made only for a caller that passes out_cid.
Status CreateAttachmentUrl(UrlService* service, const AttachmentUrlRequest& request, UrlHandle* out,
                           UrlHandle* out_cid) {
  *out = UrlHandle();
  UrlHandle cid;
  if (request.content_id && out_cid) RETURN_IF_ERROR(MakeCidUrl(service, request.content_id->Value(), &cid));
  // Without a file name this is the final result, and no attachment number is used up.
  if (!cid.IsEmpty()) *out = cid;
  // A Content-ID that gives no cid: URL names nothing.
  if (cid.IsEmpty() || !request.file_name.empty()) {
    // Picks the extension of the generated name: the caller's default, else the one of the type,
    // else "tmp". A nameless application/octet-stream part skips the table, so with number 7 and
    // no default it is called "attachment7.tmp".
    std::string_view extension = request.default_extension;
    if (extension.empty() && request.file_name.empty() &&
        NameCompareNoCase(request.content_type, "application/octet-stream") != 0) {
      extension = ExtensionOfType(request.content_type);
    }
    if (extension.empty()) extension = "tmp";
    const uint32_t number = NextAttachmentNumber();
    UniString name;
    RETURN_IF_ERROR(name.SetFrom8("attachment"));
    RETURN_IF_ERROR(AppendUnsigned(number, &name));
    RETURN_IF_ERROR(name.AppendChar(u'.'));
    RETURN_IF_ERROR(name.Append8(extension.data(), static_cast<int>(extension.size())));
    // The cut comes before the extension is added, so a name whose only dot lay beyond the limit
    // can still get the extension of its type.
    std::u16string_view file_name = request.file_name.substr(0, MAX_FILE_NAME);
    if (!file_name.empty()) {
      UniString given;
      RETURN_IF_ERROR(given.Set(file_name.data(), static_cast<int>(file_name.size())));
      // A name without an extension gets the one of its type.
      const std::string_view own = ExtensionOfType(request.content_type);
      // "report" of a type whose first extension is "pdf" becomes "report.pdf", while "report.x"
      // keeps its own ending.
      if (given.FindChar(u'.') < 0 && !own.empty()) {
        RETURN_IF_ERROR(given.AppendChar(u'.'));
        RETURN_IF_ERROR(given.Append8(own.data(), static_cast<int>(own.size())));
      }
      UniString escaped;
      // Reserved characters escaped, non-ASCII ones kept.
      RETURN_IF_ERROR(EscapeListingName(&escaped, std::u16string_view(given.CStr(), given.Length()), true, false));
      // The generated name stays in use when escaping leaves nothing of the given one.
      if (!escaped.IsEmpty()) name = std::move(escaped);
    }
    UniString text;
    RETURN_IF_ERROR(SchemeWordAndName(request.url_type, number, std::u16string_view(name.CStr(), name.Length()),
                                      &text));
    UrlHandle url;
    RETURN_IF_ERROR(service->MakeUrl(&url, nullptr, std::u16string_view(text.CStr(), text.Length()), false));
    if (url.IsEmpty()) return STATUS_ERROR;
    // A cid: record is the message's own, never a shared one.
    if (!cid.IsEmpty()) {
      UrlResource* resource = cid.EnsureResource();
      if (!resource) return STATUS_NO_MEMORY;
      RETURN_IF_ERROR(resource->SetUrlAttribute(URL_URL_ALIAS, url));
    }
    if (request.secure) RETURN_IF_ERROR(url.SetIntAttribute(URL_INT_PROTECTED, 1));
    *out = url;
  }
  if (out_cid) *out_cid = cid;
  if (out->IsEmpty()) return STATUS_OK;
  // The storage kind goes on whichever URL became the result.
  return out->SetIntAttribute(URL_INT_STORAGE_KIND, request.storage_kind);
}

// ---- MimeBodyPart

MimeBodyPart::~MimeBodyPart() = default;

Status MimeBodyPart::SetFileName(std::string_view name) {
  UniString decoded;
  RETURN_IF_ERROR(decoded.SetFrom8(name.data(), static_cast<int>(name.size())));
  // The view may point into decoded, so the name has to be copied before decoded goes out of
  // scope.
  const std::u16string_view clean = SanitizeFileName(std::u16string_view(decoded.CStr(), decoded.Length()));
  return file_name_.Set(clean.data(), static_cast<int>(clean.size()));
}

Status MimeBodyPart::TakeParameter(const NameValueList& words, int32_t keyword, UniString* out) {
  const NameValueItem* item = words.FindById(keyword, NV_FIND_WITH_VALUE, words.First());
  // A missing parameter leaves *out as it was, which lets the caller try another header next.
  if (!item) return STATUS_OK;
  UniString decoded;
  const Status status = DecodeHeaderParameterValue(item->Value(), HeaderCharset().CStr(), &decoded);
  if (status == STATUS_NO_MEMORY) return status;
  // A value that cannot be decoded is taken byte for byte, so the part still gets a name; only
  // lack of memory stops the work.
  if (status != STATUS_OK) RETURN_IF_ERROR(decoded.SetFrom8(item->Value().data(), item->Value().size()));
  const std::u16string_view clean = SanitizeFileName(std::u16string_view(decoded.CStr(), decoded.Length()));
  return out->Set(clean.data(), static_cast<int>(clean.size()));
}

Status MimeBodyPart::ProcessHeaders() {
  // The base class goes first; the fields below only fill names that are still empty, so one set
  // earlier through SetFileName is kept.
  RETURN_IF_ERROR(MimePartReader::ProcessHeaders());
  const NameValueItem* disposition = Headers().FindById(HEADER_CONTENT_DISPOSITION, NV_FIND_WITH_VALUE);
  if (disposition) {
    NameValueList words(NV_TABLE_PARAMETER_WORDS);
    RETURN_IF_ERROR(words.Parse(disposition->Value(), NV_PARSE_MIME_TYPE));
    if (words.First() && words.First()->KeywordId() == WORD_ATTACHMENT) is_attachment_ = true;
    if (part_name_.IsEmpty()) RETURN_IF_ERROR(TakeParameter(words, WORD_NAME, &part_name_));
    if (file_name_.IsEmpty()) RETURN_IF_ERROR(TakeParameter(words, WORD_FILENAME, &file_name_));
  }
  // The name in Content-Type is only a fallback for part_name_. With "attachment; filename=a.pdf"
  // and "application/pdf; name=b.pdf", file_name_ is "a.pdf" and part_name_ is "b.pdf"; the URL
  // and the alias then use file_name_.
  if (part_name_.IsEmpty() && ContentType()) {
    NameValueList words(NV_TABLE_PARAMETER_WORDS);
    RETURN_IF_ERROR(words.Parse(ContentType()->Value(), NV_PARSE_MIME_TYPE));
    RETURN_IF_ERROR(TakeParameter(words, WORD_NAME, &part_name_));
  }
  return STATUS_OK;
}

// The pin has to move together with the URL, so part_url_ is assigned nowhere else, and derived
// classes come through here too.
void MimeBodyPart::SetPartUrl(const UrlHandle& url) noexcept {
  part_url_ = url;
  part_pin_.SetUrl(url);
}

Status MimeBodyPart::MakePartUrl(std::string_view default_name) {
  AttachmentUrlRequest request;
  request.url_type = Settings().part_url_type;
  request.secure = (Flags() & MIME_SECURE) != 0;
  request.content_id = Headers().FindById(HEADER_CONTENT_ID, NV_FIND_WITH_VALUE);
  request.content_type = ContentTypeWord();
  request.storage_kind = Settings().storage_kind;
  const UniString& name = file_name_.IsEmpty() ? part_name_ : file_name_;
  request.file_name = std::u16string_view(name.CStr(), name.Length());
  // The request holds only views, so this string is declared outside the block to live until
  // CreateAttachmentUrl has run.
  UniString default_text;
  if (request.file_name.empty() && !default_name.empty()) {
    // "headers.xml" names the part itself; its extension is the default.
    const size_t dot = default_name.rfind('.');
    RETURN_IF_ERROR(default_text.SetFrom8(default_name.data(), static_cast<int>(default_name.size())));
    request.file_name = std::u16string_view(default_text.CStr(), default_text.Length());
    if (dot != std::string_view::npos) request.default_extension = default_name.substr(dot + 1);
  }
  UrlHandle url;
  // With a usable Content-ID and no name, url and cid_url_ come back as the same cid: URL.
  RETURN_IF_ERROR(CreateAttachmentUrl(Context()->Service(), request, &url, &cid_url_));
  SetPartUrl(url);
  return STATUS_OK;
}

// Settles type and charset and stores them on both the cache content and the URL. It needs
// part_url_ to exist, since the extension is read from it.
Status MimeBodyPart::SetPartMimeType() {
  ByteString type;
  ByteString charset;
  const std::string_view word = ContentTypeWord();
  const std::string_view own = PartCharset();
  RETURN_IF_ERROR(charset.Set(own.data(), static_cast<int>(own.size())));
  if (charset.IsEmpty()) RETURN_IF_ERROR(charset.Set(Context()->ForcedCharset()));
  // The prefix is 11 characters long. Such a value names no real charset, so it is dropped, and
  // the flag also holds back the iso-8859-1 default below; the URL then gets no charset from here.
  const bool autodetect = NameCompareNoCase(std::string_view(charset.CStr(), charset.Length()).substr(0, 11),
                                            "AUTODETECT-") == 0;
  if (autodetect) charset.Clear();
  if (!word.empty()) {
    // Both text codes are stored as text/plain, whatever the header's own word was.
    const bool text = MimeCode() == MIME_CODE_TEXT_PLAIN || MimeCode() == MIME_CODE_TEXT;
    RETURN_IF_ERROR(text ? type.Set("text/plain") : type.Set(word.data(), static_cast<int>(word.size())));
  } else {
    RETURN_IF_ERROR(type.Set("text/plain"));
    if (charset.IsEmpty() && !autodetect) RETURN_IF_ERROR(charset.Set("iso-8859-1"));
  }
  if (MimeCode() == MIME_CODE_OCTET_STREAM) {
    // The name decides what an untyped stream is.
    int code = CONTENT_UNDETERMINED;
    UniString extension;
    RETURN_IF_ERROR(part_url_.CopyUniStringAttribute(URL_USTR_EXTENSION, &extension));
    ByteString narrow;
    for (const uni_char* c = extension.CStr(); *c; ++c) {
      // Only the ASCII start of the extension is looked up; the table lookup takes narrow text.
      if (*c >= 0x80) break;
      RETURN_IF_ERROR(narrow.AppendChar(static_cast<char>(*c)));
    }
    const char* by_name = narrow.IsEmpty() ? nullptr : BuiltInMimeTypeForExtension(narrow.CStr());
    // The way goes from extension to type name, table row, content code and back to a type. With
    // no match the code stays undetermined, and if that gives no type name the stream keeps the
    // type it had.
    if (const MimeBuiltInRow* row = by_name ? FindBuiltInMimeRow(by_name) : nullptr) code = row->content_code;
    const char* builtin = MimeTypeForContentCode(code);
    if (builtin) {
      RETURN_IF_ERROR(type.Set(NameCompareNoCase(builtin, "text") == 0 ? "text/plain" : builtin));
      // The part's own code must follow the new type, or later callers of MimeCode() would still
      // see an untyped stream.
      SetMimeCode(MimeTypeCodeOf(type.CStr()));
    }
  }
  // Looked up only now, because the octet-stream step above may have replaced the type.
  const MimeBuiltInRow* row = FindBuiltInMimeRow(type.CStr());
  UrlResource* resource = part_url_.EnsureResource();
  if (!resource) return STATUS_NO_MEMORY;
  CacheContent* content = nullptr;
  RETURN_IF_ERROR(resource->EnsureContent(&content));
  // A cid: URL another message filled shows this part from now on.
  if (content->BytesWritten() > 0 || content->IsFinished()) content->Empty();
  RETURN_IF_ERROR(content->SetMimeType(type.CStr()));
  content->SetContentCode(row ? row->content_code : CONTENT_UNKNOWN);
  RETURN_IF_ERROR(part_url_.SetStringAttribute(URL_STR_MIME_TYPE, type.CStr()));
  RETURN_IF_ERROR(part_url_.SetIntAttribute(URL_INT_CONTENT_CODE, content->ContentCode()));
  if (!charset.IsEmpty()) RETURN_IF_ERROR(part_url_.SetStringAttribute(URL_STR_CHARSET, charset.CStr()));
  return STATUS_OK;
}

// Makes the part reachable under its Content-Location and under its name resolved against the base
// URL, so that a relative reference such as "pic.gif" can lead to it. The aliases are also
// remembered for NeedsAttachmentLink.
Status MimeBodyPart::AddAliases() {
  MimeMessageContext* context = Context();
  const UrlHandle& location = ContentLocation();
  // An address that is already loading or loaded keeps its own data, and the part is never made an
  // alias of itself.
  if (!location.IsEmpty() && location.Record() != part_url_.Record() &&
      location.GetIntAttribute(URL_INT_LOAD_STATE) <= URL_LOAD_STATE_UNLOADED) {
    RETURN_IF_ERROR(context->AddAlias(location, part_url_));
    location_alias_ = location;
  }
  const UniString& name = file_name_.IsEmpty() ? part_name_ : file_name_;
  if (name.IsEmpty() || BaseUrl().IsEmpty() || !context->Service()) return STATUS_OK;
  UrlHandle by_name;
  RETURN_IF_ERROR(context->Service()->MakeUrl(&by_name, &BaseUrl(), std::u16string_view(name.CStr(), name.Length()),
                                             false));
  if (by_name.IsEmpty() || by_name.Record() == part_url_.Record() ||
      by_name.GetIntAttribute(URL_INT_LOAD_STATE) > URL_LOAD_STATE_UNLOADED) {
    return STATUS_OK;
  }
  RETURN_IF_ERROR(context->AddAlias(by_name, part_url_));
  name_alias_ = by_name;
  return STATUS_OK;
}

// The order matters: the type step reads the extension from the new URL, the aliases need the URL
// as their target, and the loading state comes last because OnFinished only finishes a part that
// is in it.
Status MimeBodyPart::BeginPartUrl() {
  RETURN_IF_ERROR(MakePartUrl({}));
  if (part_url_.IsEmpty()) return STATUS_ERROR;
  RETURN_IF_ERROR(SetPartMimeType());
  RETURN_IF_ERROR(AddAliases());
  if (!BaseUrl().IsEmpty()) {
    UrlResource* resource = part_url_.EnsureResource();
    if (!resource) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(resource->SetUrlAttribute(URL_URL_BASE, BaseUrl()));
  }
  RETURN_IF_ERROR(part_url_.SetIntAttribute(URL_INT_MIME_PART, 1));
  return part_url_.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADING);
}

Status MimeBodyPart::ReportData() {
  UrlResource* resource = part_url_.EnsureResource();
  if (!resource) return STATUS_NO_MEMORY;
  // The flag lives on the URL and is set before the notification, so headers are announced once
  // and before any data, even if a listener causes a nested call.
  if (part_url_.GetIntAttribute(URL_INT_HEADERS_REPORTED) == 0) {
    RETURN_IF_ERROR(part_url_.SetIntAttribute(URL_INT_HEADERS_REPORTED, 1));
    resource->NotifyAll(MSG_URL_HEADERS_READY, 0);
  }
  resource->NotifyAll(MSG_URL_DATA_ARRIVED, 0);
  return STATUS_OK;
}

Status MimeBodyPart::ConsumeDecoded(bool) {
  // The URL is created before the length test, so a part that has decoded nothing yet already has
  // one.
  if (part_url_.IsEmpty()) RETURN_IF_ERROR(BeginPartUrl());
  ByteArray& decoded = Decoded();
  if (decoded.Length() == 0) return STATUS_OK;
  UrlResource* resource = part_url_.EnsureResource();
  if (!resource) return STATUS_NO_MEMORY;
  CacheContent* content = nullptr;
  RETURN_IF_ERROR(resource->EnsureContent(&content));
  RETURN_IF_ERROR(content->Write(decoded.Data(), decoded.Length()));
  // The bytes are dropped only after a successful write; when Write fails they stay in the buffer.
  decoded.Consume(decoded.Length());
  decoded.Compact();
  return ReportData();
}

Status MimeBodyPart::OnFinished() {
  // Nothing is to be closed when no URL was made or its load has already left the loading state.
  if (part_url_.IsEmpty() || part_url_.GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADING) {
    return STATUS_OK;
  }
  UrlResource* resource = part_url_.EnsureResource();
  if (!resource) return STATUS_NO_MEMORY;
  // Finishing comes before the report, so listeners find the load finished. The report also
  // announces the headers of a part that never had any data.
  resource->FinishLoadAsLoaded();
  return ReportData();
}

bool MimeBodyPart::NeedsAttachmentLink() const {
  // A part with an alias or a cid: URL asks for a link even when it has been displayed; otherwise
  // only a part with a URL that was not displayed does.
  if (!location_alias_.IsEmpty() || !name_alias_.IsEmpty() || !cid_url_.IsEmpty()) return true;
  return !part_url_.IsEmpty() && !(Flags() & MIME_DISPLAYED);
}

void MimeBodyPart::SetSecure(bool secure) {
  MimePartReader::SetSecure(secure);
  // This covers a URL that already exists; one made later takes the setting from Flags() in
  // MakePartUrl. The method returns nothing, so a failure to store the attribute is dropped.
  if (secure && !part_url_.IsEmpty()) part_url_.SetIntAttribute(URL_INT_PROTECTED, 1).Ignore();
}
