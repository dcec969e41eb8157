/*
 * Works out what a list item's marker shows and how much room it takes. Compute takes the ordinal
 * and moves the list's count on, sizes the marker from the list-style type, lets an image of known
 * size replace that size, and last turns the width negative for an inside position. GetImageSize
 * and GetImage find the image by the same path: the style's reference text, then either a skin
 * element's name or a URL resolved against the document's base. Counts and images come through two
 * process-wide pointers, either of which may be null.
 */
#include "core/layout/markers/list_marker.h"

#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/container_reflow_state.h"
#include "core/layout/text/layout_view.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/list_marker.h"
#include "core/url/service/url_module.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Both pointers are borrowed: Install only stores them and nothing here deletes them, so a host
// has to be uninstalled or replaced before it is destroyed.
ListCounterHost* g_counter_host = nullptr;
ListMarkerImages* g_marker_images = nullptr;

constexpr int32_t TYPE_FIRST_BULLET = 96;
constexpr int32_t TYPE_LAST_BULLET = 99;
constexpr int32_t TYPE_FIRST_NUMBERED = 352;
constexpr int32_t TYPE_LAST_NUMBERED = 368;
constexpr int16_t POSITION_INSIDE = 104;
constexpr int32_t MARKER_TEXT_CAPACITY = 100;

// Keeps the ordinal within signed 30 bits, so that masking it into ordinal_and_flags loses nothing
// and GetOrdinal reads the same number back.
int32_t ClampOrdinal(int64_t value) {
  if (value < ListMarker::ORDINAL_MIN) return ListMarker::ORDINAL_MIN;
  if (value > ListMarker::ORDINAL_MAX) return ListMarker::ORDINAL_MAX;
  return static_cast<int32_t>(value);
}

// The lower bound is -32767, not -32768, so that any clamped size can be negated and still fit in
// 16 bits.
int16_t ClampSize(int32_t value) {
  return static_cast<int16_t>(value > 32767 ? 32767 : value < -32767 ? -32767 : value);
}

// The count the container the item flows in keeps while it lays out.
int32_t* ContainerCounter(CascadeNode* node) {
  LayoutCascade* cascade = LayoutCascade::Current();
  ContainerContent* list = cascade && node ? cascade->GetContainer(node) : nullptr;
  ContainerReflowState* state = list ? list->GetReflowState() : nullptr;
  // Points into the container's reflow state, so it is good only as long as that state lives; null
  // when the container is not being laid out.
  return state ? &state->list_counter : nullptr;
}

// The item's ordinal, and the list's count moved on to it.
int32_t TakeOrdinal(CascadeNode* node, LayoutContext* context) {
  int32_t own_count = 0;
  int32_t* counter =
      g_counter_host ? g_counter_host->GetListCounter(node, context) : ContainerCounter(node);
  // An item without a list count starts from a local 0 and so gets ordinal 1, unless its value
  // attribute says otherwise.
  if (!counter) counter = &own_count;
  MarkupNode* element = node ? node->Element() : nullptr;
  // Widened so that neither the step nor a large attribute value overflows before the clamp. With
  // the count at 4 an item gets 5; with a value of 10 it gets 10, and the next item 11.
  int64_t ordinal = int64_t(*counter) + 1;
  if (element && element->HasAttribute(HTML_ATTRIBUTE_VALUE, XML_NS_INDEX_HTML, false)) {
    ordinal = static_cast<intptr_t>(
        element->GetAttribute(HTML_ATTRIBUTE_VALUE, ATTR_NUMBER, 0, XML_NS_INDEX_HTML, false));
  }
  *counter = ClampOrdinal(ordinal);
  return *counter;
}

