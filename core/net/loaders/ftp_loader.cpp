/*
 * Loads an FTP URL through one request node and gives the URL either a file's bytes or an HTML
 * page made from a folder listing. Start takes the path, transfer type and credentials from the
 * URL; the request's messages drive the rest. The first sign of data picks file or listing, data
 * pulls then hand bytes on or cut them into entries, and the page is written in slices once the
 * transfer has ended, because rows are sorted first. A failed login can park the load in the
 * authentication queue, which restarts the same request with other credentials.
 */
#include "core/net/loaders/ftp_loader.h"

#include <cstring>

#include "core/base/encoding/url_unescape.h"
#include "core/base/module/core.h"
#include "core/base/records/byte_array.h"
#include "core/base/status/raise.h"
#include "core/encodings/charsets/charset_guesser.h"
#include "core/net/ftp/ftp_server_entry.h"
#include "core/net/http_date.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/auth/auth_element.h"
#include "core/url/auth/url_auth_queue.h"
#include "core/url/headers/name_value_list.h"
#include "core/url/model/url_host.h"
#include "core/url/model/url_parts.h"
#include "core/url/pages/directory_listing_page.h"
#include "core/url/resource/cache_content.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/net_errors.h"
#include "core/url/service/url_module.h"

namespace {

// While this is null, or gives no list, Make returns no loader.
FtpLoaderServerSource g_servers = nullptr;

// Text without storage becomes an empty view on a real pointer, not a view on null.
std::string_view View(const ByteString& text) noexcept {
  return {text.CStr() ? text.CStr() : "", static_cast<size_t>(text.Length())};
}

size_t ListingBufferBytes() {
  int32_t kilobytes = static_cast<int32_t>(FTP_LISTING_BUFFER_KB_DEFAULT);
  if (const PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK)) {
    const int32_t index = network->FindInt("Performance", "Network Buffer Size");
    // A preference that is missing, 0 or negative leaves the default; a value of 64 gives a buffer
    // of 65536 bytes.
    if (index >= 0 && network->GetInt(index) > 0) kilobytes = network->GetInt(index);
  }
  return static_cast<size_t>(kilobytes) * 1024;
}

// A text taken from the URL, its escapes undone once (control characters
// stay escaped, so no line end reaches the wire).
Status Decoded(std::string_view text, ByteString* out) {
  RETURN_IF_ERROR(out->Set(text.data(), static_cast<int>(text.size())));
  if (out->Length() == 0) return STATUS_OK;
  UnescapeUrlInPlace(out->Data());
  return STATUS_OK;
}

// The password a stored element gives: its credential text, when it is an
// FTP element; any other element's text is no password.
Status StoredPassword(UrlAuthElement* stored, ByteString* out) {
  // A null element also ends up here as no password, since the cast of null is null. The proxy bit
  // is masked out, so the remaining flags must be exactly AUTH_FLAG_RAW.
  auto* element = dynamic_cast<AuthElement*>(stored);
  if (!element || (element->GetFlags() & ~URL_AUTH_PROXY) != AUTH_FLAG_RAW) return out->Set("");
  return element->MakeCredentialText(out);
}

}  // namespace

void SetFtpLoaderServerSource(FtpLoaderServerSource source) noexcept { g_servers = source; }

Own<UrlLoader> UrlFtpLoader::Make(UrlResource* resource, MessageRouter* /*router*/, const UrlHandle& /*referrer*/) {
  FtpServerEntryList* servers = g_servers ? g_servers() : nullptr;
  if (!servers || !resource) return nullptr;
  return MakeOwn<UrlFtpLoader>(resource->Record(), servers);
}

UrlFtpLoader::UrlFtpLoader(UrlRecord* record, FtpServerEntryList* servers) noexcept
    : NetUrlLoader(record), servers_(servers) {}

UrlFtpLoader::~UrlFtpLoader() {
  // A load still waiting for credentials is taken out of the queue, which would otherwise keep an
  // entry for a loader that is gone.
  if (flags_ & WAITING_FOR_CREDENTIALS) {
    if (UrlModule* module = UrlModule::Current(); module && module->AuthQueue()) module->AuthQueue()->Remove(Record());
  }
  DetachRequest();
  FreeListing();
  if (Target()) Target()->UnsubscribeListener(this);
}

