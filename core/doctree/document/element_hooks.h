// ElementHooks: what the document does as the tree builder hands it each
// parsed node and each finished element: form numbering, the document
// element and body, provisional nodes while a script is queued, images owed
// their load event, inline frames, framesets, noscript, and the styling of
// the node into the cascade chain. What lies above the tree (the page
// document with its images, frames and window) is ElementHooksHost.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/doctree/attributes/attr_value_object.h"
#include "core/doctree/parse/builder/tree_builder.h"

class CascadeNode;
class UrlHandle;
class MarkupDocState;
class MarkupNode;
class MetaHost;
class SvgManager;
class UniString;
class WmlWindow;

// Private attributes (group 23) the hooks set.
inline constexpr int32_t ATTR_PRIVATE_FRAME_REFERENCE = 9;
inline constexpr int32_t ATTR_PRIVATE_FORM_NUMBER = 12;
inline constexpr int32_t ATTR_PRIVATE_CONTROL_FORM = 13;
inline constexpr int32_t ATTR_PRIVATE_FORM_CONTROLS = 33;
inline constexpr int32_t ATTR_PRIVATE_INHERITED_SHEET = 49;
inline constexpr int32_t ATTR_PRIVATE_SHOW_NOSCRIPT = 50;

inline constexpr int32_t INPUT_TYPE_RADIO_BUTTON = 3;

inline constexpr int32_t IFRAME_DEFAULT_WIDTH = 300;
inline constexpr int32_t IFRAME_DEFAULT_HEIGHT = 150;
// The inline-resource kind of a linked style sheet.
inline constexpr int32_t INLINE_KIND_STYLE_SHEET = 64;
inline constexpr int32_t INLINE_KIND_BACKGROUND_SOUND = 4;
// Style text is added to its element in pieces of at most this many
// characters (65470 bytes).
inline constexpr int32_t STYLE_TEXT_PIECE = 32735;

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

// No type, or "text/css" in any case followed by nothing or a parameter.
bool IsCssType(const uni_char* type) noexcept;

// The page document and its window, as the hooks call them; not owned.
class ElementHooksHost {
 public:
  virtual ~ElementHooksHost();
  virtual bool LoadsImages() = 0;
  // Starts loading the img's resolved src (empty when it has none) as an
  // inline image: 0, or a negative answer (STATUS_NO_MEMORY's value when
  // out of memory).
  virtual int32_t LoadInlineImage(MarkupNode* img, const UrlHandle& src) = 0;
  // The element's event now; 0 or a negative answer.
  virtual int32_t SendEvent(MarkupNode* element, int32_t event_type) = 0;
  virtual bool CanShowFrames() = 0;
  // The page document accepts the iframe's resolved src (empty when it
  // has none).
  virtual bool AcceptsFrameSource(MarkupNode* iframe, const UrlHandle& src) = 0;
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
  // The page refuses a tag's resolved source (the external-embeds rule).
  virtual bool SuppressesSource(const UrlHandle& url) = 0;
  // A select's or datalist's options are all parsed: a select's field
  // value takes them, and the page document collects them.
  virtual void OptionsComplete(MarkupNode* element) = 0;
  // A radio button joins its group in the form (null: the document's); 0,
  // or STATUS_NO_MEMORY's value.
  virtual int32_t JoinRadioGroup(MarkupNode* radio, MarkupNode* form) = 0;
  // The style sheet set notes a change of the element's presentational
  // attributes: true when that changed the document's style.
  virtual bool NotePresentationalChange(MarkupNode* element) = 0;
  // The element's loaded sheet goes to the style sheet set, which places
  // it in document order at once when the page document says so; 0 or a
  // negative answer.
  virtual int32_t AddStyleSheet(MarkupNode* element, bool disabled) = 0;
  // The URL's loaded data read as text/css into *text: 0, STATUS_NO_MEMORY's
  // value, or another negative answer when nothing is loaded.
  virtual int32_t ReadLoadedStyleSheet(const UrlHandle& url, UniString* text) = 0;
  // The element's style text parsed as its sheet: 0, or a negative answer.
  virtual int32_t ParseStyleSheet(MarkupNode* element, bool disabled) = 0;
  // The user plays background sounds ("Play Background Sound" and sounds
  // enabled).
  virtual bool PlaysBackgroundSound() = 0;
  // With a frame tree, its first frame node without an element takes this
  // frame or frameset and gives the element's reference to it in
  // *reference (none without a tree or a free node); 0, or
  // STATUS_NO_MEMORY's value.
  virtual int32_t TakeFrameElement(MarkupNode* frame, Own<AttrValueObject>* reference) = 0;
};