// Bullets and numbers; 0 by 0 for every other type.
void ComputeTypeSize(ListMarker* marker, const ComputedStyle* style, int32_t ordinal,
                     LayoutContext* context) {
  const int32_t type = style->listStyleType;
  if (type >= TYPE_FIRST_BULLET && type <= TYPE_LAST_BULLET) {
    const int32_t mode = context && context->document ? context->document->GetLayoutMode() : 0;
    const MarkupDocState* state = context ? context->parse_state : nullptr;
    // 15 also holds when there is no parse state to ask. Modes 1 and 2 are tested first and so win
    // over the font-based size, which for a font size of 16 is 16 / 3 + 8 = 13.
    int32_t size = 15;
    if (mode == 1 || mode == 2) {
      size = 10;
    } else if (state && !state->StandardsMode()) {
      size = style->fontSize / 3 + 8;
    }
    marker->width = ClampSize(size);
    marker->height = ClampSize(size);
    return;
  }
  if (type < TYPE_FIRST_NUMBERED || type > TYPE_LAST_NUMBERED) return;
  LayoutView* view = context ? context->view : nullptr;
  // Text cannot be measured without a view, so the marker keeps the 0 by 0 that Compute gave it.
  if (!view) return;
  uni_char text[MARKER_TEXT_CAPACITY];
  const int32_t length = FormatListMarker(ordinal, type, u".", text, MARKER_TEXT_CAPACITY, false);
  // Has to come before the width, line height, ascent and descent are read, as the view answers
  // those for the font set on it.
  style->ApplyFontToView(view);
  marker->width = ClampSize(view->GetTextWidth(text, length, 0) + 8);
  const int32_t line_height = style->GetLineHeight(view);
  // Half of the line height plus ascent less descent: ascent 12, descent 4 and line height 20 give
  // 14.
  marker->height = ClampSize((view->GetFontAscent() + line_height - view->GetFontDescent()) / 2);
}

}  // namespace

ListCounterHost::~ListCounterHost() = default;
ListCounterHost* ListCounterHost::Current() noexcept { return g_counter_host; }
void ListCounterHost::Install(ListCounterHost* host) noexcept { g_counter_host = host; }

ListMarkerImages::~ListMarkerImages() = default;
ListMarkerImages* ListMarkerImages::Current() noexcept { return g_marker_images; }
void ListMarkerImages::Install(ListMarkerImages* images) noexcept { g_marker_images = images; }

int32_t ListMarker::GetOrdinal() const noexcept {
  // Bit 29 is the sign of the 30-bit number.
  const uint32_t bits = ordinal_and_flags & ORDINAL_MASK;
  // The left shift drops the two flag bits and brings bit 29 to the sign bit; the signed shift
  // back then spreads it. A stored 0x3FFFFFFF becomes 0xFFFFFFFC and then -1.
  return static_cast<int32_t>(bits << 2) >> 2;
}

void ListMarker::Compute(ListMarker* marker, CascadeNode* node, LayoutContext* context) noexcept {
  marker->ordinal_and_flags &= ~(HAS_IMAGE | IMAGE_SIZE_KNOWN);
  // Taken before the style is looked at, so an item without a style or with no visible marker
  // still counts in its list. Each call advances the count, so computing an item twice without
  // resetting the count numbers it twice, unless a value attribute fixes it.
  const int32_t ordinal = TakeOrdinal(node, context);
  marker->ordinal_and_flags =
      (marker->ordinal_and_flags & ~ORDINAL_MASK) | (static_cast<uint32_t>(ordinal) & ORDINAL_MASK);
  // Reset before the early return, so a marker computed again without a style does not keep its
  // old size.
  marker->width = 0;
  marker->height = 0;
  LayoutCascade* cascade = LayoutCascade::Current();
  const ComputedStyle* style = cascade && node ? cascade->GetStyle(node) : nullptr;
  if (!style) return;
  ComputeTypeSize(marker, style, ordinal, context);
  if (style->listStyleImage != 0) {
    // Set even when the size stays unknown; the marker then keeps the size its type gave it.
    marker->ordinal_and_flags |= HAS_IMAGE;
    int32_t width = 0;
    int32_t height = 0;
    if (GetImageSize(context ? context->document : nullptr, style, &width, &height)) {
      marker->ordinal_and_flags |= IMAGE_SIZE_KNOWN;
      // Only the width has a minimum: an 8 by 8 image takes 15 by 8.
      marker->width = ClampSize(width < IMAGE_MIN_WIDTH ? IMAGE_MIN_WIDTH : width);
      marker->height = ClampSize(height);
    }
  }
  // Done last, so that it applies to the type's size and the image's alike. A width of 0 stays 0
  // and does not show the position.
  if (style->listStylePosition == POSITION_INSIDE)
    marker->width = static_cast<int16_t>(-marker->width);
}

