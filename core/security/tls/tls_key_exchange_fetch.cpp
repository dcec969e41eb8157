// The fetches of a key exchange: the issuer certificate a chain names and
// the status answer of the server certificate's responder, with the cache
// of recent answers in the global settings.
#include <cstring>
#include <string_view>

#include "core/base/encoding/mime_encode.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/messages/message_ids.h"
#include "core/base/module/core.h"
#include "core/base/messages/message_router.h"
#include "core/base/status/raise.h"
#include "core/base/strings/byte_string.h"
#include "core/base/time/current_time.h"
#include "core/security/cert/cert_chain.h"
#include "core/security/cert/pem_decode.h"
#include "core/security/tls/tls_connection_state.h"
#include "core/security/tls/tls_key_exchange.h"
#include "core/security/tls/tls_server_info.h"
#include "core/security/tls/tls_session.h"
#include "core/security/tls/tls_settings.h"
#include "core/url/model/url_host.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"

namespace {

// The chain error description that ProcessOcspAnswer counts as an unusable answer. A pending chain
// error with another description refuses the server instead.
constexpr uint32_t DESC_OCSP_PROBLEM = 1066;
constexpr char OCSP_MIME_TYPE[] = "application/ocsp-response";

// Two empty arrays are equal; the length test comes first so that memcmp is not handed the data
// pointer of an empty array, which may be null.
bool SameBytes(const ByteArray& a, const ByteArray& b) {
  return a.Length() == b.Length() && (a.Length() == 0 || std::memcmp(a.Data(), b.Data(), a.Length()) == 0);
}

// Folds the ASCII letters A to Z and nothing else, so the result does not depend on the locale and
// bytes above 127 must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool IsLoopbackName(std::string_view host) {
  if (EqualNoCase(host, "localhost") || host == "[::1]" || host == "::1") return true;
  return host.size() > 4 && host.substr(0, 4) == "127.";
}

// The view borrows the string's buffer, so the ByteString must outlive it and stay unchanged while
// the view is in use.
std::string_view HostOf(const ByteString& text) { return std::string_view(text.CStr(), text.Length()); }

// Letters, digits, ".", "_" and "-" stay; every other byte is %HH.
Status AppendUrlEscaped(std::string_view text, UniString& out) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  for (const char c : text) {
    // Made unsigned first: where char is signed, a byte from 128 up would be negative, and byte >>
    // 4 would then index outside HEX.
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                       byte == '.' || byte == '_' || byte == '-';
    if (plain) {
      const uni_char unit = uni_char(byte);
      RETURN_IF_ERROR(out.Append(&unit, 1));
    } else {
      // High half first: "+" is 0x2B, so it becomes "%2B"; in the same way "/" becomes "%2F" and
      // "=" becomes "%3D".
      const uni_char units[3] = {u'%', uni_char(HEX[byte >> 4]), uni_char(HEX[byte & 15])};
      RETURN_IF_ERROR(out.Append(units, 3));
    }
  }
  return STATUS_OK;
}

}  // namespace

// Records the one fetch an exchange can have at a time. ChooseIssuerUrl and StartOcsp call it
// before StartFetch loads the URL; the state tells FetchFinished which kind of result to process,
// and StopFetch undoes all three settings.
void TlsKeyExchange::KeepFetchUrl(const UrlHandle& url, int state) {
  fetch_url_ = url;
  fetch_state_ = state;
  fetch_pin_.SetUrl(url);
}

// A fetch only goes to a plain http server that is not the one being
// verified, and to this machine only when that server is on it too: the
// addresses come from the server's own certificate.
static bool AcceptableFetchUrl(const UrlHandle& url, const TlsServerInfo* server) {
  // An https address is refused too, as loading it would need a certificate check of its own.
  if (url.IsEmpty() || url.Type() != URL_TYPE_HTTP) return false;
  ByteString host;
  if (url.CopyStringAttribute(URL_STR_HOST, &host).IsError() || host.Length() == 0) return false;
  // A name without a dot would be looked up in the local network, so it is refused, "localhost"
  // excepted. This also refuses an IPv6 literal such as "[::1]"; IsLoopbackName's forms of it
  // therefore matter for the verified server's name.
  if (std::memchr(host.CStr(), '.', host.Length()) == nullptr && !EqualNoCase(HostOf(host), "localhost")) return false;
  if (server == nullptr || server->Host() == nullptr) return false;
  ByteString verified;
  if (verified.SetUtf8(server->Host()->GetHostName()).IsError()) return false;
  // A port of 0 stands for the https default. With a server on host a.example and port 0, a fetch
  // to a.example:443 is refused below, while one to a.example:80 is not.
  const uint16_t server_port = server->Port() ? server->Port() : 443;
  if (EqualNoCase(HostOf(host), HostOf(verified)) && url.GetIntAttribute(URL_INT_PORT) == server_port) return false;
  return !IsLoopbackName(HostOf(host)) || IsLoopbackName(HostOf(verified));
}

