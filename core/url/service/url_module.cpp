/*
 * Turns names and typed text into URL handles and hosts by way of the URL service, and brings the
 * URL subsystem up and down. Calls that take a fragment let the service build the URL first and
 * add the anchor in a second step, which empties the handle if it fails. Typed text is normalized
 * before a URL is made from it. The module builds service, facade and network state, starts the
 * stores after them, and at shutdown frees the service last because the others lean on it.
 */
#include "core/url/service/url_module.h"

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/utf_convert.h"
#include "core/url/auth/url_questions.h"
#include "core/url/cache/disk_cache_module.h"
#include "core/url/pages/error_page.h"
#include "core/url/model/typed_address.h"
#include "core/url/resource/url_handle.h"
#include "core/url/visited/visited_module.h"
#include "core/url/resource/content_codes.h"

namespace {

// Walks lead byte by lead byte, checking each trail byte against the rule of its lead. Empty text
// passes.
bool IsUtf8(std::string_view text) noexcept {
  for (size_t i = 0; i < text.size();) {
    const Utf8Lead lead = ClassifyUtf8Lead(static_cast<unsigned char>(text[i]));
    // The lead itself counts in what is left, hence <=: a lead wanting 2 trail bytes with 2 bytes
    // left has room for only one, and is refused before the loop could read past the end.
    if (lead.trail < 0 || text.size() - i <= static_cast<size_t>(lead.trail)) return false;
    for (int k = 0; k < lead.trail; ++k) {
      if (!IsUtf8Trail(lead, k, static_cast<unsigned char>(text[i + 1 + k]))) return false;
    }
    i += static_cast<size_t>(lead.trail) + 1;
  }
  return true;
}

// Takes the status of the call that filled the handle, so a failure there passes straight through.
// An empty handle with STATUS_OK stays empty and is no error.
Status WithAnchor(Status status, UrlHandle* out, const char* fragment) {
  RETURN_IF_ERROR(status);
  if (out->IsEmpty()) return STATUS_OK;
  const Status anchored = out->CopyWithAnchor(*out, fragment);
  // A URL without the anchor asked for must not look like a success, so the handle is emptied.
  if (anchored != STATUS_OK) *out = UrlHandle();
  return anchored;
}

// Converts the fragment to UTF-8 and leaves the rest to WithAnchor; a failed conversion also
// empties the handle.
Status WithUniAnchor(Status status, UrlHandle* out, const uni_char* fragment) {
  RETURN_IF_ERROR(status);
  if (out->IsEmpty() || !fragment) return WithAnchor(STATUS_OK, out, nullptr);
  ByteString utf8;
  const Status converted = utf8.SetUtf8(fragment);
  if (converted != STATUS_OK) {
    *out = UrlHandle();
    return converted;
  }
  return WithAnchor(STATUS_OK, out, utf8.CStr());
}

}  // namespace

// MakeUrl runs while the arguments are evaluated, so the handle is already filled when
// WithUniAnchor looks at it.
Status UrlFacade::GetUrlWithAnchor(UrlHandle* out, std::u16string_view name, const uni_char* fragment, bool unique) {
  return WithUniAnchor(service_->MakeUrl(out, nullptr, name, unique), out, fragment);
}

Status UrlFacade::GetUrlWithAnchorNarrow(UrlHandle* out, std::string_view name, const char* fragment, bool unique) {
  return WithAnchor(service_->MakeUrlNarrow(out, nullptr, name, unique), out, fragment);
}

Status UrlFacade::GetUrlRelativeWithAnchor(UrlHandle* out, const UrlHandle& base, std::u16string_view name,
                                           const uni_char* fragment, bool unique) {
  return WithUniAnchor(service_->MakeUrl(out, &base, name, unique), out, fragment);
}

Status UrlFacade::GetUrlRelativeWithAnchorNarrow(UrlHandle* out, const UrlHandle& base, std::string_view name,
                                                 const char* fragment, bool unique) {
  return WithAnchor(service_->MakeUrlNarrow(out, &base, name, unique), out, fragment);
}

