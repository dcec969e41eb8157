/*
 * Routes a downloaded URL to a device program chosen by the content code that Init reads, so Init
 * has to run before HandOff. HandOff covers descriptors, rights and registered MIME types, and its
 * branches answer 0, -1 or -2. HandleDrmContent is a separate entry that either stores DRM content
 * at once or subscribes to the URL's messages and finishes in OnDataArrived, after which the
 * object deletes itself. Both entries fall back on OpenWithMimeHandler, and both turn an
 * allocation exception into a plain answer. The DRM client's libraries and flag are shared by all
 * hand-offs until UnloadDrmClient drops the libraries.
 */
#include "platforms/winmob/port/download/download_handoff.h"

#include <wince/com.h>
#include <wince/kernel.h>
#include <wince/library.h>
#include <wince/registry.h>
#include <wince/shell.h>
#include <wince/window.h>

#include <new>
#include <string>

#include "core/base/language/language_module.h"
#include "core/base/messages/message_router.h"
#include "core/base/status/raise.h"
#include "core/base/strings/byte_string.h"
#include "core/url/cache/disk_cache.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "platforms/winmob/port/download/download_name.h"
#include "platforms/winmob/port/download/drm_store.h"
#include "platforms/winmob/port/download/open_question.h"
#include "platforms/winmob/port/port_environment.h"
#include "platforms/winmob/port/win_connection_manager.h"
#include "platforms/winmob/port/win_system_info.h"

namespace {

using namespace wince;

constexpr char16_t kTitle[] = u"Nimbo";
constexpr char16_t kMainWindowClass[] = u"Nimbo_MainWndClass";
constexpr char16_t kDownloadUrlKey[] = u"Software\\Nimbo\\Downloads\\URL";
constexpr char16_t kMimeDatabaseKey[] = u"MIME\\Database\\Content Type\\";
constexpr DWORD kClassIdBytes = 260;

// The view borrows the string's buffer, so the string must stay alive and unchanged while the view
// is in use.
std::u16string_view View(const UniString& text) {
  return std::u16string_view(text.CStr(), static_cast<size_t>(text.Length()));
}

std::string_view View(const ByteString& text) {
  return std::string_view(text.CStr(), static_cast<size_t>(text.Length()));
}

// Meant for error statuses only: STATUS_OK would also come out as -1, so callers test IsError()
// first.
int32_t AnswerOf(Status status) { return status == STATUS_NO_MEMORY ? -2 : -1; }

// Only text is lowered, and only its ASCII letters, so end must be given in lower case. "Game.JAD"
// matches u".jad": comparison starts at index 8 - 4 = 4 and each capital is folded before the
// test.
bool EndsWithNoCase(std::u16string_view text, std::u16string_view end) {
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    char16_t a = text[text.size() - end.size() + i];
    if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a - u'A' + u'a');
    if (a != end[i]) return false;
  }
  return true;
}

// A MIME type names a registry key below the database, so it may not reach
// another key or carry what no type has.
bool IsPlainMimeType(std::string_view mime) {
  if (mime.empty()) return false;
  for (char c : mime) {
    // The cast keeps bytes from 0x80 up from turning negative where char is signed. What passes is
    // 0x21 to 0x7E without the backslash, the separator of registry keys; the slash in
    // "text/plain" is an ordinary key character.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x21 || u >= 0x7F || c == '\\') return false;
  }
  return true;
}

// The class id text of the COM component registered for the type.
bool FindMimeHandler(std::string_view mime, std::u16string* clsid) {
  if (!IsPlainMimeType(mime)) return false;
  std::u16string key(kMimeDatabaseKey);
  // Widening byte by byte is exact here because the check above lets only ASCII through.
  key.append(mime.begin(), mime.end());
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
    return false;
  // RegQueryValueExW need not terminate a string that was stored without a zero. The buffer has
  // one character more than the 260 bytes offered, 131 in place of 130, and starts zeroed, so the
  // text ends in any case. A longer value makes the read fail.
  WCHAR value[kClassIdBytes / sizeof(WCHAR) + 1] = {};
  DWORD size = kClassIdBytes;
  DWORD type = REG_NONE;
  LONG read =
      RegQueryValueExW(opened, u"CLSID", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(opened);
  if (read != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || value[0] == 0)
    return false;
  *clsid = value;
  return true;
}

void ShowSystemError(HRESULT result) {
  WCHAR message[256] = {};
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 GetLastError(), 0, message, 256, nullptr);
  UniString text;
  if (text.AppendFormat(u"Error: %d\n%s", static_cast<int>(result),
                        static_cast<const uni_char*>(message))
          .IsError())
    return;
  MessageBoxW(nullptr, text.CStr(), kTitle, MB_OK | MB_ICONERROR);
}

