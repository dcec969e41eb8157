// A record of the inline-load table's tests: its key is a field the test
// changes, as a redirect changes a URL record's key.
#pragma once

#include "core/base/containers/list_item.h"

class KeyedRecord : public ListItem {
 public:
  explicit KeyedRecord(const void* key, int* deleted = nullptr) noexcept
      : key(key), deleted_(deleted) {}
  ~KeyedRecord() override {
    if (deleted_) ++*deleted_;
  }
  static const void* KeyOf(const ListItem* record) {
    return static_cast<const KeyedRecord*>(record)->key;
  }

  const void* key;

 private:
  int* deleted_;
};
