/*
 * Turns a file: URL into a device path and either finishes the load on the spot or hands back a
 * loader that writes a folder listing. A plain file is bound to the resource's cache content,
 * typed and completed inside LoadFile, so no loader object remains for it. A folder, or a path
 * ending in a pattern, gets a UrlFileLoader: Load reads and sorts the entries, then ReadRaw writes
 * them to a listing page in slices. The loader drives itself between slices by posting messages to
 * its own id, and the entries, the next row and the page carry the state from one slice to the
 * next. Failures go through FailFileLoad, which also removes the resource's listeners.
 */
#include "core/net/loaders/file_loader.h"

#include <algorithm>
#include <cwctype>

#include "core/base/console/console_entry.h"
#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/file/core_file.h"
#include "core/file/folder_lister.h"
#include "core/base/module/core.h"
#include "core/base/messages/message_router.h"
#include "core/base/status/raise.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/integer_text.h"
#include "core/base/time/current_time.h"
#include "core/net/loaders/sniff_content.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/resource/content_codes.h"
#include "core/url/model/escapes.h"
#include "core/url/service/net_errors.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_module_state.h"
#include "core/url/model/url_parts.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"

namespace {

// The limit is checked on the URL's path before escapes are decoded: 4076 bytes pass (4076 + 20 =
// 4096), 4077 do not. Decoding only shortens the text.
constexpr size_t PATH_ROOM = 4096;
constexpr size_t PATH_SPARE = 20;

// Incremented before use, so the first fallback id is 0x40000001.
MessageParam g_fallback_id = 0x40000000;

// A missing preference group or a missing row counts as "not off", so local files stay available
// unless the row exists and is nonzero.
bool LocalFilesOff() {
  const PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
  if (!network) return false;
  const int32_t index = network->FindInt("User Prefs", "No Local File");
  return index >= 0 && network->GetInt(index) != 0;
}

void TellRefused(const UrlRecord* record, const char* why) noexcept {
  MessageConsole* console = GetCoreConsole();
  if (!console) return;
  // The setters raise on failure and this function is noexcept, so the raise has to end in this
  // frame. A message that cannot be built is only recorded; the refusal itself does not depend on
  // it.
  const Status status = RecoveryFrame::Run([&] {
    ConsoleEntry entry;
    entry.source = CONSOLE_SOURCE_NETWORK;
    entry.severity = CONSOLE_SEVERITY_ERROR;
    entry.url.SetFromUtf8OrRaise(record->Name().CStr());
    entry.context.SetFrom8OrRaise("Local files");
    entry.message.SetFrom8OrRaise(why);
    (void)console->AddMessage(entry);
  });
  if (status.IsError()) RecordErrorCondition(status).Ignore();
}

// The device path of a file: URL: *error is the load error when none
// can be made.
Status DevicePath(const UrlRecord* record, UniString* out, int* error) {
  const UrlParts& parts = record->Parts();
  const std::string_view host = parts.host.View();
  // Only these name the device itself; any other host would be a network
  // share, reached with the device's credentials.
  if (!host.empty() && host != "." && !EqualsNoCase(host, "localhost")) {
    TellRefused(record, "A file on another host is not opened");
    *error = NETERR_FILE_UNREADABLE;
    return STATUS_NOT_ALLOWED;
  }
  const std::string_view path = parts.path.View();
  if (path.size() + PATH_SPARE > PATH_ROOM) {
    *error = NETERR_NO_MEMORY;
    return STATUS_NOT_ALLOWED;
  }
  ByteString bytes;
  size_t i = 0;
  // "/C:/docs/a%20b.txt" starts after its first slash and becomes "C:\docs\a b.txt". Without a
  // drive the leading slash stays as the root separator, and "docs/a.txt" gains one to become
  // "\docs\a.txt".
  const bool drive = path.size() >= 3 && path[0] == '/' && path[2] == ':' &&
                     ((path[1] >= 'A' && path[1] <= 'Z') || (path[1] >= 'a' && path[1] <= 'z'));
  if (drive) i = 1;
  if (!drive && (path.empty() || path[0] != '/')) RETURN_IF_ERROR(bytes.AppendChar('\\'));
  for (; i < path.size(); ++i) {
    char c = path[i];
    if (c == '%' && i + 2 < path.size()) {
      const int value = HexPairValue(path[i + 1], path[i + 2]);
      // A decoded NUL would end the path early wherever it is read as a C string, so a different
      // file could be opened than the URL names. A negative value leaves the percent sign as
      // ordinary text.
      if (value == 0) {
        *error = NETERR_FILE_UNREADABLE;
        return STATUS_NOT_ALLOWED;
      }
      if (value > 0) {
        c = static_cast<char>(value);
        i += 2;
      }
    }
    // Done after decoding, so an escaped slash becomes a separator as well: "/%2Fsrv/x" turns into
    // "\\srv\x" and is caught by the share check below, which must therefore look at the finished
    // bytes.
    if (c == '/') c = '\\';
    RETURN_IF_ERROR(bytes.AppendChar(c));
  }
  const std::string_view made(bytes.CStr(), static_cast<size_t>(bytes.Length()));
  // Two separators at the start name a share on a server.
  if (made.size() >= 2 && made[0] == '\\' && made[1] == '\\') {
    TellRefused(record, "A file on a network share is not opened");
    *error = NETERR_FILE_UNREADABLE;
    return STATUS_NOT_ALLOWED;
  }
  size_t length = made.size();
  // "\docs\" is passed on as "\docs"; a lone "\" is kept, since dropping it would leave an empty
  // path.
  if (length > 1 && made[length - 1] == '\\') --length;
  *error = NETERR_NO_MEMORY;
  return out->SetFromUtf8(made.data(), static_cast<int>(length));
}

bool PathExists(const uni_char* path) {
  CoreFile file;
  return file.Construct(path, FOLDER_ID_FULL_PATH) == STATUS_OK && file.Exists();
}

// The folder of a path whose last part is a pattern: up to the last "\",
// which is kept when it is the first one.
bool PatternFolder(std::u16string_view path, std::u16string_view* folder, std::u16string_view* pattern) {
  // "\docs\*.txt" gives the folder "\docs" and the pattern "*.txt"; "C:\*.txt" gives "C:\",
  // because its only separator is kept. Both results are views into the given path, which must
  // outlive them. On false neither output is touched, and ReadFolder relies on that for its
  // defaults.
  const size_t cut = path.rfind(u'\\');
  if (cut == std::u16string_view::npos) return false;
  const std::u16string_view last = path.substr(cut + 1);
  if (last.find(u'*') == std::u16string_view::npos) return false;
  *pattern = last;
  *folder = path.substr(0, cut == path.find(u'\\') ? cut + 1 : cut);
  return true;
}

int CompareNoCase(const UniString& a, const UniString& b) noexcept {
  const uni_char* x = a.CStr() ? a.CStr() : u"";
  const uni_char* y = b.CStr() ? b.CStr() : u"";
  for (;; ++x, ++y) {
    const wint_t p = std::towlower(static_cast<wint_t>(*x));
    const wint_t q = std::towlower(static_cast<wint_t>(*y));
    if (p != q) return p < q ? -1 : 1;
    // Reached only when both characters match, so a terminator here means both strings ended
    // together.
    if (!*x) return 0;
  }
}

// Appends to the text, so the caller must pass an empty string; WriteRows clears its own before
// each row. A time with no calendar date gives an empty text. Years count from 1900 and months
// from 0: 109 and 0 print as "2009-01".
Status FormatTime(int64_t seconds, UniString* out) {
  const ParsedDate* date = SecondsToLocalCalendar(seconds);
  if (!date) return out->Set(u"");
  return out->AppendFormat(u"%04d-%02d-%02d %02d:%02d", date->years_since_1900 + 1900, date->month + 1,
                           date->day_of_month, date->hours, date->minutes);
}

std::u16string_view View(const UniString& text) noexcept {
  return std::u16string_view(text.CStr() ? text.CStr() : u"", static_cast<size_t>(text.Length()));
}

void FailFileLoad(UrlResource* resource, int error) {
  resource->FailLoad(error);
  DetachUrlListeners(resource);
}

// A file memory left untyped fails as a network load does: completing it
// would show it with no type.
bool SettleOrFail(UrlResource* resource) {
  const Status settled = SettleContentType(resource);
  // Only running out of memory counts as a failure here; after any other status the load goes on
  // with whatever type the resource has. On false the load has already been failed, so the caller
  // just returns.
  if (!(settled == STATUS_NO_MEMORY)) return true;
  RecordErrorCondition(settled).Ignore();
  if (CacheContent* content = resource->Content()) content->Empty();
  FailFileLoad(resource, NETERR_NO_MEMORY);
  return false;
}

}  // namespace

