// BoxPaintDocument: what box painting asks of the page document: its flags
// and layout mode, the canvas background the root or the body gave it, its
// size, the background loads of elements (their inline-load records, URL
// resolution, decoding on demand, SVG rendering) and the skin's parts. The
// page document implements it; tests use a double.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/doctree/loads/inline_load_record.h"
#include "core/graphics/images/image_handle.h"
#include "core/port/pixel_rect.h"

class BoxPaintView;
class ComputedStyle;
class MarkupDocState;
class MarkupNode;

// An element's background load as painting reads it, after the load was
// found for the URL (or started).
struct BackgroundImageLoad {
  ImageHandle image;
  // The URL is loaded (load state 2).
  bool loaded = false;
  bool is_svg = false;
  // The element's record has a URL (the one just found).
  bool record_has_url = false;
  // What the view hands the image's listener.
  int32_t image_state = 0;
};

// The background the root or the body gave the canvas.
struct CanvasBackground {
  int32_t color = -1;
  uint32_t image = 0;
  // The style whose background record positions the image, and the
  // element it belongs to; null without a canvas background.
  const ComputedStyle* style = nullptr;
  MarkupNode* element = nullptr;
};

class BoxPaintDocument {
 public:
  virtual ~BoxPaintDocument();

  // DOCUMENT_FLAG_ bits; DOCUMENT_FLAG_SHOWS_IMAGES lets images paint.
  virtual uint32_t GetFlags() = 0;
  virtual void SetFixedBackground() = 0;
  // A box of position fixed was painted.
  virtual void SetFixedContent() {}
  // 0 for none, 1 to 3 for the render modes "RM1" to "RM3".
  virtual int32_t GetLayoutMode() = 0;
  // The render-mode setting "ibs": backgrounds follow the box's zoom.
  virtual bool BackgroundsFollowBoxZoom() = 0;
  virtual MarkupDocState* GetParseState() = 0;
  // The document element is an HTML element, or that of an XML document.
  virtual bool RootIsHtmlOrXml() = 0;
  // False without a canvas background.
  virtual bool GetCanvasBackground(CanvasBackground* out) = 0;
  // The body's background went to the canvas (parse state).
  virtual bool BodyBackgroundOnCanvas() = 0;
  // The document lies in a frame whose parent shows through, or its
  // window is transparent; the document is then marked transparent.
  virtual bool ShowsThrough() = 0;
  virtual void SetTransparent() = 0;
  virtual int32_t GetDefaultBackgroundColor() = 0;
  // The document's size and its horizontal scroll origin, in document
  // units; the height with flag 256 counts what lies below the root box.
  virtual int32_t GetDocumentWidth() = 0;
  virtual int32_t GetDocumentHeight(int32_t flags) = 0;
  virtual int32_t GetScrollOriginX() = 0;

  // The text of a background-image reference word: a URL, or "s:" and a
  // skin part's name; empty for none.
  virtual std::u16string_view GetReferenceText(uint32_t reference) = 0;
  // The element's background inline-load record for the text: the record's
  // own URL when its URL text is the text, else the text resolved against
  // the base URL; a record for another URL starts the load (background
  // kind) and is taken again. False when the URL is empty.
  virtual bool GetBackgroundImage(MarkupNode* element, std::u16string_view text,
                                  BackgroundImageLoad* out) = 0;
  // The loaded SVG image rendered for the positioning area (document
  // units): its size in screen units and the bitmap image of that size,
  // kept by the image provider. False when rendering failed.
  virtual bool RenderSvgBackground(MarkupNode* element, int32_t width, int32_t height,
                                   int32_t* out_width, int32_t* out_height, ImageHandle* out) = 0;
  // The element's record switched to the URL of the last load; true when
  // it changed.
  virtual bool SwitchBackgroundRecord(MarkupNode* element) = 0;
  // The visible part of the image (document coordinates), for decoding on
  // demand.
  virtual void NoteInlineImageArea(MarkupNode* element, const PixelRect& area,
                                   uint32_t paint_flags) = 0;
  // The record decodes at once, as far as its time slice allows.
  virtual void DecodeNow(MarkupNode* element) = 0;
  // The element's list-style image is drawn over the area (document
  // coordinates): its load keeps that place to decode and repaint.
  virtual void NoteListMarkerImage(MarkupNode* /*element*/, const PixelRect& /*area*/) {}
  // The skin paints its part of that name over the rectangle with the
  // view's clip and translation; false when it has no such part.
  virtual bool PaintSkinPart(BoxPaintView* view, std::u16string_view name,
                             const PixelRect& rect) = 0;
  // The element the interactive document highlights (keypad navigation),
  // or null; the paint keeps the first rectangles of its line fragments.
  virtual MarkupNode* GetHighlightedElement() = 0;
};
