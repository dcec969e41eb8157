// The HTTP loader's answer side: response headers into URL attributes, the
// status decision, reporting, redirects, challenges and the end of a load.
#include <cstring>
#include <string>

#include "core/base/console/console_entry.h"
#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/integer_text.h"
#include "core/base/time/current_time.h"
#include "core/encodings/charsets/charset_guesser.h"
#include "core/encodings/charsets/charset_registry.h"
#include "core/encodings/mime/deflate_decoder.h"
#include "core/net/http_info.h"
#include "core/net/http_server_entry.h"
#include "core/net/loaders/file_loader.h"
#include "core/net/loaders/http_loader.h"
#include "core/net/loaders/http_loader_headers.h"
#include "core/net/loaders/multipart_http_content.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/auth/auth_element.h"
#include "core/url/auth/digest_auth.h"
#include "core/url/auth/url_auth_queue.h"
#include "core/url/cache/cache_errors.h"
#include "core/url/cookies/cookie_manager.h"
#include "core/url/model/url_host.h"
#include "core/url/pages/auth_failure_page.h"
#include "core/url/pages/generated_page.h"
#include "core/url/pages/generated_text.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/net_errors.h"
#include "core/url/service/url_module.h"
#include "core/url/service/url_service.h"

namespace {

std::string_view View(const ByteString& text) noexcept { return std::string_view(text.CStr(), text.Length()); }

// The fallback covers both a missing network group and a key the group does not know, for which
// the index is negative. A host, when given, is passed on so that the value read can be the one
// for that host.
int32_t NetworkInt(const char* section, const char* key, int32_t fallback, const uni_char* host = nullptr) {
  const PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
  const int32_t index = network ? network->FindInt(section, key) : -1;
  return index >= 0 ? network->GetInt(index, host) : fallback;
}

// 304, 305 and 306 are left out on purpose of the callers: 304 confirms the stored copy and 305
// gets its own refusal page in FinishStep. A 308 is not followed either.
bool IsRedirect(int status) noexcept { return (status >= 300 && status <= 303) || status == 307; }

// The response headers kept as URL text attributes.
struct HeaderAttribute {
  const char* name;
  int attribute;
  // True joins the values of repeated headers with ", "; false keeps the first one found.
  bool all;
};
constexpr HeaderAttribute HEADER_ATTRIBUTES[] = {
    {"Date", URL_STR_DATE, false},
    {"Age", URL_STR_AGE, false},
    {"Cache-Control", URL_STR_CACHE_CONTROL, true},
    {"Pragma", URL_STR_PRAGMA, false},
    {"Expires", URL_STR_EXPIRES, false},
    {"ETag", URL_STR_ETAG, false},
    {"Last-Modified", URL_STR_LAST_MODIFIED, false},
    {"Content-Location", URL_STR_CONTENT_LOCATION, false},
    {"Content-Language", URL_STR_LANGUAGE, false},
    {"Location", URL_STR_LOCATION, false},
    {"Content-Encoding", URL_STR_CONTENT_ENCODING, false},
    {"Default-Style", URL_STR_FIRST_TOKEN, true},
};

// The texts of the stored response that a new one replaces.
constexpr int FORGOTTEN_TEXTS[] = {URL_STR_ETAG,      URL_STR_CHARSET,      URL_STR_MIME_TYPE, URL_STR_DATE,
                                   URL_STR_LAST_MODIFIED, URL_STR_REFRESH_URL, URL_STR_LOCATION, URL_STR_REDIRECT_CHOSEN,
                                   URL_STR_CONTENT_ENCODING, URL_STR_CONTENT_LOCATION, URL_STR_LANGUAGE,
                                   URL_STR_DRM_BOUNDARY};

// Passing the previous item back to FindByName continues the search behind it, so the loop ends on
// the last match. Null when the name does not occur.
NameValueItem* LastNamed(const NameValueList& headers, std::string_view name) {
  NameValueItem* last = nullptr;
  for (NameValueItem* item = headers.FindByName(name); item; item = headers.FindByName(name, NV_FIND_ANY, item)) last = item;
  return last;
}

char Lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

void NoteRefusedRedirect(const UrlHandle& url, std::string_view location) {
  MessageConsole* console = GetCoreConsole();
  if (!console) return;
  // The note is a courtesy to the console. Whatever raises while it is built is caught here and
  // recorded, so it cannot disturb the redirect failure the caller is handling.
  const Status status = RecoveryFrame::Run([&] {
    ConsoleEntry entry;
    entry.source = CONSOLE_SOURCE_NETWORK;
    entry.severity = CONSOLE_SEVERITY_ERROR;
    ByteString name;
    RaiseIfError(url.CopyStringAttribute(URL_STR_NAME, &name));
    entry.context.SetFrom8OrRaise(name.CStr());
    entry.message.SetFrom8OrRaise("A redirect was refused: ");
    entry.message.Append8OrRaise(location.data(), static_cast<int>(location.size()));
    (void)console->AddMessage(entry);
  });
  if (status.IsError()) RecordErrorCondition(status).Ignore();
}

// The charset of a suggested file name: the one the response's type
// names, else the one the host's name and the bytes suggest, else UTF-8.
class FileNameCharsetOfUrl final : public FileNameCharsetChooser {
 public:
  // Keeps the resource pointer and a reference to the headers without owning them, so the chooser
  // must not outlive the header step that builds it on its stack.
  FileNameCharsetOfUrl(UrlResource* resource, const NameValueList& headers) noexcept
      : resource_(resource), headers_(headers) {}
  const char* Choose(std::string_view bytes) override {
    if (const NameValueItem* type = LastNamed(headers_, "Content-Type")) {
      NameValueList parsed(NV_TABLE_PARAMETER_WORDS);
      const Status status = parsed.Parse(type->Value(), NV_PARSE_MIME_TYPE);
      if (status == STATUS_NO_MEMORY) RaiseIfError(status);
      if (const NameValueItem* named = status.IsOk() ? parsed.FindByName("charset") : nullptr) {
        // Copied because the registry takes a terminated string. A charset the registry does not
        // know is passed over, and the guess below decides instead.
        const std::string name(named->Value());
        if (const char* canonical = CharsetRegistry::CanonicalNameOf(name.c_str())) return canonical;
      }
    }
    const UrlHost* host = resource_->Record()->Host();
    CharsetGuesser guesser(host ? host->Name().CStr() : nullptr, nullptr, nullptr, nullptr, GUESS_UTF8_SEQUENCES, false);
    guesser.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (const char* guessed = guesser.Guess()) return guessed;
    return nullptr;
  }

 private:
  static constexpr int32_t GUESS_UTF8_SEQUENCES = 1;
  UrlResource* resource_;
  const NameValueList& headers_;
};

}  // namespace

// Entry point for posted messages. The cookie message is handled before the transaction check, so
// it works without a transaction. The others must carry the current transaction's id: a late
// "finished" from a transaction that has since been replaced is dropped here and cannot end the
// new request.
void UrlHttpLoader::HandleMessage(MessageId id, MessageParam first, MessageParam second) {
  NetCallGuard guard(this);
  if (id == MSG_COOKIES_READY) {
    ContinueAfterCookies();
    return;
  }
  HttpTransaction* transaction = Transaction();
  if (!transaction || first != transaction->Id()) return;
  switch (id) {
    case MSG_NODE_DATA_READY:
      OnDataReady();
      break;
    case MSG_NODE_FAILED:
      FailStep(static_cast<int>(second));
      break;
    case MSG_NODE_FINISHED:
      FinishStep();
      break;
    default:
      break;
  }
}

