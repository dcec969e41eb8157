// Bookmarks and saved pages: the bodies behind their rows once the
// router has made the row's checks, over the lists the user-data area
// installs. Without its list every row gives its no-list answer. The rows
// that answer an entry's text answer that they are not available: a
// pointer does not travel in the call's 32-bit answer.
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/strings/uni_string.h"
#include "core/file/core_file.h"
#include "embed/calls/druv_call_router.h"
#include "embed/druv_calls_api.h"
#include "embed/druv_host_message.h"
#include "embed/druv_instance.h"
#include "embed/listeners/druv_host_sender.h"
#include "embed/lists/druv_hotlists.h"

namespace {

constexpr uint32_t GET_BOOKMARKS_ROOT = 217;
constexpr uint32_t GET_BOOKMARK_PARENT = 219;
constexpr uint32_t GET_BOOKMARK_TYPE = 231;
constexpr uint32_t GET_SVP_ROOT = 239;
constexpr uint32_t GET_SVP_ITEM_PARENT = 241;
constexpr uint32_t GET_SVP_ITEM_TYPE = 253;
constexpr uint32_t IS_SVP_ITEM_INSIDE = 254;

constexpr uint32_t NEXT_BOOKMARK = 218;
constexpr uint32_t FIND_BOOKMARK_BY_NAME = 220;
constexpr uint32_t FIND_BOOKMARK_BY_URL = 221;
constexpr uint32_t FIND_BOOKMARK = 222;
constexpr uint32_t GET_BOOKMARK_PATH = 228;
constexpr uint32_t GET_BOOKMARK_CREATED = 229;
constexpr uint32_t GET_BOOKMARK_EXTRA = 230;
constexpr uint32_t SET_BOOKMARK = 232;
constexpr uint32_t CLEAR_BOOKMARKS = 233;
constexpr uint32_t DELETE_BOOKMARK = 234;
constexpr uint32_t MOVE_BOOKMARK = 235;
constexpr uint32_t ADD_BOOKMARK = 236;
constexpr uint32_t SAVE_BOOKMARKS = 238;
constexpr uint32_t NEXT_SVP_ITEM = 240;
constexpr uint32_t FIND_SVP_ITEM_BY_NAME = 242;
constexpr uint32_t FIND_SVP_ITEM_BY_URL = 243;
constexpr uint32_t FIND_SVP_ITEM = 244;
constexpr uint32_t GET_SVP_ITEM_PATH = 250;
constexpr uint32_t GET_SVP_ITEM_EXTRA = 251;
constexpr uint32_t GET_SVP_ITEM_CREATED = 252;
constexpr uint32_t SET_SVP_ITEM = 255;
constexpr uint32_t CLEAR_SVP = 256;
constexpr uint32_t DELETE_SVP_ITEM = 257;
constexpr uint32_t MOVE_SVP_ITEM = 258;
constexpr uint32_t ADD_SVP_ITEM = 259;
constexpr uint32_t SAVE_SVP = 260;

constexpr uint32_t GET_BOOKMARK_CHILDREN = 223;
constexpr uint32_t GET_SVP_ITEM_CHILDREN = 245;
constexpr uint32_t LAST_SVP_ROW = 260;
constexpr uint32_t LOAD_BOOKMARKS = 293;
constexpr uint32_t EXPORT_BOOKMARKS = 294;
constexpr int32_t CODE_BOOKMARKS_LOADED = 75;
constexpr int32_t CODE_BOOKMARKS_EXPORTED = 76;

// A tree deeper than this is taken to loop.
constexpr int32_t MAX_DEPTH = 65536;

DruvHotlist* Bookmarks() {
  DruvHotlists* lists = DruvHotlists::Installed();
  return lists ? lists->Bookmarks() : nullptr;
}

DruvHotlist* SavedPages() {
  DruvHotlists* lists = DruvHotlists::Installed();
  return lists ? lists->SavedPages() : nullptr;
}

// Ids are positive 32-bit values; any other word names no item.
bool IsId(intptr_t word) { return word > 0 && word <= INT32_MAX; }

int32_t Root(DruvHotlist* list) { return list ? list->RootId() : 0; }

int32_t Parent(DruvHotlist* list, intptr_t id) {
  return list && IsId(id) ? list->ParentOf(static_cast<int32_t>(id)) : 0;
}

// Bookmarks answer -1 where saved pages answer 0.
int32_t Kind(DruvHotlist* list, intptr_t id, int32_t none) {
  if (!list || !IsId(id)) return none;
  const int32_t kind = list->KindOf(static_cast<int32_t>(id));
  return kind < 0 ? none : kind;
}

// (id, folder, out answer) on the core thread.
void BookmarkInsideOnCoreThread(intptr_t id, intptr_t folder, intptr_t answer) {
  *reinterpret_cast<int32_t*>(answer) = DruvIsInsideFolder(Bookmarks(), id, folder);
}

// The rows' answers while their list is missing: nothing found, counted,
// copied or changed; the two messages say there is nothing in them.
int32_t NoListAnswer(DruvCall& call) {
  switch (call.row->type) {
    case GET_BOOKMARK_CHILDREN:
      call.args[2] = 0;  // in/out: written back
      return 0;
    case GET_SVP_ITEM_CHILDREN:
      if (auto* count = call.Pointer<intptr_t>(2)) *count = 0;
      return 0;
    case LOAD_BOOKMARKS:
    case EXPORT_BOOKMARKS:
      if (DruvInstance* instance = DruvInstance::Get()) {
        DruvHostMessage message;
        DruvHostSender(instance).Send(
            nullptr,
            call.row->type == LOAD_BOOKMARKS ? CODE_BOOKMARKS_LOADED : CODE_BOOKMARKS_EXPORTED,
            &message);
      }
      return 0;
    default:
      return 0;
  }
}

// The list a row of the bookmark group works on.
DruvHotlist* ListOf(uint32_t type) {
  return type >= GET_SVP_ROOT && type <= LAST_SVP_ROW ? SavedPages() : Bookmarks();
}

int32_t IndexIn(DruvHotlist* list, int32_t folder, int32_t id) {
  const int32_t count = list->ChildCount(folder);
  for (int32_t i = 0; i < count; ++i) {
    if (list->ChildAt(folder, i) == id) return i;
  }
  return -1;
}

// The item after id in pre-order (a folder before its children, children
// in order); 0 at the end, and for an id the list no longer has.
int32_t NextInOrder(DruvHotlist* list, int32_t id) {
  if (list->KindOf(id) == DruvHotlist::FOLDER && list->ChildCount(id) > 0)
    return list->ChildAt(id, 0);
  int32_t node = id;
  for (int32_t depth = 0; depth < MAX_DEPTH; ++depth) {
    const int32_t parent = list->ParentOf(node);
    if (parent == 0) return 0;
    const int32_t index = IndexIn(list, parent, node);
    if (index < 0) return 0;
    if (index + 1 < list->ChildCount(parent)) return list->ChildAt(parent, index + 1);
    node = parent;
  }
  return 0;
}

// Each list's walk: where it stands, and whether it reached its end.
struct WalkCursor {
  DruvHotlist* list = nullptr;
  int32_t at = 0;
  bool ended = false;
};
WalkCursor g_walks[2];

// Bookmarks start again at the root after their end; saved pages stay at
// theirs.
int32_t WalkStep(DruvHotlist* list, bool restarts) {
  WalkCursor& walk = g_walks[restarts ? 0 : 1];
  if (walk.list != list) walk = WalkCursor{list, 0, false};
  if (walk.ended) return 0;
  walk.at = walk.at == 0 ? list->RootId() : NextInOrder(list, walk.at);
  if (walk.at != 0) return walk.at;
  if (restarts) {
    walk = WalkCursor{};
  } else {
    walk.ended = true;
  }
  return 0;
}

// Mode 1 compares an entry's URL, any other mode names; the whole text, in
// any case. An empty text finds nothing.
int32_t Find(DruvHotlist* list, const uni_char* text, intptr_t mode) {
  if (!text || !*text) return 0;
  int32_t count = 0;
  for (int32_t id = list->RootId(); id != 0 && count < INT32_MAX;
       id = NextInOrder(list, id), ++count) {
    const bool url = mode == 1 && list->KindOf(id) == DruvHotlist::ENTRY;
    const uni_char* compared = list->TextOf(id, url ? DruvHotlist::URL : DruvHotlist::NAME);
    if (compared && UniStrCompareNoCase(compared, text) == 0) return id;
  }
  return 0;
}

int32_t CountChildren(DruvHotlist* list, intptr_t folder, intptr_t* array) {
  if (!IsId(folder) || list->KindOf(static_cast<int32_t>(folder)) != DruvHotlist::FOLDER) return -1;
  const int32_t count = list->ChildCount(static_cast<int32_t>(folder));
  for (int32_t i = 0; array && i < count; ++i)
    array[i] = list->ChildAt(static_cast<int32_t>(folder), i);
  return count;
}

// A folder's names below the root joined by "/", "/" for the root; at most
// size - 1 characters and the terminator. The length copied; 0 for an
// entry or no item.
int32_t CopyPath(DruvHotlist* list, intptr_t id, uni_char* out, intptr_t size) {
  if (!out || size <= 0 || !IsId(id) ||
      list->KindOf(static_cast<int32_t>(id)) != DruvHotlist::FOLDER)
    return 0;
  UniString path;
  const int32_t root = list->RootId();
  Status status = STATUS_OK;
  if (id == root) {
    status = path.Set(u"/");
  } else {
    status = path.Set(u"");
    int32_t depth = 0;
    for (int32_t node = static_cast<int32_t>(id); node != 0 && node != root && status.IsOk();
         node = list->ParentOf(node)) {
      if (++depth > MAX_DEPTH) return 0;
      const uni_char* name = list->TextOf(node, DruvHotlist::NAME);
      UniString joined;
      status = path.IsEmpty() ? joined.Set(name ? name : u"")
                              : joined.SetConcat(name ? name : u"", u"/", path.CStr());
      if (status.IsOk()) status = path.Set(joined.CStr());
    }
  }
  if (status.IsError()) return 0;
  const int32_t copied = static_cast<int32_t>(std::min<intptr_t>(path.Length(), size - 1));
  std::memcpy(out, path.CStr(), static_cast<size_t>(copied) * sizeof(uni_char));
  out[copied] = 0;
  return copied;
}

// Name always (null as empty); for an entry the URL and short name only
// when not empty, and the description.
int32_t SetItem(DruvHotlist* list, intptr_t id, const uni_char* name, const uni_char* url,
                const uni_char* short_name, const uni_char* description) {
  if (!IsId(id)) return 0;
  const int32_t kind = list->KindOf(static_cast<int32_t>(id));
  if (kind < 0) return 0;
  const bool entry = kind == DruvHotlist::ENTRY;
  const uni_char* const texts[DruvHotlist::TEXT_COUNT] = {
      name ? name : u"", entry && url && *url ? url : nullptr,
      entry && short_name && *short_name ? short_name : nullptr,
      entry ? (description ? description : u"") : nullptr};
  return list->SetTexts(static_cast<int32_t>(id), texts).IsOk() ? 1 : 0;
}

// A folder, or an entry with a name and a URL, at the end of the folder (0:
// the root). Its id in *id; 1 added, 0 not.
int32_t AddItem(DruvHotlist* list, intptr_t folder, bool is_folder, const uni_char* name,
                const uni_char* url, const uni_char* short_name, const uni_char* description,
                int32_t* id) {
  *id = 0;
  const int32_t parent = folder == 0    ? list->RootId()
                         : IsId(folder) ? static_cast<int32_t>(folder)
                                        : 0;
  if (parent == 0 || list->KindOf(parent) != DruvHotlist::FOLDER) return 0;
  if (!is_folder && (!name || !*name || !url || !*url)) return 0;
  const uni_char* const texts[DruvHotlist::TEXT_COUNT] = {
      name ? name : u"", is_folder ? nullptr : url, is_folder ? nullptr : short_name,
      is_folder ? nullptr : description};
  const int32_t kind = is_folder ? DruvHotlist::FOLDER : DruvHotlist::ENTRY;
  return list->Add(parent, kind, texts, id).IsOk() && *id > 0 ? 1 : 0;
}

// The item goes to the end of the folder. Into no folder, into itself or
// into a folder inside it the item stays where it is.
int32_t MoveItem(DruvHotlist* list, intptr_t id, intptr_t folder) {
  if (!IsId(id) || !IsId(folder) || list->KindOf(static_cast<int32_t>(id)) < 0) return 0;
  if (list->KindOf(static_cast<int32_t>(folder)) != DruvHotlist::FOLDER) return 0;
  if (id == folder || DruvIsInsideFolder(list, folder, id)) return 0;
  return list->MoveTo(static_cast<int32_t>(id), static_cast<int32_t>(folder)).IsOk() ? 1 : 0;
}

// A saved file may be deleted only inside the list's folder: a plain path
// under it without "." or ".." steps.
bool InFilesFolder(DruvHotlist* list, std::u16string_view path) {
  const std::u16string_view folder = list->FilesFolder();
  if (folder.empty() || path.size() <= folder.size()) return false;
  if (UniStrNCompareNoCase(path.data(), folder.data(), folder.size()) != 0) return false;
  size_t at = folder.size();
  if (folder.back() != u'\\' && folder.back() != u'/') {
    if (path[at] != u'\\' && path[at] != u'/') return false;
    ++at;
  }
  std::u16string_view rest = path.substr(at);
  while (!rest.empty()) {
    const size_t end = rest.find_first_of(u"\\/");
    const std::u16string_view step = rest.substr(0, end);
    if (step.empty() || step == u"." || step == u"..") return false;
    if (end == std::u16string_view::npos) break;
    rest = rest.substr(end + 1);
  }
  return true;
}

// Deletes what is at the path when something is; false when it stays.
bool DeleteFile(std::u16string_view path) {
  UniString name;
  if (name.Set(path.data(), static_cast<int>(path.size())).IsError()) return false;
  CoreFile file;
  if (file.Construct(name.CStr(), 0).IsError()) return false;
  if (!file.Exists()) return true;
  return file.DeleteRecursive(true).IsOk();
}

// An entry's saved file and the folder of its parts ("name_files\", the
// extension dropped), then the entry; a folder's children first. 1 when
// the item went.
int32_t DeleteSavedPage(DruvHotlist* list, int32_t id, int32_t depth) {
  const int32_t kind = list->KindOf(id);
  if (kind < 0 || depth > MAX_DEPTH) return 0;
  if (kind == DruvHotlist::FOLDER) {
    while (list->ChildCount(id) > 0) {
      if (!DeleteSavedPage(list, list->ChildAt(id, 0), depth + 1)) return 0;
    }
  } else if (const uni_char* file = list->TextOf(id, DruvHotlist::SHORT_NAME); file && *file) {
    const std::u16string_view path(file);
    // A path that leaves the saved-pages folder deletes nothing.
    if (!InFilesFolder(list, path)) return 0;
    std::u16string parts(path);
    const size_t dot = parts.rfind(u'.');
    const size_t slash = parts.find_last_of(u"\\/");
    if (dot != std::u16string::npos && slash != std::u16string::npos && slash < dot)
      parts.resize(dot);
    parts += u"_files";
    if (!DeleteFile(path) || !DeleteFile(parts)) return 0;
  }
  if (id == list->RootId()) return 1;
  list->Delete(id);
  return 1;
}

// Every saved page with its files; folders stay.
int32_t ClearSavedPages(DruvHotlist* list) {
  std::vector<int32_t> entries;
  for (int32_t id = list->RootId(); id != 0 && entries.size() < size_t{INT32_MAX};
       id = NextInOrder(list, id)) {
    if (list->KindOf(id) == DruvHotlist::ENTRY) entries.push_back(id);
  }
  for (int32_t id : entries) static_cast<void>(DeleteSavedPage(list, id, 0));
  return 1;
}

// Message 75: the root's id in a block the host owns (no block when it
// cannot be made).
void SendLoaded(DruvHotlist* list) {
  DruvInstance* instance = DruvInstance::Get();
  if (!instance) return;
  DruvHostMessage message;
  auto* block = static_cast<intptr_t*>(CoreAlloc(sizeof(intptr_t)));
  if (block) *block = list->RootId();
  message.words[0] = block ? 1 : 0;
  message.words[1] = reinterpret_cast<intptr_t>(block);
  DruvHostSender(instance).Send(nullptr, CODE_BOOKMARKS_LOADED, &message);
}

// Message 76: the folder's children in an array the host owns; count 0
// and no array without children; nothing when the array cannot be made.
void SendExported(DruvHotlist* list, intptr_t folder) {
  DruvInstance* instance = DruvInstance::Get();
  if (!instance) return;
  const int32_t count = std::max(0, CountChildren(list, folder, nullptr));
  intptr_t* array = nullptr;
  if (count > 0) {
    array = static_cast<intptr_t*>(CoreAlloc(sizeof(intptr_t) * static_cast<size_t>(count)));
    if (!array) return;
    static_cast<void>(CountChildren(list, folder, array));
  }
  DruvHostMessage message;
  message.words[0] = count;
  message.words[1] = reinterpret_cast<intptr_t>(array);
  DruvHostSender(instance).Send(nullptr, CODE_BOOKMARKS_EXPORTED, &message);
}

// The rows over a list that is there.
int32_t RunOnList(DruvCall& call, DruvHotlist* list) {
  switch (call.row->type) {
    case NEXT_BOOKMARK:
      return WalkStep(list, true);
    case NEXT_SVP_ITEM:
      return WalkStep(list, false);
    case FIND_BOOKMARK_BY_NAME:
    case FIND_SVP_ITEM_BY_NAME:
      return Find(list, call.Pointer<const uni_char>(0), 0);
    case FIND_BOOKMARK_BY_URL:
    case FIND_SVP_ITEM_BY_URL:
      return Find(list, call.Pointer<const uni_char>(0), 1);
    case FIND_BOOKMARK:
    case FIND_SVP_ITEM:
      return Find(list, call.Pointer<const uni_char>(0), call.Int(1));
    case GET_BOOKMARK_CHILDREN: {
      // Both words are the host's, written back.
      const int32_t count =
          CountChildren(list, call.Int(0), reinterpret_cast<intptr_t*>(call.args[1]));
      call.args[2] = std::max(count, 0);
      return count >= 0 ? 1 : 0;
    }
    case GET_SVP_ITEM_CHILDREN: {
      const int32_t count = CountChildren(list, call.Int(0), call.Pointer<intptr_t>(1));
      if (auto* out = call.Pointer<intptr_t>(2)) *out = std::max(count, 0);
      return count >= 0 ? 1 : 0;
    }
    case GET_BOOKMARK_PATH:
      return CopyPath(list, call.Int(0), reinterpret_cast<uni_char*>(call.args[1]), call.Int(2));
    case GET_SVP_ITEM_PATH:
      return CopyPath(list, call.Int(0), call.Pointer<uni_char>(1), call.Int(2));
    case GET_BOOKMARK_CREATED:
    case GET_SVP_ITEM_CREATED:
      return IsId(call.Int(0)) ? list->CreatedOf(static_cast<int32_t>(call.Int(0))) : 0;
    case GET_BOOKMARK_EXTRA:
    case GET_SVP_ITEM_EXTRA:
      return 0;
    case SET_BOOKMARK:
    case SET_SVP_ITEM:
      return SetItem(list, call.Int(0), call.Pointer<const uni_char>(1),
                     call.Pointer<const uni_char>(2), call.Pointer<const uni_char>(3),
                     call.Pointer<const uni_char>(4));
    case CLEAR_BOOKMARKS:
      return list->DeleteFile().IsOk() ? 1 : 0;
    case CLEAR_SVP:
      return ClearSavedPages(list);
    case DELETE_BOOKMARK: {
      const intptr_t id = call.Int(0);
      if (!IsId(id) || id == list->RootId() || list->KindOf(static_cast<int32_t>(id)) < 0) return 0;
      list->Delete(static_cast<int32_t>(id));
      return 1;
    }
    case DELETE_SVP_ITEM: {
      const intptr_t id = call.Int(0);
      if (!IsId(id) || id == list->RootId()) return 0;
      return DeleteSavedPage(list, static_cast<int32_t>(id), 0);
    }
    case MOVE_BOOKMARK:
    case MOVE_SVP_ITEM:
      return MoveItem(list, call.Int(0), call.Int(1));
    case ADD_BOOKMARK: {
      int32_t id = 0;
      const int32_t added =
          AddItem(list, call.Int(1), call.Int(3) != 0, call.Pointer<const uni_char>(4),
                  call.Pointer<const uni_char>(5), call.Pointer<const uni_char>(6),
                  call.Pointer<const uni_char>(7), &id);
      call.args[0] = id;
      return added;
    }
    case ADD_SVP_ITEM: {
      int32_t id = 0;
      const int32_t added =
          AddItem(list, call.Int(1), call.Int(3) != 0, call.Pointer<const uni_char>(4),
                  call.Pointer<const uni_char>(5), call.Pointer<const uni_char>(6),
                  call.Pointer<const uni_char>(7), &id);
      if (auto* out = call.Pointer<intptr_t>(0)) *out = id;
      return added;
    }
    case SAVE_BOOKMARKS:
    case SAVE_SVP:
      return list->Write().IsOk() ? 0 : 1;
    case LOAD_BOOKMARKS:
      SendLoaded(list);
      return 0;
    case EXPORT_BOOKMARKS:
      SendExported(list, call.Int(0));
      return 0;
    default:
      // The entry texts cannot travel in the call's 32-bit answer.
      return DRUV_NOT_AVAILABLE;
  }
}

}  // namespace