MessageParam NewLoaderNodeId() noexcept {
  if (UrlModuleState* state = UrlModuleState::Current()) return state->NextNodeId();
  return ++g_fallback_id;
}

// Takes the first listener until none is left instead of walking the list, so removal cannot upset
// an iteration. It ends only because each removal takes that listener off the resource.
void DetachUrlListeners(UrlResource* resource) {
  while (MessageRouter* router = resource->FirstListener()) resource->RemoveListener(router);
}

// The listeners are removed last: both messages go to the listeners still registered, and a
// removal before them would leave nobody to hear that the data is there.
void CompleteUrlLoad(UrlResource* resource) {
  resource->SetIntAttribute(URL_INT_HEADERS_REPORTED, 1).Ignore();
  resource->NotifyAll(MSG_URL_HEADERS_READY, 0);
  resource->NotifyAll(MSG_URL_DATA_ARRIVED, 0);
  DetachUrlListeners(resource);
}

UrlFileLoader::UrlFileLoader(UrlRecord* record, Own<uni_char[]> folder) noexcept
    : UrlLoader(record), id_(NewLoaderNodeId()), folder_(std::move(folder)) {}

UrlFileLoader::~UrlFileLoader() = default;

Own<UrlLoader> UrlFileLoader::Make(UrlResource* resource, MessageRouter*, const UrlHandle&) {
  return LoadFile(resource, true);
}

