// The colour and font operations of the fonts-and-colours group.
#include <string_view>

#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/strings/uni_string.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_number_text.h"
#include "core/prefs/pref_tables.h"

namespace {

constexpr int32_t FONT_SIZE_MAX = 10000;
constexpr int32_t FONT_WEIGHT_MIN = 1;
constexpr int32_t FONT_WEIGHT_MAX = 9;

// One comma-separated field with the white space around it dropped.
struct Field {
  // Points into the parsed text and has no terminator of its own, so it is valid only as long as
  // that text is.
  const uni_char* start;
  int length;
};

// Takes one field and moves the cursor past its comma: from " Arial , 12" it answers "Arial" and
// leaves the cursor at " 12". At the end of the text the cursor stays on the terminator, so
// further calls answer empty fields, which is how missing fields come to keep their defaults.
Field TakeField(const uni_char** cursor) noexcept {
  const uni_char* p = *cursor;
  while (IsBlank(*p)) ++p;
  const uni_char* start = p;
  while (*p && *p != u',') ++p;
  const uni_char* end = p;
  while (end > start && IsBlank(end[-1])) --end;
  *cursor = *p ? p + 1 : p;
  return {start, static_cast<int>(end - start)};
}

bool ParseField(Field field, int32_t low, int32_t high, int32_t* out) noexcept {
  if (field.length == 0) return true;  // an empty field keeps the default
  int32_t value = 0;
  // The range is checked before the result is stored, so a refused field leaves *out unchanged.
  if (!ParseUnsignedDecimal(std::u16string_view(field.start, static_cast<size_t>(field.length)), &value) ||
      value < low || value > high) {
    return false;
  }
  *out = value;
  return true;
}

// A font record "face,size,weight,italic,small caps"; missing fields keep
// the defaults. The face is answered as a span of the text.
bool ParseFontRecord(const uni_char* text, FontSetting* out, Field* face) noexcept {
  *out = FontSetting();
  const uni_char* cursor = text ? text : u"";
  *face = TakeField(&cursor);
  // GetFont relies on this limit when it copies the face into a buffer of FACE_NAME_MAX + 1
  // characters.
  if (face->length > FontColorPrefGroup::FACE_NAME_MAX) return false;
  for (int i = 0; i < face->length; ++i) {
    if (face->start[i] == u'"') return false;
  }
  // ParseField writes integers, so the two flags are read into these and converted later; zero
  // makes an empty field mean off.
  int32_t italic = 0;
  int32_t small_caps = 0;
  // The && chain fixes the order: each TakeField call consumes the next field, so reordering the
  // operands would change the record format.
  bool ok = ParseField(TakeField(&cursor), 1, FONT_SIZE_MAX, &out->size) &&
            ParseField(TakeField(&cursor), FONT_WEIGHT_MIN, FONT_WEIGHT_MAX, &out->weight) &&
            ParseField(TakeField(&cursor), 0, 1, &italic) && ParseField(TakeField(&cursor), 0, 1, &small_caps);
  // Text left after the fifth field is refused, as in "Arial,12,4,0,0,x".
  if (!ok || *cursor) return false;
  out->italic = italic != 0;
  out->small_caps = small_caps != 0;
  return true;
}

}  // namespace

int32_t FontColorPrefGroup::GetColor(int32_t id, const uni_char* host, bool* overridden) const {
  // The id is checked against the row count before the table is indexed. A bad id or a row without
  // a key reads as 0 and not overridden.
  if (id < 0 || id >= IntCount() || !Table().ints[id].key) {
    if (overridden) *overridden = false;
    return 0;
  }
  return GetInt(id, host, overridden);
}

Status FontColorPrefGroup::SetColor(int32_t id, int32_t color) {
  if (id < 0 || id >= IntCount() || !Table().ints[id].key) return STATUS_OUT_OF_RANGE;
  return WriteInt(id, color);
}