// Clearing the pointer makes a second call harmless, and a pointer that was never filled is
// skipped.
template <class T>
void ReleaseInterface(T** object) {
  if (*object) (*object)->Release();
  *object = nullptr;
}

// The server's name for the file, else the last segment of the URL's path
// as it stands.
Status SuggestedName(const UrlHandle& url, UniString* name) {
  // Success can still leave the name empty, when neither source has one. Callers that save a file
  // then fail in MakeSafeDownloadName, while OpenWithMimeHandler shows the URL text instead.
  RETURN_IF_ERROR(url.CopyUniStringAttribute(URL_USTR_FILE_NAME, name));
  if (!name->IsEmpty()) return STATUS_OK;
  ByteString segment;
  RETURN_IF_ERROR(url.CopyStringAttribute(URL_STR_FILE_NAME, &segment));
  return name->SetFromUtf8(segment.CStr());
}

// The DRM client, kept loaded once found.
struct DrmClient {
  HMODULE client = nullptr;
  HMODULE ui = nullptr;
  // Set last, and only once both libraries and the user interface entry were found, so a non-null
  // value means the whole client is ready.
  DrmClientStoreProc store = nullptr;
};

DrmClient g_drm_client;

DrmClient* LoadDrmClient() {
  DrmClient& loaded = g_drm_client;
  if (loaded.store) return &loaded;
  // A library that loaded stays in the global even if the other one is missing, so a later call
  // tries only what is still absent and takes no second reference.
  if (!loaded.client) loaded.client = LoadLibraryW(DRM_CLIENT_LIBRARY);
  if (!loaded.ui) loaded.ui = LoadLibraryW(DRM_UI_LIBRARY);
  if (!loaded.client || !loaded.ui || !GetProcAddressW(loaded.ui, MakeOrdinal(DRM_UI_ORDINAL)))
    return nullptr;
  loaded.store = reinterpret_cast<DrmClientStoreProc>(
      GetProcAddressW(loaded.client, MakeOrdinal(DRM_CLIENT_STORE_ORDINAL)));
  return loaded.store ? &loaded : nullptr;
}

// The word the DRM client writes its flag into.
uint32_t g_drm_client_flag = 0;

}  // namespace

void UnloadDrmClient() {
  if (g_drm_client.client) FreeLibrary(g_drm_client.client);
  if (g_drm_client.ui) FreeLibrary(g_drm_client.ui);
  // The reset matters as much as the freeing: a store pointer left behind would make LoadDrmClient
  // hand out an address in an unloaded library.
  g_drm_client = DrmClient{};
}

// Does not call Init; the caller does that through Prepare() before Run(). On a failed allocation
// *out is left as it was.
Status DownloadHandoff::Make(const UrlHandle& url, DownloadHandoffWindow* window, Own<PortDownloadHandoff>* out) {
  Own<DownloadHandoff> made = MakeOwn<DownloadHandoff>(url);
  if (!made) return STATUS_NO_MEMORY;
  made->SetWindow(window);
  *out = std::move(made);
  return STATUS_OK;
}

DownloadHandoff::DownloadHandoff(const UrlHandle& url) : url_(url) {}

// Ends the subscriptions so that the router keeps no pointer to a destroyed listener.
DownloadHandoff::~DownloadHandoff() { StopListening(); }

// Can be called repeatedly. A null router_ means there is nothing to undo, and it is also what
// IsWaitingForData and the message handlers test.
void DownloadHandoff::StopListening() {
  if (!router_) return;
  router_->Unsubscribe(this, MSG_URL_DATA_ARRIVED, url_id_);
  router_->Unsubscribe(this, MSG_URL_LOAD_ERROR, url_id_);
  router_ = nullptr;
}

Status DownloadHandoff::Init() {
  RETURN_IF_ERROR(url_.CopyUniStringAttribute(URL_USTR_NAME_NO_FRAGMENT, &url_text_));
  content_type_ = url_.GetIntAttribute(URL_INT_CONTENT_CODE);
  // The getter's own result is dropped; the status comes from the frame it runs in. An empty cache
  // file name is no error and makes SaveDescriptor copy the data itself.
  return RecoveryFrame::Run([&] { url_.GetUniStringAttribute(URL_USTR_DATA_FILE, &cache_file_); });
}