// Looks at the last certificate of the verified chain, the one whose issuer is still wanted. A
// self-issued one has no further issuer to fetch, and after one attempt issuer_download_tried_
// ends the search at once. On true the URL is already kept and the caller has to start the fetch.
bool TlsKeyExchange::ChooseIssuerUrl(TlsCertChain& verified) {
  const uint32_t last = verified.Count() ? verified.Count() - 1 : 0;
  if (verified.Count() == 0 || verified.IsSelfIssued(last) || issuer_download_tried_) return false;
  UrlModule* module = UrlModule::Current();
  UrlFacade* urls = module ? module->Facade() : nullptr;
  TlsTextList names;
  if (urls == nullptr || verified.CaIssuerUrls(last, names) != 0) return false;
  for (int32_t i = 0; i < names.GetCount(); ++i) {
    UrlHandle url;
    // An address that cannot be made into a URL is skipped, so one bad entry in the certificate
    // does not hide a usable one after it.
    if (urls->MakeUrl(&url, nullptr, names.Get(i)->CStr(), false).IsError()) continue;
    if (!AcceptableFetchUrl(url, state_->ServerInfo())) continue;
    bool before = false;
    for (int32_t d = 0; d < downloaded_.GetCount() && !before; ++d) {
      // Handles to the same address are recognised by their shared record. An issuer that was
      // already downloaded and did not complete the chain would not do so on a second load.
      before = downloaded_.Get(d)->source.Record() == url.Record();
    }
    if (before) {
      // Marks the attempt as used up for later calls, while this loop still looks at the remaining
      // addresses.
      issuer_download_tried_ = true;
      continue;
    }
    KeepFetchUrl(url, FETCH_ISSUER);
    return true;
  }
  return false;
}

int TlsKeyExchange::StartFetch(MessageListener* link, MessageRouter* router) {
  if (fetch_url_.IsEmpty()) return 1;
  // The load runs on the main router when there is a core, while the link listens on the router
  // passed in. Both are kept, because StopFetch unsubscribes from one and aborts the load on the
  // other.
  MessageRouter* loads = Core::Exists() ? g_core.MainRouter() : router;
  // Unattended, uncounted, without cookies and without following a
  // redirect elsewhere.
  bool started = fetch_url_.SetIntAttribute(URL_INT_NO_COOKIES, 1).IsOk() &&
                 fetch_url_.SetIntAttribute(URL_INT_UNCOUNTED, 1).IsOk() &&
                 fetch_url_.SetIntAttribute(URL_INT_UNATTENDED, 1).IsOk() &&
                 fetch_url_.SetIntAttribute(URL_INT_RAW, 1).IsOk();
  int loading = 0;
  if (started) started = fetch_url_.StartLoad(loads, UrlHandle(), &loading).IsOk() && loading == 1;
  // The record's address is the message id, so the link hears the messages of this URL alone.
  // StopFetch must derive the same id, and so needs fetch_url_ still set.
  const MessageParam id = reinterpret_cast<MessageParam>(fetch_url_.Record());
  if (started && link && router) {
    // The time-out is an ordinary MSG_URL_LOAD_ERROR posted with a delay of 15000 ms. Its value
    // TLS_FETCH_TIMED_OUT tells it from a real load error and lets StopFetch cancel it.
    started = router->Subscribe(link, MSG_URL_DATA_ARRIVED, id).IsOk() &&
              router->Subscribe(link, MSG_URL_LOAD_ERROR, id).IsOk() &&
              router->Post(MSG_URL_LOAD_ERROR, id, TLS_FETCH_TIMED_OUT, TLS_FETCH_TIMEOUT_MS) == 1;
  }
  // Stored before the failure check: if the second subscription or the post failed, StopFetch
  // needs these to remove what was already set up.
  fetch_listener_ = link;
  fetch_router_ = router;
  fetch_loads_ = loads;
  if (!started) {
    StopFetch();
    return 0;
  }
  return 1;
}

