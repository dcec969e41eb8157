/*
 * Keeps what the HTTP exchange of one URL has sent and received, and serves it through getters and
 * setters that select a field by numeric id. Small values share one flag word; texts, request
 * headers, body, links and the login challenge have members of their own. Some const getters do
 * work: a redirect text is resolved into a URL on first use, and building the header block may
 * replace the stored header list, so reading can change state and invalidate pointers into it. A
 * smaller record does the same for mail URLs.
 */
#include "core/net/http_info.h"

#include "core/base/module/core.h"
#include "core/base/records/byte_array.h"
#include "core/net/http_date.h"
#include "core/net/mime_header_set.h"
#include "core/net/post_part.h"
#include "core/net/script_headers.h"
#include "core/url/model/url_host.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_module.h"

namespace {

// These bits live in flags_ together with the HTTP_INFO_ masks and shifts for the method, the
// login states and redirect suppression. A new bit must stay clear of all of them.
constexpr uint32_t BIT_MUST_REVALIDATE = 1u << 13;
constexpr int GENERATION_SHIFT = 14;
// Three bits, 14 to 16, so the field holds values from 0 to 7.
constexpr uint32_t GENERATION_MASK = 7u << GENERATION_SHIFT;
constexpr uint32_t BIT_EXPIRY_CHECK = 1u << 19;
constexpr uint32_t BIT_UNCOUNTED = 1u << 22;
constexpr uint32_t BIT_ACCEPT_ENCODING = 1u << 23;
constexpr uint32_t BIT_RAW = 1u << 24;

// Answers 0 while there is no core, so a record can also be made then.
uint32_t CurrentGeneration() noexcept { return Core::Exists() ? g_core.Generation() : 0; }

// Maps an attribute id to its bit. The answer 0 means the id is no flag, and the integer getter
// and setter then go on to their own switch.
uint32_t FlagOf(int id) noexcept {
  switch (id) {
    case URL_INT_RAW: return BIT_RAW;
    case URL_INT_MUST_REVALIDATE: return BIT_MUST_REVALIDATE;
    case URL_INT_EXPIRY_CHECK: return BIT_EXPIRY_CHECK;
    case URL_INT_UNCOUNTED: return BIT_UNCOUNTED;
    case URL_INT_ACCEPT_ENCODING: return BIT_ACCEPT_ENCODING;
    default: return 0;
  }
}

// The copy is finished before the old value is replaced. A failure therefore leaves the old text
// in place, and the source may even lie inside *out. Empty text empties the string without an
// allocation.
Status SetText(ByteString* out, std::string_view text) {
  ByteString next;
  if (!text.empty()) RETURN_IF_ERROR(next.Set(text.data(), static_cast<int>(text.size())));
  *out = std::move(next);
  return STATUS_OK;
}

// The view points into the string and ends with its next change.
std::string_view View(const ByteString& text) noexcept {
  return {text.CStr(), static_cast<size_t>(text.Length())};
}

// The first token of a header value: after leading white space, up to
// white space, ";" or ",".
std::string_view FirstToken(std::string_view value) noexcept {
  // For " gzip;q=1" the blank is dropped and the token is "gzip". A value of blanks only gives an
  // empty token, and one without a separator is taken whole.
  const size_t start = value.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  value.remove_prefix(start);
  return value.substr(0, value.find_first_of(" \t;,"));
}

// The statuses reported as redirects; 304 is in the same hundred but names no new address.
bool IsRedirectStatus(uint16_t status) noexcept {
  return status == 300 || status == 301 || status == 302 || status == 303 || status == 307;
}

// Null while no URL module is running; callers then answer with an empty URL.
UrlFacade* Facade() noexcept {
  UrlModule* module = UrlModule::Current();
  return module ? module->Facade() : nullptr;
}

bool IsSetCookie(std::string_view name) noexcept { return NameCompareNoCase(name, "Set-Cookie") == 0; }

}  // namespace

void HttpLinkRecord::Clear() noexcept {
  value_.Free();
  target_.Free();
  parameters_.Clear();
}