// Hands body bytes to the resource. Zero does not mean the end of the body: it is also the answer
// while headers are outstanding, while a challenge's body is thrown away and when the parts store
// has taken the data itself.
uint32_t UrlHttpLoader::ReadRaw(uint8_t* buffer, uint32_t capacity) {
  NetCallGuard guard(this);
  HttpTransaction* transaction = Transaction();
  if (!transaction) return 0;
  if (!headers_done_) {
    // The body was asked for before HeaderStep settled what it is. Nothing is read, and a delayed
    // data-ready message brings the reader back.
    Post(MSG_NODE_DATA_READY, 0, HEADERS_WAIT_MS);
    return 0;
  }
  if (flags_ & BODY_NOT_DOCUMENT) {
    // A challenge's body while credentials are tried: never the document.
    while (Transaction() && Transaction()->ReadBytes(buffer, capacity) > 0) {}
    return 0;
  }
  if (parts_) {
    // The parts are the URL's data; the resource stores nothing itself.
    FeedParts(buffer, capacity, false);
    return 0;
  }
  const uint32_t read = transaction->ReadBytes(buffer, capacity);
  if (read > 0) {
    // FinishStep depends on this flag: without a body it writes its own page for a redirect, or
    // fails the load with the status text for an error.
    received_body_ = true;
    NetUrlLoader::ReportProgress(URL_PROGRESS_BYTES_RECEIVED, static_cast<int>(read), nullptr, nullptr);
  }
  return read;
}

// The transaction's progress reports arrive here. Three kinds change the loader's own state and
// stop here; the rest go on to the base class.
void UrlHttpLoader::ReportProgress(int kind, int value, const char* text, void* answer) {
  NetCallGuard guard(this);
  switch (kind) {
    case 22: {
      // HeaderStep raises on failure. The frame turns that into a status here, so the load ends
      // with a posted failure and nothing is raised into the transaction that is reporting.
      const Status status = RecoveryFrame::Run([this] { HeaderStep(); });
      if (status.IsError()) {
        RecordErrorCondition(status).Ignore();
        PostFailure(NETERR_NO_MEMORY);
      }
      return;
    }
    case 25:
      // The proxy refused the tunnel: its own answer is this request's.
      if (HttpTransaction* transaction = Transaction()) transaction->SetFlags(HTTP_TX_TUNNEL_ANSWER, true);
      OnDataReady();
      return;
    case 27: {
      UrlResource* resource = Resource();
      UrlHttpInfo* info = Info();
      if (!resource || !info) return;
      // Read before the flags are cleared: listeners are told that their data is void only if they
      // had been told of headers in the first place.
      const bool reported = (info->Flags() & HTTP_INFO_HEADERS_REPORTED) != 0;
      resource->SetContentAside();
      // Parts stored from the answer that is replaced are not shown.
      if (HttpPartStore* parts = Parts()) parts->Content()->Reset();
      part_decoders_.DeleteAll();
      resource->SetIntAttribute(URL_INT_HEADERS_REPORTED, 0).Ignore();
      info->SetFlags(HTTP_INFO_HEADERS_REPORTED, false);
      // The replacing answer runs HeaderStep again, and ReadRaw must hold back its body until
      // then.
      headers_done_ = false;
      if (reported) {
        resource->NotifyAll(MSG_URL_PART_ENDED, 0);
        resource->NotifyAll(MSG_URL_DATA_RESET, 0);
      }
      return;
    }
    default:
      NetUrlLoader::ReportProgress(kind, value, text, answer);
  }
}

void UrlHttpLoader::Stop(bool abort) {
  // Done before the transaction check, since a load may be queued for credentials and have no
  // transaction left to stop.
  LeaveAuthQueue();
  HttpTransaction* transaction = Transaction();
  if (!transaction) return;
  NetCallGuard guard(this);
  if (abort) {
    transaction->OnDisconnected(0, 0);
  } else {
    transaction->Stop();
  }
  // The URL keeps its body for a later request; this one is over.
  ReturnBodyElement();
}

void UrlHttpLoader::ReportRequestStarts() {
  const UrlHost* host = Record() ? Record()->Host() : nullptr;
  NetUrlLoader::ReportProgress(URL_PROGRESS_REQUEST_STARTS, 0, host ? host->Name().CStr() : "", nullptr);
}

// Three settings in order of strength: a raw load refuses redirects outright, the URL's own follow
// attribute then allows them, and otherwise the preference for this host decides, with 1 (allowed)
// when it is not set.
bool UrlHttpLoader::RedirectsAllowed() const {
  if (Record()->GetIntAttribute(URL_INT_RAW) != 0) return false;
  if (Record()->GetIntAttribute(URL_INT_FOLLOW_REDIRECTS) != 0) return true;
  const UrlHost* host = Record()->Host();
  return NetworkInt("User Prefs", "Client Pull", 1, host ? host->GetHostName() : nullptr) != 0;
}

