// Link records: one for each link (or a) element with a relation, each
// xml-stylesheet processing instruction, and each link found through its
// text; a record names the element and the relation its rel value gives.
// The document state keeps them (MarkupDocState::LinkRecords) to find its
// style sheets and icon; the window and the script bindings read them.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/url/resource/url_handle.h"

class MarkupDocState;
class MarkupNode;
class TextBuffer;

// Relation codes.
inline constexpr int32_t LINK_REL_ALTERNATE = 0;
inline constexpr int32_t LINK_REL_STYLESHEET = 1;
inline constexpr int32_t LINK_REL_START = 2;
inline constexpr int32_t LINK_REL_NEXT = 3;
inline constexpr int32_t LINK_REL_PREV = 4;
inline constexpr int32_t LINK_REL_CONTENTS = 5;
inline constexpr int32_t LINK_REL_INDEX = 6;
inline constexpr int32_t LINK_REL_GLOSSARY = 7;
inline constexpr int32_t LINK_REL_COPYRIGHT = 8;
inline constexpr int32_t LINK_REL_CHAPTER = 9;
inline constexpr int32_t LINK_REL_SECTION = 10;
inline constexpr int32_t LINK_REL_SUBSECTION = 11;
inline constexpr int32_t LINK_REL_APPENDIX = 12;
inline constexpr int32_t LINK_REL_HELP = 13;
inline constexpr int32_t LINK_REL_BOOKMARK = 14;
inline constexpr int32_t LINK_REL_ICON = 15;
inline constexpr int32_t LINK_REL_END = 16;
inline constexpr int32_t LINK_REL_FIRST = 17;
inline constexpr int32_t LINK_REL_LAST = 18;
inline constexpr int32_t LINK_REL_UP = 19;
inline constexpr int32_t LINK_REL_SEARCH = 20;
inline constexpr int32_t LINK_REL_AUTHOR = 21;
inline constexpr int32_t LINK_REL_MADE = 22;
inline constexpr int32_t LINK_REL_ALTERNATE_STYLESHEET = 23;
inline constexpr int32_t LINK_REL_NONE = 24;

// The alternate flag of an xml-stylesheet instruction (group 23), set by
// the XML builder.
inline constexpr int32_t ATTR_PRIVATE_ALTERNATE_STYLESHEET = 38;

// The relation of a rel value: its space-separated words looked up without
// regard to case; only the first 4095 characters count.
int32_t ParseLinkRelation(std::u16string_view text) noexcept;

class LinkRecord : public ListItem {
 public:
  static constexpr int32_t CHARGE = 24;

  // Charges the document budget.
  LinkRecord(MarkupNode* element, int32_t relation) noexcept;
  ~LinkRecord() override;

  // *out stays null when the node gives no record; STATUS_NO_MEMORY.
  static Status CreateFor(MarkupNode* node, Own<LinkRecord>* out) noexcept;

  MarkupNode* Element() const noexcept { return element_; }
  int32_t Relation() const noexcept { return relation_; }
  bool IsFor(const MarkupNode* element) const noexcept { return element_ == element; }
  // The element's attributes as text (null when absent); numbers and URLs
  // are written into buffer.
  const uni_char* GetRel(TextBuffer* buffer) const noexcept;
  const uni_char* GetType(TextBuffer* buffer) const noexcept;
  const uni_char* GetTitle(TextBuffer* buffer) const noexcept;
  // The href resolved against the state's base; null when out of memory,
  // empty without an href.
  Own<UrlHandle> GetUrl(const MarkupDocState* state) const noexcept;
  // The media types of the element's media list: none until style sheets
  // parse media lists.
  int32_t GetMediaTypes() const noexcept { return 0; }
  // A style sheet, or an alternate one with a title.
  static bool IsStyleSheet(const LinkRecord& record) noexcept;

 private:
  MarkupNode* element_;
  int32_t relation_;
};