// Splits a link value into its bracketed target and the parameters behind the first semicolon
// after it. A value that does not open with a bracket has no target and is parsed as parameters
// from its start.
Status HttpLinkRecord::SetFromText(std::string_view value) noexcept {
  // The old contents go first, so the argument must not point into this record.
  Clear();
  // A zero byte ends the text, as it ends the stored value.
  value = value.substr(0, value.find('\0'));
  Status status = SetText(&value_, value);
  std::string_view rest = value;
  if (status.IsOk() && !value.empty() && value[0] == '<') {
    const size_t close = value.find('>', 1);
    const size_t target_end = close == std::string_view::npos ? value.size() : close;
    // With the closing bracket at index 6, the target is the 5 characters from index 1. Without a
    // closing bracket it runs to the end of the value.
    status = SetText(&target_, value.substr(1, target_end - 1));
    // The search starts at the target's end, so a semicolon inside the brackets separates nothing.
    // When the bracket is missing, nothing is left to search and there are no parameters.
    const size_t separator = value.find(';', target_end);
    rest = separator == std::string_view::npos ? std::string_view() : value.substr(separator + 1);
  }
  if (status.IsOk() && !rest.empty()) status = parameters_.Parse(rest, NV_PARSE_LINK_PARAMETERS);
  // A record is filled completely or left empty, never half.
  if (!status.IsOk()) Clear();
  return status;
}

// Copies parts that were split earlier, without parsing again. As in SetFromText, the arguments
// must not belong to this record, because it is cleared first.
Status HttpLinkRecord::SetFromStored(std::string_view value, std::string_view target,
                                     const NameValueList& parameters) noexcept {
  Clear();
  Status status = SetText(&value_, value);
  if (status.IsOk()) status = SetText(&target_, target);
  for (const NameValueItem* item = parameters.First(); status.IsOk() && item; item = parameters.Next(item)) {
    status = parameters_.CopyItem(*item);
  }
  if (!status.IsOk()) Clear();
  return status;
}

void HttpAuthChallenge::SetServer(UrlHost* host, HttpAuthPortRecord* port, uint16_t first_word,
                                  uint16_t second_word) noexcept {
  // The new references are taken before the old ones are dropped. If the same host or port is set
  // again, releasing first could destroy it while it is still needed.
  if (host) host->AddRef();
  if (port) port->AddRef();
  if (host_) host_->Release();
  if (port_) port_->Release();
  host_ = host;
  port_ = port;
  first_word_ = first_word;
  second_word_ = second_word;
}

// The list is made on first use. The answer is null when memory runs out, and the list stays owned
// by the challenge.
NameValueList* HttpAuthChallenge::EnsureParameters() noexcept {
  if (!parameters_) parameters_ = NameValueList::ConstructVariant(NV_TABLE_AUTHENTICATION_WORDS);
  return parameters_.get();
}

// The pointers are nulled after their references are given back, so a second call releases nothing
// twice.
void HttpAuthChallenge::Release() noexcept {
  if (host_) host_->Release();
  if (port_) port_->Release();
  host_ = nullptr;
  port_ = nullptr;
  parameters_.reset();
}

// The current generation is shifted to bit 14 and masked, so it cannot spill into the neighbouring
// flags. GetIntAttribute later compares this stamp with the generation of that moment.
UrlHttpInfo::UrlHttpInfo(UrlRecord* record) noexcept
    : record_(record),
      flags_(BIT_EXPIRY_CHECK | BIT_ACCEPT_ENCODING | ((CurrentGeneration() << GENERATION_SHIFT) & GENERATION_MASK)) {}

UrlHttpInfo::~UrlHttpInfo() {
  redirect_target_.reset();
  body_element_.reset();
  challenge_.reset();
  pinned_.UnsetUrl();
  response_headers_.reset();
  request_headers_.reset();
  // Body text is wiped, not just freed, wherever this class discards it.
  WipeText(&body_text_);
  // AddLink gave up its ownership of the records to this list, so they have to be deleted here.
  links_.DeleteAll();
}

// Casting the const away is allowed because this overload runs on a non-const object; the id table
// then exists only once.
ByteString* UrlHttpInfo::Text(int id) noexcept {
  return const_cast<ByteString*>(static_cast<const UrlHttpInfo*>(this)->Text(id));
}

