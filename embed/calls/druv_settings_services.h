// What the settings calls reach of areas built apart from the embedding
// layer: the skin registry of the widgets (the loaded skin, then the
// fallback skin) and the platform port's two base folders. app/ installs
// them; tests install doubles. None installed: no skin, and the folders
// cannot be set.
//
// Threads: called only where implementations run (the folders also before
// the globals exist, on the host's thread).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class DruvSkinSource {
 public:
  virtual ~DruvSkinSource() = default;
  // The colour of the section's name, or the default when the skin has none.
  virtual uint32_t Colour(const uni_char* section, const uni_char* name, uint32_t fallback) = 0;
  // The skin's integer value for the name, or the default.
  virtual int32_t Value(const char* name, int32_t fallback) = 0;

  // An element's image in the variant of the state's flags: the skin's own
  // pixels (kept while the skin is), the size and the bytes of a row.
  struct Picture {
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
  };
  enum class Found { NO_ELEMENT, NO_BITMAP, IMAGE };
  virtual Found Image(const uni_char* /*name*/, uint8_t /*state*/, Picture* /*out*/) {
    return Found::NO_ELEMENT;
  }
  // A device bitmap of the element's default picture, the host's to delete,
  // with its size; 0 when there is none or it could not be made.
  virtual intptr_t MakeBitmap(const uni_char* /*name*/, int32_t* /*width*/, int32_t* /*height*/) {
    return 0;
  }
};

class DruvBaseFolders {
 public:
  virtual ~DruvBaseFolders() = default;
  // Both folders are copied; the previous ones go.
  [[nodiscard]] virtual Status SetBaseFolders(std::u16string_view first,
                                              std::u16string_view second) = 0;
};

// Not owned; null removes.
void DruvSetSkinSource(DruvSkinSource* skin);
void DruvSetBaseFolders(DruvBaseFolders* folders);
