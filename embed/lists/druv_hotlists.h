// DruvHotlists: the core's two item trees, the bookmarks and the saved
// pages, as the embedding layer reads them. The user-data area installs
// them; while it has not, there is no list and the calls give their "no
// list" answers.
//
// Threads: the core thread; DRUV_IsBookmarkInside reaches it there too.
#pragma once

#include <cstdint>

class DruvHotlist {
 public:
  static constexpr int32_t FOLDER = 0;
  static constexpr int32_t ENTRY = 1;

  virtual ~DruvHotlist() = default;
  // The root folder's id, the list's file read first when it is not
  // loaded yet; 0 while it is still not loaded.
  virtual int32_t RootId() = 0;
  // The id of the item's parent folder; 0 for the root and for an id that
  // names no item.
  virtual int32_t ParentOf(int32_t id) = 0;
  // FOLDER or ENTRY; -1 for an id that names no item.
  virtual int32_t KindOf(int32_t id) = 0;
};

class DruvHotlists {
 public:
  static void Install(DruvHotlists* lists) { installed_ = lists; }
  static DruvHotlists* Installed() { return installed_; }

  virtual ~DruvHotlists() = default;
  // Null while there is no such list.
  virtual DruvHotlist* Bookmarks() = 0;
  virtual DruvHotlist* SavedPages() = 0;

 private:
  inline static DruvHotlists* installed_ = nullptr;
};

// 1 when the folder is an ancestor of the item, walking up its parents;
// else 0, also without a list.
int32_t DruvIsInsideFolder(DruvHotlist* list, intptr_t id, intptr_t folder);

// The front end's direct question of the bookmarks: answered on the core
// thread, as every other bookmark call is.
int32_t DRUV_IsBookmarkInside(intptr_t id, intptr_t folder);