// Clearing alone keeps the vector's capacity, so it is asked to shrink too. The row index points
// into the entries and has to go back to 0 with them.
void UrlFtpLoader::FreeListing() noexcept {
  entries_.clear();
  entries_.shrink_to_fit();
  next_row_ = 0;
  listing_.Free();
}

// The request's messages are unsubscribed while its id can still be read, then it is stopped and
// handed over for destruction once idle, since this can run inside a call the request itself made.
// Afterwards request_ is null, which the other methods read as "no transfer": HandleMessage drops
// what still arrives and WriteListingSlice may finish the page.
void UrlFtpLoader::DetachRequest() noexcept {
  if (!request_) return;
  if (Target()) Target()->UnsubscribeByFilter(this, request_->Id());
  request_->Stop();
  NetNode::DestroyWhenIdle(request_.release());
}

int UrlFtpLoader::Load() {
  NetCallGuard guard(this);
  int result = 0;
  // Start and its helpers raise their errors; the frame turns a raise into a status here, so none
  // leaves Load. A result of 0 means nothing was started, and the request is then let go.
  const Status status = RecoveryFrame::Run([&] { result = Start(); });
  if (status.IsError()) {
    if (status == STATUS_NO_MEMORY) RecordErrorCondition(status).Ignore();
    result = 0;
  }
  if (result == 0) DetachRequest();
  return result;
}

// Three cases: a URL without a user takes user and password from a stored element; one with both
// remembers them with the host as a new element; one with a user alone looks for that user's
// stored password. The id of the element used is put on the request, where FailStep later reads
// it. Failures are raised, so the return value is true on each path. Needs request_ and path_ to
// be set.
bool UrlFtpLoader::TakeCredentials(UrlHost* host, uint16_t port, ByteString* user, ByteString* password) {
  const UrlParts& parts = Record()->Parts();
  RaiseIfError(Decoded(parts.user.View(), user));
  RaiseIfError(Decoded(parts.password.View(), password));
  user_named_ = user->Length() > 0;
  if (!user_named_) {
    auto* stored = dynamic_cast<AuthElement*>(host->FindAuthElement(nullptr, port, nullptr, URL_TYPE_FTP, 0));
    if (stored && (stored->GetFlags() & ~URL_AUTH_PROXY) == AUTH_FLAG_RAW) {
      RaiseIfError(user->Set(stored->GetUserName()));
      RaiseIfError(StoredPassword(stored, password));
      user_named_ = user->Length() > 0;
      if (user_named_) request_->SetAuthId(stored->Id());
    }
    return true;
  }
  if (password->Length() > 0) {
    Own<BasicAuthElement> element = MakeOwn<BasicAuthElement>(port, AUTH_FLAG_RAW, URL_TYPE_FTP);
    if (!element) RaiseIfError(STATUS_NO_MEMORY);
    RaiseIfError(element->SetCredentials("", View(*user), View(*password)));
    // The id is read before the element is moved into the host's keeping below.
    request_->SetAuthId(element->Id());
    ByteString folder;
    // path_ has lost its leading "/", so it is put back: "pub/a.txt" is remembered under
    // "/pub/a.txt".
    RaiseIfError(folder.SetConcat("/", path_.CStr() ? path_.CStr() : ""));
    RaiseIfError(host->RememberAuthElement(std::move(element), folder.CStr()));
    return true;
  }
  // A user without a password: a stored FTP element of that user gives it.
  auto* stored = dynamic_cast<AuthElement*>(host->FindAuthElement(user->CStr(), port, nullptr, URL_TYPE_FTP, 0));
  RaiseIfError(StoredPassword(stored, password));
  if (stored && password->Length() > 0) request_->SetAuthId(stored->Id());
  return true;
}