Status UrlFacade::MakeUrlFromUtf8(UrlHandle* out, const UrlHandle* parent, std::string_view name,
                                  const char* fragment, bool unique) {
  *out = UrlHandle();
  // Bad text returns STATUS_OK with an empty handle, so callers must test the handle as well as
  // the status.
  if (!IsUtf8(name) || (fragment && !IsUtf8(fragment))) return STATUS_OK;
  const Status status = service_->MakeUrlNarrow(out, parent, name, unique);
  // Without a fragment the handle stays just as the service made it, with no CopyWithAnchor pass.
  return fragment ? WithAnchor(status, out, fragment) : status;
}

namespace {

// The typed text read as UTF-8 (bytes that are not are taken as Latin-1).
Status WidenTyped(std::string_view typed, UniString* wide) {
  // The choice covers the whole text: a single bad byte sends all of it through SetFrom8,
  // well-formed sequences included.
  if (IsUtf8(typed)) return wide->SetFromUtf8(typed.data(), static_cast<int>(typed.size()));
  return wide->SetFrom8(typed.data(), static_cast<int>(typed.size()));
}

// An empty result counts as failure even with STATUS_OK. Only running out of memory raises, and
// the output is cleared before that.
bool Usable(Status status, UniString* out, bool raise) {
  if (status == STATUS_OK && out->Length() > 0) return true;
  out->Set(nullptr).Ignore();
  if (raise && status == STATUS_NO_MEMORY) RaiseNoMemory();
  return false;
}

}  // namespace

bool UrlFacade::NormalizeTypedAddress(std::u16string_view typed, UniString* out, int flags) {
  return Usable(service_->NormalizeTypedAddress(typed, flags, out), out, false);
}

bool UrlFacade::NormalizeTypedAddressOrRaise(std::u16string_view typed, UniString* out, int flags) {
  return Usable(service_->NormalizeTypedAddress(typed, flags, out), out, true);
}

bool UrlFacade::NormalizeTypedAddressNarrow(std::string_view typed, UniString* out, int flags) {
  return Usable(NormalizeNarrow(typed, flags, out), out, false);
}

bool UrlFacade::NormalizeTypedAddressNarrowOrRaise(std::string_view typed, UniString* out, int flags) {
  return Usable(NormalizeNarrow(typed, flags, out), out, true);
}

Status UrlFacade::NormalizeNarrow(std::string_view typed, int flags, UniString* out) {
  UniString wide;
  RETURN_IF_ERROR(WidenTyped(typed, &wide));
  // The view points into the local string, which lives until the service call has returned.
  return service_->NormalizeTypedAddress(std::u16string_view(wide.CStr(), static_cast<size_t>(wide.Length())),
                                         flags, out);
}

Status UrlFacade::MakeTypedUrl(UrlHandle* out, std::u16string_view typed) {
  *out = UrlHandle();
  UniString name;
  RETURN_IF_ERROR(service_->NormalizeTypedAddress(typed, TYPED_ADDRESS_GUESS_SCHEME, &name));
  // Built in a local handle and copied out only once the user name is accepted, so every failure
  // leaves the caller's handle empty.
  UrlHandle url;
  RETURN_IF_ERROR(service_->MakeUrl(&url, nullptr, std::u16string_view(name.CStr(), static_cast<size_t>(name.Length())),
                                    false));
  RETURN_IF_ERROR(AcceptUserName(url));
  *out = url;
  return STATUS_OK;
}

UrlHost* UrlFacade::GetHostNarrow(std::string_view name, bool create) {
  UrlHost* host = nullptr;
  const Status status = service_->GetHost(name, create, &host);
  // Only a memory shortage is recorded; any other failure shows just as a null host.
  if (status == STATUS_NO_MEMORY) RecordErrorCondition(status).Ignore();
  return host;
}