// What insertion tells the page document beyond ElementHooksHost: its
// script environment and the forms' field values; not owned. Without one
// there is no environment to tell and no field value has flags.
class InsertionEnvironment {
 public:
  virtual ~InsertionEnvironment();
  // The script environment hears of the new document element, made first
  // when missing: 0, or a negative answer (STATUS_NO_MEMORY's value when
  // out of memory).
  virtual int32_t DocumentElementChanged(MarkupNode* element) = 0;
  // A control's field value gets its form-value flags for the page.
  virtual void SetFormValueFlags(MarkupNode* control) = 0;
};

class ElementHooks : public ElementInsertionHooks {
 public:
  explicit ElementHooks(MarkupDocState* state) noexcept : state_(state) {}

  // Not owned; null for none.
  void SetHost(ElementHooksHost* host) noexcept { host_ = host; }
  void SetMetaHost(MetaHost* host) noexcept { meta_host_ = host; }
  MetaHost* GetMetaHost() const noexcept { return meta_host_; }
  void SetLayout(CascadeLayoutHost* layout) noexcept { layout_ = layout; }
  void SetEnvironment(InsertionEnvironment* environment) noexcept { environment_ = environment; }
  // The window's WML context and the document's SVG manager; not owned,
  // null for none.
  void SetWmlWindow(WmlWindow* wml) noexcept { wml_ = wml; }
  void SetSvgManager(SvgManager* svg) noexcept { svg_ = svg; }

  // -1 without a parent or node; otherwise as ElementInsertionHooks.
  int32_t InsertNode(MarkupNode* parent, MarkupNode* node, CascadeNode* parent_cascade) override;
  // Also STATUS_NO_MEMORY's value; -1 without a parent or text.
  int32_t InsertText(MarkupNode* parent, CascadeNode* parent_cascade, const uni_char* text, int32_t length,
                     bool decode_references, bool cdata) override;
  // Only HTML tags are checked; out of memory is recorded and checks
  // nothing.
  int32_t CheckStartTag(MarkupNode* parent, int32_t element_type, const TokenAttribute* attributes,
                        bool check_source, bool* suppressed) override;
  void EndElement(MarkupNode* element, CascadeNode* cascade) override;

  // Form numbering.
  void StartForm(MarkupNode* form) noexcept;
  void NumberControl(MarkupNode* control) noexcept;
  void SetControlForm(MarkupNode* control) noexcept;
  void SetCurrentForm(MarkupNode* form) noexcept;
  // The value of a text-like input or button with its white space made
  // spaces (U+3000 kept; a text input loses CR and LF instead).
  void NormalizeValueWhitespace(MarkupNode* input) noexcept;
  // The first bgsound is the document's, and plays in a small-screen
  // layout when the user wants sounds: 0 or STATUS_NO_MEMORY's value.
  int32_t SetBackgroundSound(MarkupNode* bgsound) noexcept;

  // A link element was inserted: its link record, the window icon, and a
  // style sheet loaded or not (*requested, when given, tells which). 0 or
  // a negative answer.
  int32_t HandleStyleSheetLink(MarkupNode* element, bool* requested = nullptr) noexcept;
  // Every style-sheet link's sheet requested again; 0 or a negative answer.
  int32_t ReloadStyleSheets() noexcept;
  void RemoveLinkRecords(MarkupNode* element) noexcept;
  // The element's sheet has loaded: it joins the document's style, disabled
  // when a titled sheet before it is the preferred one and its own title
  // differs. 0 or a negative answer.
  int32_t StyleSheetLoaded(MarkupNode* element) noexcept;
  // The style sheet set reported a change for the element: the root is
  // reflowed.
  void PresentationalChanged(MarkupNode* element) noexcept;
  // The link's sheet, already loaded, added as its style text and parsed
  // now: true when parsed. A sheet importing itself through its ancestors
  // is not read again.
  bool LoadStyleSheetFromCache(MarkupNode* link) noexcept;
  // As LoadStyleSheetFromCache, unless the link already holds its sheet's
  // text: a sheet arrives once. False only when memory ran out here.
  bool LoadStyleSheetOnce(MarkupNode* link) noexcept;
  // The element leaves the document: its sheet, link records and the
  // document's references to it go.
  void RemoveElement(MarkupNode* element) noexcept;