// Turns one set of response headers into URL state. The order matters: stored content is dealt
// with first, then old attributes are cleared and new ones written, then the status is judged,
// then the content type and parts are settled, and last come the report and the redirect. Memory
// shortage is raised to ReportProgress. The early returns are for an answer that has already been
// settled or failed.
void UrlHttpLoader::HeaderStep() {
  HttpTransaction* transaction = Transaction();
  UrlResource* resource = Resource();
  UrlHttpInfo* info = Info();
  HttpResponse* response = transaction ? transaction->CurrentResponse() : nullptr;
  if (!response || !resource) return;
  if (!info) RaiseIfError(STATUS_NO_MEMORY);
  const UrlHandle url = Url();
  int status = response->status;
  RaiseIfError(resource->SetOtherAttribute(URL_PTR_LOAD_TIME, static_cast<uintptr_t>(response->request_time)));

  // The answer of a proxy asked for a tunnel (read before the tunnel's
  // end reports it as such): never the origin's.
  if (response->method == HTTP_METHOD_CONNECT) {
    if (status == 407) {
      info->SetFlags(HTTP_INFO_TUNNEL_NEEDS_PROXY_AUTH, true);
    } else {
      NetUrlLoader::ReportProgress(URL_PROGRESS_SECURITY, 0, nullptr, nullptr);
      Record()->SetIntAttribute(URL_INT_STORAGE_KIND, 4).Ignore();
      // A proxy's 302 to a tunnel request becomes 502 here, so it can be neither followed as a
      // redirect nor shown as the origin's success. Statuses from 400 up keep their number.
      if (status < 400) status = 502;
    }
  } else if (status != 304) {
    Record()->SetIntAttribute(URL_INT_STORAGE_KIND, 0).Ignore();
  }
  // When the response is marked as having trailers, those are the headers this step reads, and the
  // work tied to a new request further down is skipped.
  const bool replaced = (response->flags & HTTP_RESPONSE_TRAILERS) != 0;
  NameValueList& headers = replaced ? response->Trailers() : response->Headers();
  if (!replaced && status != 304) {
    info->SetFlags(HTTP_INFO_REQUEST_IN_PROGRESS, false);
    // A URL that redirected to itself is its own previous target: that
    // load is this one.
    const UrlHandle previous = resource->GetUrlAttribute(URL_URL_REDIRECT);
    // The target of an earlier redirect may still be loading for this URL. This answer replaces
    // that redirect, so the old target's load is aborted before its link is forgotten.
    if (!previous.IsEmpty() && previous.Record() != Record() &&
        previous.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADING) {
      if (UrlResource* other = previous.EnsureResource()) other->AbortLoad();
    }
    RaiseIfError(resource->SetStringAttribute(URL_STR_REDIRECT_CHOSEN, {}));
  }
  RaiseIfError(resource->SetStringAttribute(URL_STR_LOCATION, {}));

  // The flag belongs to one answer. It is cleared here and set again below if this answer's body
  // turns out not to be the document.
  flags_ &= ~BODY_NOT_DOCUMENT;
  const bool validating = resource->GetIntAttribute(URL_INT_VALIDATING) != 0;
  const bool validate = (info->Flags() & HTTP_INFO_VALIDATE_STORED) != 0;
  const bool split = resource->GetIntAttribute(URL_INT_RANGE_START) != 0;
  // The request was built on a stored copy, so the status decides what becomes of that copy: 206
  // extends it, 304 confirms it, other statuses below 400 replace it. An error leaves it alone
  // and, in the cases below, has its body discarded.
  if (validating || validate || split) {
    if (status == 206) {
      // The stored part stays and the rest is added to it.
    } else if (status < 400 && validating) {
      if (status != 304) {
        // A stored answer below 300 is emptied in place; a stored redirect or error is set aside
        // instead.
        if (resource->GetIntAttribute(URL_INT_HTTP_STATUS) < 300) {
          if (CacheContent* content = resource->Content()) content->Empty();
        } else {
          resource->SetContentAside();
        }
      }
    } else if (status < 400 && split) {
      resource->SetContentAside();
    } else if (status >= 400) {
      // With the validate flag, an ordinary error such as 500 is accepted as the new document, and
      // just 401 and 407 are withheld. Without it, any status from 400 up is withheld, so a 500 to
      // a range request does not overwrite the stored part.
      if (!validate || status == 401 || status == 407) flags_ |= BODY_NOT_DOCUMENT;
    }
  }

  if (Record()->GetIntAttribute(URL_INT_KEEP_HEADERS) != 0) {
    Own<NameValueList> kept = MakeOwn<NameValueList>(NV_TABLE_HEADER_NAMES);
    if (!kept) RaiseIfError(STATUS_NO_MEMORY);
    for (NameValueItem* item = headers.First(); item; item = headers.Next(item)) {
      const std::string_view name = item->Name();
      // Cookies are left out of the copy kept for later readers of the headers.
      if (EqualsNoCase(name, "Set-Cookie") || EqualsNoCase(name, "Set-Cookie2")) continue;
      RaiseIfError(kept->CopyItem(*item));
    }
    info->SetResponseHeaders(std::move(kept));
  }
  if (const NameValueItem* drm = headers.FindByName("x-oma-drm-separate-delivery")) {
    int32_t seconds = 0;
    if (ParseDecimal(drm->Value(), &seconds) && seconds > 0) {
      resource->SetIntAttribute(URL_INT_DRM_WAIT, static_cast<int32_t>(seconds)).Ignore();
    }
  }
  if (NetworkInt("User Prefs", "Enable Cookies", 3) != 0 && resource->GetIntAttribute(URL_INT_NO_COOKIES) == 0) {
    UrlModule* module = UrlModule::Current();
    if (CookieManager* cookies = module ? module->Cookies() : nullptr) {
      const Status taken = cookies->SetCookiesFromHeaders(url, headers);
      // Cookies that are refused or malformed do not stop the load; only running out of memory
      // does.
      if (taken == STATUS_NO_MEMORY) RaiseIfError(taken);
    }
  }

  // A 304 may or may not bring a new expiry. The old one is saved and zeroed so that, after the
  // header attributes are written, a value other than zero can only be new. If it is still zero,
  // the old one is put back.
  uintptr_t kept_expiry = 0;
  if (status == 304) {
    resource->GetOtherAttribute(URL_PTR_EXPIRY, &kept_expiry);
    // Once headers have been reported, listeners rely on these attributes, so a further pass adds
    // to them. Before that, everything the previous answer left is cleared, or a header missing
    // from the new answer would appear to have its old value.
    RaiseIfError(resource->SetOtherAttribute(URL_PTR_EXPIRY, 0));
  } else if (resource->GetIntAttribute(URL_INT_HEADERS_REPORTED) == 0) {
    for (int id : {URL_INT_RECHECK, URL_INT_MUST_REVALIDATE, URL_INT_PROTECTED}) resource->SetIntAttribute(id, 0).Ignore();
    RaiseIfError(resource->SetOtherAttribute(URL_PTR_EXPIRY, 0));
    RaiseIfError(resource->SetIntAttribute(URL_INT_CONTENT_CODE, CONTENT_UNDETERMINED));
    resource->SetIntAttribute(URL_INT_REFRESH_DELAY, -1).Ignore();
    for (int id : FORGOTTEN_TEXTS) RaiseIfError(resource->SetStringAttribute(id, {}));
    info->DropLinks();
  }
  for (const HeaderAttribute& row : HEADER_ATTRIBUTES) {
    const NameValueItem* item = headers.FindByName(row.name);
    if (!item) continue;
    ByteString value;
    RaiseIfError(value.Set(item->Value().data(), static_cast<int>(item->Value().size())));
    // The search moves on even when row.all is false, but the loop body is then not entered. For
    // Cache-Control, "no-cache" and "max-age=0" in two headers become "no-cache, max-age=0".
    for (item = headers.FindByName(row.name, NV_FIND_ANY, item); row.all && item;
         item = headers.FindByName(row.name, NV_FIND_ANY, item)) {
      RaiseIfError(value.Append(", "));
      RaiseIfError(value.Append(item->Value().data(), static_cast<int>(item->Value().size())));
    }
    RaiseIfError(resource->SetStringAttribute(row.attribute, View(value)));
  }
  if (status == 304) {
    uintptr_t given = 0;
    resource->GetOtherAttribute(URL_PTR_EXPIRY, &given);
    if (given == 0) RaiseIfError(resource->SetOtherAttribute(URL_PTR_EXPIRY, kept_expiry));
  }

  uintptr_t expiry = 0;
  resource->GetOtherAttribute(URL_PTR_EXPIRY, &expiry);
  const int method = transaction->Method();
  // Marks a URL with a query for rechecking although the answer gave it an expiry. It takes a GET
  // or HEAD, the expiry-check attribute and the preference, which is on when not set.
  if (expiry != 0 && NetworkInt("Cache", "Always Check Never-Expiring GET queries", 1) != 0 &&
      resource->GetIntAttribute(URL_INT_EXPIRY_CHECK) != 0 && (method == HTTP_METHOD_GET || method == HTTP_METHOD_HEAD) &&
      Record()->Parts().query.View().size() > 0) {
    resource->SetIntAttribute(URL_INT_RECHECK, 1).Ignore();
  }

  HttpResponseFacts facts;
  FileNameCharsetOfUrl chooser(resource, headers);
  ReadResponseHeaderFacts(headers, status, &facts, &chooser);
  if (facts.refresh_delay >= 0) resource->SetIntAttribute(URL_INT_REFRESH_DELAY, facts.refresh_delay).Ignore();
  if (facts.has_refresh_url) RaiseIfError(resource->SetStringAttribute(URL_STR_REFRESH_URL, facts.refresh_url));

  if (split && status == 206) {
    ByteString validator;
    RaiseIfError(resource->CopyStringAttribute(URL_STR_ETAG, &validator));
    // A range may be joined to the stored part only if both come from the same version. A weak tag
    // such as W/"a1" does not promise equal bytes, so Last-Modified is used instead, and Date when
    // that is missing too.
    if (validator.Length() == 0 || View(validator).substr(0, 2) == "W/") {
      RaiseIfError(resource->CopyStringAttribute(URL_STR_LAST_MODIFIED, &validator));
      if (validator.Length() == 0) RaiseIfError(resource->CopyStringAttribute(URL_STR_DATE, &validator));
    }
    if (validator.Length() > 0) RaiseIfError(transaction->SetIfRange(View(validator)));
    transaction->Headers().ClearValues("If-Modified-Since");
  }

  resource->SetIntAttribute(URL_INT_RANGES, facts.ranges).Ignore();

  // A Location on an answer that does not redirect, such as 201, must not be acted on further
  // down. 305 keeps its Location because the refusal page quotes it.
  if (!IsRedirect(status) && status != 305) RaiseIfError(resource->SetStringAttribute(URL_STR_LOCATION, {}));
  // Checked before the status is stored or the content judged. On false the failure has been
  // posted, and the rest of the answer must not be used.
  if (!VerifyAuthenticationAnswers(headers, false)) return;
  // A withheld body leaves the stored document's status in place; FinishStep then goes by the
  // response's own status.
  if (!(flags_ & BODY_NOT_DOCUMENT) && status != 304) RaiseIfError(resource->SetIntAttribute(URL_INT_HTTP_STATUS, status));

  // The status is passed by address because a challenge that names no scheme header comes back as
  // 403. On false the load is settled, and the transaction may be gone.
  if (!DecideStatus(response, headers, &status)) return;
  SettleContent(response, headers, status);
  bool multipart = false;
  if (!(flags_ & BODY_NOT_DOCUMENT)) {
    const int code = resource->GetIntAttribute(URL_INT_CONTENT_CODE);
    // A URL that keeps its headers gets the multipart body whole, without splitting.
    multipart = code == CONTENT_MULTIPART && Record()->GetIntAttribute(URL_INT_KEEP_HEADERS) == 0;
    if (multipart) {
      SetUpParts(headers, LastNamed(headers, "Content-Type"), code);
    } else if (resource->PartStore()) {
      // The parts of an earlier answer are not this one's.
      parts_ = nullptr;
      resource->SetPartStore(nullptr);
    }
  }
  if (facts.file_name.Length() > 0) {
    RaiseIfError(info->SetUniStringAttribute(
        URL_USTR_FILE_NAME, std::u16string_view(facts.file_name.CStr(), static_cast<size_t>(facts.file_name.Length()))));
  }
  uintptr_t stored_length = 0;
  resource->GetOtherAttribute(URL_PTR_CONTENT_SIZE, &stored_length);
  if (stored_length != response->content_length || response->content_length == 0) {
    RaiseIfError(resource->SetOtherAttribute(URL_PTR_CONTENT_SIZE, static_cast<uintptr_t>(response->content_length)));
  }
  for (const NameValueItem* item = headers.FindByName("Link"); item; item = headers.FindByName("Link", NV_FIND_ANY, item)) {
    RaiseIfError(info->AddLink(item->Value()));
  }
  // While a challenge is open the request may go out again with credentials, so the request body
  // must stay available.
  if (info->ServerAuthState() == 0 && info->ProxyAuthState() == 0) resource->SetIntAttribute(URL_INT_RESEND_BODY, 0).Ignore();

  ReportHeadersIfDue(status, headers, multipart);
  // The store reports each part's headers; the whole's are not reported.
  if (multipart) RaiseIfError(resource->SetIntAttribute(URL_INT_HEADERS_REPORTED, 1));
  // From here on ReadRaw delivers the body.
  headers_done_ = true;

  ByteString location;
  RaiseIfError(resource->CopyStringAttribute(URL_STR_LOCATION, &location));
  // The Location was emptied above for statuses that do not redirect. A HEAD stays at its own
  // answer, since its caller asked about this URL.
  if (method != HTTP_METHOD_HEAD && IsRedirect(status) && location.Length() > 0 && RedirectsAllowed()) {
    UrlModule* module = UrlModule::Current();
    // First the target is checked and recorded, then the load moves to it. A missing URL module
    // counts as a failure, and both kinds of failure end the load below.
    Status followed = module ? resource->FollowRedirect(module->Service(), View(location)) : STATUS_ERROR;
    if (followed == STATUS_NOT_ALLOWED) NoteRefusedRedirect(url, View(location));
    if (followed.IsOk()) followed = resource->MoveToRedirectTarget();
    if (followed.IsError()) {
      // The answer's end must not finish the load the failure ends.
      DropTransaction();
      // A refused redirect is no shortage of memory: the clean-up one
      // calls for would purge the chain this load ends.
      if (followed == STATUS_NO_MEMORY) RecordErrorCondition(followed).Ignore();
      Post(MSG_NODE_FAILED, NETERR_NO_MEMORY);
    }
  }
}