int UrlFtpLoader::Start() {
  UrlResource* resource = Resource();
  if (!resource || !servers_) return 0;
  UrlRecord* record = Record();
  const UrlParts& parts = record->Parts();
  UrlHost* host = record->Host();
  if (!host || parts.host.View().empty()) {
    resource->NotifyAll(MSG_URL_LOAD_ERROR, NETERR_HOST_NOT_FOUND);
    return 0;
  }
  // The path without its "/", cut at ";" where its parameters begin.
  std::string_view path = parts.path.View();
  // Only one "/" is removed, so a path of "//etc" leaves "/etc".
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  transfer_type_ = FTP_TRANSFER_NOT_GIVEN;
  const size_t semicolon = path.find(';');
  if (semicolon != std::string_view::npos) {
    // "pub/readme;type=a" gives the path "pub/readme" and an ASCII transfer. Only the first letter
    // of the value counts, and an unknown letter or parameters that do not parse leave the type as
    // not given.
    NameValueList parameters(NV_TABLE_PARAMETER_WORDS);
    const Status parsed = parameters.Parse(path.substr(semicolon + 1), NV_PARSE_PARAMETERS);
    if (parsed == STATUS_NO_MEMORY) RaiseIfError(parsed);
    if (const NameValueItem* type = parsed.IsOk() ? parameters.FindByName("type") : nullptr) {
      const std::string_view value = type->Value();
      const char letter = value.empty() ? 0 : value.front();
      if (letter == 'A' || letter == 'a') transfer_type_ = FTP_TRANSFER_ASCII;
      if (letter == 'D' || letter == 'd') transfer_type_ = FTP_TRANSFER_DIRECTORY;
      if (letter == 'I' || letter == 'i') transfer_type_ = FTP_TRANSFER_IMAGE;
    }
    path = path.substr(0, semicolon);
  }
  RaiseIfError(path_.Set(path.data(), static_cast<int>(path.size())));
  host_ = host;
  port_ = static_cast<uint16_t>(UrlHandle::OfRecord(record).GetIntAttribute(URL_INT_PORT));

  // Made before the credentials are looked up, because TakeCredentials writes the element's id to
  // it.
  request_ = MakeOwn<FtpRequestNode>(this, Target(), servers_);
  if (!request_) RaiseIfError(STATUS_NO_MEMORY);
  ByteString user, password;
  const bool taken = TakeCredentials(host, port_, &user, &password);
  const Status set = taken ? request_->Setup(host, port_, path_.CStr(), user.CStr(), password.CStr(), transfer_type_)
                           : Status(STATUS_ERROR);
  // Wiped before the status is looked at, so that neither the raise nor the return below skips it.
  WipeText(&password);
  if (set == STATUS_NO_MEMORY) RaiseIfError(set);
  if (set.IsError()) return 0;

  if (resource->GetIntAttribute(URL_INT_UNATTENDED) != 0) request_->SetUnattended(true);
  if (resource->GetIntAttribute(URL_INT_RESUME) != 0) {
    // The rest of what the cache holds, while the file keeps its time.
    request_->SetResume(static_cast<uint64_t>(UrlHandle::OfRecord(record).GetOtherAttribute(URL_PTR_LOADED_BYTES)));
    RaiseIfError(resource->CopyStringAttribute(URL_STR_STORED_TIME, &request_->ModificationTime()));
  }
  const int required = resource->GetIntAttribute(URL_INT_ADDRESS_KIND);
  request_->SetAddressKind(static_cast<uint32_t>(required));
  if (user_named_) RaiseIfError(record->SetIntAttribute(URL_INT_SENT_CREDENTIALS, 1));
  ReportProgress(URL_PROGRESS_SECURITY, 0, nullptr, nullptr);
  RaiseIfError(request_->AttachListener(this, nullptr));
  // The result is 1 although no load was begun: with 0, Load would let the request go at once,
  // while here the failure is left to the posted message.
  if (required != 3 && required > host->Zone()) {
    PostDuringStart(MSG_NODE_FAILED, NETERR_ADDRESS_REJECTED);
    return 1;
  }
  return request_->Load();
}

void UrlFtpLoader::HandleMessage(MessageId id, MessageParam first, MessageParam second) {
  NetCallGuard guard(this);
  // The first parameter carries the sender's id, so a message from a request already detached or
  // replaced is dropped.
  if (!request_ || first != static_cast<MessageParam>(request_->Id())) return;
  switch (id) {
    case MSG_NODE_FAILED:
      FailStep(static_cast<int>(second));
      break;
    case MSG_NODE_FINISHED:
      FinishStep();
      break;
    case MSG_FTP_DATA_BEGINS:
      DataBegins(second != 0);
      break;
    case MSG_NODE_DATA_READY:
      OnDataReady();
      break;
    default:
      break;
  }
}

