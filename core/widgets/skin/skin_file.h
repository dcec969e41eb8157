// SkinFile: one opened skin: its "skin.ini", where its images come from,
// the elements looked up so far (misses remembered) and the images decoded
// so far, scaled to the skin's scale. Reading a variant, its "Clone" chain
// and its child elements stops at sections already being read, so a
// hostile skin cannot make the reading endless.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_hash_table.h"
#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/prefs/ini_file.h"
#include "core/widgets/skin/skin_part.h"
#include "core/widgets/skin/skin_storage.h"

class PortBitmap;
class PortUiDefaults;
class SkinImageDecoder;

// The section names being read for one variant, innermost first.
struct SkinReadChain {
  const char* name;
  const SkinReadChain* outer;
  // True when the name is on the chain (names compare as sections do).
  bool Holds(const char* other) const noexcept;
};

class SkinFile {
 public:
  // Child elements nest at most this deep, and one element makes at most
  // this many variants and children in all.
  static constexpr int32_t MAX_CHILD_DEPTH = 8;
  static constexpr int32_t MAX_STATES_PER_PART = 1024;
  static constexpr int32_t MAX_CLONE_DEPTH = 16;

  // Neither is owned; the decoder may be null (no images), ui too.
  SkinFile(SkinImageDecoder* decoder, PortUiDefaults* ui) noexcept;
  ~SkinFile();
  SkinFile(const SkinFile&) = delete;
  SkinFile& operator=(const SkinFile&) = delete;

  // Reads "skin.ini" from the storage, which the file keeps. -1 when there
  // is none or the skin declares itself a native one, -2 when memory runs
  // out.
  [[nodiscard]] Status Open(Own<SkinStorage> storage);

  // The loaded element, or null (a miss is remembered).
  SkinPart* GetPart(const char* name, int32_t position, int32_t size);
  // The decoded (and scaled) image, or null; the file keeps it.
  PortBitmap* LoadImage(const char* file_name, bool scalable, uint8_t flags);
  int32_t ReadColor(const char* section, const char* key, int32_t default_color) const noexcept;
  int32_t ReadOptionInt(const char* key, int32_t default_value) const noexcept;
  // Deletes every element and image; they reload on demand.
  void Flush() noexcept;
  void SetScale(int32_t percent) noexcept { scale_ = percent; }
  int32_t GetScale() const noexcept { return scale_; }
  void SetSpecialEffects(bool on) noexcept { special_effects_ = on; }
  bool GetSpecialEffects() const noexcept { return special_effects_; }

  const IniFile& GetIni() const noexcept { return ini_; }
  PortUiDefaults* GetUi() const noexcept { return ui_; }
  int32_t GetPartCount() const noexcept { return parts_.GetCount(); }
  int32_t GetImageCount() const noexcept { return images_.GetCount(); }

 private:
  friend class SkinPart;
  struct ImageEntry {
    ByteString key;
    PortBitmap* bitmap = nullptr;
    ~ImageEntry();
  };

  // Reads the variant of key_name into state: the full form when a section
  // has that name, else the compact "Images" or "Boxes" entry. -1 when
  // none has it.
  [[nodiscard]] Status ReadVariant(SkinPartState* state, const char* key_name, const SkinReadChain* chain,
                                   int32_t depth, int32_t* budget);
  [[nodiscard]] Status ReadSection(SkinPartState* state, const char* section, const SkinReadChain* clones,
                                   const SkinReadChain* chain, int32_t depth, int32_t* budget);
  [[nodiscard]] Status ReadImageEntry(SkinPartState* state, const char* key_name);
  [[nodiscard]] Status ReadChildren(SkinPartState* state, const char* section, const SkinReadChain* chain,
                                    int32_t depth, int32_t* budget);
  bool HasVariant(const char* key_name) const noexcept;
  [[nodiscard]] Status DecodeAndScale(const char* file_name, bool scalable, bool mini, PortBitmap** out);

  SkinImageDecoder* decoder_;
  PortUiDefaults* ui_;
  IniFile ini_;
  Own<SkinStorage> storage_;
  int32_t scale_ = 100;
  bool special_effects_ = false;
  OwningPtrVector<SkinPart> parts_;
  PtrHashTable part_table_;
  OwningPtrVector<ImageEntry> images_;
  PtrHashTable image_table_;
};
