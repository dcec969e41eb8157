/*
 * Paints a laid-out page into a view and answers what the box painter asks about the page's size,
 * canvas, backgrounds and image areas. Display clears the rectangle, then walks the tree with this
 * object as the painter's document, so the other methods can be called back during that walk.
 * Background images take two steps: GetBackgroundImage resolves the URL and remembers it in
 * background_url_, and SwitchBackgroundRecord later moves the element's load record to that URL.
 * Layout results come from the hosts object, while settings, view flags and inline loads come from
 * the page.
 */
#include "core/pages/layout/page_layout_paint.h"

#include "core/base/strings/uni_string.h"
#include "core/display/view/document_view.h"
#include "core/doctree/loads/inline_load_record.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/markers/list_marker.h"
#include "core/layout/paint/paint_traversal.h"
#include "core/layout/paint/table_cell_geometry_host.h"
#include "core/pages/document/page_document.h"
#include "core/pages/interactive/interactive_document.h"
#include "core/pages/layout/page_form_controls.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/layout/page_styled_walk.h"
#include "core/port/pixel_rect.h"
#include "core/prefs/pref_groups.h"
#include "core/style/computed/image_references.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"

namespace {

// One for every page: it holds only the view of the paint in progress.
PageFormControls g_form_controls;

using PagePaintWalk = PageStyledWalk<PaintTraversal>;

// Settings of a render-mode section: the least contrast text keeps, and
// the colours it takes on dark and on light backgrounds.
constexpr int32_t RM_TEXT_CONTRAST = 26;
constexpr int32_t RM_TEXT_LIGHT = 27;
constexpr int32_t RM_TEXT_DARK = 28;
// The walk's answer when the layout could not be brought up to date.
constexpr int32_t LAYOUT_NOT_UP_TO_DATE = -13;
// Display's answer after it has invalidated the rectangle instead of painting it; an empty
// rectangle or a page without a root answers 0.
constexpr int32_t NOTHING_PAINTED = -4096;

// The element keeps its background load as an attribute value that is really a pointer, so the
// cast holds only while that attribute stores an InlineLoadRecord. The result can be null, and
// callers test for it.
InlineLoadRecord* BackgroundRecordOf(const MarkupNode* element) {
  if (!element) return nullptr;
  const int32_t code = InlineLoadAttributeCode(INLINE_KIND_BACKGROUND);
  return reinterpret_cast<InlineLoadRecord*>(
      element->GetAttribute(code, ATTR_INLINE_LOAD, 0, ATTR_GROUP_MARKUP, true));
}

}  // namespace

int32_t PageLayoutPaint::Display(const PixelRect& rect, DocumentView* view) {
  if (!view || rect.IsEmpty()) return 0;
  // Cleared before the root is looked up, so a page without a root still loses its old pixels.
  view->ClearRect(rect);
  MarkupNode* root = page_->GetRootElement();
  if (!root) return 0;
  hosts_->Install();
  // The walk's area has inclusive edges: x 10 and width 100 give 10 to 109. The sum is made in 64
  // bits because x + width can pass INT32_MAX before the 1 is taken off, as with x 1 and width
  // INT32_MAX.
  const TraversalRect area{rect.x, rect.y, static_cast<int32_t>(int64_t{rect.x} + rect.width - 1),
                           static_cast<int32_t>(int64_t{rect.y} + rect.height - 1)};
  // Declared ahead of the scope that points to it: locals are destroyed in reverse order, so cells
  // outlives installed.
  TableCellGeometryHost cells;
  ScopedTableCellPaintHost installed(&cells);
  PageFormControls::PaintScope controls(&g_form_controls, view, page_->GetFormDocument());
  int32_t contrast = PAINT_CONTRAST_OFF;
  int32_t light = PAINT_LIGHT_DEFAULT;
  int32_t dark = PAINT_DARK_DEFAULT;
  // A page laid out for a narrow screen keeps its text readable on what
  // is behind it with its render mode's colours.
  if (page_->GetLayoutMode() != 0) {
    const int32_t section = page_->GetLayoutModeIndex();
    contrast = RenderModeColor(section, RM_TEXT_CONTRAST);
    light = RenderModeColor(section, RM_TEXT_LIGHT);
    dark = RenderModeColor(section, RM_TEXT_DARK);
  }
  PagePaintWalk paint(hosts_, view, this, area, hosts_->Pointer()->Selection(), contrast, light,
                      dark);
  // A page waiting for its reflow is laid out before it is painted.
  const int32_t answer = paint.TraverseDocument(root, nullptr, true);
  if (answer != LAYOUT_NOT_UP_TO_DATE) {
    // Over the painted page; four kept may mean more lines than were kept,
    // and the element is then highlighted whole.
    const int32_t count =
        paint.focusRectCount < PaintTraversal::MAX_FOCUS_RECTS ? paint.focusRectCount : 0;
    hosts_->Interaction()->Activation()->UpdateHighlight(true, paint.focusRects, count, rect);
    return answer;
  }
  // Painted again once its layout can be brought up to date.
  view->InvalidateRect(rect, false);
  return NOTHING_PAINTED;
}