void UrlFtpLoader::ReportProgress(int kind, int value, const char* text, void* answer) {
  NetCallGuard guard(this);
  // The start of data can be told this way or by MSG_FTP_DATA_BEGINS; DataBegins acts on whichever
  // comes first and ignores the other. A value other than 0 means a listing.
  if (kind == 22) {
    DataBegins(value != 0);
    return;
  }
  // The loader tells the request's start itself, at the end.
  if (kind == URL_PROGRESS_REQUEST_STARTS) return;
  NetUrlLoader::ReportProgress(kind, value, text, answer);
}

// Calls the base class directly, because this class's own ReportProgress swallows that kind.
void UrlFtpLoader::ReportRequestStarts() {
  const UrlHost* host = Record() ? Record()->Host() : nullptr;
  NetUrlLoader::ReportProgress(URL_PROGRESS_REQUEST_STARTS, 0, host ? host->Name().CStr() : "", nullptr);
}

void UrlFtpLoader::DataBegins(bool listing) {
  if (data_begun_ || !Resource()) return;
  // Set before the work, so a second report, even one that comes while listeners are being
  // notified, does not set the headers again.
  data_begun_ = true;
  const Status status = RecoveryFrame::Run([&] { DataBeginsOrRaise(listing); });
  if (status.IsError()) {
    RecordErrorCondition(status).Ignore();
    DetachRequest();
    PostFailure(NETERR_NO_MEMORY);
  }
}

void UrlFtpLoader::DataBeginsOrRaise(bool listing) {
  UrlResource* resource = Resource();
  // Whatever type and charset the URL held before is cleared first, so the new content is judged
  // on its own.
  RaiseIfError(resource->SetStringAttribute(URL_STR_CHARSET, ""));
  RaiseIfError(resource->SetStringAttribute(URL_STR_MIME_TYPE, ""));
  RaiseIfError(resource->SetIntAttribute(URL_INT_CONTENT_CODE, CONTENT_UNDETERMINED));
  RaiseIfError(Record()->SetIntAttribute(URL_INT_TRUSTED, 0));
  int code = CONTENT_UNDETERMINED;
  if (listing) {
    flags_ |= DIRECTORY_LISTING;
    flags_ &= ~(LISTING_WRITTEN | TRANSFER_ENDED);
    code = CONTENT_HTML;
    RaiseIfError(resource->SetIntAttribute(URL_INT_CONTENT_CODE, code));
    RaiseIfError(resource->SetStringAttribute(URL_STR_CONTENT_TYPE, "text/html; charset=utf-16"));
    // Scripts do not run in a listing the loader wrote.
    RaiseIfError(UrlHandle::OfRecord(Record()).SetIntAttribute(URL_INT_GENERATED, 1));
    // Copied now, because the page is written after the request has been detached and its text can
    // no longer be asked for.
    if (request_) RaiseIfError(request_->CopyText(&welcome_));
    RaiseIfError(listing_.Init(ListingBufferBytes()));
  } else {
    UniString name;
    RaiseIfError(name.SetFromUtf8(path_.CStr() ? path_.CStr() : ""));
    RaiseIfError(resource->DetectContentType(&code, nullptr, nullptr, name.CStr(), false));
    RaiseIfError(resource->SetIntAttribute(URL_INT_CONTENT_CODE, code));
    FtpServerEntry* entry = request_ ? request_->Entry() : nullptr;
    const bool rest = entry && (entry->Words() & FTP_SERVER_REST_SUPPORTED) != 0;
    RaiseIfError(resource->SetIntAttribute(URL_INT_RANGES, rest ? 2 : 0));
    if (request_) KeepTransferFacts(resource);
  }
  // A listing or a file whose type the name gave away reports its headers here; an undetermined
  // type holds them back.
  if (code != CONTENT_UNDETERMINED) {
    RaiseIfError(resource->SetIntAttribute(URL_INT_HEADERS_REPORTED, 1));
    resource->NotifyAll(MSG_URL_HEADERS_READY, 0);
  }
}