// Finds the member behind an id, or null for an id that is no plain stored text. For the chosen
// redirect this is the unresolved text, so the getters look at the resolved target first.
const ByteString* UrlHttpInfo::Text(int id) const noexcept {
  switch (id) {
    case URL_STR_FIRST_TOKEN: return &first_token_;
    case URL_STR_LANGUAGE: return &language_;
    case URL_STR_CONTENT_LOCATION: return &content_location_;
    case URL_STR_BODY_TYPE: return &body_type_;
    case URL_STR_DATE: return &date_;
    case URL_STR_CONTENT_ENCODING: return &content_encoding_;
    case URL_STR_ETAG: return &etag_;
    case URL_STR_LAST_MODIFIED: return &last_modified_;
    case URL_STR_LOCATION: return &location_;
    case URL_STR_REDIRECT_CHOSEN: return &redirect_text_;
    case URL_STR_REFRESH_URL: return &refresh_url_;
    case URL_STR_REASON: return &reason_;
    default: return nullptr;
  }
}

UrlHandle UrlHttpInfo::OwnUrl() const noexcept { return record_ ? UrlHandle::OfRecord(record_) : UrlHandle(); }

// Resolves the redirect text against the record's own URL once and keeps the handle. If resolving
// fails, the text stays, so a later call tries again.
UrlHandle UrlHttpInfo::RedirectTarget() const {
  if (flags_ & HTTP_INFO_REDIRECT_SUPPRESSED) return UrlHandle();
  if (!redirect_target_ && !redirect_text_.IsEmpty()) {
    UrlFacade* facade = Facade();
    const UrlHandle base = OwnUrl();
    if (!facade || base.IsEmpty()) return UrlHandle();
    // The text is cut at its first "#" only for the look-up.
    const std::string_view text = View(redirect_text_);
    // For "/a#b" the look-up gets "/a" and the fragment "b". A "#" at the very end yields no
    // fragment.
    const size_t hash = text.find('#');
    ByteString fragment;
    Status status = STATUS_OK;
    if (hash != std::string_view::npos && hash + 1 < text.size()) status = SetText(&fragment, text.substr(hash + 1));
    UrlHandle target;
    if (status.IsOk()) {
      status = facade->MakeUrlFromUtf8(&target, &base, text.substr(0, hash), fragment.IsEmpty() ? nullptr : fragment.CStr(),
                                       false);
    }
    if (status.IsOk() && !target.IsEmpty()) {
      redirect_target_ = MakeOwn<UrlHandle>(target);
      if (!redirect_target_) status = STATUS_NO_MEMORY;
    }
    if (!status.IsOk()) {
      // Only a lack of memory is recorded; an address that cannot be resolved just gives no
      // redirect.
      if (status == STATUS_NO_MEMORY) RecordErrorCondition(status).Ignore();
      return UrlHandle();
    }
  }
  if (!redirect_target_) return UrlHandle();
  // This runs on each call with a target, also when it was resolved earlier, so a range start set
  // in between still reaches it. A failure is recorded, but the target is returned all the same.
  if (range_start_ != 0) {
    // The target's resource keeps it for the target's own load.
    const Status carried = redirect_target_->EnsureResource()
                               ? redirect_target_->SetIntAttribute(URL_INT_RANGE_START, static_cast<int32_t>(range_start_))
                               : STATUS_NO_MEMORY;
    if (!carried.IsOk()) RecordErrorCondition(carried).Ignore();
  }
  // From here the handle is the only source; the string getters ask it for the name.
  redirect_text_.Free();
  return *redirect_target_;
}

