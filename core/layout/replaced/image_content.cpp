/*
 * Lays out and paints images and canvases through an installed host, and falls back to alternative
 * text when there is no picture to draw. GetIntrinsicSize answers with the picture's size or the
 * text's, and OnLoadProgress asks for another layout when a picture's size arrives later. Paint
 * passes the traversal's origin and a style to PaintAt, which draws a colour fill, the decoded
 * rows or the text box. The size-known and alt-text flags carry what layout found over to
 * painting.
 */
#include <algorithm>

#include "core/base/language/language_module.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/content/content_box_side.h"
#include "core/layout/content/content_extras.h"
#include "core/layout/reflow/reflow_host.h"
#include "core/layout/replaced/image_content_host.h"
#include "core/layout/replaced/replaced_content.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/style/computed/computed_style.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Borrowed, and null until a host is installed, so each user tests it first.
ImageContentHost* g_image_host = nullptr;

constexpr int32_t SCALE_UNSCALED = 1000;

}  // namespace

ImageContentHost::~ImageContentHost() = default;

void SetImageContentHost(ImageContentHost* host) noexcept { g_image_host = host; }

ImageContentHost* GetImageContentHost() noexcept { return g_image_host; }

ImageFacts ImageFactsOf(const ImageHandle& image) noexcept {
  ImageFacts facts;
  facts.empty = image.IsEmpty();
  // An empty handle is asked nothing more; the defaults leave width and height at 0, which callers
  // read as no picture.
  if (facts.empty) return facts;
  facts.width = image.Width();
  facts.height = image.Height();
  facts.failed = image.IsFailed();
  facts.color_fill = image.IsColorFill();
  facts.fully_decoded = image.IsFullyDecoded();
  facts.bottom_up = image.IsBottomUp();
  facts.first_row = image.GetFirstDecodedLine();
  // A finished image counts as decoded down to its full height, whatever its last decoded line
  // says.
  facts.last_row = facts.fully_decoded ? facts.height : image.GetLastDecodedLine();
  return facts;
}

// Maps the decoded rows onto the content box in the same proportion. Top-down, 50 of 200 rows in a
// box 100 high give source rows 0 to 50 and a destination height of 50 * 100 / 200 = 25. The
// products are 64-bit so that large images do not overflow.
ImageRows ComputeDecodedRows(const ImageFacts& image, int32_t content_height) noexcept {
  ImageRows rows;
  if (image.height <= 0 || content_height <= 0) return rows;
  const int64_t h = image.height;
  // Rows count from 1 here. With 100 rows, first_row 41 and a box 50 high, f is 50 * 40 / 100 = 20
  // and g is 20 * 100 / 50 = 40, so the lower 30 units show the lower 60 rows.
  if (image.bottom_up && image.first_row > 1) {
    const int64_t r = std::min<int64_t>(image.first_row, h);
    const int64_t f = int64_t(content_height) * (r - 1) / h;
    // Worked back from the rounded f, not taken from first_row, so that the source and the
    // destination begin at the same edge and the scale stays even.
    const int64_t g = f * h / content_height;
    rows.dest_y = static_cast<int32_t>(f);
    rows.dest_height = content_height - rows.dest_y;
    rows.source_y = static_cast<int32_t>(g);
    rows.source_height = static_cast<int32_t>(h - g);
    return rows;
  }
  const int64_t l = std::clamp<int64_t>(image.last_row, 0, h);
  if (l <= 0) return rows;
  rows.source_height = static_cast<int32_t>(l);
  // This can round to 0: one row of 200 in a box 100 high gives 1 * 100 / 200 = 0, and PaintAt
  // then draws no rows.
  rows.dest_height = static_cast<int32_t>(l * content_height / h);
  return rows;
}

// Tries the attribute, then the translation string, then a fixed word. The attribute is tested by
// pointer and not by length, so an empty string it returns is kept as the text.
Status ImageContent::GetAltText(UniString* text, bool standby) const noexcept {
  MarkupNode* element = Element();
  const uni_char* alt =
      element ? element->GetAttributeAsString(standby ? HTML_ATTRIBUTE_STANDBY : HTML_ATTRIBUTE_ALT,
                                              XML_NS_INDEX_HTML, false, false, nullptr)
              : nullptr;
  // A text that cannot be copied is no reason to show another one.
  if (alt) return text->Set(alt);
  if (GetLanguageString(IMAGE_ALT_STRING_ID, text) == STATUS_OK && text->Length() > 0)
    return STATUS_OK;
  return text->Set(u"Image");
}

int32_t ImageContent::Layout(CascadeNode* node, LayoutContext* context) noexcept {
  MarkupNode* element = Element();
  // An image that uses a map has its private scale attributes set back to 1000 before the base
  // class lays it out. Scale attributes that are absent are not added.
  if (element && element->HasAttribute(HTML_ATTRIBUTE_USEMAP, XML_NS_INDEX_HTML, false)) {
    for (int32_t code : {ATTR_PRIVATE_IMAGE_SCALE_X, ATTR_PRIVATE_IMAGE_SCALE_Y}) {
      if (!element->HasAttribute(code, ATTR_GROUP_IMAGE, true)) continue;
      (void)element->SetAttribute(code, ATTR_NUMBER, SCALE_UNSCALED, false, ATTR_GROUP_IMAGE, true,
                                  false, false, false, false);
    }
  }
  return ReplacedContent::Layout(node, context);
}

