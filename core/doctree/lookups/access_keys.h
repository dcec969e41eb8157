// Access keys: one record per key in the parse state, with the element and
// the label and URL the window shows in its list of keys. The window's
// AccessKeyListener hears of each key that comes and goes.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/base/strings/uni_string.h"

class MarkupDocState;
class MarkupNode;

// The window's listener; not owned.
class AccessKeyListener {
 public:
  virtual ~AccessKeyListener();
  virtual void KeyAdded(uni_char key) = 0;
  virtual void KeyRemoved(uni_char key) = 0;
};

// The forms' field value of a control, the label of its key; false when it
// has none.
class AccessKeyFieldValues {
 public:
  virtual ~AccessKeyFieldValues();
  virtual bool GetFieldValue(const MarkupNode* control, UniString* out) = 0;
};

class AccessKeyRecord : public ListItem {
 public:
  AccessKeyRecord(uni_char key, MarkupNode* element, bool by_attribute) noexcept
      : key_(key), element_(element), by_attribute_(by_attribute) {}

  uni_char Key() const noexcept { return key_; }
  MarkupNode* Element() const noexcept { return element_; }
  void SetElement(MarkupNode* element) noexcept { element_ = element; }
  bool RegisteredByAttribute() const noexcept { return by_attribute_; }
  const UniString& Label() const noexcept { return label_; }
  const UniString& UrlText() const noexcept { return url_; }
  // The label and URL from the element and the state's base URL;
  // STATUS_NO_MEMORY.
  Status ComputeLabel(const MarkupDocState* state, AccessKeyFieldValues* values) noexcept;

 private:
  uni_char key_;
  MarkupNode* element_;
  bool by_attribute_;
  UniString label_;
  UniString url_;
};

// The records of a document, owned.
class AccessKeyList : public ListHead {
 public:
  AccessKeyList() noexcept = default;
  ~AccessKeyList() override { DeleteAll(); }
  AccessKeyRecord* First() const noexcept { return static_cast<AccessKeyRecord*>(ListHead::First()); }
  AccessKeyRecord* Find(uni_char key) const noexcept;
};

// The upper-case character of a one-character text, else 0.
uni_char AccessKeyCode(std::u16string_view text) noexcept;
// The key code of a key name ("f1", "pgdn", ...); 0 when it has none.
uni_char NamedKeyCode(std::string_view name) noexcept;
// A record for the text's key unless the list has one: 2 when present, 3
// when added, STATUS_NO_MEMORY's value.
int32_t AddAccessKeyRecord(AccessKeyList* list, std::u16string_view text) noexcept;
