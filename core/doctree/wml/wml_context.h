// WmlContext: the state a WML deck keeps across cards in one window: the
// variables, the variables the running task's setvar children give the
// next card, and the substitution of $name, $(name) and $(name:conversion)
// references into attribute values and text. One context per window,
// shared by the decks that follow in it.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_char.h"

// Turns a value into the bytes of the document's charset for escaping.
class WmlCharsetEncoder {
 public:
  virtual ~WmlCharsetEncoder();
  // STATUS_NO_MEMORY.
  virtual Status Encode(std::u16string_view text, ByteString* out) = 0;
};

// One variable; an absent name or value is the empty text.
class WmlVariable : public ListItem {
 public:
  // STATUS_NO_MEMORY leaves *out null.
  static Status Make(Own<WmlVariable>* out, std::u16string_view name,
                     std::u16string_view value) noexcept;
  const uni_char* Name() const noexcept { return name_.get(); }
  const uni_char* Value() const noexcept { return value_.get(); }
  int32_t NameLength() const noexcept { return name_length_; }
  // STATUS_NO_MEMORY keeps the old value.
  Status SetValue(std::u16string_view value) noexcept;

 private:
  Own<uni_char[]> name_;
  Own<uni_char[]> value_;
  int32_t name_length_ = 0;
};

// State bits of a card.
inline constexpr uint32_t WML_STATE_DOLLAR_PENDING = 0x400;

// The state of one card.
class WmlState {
 public:
  explicit WmlState(int32_t value = -1) noexcept : value_(value) {}
  ~WmlState();
  WmlState(const WmlState&) = delete;
  WmlState& operator=(const WmlState&) = delete;

  uint32_t Flags() const noexcept { return flags_; }
  void SetFlags(uint32_t bits, bool on) noexcept { flags_ = on ? flags_ | bits : flags_ & ~bits; }
  bool VariablesChanged() const noexcept { return variables_changed_; }
  void SetVariablesChanged(bool changed) noexcept { variables_changed_ = changed; }
  int32_t Value() const noexcept { return value_; }
  ListHead* Variables() noexcept { return &variables_; }
  ListHead* PendingVariables() noexcept { return &pending_; }

  // The variable of the name in the list, or null.
  static WmlVariable* Find(ListHead* list, std::u16string_view name) noexcept;

 private:
  uint32_t flags_ = 0;
  bool variables_changed_ = false;
  int32_t value_;
  ListHead variables_;
  ListHead pending_;
};

class WmlContext {
 public:
  // Substitution output stops growing here: what a page's text makes of
  // its variables is kept within bounds.
  static constexpr int32_t MAX_OUTPUT = 1000000;

  WmlContext() noexcept = default;
  ~WmlContext();
  WmlContext(const WmlContext&) = delete;
  WmlContext& operator=(const WmlContext&) = delete;

  // The current card's state, made when missing; null when out of memory.
  WmlState* CurrentState() noexcept;

  // The variable set or made in the current state (variables marked
  // changed); null when out of memory or without a name.
  WmlVariable* SetVariable(const uni_char* name, std::u16string_view value) noexcept;
  // The pending variable of the name, else the current state's; null for
  // none.
  const uni_char* GetVariable(std::u16string_view name) noexcept;

  // The text with its references replaced, valid until the next call; the
  // answer is its length. escape_default: a reference without a conversion
  // is escaped. The encoder (null: UTF-8) gives an escaped value's bytes.
  // Out of memory is recorded and ends the output where it stands.
  int32_t SubstituteVariables(const uni_char* text, int32_t length, bool escape_default,
                              WmlCharsetEncoder* encoder, const uni_char** out) noexcept;

 private:
  enum Conversion { CONVERT_NONE, CONVERT_ESCAPE, CONVERT_UNESCAPE };
  // Room for count more characters; false when none can be had (out of
  // memory, or the output is full).
  bool Reserve(int32_t count) noexcept;
  void Put(uni_char c) noexcept;
  void PutValue(const uni_char* value, Conversion conversion, WmlCharsetEncoder* encoder) noexcept;

  Own<WmlState> current_;
  uni_char* buffer_ = nullptr;
  int32_t capacity_ = 0;
  int32_t length_ = 0;
  bool stopped_ = false;
};