int32_t DownloadHandoff::HandOff() {
  // The port's own lists and names are standard containers.
  try {
    return HandOffByType();
  } catch (const std::bad_alloc&) {
    // The same answer AnswerOf gives for STATUS_NO_MEMORY, so callers see one code whether a
    // status or an exception reported the shortage.
    return -2;
  }
}

int32_t DownloadHandoff::HandOffByType() {
  switch (content_type_) {
    case CONTENT_JAD:
      return SaveDescriptor();
    case CONTENT_DRM: {
      ByteString mime;
      if (Status status = url_.CopyStringAttribute(URL_STR_MIME_TYPE, &mime); status.IsError())
        return AnswerOf(status);
      if (mime.IsEmpty()) return -1;
      // Rights go to the agent alone, and its answer is final. Other DRM types take the download
      // descriptor route below, with the host message and the later try for a handler.
      if (View(mime) == DRM_RIGHTS_XML_TYPE || View(mime) == DRM_RIGHTS_WBXML_TYPE)
        return LaunchDownloadAgent();
      [[fallthrough]];
    }
    case CONTENT_DOWNLOAD_DESCRIPTOR: {
      GetPortEnvironment()->SendHostMessage(HOST_MESSAGE_DOWNLOAD_AGENT, nullptr, 0);
      const int32_t launched = LaunchDownloadAgent();
      if (launched != 0) return launched;
      // The agent has the download; a handler of the type is a bonus.
      static_cast<void>(OpenWithMimeHandler());
      return 0;
    }
    default:
      return OpenWithMimeHandler();
  }
}

int32_t DownloadHandoff::SaveDescriptor() {
  UniString host;
  if (Status status = url_.CopyUniStringAttribute(URL_USTR_HOST, &host); status.IsError())
    return AnswerOf(status);
  UniString path;
  std::u16string name;
  // A cached file is opened where it lies, and only its last path component is shown:
  // "\Cache\a.jad" is asked about as "a.jad". Without one, a target path is built in the download
  // folder and the data is copied there after the user agrees.
  if (!cache_file_.IsEmpty()) {
    if (Status status = path.Set(cache_file_.CStr()); status.IsError()) return AnswerOf(status);
    std::u16string_view whole = View(cache_file_);
    size_t slash = whole.find_last_of(u"\\/");
    name = whole.substr(slash == std::u16string_view::npos ? 0 : slash + 1);
  } else {
    UniString suggested;
    if (Status status = SuggestedName(url_, &suggested); status.IsError()) return AnswerOf(status);
    if (!MakeSafeDownloadName(View(suggested), &name)) return -1;
    if (!EndsWithNoCase(name, u".jad")) name += u".jad";
    const uni_char* folder = GetPortEnvironment()->FolderPath(DOWNLOAD_FOLDER_ID);
    if (Status status = path.Set(folder && *folder ? folder : u"\\"); status.IsError())
      return AnswerOf(status);
    if (Status status = path.Append(name.c_str()); status.IsError()) return AnswerOf(status);
  }
  // Asked before the registry, the disk or the shell is touched, so a refusal leaves no trace.
  if (!AskUserToOpen(name, View(host))) return -1;

  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDownloadUrlKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return -1;
  // Writes the key's default value before the file is opened, so the URL is in place when the
  // shell starts the program. REG_SZ sizes count bytes and include the terminating zero: 20
  // characters give (20 + 1) * 2 = 42.
  const LONG set =
      RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(url_text_.CStr()),
                     static_cast<DWORD>((url_text_.Length() + 1) * sizeof(WCHAR)));
  // Closed before the result is checked, so a failed write does not leak the key.
  RegCloseKey(key);
  if (set != ERROR_SUCCESS) return -1;

  if (cache_file_.IsEmpty()) {
    const int copied = url_.CopyDataToFileViaCache(path.CStr());
    if (copied == CACHE_ERR_NO_MEMORY) return -2;
    if (copied != 0) return -1;
  }
  WinSystemInfo shell;
  return shell.ShellExecute(path.CStr(), nullptr).IsError() ? -1 : 0;
}