// Answers the Content-Location as a URL only when it names the same server as the response, or
// when the base URL carries the URL_INT_TRUSTED attribute.
UrlHandle UrlHttpInfo::ContentLocation() const {
  UrlFacade* facade = Facade();
  const UrlHandle base = OwnUrl();
  if (content_location_.IsEmpty() || !facade || base.IsEmpty()) return UrlHandle();
  UrlHandle resolved;
  if (!facade->GetUrlRelativeNarrow(&resolved, base, View(content_location_), false).IsOk()) return UrlHandle();
  if (resolved.IsEmpty() || base.GetIntAttribute(URL_INT_TRUSTED) != 0) return resolved;
  UniString base_host;
  UniString resolved_host;
  // When a host name cannot be copied, the servers cannot be compared. There is no answer, but the
  // text is kept for another try.
  if (!base.CopyUniStringAttribute(URL_USTR_HOST, &base_host).IsOk() ||
      !resolved.CopyUniStringAttribute(URL_USTR_HOST, &resolved_host).IsOk()) {
    return UrlHandle();
  }
  // Type, explicit port and host must all agree; one difference makes it another server.
  const bool same = base.GetIntAttribute(URL_INT_REAL_TYPE) == resolved.GetIntAttribute(URL_INT_REAL_TYPE) &&
                    base.GetIntAttribute(URL_INT_EXPLICIT_PORT) == resolved.GetIntAttribute(URL_INT_EXPLICIT_PORT) &&
                    base_host.Compare(resolved_host.CStr()) == 0;
  if (same) return resolved;
  // Another server's address is not this response's to give.
  content_location_.Free();
  return UrlHandle();
}

UrlHandle UrlHttpInfo::GetUrlAttribute(int id) const {
  switch (id) {
    case URL_URL_REDIRECT: return RedirectTarget();
    case URL_URL_CONTENT_LOCATION: return ContentLocation();
    case URL_URL_REFERRER:
      // The self reference is kept as a flag and becomes a handle only for the caller.
      return self_referrer_ ? UrlHandle::OfRecord(record_) : referrer_;
    case URL_URL_PINNED: return pinned_.Record() ? UrlHandle::OfRecord(pinned_.Record()) : UrlHandle();
    default: return UrlHandle();
  }
}

// An unknown id leaves *word as it was, so the caller has to initialise it. The links answer is a
// pointer to the first record, which stays owned here.
void UrlHttpInfo::GetOtherAttribute(int id, uintptr_t* word) const {
  switch (id) {
    case URL_PTR_LAST_MODIFIED:
      *word = last_modified_.IsEmpty() ? 0 : ParseHttpDate(View(last_modified_));
      break;
    case URL_PTR_LINKS: *word = reinterpret_cast<uintptr_t>(FirstLink()); break;
    case URL_PTR_EXPIRY: *word = expiry_; break;
    default: break;
  }
}

const UniString* UrlHttpInfo::GetUniStringAttribute(int id) const {
  return id == URL_USTR_FILE_NAME || id == URL_USTR_FILE_NAME_2 ? &file_name_ : nullptr;
}

// The answer points into this record. The header block and the redirect name are built anew at
// each call into one member each, so the next call overwrites the text an earlier one returned.
const ByteString* UrlHttpInfo::GetStringAttribute(int id) const {
  if (id == URL_STR_REDIRECT_CHOSEN && redirect_target_) {
    return redirect_target_->CopyStringAttribute(URL_STR_FORM_21, &redirect_name_).IsOk() ? &redirect_name_ : nullptr;
  }
  if (id == URL_STR_HEADER_BLOCK) return BuildHeaderBlock(&header_block_).IsOk() ? &header_block_ : nullptr;
  return Text(id);
}

int32_t UrlHttpInfo::GetIntAttribute(int id) const {
  // Flag ids are answered as 0 or 1, whatever their bit position.
  if (const uint32_t flag = FlagOf(id)) return (flags_ & flag) != 0 ? 1 : 0;
  switch (id) {
    case URL_INT_GENERATION: return static_cast<int32_t>((flags_ & GENERATION_MASK) >> GENERATION_SHIFT);
    case URL_INT_CORRECTED_AGE: return corrected_age_;
    case URL_INT_METHOD: return static_cast<int32_t>(flags_ & HTTP_INFO_METHOD_MASK);
    case URL_INT_RANGE_START: return static_cast<int32_t>(range_start_);
    case URL_INT_REFRESH_DELAY: return refresh_delay_;
    case URL_INT_HTTP_STATUS: return status_;
    case URL_INT_IS_REDIRECT: return IsRedirectStatus(status_) ? 1 : 0;
    case URL_INT_REDIRECT_COUNT: return redirect_count_;
    case URL_INT_CURRENT_GENERATION:
      return CurrentGeneration() == (flags_ & GENERATION_MASK) >> GENERATION_SHIFT ? 1 : 0;
    default: return 0;
  }
}