UrlHost* UrlFacade::GetHost(std::u16string_view name, bool create) {
  ByteString utf8;
  if (utf8.SetUtf8(name.data(), static_cast<int>(name.size())) != STATUS_OK) return nullptr;
  return GetHostNarrow(std::string_view(utf8.CStr(), static_cast<size_t>(utf8.Length())), create);
}

bool UrlFacade::IsSupportedScheme(const UrlHandle& url) const noexcept {
  return !url.IsEmpty() && url.Type() != URL_TYPE_UNKNOWN;
}

Status UrlFacade::WriteErrorPage(const UrlHandle& url, int error, ErrorPageProvider* provider) {
  // The leading :: picks the free function; without it the member would call itself.
  return ::WriteErrorPage(url, error, provider);
}

UrlModule::~UrlModule() = default;

void UrlModule::Init(const CoreStartupInfo& /*info*/) {
  // The first three objects stay in locals until all are ready, so a raise up to InitReserves
  // leaves the members null. The facade keeps a plain pointer to the service, which stays valid
  // when ownership moves.
  Own<UrlService> service = MakeOwn<UrlService>(&log_);
  if (!service) RaiseNoMemory();
  RaiseIfError(service->Init());
  Own<UrlFacade> facade = MakeOwn<UrlFacade>(service.get());
  if (!facade) RaiseNoMemory();
  Own<UrlModuleState> net_state = MakeOwn<UrlModuleState>();
  if (!net_state) RaiseNoMemory();
  RaiseIfError(net_state->InitReserves());
  service_ = std::move(service);
  facade_ = std::move(facade);
  net_state_ = std::move(net_state);
  cookies_ = StartCookieManagerOrRaise();
  filter_ = LoadUrlFilterOrRaise();
  disk_cache_ = StartDiskCacheOrRaise();
  visited_ = StartVisitedLinksOrRaise();
  SetUrlVisitedLinks(visited_.get());
  // The stores are attached before the service gets the hook, so its first pass already finds
  // them.
  store_housekeeping_.Attach(cookies_.get(), disk_cache_.get(), visited_.get());
  RaiseIfError(service_->AddHousekeeping(&store_housekeeping_));
  auth_queue_ = MakeOwn<UrlAuthQueue>();
  if (!auth_queue_) RaiseNoMemory();
  housekeeping_.Start(HOUSEKEEPING_MS);
}

int UrlModule::ReleaseCaches(bool aggressive) { return service_ ? service_->PeriodicCleanup(aggressive) : 0; }

// Starts the timer again after the pass, so the 60000 ms count from the end of one cleanup to the
// next.
void UrlModule::OnTimeout(CoreTimer* timer) {
  if (service_) service_->PeriodicCleanup(false);
  timer->Start(HOUSEKEEPING_MS);
}

// The null checks let this run after an Init that raised part way. The timer and the housekeeping
// hook go first, so no cleanup pass reaches a store being stopped.
void UrlModule::Destroy() {
  housekeeping_.Stop();
  if (service_) service_->RemoveHousekeeping(&store_housekeeping_);
  store_housekeeping_.Attach(nullptr, nullptr, nullptr);
  // Waiting requests hold URLs and hosts of the service.
  auth_queue_.reset();
  StopCookieManager(&cookies_);
  StopDiskCache(&disk_cache_);
  // The global pointer is cleared before the object it points to is stopped.
  SetUrlVisitedLinks(nullptr);
  StopVisitedLinks(&visited_);
  filter_.reset();
  // A last pass for idle nodes and connections, run while the service still exists.
  if (net_state_) net_state_->RunNetHousekeeping();
  net_state_.reset();
  facade_.reset();
  service_.reset();
}

UrlModule* UrlModule::Current() noexcept {
  // The cast also gives null when the slot is empty or holds another type.
  return Core::Exists() ? dynamic_cast<UrlModule*>(g_core.Module(SLOT)) : nullptr;
}