void UrlFtpLoader::KeepTransferFacts(UrlResource* resource) {
  RaiseIfError(resource->SetOtherAttribute(URL_PTR_CONTENT_SIZE, static_cast<uintptr_t>(request_->FileSize())));
  const ByteString& time = request_->ModificationTime();
  if (!time.IsEmpty()) {
    ByteString stored;
    RaiseIfError(resource->CopyStringAttribute(URL_STR_STORED_TIME, &stored));
    if (std::strcmp(stored.CStr() ? stored.CStr() : "", time.CStr()) != 0) {
      RaiseIfError(resource->SetStringAttribute(URL_STR_STORED_TIME, View(time)));
    }
  }
  // The held bytes stay only where the server restarted after them.
  if (resource->GetIntAttribute(URL_INT_RESUME) != 0 && !(request_->Resumes() && request_->RestAccepted())) {
    // Both conditions are needed, a request that resumes and a server that accepted it. Otherwise
    // a cache holding 500 bytes of an 800-byte file would get the whole file behind them and end
    // with 1300.
    if (CacheContent* content = resource->Content()) content->Empty();
  }
}

uint32_t UrlFtpLoader::ReadRaw(uint8_t* buffer, uint32_t capacity) {
  NetCallGuard guard(this);
  // A listing's bytes go into the line buffer and its page is written to the URL, so the caller's
  // buffer stays unused and the answer is 0.
  if (flags_ & DIRECTORY_LISTING) return ReadListing();
  if (!request_) return 0;
  // Before the data begins nothing is known of it; content of no known
  // type is reported by the URL itself once it sniffed the first bytes.
  if (!data_begun_) {
    Post(MSG_NODE_DATA_READY, 0, SLICE_WAIT_MS);
    return 0;
  }
  const uint32_t read = request_->ReadRaw(buffer, capacity);
  if (read > 0) {
    const UrlHost* host = Record()->Host();
    NetUrlLoader::ReportProgress(URL_PROGRESS_BYTES_RECEIVED, static_cast<int>(read), host ? host->Name().CStr() : "",
                                 nullptr);
  }
  return read;
}

// The charset is chosen once, from the first bytes held, so that all names of a listing are read
// alike. No decoder at the end means that ParseListingLine widens each byte to a character.
void UrlFtpLoader::ChooseNamesDecoder(const uint8_t* bytes, size_t length) {
  if (decoder_chosen_) return;
  decoder_chosen_ = true;
  const UrlHost* host = Record()->Host();
  CharsetGuesser guesser(host ? host->Name().CStr() : nullptr, nullptr, nullptr, nullptr, 10, false);
  guesser.Feed(bytes, length);
  const char* name = guesser.Guess();
  const Status made = CharsetDecoder::CreateFromName(name ? name : "utf-8", &names_decoder_);
  if (made == STATUS_NO_MEMORY) RaiseIfError(made);
  if (name || !names_decoder_) return;
  // Too few names for a guess: UTF-8 when every byte reads as UTF-8, else
  // the bytes stay characters of their own.
  UniString scratch;
  // A trial decoding whose text is thrown away; only the error count matters. A Latin-1 "é", the
  // byte E9, followed by a space is no valid UTF-8, so the decoder is dropped.
  RaiseIfError(scratch.SetDecoded(names_decoder_.get(), reinterpret_cast<const char*>(bytes), static_cast<int>(length)));
  if (names_decoder_->ErrorCount() != 0) names_decoder_.reset();
}