// Null does not mean failure: it is returned both for a failed load and for a file whose load was
// completed here. Only a folder or pattern yields a loader, whose Load must still run.
Own<UrlLoader> UrlFileLoader::LoadFile(UrlResource* resource, bool sniff_now) {
  UrlRecord* record = resource->Record();
  if (LocalFilesOff()) {
    FailFileLoad(resource, NETERR_LOCAL_FILES_OFF);
    return nullptr;
  }
  record->SetIntAttribute(URL_INT_TRUSTED, 0).Ignore();
  UniString path;
  // Covers the exits of DevicePath that return a failed append without setting an error of their
  // own.
  int error = NETERR_NO_MEMORY;
  if (DevicePath(record, &path, &error) != STATUS_OK) {
    FailFileLoad(resource, error);
    return nullptr;
  }
  const bool exists = PathExists(path.CStr());
  // A path that does not exist is still accepted when its last part holds a "*" and the folder
  // before it exists.
  if (!exists) {
    std::u16string_view folder, pattern;
    UniString folder_path;
    if (!PatternFolder(View(path), &folder, &pattern) ||
        folder_path.Set(folder.data(), static_cast<int>(folder.size())) != STATUS_OK ||
        !PathExists(folder_path.CStr())) {
      FailFileLoad(resource, NETERR_FILE_UNREADABLE);
      return nullptr;
    }
  }
  bool is_folder = true;
  {
    CoreFile file;
    if (file.Construct(path.CStr(), FOLDER_ID_FULL_PATH) != STATUS_OK) {
      FailFileLoad(resource, NETERR_FILE_UNREADABLE);
      return nullptr;
    }
    // A pattern names no entry of its own: it lists its folder.
    is_folder = !exists || file.IsFolder() == 1;
  }
  int code = CONTENT_UNDETERMINED;
  // Runs for folders too, so a failure here stops a listing as well; the code found is used only
  // for files, since Load marks a listing as HTML.
  if (resource->DetectContentType(&code, nullptr, nullptr, path.CStr(), false) != STATUS_OK) {
    FailFileLoad(resource, NETERR_FILE_TYPE);
    return nullptr;
  }
  record->SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADING).Ignore();
  if (is_folder) {
    // One more than the length, so that the terminator is copied along; ReadFolder and ReadRaw
    // read the text up to it.
    Own<uni_char[]> copy = MakeOwnArray<uni_char>(static_cast<size_t>(path.Length()) + 1);
    Own<UrlFileLoader> loader;
    if (copy) {
      std::copy(path.CStr(), path.CStr() + path.Length() + 1, copy.get());
      loader = MakeOwn<UrlFileLoader>(record, std::move(copy));
    }
    if (!loader) FailFileLoad(resource, NETERR_NO_MEMORY);
    return loader;
  }
  CacheContent* content = nullptr;
  Status made = resource->EnsureContent(&content);
  if (made == STATUS_OK) {
    // Whatever the content held before is dropped before it is bound to the file.
    content->Empty();
    made = content->ConstructLocalFile(path.CStr());
  }
  if (made != STATUS_OK) {
    if (made == STATUS_NO_MEMORY) RecordErrorCondition(made).Ignore();
    FailFileLoad(resource, NETERR_FILE_UNREADABLE);
    return nullptr;
  }
  resource->SetIntAttribute(URL_INT_HEADERS_REPORTED, 1).Ignore();
  resource->SetStringAttribute(URL_STR_CHARSET, "").Ignore();
  content->SetContentCode(code);
  resource->SetIntAttribute(URL_INT_CONTENT_CODE, code).Ignore();
  if (sniff_now && code == CONTENT_UNDETERMINED && !SettleOrFail(resource)) return nullptr;
  // Read again because settling the type may have changed it on the resource.
  code = resource->GetIntAttribute(URL_INT_CONTENT_CODE);
  const char* type = code == CONTENT_HTML ? "text/html" : code == CONTENT_TEXT ? "text/plain" : nullptr;
  // The type is kept in two places, the resource and its content; if either cannot take it, the
  // content is emptied so that no half-typed file remains.
  if (type && (resource->SetStringAttribute(URL_STR_MIME_TYPE, type) != STATUS_OK ||
               content->SetMimeType(type) != STATUS_OK)) {
    content->Empty();
    FailFileLoad(resource, NETERR_FILE_UNREADABLE);
    return nullptr;
  }
  const bool archive =
      resource->GetIntAttribute(URL_INT_CONTENT_CODE) == CONTENT_MIME_ARCHIVE && record->GetIntAttribute(URL_INT_NO_SHARE) == 0;
  // A stored message is shown through its display, made from the file.
  if (archive) {
    const Status decoded = resource->DecodeMimeArchive();
    if (decoded == STATUS_NO_MEMORY) RecordErrorCondition(decoded).Ignore();
    // If decoding fails, the code stays that of an archive and the load still completes below.
    if (decoded.IsOk()) resource->SetIntAttribute(URL_INT_CONTENT_CODE, CONTENT_XML).Ignore();
  }
  record->SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADED).Ignore();
  // A second try for content still undetermined, made once the load state says loaded. Archives do
  // not take part.
  if (!archive && sniff_now &&
      resource->GetIntAttribute(URL_INT_CONTENT_CODE) == CONTENT_UNDETERMINED &&
      !SettleOrFail(resource)) {
    return nullptr;
  }
  resource->SetOtherAttribute(URL_PTR_LOAD_TIME, GetCurrentTimeSeconds()).Ignore();
  CompleteUrlLoad(resource);
  return nullptr;
}