// An unknown id empties *out, where GetUniStringAttribute answers null.
Status UrlHttpInfo::CopyUniStringAttribute(int id, UniString* out) const {
  if (id != URL_USTR_FILE_NAME && id != URL_USTR_FILE_NAME_2) return out->Set(nullptr);
  return out->Set(file_name_.CStr(), file_name_.Length());
}

Status UrlHttpInfo::CopyStringAttribute(int id, ByteString* out) const {
  if (id == URL_STR_REDIRECT_CHOSEN && redirect_target_) {
    return redirect_target_->CopyStringAttribute(URL_STR_FORM_21, out);
  }
  if (id == URL_STR_HEADER_BLOCK) return BuildHeaderBlock(out);
  // For this id *out is input as well: it brings the header's name and takes back its value. The
  // pointer getter has no such case.
  if (id == URL_STR_HEADER) return FindResponseHeader(out);
  const ByteString* text = Text(id);
  return text ? out->Set(*text) : out->Set(nullptr);
}

// Unknown ids are ignored and still answer success, as in the other setters here.
Status UrlHttpInfo::SetIntAttribute(int id, int32_t value) {
  if (const uint32_t flag = FlagOf(id)) {
    // This id looks at the lowest bit only: 2 switches it off, while any other flag would be
    // switched on by 2.
    const bool on = id == URL_INT_UNCOUNTED ? (value & 1) != 0 : value != 0;
    SetFlags(flag, on);
    return STATUS_OK;
  }
  switch (id) {
    case URL_INT_CORRECTED_AGE: corrected_age_ = value; break;
    case URL_INT_METHOD:
      // The value is masked so that a large one cannot reach the flags beside the method.
      flags_ = (flags_ & ~HTTP_INFO_METHOD_MASK) | (static_cast<uint32_t>(value) & HTTP_INFO_METHOD_MASK);
      break;
    case URL_INT_RANGE_START: range_start_ = static_cast<uint32_t>(value); break;
    case URL_INT_REFRESH_DELAY: refresh_delay_ = static_cast<int16_t>(value); break;
    case URL_INT_HTTP_STATUS: status_ = static_cast<uint16_t>(value); break;
    case URL_INT_REDIRECT_COUNT:
      redirect_count_ = static_cast<int16_t>(value);
      // The count also decides this flag: 0 clears it and anything else sets it. A caller that
      // wants another setting must store URL_INT_ACCEPT_ENCODING after the count.
      SetFlags(BIT_ACCEPT_ENCODING, redirect_count_ != 0);
      break;
    default: break;
  }
  return STATUS_OK;
}

Status UrlHttpInfo::SetUrlAttribute(int id, const UrlHandle& url) {
  switch (id) {
    case URL_URL_REDIRECT: {
      Own<UrlHandle> next;
      if (!url.IsEmpty()) {
        // The new handle is made before the old target is touched, so running out of memory
        // changes nothing.
        next = MakeOwn<UrlHandle>(url);
        if (!next) return STATUS_NO_MEMORY;
      }
      redirect_target_ = std::move(next);
      // A leftover text would be resolved by the next RedirectTarget call and would bring a
      // cleared redirect back.
      redirect_text_.Free();
      break;
    }
    case URL_URL_REFERRER:
      // A URL that is its own referrer must not hold itself: it would never go.
      self_referrer_ = !url.IsEmpty() && url.Record() == record_;
      referrer_ = self_referrer_ ? UrlHandle() : url;
      break;
    case URL_URL_PINNED:
      if (url.IsEmpty()) {
        pinned_.UnsetUrl();
      } else {
        pinned_.SetUrl(url);
      }
      break;
    default: break;
  }
  return STATUS_OK;
}