// Settles the status and with it who finishes the load. True lets HeaderStep go on with the body;
// false means the load has been completed, redirected or failed here. It loops because
// TakeChallenge can rewrite the status to 403, which must then be judged like a 403 the server
// sent.
bool UrlHttpLoader::DecideStatus(HttpResponse* response, NameValueList& headers, int* status) {
  UrlResource* resource = Resource();
  UrlHttpInfo* info = Info();
  for (;;) {
    const int code = *status;
    if (code == 200 || code == 206 || (code >= 300 && code <= 303) || code == 305 || code == 307) {
      info->SetServerAuthState(0);
      info->SetProxyAuthState(0);
      return true;
    }
    if (code == 304) {
      info->SetServerAuthState(0);
      // The stored copy is the document, so it is brought back and the URL counts as loaded at
      // once, without waiting for the end of the answer.
      resource->RestoreOldContent();
      RaiseIfError(Record()->SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADED));
      resource->SetIntAttribute(URL_INT_RESEND_BODY, 0).Ignore();
      info->SetFlags(HTTP_INFO_REQUEST_IN_PROGRESS, false);
      // The return below skips the place where HeaderStep sets this.
      headers_done_ = true;
      // What was confirmed may itself be a stored redirect; the load then moves on to its target
      // and reports no headers for this URL.
      if (!resource->GetUrlAttribute(URL_URL_REDIRECT).IsEmpty() && RedirectsAllowed()) {
        if (resource->MoveToRedirectTarget().IsError()) PostFailure(NETERR_NO_MEMORY);
        return false;
      }
      ReportRequestStarts();
      ByteString mime;
      RaiseIfError(resource->CopyStringAttribute(URL_STR_MIME_TYPE, &mime));
      UniString wide;
      RaiseIfError(wide.SetFrom8(mime.CStr()));
      int content = CONTENT_UNDETERMINED;
      // The content code is worked out again from the stored MIME type, since a 304 does not pass
      // through SettleContent.
      RaiseIfError(resource->DetectContentType(&content, mime.Length() > 0 ? wide.CStr() : nullptr, nullptr, nullptr, true));
      RaiseIfError(resource->SetIntAttribute(URL_INT_CONTENT_CODE, content));
      resource->NotifyAll(MSG_URL_NOT_MODIFIED, 0);
      RaiseIfError(resource->SetIntAttribute(URL_INT_HEADERS_REPORTED, 1));
      info->SetFlags(HTTP_INFO_HEADERS_REPORTED, true);
      return false;
    }
    if (code == 401) {
      // For a HEAD or a raw load the 401 is the answer, and no credentials are sought.
      if (response->method == HTTP_METHOD_HEAD || Record()->GetIntAttribute(URL_INT_RAW) != 0) return true;
      if (TakeChallenge(headers, false, status)) return true;
      continue;
    }
    if (code == 407) {
      if (TakeChallenge(headers, true, status)) return true;
      continue;
    }
    info->SetServerAuthState(0);
    info->SetProxyAuthState(0);
    // 417 answers an Expect header. If this request sent one, FinishStep repeats it without;
    // otherwise it is an error like the others below.
    const bool confirming = code == 417 && Transaction()->ExpectState() != 0;
    if (confirming) {
      // The request goes again once this answer ends; it is no document.
      flags_ |= BODY_NOT_DOCUMENT;
      return true;
    }
    // 205 ends as 204 does: the document stays.
    const bool always = code == 204 || code == 205 || code == 417 || code == 504;
    // What is left here includes 201 to 203 and 306 or 308, whose bodies are shown as they are.
    if (!always && ((code >= 100 && code <= 203) || (code >= 206 && code <= 399))) return true;
    // With strategy 1 an error such as 404 ends the load with an error text. With the fallback of
    // 2 the server's own error body becomes the document.
    if (always || NetworkInt("Performance", "HTTP Error Strategy", 2) == 1) {
      EndWithStatus(code);
      return false;
    }
    return true;
  }
}