int UrlFileLoader::Load() {
  UrlResource* resource = Resource();
  if (!resource || !folder_) return 0;
  // Type and charset are set before the headers message goes out, so a listener that looks at them
  // then finds those of the listing.
  resource->SetIntAttribute(URL_INT_CONTENT_CODE, CONTENT_HTML).Ignore();
  resource->SetStringAttribute(URL_STR_CONTENT_TYPE, "text/html; charset=utf-16").Ignore();
  Record()->SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADING).Ignore();
  // Scripts do not run in a listing the URL layer wrote.
  UrlHandle::OfRecord(Record()).SetIntAttribute(URL_INT_GENERATED, 1).Ignore();
  resource->SetIntAttribute(URL_INT_HEADERS_REPORTED, 1).Ignore();
  resource->NotifyAll(MSG_URL_HEADERS_READY, 0);
  // An error does not stop the listing: the entries read before or after it are still shown, and a
  // folder that cannot be read gives a page without rows.
  const Status read = ReadFolder(folder_.get(), &entries_);
  if (read == STATUS_NO_MEMORY) RecordErrorCondition(read).Ignore();
  PostToSelf(MSG_NODE_DATA_READY);
  return 1;
}

void UrlFileLoader::PostToSelf(MessageId id) {
  // With no core or main router the message is dropped, and the listing does not advance by
  // itself.
  if (Core::Exists() && g_core.MainRouter()) g_core.MainRouter()->Post(id, id_, 0);
}

