// TreeDouble: an item tree in memory for the bookmark and saved-page rows,
// as the user-data area's lists would hold it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "embed/lists/druv_hotlists.h"

namespace druv_test {

// Items by id: (parent, kind); each folder's children in the order of
// their ids, texts as the tests set them.
class TreeDouble final : public DruvHotlist {
 public:
  // Works in two passes, because a parent may have a higher id than its child and must exist
  // before the child is hung on it. An item whose parent isn't in the map, such as 0, is in no
  // folder's list.
  explicit TreeDouble(const std::map<int32_t, std::pair<int32_t, int32_t>>& items) {
    for (const auto& [id, item] : items) items_[id] = MakeItem(item.first, item.second);
    for (const auto& [id, item] : items) {
      auto parent = items_.find(item.first);
      if (parent != items_.end()) parent->second.children.push_back(id);
    }
  }
  // The id is fixed and no item is made for it, so a test that needs the root must put id 1 in its
  // map.
  int32_t RootId() override { return 1; }
  int32_t ParentOf(int32_t id) override {
    auto found = items_.find(id);
    return found == items_.end() ? 0 : found->second.parent;
  }
  // An unknown id answers -1, since 0 is the default kind of an Item.
  int32_t KindOf(int32_t id) override {
    auto found = items_.find(id);
    return found == items_.end() ? -1 : found->second.kind;
  }
  int32_t ChildCount(int32_t folder) override {
    Item* item = Find(folder);
    return item ? static_cast<int32_t>(item->children.size()) : 0;
  }
  int32_t ChildAt(int32_t folder, int32_t index) override {
    Item* item = Find(folder);
    return item && index >= 0 && index < static_cast<int32_t>(item->children.size())
               ? item->children[static_cast<size_t>(index)]
               : 0;
  }
  // Null means the text was never set; a text set to nothing gives an empty string. The pointer
  // leads into the item and holds until that text is set again or the item is deleted.
  const uni_char* TextOf(int32_t id, Text which) override {
    Item* item = Find(id);
    return item && item->has[which] ? item->texts[which].c_str() : nullptr;
  }
  // Derived from the id so that items can be told apart: item 5 gives 1005.
  int32_t CreatedOf(int32_t id) override {
    Item* item = Find(id);
    return item ? 1000 + id : 0;
  }
  Status SetTexts(int32_t id, const uni_char* const (&texts)[TEXT_COUNT]) override {
    Item* item = Find(id);
    if (!item) return STATUS_ERROR;
    for (int i = 0; i < TEXT_COUNT; ++i) {
      // A null entry leaves the old text as it is; an empty one replaces it.
      if (texts[i]) Set(item, static_cast<Text>(i), texts[i]);
    }
    return STATUS_OK;
  }
  Status Add(int32_t folder, int32_t kind, const uni_char* const (&texts)[TEXT_COUNT],
             int32_t* id) override {
    // A folder that is found also means the map isn't empty, which the next step needs: the new id
    // is one past the highest in use, so 1, 2 and 7 give 8.
    if (!Find(folder)) return STATUS_ERROR;
    *id = items_.rbegin()->first + 1;
    Item& item = items_[*id];
    item = MakeItem(folder, kind);
    for (int i = 0; i < TEXT_COUNT; ++i) {
      if (texts[i]) Set(&item, static_cast<Text>(i), texts[i]);
    }
    // The new item goes last. The reference to it stays good through this look-up, as a std::map
    // doesn't move its elements.
    items_[folder].children.push_back(*id);
    return STATUS_OK;
  }
  // Takes the item out of its parent's list, then deletes everything below it, depth first, and
  // itself last.
  void Delete(int32_t id) override {
    Item* item = Find(id);
    if (!item) return;
    Unlink(id);
    const std::vector<int32_t> children = item->children;
    for (int32_t child : children) {
      // With its parent set to 0 the child's own Unlink finds no list to search; this item's list
      // goes away with it.
      items_[child].parent = 0;
      Delete(child);
    }
    items_.erase(id);
  }
  Status MoveTo(int32_t id, int32_t folder) override {
    if (!Find(id) || !Find(folder)) return STATUS_ERROR;
    // Has to come before the new parent is set, because Unlink finds the old list through the
    // item's parent. A move within the same folder puts the item last.
    Unlink(id);
    items_[id].parent = folder;
    items_[folder].children.push_back(id);
    return STATUS_OK;
  }
  // Saves nothing: it counts the call and gives the answer the test chose, so a failed write can
  // be played.
  Status Write() override {
    ++writes;
    return write_answer;
  }
  Status DeleteFile() override {
    ++file_deletes;
    return STATUS_OK;
  }
  std::u16string_view FilesFolder() override { return files_folder; }

  void Name(int32_t id, std::u16string name) { Set(Find(id), NAME, name); }
  // The item must exist already, as Set writes through the pointer unchecked. Without a short name
  // that text stays unset and reads as null, not as empty.
  void Entry(int32_t id, std::u16string name, std::u16string url, std::u16string short_name = u"") {
    Item* item = Find(id);
    Set(item, NAME, name);
    Set(item, URL, url);
    if (!short_name.empty()) Set(item, SHORT_NAME, short_name);
  }
  std::vector<int32_t> Children(int32_t id) {
    return Find(id) ? Find(id)->children : std::vector<int32_t>{};
  }
  bool Has(int32_t id) { return Find(id) != nullptr; }

  int writes = 0;
  int file_deletes = 0;
  Status write_answer = STATUS_OK;
  std::u16string files_folder;

 private:
  struct Item {
    int32_t parent = 0;
    int32_t kind = 0;
    std::u16string texts[TEXT_COUNT];
    bool has[TEXT_COUNT] = {};
    std::vector<int32_t> children;
  };
  static Item MakeItem(int32_t parent, int32_t kind) {
    Item item;
    item.parent = parent;
    item.kind = kind;
    return item;
  }
  Item* Find(int32_t id) {
    auto found = items_.find(id);
    return found == items_.end() ? nullptr : &found->second;
  }
  static void Set(Item* item, Text which, std::u16string_view text) {
    item->texts[which] = std::u16string(text);
    item->has[which] = true;
  }
  // Callers have checked that the id exists; items_[id] would otherwise add an empty item under
  // it.
  void Unlink(int32_t id) {
    Item* parent = Find(items_[id].parent);
    if (!parent) return;
    auto& children = parent->children;
    children.erase(std::remove(children.begin(), children.end(), id), children.end());
  }

  std::map<int32_t, Item> items_;
};

}  // namespace druv_test
