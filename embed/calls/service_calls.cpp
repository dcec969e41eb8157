// Downloads, certificates, cookies, logins, feeds, connections and host
// protocols: the bodies behind their rows once the router has made the
// row's checks. Until a body is built its call answers that it is not
// available.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#include "core/base/memory/core_alloc.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/strings/utf_convert.h"
#include "core/file/core_file.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/port/connection_manager.h"
#include "core/port/port_clipboard.h"
#include "core/prefs/connection_destination_list.h"
#include "core/prefs/folder_table.h"
#include "core/url/cache/private_data.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "embed/calls/druv_call_router.h"
#include "embed/calls/druv_call_services.h"
#include "embed/dialogs/dialog_page_manager.h"
#include "embed/druv_globals.h"
#include "embed/druv_instance.h"
#include "embed/listeners/druv_host_sender.h"
#include "embed/listeners/druv_instance_listeners.h"
#include "embed/listeners/druv_pending_requests.h"
#include "embed/lists/certificate_listing.h"
#include "embed/lists/cookie_listing.h"
#include "embed/lists/druv_connections.h"
#include "embed/lists/druv_feed_listener.h"
#include "embed/lists/druv_kiva_listener.h"
#include "embed/lists/druv_kiva_store.h"
#include "embed/protocols/host_protocol_loader.h"
#include "embed/save/save_job.h"