// Reads until the request has no more bytes for now, cutting lines after each read so that the
// buffer holds little more than an unfinished line. Entries only pile up until TRANSFER_ENDED is
// set; from then on each call writes one slice of the page.
uint32_t UrlFtpLoader::ReadListing() {
  const Status status = RecoveryFrame::Run([&] {
    if (request_ && listing_.IsReady()) {
      for (;;) {
        const size_t room = listing_.Room();
        if (room == 0) {
          ParseLines(false);
          // Parsing a full buffer frees at least one byte, so this break only keeps the loop from
          // running forever should that ever change.
          if (listing_.Room() == 0) break;
          continue;
        }
        const uint32_t read = request_->ReadRaw(reinterpret_cast<uint8_t*>(listing_.FreeEnd()), static_cast<uint32_t>(room));
        if (read == 0) break;
        listing_.Commit(read);
        const UrlHost* host = Record()->Host();
        NetUrlLoader::ReportProgress(URL_PROGRESS_BYTES_RECEIVED, static_cast<int>(read),
                                     host ? host->Name().CStr() : "", nullptr);
        ParseLines(false);
      }
    }
    if (flags_ & TRANSFER_ENDED) WriteListingSlice();
  });
  if (status.IsError()) {
    RecordErrorCondition(status).Ignore();
    FreeListing();
    page_.reset();
    // With the flag cleared and the request gone, a later data pull falls through to the plain
    // file path of ReadRaw and gets 0.
    flags_ &= ~DIRECTORY_LISTING;
    DetachRequest();
    PostFailure(NETERR_NO_MEMORY);
  }
  return 0;
}

void UrlFtpLoader::ParseLines(bool at_end) {
  if (!listing_.IsReady()) return;
  // The view points into the buffer, so the decoder has to be chosen before TakeLines moves the
  // bytes.
  const std::string_view held = listing_.Held();
  ChooseNamesDecoder(reinterpret_cast<const uint8_t*>(held.data()), held.size());
  FtpListingClock now;
  now.year = GetCurrentYearMonth(&now.month);
  // TakeLines cannot be stopped from its callback, so the first error is kept and the lines after
  // it are passed over. It is raised only after TakeLines has closed the gap in the buffer; a
  // raise from inside would skip that step.
  Status failed = STATUS_OK;
  listing_.TakeLines(at_end, [&](std::string_view line) {
    if (failed.IsError()) return;
    FileListEntry entry;
    bool taken = false;
    failed = ParseListingLine(line, now, names_decoder_.get(), &entry, &taken);
    if (failed.IsOk() && taken) entries_.push_back(std::move(entry));
  });
  RaiseIfError(failed);
}

// A line that is no entry, or whose name is empty once stripped, is no error: the status is OK and
// *taken stays false.
Status UrlFtpLoader::ParseListingLine(std::string_view line, const FtpListingClock& now, CharsetDecoder* decoder,
                                      FileListEntry* out, bool* taken) {
  *taken = false;
  // Big enough for the longest name; the core's allocator so a sweep sees it.
  Own<FtpListingEntry> parsed = MakeOwn<FtpListingEntry>();
  if (!parsed) return STATUS_NO_MEMORY;
  if (!ParseFtpListingLine(line, now, parsed.get())) return STATUS_OK;
  const std::string_view name = parsed->Name();
  Status decoded = STATUS_ERROR;
  if (decoder) {
    // Each name starts afresh, so a sequence cut off at the end of one name cannot spoil the next.
    decoder->Reset();
    decoded = out->name.SetDecoded(decoder, name.data(), static_cast<int>(name.size()));
    if (decoded == STATUS_NO_MEMORY) return decoded;
  }
  if (decoded.IsError()) RETURN_IF_ERROR(out->name.SetFrom8(name.data(), static_cast<int>(name.size())));
  out->name.Strip();
  if (out->name.Length() == 0) return STATUS_OK;
  // A name in another charset than UTF-8 is linked by its own bytes (the
  // spaces the shown name lost left off too).
  std::string_view raw = name;
  while (!raw.empty() && (raw.front() == ' ' || raw.front() == '\t')) raw.remove_prefix(1);
  while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t')) raw.remove_suffix(1);
  ByteString utf8;
  RETURN_IF_ERROR(utf8.SetUtf8(out->name.CStr()));
  // A Latin-1 name "é" arrives as the byte E9 while its UTF-8 is C3 A9, so the byte is kept for
  // the link. When both agree name_bytes stays empty.
  if (std::string_view(utf8.CStr() ? utf8.CStr() : "", static_cast<size_t>(utf8.Length())) != raw) {
    RETURN_IF_ERROR(out->name_bytes.Set(raw.data(), static_cast<int>(raw.size())));
  }
  out->kind = parsed->IsFolder() ? FILE_LIST_FOLDER : 0;
  out->size = parsed->size;
  out->modified = parsed->has_time ? parsed->modified : 0;
  *taken = true;
  return STATUS_OK;
}

