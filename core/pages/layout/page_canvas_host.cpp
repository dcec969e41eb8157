/*
 * Connects canvas objects to the page that shows them. Sizes are read from the element's
 * attributes, and a repaint turns the element's border box into an invalidated area of the
 * document view. Drawing goes the other way, moving the canvas's rectangle by the view's
 * translation and scaling it to the screen. The view is fetched from the page on each call, and
 * without one both do nothing.
 */
#include "core/pages/layout/page_canvas_host.h"

#include <algorithm>
#include <climits>

#include "core/canvas/canvas.h"
#include "core/display/view/document_view.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/pages/document/page_document.h"
#include "core/pages/document/url_host_source.h"
#include "core/port/pixel_rect.h"
#include "core/port/port_bitmap.h"
#include "core/prefs/host/host_pref_reads.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/resource/url_attributes.h"
#include "core/xml/xml_ns_registry.h"

namespace {

constexpr int32_t DISPLAY_CANVAS_PREF = 11;

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

Canvas* PageCanvasHost::CanvasOf(const MarkupNode* element) noexcept {
  if (!element || !element->IsType(HTML_ELEMENT_CANVAS, XML_NS_TYPE_HTML)) return nullptr;
  // The attribute holds an AttrValueObject pointer, so it is cast to that type first; the
  // static_cast then makes any base class adjustment, and null stays null.
  return static_cast<Canvas*>(reinterpret_cast<AttrValueObject*>(
      element->GetAttribute(ATTR_PRIVATE_OBJECT, ATTR_VALUE_OBJECT, 0, ATTR_GROUP_MARKUP, true)));
}

bool PageCanvasHost::IsCanvasEnabled() const noexcept {
  const PrefGroup* group = CurrentPrefGroup(PREF_GROUP_DISPLAY);
  // Without a display preference group, canvas counts as enabled.
  if (!group) return true;
  UrlHostSource host(page_->GetUrl());
  return ReadHostIntegerPref(group, DISPLAY_CANVAS_PREF, &host) != 0;
}

int32_t PageCanvasHost::GetSizeAttribute(MarkupNode* element, bool width) {
  const int32_t code = width ? HTML_ATTRIBUTE_WIDTH : HTML_ATTRIBUTE_HEIGHT;
  // A missing attribute gives 0, the same answer as an attribute set to 0.
  if (!element || !element->HasAttribute(code, XML_NS_INDEX_HTML, false)) return 0;
  const intptr_t value =
      static_cast<intptr_t>(element->GetAttribute(code, ATTR_NUMBER, 0, XML_NS_INDEX_HTML, false));
  return Clamp32(value);
}

void PageCanvasHost::RepaintElement(MarkupNode* element) {
  MarkupDocument* document = page_->GetMarkupDocument();
  DocumentView* view = page_->GetDocumentView();
  if (!document || !view || !element) return;
  MarkupNode* root = document->Root();
  // A canvas taken out of the tree draws without showing.
  if (!root || !root->IsAncestorOf(element)) return;
  LayoutRect rect;
  if (!document->GetElementBoxRect(element, BOX_RECT_BORDER, &rect)) return;
  // Invalidate takes a width and height, not edges: left 10 and right 110 give 100.
  view->Invalidate(rect.left, rect.top, Clamp32(int64_t{rect.right} - rect.left),
                   Clamp32(int64_t{rect.bottom} - rect.top), false);
}

void PageCanvasHost::DrawBitmapScaled(PortBitmap* bitmap, int32_t x, int32_t y, int32_t width,
                                      int32_t height) {
  DocumentView* view = page_->GetDocumentView();
  if (!view || !bitmap || width <= 0 || height <= 0) return;
  PixelRect screen;
  // The translation is in document units, so it is added before scaling: x 5 under a translation
  // of 20 scales from 25.
  const int32_t doc_x = Clamp32(int64_t{x} + view->GetTranslationX());
  const int32_t doc_y = Clamp32(int64_t{y} + view->GetTranslationY());
  view->ScaleRectToScreen(&screen, doc_x, doc_y, width, height);
  // The whole bitmap is the source, stretched or shrunk when its size differs from the screen
  // rectangle.
  const PixelRect source{0, 0, bitmap->GetWidth(), bitmap->GetHeight()};
  (void)view->DrawBitmap(bitmap, source, screen, true);
}
