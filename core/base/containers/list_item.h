// The intrusive doubly linked list: a ListItem carries its own links and the
// list it is in, so linking and unlinking never allocate. A ListHead owns its
// items only when its user calls DeleteAll; otherwise it merely threads them.
#pragma once

#include <cstdint>

class ListHead;

class ListItem {
 public:
  ListItem() noexcept = default;
  ListItem(const ListItem&) = delete;
  ListItem& operator=(const ListItem&) = delete;
  // Leaves its list, so a list never points at a dead item.
  virtual ~ListItem();

  // Null unless a subclass names the item; the named-item store keys on it.
  virtual const char* GetItemName() const { return nullptr; }

  // Each of these first takes the item out of the list it is in.
  void AppendTo(ListHead* list) noexcept;
  void PrependTo(ListHead* list) noexcept;
  // Beside another item of a list; when the other item is in no list, this
  // item ends up in none either.
  void InsertBefore(ListItem* other) noexcept;
  void InsertAfter(ListItem* other) noexcept;
  // Answers the item; nothing happens when it is in no list.
  ListItem* Unlink() noexcept;

  ListItem* Next() const noexcept { return next_; }
  ListItem* Previous() const noexcept { return previous_; }
  ListHead* List() const noexcept { return list_; }
  bool IsLinked() const noexcept { return list_ != nullptr; }

 private:
  friend class ListHead;

  ListItem* next_ = nullptr;
  ListItem* previous_ = nullptr;
  ListHead* list_ = nullptr;
};

class ListHead {
 public:
  ListHead() noexcept = default;
  ListHead(const ListHead&) = delete;
  ListHead& operator=(const ListHead&) = delete;
  // Lets go of the items still linked (without deleting them).
  virtual ~ListHead();

  ListItem* First() const noexcept { return first_; }
  ListItem* Last() const noexcept { return last_; }
  bool IsEmpty() const noexcept { return first_ == nullptr; }
  int32_t Count() const noexcept;

  // Unlinks and deletes the first item until the list is empty, so item
  // destructors may unlink (or delete) other items of the same list.
  void DeleteAll() noexcept;
  // Moves every item of the other list to the end of this one, in order.
  void AppendAll(ListHead* other) noexcept;
  // Unlinks every item without deleting it.
  void UnlinkAll() noexcept;

 private:
  friend class ListItem;

  void LinkBetween(ListItem* item, ListItem* previous, ListItem* next) noexcept;

  ListItem* first_ = nullptr;
  ListItem* last_ = nullptr;
};