int32_t DruvIsInsideFolder(DruvHotlist* list, intptr_t id, intptr_t folder) {
  if (!list || !IsId(id) || !IsId(folder)) return 0;
  int32_t current = static_cast<int32_t>(id);
  for (int32_t depth = 0; depth < MAX_DEPTH; ++depth) {
    current = list->ParentOf(current);
    if (current == 0) return 0;
    if (current == folder) return 1;
  }
  return 0;
}

namespace {

// One item text asked for by a host thread, copied on the core thread into
// that thread's buffer for the getter.
struct ItemTextRequest {
  bool saved_pages;
  DruvHotlist::Text which;
  std::u16string* buffer;
  const uni_char* answer = nullptr;
};

void ItemTextOnCoreThread(intptr_t id, intptr_t request_word, intptr_t) {
  auto& request = *reinterpret_cast<ItemTextRequest*>(request_word);
  DruvHotlist* list = request.saved_pages ? SavedPages() : Bookmarks();
  const int32_t kind = list && IsId(id) ? list->KindOf(static_cast<int32_t>(id)) : -1;
  const bool named = request.which == DruvHotlist::NAME;
  // The URL and the name are there for every id, empty where there is none.
  const bool always = named || request.which == DruvHotlist::URL;
  // The last copy goes once an answer needs none, so the thread keeps no
  // memory for a text it no longer reads.
  if (kind != DruvHotlist::ENTRY && !(kind == DruvHotlist::FOLDER && named) && !always) {
    std::u16string().swap(*request.buffer);
    return;
  }
  const uni_char* text = kind == DruvHotlist::ENTRY || (kind == DruvHotlist::FOLDER && named)
                             ? list->TextOf(static_cast<int32_t>(id), request.which)
                             : nullptr;
  if (!text || !*text) {
    std::u16string().swap(*request.buffer);
  } else {
    try {
      request.buffer->assign(text);
    } catch (const std::bad_alloc&) {
      return;
    }
  }
  request.answer = request.buffer->c_str();
}

// The buffer of each getter, by list and text, for the thread that calls.
thread_local std::u16string t_item_texts[2][DruvHotlist::TEXT_COUNT];

const uni_char* ItemText(bool saved_pages, DruvHotlist::Text which, intptr_t id) {
  ItemTextRequest request{saved_pages, which, &t_item_texts[saved_pages ? 1 : 0][which]};
  if (DRUV_CallOnCoreThreadSync(reinterpret_cast<void*>(&ItemTextOnCoreThread), id,
                                reinterpret_cast<intptr_t>(&request), 0) != 0)
    return nullptr;
  return request.answer;
}

}  // namespace