// May be called at any time, also twice or with no fetch under way: with an empty URL it just
// clears the fields again. The listener is unsubscribed and the time-out cancelled before the load
// is aborted, and the fields are cleared last because the steps above read them.
void TlsKeyExchange::StopFetch() {
  // Must be read before the state is cleared below. It keeps ChooseIssuerUrl from starting another
  // download after one that was cut short.
  if (fetch_state_ == FETCH_ISSUER) issuer_download_tried_ = true;
  if (!fetch_url_.IsEmpty()) {
    const MessageParam id = reinterpret_cast<MessageParam>(fetch_url_.Record());
    if (fetch_router_ && fetch_listener_) {
      fetch_router_->Unsubscribe(fetch_listener_, MSG_URL_DATA_ARRIVED, id);
      fetch_router_->Unsubscribe(fetch_listener_, MSG_URL_LOAD_ERROR, id);
      fetch_router_->CancelPending(MSG_URL_LOAD_ERROR, id, TLS_FETCH_TIMED_OUT);
    }
    if (fetch_url_.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADING) fetch_url_.AbortLoad(fetch_loads_);
  }
  fetch_pin_.UnsetUrl();
  fetch_url_ = UrlHandle();
  fetch_state_ = FETCH_NONE;
  fetch_listener_ = nullptr;
  fetch_router_ = nullptr;
  fetch_loads_ = nullptr;
}

// An issuer fetch leads back into the chain verification whether or not it brought a certificate;
// IssuerDownloaded's result is not needed, since a usable one is then in downloaded_. With no
// fetch recorded the answer is to go on.
int TlsKeyExchange::FetchFinished() {
  if (fetch_state_ == FETCH_OCSP) return ProcessOcspResponse(false);
  if (fetch_state_ != FETCH_ISSUER) return ANSWER_CHECKED;
  IssuerDownloaded();
  // One issuer download per key exchange, whatever it brought.
  issuer_download_tried_ = true;
  // IssuerDownloaded has already stopped the fetch if it failed, but leaves it open when it
  // succeeds.
  StopFetch();
  return VerifyServerCertificate();
}

void TlsKeyExchange::FetchUrlFor(UrlHandle* out, const UrlRecord* record) const {
  *out = record != nullptr && fetch_url_.Record() == record ? fetch_url_ : UrlHandle();
}

int TlsKeyExchange::ReadFetched(ByteArrayRecord& out, const char* mime_type) {
  out.Free();
  if (fetch_url_.IsEmpty() || fetch_url_.GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADED ||
      fetch_url_.GetIntAttribute(URL_INT_HTTP_STATUS) != 200) {
    return 0;
  }
  const uint64_t size = fetch_url_.GetContentLoaded();
  // Checks the loaded size before a reader is made. The loop below counts again what the reader
  // really delivers.
  if (size == 0 || size > TLS_FETCH_MAX_BYTES) return 0;
  if (mime_type) {
    ByteString type;
    if (fetch_url_.CopyStringAttribute(URL_STR_MIME_TYPE, &type).IsError()) return -2;
    if (!EqualNoCase(HostOf(type), mime_type)) return 0;
  }
  bool too_long = false;
  // Errors raised inside the frame come back as a status, which is sorted after the loop: no
  // memory gives -2, anything else -1. The size limit is not an error and so travels in too_long.
  const Status read = RecoveryFrame::Run([&] {
    Own<UrlReader> reader;
    RaiseIfError(fetch_url_.GetReader(nullptr, false, true, true, nullptr, CONTENT_UNDETERMINED, 0, &reader));
    if (!reader) RaiseIfError(STATUS_ERROR);
    for (;;) {
      // Raises when memory runs out, which an empty fetch would hide.
      const size_t n = reader->FetchMoreOrRaise();
      if (n == 0) break;
      // Tested before the write, so out never exceeds the limit: with 65000 bytes read and 1000
      // more arriving, 66000 is over 65535 and the whole body is dropped, not cut.
      if (out.Length() + n > TLS_FETCH_MAX_BYTES) {
        too_long = true;
        break;
      }
      RaiseIfError(out.Write(reader->Data(), n));
      reader->Discard(n);
    }
  });
  if (too_long) {
    out.Free();
    return 0;
  }
  if (read.IsError()) {
    out.Free();
    return read == STATUS_NO_MEMORY ? -2 : -1;
  }
  return out.Length() > 0 ? 1 : 0;
}

