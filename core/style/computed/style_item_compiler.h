// The style item compiler: turns the winning declarations of one element
// into the element's interned StyleItem array and says what the change
// means for layout. It also carries the few effects of CSS that reach
// outside the style (scrollbar colours of a quirks-mode body, the WML input
// attributes, link URLs, the cursor flag), which it hands to the host.
//
// What lies above the style code (the cascade's matching, the layout box,
// the font registry, the platform's default font, the document state's
// records) is reached through StyleCompilerHost, installed at start-up.
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"
#include "core/style/computed/style_item.h"
#include "core/style/sheets/style_winner_record.h"
#include "core/url/resource/url_handle.h"

class MarkupDocState;
class MarkupNode;
class StyleDecl;

// Property ids made only from presentational attributes.
inline constexpr int32_t STYLE_PROPERTY_FONT_ELEMENT_COLOR = 208;
inline constexpr int32_t STYLE_PROPERTY_TABLE_RULES = 209;
inline constexpr int32_t STYLE_PROPERTY_SCRIPT_FAMILY = 210;
inline constexpr int32_t STYLE_PROPERTY_SELECTION_COLOR = 211;
inline constexpr int32_t STYLE_PROPERTY_SELECTION_BACKGROUND = 212;

// Change flags of UpdateStyleProperties and ClassifyStyleItemChange.
inline constexpr uint32_t STYLE_CHANGE_REPAINT = 0x1;
inline constexpr uint32_t STYLE_CHANGE_LAYOUT = 0x2;
inline constexpr uint32_t STYLE_CHANGE_NEW_BOX = 0x4;
inline constexpr uint32_t STYLE_CHANGE_BORDER_LAYOUT = 0x8;
inline constexpr uint32_t STYLE_CHANGE_MEASURE_TEXT = 0x40;
// Only while classifying: the element became visible or hidden, a border's
// look or a border width changed.
inline constexpr uint32_t STYLE_CHANGE_SHOWN = 0x10;
inline constexpr uint32_t STYLE_CHANGE_HIDDEN = 0x20;
inline constexpr uint32_t STYLE_CHANGE_BORDER_LOOK = 0x80;
inline constexpr uint32_t STYLE_CHANGE_BORDER_WIDTH = 0x100;

// Pseudo-element request bits.
inline constexpr uint32_t STYLE_PSEUDO_FIRST_LINE = 16;
inline constexpr uint32_t STYLE_PSEUDO_FIRST_LETTER = 32;
inline constexpr uint32_t STYLE_PSEUDO_AFTER = 64;
inline constexpr uint32_t STYLE_PSEUDO_BEFORE = 128;

enum StyleScrollbarPart : int32_t {
  STYLE_SCROLLBAR_BASE = 0,
  STYLE_SCROLLBAR_FACE,
  STYLE_SCROLLBAR_ARROW,
  STYLE_SCROLLBAR_TRACK,
  STYLE_SCROLLBAR_SHADOW,
  STYLE_SCROLLBAR_3D_LIGHT,
  STYLE_SCROLLBAR_HIGHLIGHT,
  STYLE_SCROLLBAR_DARK_SHADOW,
  STYLE_SCROLLBAR_PART_COUNT,
};

// The platform's default font as the system-font keywords read it; the
// compiler prepares it with size 10, weight 4, upright, no small capitals.
struct StyleSystemFont {
  int32_t pixel_size = 10;
  int32_t weight = 4;
  bool italic = false;
  bool small_caps = false;
  // Not owned; null when the font names no face.
  const uni_char* face_name = nullptr;
};

class StyleCompilerHost {
 public:
  virtual ~StyleCompilerHost();

  // Fills the winners of the element for the media type and pseudo-element
  // request; dependency bits are or-ed into *dependencies.
  virtual void CollectMatchedDeclarations(MarkupDocState* state, MarkupNode* element,
                                          StyleWinnerRecord* winners, int32_t media_type,
                                          uint32_t pseudo, uint32_t* dependencies) = 0;

  // Whether the container of the element's layout box lays out
  // shrink-to-fit: 1 or 0; -1 when the element has no box or the box no
  // container.
  virtual int32_t ContainerShrinkToFit(const MarkupNode* element);
  // The element's box is a table object other than a caption.
  virtual bool IsTableObjectBox(const MarkupNode* element);
  // The element got visible, or was removed from view.
  virtual void ShowSubtree(MarkupNode* element);
  virtual void WillBeRemoved(MarkupNode* element);