void UrlFileLoader::Stop(bool) {
  entries_.clear();
  page_started_ = false;
}

// Returns 0 on all paths, because the rows go to the listing page and not into the caller's
// buffer. Each call writes at most one slice and posts a message for the next, which lets other
// messages run in between.
size_t UrlFileLoader::ReadRaw(uint8_t*, size_t size) {
  if (size <= 1) {
    PostToSelf(MSG_NODE_DATA_READY);
    return 0;
  }
  const UrlHandle url = UrlHandle::OfRecord(Record());
  if (!page_started_) {
    page_ = MakeOwn<DirectoryListingPage>(url, PAGE_FORM_HTML);
    Status head = page_ ? STATUS_OK : Status(STATUS_NO_MEMORY);
    if (page_) head = page_->WriteStart(std::u16string_view(folder_.get()));
    if (head == STATUS_NO_MEMORY) RecordErrorCondition(head).Ignore();
    // Set even when the page could not be made, so the attempt is not repeated on the next call.
    page_started_ = true;
  }
  // Starts as true so that a listing without a page goes straight to the finish message instead of
  // asking for further slices.
  bool done = true;
  if (page_) {
    const Status rows = WriteRows(page_.get(), &entries_, &next_, true, &done);
    if (rows == STATUS_NO_MEMORY) RecordErrorCondition(rows).Ignore();
    // A failed row would be met again on each later call, since the position stays on it. Ending
    // here closes the page with the rows written so far.
    if (rows.IsError()) done = true;
  }
  if (!done) {
    PostToSelf(MSG_NODE_DATA_READY);
    return 0;
  }
  entries_.clear();
  next_ = 0;
  if (page_) {
    const Status end = page_->Finish();
    if (end == STATUS_NO_MEMORY) RecordErrorCondition(end).Ignore();
    page_.reset();
  }
  PostToSelf(MSG_NODE_FINISHED);
  return 0;
}