// For an added header the word is the address of a name and value pair, read during the call; 0 is
// ignored.
Status UrlHttpInfo::SetOtherAttribute(int id, uintptr_t word) {
  if (id == URL_PTR_EXPIRY) expiry_ = word;
  if (id == URL_PTR_ADD_HEADER && word != 0) {
    const auto* header = reinterpret_cast<const UrlRequestHeader*>(word);
    return AddRequestHeader(header->name, header->value);
  }
  return STATUS_OK;
}

Status UrlHttpInfo::SetUniStringAttribute(int id, std::u16string_view text) {
  if (id != URL_USTR_FILE_NAME && id != URL_USTR_FILE_NAME_2) return STATUS_OK;
  UniString next;
  if (!text.empty()) RETURN_IF_ERROR(next.Set(text.data(), static_cast<int>(text.size())));
  file_name_ = std::move(next);
  return STATUS_OK;
}

// Most texts are stored as given; the cases here cut, refuse or invalidate something.
Status UrlHttpInfo::SetStringAttribute(int id, std::string_view text) {
  switch (id) {
    case URL_STR_FIRST_TOKEN: return SetText(&first_token_, FirstToken(text));
    // A location over the limit is stored as empty, not cut, since a shortened address would lead
    // elsewhere.
    case URL_STR_LOCATION: return SetText(&location_, text.size() > HTTP_MAX_LOCATION ? std::string_view() : text);
    case URL_STR_REDIRECT_CHOSEN:
      // The text is stored first, so on failure the old target still stands. The target is then
      // dropped, or it would hide the new text from RedirectTarget.
      RETURN_IF_ERROR(SetText(&redirect_text_, text));
      redirect_target_.reset();
      return STATUS_OK;
    default: {
      ByteString* stored = Text(id);
      return stored ? SetText(stored, text) : STATUS_OK;
    }
  }
}

// Adds a script's header to the request. A refused header is dropped with STATUS_OK, so success
// does not prove that it was added.
Status UrlHttpInfo::AddRequestHeader(std::string_view name, std::string_view value) noexcept {
  // The check reads the method stored at this moment, so the method has to be set before the
  // headers.
  if (!IsAcceptableScriptHeader(name, value, GetIntAttribute(URL_INT_METHOD) == HTTP_METHOD_SEARCH)) {
    return STATUS_OK;
  }
  if (!request_headers_) {
    request_headers_ = MakeOwn<MimeHeaderSet>();
    if (!request_headers_) return STATUS_NO_MEMORY;
  }
  const Status set = request_headers_->SetValue(name, value);
  // A byte the header line cannot carry: refused as the rules above are.
  if (set == STATUS_NOT_ALLOWED) return STATUS_OK;
  RETURN_IF_ERROR(set);
  // The script's type replaces the body's own.
  if (body_element_ && NameCompareNoCase(name, "Content-Type") == 0) {
    // Without this the body element would keep a second Content-Type beside the script's.
    body_element_->Headers().RemoveField("Content-Type", false);
  }
  return STATUS_OK;
}

// Text and element exclude each other: setting one drops the other. The new text is copied first,
// so a failure keeps the old body.
Status UrlHttpInfo::SetBodyText(std::string_view text) noexcept {
  ByteString next;
  if (!text.empty()) RETURN_IF_ERROR(next.Set(text.data(), static_cast<int>(text.size())));
  WipeText(&body_text_);
  body_text_ = std::move(next);
  body_element_.reset();
  body_includes_headers_ = false;
  return STATUS_OK;
}

// Takes over the element; a null one leaves the request without a body.
void UrlHttpInfo::SetBodyElement(Own<PostPartBase> element) noexcept {
  WipeText(&body_text_);
  body_includes_headers_ = false;
  body_element_ = std::move(element);
}

// new_data only says the body differs from the one sent before: either way
// the next request of this URL carries it.
Status UrlHttpInfo::SetRequestBody(std::string_view body, bool /*new_data*/, bool includes_headers) {
  RETURN_IF_ERROR(SetBodyText(body));
  // SetBodyText clears this mark, so it must be set after that call.
  body_includes_headers_ = includes_headers;
  resend_body_ = true;
  return STATUS_OK;
}

