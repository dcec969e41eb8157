#include "core/widgets/skin/skin_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/strings/cstring8.h"
#include "core/port/port_bitmap.h"
#include "core/widgets/skin/skin_color.h"
#include "core/widgets/skin/skin_image_decoder.h"
#include "core/widgets/skin/skin_image_scaler.h"

namespace {

// The element table's hash: the name's length, the upper-case byte at its
// middle, the position and the size.
class SkinPartKeyFunctions : public HashFunctions {
 public:
  uint32_t Hash(const void* key) const override {
    const SkinPartKey* k = static_cast<const SkinPartKey*>(key);
    const size_t length = std::strlen(k->name);
    const uint32_t middle = length ? static_cast<uint8_t>(AsciiToUpper(k->name[length / 2])) : 0;
    return static_cast<uint32_t>(length) + middle + static_cast<uint32_t>(k->position) +
           static_cast<uint32_t>(k->size);
  }
  bool KeysEqual(const void* first, const void* second) const override {
    const SkinPartKey* a = static_cast<const SkinPartKey*>(first);
    const SkinPartKey* b = static_cast<const SkinPartKey*>(second);
    return a->position == b->position && a->size == b->size && std::strcmp(a->name, b->name) == 0;
  }
};

class ImageKeyFunctions : public HashFunctions {
 public:
  uint32_t Hash(const void* key) const override { return HashStringDjb2(static_cast<const char*>(key), true); }
  bool KeysEqual(const void* first, const void* second) const override {
    return std::strcmp(static_cast<const char*>(first), static_cast<const char*>(second)) == 0;
  }
};

const SkinPartKeyFunctions PART_KEYS;
const ImageKeyFunctions IMAGE_KEYS;

// A number field of a compact entry; false leaves the value as it was.
bool ReadNumberField(const char* field, int32_t* value) {
  if (field[0] == '\0') return false;
  if (field[0] == '#') {
    // The number sign and three hexadecimal pairs; what follows is not read.
    char colour[8] = {};
    if (std::strlen(field) >= 7) std::memcpy(colour, field, 7);
    *value = ParseSkinColor(colour, 0);
    return true;
  }
  *value = static_cast<int32_t>(std::strtol(field, nullptr, 10));
  return true;
}

// Splits text in place at commas outside double quotes, dropping blanks at
// each field's ends; answers the field count (at most max_fields).
int SplitFields(char* text, char** fields, int max_fields) {
  int count = 0;
  char* p = text;
  while (count < max_fields) {
    while (*p == ' ' || *p == '\t') ++p;
    char* start = p;
    bool quoted = false;
    while (*p && (quoted || *p != ',')) {
      if (*p == '"') quoted = !quoted;
      ++p;
    }
    const bool more = *p == ',';
    char* end = p;
    while (end > start && (end[-1] == ' ' || end[-1] == '\t')) --end;
    *end = '\0';
    fields[count++] = start;
    if (!more) break;
    ++p;
  }
  return count;
}

}  // namespace

bool SkinReadChain::Holds(const char* other) const noexcept {
  for (const SkinReadChain* link = this; link; link = link->outer) {
    if (StrCompareNoCase(link->name, other) == 0) return true;
  }
  return false;
}

SkinFile::ImageEntry::~ImageEntry() { delete bitmap; }

SkinFile::SkinFile(SkinImageDecoder* decoder, PortUiDefaults* ui) noexcept
    : decoder_(decoder), ui_(ui), part_table_(&PART_KEYS), image_table_(&IMAGE_KEYS) {}

SkinFile::~SkinFile() { Flush(); }

Status SkinFile::Open(Own<SkinStorage> storage) {
  storage_ = std::move(storage);
  if (storage_ == nullptr) return STATUS_ERROR;
  ByteString bytes;
  int32_t length = 0;
  const Status read = storage_->ReadWhole(SKIN_INI_NAME, &bytes, &length);
  if (read == STATUS_NO_MEMORY) return read;
  if (read.IsError()) return STATUS_ERROR;
  const Status loaded = ini_.LoadLayer(IniFile::LAYER_USER, bytes.CStr(), length);
  if (loaded == STATUS_NO_MEMORY) return loaded;
  if (loaded.IsError()) return STATUS_ERROR;
  const char* native = ini_.GetValue("Options", "Native Skin");
  if (native != nullptr) {
    for (const char* refused : {"Mac", "Qt", "Windows"}) {
      if (StrCompareNoCase(native, refused) == 0) return STATUS_ERROR;
    }
    if (ini_.ReadInt("Options", "Native Skin", 0) != 0) return STATUS_ERROR;
  }
  return STATUS_OK;
}