// The first call opens the page, writes the server's welcome text and sorts the entries; that call
// and each later one then write rows. With 161 rows at most in a slice, 400 entries need at least
// three calls, each asked for by a delayed message from the one before.
void UrlFtpLoader::WriteListingSlice() {
  if (!(flags_ & LISTING_WRITTEN)) {
    const UrlHandle url = UrlHandle::OfRecord(Record());
    page_ = MakeOwn<DirectoryListingPage>(url, PAGE_FORM_HTML);
    if (!page_) RaiseIfError(STATUS_NO_MEMORY);
    UniString title;
    RaiseIfError(url.CopyUniStringAttribute(URL_USTR_NAME, &title));
    RaiseIfError(page_->WriteStart(std::u16string_view(title.CStr() ? title.CStr() : u"", title.Length())));
    if (welcome_.Length() > 0) {
      UniString text;
      Own<CharsetDecoder> decoder;
      // Without a decoder for the names, the welcome text gets a guess of its own; if that fails
      // too, its bytes are widened one by one.
      if (!names_decoder_) {
        CharsetGuesser guesser(Record()->Host() ? Record()->Host()->Name().CStr() : nullptr, nullptr, nullptr,
                               nullptr, 10, false);
        guesser.Feed(reinterpret_cast<const uint8_t*>(welcome_.CStr()), static_cast<size_t>(welcome_.Length()));
        if (const char* name = guesser.Guess()) {
          const Status made = CharsetDecoder::CreateFromName(name, &decoder);
          if (made == STATUS_NO_MEMORY) RaiseIfError(made);
        }
      }
      CharsetDecoder* use = names_decoder_ ? names_decoder_.get() : decoder.get();
      Status decoded = STATUS_ERROR;
      if (use) {
        use->Reset();
        decoded = text.SetDecoded(use, welcome_.CStr(), welcome_.Length());
        if (decoded == STATUS_NO_MEMORY) RaiseIfError(decoded);
      }
      if (decoded.IsError()) RaiseIfError(text.SetFrom8(welcome_.CStr(), welcome_.Length()));
      RaiseIfError(page_->WriteMessage(std::u16string_view(text.CStr() ? text.CStr() : u"", text.Length())));
    }
    flags_ |= LISTING_WRITTEN;
    // Sorted once, before the first row, since next_row_ is a position in this order and must keep
    // its meaning between slices.
    UrlFileLoader::SortFileListEntries(&entries_);
    next_row_ = 0;
  }
  if (!page_) return;
  bool done = true;
  RaiseIfError(UrlFileLoader::WriteRows(page_.get(), &entries_, &next_row_, true, &done));
  if (!done) {
    Post(MSG_NODE_DATA_READY, 0, SLICE_WAIT_MS);
    return;
  }
  // The page is closed only when no request is left that could add entries; FinishStep detaches it
  // before it sets TRANSFER_ENDED.
  if (request_) return;
  RaiseIfError(page_->Finish());
  page_.reset();
  FreeListing();
  flags_ &= ~DIRECTORY_LISTING;
  ReportRequestStarts();
  PostFinished();
}

void UrlFtpLoader::FailStep(int error) {
  // Only the messages are cut off here. The request itself stays alive, because ApplyAuthElement
  // sets it up again if credentials are found.
  if (request_ && Target()) Target()->UnsubscribeByFilter(this, request_->Id());
  const bool login = error == FTPERR_LOGIN_FAILED || error == FTPERR_PASSWORD_REQUIRED;
  UrlModule* module = UrlModule::Current();
  UrlAuthQueue* queue = module ? module->AuthQueue() : nullptr;
  // Credentials are sought only for a failed login of a load that is not unattended and not
  // already waiting; any other failure ends the load below.
  if (login && queue && request_ && Resource() && !(flags_ & WAITING_FOR_CREDENTIALS) &&
      Resource()->GetIntAttribute(URL_INT_UNATTENDED) == 0) {
    // Set before the queue is called: it can answer at once through ApplyAuthElement, which clears
    // the flag, and setting it afterwards would leave the loader waiting for an answer already
    // given.
    flags_ |= WAITING_FOR_CREDENTIALS;
    flags_ &= ~CREDENTIALS_APPLIED;
    AuthChallengeInfo asked;
    asked.host = host_;
    asked.port = port_;
    asked.url_type = URL_TYPE_FTP;
    asked.scheme_flags = AUTH_FLAG_RAW;
    // The queue answers at once from a stored element, asks the user, or
    // has ended the load itself.
    queue->Add(Url(), asked, request_->AuthId() != 0);
    return;
  }
  ReportRequestStarts();
  DetachRequest();
  FreeListing();
  page_.reset();
  flags_ &= ~DIRECTORY_LISTING;
  PostFailure(error);
}

