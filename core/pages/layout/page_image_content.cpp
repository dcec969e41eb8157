/*
 * Answers image queries and paints pictures from the load record stored on the element as an
 * attribute. The record methods look it up afresh on every call, and without one they return an
 * empty or harmless answer. Canvases are reached through their own host, and alternative text
 * needs no element. Drawing first shifts the box from document coordinates by the document view's
 * translation. Measuring uses the view given to SetView while painting asks the page for its
 * document view, so either can be missing without the other.
 */
#include "core/pages/layout/page_image_content.h"

#include <algorithm>

#include "core/canvas/canvas.h"
#include "core/display/view/document_view.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/loads/inline_load_record.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/text/layout_view.h"
#include "core/pages/document/page_document.h"
#include "core/pages/layout/page_canvas_host.h"
#include "core/port/pixel_rect.h"
#include "core/style/computed/computed_style.h"
#include "core/xml/xml_ns_registry.h"

// The attribute value comes back untyped, so the cast is right only while nothing but an
// InlineLoadRecord is stored under this code.
InlineLoadRecord* PageImageContent::RecordOf(const MarkupNode* element) noexcept {
  if (!element) return nullptr;
  const int32_t code = InlineLoadAttributeCode(INLINE_KIND_IMAGE);
  return reinterpret_cast<InlineLoadRecord*>(
      element->GetAttribute(code, ATTR_INLINE_LOAD, 0, ATTR_GROUP_MARKUP, true));
}

const UrlHandle* PageImageContent::ElementUrl(const MarkupNode* element) noexcept {
  MarkupDocument* document = page_->GetMarkupDocument();
  return element->GetResolvedUrlAttribute(HTML_ATTRIBUTE_SRC, XML_NS_INDEX_HTML, false,
                                          document ? document->State() : nullptr);
}

bool PageImageContent::ShowsImages() {
  return (page_->GetViewFlags() & PAGE_VIEW_SHOWS_IMAGES) != 0;
}

ImageFacts PageImageContent::GetRecordImage(MarkupNode* element) {
  InlineLoadRecord* record = RecordOf(element);
  if (!record) return {};
  ImageFacts facts = ImageFactsOf(record->GetImage());
  // The size is wanted now: what arrived is decoded far enough to tell.
  if (facts.empty || facts.width <= 0) {
    // The facts are a copy, so they must be read again after decoding. They can still be empty or
    // without a width if too little data has arrived.
    record->DecodeNow(false);
    facts = ImageFactsOf(record->GetImage());
  }
  return facts;
}

// True only while the element's resolved URL is the one the record already holds and that record
// is not marked loaded. A src changed to another URL answers false until SwitchToElementUrl has
// moved the record to it.
bool PageImageContent::IsNewUrlLoading(MarkupNode* element) {
  InlineLoadRecord* record = RecordOf(element);
  const UrlHandle* url = record ? ElementUrl(element) : nullptr;
  if (!url || url->IsEmpty()) return false;
  return url->Record() == record->Url().Record() && !record->HasFlag(InlineLoadRecord::FLAG_LOADED);
}

Status PageImageContent::SwitchToElementUrl(MarkupNode* element) {
  InlineLoadRecord* record = RecordOf(element);
  if (!record) return STATUS_OK;
  const UrlHandle* url = ElementUrl(element);
  // Null with a src attribute is a failed resolution for want of memory.
  if (!url) {
    return element->HasAttribute(HTML_ATTRIBUTE_SRC, XML_NS_INDEX_HTML, false) ? STATUS_NO_MEMORY
                                                                               : STATUS_OK;
  }
  // The same URL returns before ChangeUrl, so calling this repeatedly does not switch the record
  // again. An empty URL leaves the record on its old one.
  if (url->IsEmpty() || url->Record() == record->Url().Record()) return STATUS_OK;
  // A URL no feeder is made for shows as the alternative text.
  (void)record->ChangeUrl(*url);
  return STATUS_OK;
}

int32_t PageImageContent::MeasureText(const ComputedStyle* style, std::u16string_view text) {
  if (!view_ || !style || text.empty()) return 0;
  // The width depends on the view's current font, so the style's font goes in first; it stays set
  // afterwards.
  style->ApplyFontToView(view_);
  return view_->GetTextWidth(text.data(), static_cast<int32_t>(text.size()), 0);
}