// The caller keeps the position between calls: with 5 entries and a slice of 2 it stands at 2, 4
// and 5, and done is set by the third call. On an error return done is left as it was.
Status UrlFileLoader::WriteRows(DirectoryListingPage* page, std::vector<FileListEntry>* entries, size_t* next,
                                bool utf8_bytes, bool* done) {
  size_t written = 0;
  UniString bytes_as_chars, link, time;
  ByteString utf8;
  for (; *next < entries->size() && written < LISTING_ROWS_PER_SLICE; ++*next) {
    FileListEntry& entry = (*entries)[*next];
    if (entry.written) continue;
    std::u16string_view source = View(entry.name);
    if (utf8_bytes) {
      // The name's own bytes are preferred; ReadFolder fills in only the text, so its entries are
      // encoded as UTF-8 here.
      const ByteString* bytes = &entry.name_bytes;
      if (bytes->IsEmpty()) {
        RETURN_IF_ERROR(utf8.SetUtf8(entry.name.CStr() ? entry.name.CStr() : u""));
        bytes = &utf8;
      }
      RETURN_IF_ERROR(bytes_as_chars.Set(u""));
      for (int i = 0; i < bytes->Length(); ++i) {
        // Each byte becomes one character for the escaping: U+00E9 is the bytes C3 A9 and turns
        // into 0x00C3 and 0x00A9. The step through uint8_t keeps a signed char from widening C3 to
        // 0xFFC3.
        RETURN_IF_ERROR(bytes_as_chars.AppendChar(static_cast<uni_char>(static_cast<uint8_t>(bytes->CStr()[i]))));
      }
      source = View(bytes_as_chars);
    }
    RETURN_IF_ERROR(EscapeListingName(&link, source, true, true));
    RETURN_IF_ERROR(time.Set(u""));
    RETURN_IF_ERROR(FormatTime(entry.modified, &time));
    DirectoryEntry row;
    // The row holds views of the local strings, which stay unchanged until the next entry, after
    // WriteEntry has returned. The link is escaped, the shown name is not.
    row.link = View(link);
    row.link_escaped = true;
    row.name = View(entry.name);
    row.kind = entry.kind == FILE_LIST_FOLDER ? DIRECTORY_ENTRY_FOLDER : DIRECTORY_ENTRY_FILE;
    row.size = entry.size;
    row.time = View(time);
    RETURN_IF_ERROR(page->WriteEntry(row));
    // Marked only after the row was accepted; marked entries are skipped and do not count towards
    // the slice.
    entry.written = true;
    ++written;
  }
  *done = *next >= entries->size();
  return STATUS_OK;
}

Status UrlFileLoader::ReadFolder(const uni_char* path, std::vector<FileListEntry>* entries) {
  const std::u16string_view whole(path);
  std::u16string_view folder = whole, pattern = u"*";
  // The result is not needed: without a pattern the defaults stand, so the whole path is listed
  // with "*".
  PatternFolder(whole, &folder, &pattern);
  UniString folder_text, pattern_text;
  RETURN_IF_ERROR(folder_text.Set(folder.data(), static_cast<int>(folder.size())));
  RETURN_IF_ERROR(pattern_text.Set(pattern.data(), static_cast<int>(pattern.size())));
  Own<PortFolderLister> lister = CreateFolderLister(FOLDER_ID_FULL_PATH, pattern_text.CStr(), folder_text.CStr());
  if (!lister) return STATUS_ERROR;
  Status result = STATUS_OK;
  while (lister->Next()) {
    CoreFile file;
    // An entry that cannot be opened or is gone by now is left out without counting as an error.
    if (file.Construct(lister->GetPath(), FOLDER_ID_FULL_PATH) != STATUS_OK || !file.Exists()) continue;
    FileListEntry entry;
    entry.kind = lister->IsFolder() ? FILE_LIST_FOLDER : 0;
    entry.size = lister->GetSize();
    entry.modified = file.GetModificationTime();
    const Status named = entry.name.Set(lister->GetName());
    if (named != STATUS_OK) {
      // One bad entry does not end the reading. The last failure is returned while the good
      // entries remain in the list, so a caller may use them in spite of the error.
      result = named;
      continue;
    }
    // Growing the vector can fail by raising; the frame turns that into a status, so the loop goes
    // on.
    const Status added = RecoveryFrame::Run([&] { entries->push_back(std::move(entry)); });
    if (added != STATUS_OK) result = added;
  }
  SortFileListEntries(entries);
  return result;
}

void UrlFileLoader::SortFileListEntries(std::vector<FileListEntry>* entries) noexcept {
  // Names differing only in case keep one fixed order, so a plain sort
  // needs no scratch buffer.
  std::sort(entries->begin(), entries->end(), [](const FileListEntry& a, const FileListEntry& b) {
    const bool a_folder = a.kind == FILE_LIST_FOLDER, b_folder = b.kind == FILE_LIST_FOLDER;
    // Folders come first, then names without regard to case. For a tie the exact characters
    // decide: "A.txt" stands before "a.txt", as 0x41 is less than 0x61. Identical names compare as
    // false both ways, which std::sort requires.
    if (a_folder != b_folder) return a_folder;
    const int order = CompareNoCase(a.name, b.name);
    return order != 0 ? order < 0 : View(a.name) < View(b.name);
  });
}
