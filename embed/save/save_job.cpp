#include "embed/save/save_job.h"

#include "core/base/containers/ptr_hash_table.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/file/core_file.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/pref_module.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "embed/calls/druv_call_services.h"
#include "embed/druv_instance.h"
#include "embed/listeners/druv_host_sender.h"

namespace {

constexpr int32_t HOST_TRANSFER_STATE = 24;
constexpr int32_t HOST_TRANSFER_PROGRESS = 23;
constexpr int32_t SAVING_POWER_STATE = 1;
// The server takes byte ranges ("bytes"); a URL starts at 1, not known.
constexpr int32_t URL_RANGES_BYTES = 2;

DruvTransfers* g_transfers = nullptr;
// Jobs by transfer item; the table owns them.
PtrHashTable& Jobs() {
  static PtrHashTable jobs(nullptr, &DeleteHashData<SaveJob>);
  return jobs;
}

// A plain name for the download folder: no separators, no "..".
Status PlainName(std::u16string_view name, UniString* out) {
  RETURN_IF_ERROR(out->Set(u""));
  for (size_t i = 0; i < name.size(); ++i) {
    const uni_char c = name[i];
    if (c == u'/' || c == u':') continue;
    if (c == u'.' && i + 1 < name.size() && name[i + 1] == u'.') {
      while (i + 1 < name.size() && name[i + 1] == u'.') ++i;
      continue;
    }
    RETURN_IF_ERROR(out->AppendChar(c));
  }
  return STATUS_OK;
}

bool HasBackslash(const UniString& name) {
  for (const uni_char* at = name.CStr(); *at; ++at) {
    if (*at == u'\\') return true;
  }
  return false;
}

}  // namespace

// Only the cache's own files go: a file: URL's file is the user's.
bool DruvIsCacheFile(const UrlHandle& url, const UniString& path) {
  if (url.Type() == URL_TYPE_FILE || path.IsEmpty()) return false;
  FolderTable* folders = CurrentFolderTable();
  const std::u16string_view cache = folders ? folders->GetPath(FOLDER_CACHE) : u"";
  const std::u16string_view file(path.CStr());
  return !cache.empty() && file.size() > cache.size() && file.substr(0, cache.size()) == cache &&
         file.find(u"..") == std::u16string_view::npos;
}

void DruvSetTransfers(DruvTransfers* transfers) { g_transfers = transfers; }
DruvTransfers* DruvTransferService() { return g_transfers; }

int32_t SaveJob::Start(DruvInstance* instance, const char* url, const char* file_name, bool report,
                       void** out_item) {
  if (out_item) *out_item = nullptr;
  if (!url || !file_name || !out_item) return -2;
  if (!g_transfers) return 1;
  UniString wide_url;
  UniString wide_name;
  if (wide_url.SetFromUtf8(url).IsError() || wide_name.SetFromUtf8(file_name).IsError()) return -2;
  UrlModule* urls = UrlModule::Current();
  if (!urls) return -2;
  UrlHandle handle;
  if (urls->Facade()->MakeUrl(&handle, nullptr, wide_url.CStr(), false).IsError()) return -2;
  UniString target;
  if (HasBackslash(wide_name)) {
    if (target.Set(wide_name.CStr()).IsError()) return -2;
  } else if (PlainName(wide_name.CStr(), &target).IsError()) {
    return -2;
  }
  if (target.IsEmpty()) return 0;

  bool existed = false;
  void* item = g_transfers->GetTransferItem(wide_url.CStr(), &existed);
  if (!item) return -2;
  if (existed && g_transfers->IsRunningToFile(item)) return -1;
  if (!g_transfers->AddTransfer(item, handle, target.CStr())) return 0;

  Own<SaveJob> job = MakeOwn<SaveJob>(instance, item, report);
  if (!job || job->file_name_.Set(target.CStr()).IsError()) {
    if (job) job->item_ = nullptr;  // the item is the manager's still
    return -2;
  }
  const Status added = Jobs().Add(item, job.get());
  if (added.IsError()) {
    job->item_ = nullptr;
    if (!existed || added != STATUS_ERROR) return -2;
    // The item already has its job: that one goes on.
    *out_item = item;
    return 0;
  }
  SaveJob* kept = job.release();
  kept->CopyLoadedData();
  *out_item = item;
  return 0;
}

SaveJob* SaveJob::Find(const void* item) {
  SaveJob* job = nullptr;
  if (!item || Jobs().GetData(item, &job).IsError()) return nullptr;
  return job;
}

void SaveJob::StopTransfer(const void* item) {
  if (SaveJob* job = Find(item); job && g_transfers) g_transfers->Stop(job->item_);
}

void SaveJob::RestartTransfer(const void* item) {
  if (SaveJob* job = Find(item); job && g_transfers) g_transfers->Restart(job->item_);
}

int32_t SaveJob::Forget(const void* item) {
  void* job = nullptr;
  if (!item || Jobs().Remove(item, &job).IsError()) return -1;
  Own<SaveJob> gone(static_cast<SaveJob*>(job));
  return 0;
}