int32_t DownloadHandoff::LaunchDownloadAgent() {
  if (content_type_ != CONTENT_DOWNLOAD_DESCRIPTOR && content_type_ != CONTENT_DRM) return 0;
  ByteString mime;
  UniString suggested;
  UniString host;
  if (Status status = url_.CopyStringAttribute(URL_STR_MIME_TYPE, &mime); status.IsError())
    return AnswerOf(status);
  if (mime.IsEmpty()) return -1;
  if (Status status = SuggestedName(url_, &suggested); status.IsError()) return AnswerOf(status);
  if (Status status = url_.CopyUniStringAttribute(URL_USTR_HOST, &host); status.IsError())
    return AnswerOf(status);
  std::u16string name;
  if (!MakeSafeDownloadName(View(suggested), &name)) return -1;
  const uni_char* folder = GetPortEnvironment()->FolderPath(DOWNLOAD_FOLDER_ID);
  // There is no fallback to the root here, unlike in SaveDescriptor: without a download folder the
  // launch fails. The test also guarantees at least one character for the index Length() - 1
  // below.
  if (!folder || !*folder) return -1;
  UniString path;
  if (Status status = path.Set(folder); status.IsError()) return AnswerOf(status);
  if (path.CStr()[path.Length() - 1] != u'\\') {
    if (Status status = path.AppendChar(u'\\'); status.IsError()) return AnswerOf(status);
  }
  if (Status status = path.Append(name.c_str()); status.IsError()) return AnswerOf(status);
  // The name can hold no quote; the folder is the device's, but a quote in
  // it would still end the parameter early.
  if (View(path).find(u'"') != std::u16string_view::npos) return -1;

  if (!AskUserToOpen(name, View(host))) return -1;
  if (Status status = url_.CopyDataToFile(path.CStr()); status.IsError()) return AnswerOf(status);

  // First word of the agent's command line, chosen by an exact match of the type. For
  // "application/vnd.oma.dd+xml" saved as \Temp\a.dd the parameters become: dl "\Temp\a.dd". Any
  // other type leaves this null, and the agent starts without parameters.
  const char16_t* form = nullptr;
  if (View(mime) == DRM_RIGHTS_WBXML_TYPE)
    form = u"br";
  else if (View(mime) == DRM_RIGHTS_XML_TYPE)
    form = u"xr";
  else if (View(mime) == "application/vnd.oma.dd+xml")
    form = u"dl";
  UniString parameters;
  if (form && parameters.AppendFormat(u"%s \"%s\"", form, path.CStr()).IsError()) return -2;

  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.lpFile = DOWNLOAD_AGENT_PATH;
  info.lpParameters = form ? parameters.CStr() : nullptr;
  info.nShow = SW_SHOWNORMAL;
  if (ShellExecuteEx(&info)) return 0;
  // Has to follow the failed call directly, since another system call could overwrite the thread's
  // last error.
  return GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? -2 : -1;
}

int32_t DownloadHandoff::OpenWithMimeHandler() {
  ByteString mime;
  if (Status status = url_.CopyStringAttribute(URL_STR_MIME_TYPE, &mime); status.IsError())
    return AnswerOf(status);
  std::u16string clsid_text;
  // Looked up before the question, so the user is not asked about a type that nothing can open.
  if (!FindMimeHandler(View(mime), &clsid_text)) return -1;
  UniString suggested;
  UniString host;
  UniString absolute;
  UniString wide_mime;
  if (Status status = SuggestedName(url_, &suggested); status.IsError()) return AnswerOf(status);
  if (Status status = url_.CopyUniStringAttribute(URL_USTR_HOST, &host); status.IsError())
    return AnswerOf(status);
  if (Status status = url_.CopyUniStringAttribute(URL_USTR_ABSOLUTE, &absolute); status.IsError())
    return AnswerOf(status);
  if (Status status = wide_mime.SetFromUtf8(mime.CStr()); status.IsError()) return AnswerOf(status);
  if (!AskUserToOpen(suggested.IsEmpty() ? View(url_text_) : View(suggested), View(host)))
    return -1;

  CLSID clsid{};
  // The registry text is parsed only now; a value that is no class id ends here, after the user
  // has agreed but before any object exists.
  HRESULT result = CLSIDFromString(clsid_text.c_str(), &clsid);
  if (result < 0) {
    ShowSystemError(result);
    return -1;
  }
  IUnknown* unknown = nullptr;
  IPersistMoniker* persist = nullptr;
  IHandlerMimeType* typed = nullptr;
  IMoniker* moniker = nullptr;
  IBindCtx* context = nullptr;
  // Captures by reference and so sees whatever has been obtained by the time it runs. Every exit
  // below must call it; interfaces go in reverse order of acquisition, and those still null are
  // skipped.
  auto release_all = [&] {
    ReleaseInterface(&context);
    ReleaseInterface(&moniker);
    ReleaseInterface(&typed);
    ReleaseInterface(&persist);
    ReleaseInterface(&unknown);
  };
  result = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                            reinterpret_cast<void**>(&unknown));
  // Both interfaces are required. Each step runs only if the one before succeeded, so result holds
  // the first failure.
  if (result >= 0)
    result = unknown->QueryInterface(IID_IPersistMoniker, reinterpret_cast<void**>(&persist));
  if (result >= 0)
    result = unknown->QueryInterface(IID_IHandlerMimeType, reinterpret_cast<void**>(&typed));
  if (result < 0) {
    ShowSystemError(result);
    release_all();
    return -1;
  }
  // The component gets the type before Load, so it knows the type when loading begins.
  typed->SetMimeType(0, wide_mime.CStr());
  // The component receives a moniker for the URL, not the bytes this URL already holds. No base
  // moniker is passed, which is why the absolute URL is needed.
  result = CreateURLMoniker(nullptr, absolute.CStr(), &moniker);
  if (result >= 0) result = CreateBindCtx(0, &context);
  if (result < 0) {
    ShowSystemError(result);
    release_all();
    return result == E_OUTOFMEMORY ? -2 : -1;
  }
  persist->Load(FALSE, moniker, context, 0);
  if (window_) window_->RestoreInputFocus();
  release_all();
  return 0;
}