namespace {

constexpr uint32_t SAVE_URL_TO_FILE = 124;
constexpr uint32_t FIND_SAVE_JOB = 125;
constexpr uint32_t STOP_SAVE_JOB = 192;
constexpr uint32_t PAUSE_SAVE_JOB = 193;
constexpr uint32_t RESUME_SAVE_JOB = 194;
constexpr uint32_t REMOVE_SAVE_JOB = 196;
constexpr uint32_t HAND_OFF_CONTENT = 126;
constexpr uint32_t GET_CERTIFICATE_LIST = 127;
constexpr uint32_t RELEASE_CERTIFICATE_LIST = 128;
constexpr uint32_t GET_CERTIFICATE_COUNT = 129;
constexpr uint32_t GET_CERTIFICATE_INFO = 130;
constexpr uint32_t SET_CERTIFICATE_FLAGS = 131;
constexpr uint32_t DELETE_CERTIFICATE = 132;
constexpr uint32_t IMPORT_CERTIFICATE = 133;
constexpr uint32_t GET_COOKIE_LIST = 134;
constexpr uint32_t FREE_COOKIE_LIST = 135;
constexpr uint32_t DELETE_SOME_COOKIES = 136;
constexpr uint32_t DELETE_ALL_COOKIES = 137;
constexpr uint32_t APPEND_PROTOCOL_DATA = 155;
constexpr uint32_t SET_PROTOCOL_CONTENT_TYPE = 156;
constexpr uint32_t FINISH_PROTOCOL_DATA = 157;
constexpr uint32_t ABORT_PROTOCOL_DATA = 158;
constexpr uint32_t REGISTER_PROTOCOL = 159;
constexpr uint32_t REPORT_LOW_MEMORY = 138;
constexpr uint32_t CLEAR_CACHE = 139;
constexpr uint32_t GET_STORED_LOGIN = 201;
constexpr uint32_t SET_STORED_LOGIN = 202;
constexpr uint32_t REMOVE_SITE_LOGIN = 283;
constexpr uint32_t GET_SITE_LOGIN = 281;
constexpr uint32_t SET_SITE_LOGIN = 282;
// Kind 1 of the stored-login rows: the stored pages; others: site logins.
constexpr intptr_t STORED_PAGES = 1;
constexpr uint32_t DROP_URL_DATA = 209;
constexpr uint32_t SAVE_URL_DATA = 208;
constexpr uint32_t GET_COMPLETIONS = 199;
constexpr uint32_t FREE_COMPLETIONS = 200;
constexpr uint32_t REQUEST_COMPLETIONS = 289;
constexpr uint32_t GET_FOLDER_PATH = 203;
constexpr uint32_t GET_MENU_LINK_URL = 204;
constexpr uint32_t COPY_MENU_LINK_URL = 210;
constexpr uint32_t ANSWER_DIALOG_TEXT = 36;
constexpr uint32_t ANSWER_DIALOG_CHOICE = 37;
constexpr uint32_t GET_CURRENT_CONNECTION = 189;
constexpr uint32_t SELECT_CONNECTION = 190;
constexpr uint32_t LIST_CONNECTIONS = 191;
constexpr uint32_t ANSWER_SAVE_PASSWORD = 160;
constexpr uint32_t CHOOSE_LOGIN = 161;
constexpr uint32_t CANCEL_LOGIN_CHOICE = 162;
constexpr uint32_t DELETE_CHOSEN_LOGIN = 163;
constexpr uint32_t FILL_FORM = 164;
constexpr uint32_t GET_LOGIN_COUNT = 165;
constexpr uint32_t GET_LOGIN_HOST = 166;
constexpr uint32_t GET_LOGIN_USER = 167;
constexpr uint32_t DELETE_LOGIN = 168;
constexpr uint32_t SUBSCRIBE_FEED = 169;
constexpr uint32_t UNSUBSCRIBE_FEED = 170;
constexpr uint32_t DECLINE_FEED = 171;
constexpr uint32_t PURGE_URL_CACHE = 176;
constexpr uint32_t GET_URL_ATTRIBUTE = 206;
constexpr uint32_t ANSWER_MESSAGE_BOX = 286;

// (request, flag): the question of host message 26 is answered once; a
// request that is not pending is ignored.
int32_t AnswerMessageBox(DruvCall& call) {
  if (DruvInstance* instance = DruvInstance::Get()) {
    const int32_t button = call.Int(1) != 0 ? HOST_BUTTON_OK : HOST_BUTTON_CANCEL;
    static_cast<void>(instance->PendingRequests().Answer(call.args[0], button, nullptr));
  }
  return 0;
}

DruvLocalDrmStore* g_drm_store = nullptr;

// (file, URL, content type, flag): the file goes to the device's DRM store;
// storing needs no URL, which is only checked.
int32_t HandOffContent(DruvCall& call) {
  const char* file = call.Pointer<const char>(0);
  const char* url = call.Pointer<const char>(1);
  const char* type = call.Pointer<const char>(2);
  if (!g_drm_store) return DRUV_NOT_AVAILABLE;
  UniString path;
  UniString address;
  if (!file || path.SetFromUtf8(file).IsError() || address.SetFromUtf8(url ? url : "").IsError())
    return 1;
  static_cast<void>(
      g_drm_store->Store(std::u16string_view(path.CStr(), static_cast<size_t>(path.Length())),
                         type ? type : "", call.Int(3) != 0));
  return 0;
}

UrlFacade* Urls() { return UrlModule::Current() ? UrlModule::Current()->Facade() : nullptr; }

// (): the URLs nothing holds any more go.
int32_t PurgeUrlCache(DruvCall&) {
  if (UrlFacade* urls = Urls()) static_cast<void>(urls->PurgeUrls());
  return 0;
}

DruvStoreSpace* g_store_space = nullptr;

// (UTF-16 URL, UTF-16 file name): the URL's loaded data into the file,
// through the cache where it has the data; 1 when the store has no room for
// the URL's size or the copy failed.
int32_t SaveUrlData(DruvCall& call) {
  const auto* name = call.Pointer<const uni_char>(0);
  const auto* file = call.Pointer<const uni_char>(1);
  if (!name || !*name || !file || !*file) return -3;
  UrlFacade* urls = Urls();
  UrlHandle url;
  if (!urls || urls->GetUrl(&url, name).IsError() || url.IsEmpty()) return 1;
  // A load without a declared length still has the bytes it loaded.
  const auto size = std::max(static_cast<int64_t>(url.GetOtherAttribute(URL_PTR_CONTENT_SIZE)),
                             static_cast<int64_t>(url.GetContentLoaded()));
  const int64_t room = g_store_space ? g_store_space->FreeBytes(file) : -1;
  if (room >= 0 && size > room) return 1;
  return url.CopyDataToFileViaCache(file) == 0 ? 0 : 1;
}

// (URL): its cache file goes, a file of the cache folder only and never a
// file: URL's own, then its loaded data.
int32_t DropUrlData(DruvCall& call) {
  const auto* name = call.Pointer<const uni_char>(0);
  if (!name || !*name) return -3;
  UrlFacade* urls = Urls();
  UrlHandle url;
  if (!urls || urls->GetUrl(&url, name).IsError() || url.IsEmpty()) return 0;
  UniString cache_file;
  const Status read =
      RecoveryFrame::Run([&] { url.GetUniStringAttribute(URL_USTR_CACHE_FILE, &cache_file); });
  if (read.IsOk() && DruvIsCacheFile(url, cache_file)) {
    CoreFile file;
    if (file.Construct(cache_file.CStr(), 0).IsOk()) static_cast<void>(file.DeleteRecursive(false));
  }
  if (UrlResource* resource = url.EnsureResource()) static_cast<void>(resource->FreeLoadedData());
  return 0;
}

// (instance): the loaded data nothing shows goes, then the cache.
int32_t ClearCache(DruvCall& call) {
  if (!DruvInstance::Get() || DruvInstance::Get() != call.Pointer<void>(0)) return 1;
  UrlFacade* urls = Urls();
  if (!urls) return 0;
  static_cast<void>(urls->FreeLoadedData());
  static_cast<void>(urls->ClearPrivateData(CLEAR_PRIVATE_CACHE));
  return 0;
}

// The most completions one question gives, and the most lists the host
// may hold at once.
constexpr int32_t MAX_COMPLETIONS = 256;
constexpr int32_t REQUESTED_COMPLETIONS = 10;
constexpr int MAX_HELD_LISTS = 16;
constexpr int32_t CODE_COMPLETIONS = 74;

// The lists handed to the host, each freed only as what it was made: the
// count the host gives back is not trusted.
struct HeldList {
  uintptr_t* words = nullptr;
  int32_t count = 0;
};
HeldList g_held_lists[MAX_HELD_LISTS];

void FreeWords(uintptr_t* words, int32_t texts) {
  if (!words) return;
  for (int32_t i = 0; i < texts; ++i) CoreFree(reinterpret_cast<void*>(words[i]));
  CoreFree(words);
}

// Completions as words: {address, title, 0} each (UTF-16), or pairs
// {address, title} (UTF-8).
class CompletionWords final : public DruvCompletionSink {
 public:
  CompletionWords(int32_t max, bool utf8) : max_(max), utf8_(utf8) {}
  ~CompletionWords() override { FreeWords(words_, count_ * Stride()); }
  Status Add(const uni_char* address, const uni_char* title) override {
    if (count_ >= max_) return STATUS_OK;
    if (!words_) {
      words_ = static_cast<uintptr_t*>(CoreAlloc(sizeof(uintptr_t) * max_ * Stride()));
      if (!words_) return STATUS_NO_MEMORY;
    }
    void* first = Copy(address);
    void* second = first ? Copy(title) : nullptr;
    if (!second) {
      CoreFree(first);
      return STATUS_NO_MEMORY;
    }
    uintptr_t* at = words_ + count_ * Stride();
    at[0] = reinterpret_cast<uintptr_t>(first);
    at[1] = reinterpret_cast<uintptr_t>(second);
    if (!utf8_) at[2] = 0;
    ++count_;
    return STATUS_OK;
  }
  int32_t Count() const { return count_; }
  int32_t Stride() const { return utf8_ ? 2 : 3; }
  uintptr_t* Release() {
    uintptr_t* words = words_;
    words_ = nullptr;
    count_ = 0;
    return words;
  }

