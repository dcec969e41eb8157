// LayoutContext: the small record that travels through one pass of style
// computation and box layout over one document. The operation that styles,
// builds or lays out boxes makes one on its stack for the document's page
// layout state and passes it down by pointer; it owns nothing, every pointer
// in it is borrowed, and it never outlives that call. Layout code reads and
// writes its fields directly.
//
// LayoutPageDocument is the page document as a context and the boxes read
// and tell it; the page document above layout implements it.
//
// Core thread only.
#pragma once

#include <cstdint>

class BoxContent;
class LayoutView;
class LayoutPageDocument;
class MarkupDocState;
class MarkupNode;
class PageLayoutState;
class SelectionRange;

// Medium bits of a document.
inline constexpr int32_t MEDIUM_PRINT = 1;
inline constexpr int32_t MEDIUM_SCREEN = 2;
inline constexpr int32_t MEDIUM_PROJECTION = 4;
inline constexpr int32_t MEDIUM_HANDHELD = 8;
inline constexpr int32_t MEDIUM_SPEECH = 16;
inline constexpr int32_t MEDIUM_TV = 32;
inline constexpr int32_t MEDIUM_ALL = 128;
// The paged media: print, projection and tv.
inline constexpr int32_t MEDIUM_PAGED_MASK = MEDIUM_PRINT | MEDIUM_PROJECTION | MEDIUM_TV;

// The document flag whose bit sets "tsh" whatever the render mode says.
inline constexpr uint32_t DOCUMENT_FLAG_TEXT_SHRINK = 4;

// Values of LayoutContext::paged_medium.
inline constexpr int32_t PAGED_NONE = 0;
inline constexpr int32_t PAGED_PAGINATE = 1;
inline constexpr int32_t PAGED_REPAGINATE = 2;

class LayoutPageDocument {
 public:
  virtual ~LayoutPageDocument();
  // 0 for none, 1 to 3 for the render modes "RM1" to "RM3"; any other value
  // reads "RM4".
  virtual int32_t GetLayoutMode() = 0;
  virtual LayoutView* GetDocumentView() = 0;
  // The parse state of the document's markup document; null without one.
  virtual MarkupDocState* GetParseState() = 0;
  // The interactive document's selection; null without one.
  virtual SelectionRange* GetSelection() = 0;
  virtual bool IsSelectionEmpty(const SelectionRange* selection) = 0;
  virtual uint32_t GetFlags() = 0;
  // One of the MEDIUM_ bits.
  virtual int32_t GetMediaType() = 0;
  // Narrowing: the document's window asks for narrowed content, in its own
  // layout mode; the top document's page layout state may decline it; the
  // platform window may report the width (-1 when it does not); else the
  // top document's view width serves.
  virtual bool WindowAsksNarrowing() = 0;
  virtual int32_t GetWindowLayoutMode() = 0;
  virtual bool TopDeclinesNarrowing() = 0;
  virtual int32_t GetPlatformNarrowWidth() = 0;
  virtual int32_t GetTopViewWidth() = 0;
  // The document shows blinking text.
  virtual void SetBlinking() = 0;
  // The parent document of the document's navigation; null at the top.
  virtual LayoutPageDocument* GetParentDocument() = 0;
  // The page layout state keeps plug-in contents of released boxes for
  // re-use while the page restructures; true when it took this one.
  virtual bool IsCollectingPlugins() = 0;
  virtual bool KeepPluginContent(BoxContent* content) = 0;
};

struct LayoutContext {
  explicit LayoutContext(PageLayoutState* state) noexcept;

  // Never null.
  PageLayoutState* layout_state;
  // Null when the layout state has no document (one torn down or not yet
  // attached); every user checks it before the view and the parse state.
  LayoutPageDocument* document = nullptr;
  LayoutView* view = nullptr;
  MarkupDocState* parse_state = nullptr;
  // An interrupted reflow's offset, taken over by the first block laid out.
  int32_t resume_offset = 0;
  // PAGED_NONE, PAGED_PAGINATE for a paged medium, PAGED_REPAGINATE while
  // pages are laid out again.
  int32_t paged_medium = PAGED_NONE;
  int32_t page_break_made = 0;
  // Where an interrupted reflow stopped and must continue.
  MarkupNode* stop_element = nullptr;
  int32_t medium = MEDIUM_SCREEN;
  // A selection that is not empty; text box creation clears it when it
  // rebuilds the text under it.
  SelectionRange* selection = nullptr;
  int32_t selection_affected = 0;
  // Set while a child's style is computed only to measure it.
  uint8_t measuring = 0;
  int16_t table_setting_tcs = 0;
  int16_t table_setting_ttt = 2;
  bool table_setting_tfc = false;
  int16_t setting_ifs = 0;
  bool setting_tcn = false;
  bool setting_tsh = false;
  // The width block content is narrowed to, or -1.
  int16_t narrow_width = -1;
  int16_t spare = 0;

  // 0 and 2 make the bidirectional resolver at once, 1 only at the first
  // right-to-left or embedding character (and then switches to 2).
  int32_t bidi_mode = 1;
  bool content_classification = false;
  bool relayout_needed = false;
  MarkupNode* page_break_element = nullptr;
  // The widest a block may lay out; 0 sets no limit.
  int32_t maximum_width = 0;
  // Text box creation's walk stands between the selection's start and end.
  bool in_selection = false;
};

// The render-mode keys the context reads (kinds of
// DisplayPrefGroup::RenderModePrefIndex).
inline constexpr int32_t RENDER_KEY_TCS = 6;
inline constexpr int32_t RENDER_KEY_TTT = 7;
inline constexpr int32_t RENDER_KEY_TFC = 8;
inline constexpr int32_t RENDER_KEY_IFS = 16;
inline constexpr int32_t RENDER_KEY_TSH = 23;
inline constexpr int32_t RENDER_KEY_TCN = 25;