int TlsParseDownloadedIssuer(const ByteArray& body, ByteArrayRecord& der) {
  der.Free();
  // Shorter bodies cannot even hold the ten characters of "-----BEGIN".
  if (body.Length() <= 9 || body.Length() > TLS_FETCH_MAX_BYTES) return 0;
  const uint8_t* bytes = body.Data();
  size_t skip = 0;
  while (skip < body.Length() && (bytes[skip] == ' ' || bytes[skip] == '\t' || bytes[skip] == '\r' ||
                                  bytes[skip] == '\n' || bytes[skip] == '\f' || bytes[skip] == '\v')) {
    ++skip;
  }
  const std::string_view rest(reinterpret_cast<const char*>(bytes + skip), body.Length() - skip);
  bool decoded = false;
  // White space is skipped just to look for the PEM marker. Without the marker the body is taken
  // as DER from its first byte, leading white space included.
  if (rest.size() < 10 || !EqualNoCase(rest.substr(0, 10), "-----BEGIN")) {
    decoded = der.Set(bytes, body.Length()).IsOk();
  } else {
    // The limit is one above the largest body, leaving room for the zero byte that ends the text
    // for the PEM decoder.
    ByteArrayRecord text(4, TLS_FETCH_MAX_BYTES + 1);
    const uint8_t end = 0;
    decoded = text.Set(bytes, body.Length()).IsOk() && text.Write(&end, 1).IsOk() && PemDecodeCertificate(text, der) == 1;
  }
  // Only an intermediate: the stores' roots must still vouch for it.
  TlsCertChain check;
  // The order matters: nothing is loaded unless decoding worked, and IsSelfIssued(0) is asked once
  // there is exactly one certificate. A body with several certificates is refused as a whole.
  decoded = decoded && !check.IsPending() && check.LoadCertificate(der) && check.Count() == 1 && !check.IsSelfIssued(0);
  if (!decoded) der.Free();
  return decoded ? 1 : 0;
}

int TlsKeyExchange::IssuerDownloaded() {
  ByteArrayRecord body(4, TLS_FETCH_MAX_BYTES);
  ByteArrayRecord der(3);
  // A load still running, as after a time-out, is not read.
  const bool decoded = fetch_url_.GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADING &&
                       ReadFetched(body, nullptr) == 1 && TlsParseDownloadedIssuer(body, der) == 1;
  Own<DownloadedIssuer> kept = decoded ? MakeOwn<DownloadedIssuer>() : nullptr;
  if (kept) {
    // The source is what ChooseIssuerUrl later compares with to avoid fetching the same address
    // twice.
    kept->source = fetch_url_;
    if (kept->certificate.Set(der.Data(), der.Length()).IsOk() && downloaded_.Add(std::move(kept)).IsOk()) return 1;
  }
  StopFetch();
  return 0;
}

// Builds the GET form of an OCSP request: the base64 of the request, URL-escaped, as the last path
// segment of the responder's address. Running out of memory gives up with an empty handle, while
// an address that is malformed or not acceptable passes the turn to the next.
UrlHandle TlsKeyExchange::ChooseResponderUrl(const OwningPtrVector<UniString>& urls, const ByteArray& request) {
  UrlModule* current = UrlModule::Current();
  UrlFacade* module = current ? current->Facade() : nullptr;
  if (module == nullptr || request.Length() == 0) return UrlHandle();
  // Base64 makes 4 characters of every 3 bytes begun: a request of 70 bytes takes 4 * (72 / 3) =
  // 96, and one byte more is allocated for an end.
  const size_t encoded_length = 4 * ((request.Length() + 2) / 3);
  char* room = static_cast<char*>(CoreAlloc(encoded_length + 1));
  if (room == nullptr) return UrlHandle();
  const size_t written = MimeEncodeBase64(request.Data(), request.Length(), room);
  UniString escaped;
  const Status made = AppendUrlEscaped(std::string_view(room, written), escaped);
  CoreFree(room);
  if (made.IsError()) return UrlHandle();
  for (int32_t i = 0; i < urls.GetCount(); ++i) {
    const UniString& base = *urls.Get(i);
    UniString name;
    if (name.Set(base.CStr()).IsError()) return UrlHandle();
    // Adds the separating slash unless the address already ends in one, so the path does not get a
    // double slash.
    if ((base.Length() == 0 || base.CStr()[base.Length() - 1] != u'/') && name.Append(u"/").IsError()) {
      return UrlHandle();
    }
    if (name.Append(escaped.CStr()).IsError()) return UrlHandle();
    UrlHandle url;
    if (module->MakeUrl(&url, nullptr, name.CStr(), false).IsError()) continue;
    if (AcceptableFetchUrl(url, state_->ServerInfo())) return url;
  }
  return UrlHandle();
}