SkinPart* SkinFile::GetPart(const char* name, int32_t position, int32_t size) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  const SkinPartKey key{name, position, size};
  SkinPart* found = nullptr;
  if (part_table_.GetData(&key, &found).IsOk()) return found->IsLoaded() ? found : nullptr;
  Own<SkinPart> part = MakeOwn<SkinPart>(this, position, size);
  if (part == nullptr) return nullptr;
  if (part->Load(name) == STATUS_NO_MEMORY) return nullptr;
  SkinPart* raw = part.get();
  if (part_table_.Add(&raw->GetKey(), raw).IsError()) return nullptr;
  if (parts_.Add(std::move(part)).IsError()) return nullptr;  // the part leaves the table as it dies
  return raw->IsLoaded() ? raw : nullptr;
}

bool SkinFile::HasVariant(const char* key_name) const noexcept {
  return ini_.HasSection(key_name) || ini_.HasKey("Images", key_name) || ini_.HasKey("Boxes", key_name);
}

Status SkinFile::ReadVariant(SkinPartState* state, const char* key_name, const SkinReadChain* chain, int32_t depth,
                             int32_t* budget) {
  if (ini_.HasSection(key_name)) return ReadSection(state, key_name, nullptr, chain, depth, budget);
  if (ini_.HasKey("Images", key_name)) {
    state->kind = SKIN_ELEMENT_IMAGE;
  } else if (ini_.HasKey("Boxes", key_name)) {
    state->kind = SKIN_ELEMENT_BOX;
  } else {
    return STATUS_ERROR;
  }
  return ReadImageEntry(state, key_name);
}

Status SkinFile::ReadSection(SkinPartState* state, const char* section, const SkinReadChain* clones,
                             const SkinReadChain* chain, int32_t depth, int32_t* budget) {
  const SkinReadChain here{section, clones};
  int32_t clone_depth = 0;
  for (const SkinReadChain* link = clones; link; link = link->outer) ++clone_depth;
  const char* clone = ini_.GetValue(section, "Clone");
  // A clone already being read (a cycle) is not followed again.
  if (clone != nullptr && clone[0] != '\0' && ini_.HasSection(clone) && !here.Holds(clone) &&
      clone_depth < MAX_CLONE_DEPTH) {
    RETURN_IF_ERROR(ReadSection(state, clone, &here, chain, depth, budget));
  }
  if (const char* type = ini_.GetValue(section, "Type")) state->kind = SkinElementTypeFromText(type);
  struct IntKey {
    const char* key;
    int32_t* field;
  };
  const IntKey ints[] = {
      {"Width", &state->width},
      {"Height", &state->height},
      {"MinWidth", &state->min_width},
      {"MinHeight", &state->min_height},
      {"Margin Left", &state->margin[0]},
      {"Margin Top", &state->margin[1]},
      {"Margin Right", &state->margin[2]},
      {"Margin Bottom", &state->margin[3]},
      {"Padding Left", &state->padding[0]},
      {"Padding Top", &state->padding[1]},
      {"Padding Right", &state->padding[2]},
      {"Padding Bottom", &state->padding[3]},
      {"Spacing", &state->spacing},
      {"Text Bold", &state->text_bold},
      {"Text Underline", &state->text_underline},
      {"Text Zoom", &state->text_zoom},
      {"Button Text Padding", &state->button_text_padding},
      {"Blend", &state->blend},
  };
  for (const IntKey& entry : ints) *entry.field = ini_.ReadInt(section, entry.key, *entry.field);
  state->color = ReadColor(section, "Color", state->color);
  state->text_color = ReadColor(section, "Text Color", state->text_color);
  state->border = ini_.ReadInt(section, "Border", state->border);
  state->border_color = ReadColor(section, "Border Color", state->border_color);
  state->stretch_border = static_cast<uint8_t>(ini_.ReadInt(section, "StretchBorder", state->stretch_border));
  const bool scalable = ini_.ReadInt(section, "Scalable", 0) != 0;
  for (int i = 0; i < SKIN_IMAGE_COUNT; ++i) {
    // An image inherited through "Clone" stays when this one is missing.
    if (PortBitmap* image = LoadImage(ini_.GetValue(section, SKIN_IMAGE_KEYS[i]), scalable, state->state_flags)) {
      state->images[i] = image;
    }
  }
  return ReadChildren(state, section, chain, depth, budget);
}

Status SkinFile::ReadChildren(SkinPartState* state, const char* section, const SkinReadChain* chain, int32_t depth,
                              int32_t* budget) {
  const SkinReadChain link{section, chain};
  for (int n = 0;; ++n) {
    char key[24];
    std::snprintf(key, sizeof(key), "Child%d", n);
    const char* child_name = ini_.GetValue(section, key);
    if (child_name == nullptr) return STATUS_OK;
    // A child naming an element being read would nest without end.
    if (link.Holds(child_name) || depth >= MAX_CHILD_DEPTH || *budget <= 0 || !HasVariant(child_name)) {
      return STATUS_OK;
    }
    --*budget;
    Own<SkinPartState> child = MakeOwn<SkinPartState>();
    if (child == nullptr) return STATUS_NO_MEMORY;
    child->SetDefaults(nullptr);
    const Status read = ReadVariant(child.get(), child_name, &link, depth + 1, budget);
    if (read == STATUS_NO_MEMORY) return read;
    if (read.IsError()) return STATUS_OK;
    RETURN_IF_ERROR(state->children.Add(std::move(child)));
  }
}

