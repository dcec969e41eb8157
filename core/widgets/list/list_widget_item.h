// ListWidgetItem: one row of a list box or drop-down: an option, a group
// header or a group end, with its text, an optional second column, the
// caller's value, its flags, colours, image and indent.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/widgets/paint/widget_image.h"
#include "core/widgets/text/widget_text.h"

class ListWidgetItem {
 public:
  static constexpr uint8_t FLAG_ENABLED = 0x1;
  static constexpr uint8_t FLAG_SELECTED = 0x2;
  static constexpr uint8_t FLAG_GROUP_HEADER = 0x4;
  static constexpr uint8_t FLAG_GROUP_END = 0x8;
  static constexpr int32_t NO_COLOUR = -1;

  ListWidgetItem() noexcept : image_(true) {}
  ListWidgetItem(const ListWidgetItem&) = delete;
  ListWidgetItem& operator=(const ListWidgetItem&) = delete;

  virtual ~ListWidgetItem() = default;
  virtual void SetEnabled(bool enabled) { SetFlag(FLAG_ENABLED, enabled); }
  virtual void SetSelected(bool selected) { SetFlag(FLAG_SELECTED, selected); }

  bool IsEnabled() const { return (flags_ & FLAG_ENABLED) != 0; }
  bool IsSelected() const { return (flags_ & FLAG_SELECTED) != 0; }
  bool IsGroupEntry() const { return group_entry_; }
  bool IsGroupHeader() const { return (flags_ & FLAG_GROUP_HEADER) != 0; }
  bool IsGroupEnd() const { return (flags_ & FLAG_GROUP_END) != 0; }
  // Header or end; a group entry is never selectable.
  void MakeGroupEntry(bool header) {
    group_entry_ = true;
    flags_ = header ? FLAG_GROUP_HEADER : FLAG_GROUP_END;
  }
  uint8_t GetFlags() const { return flags_; }

  WidgetText* GetText() { return &text_; }
  // Null without a second column.
  WidgetText* GetSecondText() { return second_text_.get(); }
  // On -2 the item keeps no second text.
  [[nodiscard]] Status SetSecondText(const uni_char* text, WidgetTextOwner* owner);

  int32_t GetValue() const { return value_; }
  void SetValue(int32_t value) { value_ = value; }
  int32_t GetBackgroundColour() const { return background_colour_; }
  void SetBackgroundColour(int32_t colour) { background_colour_ = colour; }
  int32_t GetTextColour() const { return text_colour_; }
  void SetTextColour(int32_t colour) { text_colour_ = colour; }
  WidgetImage* GetImage() { return &image_; }
  int32_t GetIndent() const { return indent_; }
  void SetIndent(int32_t indent) { indent_ = indent; }

 private:
  void SetFlag(uint8_t flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }

  bool group_entry_ = false;
  WidgetText text_;
  Own<WidgetText> second_text_;
  int32_t value_ = 0;
  uint8_t flags_ = FLAG_ENABLED;
  int32_t background_colour_ = NO_COLOUR;
  int32_t text_colour_ = NO_COLOUR;
  WidgetImage image_;
  int32_t indent_ = 0;
};