void UrlFtpLoader::FinishStep() {
  if (flags_ & DIRECTORY_LISTING) {
    // What the data link still holds, then the last line.
    ReadListing();
    // The end of the listing makes a last line without a line end count as a line.
    const Status status = RecoveryFrame::Run([&] { ParseLines(true); });
    // Has to come before the second ReadListing, which would not finish the page while a request
    // is still held.
    DetachRequest();
    if (status.IsError()) {
      RecordErrorCondition(status).Ignore();
      FreeListing();
      flags_ &= ~DIRECTORY_LISTING;
      PostFailure(NETERR_NO_MEMORY);
      return;
    }
    // Set only now, so that the first ReadListing above just collects entries and the one below
    // sees the full list when it sorts and writes.
    flags_ |= TRANSFER_ENDED;
    ReadListing();
    return;
  }
  // The bytes still in the data link go to the URL first.
  if (data_begun_) OnDataReady();
  DetachRequest();
  // The request is already gone at this point, so DataBegins sets the type from the path but skips
  // the size, time and server facts.
  if (!data_begun_) {
    // A file of no bytes: its headers are its whole answer.
    DataBegins(false);
  }
  ReportRequestStarts();
  PostFinished();
}

void UrlFtpLoader::Stop(bool abort) {
  // A waiting load leaves the queue first, so no answer restarts it after the stop.
  if (flags_ & WAITING_FOR_CREDENTIALS) {
    flags_ &= ~WAITING_FOR_CREDENTIALS;
    if (UrlModule* module = UrlModule::Current(); module && module->AuthQueue()) module->AuthQueue()->Remove(Record());
  }
  if (!request_) return;
  NetCallGuard guard(this);
  if (abort) {
    request_->OnDisconnected(0, 0);
  } else {
    request_->Stop();
  }
}

// The element itself is not compared: while the loader waits, whichever element is offered counts
// as usable unless it is for a proxy.
bool UrlFtpLoader::UsesAuthElement(const UrlAuthElement* element, bool proxy) const {
  return element && !proxy && (flags_ & WAITING_FOR_CREDENTIALS) != 0 && request_;
}

void UrlFtpLoader::ApplyAuthElement(UrlAuthElement* element) {
  auto* stored = dynamic_cast<AuthElement*>(element);
  if (!stored || !request_) return;
  NetCallGuard guard(this);
  ByteString password;
  Status status = StoredPassword(stored, &password);
  if (status.IsOk()) {
    // Host, port, path and transfer type were kept as members by Start for this second setup; only
    // user and password change.
    status = request_->Setup(host_, port_, path_.CStr(), stored->GetUserName(), password.CStr(), transfer_type_);
  }
  WipeText(&password);
  // Cleared before the new load starts, because FailStep asks the queue again only when the loader
  // is not marked as waiting, and these credentials may be refused too.
  flags_ &= ~WAITING_FOR_CREDENTIALS;
  flags_ |= CREDENTIALS_APPLIED;
  if (status.IsOk()) {
    request_->SetAuthId(stored->Id());
    request_->Reset();
    // FailStep unsubscribed the loader from this request, so it has to listen again before the
    // load, or the answer would go unheard.
    status = request_->AttachListener(this, nullptr);
  }
  user_named_ = true;
  if (Record()) Record()->SetIntAttribute(URL_INT_SENT_CREDENTIALS, 1).Ignore();
  // Load is called only when the steps before it succeeded; an error there or a load that does not
  // start ends in a failed authentication.
  if (status.IsError() || request_->Load() == 0) {
    if (status == STATUS_NO_MEMORY) RecordErrorCondition(status).Ignore();
    FailAuthentication(Record(), 4);
  }
}