Status SkinFile::ReadImageEntry(SkinPartState* state, const char* key_name) {
  const char* value = ini_.GetValue("Boxes", key_name);
  if (value == nullptr) value = ini_.GetValue("Images", key_name);
  if (value == nullptr) return STATUS_ERROR;
  ByteString text;
  RETURN_IF_ERROR(text.Set(value));
  if (text.Data() == nullptr) return STATUS_OK;
  char* fields[11] = {};
  const int count = SplitFields(text.Data(), fields, 11);
  int32_t* const numbers[] = {nullptr,           nullptr,           &state->margin[0],  &state->margin[1],
                              &state->margin[2], &state->margin[3], &state->padding[0], &state->padding[1],
                              &state->padding[2], &state->padding[3]};
  for (int i = 2; i < count && i < 10; ++i) ReadNumberField(fields[i], numbers[i]);
  int32_t scalable = 1;
  if (count > 10) ReadNumberField(fields[10], &scalable);
  char* file_name = fields[0];
  const size_t length = std::strlen(file_name);
  if (length >= 2 && file_name[0] == '"' && file_name[length - 1] == '"') {
    file_name[length - 1] = '\0';
    ++file_name;
  }
  if (PortBitmap* image = LoadImage(file_name, scalable != 0, state->state_flags)) {
    state->images[SKIN_IMAGE_CENTER] = image;
    state->width = image->GetWidth();
    state->height = image->GetHeight();
  }
  return STATUS_OK;
}

PortBitmap* SkinFile::LoadImage(const char* file_name, bool scalable, uint8_t flags) {
  // Only plain names: a skin never reads outside its own folder or archive.
  if (!IsPlainSkinFileName(file_name)) return nullptr;
  const bool mini = (flags & SKIN_STATE_MINI) != 0;
  // A file shared by a scalable and a fixed element is kept once each way,
  // so the fixed one never shows the scaled copy.
  const int32_t percent = mini ? scale_ * 80 / 100 : scale_;
  const bool scaled = scalable && percent != 100;
  ByteString key;
  if (key.SetConcat(file_name, mini ? ".mini" : "", scaled ? "\x01scaled" : "").IsError()) return nullptr;
  ImageEntry* cached = nullptr;
  if (image_table_.GetData(key.CStr(), &cached).IsOk()) return cached->bitmap;
  PortBitmap* bitmap = nullptr;
  if (DecodeAndScale(file_name, scalable, mini, &bitmap).IsError() || bitmap == nullptr) return nullptr;
  Own<ImageEntry> entry = MakeOwn<ImageEntry>();
  if (entry == nullptr) {
    delete bitmap;
    return nullptr;
  }
  entry->bitmap = bitmap;
  entry->key.StealFrom(key);
  if (image_table_.Add(entry->key.CStr(), entry.get()).IsError()) return nullptr;
  const char* table_key = entry->key.CStr();
  if (images_.Add(std::move(entry)).IsError()) {
    (void)image_table_.Remove(table_key, nullptr);
    return nullptr;
  }
  return bitmap;
}

Status SkinFile::DecodeAndScale(const char* file_name, bool scalable, bool mini, PortBitmap** out) {
  *out = nullptr;
  if (decoder_ == nullptr || storage_ == nullptr) return STATUS_ERROR;
  ByteString bytes;
  int32_t length = 0;
  RETURN_IF_ERROR(storage_->ReadWhole(file_name, &bytes, &length));
  PortBitmap* decoded = nullptr;
  RETURN_IF_ERROR(decoder_->Decode(reinterpret_cast<const uint8_t*>(bytes.Data()), length, &decoded));
  Own<PortBitmap> image(decoded);
  const int32_t percent = mini ? scale_ * 80 / 100 : scale_;
  int32_t width = 0, height = 0;
  if (scalable && ComputeSkinImageScale(image->GetWidth(), image->GetHeight(), percent, &width, &height)) {
    PortBitmap* scaled = nullptr;
    RETURN_IF_ERROR(PortBitmap::Create(&scaled, width, height, true, false, 0, false, false));
    if (scaled == nullptr) return STATUS_NO_MEMORY;
    ScaleBitmapBilinear(image.get(), scaled);
    image.reset(scaled);
  }
  *out = image.release();
  return STATUS_OK;
}

int32_t SkinFile::ReadColor(const char* section, const char* key, int32_t default_color) const noexcept {
  return ParseSkinColor(ini_.GetValue(section, key), default_color);
}

int32_t SkinFile::ReadOptionInt(const char* key, int32_t default_value) const noexcept {
  return ini_.ReadInt("Options", key, default_value);
}

void SkinFile::Flush() noexcept {
  part_table_.DeleteAllData();
  parts_.Destroy();
  image_table_.DeleteAllData();
  images_.Destroy();
}