const uni_char* DRUV_GetBookmarkUrl(intptr_t id) { return ItemText(false, DruvHotlist::URL, id); }
const uni_char* DRUV_GetBookmarkTitle(intptr_t id) {
  return ItemText(false, DruvHotlist::NAME, id);
}
const uni_char* DRUV_GetBookmarkShortName(intptr_t id) {
  return ItemText(false, DruvHotlist::SHORT_NAME, id);
}
const uni_char* DRUV_GetBookmarkDescription(intptr_t id) {
  return ItemText(false, DruvHotlist::DESCRIPTION, id);
}
const uni_char* DRUV_GetSvpItemUrl(intptr_t id) { return ItemText(true, DruvHotlist::URL, id); }
const uni_char* DRUV_GetSvpItemTitle(intptr_t id) { return ItemText(true, DruvHotlist::NAME, id); }
const uni_char* DRUV_GetSvpItemShortName(intptr_t id) {
  return ItemText(true, DruvHotlist::SHORT_NAME, id);
}
const uni_char* DRUV_GetSvpItemDescription(intptr_t id) {
  return ItemText(true, DruvHotlist::DESCRIPTION, id);
}

int32_t DRUV_IsBookmarkInside(intptr_t id, intptr_t folder) {
  int32_t answer = 0;
  static_cast<void>(DRUV_CallOnCoreThreadSync(reinterpret_cast<void*>(&BookmarkInsideOnCoreThread),
                                              id, folder, reinterpret_cast<intptr_t>(&answer)));
  return answer;
}

int32_t DruvRunBookmarksCall(DruvCall& call) {
  switch (call.row->type) {
    case GET_BOOKMARKS_ROOT:
      return Root(Bookmarks());
    case GET_SVP_ROOT:
      return Root(SavedPages());
    case GET_BOOKMARK_PARENT:
      return Parent(Bookmarks(), call.Int(0));
    case GET_SVP_ITEM_PARENT:
      return Parent(SavedPages(), call.Int(0));
    case GET_BOOKMARK_TYPE:
      return Kind(Bookmarks(), call.Int(0), -1);
    case GET_SVP_ITEM_TYPE:
      return Kind(SavedPages(), call.Int(0), 0);
    case IS_SVP_ITEM_INSIDE:
      return DruvIsInsideFolder(SavedPages(), call.Int(0), call.Int(1));
    default:
      if (DruvHotlist* list = call.row->type == LOAD_BOOKMARKS || call.row->type == EXPORT_BOOKMARKS
                                  ? Bookmarks()
                                  : ListOf(call.row->type)) {
        return RunOnList(call, list);
      }
      return NoListAnswer(call);
  }
}