Status ImageContent::GetIntrinsicSize(CascadeNode* /*node*/, LayoutContext* context, int16_t* width,
                                      int32_t* height, int32_t* ratio) noexcept {
  *width = 0;
  *height = 0;
  *ratio = 0;
  MarkupNode* element = Element();
  ImageContentHost* host = GetImageContentHost();
  if (host && element && host->ShowsImages()) {
    ImageFacts image = host->GetRecordImage(element);
    // The old picture stays while the new URL loads.
    if (image.empty || !host->IsNewUrlLoading(element)) {
      RETURN_IF_ERROR(host->SwitchToElementUrl(element));
      image = host->GetRecordImage(element);
    }
    if (image.width > 0 && image.height > 0) {
      int64_t w = image.width;
      int64_t h = image.height;
      const int32_t mode = context && context->document ? context->document->GetLayoutMode() : 0;
      const bool narrow = mode >= 1 && mode <= 3;
      const ImageScaling scaling = host->GetImageScaling();
      // A reference of 0 stands for 100, which also keeps the divisions below from dividing by
      // zero.
      const int64_t reference = scaling.reference == 0 ? 100 : scaling.reference;
      // This only shrinks: a scale of 50 against 100 turns 800 x 600 into 400 x 300, while a scale
      // equal to or above the reference leaves the size alone.
      if (narrow && scaling.mode == 2 && scaling.scale >= 0 && scaling.scale < reference) {
        w = w * scaling.scale / reference;
        h = h * scaling.scale / reference;
      }
      // A size that arrives after the first layout starts the narrow
      // shrinking of the element afresh.
      if (narrow && WasLaidOut() && !IsSizeKnown() &&
          element->HasAttribute(ATTR_PRIVATE_NARROW_LIMITS, ATTR_GROUP_IMAGE, true)) {
        (void)element->SetAttribute(ATTR_PRIVATE_NARROW_LIMITS, ATTR_NUMBER, 0, false,
                                    ATTR_GROUP_IMAGE, true, false, false, false, false);
      }
      // A 16-bit width past 32767 would read as a percentage.
      *width = static_cast<int16_t>(std::min<int64_t>(w, REPLACED_SIZE_LIMIT));
      *height = static_cast<int32_t>(std::min<int64_t>(h, INT32_MAX));
      SetFlagBit(FLAG_SIZE_KNOWN, true);
      return STATUS_OK;
    }
  }
  // The alternative text's box.
  UniString text;
  RETURN_IF_ERROR(GetAltText(&text, false));
  ContentBoxSide* side = GetBoxSide();
  const ComputedStyle* style = side ? side->GetStyle() : nullptr;
  int64_t text_width = 2;
  if (host && style) {
    text_width += host->MeasureText(style, std::u16string_view(text.Data(), text.Length()));
  }
  // A maximum of 0 means no limit. A text 60 wide gives 62, and a maximum of 50 brings that down
  // to 50.
  if (context && context->maximum_width > 0)
    text_width = std::min<int64_t>(text_width, context->maximum_width);
  *width = static_cast<int16_t>(std::clamp<int64_t>(text_width, 0, REPLACED_SIZE_LIMIT));
  *height =
      style ? std::max(0, style->fontAscent + style->fontDescent + style->fontInternalLeading) : 0;
  // The size-known flag is not set on this path, so OnLoadProgress can still ask for a new layout
  // once the picture has a size.
  SetFlagBit(FLAG_SHOW_ALT_TEXT, true);
  return STATUS_OK;
}