namespace {

// The URL the style's list-style image names, resolved against the
// document's base; empty for none and for a skin element's name.
UrlHandle ImageUrl(LayoutPageDocument* document, std::u16string_view reference) noexcept {
  UrlHandle url;
  // The document is used unchecked: callers come here only with a non-empty reference, which
  // ImageReference never gives for a null document.
  const MarkupDocState* state = document->GetParseState();
  UrlModule* urls = UrlModule::Current();
  UrlFacade* facade = urls ? urls->Facade() : nullptr;
  if (!state || !facade ||
      facade->GetUrlRelative(&url, state->GetBaseUrl(), reference, false).IsError()) {
    return UrlHandle();
  }
  return url;
}

// The reference text of the style's image; empty when nothing is to be
// shown.
std::u16string_view ImageReference(LayoutPageDocument* document,
                                   const ComputedStyle* style) noexcept {
  // A non-empty result therefore also promises that g_marker_images is set, and both callers use
  // it without a test of their own.
  if (!style || style->listStyleImage == 0 || !document || !g_marker_images) return {};
  if ((document->GetFlags() & DOCUMENT_FLAG_SHOWS_IMAGES) == 0) return {};
  return g_marker_images->GetReferenceText(style->listStyleImage);
}

bool IsSkinName(std::u16string_view reference) noexcept {
  // The length test also makes the callers' substr(2) valid; a bare "s:" passes and yields an
  // empty name.
  return reference.size() >= 2 && reference.substr(0, 2) == u"s:";
}

}  // namespace

ImageHandle ListMarker::GetImage(LayoutPageDocument* document,
                                 const ComputedStyle* style) noexcept {
  const std::u16string_view reference = ImageReference(document, style);
  if (reference.empty()) return ImageHandle();
  if (IsSkinName(reference)) return g_marker_images->GetSkinElementImage(reference.substr(2));
  const UrlHandle url = ImageUrl(document, reference);
  return url.IsEmpty() ? ImageHandle() : g_marker_images->GetImageForUrl(url);
}

// Writes *width and *height only when it returns true, so the caller's values survive a failure.
bool ListMarker::GetImageSize(LayoutPageDocument* document, const ComputedStyle* style,
                              int32_t* width, int32_t* height) noexcept {
  const std::u16string_view reference = ImageReference(document, style);
  if (reference.empty()) return false;
  ImageHandle image;
  if (IsSkinName(reference)) {
    image = g_marker_images->GetSkinElementImage(reference.substr(2));
  } else {
    const UrlHandle url = ImageUrl(document, reference);
    if (url.IsEmpty()) return false;
    image = g_marker_images->GetImageForUrl(url);
    int32_t svg_width = 0;
    int32_t svg_height = 0;
    // An SVG rendering decides the size before the fetched image is considered. It depends on the
    // style's font size, so the same URL can measure differently for two items.
    if (g_marker_images->RenderSvgImage(url, style->fontSize, &svg_width, &svg_height)) {
      *width = svg_width;
      *height = svg_height;
      return true;
    }
  }
  if (image.IsEmpty()) return false;
  const int32_t image_width = image.Width();
  const int32_t image_height = image.Height();
  // An image without a positive width and height counts as unknown, which leaves the type's size
  // standing in Compute.
  if (image_width <= 0 || image_height <= 0) return false;
  *width = image_width;
  *height = image_height;
  return true;
}
