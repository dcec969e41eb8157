/*
 * Translates between skin text and element properties: it joins a name, size, position and state
 * flags into one key, and maps a type word to its element type. Both work from small tables, where
 * the order of the state table is part of the key format.
 */
#include "core/widgets/skin/skin_element_type.h"

#include "core/base/strings/byte_string.h"
#include "core/base/strings/cstring8.h"

const char* const SKIN_IMAGE_KEYS[SKIN_IMAGE_COUNT] = {
    "Tile Center",    "Tile Left",      "Tile Top",           "Tile Right",        "Tile Bottom",
    "Corner Topleft", "Corner Topright", "Corner Bottomright", "Corner Bottomleft",
};

Status BuildSkinKeyName(const char* name, int32_t position, int32_t size, uint8_t flags, ByteString* out) {
  static const char* const POSITIONS[] = {"", ".left", ".top", ".right", ".bottom"};
  struct Suffix {
    uint8_t flag;
    const char* text;
  };
  // Suffixes follow this table's order, not that of the flag bits, so reordering it changes the
  // keys. "Button", large, top, hovered and pressed gives "Button.large.top.pressed.hover".
  static const Suffix STATES[] = {
      {SKIN_STATE_PRESSED, ".pressed"}, {SKIN_STATE_SELECTED, ".selected"}, {SKIN_STATE_OPEN, ".open"},
      {SKIN_STATE_HOVER, ".hover"},     {SKIN_STATE_ATTENTION, ".attention"}, {SKIN_STATE_DISABLED, ".disabled"},
      {SKIN_STATE_FOCUSED, ".focused"}, {SKIN_STATE_MINI, ".mini"},
  };
  RETURN_IF_ERROR(out->Set(name ? name : ""));
  if (size == SKIN_SIZE_LARGE) RETURN_IF_ERROR(out->Append(".large"));
  // The bounds keep the table read inside POSITIONS; position 0 or one out of range adds nothing.
  if (position > 0 && position <= SKIN_POSITION_BOTTOM) RETURN_IF_ERROR(out->Append(POSITIONS[position]));
  for (const Suffix& suffix : STATES) {
    if (flags & suffix.flag) RETURN_IF_ERROR(out->Append(suffix.text));
  }
  return STATUS_OK;
}

SkinElementType SkinElementTypeFromText(const char* text) noexcept {
  struct Kind {
    const char* text;
    SkinElementType type;
  };
  static const Kind KINDS[] = {
      {"Box", SKIN_ELEMENT_BOX},
      {"BoxTile", SKIN_ELEMENT_BOX_TILE},
      {"BoxTileVertical", SKIN_ELEMENT_BOX_TILE_VERTICAL},
      {"BoxTileHorizontal", SKIN_ELEMENT_BOX_TILE_HORIZONTAL},
      {"BoxStretch", SKIN_ELEMENT_BOX_STRETCH},
  };
  if (text == nullptr) return SKIN_ELEMENT_IMAGE;
  for (const Kind& kind : KINDS) {
    // The whole text is compared, ignoring case, so "boxtile" does not stop at "Box". Null and
    // unknown words count as a plain image.
    if (StrCompareNoCase(text, kind.text) == 0) return kind.type;
  }
  return SKIN_ELEMENT_IMAGE;
}