int32_t ImageContent::PaintAt(int32_t x, int32_t y, const ComputedStyle* walk_style) noexcept {
  ContentBoxSide* side = GetBoxSide();
  MarkupNode* element = Element();
  ImageContentHost* host = GetImageContentHost();
  // Outside a pass the box keeps no record: the walk's node has the style.
  const ComputedStyle* style = side && side->GetStyle() ? side->GetStyle() : walk_style;
  if (!host || !element || !style) return 0;
  ImagePaintBox box;
  box.x = x + content_extras::Left(style);
  box.y = y + content_extras::Top(style);
  box.width = std::max(0, GetWidth() - content_extras::Horizontal(style));
  box.height =
      std::max(0, GetHeight() - content_extras::Top(style) - content_extras::Bottom(style));

  const bool shows = host->ShowsImages();
  ImageFacts image = host->GetRecordImage(element);
  // Stricter than layout: while painting, the record switches only if it has no picture and
  // nothing is loading.
  if (image.empty && shows && !host->IsNewUrlLoading(element)) {
    // A record without a picture takes the element's URL once it loaded.
    if (host->SwitchToElementUrl(element) != STATUS_OK) return STATUS_NO_MEMORY.Value();
    image = host->GetRecordImage(element);
  }
  bool registered = false;
  // A picture whose size was not known at layout stays unregistered and so is not drawn into a box
  // made for its text. A colour fill needs no known size.
  if ((IsSizeKnown() && !image.empty && shows) || image.color_fill) {
    registered = host->SetOnScreenPosition(element, box);
  }
  if (image.color_fill) {
    host->FillColor(element, box);
    SetFlagBit(FLAG_SHOW_ALT_TEXT, false);
    return 0;
  }
  if (image.width > 0 && image.height > 0 && registered) {
    const ImageRows rows = ComputeDecodedRows(image, box.height);
    if (rows.dest_height > 0) {
      host->DrawRows(element, box, rows);
      SetFlagBit(FLAG_SHOW_ALT_TEXT, false);
      return 0;
    }
  }
  // A box of 10 or less either way does not get the flag here, though layout may have set it
  // already.
  if (image.failed && box.width > 10 && box.height > 10) SetFlagBit(FLAG_SHOW_ALT_TEXT, true);
  const bool standby = element->Type() == HTML_ELEMENT_OBJECT &&
                       element->HasAttribute(HTML_ATTRIBUTE_STANDBY, XML_NS_INDEX_HTML, false) &&
                       !image.fully_decoded && shows;
  if (ShowsAltText() || standby) {
    // The standby text is used only when the alt-text flag is off; with both, the alternative text
    // wins.
    UniString text;
    // Out of memory paints an empty frame rather than some other text.
    if (GetAltText(&text, standby && !ShowsAltText()) != STATUS_OK) (void)text.Set(nullptr);
    host->DrawAltTextBox(box, std::u16string_view(text.Data(), text.Length()), style->color,
                         IMAGE_ALT_BACKGROUND);
  }
  return 0;
}

int32_t ImageContent::Paint(BoxTraversal* traversal, CascadeNode* node) noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  return PaintAt(traversal->GetTranslationX(), traversal->GetTranslationY(),
                 cascade && node ? cascade->GetStyle(node) : nullptr);
}

int32_t ImageContent::OnLoadProgress(LayoutPageDocument* document) noexcept {
  ImageContentHost* host = GetImageContentHost();
  MarkupNode* element = Element();
  // Once the size is known, further progress needs no layout, so a picture arriving in pieces does
  // not cause one for each piece.
  if (IsSizeKnown() || !host || !element || !host->ShowsImages()) return CONTENT_DONE;
  const ImageFacts image = host->GetRecordImage(element);
  if (image.width > 0 && image.height > 0) {
    if (ContentBoxSide* side = GetBoxSide()) side->MarkDirty();
    // The element and the boxes around it are laid out again, so the line
    // holding the picture takes its size.
    ReflowHost::Current()->MarkDirty(element, document);
  }
  return CONTENT_DONE;
}

Status CanvasContent::GetIntrinsicSize(CascadeNode* /*node*/, LayoutContext* /*context*/,
                                       int16_t* width, int32_t* height, int32_t* ratio) noexcept {
  *ratio = 0;
  ImageContentHost* host = GetImageContentHost();
  // Hidden images take the canvas down to no size at all, while a missing host leaves it the
  // default size.
  if (host && !host->ShowsImages()) {
    *width = 0;
    *height = 0;
    return STATUS_OK;
  }
  int32_t w = REPLACED_DEFAULT_WIDTH;
  int32_t h = REPLACED_DEFAULT_HEIGHT;
  MarkupNode* element = Element();
  // The defaults are put back after a false answer, because the host was given pointers to both
  // values and may have written to them.
  if (host && element && !host->GetCanvasSize(element, &w, &h)) {
    w = REPLACED_DEFAULT_WIDTH;
    h = REPLACED_DEFAULT_HEIGHT;
  }
  *width = static_cast<int16_t>(std::clamp(w, 0, REPLACED_SIZE_LIMIT));
  *height = std::max(h, 0);
  return STATUS_OK;
}

int32_t CanvasContent::Paint(BoxTraversal* traversal, CascadeNode* node) noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  return PaintAt(traversal->GetTranslationX(), traversal->GetTranslationY(),
                 cascade && node ? cascade->GetStyle(node) : nullptr);
}

int32_t CanvasContent::PaintAt(int32_t x, int32_t y, const ComputedStyle* walk_style) noexcept {
  ImageContentHost* host = GetImageContentHost();
  MarkupNode* element = Element();
  ContentBoxSide* side = GetBoxSide();
  const ComputedStyle* style = side && side->GetStyle() ? side->GetStyle() : walk_style;
  if (!host || !element || !style || !host->ShowsImages()) return 0;
  ImagePaintBox box;
  box.x = x + content_extras::Left(style);
  box.y = y + content_extras::Top(style);
  box.width = std::max(0, GetWidth() - content_extras::Horizontal(style));
  box.height = std::max(0, GetHeight() - content_extras::Top(style) - content_extras::Bottom(style));
  // An empty content box is not passed on, so the host has no zero-sized stretch to deal with.
  if (box.width > 0 && box.height > 0) host->PaintCanvas(element, box);
  return 0;
}
