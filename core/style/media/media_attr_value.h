// MediaAttrValue: what an element's "media" attribute holds once parsed, the
// media query list with the text as written. CssParseMediaAttribute is the
// document environment's answer when building an element asks for one.
// Core thread only.
#pragma once

#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/doctree/attributes/attr_value_object.h"
#include "core/style/media/media_query_list.h"

class MediaAttrValue : public AttrValueObject {
 public:
  // A holder of the list with no text; null when out of memory (the list
  // is then deleted).
  static Own<MediaAttrValue> CreateFromList(Own<MediaQueryList> list) noexcept;
  ~MediaAttrValue() override;

  MediaQueryList* List() const noexcept { return list_.get(); }
  // Null until the holder was made from text.
  const uni_char* Text() const noexcept { return text_.get(); }

  // The holder has no type number of its own: a kind-13 value of a media
  // attribute is always one of these.
  Status Copy(Own<AttrValueObject>* out) const noexcept override;
  // The text as written when there is some, else the list serialized.
  Status AppendText(TextBuffer* buffer) const noexcept override;
  bool Adopt(MarkupDocument*) noexcept override { return true; }

 private:
  friend Status CssParseMediaAttribute(std::u16string_view text, bool html,
                                       Own<AttrValueObject>* out) noexcept;
  explicit MediaAttrValue(Own<MediaQueryList> list) noexcept : list_(std::move(list)) {}
  Status SetText(std::u16string_view text) noexcept;

  Own<MediaQueryList> list_;
  Own<uni_char[]> text_;
};

// The list of a media attribute's text, read per part in an HTML document
// (each comma-separated medium on its own). Only STATUS_NO_MEMORY fails; a
// list that does not parse as a whole (outside HTML) leaves *out null, so
// the attribute stays text.
[[nodiscard]] Status CssParseMediaAttribute(std::u16string_view text, bool html,
                                            Own<AttrValueObject>* out) noexcept;

// The media list an element's media attribute holds, or null.
const MediaQueryList* GetElementMediaList(const AttrValueObject* media_value) noexcept;