// Records a 401 or 407 for the credentials step that runs when the answer ends. The headers are
// copied whole, since the response that holds them may be gone when the credentials arrive.
bool UrlHttpLoader::TakeChallenge(NameValueList& headers, bool proxy, int* status) {
  UrlHttpInfo* info = Info();
  const char* name = proxy ? "Proxy-Authenticate" : "WWW-Authenticate";
  // Without a scheme there is nothing to answer, so the challenge is treated as a plain refusal.
  // False sends DecideStatus round its loop with 403.
  if (!headers.FindByName(name)) {
    *status = 403;
    if (!(flags_ & BODY_NOT_DOCUMENT)) RaiseIfError(Resource()->SetIntAttribute(URL_INT_HTTP_STATUS, 403));
    return false;
  }
  // Only state 0 moves to 1. A state of 2 has to survive, because CredentialsStep and
  // GiveUpCredentials read it as credentials that were refused.
  if (proxy && info->ProxyAuthState() == 0) info->SetProxyAuthState(1);
  if (!proxy && info->ServerAuthState() == 0) info->SetServerAuthState(1);
  if (!info->EnsureAuthChallenge()) RaiseIfError(STATUS_NO_MEMORY);
  HttpAuthChallenge* challenge = info->AuthChallenge();
  challenge->Release();
  HttpTransaction* transaction = Transaction();
  const HttpRequestTarget* target = transaction->Target();
  // Credentials for a proxy belong to the proxy's name and port, not to those of the origin being
  // fetched.
  challenge->SetServer(proxy ? target->Server() : target->Origin(), nullptr,
                       proxy ? target->ServerPort() : target->OriginPort(), target->OriginPort());
  NameValueList* kept = challenge->EnsureParameters();
  if (!kept) RaiseIfError(STATUS_NO_MEMORY);
  // A server may offer Basic and Digest in separate headers, so each one is kept and the choice is
  // left for later.
  for (const NameValueItem* item = headers.FindByName(name); item; item = headers.FindByName(name, NV_FIND_ANY, item)) {
    RaiseIfError(kept->CopyItem(*item));
  }
  challenged_ = true;
  challenged_proxy_ = proxy;
  return true;
}

// Stores the reason text, the MIME type and the charset, and derives the content code from them.
// When Content-Type is repeated the last one counts, the same one that names the file name's
// charset.
void UrlHttpLoader::SettleContent(HttpResponse* response, NameValueList& headers, int status) {
  UrlResource* resource = Resource();
  if (status != 200 || Record()->GetIntAttribute(URL_INT_KEEP_HEADERS) != 0) {
    RaiseIfError(resource->SetStringAttribute(URL_STR_REASON, View(response->Reason())));
  }
  int code = CONTENT_UNDETERMINED;
  const NameValueItem* type_header = LastNamed(headers, "Content-Type");
  if (type_header) {
    NameValueList parsed(NV_TABLE_PARAMETER_WORDS);
    // A type that cannot be parsed leaves the code as it is.
    const Status parsed_status = parsed.Parse(type_header->Value(), NV_PARSE_MIME_TYPE);
    if (parsed_status == STATUS_NO_MEMORY) RaiseIfError(parsed_status);
    const NameValueItem* word = parsed_status.IsOk() ? parsed.First() : nullptr;
    if (word && !word->Name().empty()) {
      std::string mime(word->Name());
      for (const char c : mime) {
        // A control or non-ASCII byte makes the whole type untrustworthy, so the body is treated
        // as plain bytes. The break is required: the assignment invalidates the iterators of the
        // loop over mime.
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 127) {
          mime = "application/octet-stream";
          break;
        }
      }
      RaiseIfError(resource->SetStringAttribute(URL_STR_MIME_TYPE, mime));
      if (const NameValueItem* charset = parsed.FindByName("charset")) {
        RaiseIfError(resource->SetStringAttribute(URL_STR_CHARSET, charset->Value()));
      }
      UniString wide;
      RaiseIfError(wide.SetFrom8(mime.c_str()));
      code = resource->GetIntAttribute(URL_INT_CONTENT_CODE);
      // A server's text/plain is text: it is never sniffed into markup.
      RaiseIfError(resource->DetectContentType(&code, wide.CStr(), nullptr, nullptr, true));
      RaiseIfError(resource->SetIntAttribute(URL_INT_CONTENT_CODE, code));
    }
  } else {
    code = resource->GetIntAttribute(URL_INT_CONTENT_CODE);
    // No type was given, so detection works without one, starting from the code already stored.
    RaiseIfError(resource->DetectContentType(&code, nullptr, nullptr, nullptr, false));
    RaiseIfError(resource->SetIntAttribute(URL_INT_CONTENT_CODE, code));
  }
}

// Tells listeners that the headers are ready. Both marks are set before the message goes out, so a
// listener that reacts at once finds the URL in its reported state. Failing to mark the link
// visited is recorded and does not affect the load.
void UrlHttpLoader::ReportHeadersNow() {
  UrlResource* resource = Resource();
  resource->SetIntAttribute(URL_INT_HEADERS_REPORTED, 1).Ignore();
  if (UrlHttpInfo* info = Info()) info->SetFlags(HTTP_INFO_HEADERS_REPORTED, true);
  resource->NotifyAll(MSG_URL_HEADERS_READY, 0);
  UrlModule* module = UrlModule::Current();
  if (VisitedLinks* visited = module ? module->Visited() : nullptr) {
    UrlHandle url = Url();
    const Status marked = url.MarkVisited(visited, GetCurrentTimeSeconds());
    if (marked.IsError()) RecordErrorCondition(marked).Ignore();
  }
}

// Decides whether the headers can be announced before the body. Announcing too early would show
// listeners an answer that a redirect, a login or type detection is about to change. What is held
// back here can still be reported by FinishStep.
void UrlHttpLoader::ReportHeadersIfDue(int status, const NameValueList& headers, bool multipart) {
  UrlResource* resource = Resource();
  UrlHttpInfo* info = Info();
  const int method = Transaction() ? Transaction()->Method() : HTTP_METHOD_GET;
  // A HEAD the proxy challenged waits for its credentials like any other
  // request: its headers are not the answer (a host-name probe would take
  // them for the name answering).
  const bool head = method == HTTP_METHOD_HEAD && info->ProxyAuthState() == 0;
  // A resumed load with a status below 300 continues a document that is already known, so it need
  // not wait for the checks below.
  bool now = head || (resource->GetIntAttribute(URL_INT_RESUME) != 0 && status < 300);
  if (!now) {
    const int code = resource->GetIntAttribute(URL_INT_CONTENT_CODE);
    const bool plain = status == 200 || status == 300 || status == 301 || status == 302 || status == 307;
    // Under strategy 2 a 404 waits, because only a body that really arrives makes it a document. A
    // 301 waits if it has a Location that may be followed; without one, and with a known type, it
    // is reported now.
    const bool waits = code == CONTENT_UNDETERMINED || code == 30 || multipart ||
                       resource->GetIntAttribute(URL_INT_HEADERS_REPORTED) != 0 || info->ServerAuthState() != 0 ||
                       info->ProxyAuthState() != 0 ||
                       (NetworkInt("Performance", "HTTP Error Strategy", 2) == 2 && !plain) ||
                       (RedirectsAllowed() && IsRedirect(status) && headers.FindByName("Location"));
    now = !waits;
  }
  // Attribute 42 tells the URL side that 47 went out, so it is set only
  // when it did; the body is read once the step ran.
  if (now) ReportHeadersNow();
}