// Stores a copy of the server's own certificate, the first of the session's chain, with the time
// until which StartOcsp skips the check. It serves good answers (24 hours) and unusable ones (one
// hour) alike; the entry does not say which it was.
void TlsKeyExchange::RememberChecked(int64_t seconds) {
  TlsSession* session = state_ ? state_->Session() : nullptr;
  TlsSettings* settings = TlsSettings::Global();
  if (session == nullptr || settings == nullptr || session->ServerChain().Vector().Count() == 0) return;
  const ByteArrayRecord& first = *session->ServerChain().Vector().At(0);
  Own<OcspCacheEntry> entry = MakeOwn<OcspCacheEntry>();
  // A result that cannot be remembered is asked for again next time.
  if (!entry || entry->certificate.Set(first.Data(), first.Length()).IsError()) return;
  entry->expiry = int64_t(GetCurrentTimeSeconds()) + seconds;
  entry.release()->AppendTo(&settings->OcspResults());  // the list owns its items
}

void TlsKeyExchange::MarkStatusUnknown(uint32_t flag) {
  TlsSession* session = state_ ? state_->Session() : nullptr;
  if (session == nullptr) return;
  session->SetFlags(session->Flags() | flag);
  // One step down, but not below 1: level 3 becomes 2, and level 1 stays.
  if (session->SecurityLevel() > 1) session->SetSecurityLevel(session->SecurityLevel() - 1);
}

// Works in order of cost: the cache of recent checks, then an answer that came with the handshake,
// then a responder. The first that applies decides, and default_answer is returned whenever there
// is nothing left to check.
int TlsKeyExchange::StartOcsp(int default_answer) {
  TlsCertChain* chain = state_ ? state_->Chain() : nullptr;
  TlsSession* session = state_ ? state_->Session() : nullptr;
  if (chain == nullptr || session == nullptr || !state_->OcspValidation()) return default_answer;
  // The checks below read the chain's pending error as their own result, so an earlier one must
  // not be left over.
  chain->Reset();
  if (TlsSettings* settings = TlsSettings::Global(); settings && session->ServerChain().Vector().Count() > 0) {
    const ByteArrayRecord& first = *session->ServerChain().Vector().At(0);
    const int64_t now = int64_t(GetCurrentTimeSeconds());
    bool known = false;
    for (ListItem* item = settings->OcspResults().First(); item;) {
      // Taken before the entry may be deleted. The walk goes on after a match, so each call also
      // clears out all expired entries.
      ListItem* next = item->Next();
      auto* entry = static_cast<OcspCacheEntry*>(item);
      if (entry->expiry <= now) {
        delete entry;  // list items are deleted by whoever unlinks them
      } else if (SameBytes(entry->certificate, first)) {
        known = true;
      }
      item = next;
    }
    if (known) return default_answer;
  }
  TlsTextList urls;
  ByteArrayRecord request;
  if (chain->MakeOcspRequest(urls, request, session->OcspRequest()) != 0) {
    // A stapled answer that cannot be judged never lets the server pass:
    // it may be the one that says the certificate was revoked.
    if (session->OcspResponse().Length() == 0) return default_answer;
    chain->Reset();
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return ANSWER_ERROR;
  }
  // Without a request (no separate issuer) there is nothing to check an
  // answer against.
  if (request.Length() == 0) return default_answer;
  // When the handshake asked for the status, its answer decides and no responder is contacted. A
  // negative result or a pending chain error refuses the server.
  if (session->OcspRequest().Length() > 0 || session->OcspRequested()) {
    const int checked = chain->CheckOcspResponse(session->OcspResponse());
    if (checked < 0 || chain->IsPending()) {
      if (chain->IsPending()) {
        RaiseFromInfo(chain->Error());
      } else {
        RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
      }
      StopFetch();
      return ANSWER_ERROR;
    }
    return default_answer;
  }
  UrlHandle url = ChooseResponderUrl(urls, request);
  if (url.IsEmpty()) return default_answer;
  KeepFetchUrl(url, FETCH_OCSP);
  // The URL may already be loaded from an earlier fetch and still be fresh; its content is then
  // judged without a new load. Retry is allowed, so if it cannot be read or used the answer is 5
  // and the driver fetches it.
  if (url.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADED &&
      int64_t(url.GetOtherAttribute(URL_PTR_EXPIRY)) > int64_t(GetCurrentTimeSeconds())) {
    return ProcessOcspResponse(true);
  }
  return ANSWER_WAIT_FOR_FETCH;
}