// An answer of 1 covers two states that differ in ownership. If IsWaitingForData() is true, the
// object will delete itself and the caller must let go of it; otherwise the work is finished and
// the object was not deleted here.
int32_t DownloadHandoff::HandleDrmContent(DownloadHandoffWindow* window) {
  window_ = window;
  try {
    return HandleDrmContentNow();
  } catch (const std::bad_alloc&) {
    StopWindow();
    return 0;
  }
}

int32_t DownloadHandoff::HandleDrmContentNow() {
  ByteString mime;
  if (Status status = url_.CopyStringAttribute(URL_STR_MIME_TYPE, &mime); status.IsError()) {
    StopWindow();
    return 0;
  }
  if (View(mime) != DRM_MESSAGE_TYPE && View(mime) != DRM_CONTENT_TYPE) {
    static_cast<void>(OpenWithMimeHandler());
    StopWindow();
    return 0;
  }
  // The content is parsed only once it is loaded; until then the URL's first listener serves as
  // the router to subscribe to. With no listener there is nothing to wait on, so the window is
  // stopped.
  if (url_.GetContentLoaded() == 0) {
    MessageRouter* router = url_.FirstListener();
    const MessageParam id = static_cast<MessageParam>(url_.GetOtherAttribute(URL_PTR_ID));
    if (!router) {
      StopWindow();
      return 0;
    }
    // Both fields are set before subscribing because StopListening works from them: if the second
    // subscription fails, it can still withdraw the first.
    router_ = router;
    url_id_ = id;
    // A load that fails brings no data: the hand-off goes then too.
    if (router->Subscribe(this, MSG_URL_DATA_ARRIVED, id).IsError() ||
        router->Subscribe(this, MSG_URL_LOAD_ERROR, id).IsError()) {
      StopListening();
      StopWindow();
      return 0;
    }
    return 1;
  }
  DrmContentInfo info;
  ByteString block;
  if (ParseDrm(&info, &block).IsError()) {
    StopWindow();
    return 0;
  }
  // The result can be dropped because each failing return in StoreDrmContent has already stopped
  // the window.
  static_cast<void>(StoreDrmContent(info));
  return 1;
}

void DownloadHandoff::HandleMessage(MessageId id, MessageParam first, MessageParam) {
  // Messages for other URLs are ignored.
  if (first != url_id_) return;
  if (id == MSG_URL_DATA_ARRIVED) {
    // May delete this object, so no member can be used after it returns.
    OnDataArrived();
  } else if (id == MSG_URL_LOAD_ERROR && router_) {
    StopListening();
    StopWindow();
    // The hand-off owned itself while it waited for the data.
    delete this;
  }
}

void DownloadHandoff::OnDataArrived() {
  // Data messages can come while the load is still running; each is passed over until the content
  // is complete.
  if (!router_ || url_.GetContentLoaded() == 0) return;
  DrmContentInfo info;
  ByteString block;
  const Status parsed = ParseDrm(&info, &block);
  // Has to come before storing, as the client may put questions to the user meanwhile. With
  // router_ null, a message delivered during that time can neither store the content twice nor
  // delete the object under this call.
  StopListening();
  // Catching here ensures that the deletion below is reached even when storing runs out of memory.
  try {
    if (parsed.IsError())
      StopWindow();
    else
      static_cast<void>(StoreDrmContent(info));
  } catch (const std::bad_alloc&) {
    StopWindow();
  }
  // The hand-off owned itself while it waited for the data.
  delete this;
}