Status UrlHttpInfo::SetRequestBodyElement(Own<UrlBodyElement> element, bool /*new_data*/) {
  // The type is tested while the parameter still owns the element, so one of another type is
  // destroyed on return. After release() nothing can fail before the new owner has it.
  auto* part = dynamic_cast<PostPartBase*>(element.get());
  if (!part) return STATUS_NOT_SUPPORTED;
  element.release();
  SetBodyElement(Own<PostPartBase>(part));
  resend_body_ = true;
  return STATUS_OK;
}

Status UrlHttpInfo::AddLink(std::string_view value) noexcept {
  Own<HttpLinkRecord> link = MakeOwn<HttpLinkRecord>();
  if (!link) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(link->SetFromText(value));
  // The list takes the record only once it is parsed; on a failure above, the record goes with its
  // owner.
  link.release()->AppendTo(&links_);
  return STATUS_OK;
}

// False means that memory ran out; an existing challenge is kept with its contents.
bool UrlHttpInfo::EnsureAuthChallenge() noexcept {
  if (!challenge_) challenge_ = MakeOwn<HttpAuthChallenge>();
  return challenge_ != nullptr;
}

// The two bits are cleared before the new state goes in, and the state is cut to two bits: 2 over
// an old 1 gives 2, not 3.
void UrlHttpInfo::SetServerAuthState(int state) noexcept {
  flags_ = (flags_ & ~(3u << HTTP_INFO_SERVER_AUTH_SHIFT)) | ((static_cast<uint32_t>(state) & 3) << HTTP_INFO_SERVER_AUTH_SHIFT);
}

void UrlHttpInfo::SetProxyAuthState(int state) noexcept {
  flags_ = (flags_ & ~(3u << HTTP_INFO_PROXY_AUTH_SHIFT)) | ((static_cast<uint32_t>(state) & 3) << HTTP_INFO_PROXY_AUTH_SHIFT);
}

// Writes the response headers as text, with values of equal names joined on the line of the first.
// The headers A: 1, B: 2, A: 3 give the lines "A: 1, 3" and "B: 2", then an empty line. Without
// headers the result is empty.
Status UrlHttpInfo::BuildHeaderBlock(ByteString* out) const {
  const NameValueList* list = response_headers_.get();
  const int32_t count = list ? list->GetCount() : 0;
  if (count == 0) return out->Set(nullptr);
  // Marks the items already joined to an earlier line, so the outer loop passes over them.
  Own<bool[]> emitted = MakeOwnArray<bool>(static_cast<size_t>(count));
  if (!emitted) return STATUS_NO_MEMORY;
  ByteString text;
  bool regroup = false;
  for (int32_t i = 0; i < count; ++i) {
    if (emitted[i]) continue;
    const NameValueItem* item = list->Get(i);
    RETURN_IF_ERROR(text.Append(item->Name().data(), static_cast<int>(item->Name().size())));
    RETURN_IF_ERROR(text.Append(": ", 2));
    RETURN_IF_ERROR(text.Append(item->Value().data(), static_cast<int>(item->Value().size())));
    // Cookie lines are not joined, because a comma can be part of their value, as in an expiry
    // date.
    if (!IsSetCookie(item->Name())) {
      bool adjacent = true;
      for (int32_t j = i + 1; j < count; ++j) {
        const NameValueItem* later = list->Get(j);
        if (emitted[j] || NameCompareNoCase(later->Name(), item->Name()) != 0) {
          // Only an item not yet written counts as lying in between. Joining across one means that
          // the text order now differs from the list order.
          if (!emitted[j]) adjacent = false;
          continue;
        }
        emitted[j] = true;
        if (!adjacent) regroup = true;
        RETURN_IF_ERROR(text.Append(", ", 2));
        RETURN_IF_ERROR(text.Append(later->Value().data(), static_cast<int>(later->Value().size())));
      }
    }
    RETURN_IF_ERROR(text.Append("\r\n", 2));
  }
  RETURN_IF_ERROR(text.Append("\r\n", 2));
  *out = std::move(text);
  // This comes last because it may replace the list that list and item point into. Callers must
  // not keep item pointers across this call either.
  if (regroup) RegroupResponseHeaders();
  return STATUS_OK;
}