// Rewrites a font record in its full form before it is stored: " Arial , 12" becomes
// "Arial,12,4,0,0". Rows from FONT_COUNT on are not font records and pass unchanged.
Status FontColorPrefGroup::CheckString(int32_t index, UniString* value) const {
  if (index < 0 || index >= FONT_COUNT) return STATUS_OK;
  FontSetting font;
  Field face{};
  if (!ParseFontRecord(value->CStr(), &font, &face)) return STATUS_BAD_FORMAT;
  UniString canonical;
  // face still points into *value, so the new text is built apart and replaces the old one only at
  // the end.
  Status status = canonical.Set(face.start, face.length);
  if (status.IsError()) return status;
  status = canonical.AppendFormat(u",%d,%d,%d,%d", font.size, font.weight, font.italic ? 1 : 0,
                        font.small_caps ? 1 : 0);
  if (status.IsError()) return status;
  *value = static_cast<UniString&&>(canonical);
  return STATUS_OK;
}

Status FontColorPrefGroup::GetFont(int32_t index, FontSetting* out) const noexcept {
  if (index < 0 || index >= FONT_COUNT) return STATUS_OUT_OF_RANGE;
  Field face{};
  const uni_char* text = StringValue(index);
  // A failed parse may have filled some of the fields already, hence the full reset below.
  if (!ParseFontRecord(text, out, &face)) {
    // Only checked text is stored; a default record all the same.
    *out = FontSetting();
    face = Field{};
  }
  const FontFaceDatabase* database = FontSetting::FaceDatabase();
  // The name needs a terminated copy because the face is only a span of the record. Without a face
  // name or a database, the face stays NO_FACE; a name the database does not know gives 0, the
  // same number.
  if (face.length > 0 && database) {
    uni_char name[FACE_NAME_MAX + 1];
    UniStrNCopy(name, face.start, static_cast<size_t>(face.length));
    name[face.length] = 0;
    out->face = database->GetFaceNumber(name);
  }
  // Nothing stored yet reads as the default.
  out->changed = *text && UniStrCompare8(text, DefaultString(index)) != 0;
  return STATUS_OK;
}

Status FontColorPrefGroup::GetFontFaceName(int32_t index, UniString* out) const {
  if (index < 0 || index >= FONT_COUNT) return STATUS_OUT_OF_RANGE;
  FontSetting font;
  Field face{};
  // A record that does not parse reads as an empty name, not as an error.
  if (!ParseFontRecord(StringValue(index), &font, &face)) return out->Set(u"");
  return face.length ? out->Set(face.start, face.length) : out->Set(u"");
}

PreferredFontSink::~PreferredFontSink() = default;

namespace {

// Far beyond the last Unicode block.
constexpr int32_t BLOCK_MAX = 100000;

bool ParseBlock(const char* key, int32_t* block) noexcept {
  int32_t value = 0;
  if (!ParseUnsignedDecimal(std::string_view(key), &value) || value > BLOCK_MAX) return false;
  *block = value;
  return true;
}

}  // namespace

// Passes the per-block faces of the settings file to the sink, proportional ones first. Keys are
// block numbers from 0 to BLOCK_MAX and values are face names.
void FontColorPrefGroup::ReadPreferredFonts(PreferredFontSink* sink) const {
  if (!File() || !sink) return;
  static constexpr struct {
    const char* section;
    bool monospaced;
  } SECTIONS[] = {{"Preferred fonts", false}, {"Preferred fonts monospace", true}};
  for (const auto& part : SECTIONS) {
    IniSection section;
    Status status = File()->ReadSection(part.section, &section);
    // An absent section is normal and is skipped; other read errors raise.
    if (status == STATUS_MISSING) continue;
    RaiseIfError(status);
    UniString face;
    for (int32_t i = 0; i < section.EntryCount(); ++i) {
      const IniEntry* entry = section.Entry(i);
      int32_t block = 0;
      if (!ParseBlock(entry->key.CStr(), &block)) continue;
      face.SetFromUtf8OrRaise(entry->value.CStr());
      face.Strip();
      if (face.IsEmpty()) continue;
      // Only lack of memory stops the reading. If the sink refuses a face for another reason, the
      // next entry is still tried.
      if (sink->SetPreferredFaceFromSettings(block, part.monospaced, face.CStr()) == STATUS_NO_MEMORY) {
        RaiseNoMemory();
      }
    }
  }
}
