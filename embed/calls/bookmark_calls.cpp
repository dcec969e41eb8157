// Bookmarks and saved pages: the bodies behind their rows once the
// router has made the row's checks, over the lists the user-data area
// installs. Without its list every row gives its no-list answer; rows not
// built yet over a list answer that they are not available.
#include <climits>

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
      return ListOf(call.row->type) ? DRUV_NOT_AVAILABLE : NoListAnswer(call);
  }
}