// Ends the load on the status alone, without a document. The trailers are merged into the headers
// first, and neither list may be touched after DropTransaction, since both belong to its response.
void UrlHttpLoader::EndWithStatus(int status) {
  UrlResource* resource = Resource();
  NameValueList& headers = Transaction()->CurrentResponse()->Headers();
  NameValueList& second = Transaction()->CurrentResponse()->Trailers();
  for (NameValueItem* item = second.First(); item; item = second.Next(item)) RaiseIfError(headers.CopyItem(*item));
  DropTransaction();
  const int32_t text = HttpStatusToStringId(status);
  // 204 and 205 are successes: the URL counts as loaded, but listeners get the status text so that
  // they stop waiting and keep the present document.
  if (status == 204 || status == 205) {
    resource->FinishLoadAsLoaded();
    resource->NotifyAll(MSG_URL_LOAD_ERROR, text);
  } else {
    resource->FailLoad(text);
  }
  DetachUrlListeners(resource);
}

namespace {

// One kept challenge header as its words: the scheme first, then its
// parameters. Null when the text does not read.
Own<NameValueList> ChallengeWords(const NameValueItem& header) {
  Own<NameValueList> words = NameValueList::ConstructVariant(NV_TABLE_AUTHENTICATION_WORDS);
  if (!words) RaiseIfError(STATUS_NO_MEMORY);
  if (words->Parse(header.Value(), NV_PARSE_PARAMETERS) != STATUS_OK || !words->First()) return nullptr;
  return words;
}

// The kept Digest challenge, null when there is none.
Own<NameValueList> DigestChallengeOf(const HttpAuthChallenge* challenge) {
  // Headers that do not read, or that offer another scheme, are passed over; the first Digest one
  // wins. The caller owns the parsed words, which are separate from the kept challenge.
  const NameValueList* kept = challenge ? challenge->Parameters() : nullptr;
  if (!kept) return nullptr;
  for (const NameValueItem* item = kept->First(); item; item = kept->Next(item)) {
    Own<NameValueList> words = ChallengeWords(*item);
    if (words && EqualsNoCase(words->First()->Name(), "digest")) return words;
  }
  return nullptr;
}

}  // namespace

// Hands a challenged load to the authentication queue. Returns 1 when the queue has it, and the
// caller must then leave the load alone; 0 means there is nobody to ask, so the challenge's body
// is finished as an ordinary answer.
int UrlHttpLoader::CredentialsStep(int status) {
  UrlHttpInfo* info = Info();
  HttpTransaction* transaction = Transaction();
  const bool proxy = status == 407;
  const int state = proxy ? info->ProxyAuthState() : info->ServerAuthState();
  UrlModule* module = UrlModule::Current();
  UrlAuthQueue* queue = module ? module->AuthQueue() : nullptr;
  if (state == 0 || !queue || !transaction) return 0;
  const HttpAuthChallenge* challenge = info->AuthChallenge();
  AuthChallengeInfo asked;
  asked.proxy = proxy;
  asked.host = challenge ? challenge->Host() : nullptr;
  asked.port = challenge ? challenge->FirstWord() : 0;
  asked.url_type = Record()->Type();
  std::string realm;
  if (const NameValueList* kept = challenge ? challenge->Parameters() : nullptr) {
    for (const NameValueItem* item = kept->First(); item; item = kept->Next(item)) {
      Own<NameValueList> words = ChallengeWords(*item);
      if (!words) continue;
      const std::string_view scheme = words->First()->Name();
      uint32_t flag = 0;
      if (EqualsNoCase(scheme, "basic")) flag = AUTH_FLAG_BASIC;
      if (EqualsNoCase(scheme, "digest")) flag = AUTH_FLAG_DIGEST;
      // Schemes other than Basic and Digest, such as Negotiate, are skipped, and so is their
      // realm.
      if (flag == 0) continue;
      asked.scheme_flags |= flag;
      // The first realm that is not empty is used. It is copied because words is destroyed at the
      // end of the turn.
      if (const NameValueItem* named = words->FindByName("realm"); named && realm.empty()) realm = std::string(named->Value());
    }
  }
  asked.realm = realm;
  // A stale nonce refused nothing the user gave: the stored element
  // answers again with the new nonce.
  bool stale = false;
  if (Own<NameValueList> digest = DigestChallengeOf(challenge)) {
    const NameValueItem* named = digest->FindByName("stale");
    // After Digest credentials went out, stale="true" means just the nonce was too old, so the
    // user need not be asked again.
    stale = named && EqualsNoCase(named->Value(), "true");
  }
  flags_ |= BODY_NOT_DOCUMENT;
  // The queue takes the load over: it answers, asks, or (short of memory)
  // has failed the URL already.
  queue->Add(Url(), asked, state == 2 && !stale);
  return 1;
}

// Runs when the transaction has delivered its last byte. It verifies the server's proof, flushes
// the parts, then picks one ending: a generated page, a credentials request, a repeat without
// Expect, a failure or a normal finish. Each of these posts the end of the load or passes it to
// someone else, so a path that is added must do one of the two.
void UrlHttpLoader::FinishStep() {
  UrlResource* resource = Resource();
  UrlHttpInfo* info = resource ? dynamic_cast<UrlHttpInfo*>(resource->HttpInfo()) : nullptr;
  HttpTransaction* transaction = Transaction();
  if (!info || !transaction) {
    DropTransaction();
    PostFailure(NETERR_NO_MEMORY);
    return;
  }
  ReportRequestStarts();
  HttpResponse* response = transaction->CurrentResponse();
  if (response && (flags_ & (VERIFY_SERVER_INFO | VERIFY_PROXY_INFO))) {
    // The answer may have come as a trailer, and auth-int needs the body.
    bool verified = false;
    // The check can raise on memory shortage, which the frame turns into a failed load. A mismatch
    // has already posted its own failure, so only the transaction is dropped.
    const Status checked = RecoveryFrame::Run([&] {
      verified = VerifyAuthenticationAnswers(response->Headers(), true) &&
                 VerifyAuthenticationAnswers(response->Trailers(), true);
    });
    if (checked.IsError()) {
      RecordErrorCondition(checked).Ignore();
      DropTransaction();
      PostFailure(NETERR_NO_MEMORY);
      return;
    }
    if (!verified) {
      DropTransaction();
      return;
    }
  }
  if (parts_) {
    uint8_t buffer[4096];
    // The final call lets the decoders give out what they still hold, before the store is told
    // that the body is complete.
    FeedParts(buffer, sizeof buffer, true);
    HttpPartStore* parts = Parts();
    // Without its store the load has ended already.
    if (!parts) return;
    parts->Content()->Finish();
    // Finishing the parts runs the store's code, after which the resource may be gone.
    if (!Resource()) return;
  }
  const int response_status = response ? response->status : 0;
  // A withheld body has its status in the response only. If a range request for a stored 200 is
  // answered with 500, the resource still says 200, and 500 is what has to be judged.
  const int status = (flags_ & BODY_NOT_DOCUMENT) ? response_status : resource->GetIntAttribute(URL_INT_HTTP_STATUS);
  // Reached when the redirect was not followed and the server sent no body; a page naming the
  // target is written so that the document is not empty.
  if (IsRedirect(status) && !received_body_) {
    WriteRedirectPage();
    DropTransaction();
    return;
  }
  if (status == 305 && !received_body_) {
    const int code = resource->GetIntAttribute(URL_INT_CONTENT_CODE);
    if (code == CONTENT_HTML || code == CONTENT_UNDETERMINED) {
      WriteProxyRefusalPage();
      DropTransaction();
      return;
    }
  }
  // A raw load takes a 401 as its answer. A 407 is handled even then, since the proxy stands
  // between the load and its answer.
  if ((status == 401 && Record()->GetIntAttribute(URL_INT_RAW) == 0) || status == 407) {
    if (CredentialsStep(status) == 1) return;
  }
  if (status == 417 && RepeatWithoutContinue()) return;
  info->SetFlags(HTTP_INFO_RESPONSE_FINISHED, true);
  // Makes up for a report ReportHeadersIfDue put off. The type must be known by now, and there
  // must be a body or a status that is neither an error nor a redirect. A 404 with a body is thus
  // reported here.
  if (resource->GetIntAttribute(URL_INT_HEADERS_REPORTED) == 0 &&
      resource->GetIntAttribute(URL_INT_CONTENT_CODE) != CONTENT_UNDETERMINED &&
      (received_body_ || (status < 400 && !IsRedirect(status)))) {
    ReportHeadersNow();
  }
  DropTransaction();
  // An error with a body finishes normally, with that body as the document. Without one there is
  // nothing to show, and the status text becomes the failure.
  if (status >= 400 && !received_body_) {
    PostFailure(HttpStatusToStringId(status));
  } else {
    PostFinished();
  }
}

