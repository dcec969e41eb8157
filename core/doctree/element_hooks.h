// ElementHooks: what the document does as the tree builder hands it each
// parsed node and each finished element: form numbering, the document
// element and body, provisional nodes while a script is queued, images owed
// their load event, inline frames, framesets, noscript, and the styling of
// the node into the cascade chain. What lies above the tree (the page
// document with its images, frames and window) is ElementHooksHost.
#pragma once

#include <cstdint>

#include "core/doctree/builder/tree_builder.h"

class CascadeNode;
class UrlHandle;
class MarkupDocState;
class MarkupNode;
class MetaHost;

// Private attributes (group 23) the hooks set.
inline constexpr int32_t ATTR_PRIVATE_FORM_NUMBER = 12;
inline constexpr int32_t ATTR_PRIVATE_CONTROL_FORM = 13;
inline constexpr int32_t ATTR_PRIVATE_FORM_CONTROLS = 33;
inline constexpr int32_t ATTR_PRIVATE_INHERITED_SHEET = 49;
inline constexpr int32_t ATTR_PRIVATE_SHOW_NOSCRIPT = 50;

inline constexpr int32_t IFRAME_DEFAULT_WIDTH = 300;
inline constexpr int32_t IFRAME_DEFAULT_HEIGHT = 150;
// The inline-resource kind of a linked style sheet.
inline constexpr int32_t INLINE_KIND_STYLE_SHEET = 64;

// What decides whether a linked style sheet is loaded: the window's layout
// mode (1 and 2 the small-screen modes) and kind, the document's layout
// mode, and the author-style preference of the document's display mode for
// its URL.
struct StyleSheetWindow {
  int32_t window_mode = 0;
  int32_t window_kind = 0;
  int32_t document_mode = 0;
  bool author_style = true;
};

// The page document and its window, as the hooks call them; not owned.
class ElementHooksHost {
 public:
  virtual ~ElementHooksHost();
  virtual bool LoadsImages() = 0;
  // Starts loading the img's src as an inline image: 0, or a negative
  // answer (STATUS_NO_MEMORY's value when out of memory).
  virtual int32_t LoadInlineImage(MarkupNode* img) = 0;
  // The element's event now; 0 or a negative answer.
  virtual int32_t SendEvent(MarkupNode* element, int32_t event_type) = 0;
  virtual bool CanShowFrames() = 0;
  // The page document accepts the iframe's resolved src.
  virtual bool AcceptsFrameSource(MarkupNode* iframe) = 0;
  // 0, or STATUS_NO_MEMORY's value.
  virtual int32_t AddInlineFrame(MarkupNode* iframe, int32_t width, int32_t height) = 0;
  // The base element's resolved href becomes the base URL.
  virtual void SetBaseFromElement(MarkupNode* base) = 0;
  // The window posts its title-changed message.
  virtual void TitleChanged() = 0;
  // The page document's form-data handling of a form, select or datalist.
  virtual void FormDataInserted(MarkupNode* element) = 0;
  virtual StyleSheetWindow GetStyleSheetWindow() = 0;
  // 0, or a negative answer (STATUS_NO_MEMORY's value when out of memory).
  virtual int32_t LoadInlineResource(MarkupNode* element, const UrlHandle& url, int32_t kind) = 0;
  // An icon link may become the window's icon; 0 or a negative answer.
  virtual int32_t LoadWindowIcon(MarkupNode* link) = 0;
  virtual void DisableAuthorStyle() = 0;
  // The root collects its style sheets again.
  virtual void RecollectStyleSheets() = 0;
  // The style sheet set forgets the element's sheet: true when that
  // changed the document's style.
  virtual bool RemoveSheetOfElement(MarkupNode* element) = 0;
};

class ElementHooks : public ElementInsertionHooks {
 public:
  explicit ElementHooks(MarkupDocState* state) noexcept : state_(state) {}

  // Not owned; null for none.
  void SetHost(ElementHooksHost* host) noexcept { host_ = host; }
  void SetMetaHost(MetaHost* host) noexcept { meta_host_ = host; }
  void SetLayout(LayoutContext* layout) noexcept { layout_ = layout; }

  // -1 without a parent or node; otherwise as ElementInsertionHooks.
  int32_t InsertNode(MarkupNode* parent, MarkupNode* node, CascadeNode* parent_cascade) override;
  void EndElement(MarkupNode* element, CascadeNode* cascade) override;

  // Form numbering.
  void StartForm(MarkupNode* form) noexcept;
  void NumberControl(MarkupNode* control) noexcept;
  void SetControlForm(MarkupNode* control) noexcept;
  void SetCurrentForm(MarkupNode* form) noexcept;
  // The value of a text-like input or button with its white space made
  // spaces (U+3000 kept; a text input loses CR and LF instead).
  void NormalizeValueWhitespace(MarkupNode* input) noexcept;

  // A link element was inserted: its link record, the window icon, and a
  // style sheet loaded or not. 0 or a negative answer.
  int32_t HandleStyleSheetLink(MarkupNode* element) noexcept;
  // Every style-sheet link's sheet requested again; 0 or a negative answer.
  int32_t ReloadStyleSheets() noexcept;
  void RemoveLinkRecords(MarkupNode* element) noexcept;
  // The element leaves the document: its sheet, link records and the
  // document's references to it go.
  void RemoveElement(MarkupNode* element) noexcept;

 private:
  // The per-element handling of an inserted node: INSERT_DONE, INSERT_STOP
  // or STATUS_NO_MEMORY's value.
  int32_t HandleInserted(MarkupNode* parent, MarkupNode* node) noexcept;
  int32_t HandleImage(MarkupNode* img) noexcept;
  void HandleFrameset(MarkupNode* parent, MarkupNode* frameset) noexcept;
  int32_t LoadStyleSheet(MarkupNode* element, const UrlHandle& url) noexcept;
  bool Preference(int32_t which) const noexcept;

  MarkupDocState* state_;
  ElementHooksHost* host_ = nullptr;
  MetaHost* meta_host_ = nullptr;
  LayoutContext* layout_ = nullptr;
  bool title_told_ = false;
};

// A node of origin 3, or a generated container (1, 4, 7) whose children are
// all provisional.
bool IsProvisionalSubtree(const MarkupNode* node) noexcept;
// The node itself or the next node in document order of origin 3; null.
MarkupNode* NextProvisionalNode(MarkupNode* node) noexcept;