int TlsKeyExchange::ProcessOcspResponse(bool may_retry) {
  TlsCertChain* chain = state_ ? state_->Chain() : nullptr;
  TlsSession* session = state_ ? state_->Session() : nullptr;
  if (chain == nullptr || session == nullptr || fetch_state_ != FETCH_OCSP || fetch_url_.IsEmpty() ||
      fetch_url_.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADING) {
    // A responder that did not answer in time: the status is unknown.
    if (fetch_state_ == FETCH_OCSP && session) MarkStatusUnknown(TlsSession::FLAG_OCSP_REQUEST_FAILED);
    StopFetch();
    return ANSWER_CHECKED;
  }
  ByteArrayRecord body(4, TLS_FETCH_MAX_BYTES);
  const int read = ReadFetched(body, OCSP_MIME_TYPE);
  // Covers a failed load, another HTTP status, a wrong type and an empty or oversized body. It
  // ends the check even when may_retry is set, and the hour's entry keeps the responder from being
  // asked again on each connection.
  if (read == 0) {
    MarkStatusUnknown(TlsSession::FLAG_OCSP_REQUEST_FAILED);
    StopFetch();
    RememberChecked(OCSP_UNUSABLE_SECONDS);
    return ANSWER_CHECKED;
  }
  if (read < 0) {
    // The fetch URL and state stay in place, so StartFetch can load the same URL.
    if (may_retry) return ANSWER_WAIT_FOR_FETCH;
    // An answer we had no memory to read may be the one that says revoked.
    if (read == -2) {
      RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
      StopFetch();
      return ANSWER_ERROR;
    }
    MarkStatusUnknown(TlsSession::FLAG_OCSP_RESPONSE_FAILED);
    StopFetch();
    return ANSWER_CHECKED;
  }
  return ProcessOcspAnswer(body, may_retry);
}

int TlsKeyExchange::ProcessOcspAnswer(const ByteArray& body, bool may_retry) {
  TlsCertChain* chain = state_ ? state_->Chain() : nullptr;
  TlsSession* session = state_ ? state_->Session() : nullptr;
  if (chain == nullptr || session == nullptr) {
    StopFetch();
    return ANSWER_CHECKED;
  }
  const int checked = chain->CheckOcspResponse(body);
  if (checked != 0) {
    // A failure without a pending error, or with the description above, says nothing about the
    // certificate itself. Any other pending error is raised and ends the connection step.
    const bool unusable = !chain->IsPending() || chain->Error().Description() == DESC_OCSP_PROBLEM;
    if (!unusable) {
      RaiseFromInfo(chain->Error());
      StopFetch();
      return ANSWER_ERROR;
    }
    if (may_retry) return ANSWER_WAIT_FOR_FETCH;
    // A reference into the chain's error, so it has to be copied to the session before the Reset
    // below.
    const ByteArray& text = chain->Error().text;
    UniString& kept = session->OcspFailureText();
    kept.Free();
    if (text.Length() > 0) {
      (void)kept.SetFromUtf8(reinterpret_cast<const char*>(text.Data()), int(text.Length()));
    }
    chain->Reset();
    MarkStatusUnknown(TlsSession::FLAG_OCSP_RESPONSE_FAILED);
    StopFetch();
    return ANSWER_CHECKED;
  }
  // Reached when the check returned 0; the cache entry is what spares the next connections a
  // request for 24 hours.
  RememberChecked(OCSP_GOOD_SECONDS);
  StopFetch();
  return ANSWER_CHECKED;
}