// Checks the proof that a server or proxy knows the password too. The flag bits say which proofs
// are still open. It runs at the headers and again when the body is complete; false means a
// mismatch whose failure has been posted.
bool UrlHttpLoader::VerifyAuthenticationAnswers(const NameValueList& headers, bool body_complete) {
  HttpTransaction* transaction = Transaction();
  if (!transaction) return true;
  for (const bool proxy : {false, true}) {
    const uint32_t bit = proxy ? VERIFY_PROXY_INFO : VERIFY_SERVER_INFO;
    if (!(flags_ & bit)) continue;
    const NameValueItem* header = headers.FindByName(proxy ? "Proxy-Authentication-Info" : "Authentication-Info");
    // Only a present answer that mismatches fails.
    if (!header && !body_complete) continue;
    NameValueList parameters(NV_TABLE_AUTHENTICATION_WORDS);
    if (header) {
      const Status parsed = parameters.Parse(header->Value(), NV_PARSE_FEATURES);
      if (parsed == STATUS_NO_MEMORY) RaiseIfError(parsed);
    }
    const HttpRequestTarget* target = transaction->Target();
    UrlHost* host = proxy ? target->Server() : target->Origin();
    const uint32_t id = proxy ? transaction->ProxyAuthId() : transaction->ServerAuthId();
    // An id of 0 means no stored credentials were used on that side. Verification then runs
    // without a recorded element.
    AuthElement* recorded = host && id != 0 ? host->FindAuthElementById(id) : nullptr;
    int result = DIGEST_VERIFIED;
    const Status status = DigestExchange::VerifyAuthenticationInfo(&result, header ? &parameters : nullptr, proxy,
                                                                   body_complete, *transaction->DigestView(), recorded);
    if (status == STATUS_NO_MEMORY) RaiseIfError(status);
    // The proof covers the body, so the bit stays set and FinishStep repeats the check. Other
    // results settle the matter and clear the bit.
    if (result == DIGEST_AFTER_BODY) continue;
    flags_ &= ~bit;
    if (result == DIGEST_MISMATCH) {
      PostFailure(proxy ? NETERR_PROXY_AUTH_INFO : NETERR_SERVER_AUTH_INFO);
      return false;
    }
  }
  return true;
}

void UrlHttpLoader::SetUpParts(const NameValueList& headers, const NameValueItem* type_header, int code) {
  UrlResource* resource = Resource();
  std::string_view boundary;
  // The search covers the entries that follow Content-Type in the header list, not the parameters
  // inside its value. The boundary stays empty when no such entry follows.
  for (const NameValueItem* item = type_header ? headers.Next(type_header) : nullptr; item; item = headers.Next(item)) {
    if (EqualsNoCase(item->Name(), "Boundary")) {
      boundary = item->Value();
      break;
    }
  }
  Own<HttpPartStore> store =
      HttpPartStore::Make(resource, code, type_header ? type_header->Value() : std::string_view(), boundary);
  if (!store) RaiseNoMemory();
  // Decoders left from an earlier answer hold its state and must not see this body.
  part_decoders_.DeleteAll();
  ByteString encoding;
  RaiseIfError(resource->CopyStringAttribute(URL_STR_CONTENT_ENCODING, &encoding));
  if (encoding.Length() > 0) {
    const Status added = AddContentEncodingDecoders(&part_decoders_, View(encoding));
    // An encoding for which no decoder can be added does not stop the load here; memory shortage
    // does.
    if (added == STATUS_NO_MEMORY) RaiseIfError(added);
  }
  // Taken before the move, after which the resource owns the store and parts_ is a mere reference
  // to it.
  parts_ = store.get();
  resource->SetPartStore(std::move(store));
}

HttpPartStore* UrlHttpLoader::Parts() const noexcept {
  const UrlResource* resource = Resource();
  // The resource can replace or drop the store on its own. Comparing the two pointers detects that
  // without touching an object that may be gone, so code here goes through Parts() and not through
  // parts_ before using the store.
  return parts_ && resource && resource->PartStore() == parts_ ? parts_ : nullptr;
}

size_t UrlHttpLoader::BodyStream::ReadBytes(uint8_t* buffer, size_t size) {
  HttpTransaction* transaction = owner_->Transaction();
  return transaction ? transaction->ReadBytes(buffer, static_cast<uint32_t>(size)) : 0;
}

// Moves body bytes from the transaction, through the decoders if there are any, into the parts
// store until a read gives nothing. The store is looked up anew on each turn because writing to it
// can end the load. With ended set, the decoders get no more input and only empty themselves.
void UrlHttpLoader::FeedParts(uint8_t* buffer, uint32_t capacity, bool ended) {
  for (HttpPartStore* parts = Parts(); parts; parts = Parts()) {
    size_t read = 0;
    if (auto* first = static_cast<Data_Decoder*>(part_decoders_.First())) {
      bool reached = false;
      // Once the body is complete the decoders see the end of their input.
      read = first->ReadFromStream(buffer, capacity, ended ? nullptr : &body_stream_, &reached);
      // Body that cannot be decoded fails the load. The chain is deleted as well, so a later call
      // cannot read on from a broken decoder.
      if (Data_Decoder::ChainFailed(first)) {
        part_decoders_.DeleteAll();
        DropTransaction();
        PostFailure(HTTP_ERROR_UNDECODABLE);
        return;
      }
    } else if (HttpTransaction* transaction = Transaction()) {
      read = transaction->ReadBytes(buffer, capacity);
    }
    if (read == 0) return;
    received_body_ = true;
    NetUrlLoader::ReportProgress(URL_PROGRESS_BYTES_RECEIVED, static_cast<int>(read), nullptr, nullptr);
    // The bytes go to the store's content directly, which is why ReadRaw reports zero to the
    // resource.
    const Status written = parts->Content()->WriteRaw(buffer, read);
    if (written.IsError()) {
      // A store that refused the body has ended the load itself.
      if (Parts()) {
        if (written == STATUS_NO_MEMORY) RecordErrorCondition(written).Ignore();
        DropTransaction();
        PostFailure(NETERR_NO_MEMORY);
      }
      return;
    }
  }
}

// Sends the request again after a 417, this time without asking for a 100 answer. True means the
// load has been dealt with, by the repeat or by a posted failure; false lets the 417 stand as the
// final answer.
bool UrlHttpLoader::RepeatWithoutContinue() {
  HttpTransaction* transaction = Transaction();
  HttpServerEntry* entry = transaction ? transaction->ServerEntry() : nullptr;
  // Once: a server that refuses the plain request too has answered.
  if (!entry || repeated_without_continue_) return false;
  repeated_without_continue_ = true;
  // Cleared on the server entry before Prepare builds the request again; left set, they could make
  // the repeat ask for the same thing.
  entry->SetFlags(HTTP_SERVER_EXPECT_OK | HTTP_SERVER_WANTS_100_CONTINUE, false);
  if (UrlHttpInfo* info = Info()) info->SetFlags(HTTP_INFO_RESPONSE_FINISHED, true);
  // The old response and the loader's own marks are reset and the request is rewound before it is
  // prepared, so the second answer is read as if it were the first.
  transaction->ResetResponse();
  transaction->RewindRaw();
  headers_done_ = false;
  received_body_ = false;
  flags_ &= ~BODY_NOT_DOCUMENT;
  const Status prepared = RecoveryFrame::Run([transaction] { transaction->Prepare(); });
  if (prepared.IsError() || transaction->Load() == 0) {
    if (prepared == STATUS_NO_MEMORY) RecordErrorCondition(prepared).Ignore();
    DropTransaction();
    PostFailure(NETERR_NO_MEMORY);
  }
  return true;
}

