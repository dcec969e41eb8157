// The fix-ups of a computed style after its items: colour markers,
// the rules that read several properties at once (blockification,
// overflow, invisible borders, alignment from the parent, direction),
// HTML and WML element rules, skin sizes, the render-mode adaptation and
// the font that is selected on the view at the end. StyleFixupHost is
// what they ask of the document, its page layout state and the skin: the
// style computation answers for the page; tests give doubles. Core
// thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/layout/cascade/html_defaults.h"
#include "core/layout/cascade/render_mode.h"

class CascadeDocument;
class ComputedStyle;
class MarkupDocState;
class MarkupNode;
class StyleDocumentView;

class StyleFixupHost {
 public:
  virtual ~StyleFixupHost();

  // The skin element "Active Element Inside": its bottom padding and the
  // height of its bottom edge image, each -1 when the element cannot tell.
  // False without such an element.
  virtual bool GetActiveHighlightSkin(int32_t* bottom_padding, int32_t* bottom_edge_height) = 0;
  // For a background image that names a skin element ("s:" and the
  // element's name): true, with the element's size, or 0 x 0 when the
  // skin has no element of that name. False for any other image.
  virtual bool GetSkinBackgroundSize(uint32_t background_image, int32_t* width,
                                     int32_t* height) = 0;
  // The skin's colour for fieldset borders.
  virtual int32_t GetSkinBorderColor() = 0;
  // "Enable Styling On Forms" for the document's host.
  virtual bool IsFormStylingEnabled() = 0;

  // The page layout state's flexible root widths; false without a page
  // layout state or a flexible root.
  virtual bool GetFlexibleRootWidths(int32_t* minimum, int32_t* maximum) = 0;
  // The document state records the body's (or the current WML card's)
  // font size and colour.
  virtual void RecordBodyStyle(int32_t font_size, uint32_t color) = 0;
  // The page layout state records whether the body runs right to left.
  virtual void SetBodyRightToLeft(bool right_to_left) = 0;
  // The page layout state's bidi level goes from 1 to 2.
  virtual void RaiseBidiLevel() = 0;

  // The element has a box and its parent element's box is a table row
  // group.
  virtual bool IsInTableRowGroupBox(const MarkupNode* element) = 0;
  // The element's image URL is of the tv scheme.
  virtual bool HasTvImage(const MarkupNode* element) = 0;
  // An object's presentation type (applet, iframe, image or object) from
  // its class id, type and data; a negative status ends the computation.
  virtual Status ResolveObjectType(MarkupNode* element, int32_t* type) = 0;
  // For a WML card: -1 when the document has no WML context or no current
  // document, 1 for the card the document state names current, else 0.
  virtual int32_t GetWmlCardState(const MarkupNode* card) = 0;
};

// What the computation knows when it fixes a style up.
struct StyleFixupInput {
  ComputedStyle* style = nullptr;
  // The parent style; null for the document root.
  const ComputedStyle* parent = nullptr;
  MarkupNode* element = nullptr;
  // A pseudo-element (generated kind not 0).
  bool pseudo = false;
  // The pool module's scratch element of first-line styles.
  bool scratch = false;
  // The element classes of the computation's step 8.
  bool replaced = false;
  bool form_control = false;
  bool quirks = false;
  bool wml_document = false;
  // The document view the font is selected on; null selects none.
  StyleDocumentView* view = nullptr;
  // Null answers as a page without a skin, a page layout state, a WML
  // context or boxes would.
  StyleFixupHost* host = nullptr;
  // Never null.
  const RenderModeSettings* render = nullptr;
  RenderModeDocument* render_document = nullptr;
  RenderModeContentLists content_lists;
  // The document view's face of "Arial", -1 without one.
  int32_t arial_face = -1;
};

// The steps in order. STATUS_NO_MEMORY when the SVG properties cannot be
// copied, or the object type resolution's negative status; the later
// steps are then left undone.
Status ApplyStyleFixups(const StyleFixupInput& input) noexcept;

// The colour markers of the first step alone: currentColor (0x2000000)
// and the selection's own markers become the colours they name.
void ResolveColorMarkers(ComputedStyle* style) noexcept;

// What the style steps ask of the page that shows a document state: the
// three hosts above, the page's cascade document and view, the cascade
// pools' two content lists and the view's face of "Arial". The page
// document answers; the composition installs the resolver.
class StyleStepHost : public StyleFixupHost, public HtmlDefaultsHost, public RenderModeDocument {
 public:
  virtual CascadeDocument* GetCascadeDocument() = 0;
  virtual StyleDocumentView* GetStyleView() = 0;
  virtual RenderModeContentLists GetContentLists() = 0;
  virtual int32_t GetArialFace() = 0;
};

using StyleStepHostResolver = StyleStepHost* (*)(MarkupDocState* state);
// Null uninstalls.
void SetStyleStepHostResolver(StyleStepHostResolver resolver) noexcept;
// The host of the state's page, or null (no resolver, or none for it).
StyleStepHost* GetStyleStepHost(MarkupDocState* state) noexcept;