 private:
  // The per-element handling of an inserted node: INSERT_DONE, INSERT_STOP
  // or STATUS_NO_MEMORY's value.
  int32_t HandleInserted(MarkupNode* parent, MarkupNode* node) noexcept;
  // Where a node goes under the parent: before this child, or at the end.
  MarkupNode* InsertionPoint(MarkupNode* parent) const noexcept;
  // The document element and the window's notice: 0 or a negative answer.
  int32_t NoteDocumentElement(MarkupNode* parent, MarkupNode* node) noexcept;
  // The node's style into the cascade chain (with the ancestors below the
  // parent when it went deeper): as InsertNode.
  int32_t StyleInserted(MarkupNode* parent, MarkupNode* node, CascadeNode* parent_cascade) noexcept;
  // The document keeps what it needs of the complete body's style.
  void TakeBodyDefaults(MarkupNode* element) noexcept;
  int32_t ExpandIsindex(MarkupNode* isindex) noexcept;
  // The elements after a finished textarea update their pseudo-classes.
  void UpdateFollowingPseudoClasses(MarkupNode* textarea) noexcept;
  bool SuppressesSource(const TokenAttribute* attributes) noexcept;
  int32_t HandleImage(MarkupNode* img) noexcept;
  void EndObject(MarkupNode* object, CascadeNode* cascade) noexcept;
  int32_t AttachFrame(MarkupNode* frame) noexcept;
  void HandleFrameset(MarkupNode* parent, MarkupNode* frameset) noexcept;
  int32_t LoadStyleSheet(MarkupNode* element, const UrlHandle& url) noexcept;
  bool Preference(int32_t which) const noexcept;
  bool HasWmlContext() const noexcept;
  // The element's WML events registered: 0 or STATUS_NO_MEMORY's value
  // (recorded).
  int32_t RegisterWmlEvents(MarkupNode* element) noexcept;
  // A body or html with a card's timer or entry events registers them.
  int32_t CheckWmlEvents(MarkupNode* element) noexcept;
  // WML and SVG elements: their events, and the SVG manager's notice.
  int32_t HandleForeignInserted(MarkupNode* element) noexcept;
  void EndForeignElement(MarkupNode* element) noexcept;

  MarkupDocState* state_;
  ElementHooksHost* host_ = nullptr;
  MetaHost* meta_host_ = nullptr;
  CascadeLayoutHost* layout_ = nullptr;
  InsertionEnvironment* environment_ = nullptr;
  WmlWindow* wml_ = nullptr;
  SvgManager* svg_ = nullptr;
  bool title_told_ = false;
};

// What a body (or html) element holds: BODY_HOLDS_FRAMESET for a frameset
// child, BODY_HOLDS_CONTENT for visible content before it, else
// BODY_HOLDS_NOTHING. Head-like elements, scripts and styles do not count.
inline constexpr int32_t BODY_HOLDS_NOTHING = 0;
inline constexpr int32_t BODY_HOLDS_CONTENT = 1;
inline constexpr int32_t BODY_HOLDS_FRAMESET = 2;
int32_t BodyContentKind(const MarkupNode* element) noexcept;

// A node of origin 3, or a generated container (1, 4, 7) whose children are
// all provisional.
bool IsProvisionalSubtree(const MarkupNode* node) noexcept;
// The node itself or the next node in document order of origin 3; null.
MarkupNode* NextProvisionalNode(MarkupNode* node) noexcept;