void SaveJob::ForgetAll() {
  Jobs().DeleteAllData();
  Jobs().DeleteBackend();
}

SaveJob::~SaveJob() {
  ReleaseBacklight();
  if (item_ && g_transfers) g_transfers->Release(item_);
}

void SaveJob::Send(int32_t code, intptr_t bytes, intptr_t state) {
  DruvHostMessage message;
  message.words[0] = reinterpret_cast<intptr_t>(item_);
  message.words[1] = bytes;
  message.words[2] = state;
  DruvHostSender(instance_).Send(nullptr, code, &message);
}

void SaveJob::TakeBacklight() {
  DruvBacklight* backlight = DruvBacklightService();
  if (!backlight || backlight_) return;
  backlight->AddUser(SAVING_POWER_STATE);
  backlight_ = true;
}

void SaveJob::ReleaseBacklight() {
  DruvBacklight* backlight = DruvBacklightService();
  if (!backlight_) return;
  backlight_ = false;
  if (backlight) backlight->Release(false);
}

void SaveJob::OnEvent(int32_t type) {
  switch (type) {
    case DruvTransferEvents::STARTED:
      TakeBacklight();
      Send(HOST_TRANSFER_STATE, 0, STATE_STARTED);
      return;
    case DruvTransferEvents::DATA:
    case DruvTransferEvents::FINISHED: {
      if (DruvBacklight* backlight = DruvBacklightService()) backlight->ResetIdleTimer();
      bytes_ = static_cast<uint32_t>(g_transfers ? g_transfers->LoadedBytes(item_) : 0);
      Send(HOST_TRANSFER_STATE, bytes_, STATE_PROGRESS);
      if (report_ && bytes_ != 0) Send(HOST_TRANSFER_PROGRESS, bytes_, 0);
      if (type == DruvTransferEvents::DATA) return;
      ReleaseBacklight();
      Send(HOST_TRANSFER_STATE, bytes_, STATE_FINISHED);
      return;
    }
    case DruvTransferEvents::FAILED_RESUMABLE: {
      const UrlHandle url = g_transfers ? g_transfers->ItemUrl(item_) : UrlHandle();
      ReleaseBacklight();
      const bool resumable = url.GetIntAttribute(URL_INT_RANGES) == URL_RANGES_BYTES;
      Send(HOST_TRANSFER_STATE, bytes_, resumable ? STATE_FAILED_RESUMABLE : STATE_FAILED);
      return;
    }
    case DruvTransferEvents::FAILED:
      ReleaseBacklight();
      Send(HOST_TRANSFER_STATE, bytes_, STATE_FAILED);
      return;
    default:
      return;
  }
}

// What the URL loaded before the job was made goes into the target, and
// the URL's load reports to the main router from now on.
void SaveJob::CopyLoadedData() {
  const UrlHandle url = g_transfers->ItemUrl(item_);
  MessageRouter* main = Core::Exists() ? g_core.MainRouter() : nullptr;
  if (!main || url.FirstListener() == main) return;
  // A URL never loaded has nothing to hand on either: it is loaded too.
  const int32_t state = url.GetIntAttribute(URL_INT_LOAD_STATE);
  if (state == URL_LOAD_STATE_NEVER || state == URL_LOAD_STATE_UNLOADED) {
    int started = 0;
    if (url.StartLoad(main, UrlHandle(), &started).IsError()) return;
  } else {
    url.MoveListener(url.FirstListener(), main);
  }
  CoreFile target;
  const bool full_path = HasBackslash(file_name_);
  if (target.Construct(file_name_.CStr(), full_path ? 0 : FOLDER_DOWNLOAD).IsError()) return;
  UniString cache_file;
  const Status copied = RecoveryFrame::Run([&] {
    url.GetUniStringAttribute(URL_USTR_CACHE_FILE, &cache_file);
    RaiseIfError(url.CopyDataToFile(target.GetFullPath()));
  });
  if (copied.IsError() || !DruvIsCacheFile(url, cache_file)) return;
  CoreFile old;
  if (old.Construct(cache_file.CStr(), 0).IsOk()) static_cast<void>(old.DeleteRecursive(false));
}

SaveJobListener::SaveJobListener() noexcept : transfers_(g_transfers) {
  if (transfers_) transfers_->SetEvents(this);
}

SaveJobListener::~SaveJobListener() {
  if (transfers_) transfers_->SetEvents(nullptr);
  SaveJob::ForgetAll();
}

void SaveJobListener::TransferEvent(void* item, int32_t type) {
  if (SaveJob* job = SaveJob::Find(item)) job->OnEvent(type);
}

void SaveJobListener::ItemRemoved(void* item) {
  void* data = nullptr;
  if (!item || Jobs().Remove(item, &data).IsError()) return;
  Own<SaveJob> job(static_cast<SaveJob*>(data));
  // The manager let the item go already.
  job->item_ = nullptr;
}