// The caller supplies first_block so that the parsed bytes outlive this call. A missing type or
// reader counts as success with an empty info, not as an error.
Status DownloadHandoff::ParseDrm(DrmContentInfo* info, ByteString* first_block) {
  ByteString mime;
  RETURN_IF_ERROR(url_.CopyStringAttribute(URL_STR_MIME_TYPE, &mime));
  Own<UrlReader> reader;
  RETURN_IF_ERROR(
      url_.GetReader(nullptr, false, true, false, nullptr, CONTENT_UNDETERMINED, 0, &reader));
  if (mime.IsEmpty() || !reader) {
    *info = DrmContentInfo{};
    return STATUS_OK;
  }
  bool more = false;
  // One fetch only: the parser sees the first block the reader delivers, whatever more says.
  const size_t count = reader->FetchMore(&more);
  RETURN_IF_ERROR(
      first_block->Set(reinterpret_cast<const char*>(reader->Data()), static_cast<int>(count)));
  *info = ParseDrmContent(View(mime), View(*first_block));
  return STATUS_OK;
}

int32_t DownloadHandoff::StoreDrmContent(const DrmContentInfo& info) {
  ByteString mime;
  ByteString content_type;
  UniString file_name;
  // The inner type is copied into a ByteString because the client takes zero-terminated strings.
  if (url_.CopyStringAttribute(URL_STR_MIME_TYPE, &mime).IsError() ||
      content_type.Set(info.content_type.data(), static_cast<int>(info.content_type.size()))
          .IsError() ||
      SuggestedName(url_, &file_name).IsError()) {
    StopWindow();
    return 0;
  }
  // A third part has no entry of its own: the client is told of the two
  // the list holds.
  const char* mime_types[2] = {mime.CStr(), content_type.CStr()};
  // Counts of 0 and 1 both give 1, and 2 or more give 2, so the count never exceeds the array.
  const int32_t part_count = info.part_count >= 2 ? 2 : 1;
  DrmClient* client = LoadDrmClient();
  if (!client) {
    StopWindow();
    return 0;
  }
  char16_t stored_path[DRM_STORED_PATH_CHARS] = {};
  const uint64_t content_size = url_.GetOtherAttribute(URL_PTR_CONTENT_SIZE);
  DrmStoreList* list = DrmStoreList::Get();
  // The list is marked as storing for exactly the length of the client's call; the mark is cleared
  // before the result is looked at, whether or not it succeeded.
  list->SetStoring(true);
  const bool stored = client->store(GetForegroundWindow(), file_name.CStr(), mime_types, part_count,
                                    content_size, 0, 0, stored_path, &g_drm_client_flag) == 0;
  list->SetStoring(false);
  // Ends the text even if the client filled the whole buffer.
  stored_path[DRM_STORED_PATH_CHARS - 1] = 0;
  // Recorded before the handler check, so content that was stored but cannot be opened stays in
  // the list although the method answers 0.
  if (stored) {
    list->Add(url_.GetIntAttribute(URL_INT_ID), stored_path, g_drm_client_flag);
    if (window_)
      window_->OnUrlStored(View(url_text_), stored_path, View(mime), content_size, 1,
                           View(file_name));
  }
  std::u16string clsid;
  // Searches by the type found inside the content, not by the URL's own type. This check comes
  // first, so when storing failed too, the user sees only the message about the handler.
  if (!FindMimeHandler(info.content_type, &clsid)) {
    StopWindow();
    ShowInformation(STRING_DRM_NO_HANDLER);
    return 0;
  }
  if (!stored) {
    StopWindow();
    ShowInformation(STRING_DRM_STORE_FAILED);
    return 0;
  }
  return 1;
}

void DownloadHandoff::StopWindow() {
  // A hand-off can be made without a window, so the pointer is tested at each use.
  if (window_) window_->StopLoading();
}

void DownloadHandoff::ShowInformation(int32_t string_id) {
  UniString text;
  static_cast<void>(GetLanguageString(string_id, &text));
  // If the main window is not found, the owner is null and the box appears without one.
  MessageBoxW(FindWindowW(kMainWindowClass, nullptr), text.CStr(), kTitle,
              MB_OK | MB_ICONINFORMATION);
}
