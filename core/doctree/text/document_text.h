// The small text functions the tree builder and the element node share to
// read attribute values and text the way real pages are written: keywords,
// legacy numbers and colours, white space, font-face lists, character
// references and inline element types. All work on 16-bit text and keep no
// state; white space is the white-space classes of UniCharClass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

// The keyword's code, without regard to case; 0 when none matches.
int32_t LookupAttributeKeyword(std::u16string_view text) noexcept;

inline constexpr int32_t LOOP_INFINITE = 2147483647;
// LOOP_INFINITE for an empty text or "INFINITE"; else the value of the
// leading decimal number (0 without one), clamped to 32 bits.
int32_t ParseLoopCount(std::u16string_view text) noexcept;
// True, with the value clamped to 32 bits, when the whole text (1 to 19
// characters) is a decimal number with an optional sign.
bool ParseDecimalAttribute(std::u16string_view text, int32_t* value) noexcept;
// The value of the first count characters as hexadecimal digits; another
// character is -1 with strict, else a zero digit.
int32_t ParseHexNumber(const uni_char* text, int32_t count, bool strict) noexcept;
// A colour as 0x00BBGGRR, or -1: "#abc" and "abc" forms, legacy short and
// padded forms, keywords with names (and no number sign).
int32_t ParseColorValue(std::u16string_view text, bool short_form, bool names, bool strict) noexcept;

// Asked for the font numbers of face names.
class FontFaceLookup {
 public:
  virtual ~FontFaceLookup();
  // -1 for a face it does not know.
  virtual int32_t GetFontNumber(std::u16string_view face) = 0;
  virtual bool IsUsable(int32_t font_number) = 0;
  // Never negative: a face it does not know gets the number after its last
  // face (the face count + 1), which all unknown names share.
  virtual int32_t GetFontNumberByName(std::u16string_view face) = 0;
};
// Null uninstalls. Core thread only.
void SetFontFaceLookup(FontFaceLookup* lookup) noexcept;
// The font number of the first name of a comma-separated list that the
// installed lookup knows and can use; -1 otherwise and without a lookup.
// Only the list's first MAX_FACE_LIST characters are looked through.
inline constexpr size_t MAX_FACE_LIST = 4095;
int32_t FirstKnownFontFace(std::u16string_view list) noexcept;
// The installed lookup's number of the face name, at most 32767; 1 (as for
// a registry without faces) when none is installed.
int32_t FontNumberByName(std::u16string_view face) noexcept;

// Every character a space, below 32 or a control character (true when
// empty).
bool IsBlankText(std::u16string_view text) noexcept;
// Each white-space run written as one character (the run's first with keep,
// else a space) into destination, which holds text.size() + 1; terminated;
// answers the length.
int32_t CollapseWhiteSpace(std::u16string_view text, uni_char* destination, bool keep) noexcept;
// Leading white space dropped, runs made one space, a trailing space dropped.
void CollapseWhiteSpaceInPlace(uni_char* text) noexcept;
void RemoveTabs(uni_char* text) noexcept;
// Ends trimmed of white space, line feeds inside removed, carriage returns
// and tabs inside made spaces; the result starts the buffer (which holds
// *length + 1) and is terminated.
void NormalizeAttributeText(uni_char* text, int32_t* length) noexcept;
// A terminated copy, with collapse trimmed and its runs made one space;
// null when out of memory.
Own<uni_char[]> DupCollapsedText(std::u16string_view text, bool collapse);

struct CharacterReferenceFlags {
  // Only the references of <, >, & and " decode without a semicolon.
  bool strict_latin1 = false;
  // A reference to the tab character stays as written.
  bool keep_tab = false;
  bool no_break_space_as_space = false;
};
// Decodes the references of text[0, count) in place and answers the new
// length. Nothing past count is read or written; a shorter result is
// terminated.
int32_t DecodeCharacterReferences(uni_char* text, int32_t count, CharacterReferenceFlags flags = {}) noexcept;
// The same over a terminated text.
int32_t DecodeCharacterReferencesZ(uni_char* text, CharacterReferenceFlags flags = {}) noexcept;

inline constexpr Status ATTRIBUTE_REFERENCES_DECODED{3};
inline constexpr Status ATTRIBUTE_REFERENCES_NONE{2};
// With a '&' in the value, a decoded copy (no flags) in *decoded and its
// length: ATTRIBUTE_REFERENCES_DECODED; ATTRIBUTE_REFERENCES_NONE for an
// empty value or one without '&'; STATUS_NO_MEMORY.
Status DecodeAttributeReferences(std::u16string_view value, Own<uni_char[]>* decoded, int32_t* decoded_length);

// The character of a named reference (with case), 0 when unknown.
uni_char LookupEntity(std::u16string_view name) noexcept;

// The types the tree builder treats as inline: the text-like node types,
// an unknown element and the inline HTML elements; noscript only where
// scripts run.
bool IsInlineElementType(int32_t element_type, bool scripts_run) noexcept;

char HexDigitHighUpper(uint8_t byte) noexcept;
char HexDigitLowUpper(uint8_t byte) noexcept;
bool IsHexDigit(uni_char c) noexcept;
