// DruvHotlists: the core's two item trees, the bookmarks and the saved
// pages, as the embedding layer reads them. The user-data area installs
// them; while it has not, there is no list and the calls give their "no
// list" answers.
//
// Threads: the core thread; DRUV_IsBookmarkInside reaches it there too.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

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

  // A folder's children in order: how many, and the id at an index (0 past
  // the end, and for an id that names no folder).
  virtual int32_t ChildCount(int32_t folder) = 0;
  virtual int32_t ChildAt(int32_t folder, int32_t index) = 0;

  enum Text { NAME, URL, SHORT_NAME, DESCRIPTION, TEXT_COUNT };
  // The list's own text (valid until the item changes); null where the
  // item has none or the id names no item.
  virtual const uni_char* TextOf(int32_t id, Text which) = 0;
  // The creation time as the list's file has it; 0 for no item.
  virtual int32_t CreatedOf(int32_t id) = 0;
  // Each text that is not null replaces the item's; STATUS_NO_MEMORY leaves
  // every text as it was.
  [[nodiscard]] virtual Status SetTexts(int32_t id, const uni_char* const (&texts)[TEXT_COUNT]) = 0;
  // A new item at the end of the folder's children; its id in *id. A
  // failure leaves no item.
  [[nodiscard]] virtual Status Add(int32_t folder, int32_t kind,
                                   const uni_char* const (&texts)[TEXT_COUNT], int32_t* id) = 0;
  // The item leaves its parent and goes, a folder with everything in it.
  virtual void Delete(int32_t id) = 0;
  // The item goes to the end of the folder's children.
  [[nodiscard]] virtual Status MoveTo(int32_t id, int32_t folder) = 0;
  // The list written to its file.
  [[nodiscard]] virtual Status Write() = 0;
  // The list's file deleted, the loaded items kept: STATUS_OK also when the
  // list has no file.
  [[nodiscard]] virtual Status DeleteFile() = 0;
  // The folder every saved file of the list lies in (saved pages); empty
  // when the list keeps no files.
  virtual std::u16string_view FilesFolder() { return {}; }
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