 private:
  void* Copy(const uni_char* text) const {
    const uni_char* safe = text ? text : u"";
    if (utf8_) return Utf16ToUtf8Dup(safe);
    const size_t bytes = (std::char_traits<uni_char>::length(safe) + 1) * sizeof(uni_char);
    void* copy = CoreAlloc(bytes);
    if (copy) std::memcpy(copy, safe, bytes);
    return copy;
  }

  int32_t max_;
  bool utf8_;
  uintptr_t* words_ = nullptr;
  int32_t count_ = 0;
};

// (text, in/out list, in/out count, mode): the history's completions as a
// list the host gives back to 200.
int32_t GetCompletions(DruvCall& call) {
  DruvGlobalHistorySource* history = DruvGlobalHistory();
  if (!history) return -2;
  call.args[1] = 0;
  call.args[2] = 0;
  const auto* text = call.Pointer<const uni_char>(0);
  if (!text) return 1;
  HeldList* slot = nullptr;
  for (HeldList& held : g_held_lists) {
    if (!held.words) {
      slot = &held;
      break;
    }
  }
  if (!slot) return 1;
  CompletionWords words(MAX_COMPLETIONS, false);
  const Status status =
      history->Complete(text, static_cast<int32_t>(call.Int(3)), MAX_COMPLETIONS, &words);
  if (status == STATUS_NO_MEMORY) return -1;
  if (status.IsError()) return 1;
  slot->count = words.Count();
  slot->words = words.Release();
  call.args[1] = reinterpret_cast<uintptr_t>(slot->words);
  call.args[2] = static_cast<uintptr_t>(slot->count);
  return 0;
}

// (in/out list, in/out count): a list 199 made goes, with the texts it was
// made with; both words become 0. Any other word frees nothing.
int32_t FreeCompletions(DruvCall& call) {
  auto* words = call.Pointer<uintptr_t>(0);
  if (!words) return 0;
  for (HeldList& held : g_held_lists) {
    if (held.words != words) continue;
    FreeWords(held.words, held.count * 3);
    held = HeldList();
    call.args[0] = 0;
    call.args[1] = 0;
    break;
  }
  return 0;
}

// (text, caller data): the ranked completions, at most ten, as UTF-8 pairs
// in message 74 {count, pairs, result, caller data}. The host may take the
// pairs by clearing the message's second word; else they go after it.
int32_t RequestCompletions(DruvCall& call) {
  DruvGlobalHistorySource* history = DruvGlobalHistory();
  DruvInstance* instance = DruvInstance::Get();
  const auto* text = call.Pointer<const uni_char>(0);
  if (!history || !instance || !text) return 0;
  CompletionWords pairs(REQUESTED_COMPLETIONS, true);
  const Status status = history->Complete(text, 2, REQUESTED_COMPLETIONS, &pairs);
  DruvHostMessage message;
  if (status.IsOk()) {
    message.words[0] = pairs.Count();
    message.words[1] = reinterpret_cast<intptr_t>(pairs.Release());
  }
  message.words[2] = status.IsOk() ? 0 : status == STATUS_NO_MEMORY ? -1 : 1;
  message.words[3] = static_cast<intptr_t>(call.args[1]);
  const intptr_t count = message.words[0];
  DruvHostSender(instance).Send(nullptr, CODE_COMPLETIONS, &message);
  FreeWords(reinterpret_cast<uintptr_t*>(message.words[1]), static_cast<int32_t>(count) * 2);
  return 0;
}

bool Same(const uni_char* a, const uni_char* b) {
  return a && b && std::u16string_view(a) == std::u16string_view(b);
}

// (index, out address, out user, kind): UTF-8 copies the host frees of the
// index-th stored page's address and first value, or site login's.
int32_t GetStoredLogin(DruvCall& call) {
  auto* address_out = call.Pointer<char*>(1);
  auto* user_out = call.Pointer<char*>(2);
  if (address_out) *address_out = nullptr;
  if (user_out) *user_out = nullptr;
  DruvKivaStore* store = DruvKivaStoreService();
  const intptr_t index = call.Int(0);
  if (!store || !address_out || !user_out || index < 0 || index > INT32_MAX) return 1;
  const auto at = static_cast<int32_t>(index);
  const bool pages = call.Int(3) == STORED_PAGES;
  const uni_char* address = pages ? store->PageUrl(at) : store->LoginUrl(at);
  const uni_char* user = pages ? store->PageFirstValue(at) : store->LoginUser(at);
  if (!address || !*address || !user || !*user) return 1;
  char* address_copy = Utf16ToUtf8Dup(address);
  char* user_copy = address_copy ? Utf16ToUtf8Dup(user) : nullptr;
  if (!user_copy) {
    CoreFree(address_copy);
    return 1;
  }
  *address_out = address_copy;
  *user_out = user_copy;
  return 0;
}

// (UTF-8 address, UTF-8 user, kind): removes the first stored page of that
// address and user, or the site login; a page walk ends with 1 at a page
// without a login.
int32_t SetStoredLogin(DruvCall& call) {
  uni_char* address = Utf8ToUtf16Dup(call.Pointer<const char>(0));
  uni_char* user = Utf8ToUtf16Dup(call.Pointer<const char>(1));
  DruvKivaStore* store = DruvKivaStoreService();
  int32_t answer = address && user ? 0 : 1;
  if (answer == 0 && store && call.Int(2) == STORED_PAGES) {
    for (int32_t i = 0; const uni_char* page = store->PageUrl(i); ++i) {
      const uni_char* login = store->PageFirstValue(i);
      if (!login || !*login) {
        answer = 1;
        break;
      }
      if (Same(page, address) && Same(login, user)) {
        static_cast<void>(store->DeletePage(i));
        break;
      }
    }
  } else if (answer == 0 && store) {
    static_cast<void>(store->DeleteLogin(address, user));
  }
  CoreFree(address);
  CoreFree(user);
  return answer;
}

void WipeAndFree(uni_char* text) {
  if (!text) return;
  volatile uni_char* at = text;
  while (*at) *at++ = 0;
  CoreFree(text);
}

// (UTF-16 site, index, out user, out password): copies the host frees.
int32_t GetSiteLogin(DruvCall& call) {
  const auto* site = call.Pointer<const uni_char>(0);
  auto* user_out = call.Pointer<uni_char*>(2);
  auto* password_out = call.Pointer<uni_char*>(3);
  DruvKivaStore* store = DruvKivaStoreService();
  const intptr_t index = call.Int(1);
  if (!site || !user_out || !password_out || !store || index < 0 || index > INT32_MAX) return 1;
  const uni_char* user = nullptr;
  uni_char* password = nullptr;
  const Status read = store->ReadSiteLogin(site, static_cast<int32_t>(index), &user, &password);
  if (read.IsError() || !user || !password) {
    WipeAndFree(password);
    return read == STATUS_NO_MEMORY ? -1 : 1;
  }
  uni_char* user_copy = UniStrDup(user);
  if (!user_copy) {
    WipeAndFree(password);
    return -1;
  }
  *user_out = user_copy;
  *password_out = password;  // the store's read-out copy goes to the host as it is
  return 0;
}

// (UTF-16 site, user, password): the store's status.
int32_t SetSiteLogin(DruvCall& call) {
  const auto* site = call.Pointer<const uni_char>(0);
  const auto* user = call.Pointer<const uni_char>(1);
  const auto* password = call.Pointer<const uni_char>(2);
  DruvKivaStore* store = DruvKivaStoreService();
  if (!site || !user || !password || !store) return 1;
  const Status stored = store->StoreSiteLogin(site, user, password);
  return stored == STATUS_NO_MEMORY ? -1 : stored.Value();
}

// (UTF-16 site, user): no result.
int32_t RemoveSiteLogin(DruvCall& call) {
  const auto* site = call.Pointer<const uni_char>(0);
  const auto* user = call.Pointer<const uni_char>(1);
  if (DruvKivaStore* store = DruvKivaStoreService(); store && site && user)
    static_cast<void>(store->DeleteLogin(site, user));
  return 0;
}

// (handle, kind, out text): the save folder (0) or the temporary folder
// (1), as UTF-8 the globals keep until the next call.
int32_t GetFolderPath(DruvCall& call) {
  auto* out = call.Pointer<const char*>(2);
  if (!out) return -3;
  *out = nullptr;
  const intptr_t kind = call.Int(1);
  DruvInstance* instance = DruvInstance::Get();
  DruvGlobals* globals = DruvGlobals::Get();
  if ((kind != 0 && kind != 1) || !instance || !globals) return 1;
  const uni_char* path = instance->Folders().GetPath(kind == 0 ? FOLDER_SAVE : FOLDER_TEMP);
  ByteString* text = globals->FolderPathText();
  if (text->SetUtf8(path).IsError()) return 1;
  *out = text->CStr();
  return 0;
}

// The link a link menu was last asked for; null without one.
const UrlHandle* MenuLink() {
  BrowserWindowList* windows = BrowserWindowList::Current();
  return windows && !windows->GetMenuLinkUrl().IsEmpty() ? &windows->GetMenuLinkUrl() : nullptr;
}

// (instance, buffer, size): the menu link's name, cut to the buffer.
int32_t GetMenuLinkUrl(DruvCall& call) {
  if (DruvInstance::Get() != call.Pointer<void>(0)) return -3;
  auto* buffer = call.Pointer<char>(1);
  const intptr_t size = call.Int(2);
  if (size <= 0) return -3;
  buffer[0] = 0;
  const UrlHandle* link = MenuLink();
  ByteString name;
  if (!link || link->CopyStringAttribute(URL_STR_NAME, &name).IsError() || name.Length() == 0)
    return 1;
  const size_t copied =
      std::min<size_t>(static_cast<size_t>(name.Length()), static_cast<size_t>(size) - 1);
  std::memcpy(buffer, name.CStr(), copied);
  buffer[copied] = 0;
  return 0;
}

// (instance): the menu link's name goes to the clipboard.
int32_t CopyMenuLinkUrl(DruvCall& call) {
  if (DruvInstance::Get() != call.Pointer<void>(0)) return -3;
  const UrlHandle* link = MenuLink();
  UniString name;
  if (!link) return 1;
  Status status = link->CopyUniStringAttribute(URL_USTR_NAME_NO_FRAGMENT, &name);
  if (status == STATUS_NO_MEMORY) return -1;
  if (status.IsError() || name.Length() == 0) return 1;
  Own<PortClipboard> clipboard;
  status = PortClipboard::Create(&clipboard);
  if (status.IsOk()) status = clipboard->SetText(name.CStr());
  if (status == STATUS_NO_MEMORY) {
    RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
    return -1;
  }
  return status.IsOk() ? 0 : 1;
}

// (URL, buffer, size): the URL's suggested file name, cut to the buffer.
int32_t GetUrlAttribute(DruvCall& call) {
  const auto* name = call.Pointer<const uni_char>(0);
  auto* buffer = call.Pointer<uni_char>(1);
  const intptr_t size = call.Int(2);
  if (!name || !*name || !buffer || size <= 0) return -3;
  buffer[0] = 0;
  UrlFacade* urls = Urls();
  if (!urls) return 1;
  UniString text;
  const Status status = RecoveryFrame::Run([&] {
    UrlHandle url;
    RaiseIfError(urls->GetUrl(&url, name));
    RaiseIfError(url.CopyUniStringAttribute(URL_USTR_FILE_NAME, &text));
  });
  if (status.IsError()) return -1;
  if (text.Length() == 0) return 1;
  const size_t copied =
      std::min<size_t>(static_cast<size_t>(text.Length()), static_cast<size_t>(size) - 1);
  std::memcpy(buffer, text.CStr(), copied * sizeof(uni_char));
  buffer[copied] = 0;
  return 0;
}

// The password store's listener of the live instance the handle names.
DruvKivaListener* KivaOf(const DruvCall& call) {
  DruvInstance* instance = DruvInstance::Get();
  if (!instance || instance != call.Pointer<void>(0)) return nullptr;
  return instance->GetKivaListener();
}

int32_t Index(const DruvCall& call) {
  return static_cast<int32_t>(std::clamp<intptr_t>(call.Int(1), INT32_MIN, INT32_MAX));
}

int32_t RunKivaCall(DruvCall& call) {
  if (call.row->type == FILL_FORM) {
    DruvInstance* instance = DruvInstance::Get();
    DruvKivaListener* kiva = instance ? instance->GetKivaListener() : nullptr;
    DruvWindow* window = DruvLiveWindow(call.Pointer<void>(0));
    return kiva && window && kiva->FillForm(window) == 0 ? 0 : 1;
  }
  DruvKivaListener* kiva = KivaOf(call);
  switch (call.row->type) {
    case ANSWER_SAVE_PASSWORD:
      if (kiva) kiva->AnswerSave(static_cast<int32_t>(call.Int(1)));
      return 0;
    case CHOOSE_LOGIN:
      return kiva && kiva->ChooseLogin(Index(call)) == 0 ? 0 : 1;
    case CANCEL_LOGIN_CHOICE:
      return kiva && kiva->CancelChoice() == 0 ? 0 : 1;
    case DELETE_CHOSEN_LOGIN:
      return kiva && kiva->DeleteChoiceLogin(Index(call)) == 0 ? 0 : 1;
    case GET_LOGIN_COUNT:
      if (auto* out = call.Pointer<intptr_t>(1)) *out = kiva ? kiva->GetCount() : 0;
      return 0;
    case GET_LOGIN_HOST:
    case GET_LOGIN_USER: {
      auto* out = call.Pointer<char*>(2);
      if (out) *out = nullptr;
      if (!kiva || !out) return 1;
      const int32_t answer = call.row->type == GET_LOGIN_HOST ? kiva->GetItemSite(Index(call), out)
                                                              : kiva->GetItemUser(Index(call), out);
      return answer == 0 ? 0 : answer == -2 ? -1 : 1;
    }
    case DELETE_LOGIN: {
      const int32_t answer = kiva ? kiva->DeleteItem(Index(call)) : -1;
      return answer == 0 ? 0 : answer == -2 ? -1 : 1;
    }
    default:
      return DRUV_NOT_AVAILABLE;
  }
}

// (address) or (): 0 done, 1 otherwise.
int32_t RunFeedCall(DruvCall& call) {
  DruvInstance* instance = DruvInstance::Get();
  DruvFeedListener* feeds = instance ? instance->GetFeedListener() : nullptr;
  if (!feeds) return 1;
  const char* address = call.Pointer<const char>(0);
  int32_t answer = -1;
  if (call.row->type == SUBSCRIBE_FEED) answer = feeds->Subscribe(address);
  if (call.row->type == UNSUBSCRIBE_FEED) answer = feeds->Unsubscribe(address);
  if (call.row->type == DECLINE_FEED) answer = feeds->Decline();
  return answer == 0 ? 0 : 1;
}

// (instance): 1 without the live instance.
int32_t ReportLowMemory(DruvCall& call) {
  DruvInstance* instance = DruvInstance::Get();
  if (!instance || instance != call.Pointer<void>(0)) return 1;
  instance->ReportLowMemory();
  return 0;
}

// (URL, file name, out job key, report flag): 0 set up or refused by the
// transfer manager, 1 otherwise; the key is 0 unless a job was made.
int32_t SaveUrlToFile(DruvCall& call) {
  void* item = nullptr;
  const int32_t answer = SaveJob::Start(DruvInstance::Get(), call.Pointer<const char>(0),
                                        call.Pointer<const char>(1), call.Int(3) == 1, &item);
  if (auto* out = call.Pointer<void*>(2)) *out = item;
  return answer == 0 ? 0 : 1;
}

// (job key): nothing to answer.
int32_t ControlSaveJob(DruvCall& call) {
  const void* item = call.Pointer<void>(0);
  switch (call.row->type) {
    case STOP_SAVE_JOB:
    case PAUSE_SAVE_JOB:
      SaveJob::StopTransfer(item);
      break;
    case RESUME_SAVE_JOB:
      SaveJob::RestartTransfer(item);
      break;
    case REMOVE_SAVE_JOB:
      static_cast<void>(SaveJob::Forget(item));
      break;
    default:
      break;
  }
  return 0;
}

// (request, ...): a key that names no live request answers 1.
int32_t HostProtocolCall(DruvCall& call) {
  HostRequest* request = HostRequest::Find(call.Pointer<void>(0));
  if (!request) return 1;
  switch (call.row->type) {
    case APPEND_PROTOCOL_DATA:
      return request->AppendData(call.Pointer<const char>(1), static_cast<size_t>(call.args[2]));
    case SET_PROTOCOL_CONTENT_TYPE:
      return request->SetContentType(call.Pointer<const char>(1));
    case FINISH_PROTOCOL_DATA:
      return request->Finish();
    default:
      return request->Abort();
  }
}

// (instance, out listing, kind)
int32_t GetCertificateList(DruvCall& call) {
  DruvInstance* instance = DruvInstance::Get();
  if (!instance || instance != call.Pointer<void>(0)) return -2;
  CertificateListing* listing = instance->GetCertificateListing(static_cast<int32_t>(call.Int(2)));
  if (auto* out = call.Pointer<void*>(1)) *out = listing;
  return listing ? 0 : 1;
}

// (instance, listing, keep flag): 1 keeps the edits.
int32_t ReleaseCertificateList(DruvCall& call) {
  DruvInstance* instance = DruvInstance::Get();
  if (!instance || instance != call.Pointer<void>(0)) return -2;
  return instance->ReleaseCertificateListing(call.Pointer<void>(1), call.Int(2) == 1) ? 0 : -2;
}

// (listing, ...): a word that names no open list is no listing.
int32_t CertificateCall(DruvCall& call) {
  DruvInstance* instance = DruvInstance::Get();
  CertificateListing* listing =
      instance ? instance->FindCertificateListing(call.Pointer<void>(0)) : nullptr;
  if (!listing) return call.row->type == GET_CERTIFICATE_COUNT ? 0 : -2;
  const auto id = static_cast<int32_t>(call.Int(1));
  switch (call.row->type) {
    case GET_CERTIFICATE_COUNT:
      return listing->GetCount();
    case GET_CERTIFICATE_INFO: {
      const DruvCertificateInfo* info = listing->GetEntry(id);
      if (auto* out = call.Pointer<const DruvCertificateInfo*>(2)) *out = info;
      return info ? 0 : 1;
    }
    case SET_CERTIFICATE_FLAGS:
      return listing->SetEntryFlags(id, call.Int(2) == 1, call.Int(3) == 1);
    case DELETE_CERTIFICATE:
      static_cast<void>(listing->DeleteEntry(id));
      return 0;
    default: {
      const char* text = call.Pointer<const char>(1);
      if (!text || !*text) return 1;
      uni_char* path = Utf8ToUtf16Dup(text);
      if (!path) return -1;
      const int32_t answer = listing->Import(path);
      CoreFree(path);
      return answer;
    }
  }
}

// (instance, ...): the instance's cookie list.
int32_t CookieCall(DruvCall& call) {
  DruvInstance* instance = DruvInstance::Get();
  if (!instance || instance != call.Pointer<void>(0)) return -2;
  CookieListing* listing = instance->GetCookieListing();
  if (!listing) return -2;
  switch (call.row->type) {
    case GET_COOKIE_LIST:
      return listing->Get(call.Pointer<const DruvCookieRecord*>(1), call.Pointer<int32_t>(2));
    case FREE_COOKIE_LIST:
      listing->Free();
      return 0;
    case DELETE_SOME_COOKIES:
      return listing->DeleteCookies(call.Pointer<const DruvCookieTexts>(1));
    default:
      return listing->DeleteAll();
  }
}

// (instance, scheme)
int32_t RegisterProtocol(DruvCall& call) {
  if (!DruvInstance::Get() || DruvInstance::Get() != call.Pointer<void>(0)) return -2;
  return HostProtocols::Register(call.Pointer<const char>(1));
}

// (window, text or none[, first, second]): the window's open native edit
// takes the text (37: with its clause); without one, the window's dialog
// page takes it as its "ok".
int32_t AnswerDialog(DruvCall& call, bool choice) {
  const char* text = call.Pointer<const char>(1);
  uni_char* wide = nullptr;
  if (text && !(wide = Utf8ToUtf16Dup(text))) return 1;
  const void* window = call.Pointer<void>(0);
  const auto first = static_cast<int32_t>(choice ? call.Int(2) : 0);
  const auto second = static_cast<int32_t>(choice ? call.Int(3) : 0);
  DruvInstance* instance = DruvInstance::Get();
  NativeEditBridge* bridge = instance ? instance->GetNativeEditBridge() : nullptr;
  bool taken = false;
  if (bridge && window && bridge->Window() == window) {
    taken = choice ? bridge->AnswerComposition(window, wide, first, second)
                   : bridge->AnswerText(window, wide);
  }
  CoreFree(wide);
  DialogPageManager* pages = DialogPageManager::Current();
  DruvWindow* live = DruvLiveWindow(window);
  if (taken || !pages || !live) return 0;
  DialogValue values[4] = {DialogValue::Text("ok"), DialogValue(), DialogValue::Number(first),
                           DialogValue::Number(second)};
  if (text) values[1] = DialogValue::Text(text);
  static_cast<void>(pages->AnswerFromHost(live, values, choice ? 4 : 2));
  return 0;
}

DruvConnections* g_connections = nullptr;

ConnectionDestinationList* Destinations() {
  return g_connections ? g_connections->Destinations() : nullptr;
}

// (out index): where the selected destination is, -1 for none.
int32_t GetCurrentConnection(DruvCall& call) {
  auto* out = call.Pointer<intptr_t>(0);
  if (!out) return -3;
  const ConnectionDestinationList* list = Destinations();
  *out = list ? list->SelectedIndex() : -1;
  return 0;
}

// (index): below 0 the user cancelled the choice; an index past the list
// changes nothing. Either way the connection made for the old choice goes.
int32_t SelectConnection(DruvCall& call) {
  const intptr_t index = call.Int(0);
  ConnectionDestinationList* list = Destinations();
  if (index < 0) {
    if (g_connections) g_connections->Disconnect(ConnectionManager::DESTINATION_CHOSEN);
    if (list) list->SetSelectionCancelled(true);
    return -3;
  }
  if (!list || list->Count() == 0) return 1;
  if (index >= list->Count()) return 0;
  list->SetSelected(list->Get(static_cast<int32_t>(index))->guid);
  list->SetSelectionCancelled(false);
  g_connections->Disconnect(ConnectionManager::DESTINATION_CHOSEN);
  return 0;
}

// (names or null, capacity, out count): without names only the count;
// with them a UTF-16 copy of each name the host frees, as many as could be
// made.
int32_t ListConnections(DruvCall& call) {
  auto* count = call.Pointer<intptr_t>(2);
  if (!count) return -3;
  const ConnectionDestinationList* list = Destinations();
  if (!list || list->Count() == 0) return 1;
  const int32_t total = list->Count();
  auto* names = call.Pointer<uni_char*>(0);
  if (!names) {
    *count = total;
    return 0;
  }
  if (call.Int(1) < total) return 1;
  int32_t copied = 0;
  for (; copied < total; ++copied) {
    const UniString& name = list->Get(copied)->name;
    const size_t bytes = (static_cast<size_t>(name.Length()) + 1) * sizeof(uni_char);
    auto* copy = static_cast<uni_char*>(CoreAlloc(bytes));
    if (!copy) break;
    std::memcpy(copy, name.CStr(), bytes);
    names[copied] = copy;
  }
  *count = copied;
  return 0;
}

}  // namespace