// Needs an existing header list. Items are moved but not joined: A, B, A becomes A, A, B.
void UrlHttpInfo::RegroupResponseHeaders() const noexcept {
  // The same items, each name's later namesakes moved up behind its first
  // (Set-Cookie lines stay where they are); when memory runs out the list
  // keeps its order, which reads the same.
  const NameValueList& list = *response_headers_;
  const int32_t count = list.GetCount();
  Own<bool[]> placed = MakeOwnArray<bool>(static_cast<size_t>(count));
  Own<NameValueList> grouped = MakeOwn<NameValueList>(&list);
  if (!placed || !grouped) return;
  for (int32_t i = 0; i < count; ++i) {
    if (placed[i]) continue;
    const NameValueItem* item = list.Get(i);
    // An early return discards the half-built copy; the stored list has not been touched yet.
    if (!grouped->CopyItem(*item).IsOk()) return;
    if (IsSetCookie(item->Name())) continue;
    for (int32_t j = i + 1; j < count; ++j) {
      if (placed[j] || NameCompareNoCase(list.Get(j)->Name(), item->Name()) != 0) continue;
      placed[j] = true;
      if (!grouped->CopyItem(*list.Get(j)).IsOk()) return;
    }
  }
  // This destroys the old list, so the reference to it must not be used afterwards.
  response_headers_ = std::move(grouped);
}

// The argument brings the name and leaves with the value. It is overwritten only after the search,
// which reads the name from it. An empty name or a header not present gives an empty result.
Status UrlHttpInfo::FindResponseHeader(ByteString* name_and_out) const {
  const NameValueItem* found = nullptr;
  if (response_headers_ && !name_and_out->IsEmpty()) {
    found = response_headers_->FindByName(View(*name_and_out));
  }
  if (!found) return name_and_out->Set(nullptr);
  return SetText(name_and_out, found->Value());
}

UrlMailtoInfo::UrlMailtoInfo() noexcept = default;
UrlMailtoInfo::~UrlMailtoInfo() = default;

ByteString* UrlMailtoInfo::Text(int id) noexcept {
  return const_cast<ByteString*>(static_cast<const UrlMailtoInfo*>(this)->Text(id));
}

// As in the HTTP record, null marks an id that has no text here.
const ByteString* UrlMailtoInfo::Text(int id) const noexcept {
  switch (id) {
    case URL_STR_MAIL_SUBJECT: return &subject_;
    case URL_STR_MAIL_BODY: return &body_;
    case URL_STR_MAIL_67: return &third_;
    default: return nullptr;
  }
}

// The pointer is lent; the element stays owned by this record. Other ids leave *word unchanged.
void UrlMailtoInfo::GetOtherAttribute(int id, uintptr_t* word) const {
  if (id == URL_PTR_MAIL_BODY) *word = reinterpret_cast<uintptr_t>(body_element_.get());
}

const ByteString* UrlMailtoInfo::GetStringAttribute(int id) const { return Text(id); }

Status UrlMailtoInfo::CopyStringAttribute(int id, ByteString* out) const {
  const ByteString* text = Text(id);
  return text ? out->Set(*text) : out->Set(nullptr);
}

Status UrlMailtoInfo::SetOtherAttribute(int id, uintptr_t word) {
  // The word is a pointer that this record takes over, deleting the element it held before; 0 just
  // removes it.
  if (id == URL_PTR_MAIL_BODY) body_element_.reset(reinterpret_cast<PostPartBase*>(word));
  return STATUS_OK;
}

Status UrlMailtoInfo::SetStringAttribute(int id, std::string_view text) {
  ByteString* stored = Text(id);
  return stored ? SetText(stored, text) : STATUS_OK;
}

// The record pointer is passed on without taking ownership and may be null; the URLs resolved
// against it are then empty.
Own<UrlAttributeRecord> MakeUrlHttpInfo(UrlRecord* record) { return MakeOwn<UrlHttpInfo>(record); }