void UrlHttpLoader::FailStep(int error) {
  // For this one error the transaction is kept and no request start is reported; the failure is
  // posted in either case.
  if (error != NETERR_NO_FINAL_ANSWER) {
    DropTransaction();
    ReportRequestStarts();
  }
  PostFailure(error);
}

void UrlHttpLoader::WriteRedirectPage() {
  UrlResource* resource = Resource();
  const UrlHandle url = Url();
  ByteString location;
  UrlHandle target = resource->GetUrlAttribute(URL_URL_REDIRECT);
  UniString text;
  Status status = STATUS_OK;
  // The resolved target is preferred, since a Location may be relative. Its raw text is used when
  // no target was recorded, for instance because redirects are switched off.
  if (!target.IsEmpty()) {
    status = target.CopyUniStringAttribute(URL_USTR_NAME, &text);
  } else {
    status = resource->CopyStringAttribute(URL_STR_LOCATION, &location);
    if (status.IsOk()) status = text.SetFromUtf8(location.CStr());
  }
  if (status.IsOk()) status = resource->SetStringAttribute(URL_STR_MIME_TYPE, "text/html");
  if (status.IsOk()) {
    GeneratedPage page(url, PAGE_FORM_HTML);
    // The leading :: is needed: inside this method the plain name would find the method itself.
    // The page object ends with its block, before the load is reported finished.
    status = ::WriteRedirectPage(&page, u"Redirect", std::u16string_view(text.CStr(), static_cast<size_t>(text.Length())));
  }
  if (status.IsError()) {
    PostFailure(NETERR_NO_MEMORY);
    return;
  }
  PostFinished();
}

// Shown for a 305, whose proxy is not used. Each step runs only if the ones before it succeeded,
// so a single check at the end covers them, and a failure at any point ends the load.
void UrlHttpLoader::WriteProxyRefusalPage() {
  UrlResource* resource = Resource();
  ByteString location;
  Status status = resource->CopyStringAttribute(URL_STR_LOCATION, &location);
  if (status.IsOk()) status = resource->SetStringAttribute(URL_STR_MIME_TYPE, "text/html");
  if (status.IsOk()) status = resource->SetIntAttribute(URL_INT_CONTENT_CODE, CONTENT_HTML);
  UniString where;
  if (status.IsOk()) status = where.SetFromUtf8(location.CStr());
  const UrlHandle url = Url();
  // The server's text is escaped: a Location cannot write markup.
  if (status.IsOk()) {
    status = AppendGeneratedText(url, GENERATED_RAW, u"<HTML>\r\n<HEAD>\r\n<TITLE>Redirect to alternative proxy</TITLE>\r\n</HEAD>\r\n<BODY>\r\n"
                         u"The server tried to redirect Nimbo to the alternative proxy \"");
  }
  if (status.IsOk()) {
    status = AppendGeneratedText(url, GENERATED_ESCAPED, std::u16string_view(where.CStr(), static_cast<size_t>(where.Length())));
  }
  if (status.IsOk()) {
    status = AppendGeneratedText(url, GENERATED_RAW, u"\".\r\nFor security reasons this is no longer supported.\r\n<BR><BR><HR>"
                         u"Generated by Nimbo\r\n</BODY>\r\n</HTML>");
  }
  if (status.IsOk()) status = FinishGeneratedData(url);
  if (status.IsError()) {
    PostFailure(NETERR_NO_MEMORY);
    return;
  }
  PostFinished();
}

// Called when the queue has credentials for this load: the challenged transaction is dropped and
// the request starts over with the element. A null element is ignored.
void UrlHttpLoader::ApplyCredentials(UrlAuthElement* element) {
  if (!element) return;
  NetCallGuard guard(this);
  // A Digest element answers the challenge it was offered for.
  auto* stored = dynamic_cast<AuthElement*>(element);
  // The stored element may wrap the real one, so the Digest test is made on what it wraps. It must
  // take in the new nonce before the request is built; Basic needs no such step.
  if (auto* digest = stored ? dynamic_cast<DigestAuthElement*>(stored->GetRealElement()) : nullptr) {
    Status parsed = STATUS_OK;
    const Status status = RecoveryFrame::Run([&] {
      UrlHttpInfo* info = Info();
      if (Own<NameValueList> words = DigestChallengeOf(info ? info->AuthChallenge() : nullptr)) {
        parsed = digest->ParseChallenge(*words);
      }
    });
    if (status.IsError() || parsed.IsError()) {
      // Reason 4 stands for memory shortage, which GiveUpCredentials leaves to the URL side; 3
      // covers a challenge that does not parse.
      FailAuthentication(Record(), status == STATUS_NO_MEMORY ? 4 : 3);
      return;
    }
  }
  DropTransaction();
  challenged_ = false;
  received_body_ = false;
  headers_done_ = false;
  flags_ &= ~BODY_NOT_DOCUMENT;
  // What the challenge brought is not the document.
  if (CacheContent* content = Resource() ? Resource()->Content() : nullptr) content->Empty();
  // Set before Load, which builds the new request. Zero from Load means that it did not start.
  pending_credentials_ = element;
  if (Load() == 0) FailAuthentication(Record(), 4);
}

// Called when no credentials will come. True means a failure page was written and the load
// finished here; false leaves the failure to the caller.
bool UrlHttpLoader::GiveUpCredentials(int reason) {
  UrlResource* resource = Resource();
  UrlHttpInfo* info = resource ? dynamic_cast<UrlHttpInfo*>(resource->HttpInfo()) : nullptr;
  // Short of memory the URL side fails the load.
  if (reason == 4 || reason == 5 || !challenged_ || !info) return false;
  NetCallGuard guard(this);
  const bool proxy = challenged_proxy_;
  // Worked out before the states are zeroed below. A user who merely cancels the first request has
  // state 1 and gets the page without the error message; state 2 means the credentials sent were
  // turned down.
  const bool refused = reason == 1 || reason == 2 || (proxy ? info->ProxyAuthState() : info->ServerAuthState()) == 2;
  challenged_ = false;
  DropTransaction();
  info->SetServerAuthState(0);
  info->SetProxyAuthState(0);
  // What the challenge brought was never the document.
  if (CacheContent* content = resource->Content()) content->Empty();
  const UrlHandle url = Url();
  Status status = resource->SetStringAttribute(URL_STR_MIME_TYPE, "text/html");
  if (status.IsOk()) status = resource->SetIntAttribute(URL_INT_CONTENT_CODE, CONTENT_HTML);
  if (status.IsOk()) {
    GeneratedPage page(url, PAGE_FORM_HTML);
    status = WriteAuthFailurePage(&page);
  }
  if (status.IsError()) {
    if (status == STATUS_NO_MEMORY) RecordErrorCondition(status).Ignore();
    return false;
  }
  if (refused) resource->NotifyAll(MSG_URL_LOAD_ERROR, proxy ? NETERR_PROXY_AUTH_FAILED : NETERR_SERVER_AUTH_FAILED);
  PostFinished();
  return true;
}

bool UrlHttpLoader::IsWaitingForCredentials(const UrlAuthElement* element, bool proxy) {
  UrlHttpInfo* info = Info();
  // The waiting challenge must come from the same side: credentials for a proxy do not answer an
  // origin's 401.
  if (!element || !challenged_ || challenged_proxy_ != proxy || !info) return false;
  return (proxy ? info->ProxyAuthState() : info->ServerAuthState()) != 0;
}