// A negative index means the section has no such setting, and 0 is answered without reading the
// preferences.
int32_t PageLayoutPaint::RenderModeColor(int32_t section, int32_t kind) const {
  const int32_t index = DisplayPrefGroup::RenderModePrefIndex(section, kind);
  return index < 0 ? 0 : page_->ReadDisplayPref(index);
}

// The stored element counts only while highlightSet is on; otherwise the answer is null, whatever
// the field still holds.
MarkupNode* PageLayoutPaint::GetHighlightedElement() {
  const InteractiveDocument* document = hosts_->Interaction()->Document();
  return document->highlightSet ? document->highlightElement : nullptr;
}

void PageLayoutPaint::PaintRootWithTemporaryStyle(const PixelRect& rect, DocumentView* view) {
  // Until the sheets arrive only the canvas shows.
  if (view && !rect.IsEmpty()) view->ClearRect(rect);
}

// The view's width is the floor: a root box of 800 in a view of 1024 answers 1024, a box of 1500
// answers 1500. GetHeight applies no such floor.
int32_t PageLayoutPaint::GetWidth() {
  const int32_t box = hosts_->RootBoxWidth();
  return box > page_->GetViewWidth() ? box : page_->GetViewWidth();
}

int32_t PageLayoutPaint::GetHeight() { return hosts_->DocumentHeight(); }

// The new size itself is not used here; with relayout false the call changes nothing.
void PageLayoutPaint::Resize(int32_t, int32_t, bool relayout) {
  if (relayout) hosts_->MarkRootForReflow(page_->GetRootElement());
}

uint32_t PageLayoutPaint::GetFlags() {
  return page_->GetViewFlags() & PAGE_VIEW_SHOWS_IMAGES ? DOCUMENT_FLAG_SHOWS_IMAGES : 0;
}

// The page may have no interactive side yet, and then the note is dropped. The flag is only ever
// set here, not cleared; SetFixedContent works the same way.
void PageLayoutPaint::SetFixedBackground() {
  if (InteractiveDocument* document =
          page_->GetInteractive() ? page_->GetInteractive()->Document() : nullptr)
    document->fixedBackground = 1;
}

void PageLayoutPaint::SetFixedContent() {
  if (InteractiveDocument* document =
          page_->GetInteractive() ? page_->GetInteractive()->Document() : nullptr)
    document->fixedContent = 1;
}

// Modes outside 1 to 3 are reported as 0. Display tests the page's own mode instead, so its
// colours depend on any nonzero value.
int32_t PageLayoutPaint::GetLayoutMode() {
  const int32_t mode = page_->GetLayoutMode();
  return mode >= 1 && mode <= 3 ? mode : 0;
}

MarkupDocState* PageLayoutPaint::GetParseState() { return hosts_->GetParseState(); }

