// PortUiDefaults over the embedding layer's colour scheme and the font
// manager's generic families.
#include <new>

#include "core/port/port_ui_defaults.h"
#include "platforms/winmob/port/port_environment.h"

namespace {

const UiColourScheme* Scheme() {
  // Stands in while the environment has no scheme, so the readers below can index its arrays
  // without a null check of their own.
  static const UiColourScheme EMPTY;
  const UiColourScheme* scheme = GetPortEnvironment()->ColourScheme();
  return scheme ? scheme : &EMPTY;
}

// The index is not checked against the array; the callers here pass fixed indexes between 51 and
// 67.
uint32_t Entry(int index) { return static_cast<uint32_t>(Scheme()->entries[index]); }

// Each component c becomes c + ((k * c) >> 3), limited to 0..255; the first
// stored byte is the lowest of the result.
uint32_t BaseShade(int k) {
  uint32_t result = 0;
  for (int i = 0; i < 3; ++i) {
    int c = Scheme()->base_colour[i];
    // With c = 200, k = 1 gives 200 + 25 = 225 and k = -1 gives 175. The right shift rounds down,
    // so the steps for c = 100 are unequal: 112 for k = 1, but 87 for k = -1.
    int value = c + ((k * c) >> 3);
    // A bright component can pass 255: c = 240 with k = 1 gives 270, which would spill into the
    // next byte of the result.
    value = value < 0 ? 0 : value > 255 ? 255 : value;
    result |= static_cast<uint32_t>(value) << (8 * i);
  }
  return result;
}

// The first stored byte ends up highest, the reverse of BaseShade: bytes 0x10, 0x20, 0x30 give
// 0x102030 here, but would give 0x302010 there with k = 0.
uint32_t ScrollbarColour() {
  const uint8_t* c = Scheme()->scrollbar_colour;
  return (static_cast<uint32_t>(c[0]) << 16) | (static_cast<uint32_t>(c[1]) << 8) | c[2];
}

// 0x00BBGGRR to 0xRRGGBB.
uint32_t SwapRedBlue(uint32_t colour) {
  // The top byte is dropped, so 0x00302010 becomes 0x102030.
  return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

// One row serves up to three font kinds, with -1 in the slots it does not need. The family is the
// number handed to GenericFont.
struct FontKind {
  int kinds[3];
  int weight;
  int size;
  int family;
};

const FontKind FONT_KINDS[] = {
    {{0, -1, -1}, 4, 16, 0}, {{1, -1, -1}, 7, 29, 0}, {{2, -1, -1}, 7, 21, 0}, {{3, -1, -1}, 7, 18, 0},
    {{4, -1, -1}, 7, 16, 0}, {{5, -1, -1}, 7, 14, 0}, {{6, -1, -1}, 7, 12, 0}, {{7, 8, -1}, 4, 13, 4},
    {{9, 10, -1}, 4, 13, 1}, {{26, 27, 28}, 4, 12, 0},
};

// The comparison needs the previous size and weight, so it comes before they are overwritten. The
// changed flag is only raised here, never cleared, so a true from an earlier call survives.
void ApplyFont(PortFontDescription* font, int family, int size, int weight) {
  font->face = GetPortEnvironment()->GenericFont(family);
  if (font->size != size || font->weight != weight) font->changed = true;
  font->size = size;
  font->weight = weight;
}

class WinUiDefaults : public PortUiDefaults {
 public:
  int32_t GetScrollbarHeight() override { return Scheme()->entries[57]; }
  int32_t GetScrollbarWidth() override { return Scheme()->entries[57]; }

  // Scheme colours go out in the byte order they are built in, without the swap GetCssSystemColor
  // makes.
  uint32_t GetUiColor(int32_t index) override {
    switch (index) {
      case 0: return BaseShade(0);
      case 1: return BaseShade(1);
      case 2: return BaseShade(-1);
      case 3: return BaseShade(-2);
      case 4: return Entry(59);
      case 5: return Entry(60);
      case 6: case 8: return Entry(61);
      case 7: case 9: return Entry(65);
      case 10: return Entry(64);
      case 11: case 12: return Entry(62);
      case 13: case 15: return Entry(63);
      case 14: case 16: return Entry(67);
      case 17: return Entry(66);
      case 20: return ScrollbarColour();
      case 28: return 0xFFFFFF;
      case 30: return 0xF00000;
      case 31: return 0x700000;
      case 33: return 0x808080;
      case 34: return 0xC0C0C0;
      case 35: return 0xAAAAAA;
      case 36: return 0x800000;
      case 40: return 0xA0A0A0;
      default: return 0;
    }
  }

  // Kind 8, for example, finds the row {7, 8, -1} and gets size 13, weight 4 and family 4. A kind
  // in no row, such as 11, leaves the description untouched.
  void GetSystemFont(int32_t kind, PortFontDescription* font) override {
    for (const FontKind& entry : FONT_KINDS) {
      for (int listed : entry.kinds) {
        if (listed == kind) {
          ApplyFont(font, entry.family, entry.size, entry.weight);
          return;
        }
      }
    }
  }

  // Values taken from the scheme pass through SwapRedBlue. With base colour bytes 0x10, 0x20,
  // 0x30, keyword 4145 answers 0x102030, while GetUiColor(0) answers 0x302010.
  uint32_t GetCssSystemColor(int32_t keyword) override {
    switch (keyword) {
      case 4112: return SwapRedBlue(Entry(52));
      case 4113: case 4134: case 4136: case 4151: return 0;
      case 4114: return 0x777777;
      case 4115: return SwapRedBlue(Entry(60));
      case 4117: case 4146: return SwapRedBlue(BaseShade(1));
      case 4118: case 4147: return SwapRedBlue(BaseShade(-1));
      case 4119: case 4120: return SwapRedBlue(Entry(59));
      case 4121: return 0xAAAAAA;
      case 4128: return SwapRedBlue(Entry(51));
      case 4129: return SwapRedBlue(Entry(53));
      case 4130: return 0xCCCCCC;
      case 4131: return 0x444444;
      case 4132: case 4135: return 0x888888;
      case 4133: return 0xE1FFFF;
      case 4137: return SwapRedBlue(ScrollbarColour());
      case 4144: return SwapRedBlue(BaseShade(-3));
      case 4145: return SwapRedBlue(BaseShade(0));
      case 4148: return SwapRedBlue(BaseShade(-2));
      case 4150: return 0x555555;
      default: return 0xFFFFFF;  // ButtonFace, Window and any other
    }
  }

  int32_t GetDefaultFont(PortFontDescription* font) override {
    // The same family, size and weight as the row for kinds 26 to 28.
    ApplyFont(font, 0, 12, 4);
    return 1;
  }

  int32_t ButtonsTakeFocus() override { return 1; }
};

}  // namespace

Status PortUiDefaults::Create(Own<PortUiDefaults>* out) {
  *out = MakeOwn<WinUiDefaults>();
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}