void DruvFreeHeldCompletions() {
  for (HeldList& held : g_held_lists) {
    FreeWords(held.words, held.count * 3);
    held = HeldList();
  }
}

void DruvSetConnections(DruvConnections* connections) { g_connections = connections; }
DruvConnections* DruvConnectionService() { return g_connections; }

void DruvSetLocalDrmStore(DruvLocalDrmStore* store) { g_drm_store = store; }
DruvLocalDrmStore* DruvLocalDrmStoreService() { return g_drm_store; }
void DruvSetStoreSpace(DruvStoreSpace* space) { g_store_space = space; }
DruvStoreSpace* DruvStoreSpaceService() { return g_store_space; }

int32_t DruvRunServicesCall(DruvCall& call) {
  switch (call.row->type) {
    case SAVE_URL_TO_FILE:
      return SaveUrlToFile(call);
    case FIND_SAVE_JOB:
    case STOP_SAVE_JOB:
    case PAUSE_SAVE_JOB:
    case RESUME_SAVE_JOB:
    case REMOVE_SAVE_JOB:
      return ControlSaveJob(call);
    case HAND_OFF_CONTENT:
      return HandOffContent(call);
    case APPEND_PROTOCOL_DATA:
    case SET_PROTOCOL_CONTENT_TYPE:
    case FINISH_PROTOCOL_DATA:
    case ABORT_PROTOCOL_DATA:
      return HostProtocolCall(call);
    case REGISTER_PROTOCOL:
      return RegisterProtocol(call);
    case GET_CERTIFICATE_LIST:
      return GetCertificateList(call);
    case RELEASE_CERTIFICATE_LIST:
      return ReleaseCertificateList(call);
    case GET_CERTIFICATE_COUNT:
    case GET_CERTIFICATE_INFO:
    case SET_CERTIFICATE_FLAGS:
    case DELETE_CERTIFICATE:
    case IMPORT_CERTIFICATE:
      return CertificateCall(call);
    case GET_COOKIE_LIST:
    case FREE_COOKIE_LIST:
    case DELETE_SOME_COOKIES:
    case DELETE_ALL_COOKIES:
      return CookieCall(call);
    case REPORT_LOW_MEMORY:
      return ReportLowMemory(call);
    case ANSWER_SAVE_PASSWORD:
    case CHOOSE_LOGIN:
    case CANCEL_LOGIN_CHOICE:
    case DELETE_CHOSEN_LOGIN:
    case FILL_FORM:
    case GET_LOGIN_COUNT:
    case GET_LOGIN_HOST:
    case GET_LOGIN_USER:
    case DELETE_LOGIN:
      return RunKivaCall(call);
    case SUBSCRIBE_FEED:
    case UNSUBSCRIBE_FEED:
    case DECLINE_FEED:
      return RunFeedCall(call);
    case PURGE_URL_CACHE:
      return PurgeUrlCache(call);
    case GET_URL_ATTRIBUTE:
      return GetUrlAttribute(call);
    case ANSWER_MESSAGE_BOX:
      return AnswerMessageBox(call);
    case CLEAR_CACHE:
      return ClearCache(call);
    case GET_FOLDER_PATH:
      return GetFolderPath(call);
    case GET_STORED_LOGIN:
      return GetStoredLogin(call);
    case SET_STORED_LOGIN:
      return SetStoredLogin(call);
    case REMOVE_SITE_LOGIN:
      return RemoveSiteLogin(call);
    case GET_SITE_LOGIN:
      return GetSiteLogin(call);
    case SET_SITE_LOGIN:
      return SetSiteLogin(call);
    case SAVE_URL_DATA:
      return SaveUrlData(call);
    case DROP_URL_DATA:
      return DropUrlData(call);
    case GET_COMPLETIONS:
      return GetCompletions(call);
    case FREE_COMPLETIONS:
      return FreeCompletions(call);
    case REQUEST_COMPLETIONS:
      return RequestCompletions(call);
    case GET_MENU_LINK_URL:
      return GetMenuLinkUrl(call);
    case COPY_MENU_LINK_URL:
      return CopyMenuLinkUrl(call);
    case ANSWER_DIALOG_TEXT:
      return AnswerDialog(call, false);
    case ANSWER_DIALOG_CHOICE:
      return AnswerDialog(call, true);
    case GET_CURRENT_CONNECTION:
      return GetCurrentConnection(call);
    case SELECT_CONNECTION:
      return SelectConnection(call);
    case LIST_CONNECTIONS:
      return ListConnections(call);
    default:
      return DRUV_NOT_AVAILABLE;
  }
}