// On success out->style points into this object, so it is valid only as long as the object lives
// and the next successful call rewrites what it shows. On false, out is left untouched.
bool PageLayoutPaint::GetCanvasBackground(CanvasBackground* out) {
  const RootCanvasRecord& canvas = hosts_->RootCanvas();
  MarkupDocState* state = GetParseState();
  if (canvas.IsUnset() || !state) return false;
  ApplyBackgroundValues(canvas, &canvas_style_);
  out->color = canvas.color;
  out->image = canvas.image;
  out->style = &canvas_style_;
  out->element = canvas.from_body ? state->BodyElement() : state->GetDocumentElement();
  return true;
}

bool PageLayoutPaint::BodyBackgroundOnCanvas() { return hosts_->RootCanvas().from_body; }

std::u16string_view PageLayoutPaint::GetReferenceText(uint32_t reference) {
  return ImageReferenceText(reference);
}

// False leaves out untouched and background_url_ empty, so a following SwitchBackgroundRecord does
// nothing. The text is copied first because a string view need not end in a null, which the C
// string passed to ResolveUrl needs.
bool PageLayoutPaint::GetBackgroundImage(MarkupNode* element, std::u16string_view text,
                                         BackgroundImageLoad* out) {
  background_url_ = UrlHandle();
  if (!element || text.empty()) return false;
  UniString terminated;
  if (terminated.Set(text.data(), static_cast<int>(text.size())) != STATUS_OK) return false;
  UrlHandle url;
  if (element->ResolveUrl(&url, terminated.CStr(), GetParseState(), HTML_ATTRIBUTE_BACKGROUND) !=
          STATUS_OK ||
      url.IsEmpty()) {
    return false;
  }
  InlineLoadRecord* record = BackgroundRecordOf(element);
  if (!record || record->Url().Record() != url.Record()) {
    // A refused or failed load leaves the element without the image; a
    // record for another URL stays until this one arrives.
    (void)page_->InlineWork().LoadInline(url, INLINE_KIND_BACKGROUND, nullptr, element, false,
                                         false, false, false);
    // Looked up again, since the load may have given the element a record it did not have before.
    record = BackgroundRecordOf(element);
  }
  background_url_ = url;
  // The image comes from whatever record the element has, while loaded and is_svg describe the new
  // URL. If the record still holds A and the style now names B, image is A's and record_has_url is
  // false.
  out->image = record ? record->GetImage() : ImageHandle();
  out->loaded = url.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADED;
  out->is_svg = out->loaded && url.GetIntAttribute(URL_INT_CONTENT_CODE) == CONTENT_SVG;
  out->record_has_url = record && record->Url().Record() == url.Record();
  out->image_state = 0;
  return true;
}

// Uses up the remembered URL, so a second call without a new GetBackgroundImage answers false. It
// also answers false when the record already has that URL.
bool PageLayoutPaint::SwitchBackgroundRecord(MarkupNode* element) {
  InlineLoadRecord* record = BackgroundRecordOf(element);
  const UrlHandle url = background_url_;
  background_url_ = UrlHandle();
  if (!record || url.IsEmpty() || record->Url().Record() == url.Record()) return false;
  (void)record->ChangeUrl(url);
  // Success is judged by the URL the record now holds, not by the status of the change.
  return record->Url().Record() == url.Record();
}

void PageLayoutPaint::NoteInlineImageArea(MarkupNode* element, const PixelRect& area, uint32_t) {
  page_->InlineWork().SetInlineLoadPosition(
      element, InlinePaintRect{area.x, area.y, area.width, area.height}, true, nullptr);
}

void PageLayoutPaint::NoteListMarkerImage(MarkupNode* element, const PixelRect& area) {
  // An item's image load is its marker's.
  page_->InlineWork().SetInlineLoadPosition(
      element, InlinePaintRect{area.x, area.y, area.width, area.height}, false, nullptr);
}

void PageLayoutPaint::DecodeNow(MarkupNode* element) {
  if (InlineLoadRecord* record = BackgroundRecordOf(element)) record->DecodeNow(false);
}