namespace {

// The paint box is in the document's coordinates, as the drawn rectangle
// is kept; the view draws from its own translation.
int32_t LocalX(const DocumentView* view, int32_t x) {
  // Document x 120 under a translation of 100 gives 20. The subtraction is done in 64 bits because
  // INT32_MIN less 1 would overflow 32; the clamp then holds it at INT32_MIN.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{x} - view->GetTranslationX(), INT32_MIN, INT32_MAX));
}
int32_t LocalY(const DocumentView* view, int32_t y) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{y} - view->GetTranslationY(), INT32_MIN, INT32_MAX));
}

}  // namespace

bool PageImageContent::SetOnScreenPosition(MarkupNode* element, const ImagePaintBox& box) {
  InlineLoadRecord* record = RecordOf(element);
  if (!record) return false;
  record->SetPaintedRect(record->Document(), box.x, box.y, box.width, box.height, true, false);
  return true;
}

// Stretches the whole picture over the whole box, so a picture of a single pixel comes out as a
// solid block of its colour.
void PageImageContent::FillColor(MarkupNode* element, const ImagePaintBox& box) {
  DocumentView* view = page_->GetDocumentView();
  InlineLoadRecord* record = RecordOf(element);
  if (!view || !record) return;
  const ImageHandle image = record->GetImage();
  const ImageFacts facts = ImageFactsOf(image);
  if (facts.empty) return;
  const PixelRect source{0, 0, facts.width, facts.height};
  const PixelRect dest{LocalX(view, box.x), LocalY(view, box.y), box.width, box.height};
  (void)view->DrawImagePart(image, source, dest, record);
}

void PageImageContent::DrawRows(MarkupNode* element, const ImagePaintBox& box,
                                const ImageRows& rows) {
  DocumentView* view = page_->GetDocumentView();
  InlineLoadRecord* record = RecordOf(element);
  if (!view || !record || rows.dest_height <= 0) return;
  const ImageHandle image = record->GetImage();
  const ImageFacts facts = ImageFactsOf(image);
  if (facts.empty) return;
  const PixelRect source{0, rows.source_y, facts.width, rows.source_height};
  // dest_y counts from the top of the box. With source_y 10, source_height 5, dest_y 20 and
  // dest_height 10, picture rows 10 to 14 fill box rows 20 to 29 across the full width.
  const PixelRect dest{LocalX(view, box.x), LocalY(view, box.y) + rows.dest_y, box.width, rows.dest_height};
  (void)view->DrawImagePart(image, source, dest, record);
}

bool PageImageContent::GetCanvasSize(MarkupNode* element, int32_t* width, int32_t* height) {
  Canvas* canvas = PageCanvasHost::CanvasOf(element);
  // On false, width and height are left as the caller had them.
  if (!canvas) return false;
  *width = canvas->GetWidth();
  *height = canvas->GetHeight();
  return true;
}

void PageImageContent::PaintCanvas(MarkupNode* element, const ImagePaintBox& box) {
  Canvas* canvas = PageCanvasHost::CanvasOf(element);
  DocumentView* view = page_->GetDocumentView();
  if (!canvas || !view) return;
  // The host keeps nothing but the page. An undrawn canvas has no bitmap
  // and shows nothing.
  PageCanvasHost painter(page_);
  (void)canvas->Paint(&painter, LocalX(view, box.x), LocalY(view, box.y), box.width, box.height);
}

void PageImageContent::DrawAltTextBox(const ImagePaintBox& box, std::u16string_view text,
                                      uint32_t color, uint32_t background) {
  DocumentView* view = page_->GetDocumentView();
  if (!view) return;
  const int32_t x = LocalX(view, box.x);
  const int32_t y = LocalY(view, box.y);
  view->SetColor(background);
  view->FillRectColored(x, y, box.width, box.height, background);
  // Set only after the fill, since DrawAltTextBox takes no colour of its own and would otherwise
  // draw with the background colour still current.
  view->SetColor(color);
  view->DrawAltTextBox(x, y, box.width, box.height, text.data(), static_cast<int32_t>(text.size()));
}