  // The platform's default font for a system-font keyword; false when it
  // has none.
  virtual bool GetDefaultFont(int32_t keyword, StyleSystemFont* font);
  // The font registry: the number of a generic family by its keyword name
  // (never negative), of a face by name (-1 unknown), whether a face can be
  // used, and the pixel size of an absolute-size keyword index 0 to 6.
  virtual int32_t GetFontNumberByName(const uni_char* name);
  virtual int32_t GetFontNumber(const uni_char* name);
  virtual bool IsFaceAvailable(int32_t face);
  virtual int32_t GetSizeForKeyword(int32_t index);

  // The document state's records.
  virtual void SetScrollbarColor(MarkupDocState* state, int32_t part, uint32_t color);
  // The WML EMPTYOK attribute; FORMAT takes an owned copy (CoreAlloc) and
  // answers false when it could not be stored (the copy is then freed).
  virtual void SetWmlEmptyOk(MarkupNode* element, bool empty_ok);
  virtual bool SetWmlFormat(MarkupNode* element, uni_char* owned_format);
  virtual void EnsureWmlInputState(MarkupDocState* state);
  // A non-empty -n-link URL becomes the document's current link.
  virtual void SetCurrentLink(MarkupDocState* state, const UrlHandle& url);
  // -n-link-source: the element's resolved-URL attribute becomes the
  // pending next link (next) or the current link.
  virtual void ApplyLinkSource(MarkupDocState* state, MarkupNode* element, bool next);
};

// Not owned; null uninstalls.
void SetStyleCompilerHost(StyleCompilerHost* host) noexcept;
StyleCompilerHost* GetStyleCompilerHost() noexcept;

// The compiled items of the element from the winning declarations, interned
// and stored on the element; the change flags when classify is set and the
// items changed, else 0.
uint32_t UpdateStyleProperties(MarkupNode* element, MarkupDocState* state, int32_t media_type,
                               uint32_t pseudo, bool classify) noexcept;

// The change flags of one item type, from its new and old item (either may
// be null).
uint32_t ClassifyStyleItemChange(const MarkupNode* element, const StyleItem* new_item,
                                 const StyleItem* old_item) noexcept;

// A declaration's value as the compiler reads it.
struct StyleDeclValue {
  int32_t kind = -1;  // -1: no declaration
  int32_t code = 0;   // keyword of kind 0
  int32_t value = 0;  // integer or colour of kinds 2 and 8
  float number = 0;   // first number of kinds 4, 5, 7
  uint32_t unit = 0;  // item unit of the first number
};
StyleDeclValue ReadDeclValue(const StyleDecl* decl) noexcept;

// One slot of a length group.
struct StyleLengthSlot {
  const StyleDecl* decl = nullptr;
  int64_t value = 0;
  uint32_t unit = 0;
  bool hundredths = false;
  bool keyword = false;
  // A margin that counts as a quirks-mode element default.
  bool quirk_default = false;
};

// Encodes a group of 2 or 4 slots into items appended at buffer[*count]
// (the buffer holds STYLE_ITEM_BUFFER_SLOTS items); direct packs the values
// already in the slots.
void EncodeLengthGroup(const MarkupNode* element, int32_t group, int32_t count,
                       StyleLengthSlot* slots, bool direct, StyleItem* buffer,
                       int32_t* item_count) noexcept;

uint32_t EncodeColorWord(const StyleDecl* decl) noexcept;
uint32_t EncodeBorderStyle(const StyleDecl* decl) noexcept;
uint32_t EncodeCursor(int32_t keyword) noexcept;
uint32_t EncodeItemUnit(int32_t declaration_unit) noexcept;
uint32_t EncodePageBreak(int32_t keyword, uint32_t not_given) noexcept;
// Puts one page property's value into the type-60 value.
void EncodePageField(int32_t property, const StyleDecl* decl, uint32_t* page_value) noexcept;
// The type-11 value.
uint32_t EncodeZIndex(const StyleDecl* decl) noexcept;
// The URL of a -n-link declaration's string against the base URL; empty for
// another kind, without the URL service or when memory runs out.
void ResolveLinkUrl(UrlHandle* out, const StyleDecl* decl, const MarkupNode* element,
                    const UrlHandle& base) noexcept;

// The graphics properties, in the order their type-70 items take.
inline constexpr int32_t STYLE_GRAPHIC_PROPERTY_COUNT = 49;
extern const int32_t STYLE_GRAPHIC_PROPERTIES[STYLE_GRAPHIC_PROPERTY_COUNT];
