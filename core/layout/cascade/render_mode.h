// Render modes: on a narrow screen a page is laid out as one column, and
// the style computation rewrites author styles for it (fixed font sizes
// by size class, no positioning or floats but images', no side margins,
// images that are too small or too large shown as text, background images
// dropped, widths limited). RenderModeSection holds one section's
// settings ("RM1" to "RM4" of the display preferences), RenderModeState
// what the page document reports of its mode. Core thread only.
#pragma once

#include <cstdint>

class ComputedStyle;
class MarkupNode;
class StyleDecl;

// Kinds of DisplayPrefGroup::RenderModePrefIndex that styles read.
enum RenderModeKey : int32_t {
  RENDER_MODE_KEY_FXF = 0,
  RENDER_MODE_KEY_FSM = 1,
  RENDER_MODE_KEY_FME = 2,
  RENDER_MODE_KEY_FLA = 3,
  RENDER_MODE_KEY_FXL = 4,
  RENDER_MODE_KEY_FXX = 5,
  RENDER_MODE_KEY_TCS = 6,
  RENDER_MODE_KEY_IRO = 12,
  RENDER_MODE_KEY_IRL = 13,
  RENDER_MODE_KEY_IUA = 14,
  RENDER_MODE_KEY_IFS = 16,
  RENDER_MODE_KEY_IFL = 19,
  RENDER_MODE_KEY_IBS = 21,
  RENDER_MODE_KEY_THN = 24,
  RENDER_MODE_KEY_SHB = 29,
  RENDER_MODE_KEY_AIF = 30,
  RENDER_MODE_KEY_MDS = 34,
  RENDER_MODE_KEY_MAP = 39,
};

// Font size classes of a section.
enum RenderModeSizeClass : int32_t {
  RENDER_SIZE_SMALL,
  RENDER_SIZE_MEDIUM,
  RENDER_SIZE_LARGE,
  RENDER_SIZE_X_LARGE,
  RENDER_SIZE_XX_LARGE,
  RENDER_SIZE_CLASSES
};

// Font sizing kinds ("fxf").
inline constexpr int32_t RENDER_FONT_FIXED = 0;
inline constexpr int32_t RENDER_FONT_BETWEEN_SECTIONS = 1;
inline constexpr int32_t RENDER_FONT_TOWARDS_AUTHOR = 2;
inline constexpr int32_t RENDER_FONT_OFF = 3;

// ClassifyImageForRenderMode's answers.
inline constexpr int32_t RENDER_IMAGE_KEEP = 0;
inline constexpr int32_t RENDER_IMAGE_AS_SPACE = 1;
inline constexpr int32_t RENDER_IMAGE_AS_ALT_TEXT = 48;

struct RenderModeSection {
  int32_t fxf = 0;
  int32_t class_px[RENDER_SIZE_CLASSES] = {};
  int32_t mds = 0, aif = 0, ifl = 0, ibs = 0, ifs = 0, shb = 0, tcs = 0, thn = 0;
  int32_t iro = 0, irl = 0, iua = 0, map = 0;

  // Section "RM<mode>" (1 to 4) of the display preferences; zeros without
  // a preference store or for another mode.
  static RenderModeSection Read(int32_t mode) noexcept;
};

struct RenderModeState {
  // 0 none, else 1 to 4.
  int32_t mode = 0;
  // A presentation mode turns the adaptation off.
  bool suppressed = false;
  // The mode came from the layout width rather than from the user.
  bool chosen_by_width = false;
  // Where the layout width lies in the mode's band, 0 to 100.
  int32_t band_percent = 0;
  int32_t layout_width = 0;
  // The page's natural width, measured when "map" is 2; 0 unmeasured.
  int32_t natural_width = 0;

  bool Active() const noexcept { return mode >= 1 && mode <= 4 && !suppressed; }
  bool Narrow() const noexcept { return Active() && mode <= 2; }
  // The next wider section's mode: 2 and 3 for modes 1 and 2, else itself.
  int32_t UpperMode() const noexcept { return mode <= 2 ? mode + 1 : mode; }
};

// What the page document tells of its render mode and of the images the
// adaptation judges. The page document answers; tests give doubles.
class RenderModeDocument {
 public:
  virtual ~RenderModeDocument();
  virtual RenderModeState GetRenderModeState() = 0;
  // The loaded image's size, 0 x 0 while it has none.
  virtual void GetImageSize(const MarkupNode* element, int32_t* width, int32_t* height) = 0;
};

// The sizing kind of "fxf" as the mode reads it: 3 is 0 and 2 is 1 in the
// narrow modes, 1 is 2 in mode 4.
int32_t RenderModeSizingKind(int32_t mode, int32_t fxf) noexcept;

// The settings one style computation reads, with their values while no
// adaptation is active (kind off, "mds" 2, "aif" 0).
struct RenderModeSettings {
  RenderModeState state;
  RenderModeSection current;
  RenderModeSection upper;
  int32_t sizing_kind = RENDER_FONT_OFF;
  int32_t mds = 2;
  int32_t aif = 0;
  // "NVR Max Width".
  int32_t nvr_max_width = 240;

  static RenderModeSettings Read(const RenderModeState& state) noexcept;
  bool Active() const noexcept { return state.Active(); }
  bool Narrow() const noexcept { return state.Narrow(); }
};

// "Minimum Font Size" (without its flag bit) and "Maximum Font Size" in px.
void ReadFontSizeLimits(int32_t* minimum, int32_t* maximum) noexcept;

// Sets renderModeFontSize and fontSize by the element's size class.
void ApplyRenderModeFontSize(ComputedStyle* style, const MarkupNode* element,
                             const ComputedStyle* parent, const RenderModeSection& current,
                             const RenderModeSection& upper, int32_t sizing_kind,
                             int32_t band_percent) noexcept;

// RENDER_IMAGE_KEEP, RENDER_IMAGE_AS_SPACE or RENDER_IMAGE_AS_ALT_TEXT.
int32_t ClassifyImageForRenderMode(const MarkupNode* element,
                                   RenderModeDocument* document) noexcept;

// What the style computation knows of the element when it adapts a style.
struct RenderModeElement {
  const MarkupNode* element = nullptr;
  // The document view's face number for "Arial", -1 when it has none.
  int32_t arial_face = -1;
  bool replaced = false;
  bool form_control = false;
  // An object that its type resolution shows as an image.
  bool object_as_image = false;
  RenderModeDocument* document = nullptr;
};

// The two content lists that replace an image: a single space, and the
// element's alternative text. Held by the cascade pools; null until made.
struct RenderModeContentLists {
  const StyleDecl* single_space = nullptr;
  const StyleDecl* alt_text = nullptr;
};

// Makes the two lists for the cascade pools to hold (each deleted by its
// holder): content " " and content attr(alt). False, with neither made,
// when out of memory.
bool MakeRenderModeContentLists(StyleDecl** single_space, StyleDecl** alt_text) noexcept;

// The adaptation step of the fix-ups, for an active mode.
void AdaptStyleToRenderMode(ComputedStyle* style, const ComputedStyle* parent,
                            const RenderModeElement& element, const RenderModeSettings& settings,
                            const RenderModeContentLists& lists) noexcept;
