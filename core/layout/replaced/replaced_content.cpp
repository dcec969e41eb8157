/*
 * Turns an element's style, its object's own size and the parent's reflow state into a used border
 * box, then reports and places it. Layout fills a ReplacedSizeRequest, lets ResolveReplacedSize
 * compute the sizes and, in modes 1 to 3, lets ApplyNarrowShrinking reduce them. The result lives
 * in packed words: size_ holds width, height and two flags, and flags_ holds the state bits and
 * the minimum width. FinishLayout and GetNarrowWidths read those stored widths, so they give
 * current answers only after Layout has run. The two traversal methods use the stored size to
 * visit the box.
 */
#include "core/layout/replaced/replaced_content.h"

#include <algorithm>

#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/cascade/render_mode.h"
#include "core/layout/content/container_reflow_state.h"
#include "core/layout/content/content_box_side.h"
#include "core/layout/content/content_extras.h"
#include "core/layout/content/content_prefs.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/prefs/pref_groups.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Input type codes: the position of the type keyword in the attribute's
// keyword list, from 1.
constexpr int32_t INPUT_TYPE_CHECKBOX = 2;
constexpr int32_t INPUT_TYPE_RADIO = 3;
constexpr int32_t INPUT_TYPE_SUBMIT = 4;
constexpr int32_t INPUT_TYPE_RESET = 5;
constexpr int32_t INPUT_TYPE_IMAGE = 7;
constexpr int32_t INPUT_TYPE_BUTTON = 9;
constexpr int32_t INPUT_TYPE_PUSHBUTTON = 10;
constexpr int32_t INPUT_TYPE_FILE = 11;
constexpr int32_t INPUT_TYPE_ADD = 22;
constexpr int32_t INPUT_TYPE_MOVE_DOWN = 25;

// The render-mode key "imw", which the style's key list does not name.
constexpr int32_t RENDER_MODE_KEY_IMW = 18;

// Modes 1 to 3 read "RM1" to "RM3", every other "RM4"; without the display
// group its defaults hold.
int32_t RenderModePref(int32_t layout_mode, int32_t key, const int32_t (&defaults)[4]) noexcept {
  // Mode 2 gives section 1; mode 0 and mode 7 both give section 3, the fourth entry of each
  // defaults table.
  const int32_t section = layout_mode >= 1 && layout_mode <= 3 ? layout_mode - 1 : 3;
  const int32_t index = DisplayPrefGroup::RenderModePrefIndex(section, key);
  // A negative index means the key has no preference in this section, so the table's value is the
  // answer.
  if (index < 0) return defaults[section];
  return ContentDisplayPref(index, defaults[section]);
}

constexpr int32_t IFS_DEFAULTS[4] = {1, 1, 2, 2};
// Indexed by section, so only mode 3 has a value other than 0 here.
constexpr int32_t IMW_DEFAULTS[4] = {0, 0, 30, 0};
// All zero: hairline widening in Layout stays off unless a preference turns it on.
constexpr int32_t AIF_DEFAULTS[4] = {0, 0, 0, 0};

bool IsNarrowMode(int32_t mode) noexcept { return mode >= 1 && mode <= 3; }

// Without a context or document the mode is 0, which is not narrow and reads the fourth preference
// section.
int32_t LayoutMode(const LayoutContext* context) noexcept {
  return context && context->document ? context->document->GetLayoutMode() : 0;
}

// A percentage height resolves only against a containing block whose own
// height is known.
int32_t ContainingHeight(ContentBoxSide* side) noexcept {
  // The result is -1 for an unknown height and 0 or more for a known one, so callers can tell a
  // container of height 0 from one whose height is not set. INT32_MIN marks the unset height;
  // other negative values count as 0.
  HeightAncestor ancestor;
  if (!side->GetHeightAncestor(0, &ancestor)) return -1;
  if (ancestor.kind != HeightAncestor::CONTAINER) return -1;
  return ancestor.specified_height == INT32_MIN ? -1 : std::max(ancestor.specified_height, 0);
}

// Borders without a style count nothing, as everywhere in the content
// family; percentage paddings are left out.
int32_t ShrinkExtra(const ComputedStyle* style) noexcept {
  int32_t sum = content_extras::Border(style->borderLeftWidth, style->borderLeftStyle) +
                content_extras::Border(style->borderRightWidth, style->borderRightStyle);
  if (!(style->layoutFlags & ComputedStyle::LAYOUT_PADDING_LEFT_PERCENTAGE))
    sum += std::max<int32_t>(style->paddingLeft, 0);
  if (!(style->layoutFlags & ComputedStyle::LAYOUT_PADDING_RIGHT_PERCENTAGE))
    sum += std::max<int32_t>(style->paddingRight, 0);
  return sum;
}

// The content's own answer comes first: an element's type matters only once IsFormControl has said
// yes. The element type is tried before the input type, which decides only for what the switch
// leaves over.
ReplacedNarrowKind NarrowKind(const ReplacedContent* content, const MarkupNode* element) noexcept {
  if (!content->IsFormControl()) return REPLACED_NARROW_NOT_FORM_CONTROL;
  if (!element) return REPLACED_NARROW_OTHER_CONTROL;
  switch (element->Type()) {
    case HTML_ELEMENT_TEXTAREA:
      return REPLACED_NARROW_TEXTAREA;
    case HTML_ELEMENT_SELECT:
    case HTML_ELEMENT_KEYGEN:
      return REPLACED_NARROW_SELECT;
    case HTML_ELEMENT_BUTTON:
      return REPLACED_NARROW_BUTTON;
    default:
      break;
  }
  const int32_t type = element->GetInputType();
  // The range takes in the codes 23 and 24 between the two named ends, so all four count as
  // buttons.
  if (type >= INPUT_TYPE_ADD && type <= INPUT_TYPE_MOVE_DOWN) return REPLACED_NARROW_BUTTON;
  switch (type) {
    case INPUT_TYPE_CHECKBOX:
    case INPUT_TYPE_RADIO:
      return REPLACED_NARROW_CHECKABLE;
    case INPUT_TYPE_SUBMIT:
    case INPUT_TYPE_RESET:
    case INPUT_TYPE_BUTTON:
    case INPUT_TYPE_PUSHBUTTON:
      return REPLACED_NARROW_BUTTON;
    case INPUT_TYPE_FILE:
      return REPLACED_NARROW_FILE;
    // The image type also ends here when its content says it is a form control.
    default:
      return REPLACED_NARROW_OTHER_CONTROL;
  }
}

}  // namespace

// Replaces both dimensions and keeps bits 15 and 31. For 300 x 150 the word gets 300 << 16 | 150,
// which is 0x012C0096, plus whichever flags were set.
void ReplacedContent::SetSize(int32_t width, int32_t height) noexcept {
  auto clamp = [](int32_t v) -> uint32_t {
    // Without the limit a height of 32768 would set bit 15 and read back as a percentage height; a
    // width that large would set the laid-out bit.
    return v < 0 ? 0u : v > int32_t(SIZE_MASK) ? SIZE_MASK : uint32_t(v);
  };
  size_ = (size_ & (FLAG_BIT | HEIGHT_FLAG_BIT)) | clamp(height) | (clamp(width) << 16);
}

MarkupNode* ReplacedContent::Element() const noexcept {
  ContentBoxSide* side = GetBoxSide();
  return side ? side->GetElement() : nullptr;
}

// The default is an object with no size and no ratio. The three outputs are written without a
// check, so callers must pass valid pointers.
Status ReplacedContent::GetIntrinsicSize(CascadeNode* /*node*/, LayoutContext* /*context*/,
                                         int16_t* width, int32_t* height, int32_t* ratio) noexcept {
  *width = 0;
  *height = 0;
  *ratio = 0;
  return STATUS_OK;
}

int32_t ReplacedContent::SetBorderBoxSize(CascadeNode* /*node*/, LayoutContext* /*context*/,
                                          int32_t width, int32_t height) noexcept {
  // SetSize keeps the flag bits, so comparing whole words detects a change of width or height
  // alone. The comparison sees stored values: 40000 after 50000 is no change, since both are kept
  // as 32767.
  const uint32_t before = size_;
  SetSize(width, height);
  return size_ == before ? CONTENT_UNCHANGED : CONTENT_STOP;
}

void ReplacedContent::StoreWidths(int32_t minimum, int32_t maximum) noexcept {
  // The minimum shares flags_ with the three state bits below it, so it must fit 15 bits and its
  // old value must be masked out first. A minimum of 100 is stored as 100 << 3, or 800. The
  // maximum has 16 bits of its own and saturates at 65535.
  const uint32_t min15 = static_cast<uint32_t>(std::clamp(minimum, 0, int32_t(SIZE_MASK)));
  flags_ = (flags_ & ~(SIZE_MASK << MINIMUM_SHIFT)) | (min15 << MINIMUM_SHIFT);
  maximum_width_ = static_cast<uint16_t>(std::clamp(maximum, 0, 0xFFFF));
}

// Returns CONTENT_UNCHANGED without a style, the status value when the intrinsic size fails, else
// the answer of SetBorderBoxSize. On such a failure the size word and the reported widths keep
// what the previous layout stored.
int32_t ReplacedContent::Layout(CascadeNode* node, LayoutContext* context) noexcept {
  ContentBoxSide* side = GetBoxSide();
  const ComputedStyle* style = side ? side->GetStyle() : nullptr;
  if (!style) return CONTENT_UNCHANGED;
  MarkupNode* element = side->GetElement();
  ContainerContent* parent = side->GetParentContainer();
  const ContainerReflowState* parent_state = parent ? parent->GetReflowState() : nullptr;

  ReplacedSizeRequest request;
  request.allows_zero_size = AllowsZeroSize();
  request.horizontal_extra = content_extras::Horizontal(style);
  request.vertical_extra = content_extras::Top(style) + content_extras::Bottom(style);
  request.shrink_extra = ShrinkExtra(style);
  request.border_box = style->boxSizing == CSS_KW_BORDER_BOX;
  // A percentage minimum is passed on as a flag with the length set to 0, so it is never taken for
  // a length.
  request.min_width_percentage =
      (style->styleFlags & ComputedStyle::STYLE_FLAG_MIN_WIDTH_PERCENTAGE) != 0;
  request.min_width = request.min_width_percentage ? 0 : std::max<int32_t>(style->minWidth, 0);
  const bool max_percent =
      (style->styleFlags & ComputedStyle::STYLE_FLAG_MAX_WIDTH_PERCENTAGE) != 0;
  // A percentage or negative maximum leaves the request's default in place.
  if (style->HasMaxWidth() && !max_percent && style->maxWidth >= 0)
    request.max_width = style->maxWidth;
  request.min_height = std::max<int32_t>(style->minHeight, 0);
  if (style->HasMaxHeight() && style->maxHeight >= 0) request.max_height = style->maxHeight;

  request.width_content_sized = style->width == ComputedStyle::WIDTH_CONTENT_SIZE;
  if (style->width >= 0 || content_extras::IsPercentWidth(style->width))
    request.css_width = style->width;
  request.shrink_to_fit = parent_state && (parent_state->width_flags & WIDTH_REQUEST_SHRINK) != 0;
  // Three cases: a parent in reflow gives its content width, a box without a parent gets the
  // viewport's, and a parent without reflow state leaves the default.
  if (parent_state) {
    request.available_width = std::max(parent_state->content_width, 0);
  } else if (!parent) {
    request.available_width = side->GetViewportWidth();
  }
  const int32_t containing_height = ContainingHeight(side);
  request.available_height = containing_height;
  // Stays true even when the percentage cannot be resolved, because SetFlag below records how the
  // height was written, not whether it was usable.
  request.height_percentage = content_extras::IsPercentHeight(style->height);
  if (style->height >= 0) {
    request.css_height = style->height;
  } else if (request.height_percentage && containing_height >= 0) {
    // Percentages are stored negated: -50 in a container of 600 gives 600 * 50 / 100 = 300. The
    // product is formed in 64 bits so that a tall container cannot overflow it.
    request.css_height =
        static_cast<int32_t>(int64_t(containing_height) * -int64_t(style->height) / 100);
  }
  const int32_t mode = LayoutMode(context);
  request.widen_hairline =
      IsNarrowMode(mode) && RenderModePref(mode, RENDER_MODE_KEY_AIF, AIF_DEFAULTS);

  // Cleared before anything can return early, so an answer from an earlier layout does not survive
  // a failed one.
  SetFlagBit(FLAG_SHOW_ALT_TEXT, false);
  const bool width_definite = !IsReplacedWidthIndefinite(request);
  const bool height_definite = !IsReplacedHeightIndefinite(request);
  // Two definite dimensions are enough when the parent asks for no widths. When it does ask, the
  // width must also be a length, without a percentage minimum; otherwise the object's own size is
  // needed for the answer.
  const bool css_fixes_size = width_definite && height_definite &&
                              (!parent_state || parent_state->width_flags == 0 ||
                               (style->width >= 0 && !request.min_width_percentage));
  if (css_fixes_size) {
    SetFlagBit(FLAG_SIZE_KNOWN, true);
  } else {
    // The size-known bit is not touched on this path by Layout itself; it stays as it was unless
    // GetIntrinsicSize changes it.
    int16_t intrinsic_width = 0;
    int32_t intrinsic_height = 0;
    int32_t ratio = 0;
    const Status status =
        GetIntrinsicSize(node, context, &intrinsic_width, &intrinsic_height, &ratio);
    if (status != STATUS_OK) return status.Value();
    request.intrinsic_width = intrinsic_width;
    request.intrinsic_height = intrinsic_height;
    request.ratio = std::max(ratio, 0);
  }
  // Must follow the branch above: an image answers with IsSizeKnown, which that branch may just
  // have set.
  request.keeps_intrinsic_ratio = KeepsIntrinsicRatio();

  ReplacedUsedSize used = ResolveReplacedSize(request);
  if (IsNarrowMode(mode)) ApplyNarrowShrinking(node, context, &request, &used);

  // Tested after narrowing, on the size without padding and borders: 11 x 11 qualifies, 10 x 200
  // does not.
  if (width_definite && height_definite && used.width > 10 && used.height > 10) {
    SetFlagBit(FLAG_SHOW_ALT_TEXT,
               element && element->HasAttribute(HTML_ATTRIBUTE_ALT, XML_NS_INDEX_HTML, false));
  }
  // The flags and widths are stored before the virtual SetBorderBoxSize, so an override finds them
  // current.
  SetFlag(request.height_percentage);
  SetHeightFlag(true);
  StoreWidths(used.minimum_width, used.maximum_width);
  return SetBorderBoxSize(node, context, used.border_width, used.border_height);
}

// Compares max_width with the element's limits. With start 200 and room 100, a maximum of 300 or
// more changes nothing, 200 to 299 shrinks in proportion, and below 200 the width drops to 0.
// Elements without the attribute are left alone.
void ReplacedContent::ApplyNarrowShrinking(CascadeNode* /*node*/, LayoutContext* context,
                                           ReplacedSizeRequest* request,
                                           ReplacedUsedSize* used) noexcept {
  MarkupNode* element = Element();
  if (!element || !element->HasAttribute(ATTR_PRIVATE_NARROW_LIMITS, ATTR_GROUP_IMAGE, true)) {
    return;
  }
  const uint32_t limits = static_cast<uint32_t>(
      element->GetAttribute(ATTR_PRIVATE_NARROW_LIMITS, ATTR_NUMBER, 0, ATTR_GROUP_IMAGE, true));
  const int64_t start = limits & 0xFFFF;
  const int64_t room = limits >> 16;
  const int64_t m = request->max_width;
  // A negative maximum means there is none.
  if (m < 0 || m >= start + room) return;
  const int32_t old_width = used->width;
  if (m < start) {
    const bool image_input =
        element->Type() == HTML_ELEMENT_INPUT && element->GetInputType() == INPUT_TYPE_IMAGE;
    // Form controls other than image inputs keep their resolved size here instead of collapsing.
    if (IsFormControl() && !image_input) return;
    used->width = 0;
  } else {
    int16_t narrow = 0;
    int16_t minimum = 0;
    int32_t maximum = 0;
    // GetNarrowWidths reads the stored minimum, so this layout's widths must be stored first;
    // otherwise it would work from the previous layout's.
    StoreWidths(used->minimum_width, used->maximum_width);
    GetNarrowWidths(LayoutMode(context), &narrow, &minimum, &maximum);
    const ContentBoxSide* side = GetBoxSide();
    const ComputedStyle* style = const_cast<ContentBoxSide*>(side)->GetStyle();
    const int32_t allowance =
        IsFormControl()
            ? request->shrink_extra
            : ReplacedNarrowAllowance(
                  style->paddingLeft,
                  style->layoutFlags & ComputedStyle::LAYOUT_PADDING_LEFT_PERCENTAGE,
                  style->paddingRight,
                  style->layoutFlags & ComputedStyle::LAYOUT_PADDING_RIGHT_PERCENTAGE,
                  content_extras::Border(style->borderLeftWidth, style->borderLeftStyle),
                  content_extras::Border(style->borderRightWidth, style->borderRightStyle));
    // Both ends are border-box widths turned into content widths, each by its own deduction.
    const int64_t low = narrow - allowance;
    const int64_t high = minimum - request->horizontal_extra;
    // Moves from low at start towards high at start + room. With low 20, high 220, start 200, room
    // 100 and a maximum of 250, the width is 20 + 200 * 50 / 100 = 120.
    const int64_t width = high > low && room > 0 ? low + (high - low) * (m - start) / room : low;
    used->width = static_cast<int32_t>(std::clamp<int64_t>(width, 0, REPLACED_SIZE_LIMIT));
    if (!IsFormControl() && room > 0) {
      // Reduces the part above keep by the same proportion. Halfway through the room, a padding of
      // 10 with keep 2 becomes 2 + 8 * 50 / 100 = 6; values at or below keep stay whole.
      auto shrink = [&](int32_t value, int32_t keep) -> int32_t {
        if (value <= keep) return value;
        return static_cast<int32_t>(keep + (value - keep) * (m - start) / room);
      };
      const int32_t pl = std::max<int32_t>(style->paddingLeft, 0);
      const int32_t pr = std::max<int32_t>(style->paddingRight, 0);
      const int32_t bl = content_extras::Border(style->borderLeftWidth, style->borderLeftStyle);
      const int32_t br = content_extras::Border(style->borderRightWidth, style->borderRightStyle);
      const int32_t removed =
          (pl - shrink(pl, 2)) + (pr - shrink(pr, 2)) + (bl - shrink(bl, 1)) + (br - shrink(br, 1));
      request->horizontal_extra = std::max(request->horizontal_extra - removed, 0);
    }
  }
  // An automatic height follows the width: 400 x 200 narrowed to 120 becomes 60 high. An old width
  // of 0 gives no proportion to divide by, so the height takes the limit.
  if (KeepsIntrinsicRatio() && used->width != old_width && request->css_height == REPLACED_AUTO) {
    used->height = old_width == 0
                       ? REPLACED_SIZE_LIMIT
                       : static_cast<int32_t>(std::min<int64_t>(
                             int64_t(used->height) * used->width / old_width, REPLACED_SIZE_LIMIT));
  }
  // The border sizes from ResolveReplacedSize are out of date once the width, height or horizontal
  // extra has changed, so they are rebuilt here.
  used->border_width = std::min(used->width + request->horizontal_extra, REPLACED_SIZE_LIMIT);
  used->border_height = used->height + request->vertical_extra;
  if (IsImage() && IsSizeKnown() &&
      element->HasAttribute(HTML_ATTRIBUTE_USEMAP, XML_NS_INDEX_HTML, false)) {
    WriteMapScales(element, *request, *used);
  }
}

// The reference is the size the image would have from its CSS lengths or its own size; the scale
// compares the narrowed size with it.
void ReplacedContent::WriteMapScales(MarkupNode* element, const ReplacedSizeRequest& request,
                                     const ReplacedUsedSize& used) noexcept {
  const int64_t iw = std::max(request.intrinsic_width, 0);
  const int64_t ih = std::max(request.intrinsic_height, 0);
  const bool width_length = request.css_width >= 0 && !request.width_content_sized;
  const bool height_length = request.css_height >= 0 && !request.height_percentage;
  int64_t reference_width = width_length ? request.css_width : iw;
  // With only a height given, the width follows the object's proportions: height 100 on a 400 x
  // 200 image gives 200. A percentage width is not automatic and keeps the intrinsic width as
  // reference.
  if (!width_length && request.css_width == REPLACED_AUTO && height_length && ih > 0)
    reference_width = request.css_height * iw / ih;
  int64_t reference_height = height_length ? request.css_height : ih;
  if (!height_length && width_length && iw > 0) reference_height = request.css_width * ih / iw;
  auto write = [&](int32_t code, int64_t reference, int64_t size) {
    // A zero reference cannot be divided by, and an equal size needs no scale, so neither writes
    // an attribute.
    if (reference == 0 || reference == size) return;
    // Scales are in thousandths: 120 against a reference of 400 is 300. The lower bound of 1 means
    // a width narrowed to 0 still writes a nonzero scale.
    const int64_t scale = std::clamp<int64_t>(size * 1000 / reference, 1, INT32_MAX);
    (void)element->SetAttribute(code, ATTR_NUMBER, static_cast<uintptr_t>(scale), false,
                                ATTR_GROUP_IMAGE, true, false, false, false, false);
  };
  write(ATTR_PRIVATE_IMAGE_SCALE_X, reference_width, used.width);
  write(ATTR_PRIVATE_IMAGE_SCALE_Y, reference_height, used.height);
}

int32_t ReplacedContent::LayoutChildren(CascadeNode* node, LayoutContext* context,
                                        MarkupNode* start, int32_t position) noexcept {
  ContentBoxSide* side = GetBoxSide();
  if (!side) return CONTENT_DONE;
  // Any other resume point is passed on unchanged.
  if (start && start == side->GetElement()) {
    start = nullptr;
    position = CONTENT_FROM_START;
  }
  return side->ReflowChildren(node, context, start, position);
}

bool ReplacedContent::GetNarrowWidths(int32_t layout_mode, int16_t* narrow_minimum,
                                      int16_t* minimum, int32_t* maximum) noexcept {
  // At most 15 bits were stored, so the value fits the signed 16-bit output without turning
  // negative.
  const int32_t stored = GetMinimumWidth();
  *minimum = static_cast<int16_t>(stored);
  *maximum = maximum_width_;
  ContentBoxSide* side = GetBoxSide();
  const ComputedStyle* style = side ? side->GetStyle() : nullptr;
  ReplacedNarrowRequest request;
  request.kind = NarrowKind(this, side ? side->GetElement() : nullptr);
  request.ifs = RenderModePref(layout_mode, RENDER_MODE_KEY_IFS, IFS_DEFAULTS);
  request.imw = RenderModePref(layout_mode, RENDER_MODE_KEY_IMW, IMW_DEFAULTS);
  request.stored_minimum = stored;
  request.allows_zero_size = AllowsZeroSize();
  // Without a style the request keeps its default extras, and the narrow minimum is still
  // computed.
  if (style) {
    request.shrink_extra = ShrinkExtra(style);
    // Form controls give up their full borders and length paddings; other contents use
    // ReplacedNarrowAllowance, in line with ShrinksPaddingInNarrowMode. ApplyNarrowShrinking
    // subtracts the same allowance, so the two must change together.
    request.allowance =
        IsFormControl()
            ? request.shrink_extra
            : ReplacedNarrowAllowance(
                  style->paddingLeft,
                  style->layoutFlags & ComputedStyle::LAYOUT_PADDING_LEFT_PERCENTAGE,
                  style->paddingRight,
                  style->layoutFlags & ComputedStyle::LAYOUT_PADDING_RIGHT_PERCENTAGE,
                  content_extras::Border(style->borderLeftWidth, style->borderLeftStyle),
                  content_extras::Border(style->borderRightWidth, style->borderRightStyle));
  }
  *narrow_minimum = static_cast<int16_t>(ComputeReplacedNarrowMinimum(request));
  return true;
}

int32_t ReplacedContent::FinishLayout(LayoutContext* context) noexcept {
  ContentBoxSide* side = GetBoxSide();
  if (!side) return CONTENT_DONE;
  ContainerContent* parent = side->GetParentContainer();
  const ContainerReflowState* state = parent ? parent->GetReflowState() : nullptr;
  // A box without a parent reports every time, with flags 0. A parent is served only if it is in
  // reflow and asked for a report.
  if (!parent || (state && (state->width_flags & WIDTH_REQUEST_REPORT) != 0)) {
    int16_t narrow = 0;
    int16_t minimum = 0;
    int32_t maximum = 0;
    GetNarrowWidths(LayoutMode(context), &narrow, &minimum, &maximum);
    side->ReceiveWidths(context, state ? state->width_flags : 0, narrow, minimum, maximum,
                        GetWidth());
  }
  return CONTENT_DONE;
}

void ReplacedContent::Traverse(BoxTraversal* traversal, CascadeNode* node) noexcept {
  ContentBoxSide* side = GetBoxSide();
  const ComputedStyle* style = side ? side->GetStyle() : nullptr;
  // An invisible box gets neither the visit nor the end entry, so the two stay paired.
  if (!style || style->visibility != CSS_KW_VISIBLE) return;
  traversal->VisitReplacedContent(node, this, nullptr);
  traversal->EndAtomicItem(node);
}

void ReplacedContent::TraverseOnLine(BoxTraversal* traversal, CascadeNode* node, LineItem* line,
                                     const ReplacedLinePlace& place) noexcept {
  if (place.stopped) return;
  ContentBoxSide* side = GetBoxSide();
  const ComputedStyle* style = side ? side->GetStyle() : nullptr;
  // The box's own style wins, then the one the walk computed, then the current cascade's; with
  // none of them the element is skipped.
  if (!style) style = place.style;
  // Outside a pass the box keeps no record: the walk's node has the style.
  if (!style) {
    LayoutCascade* cascade = LayoutCascade::Current();
    style = cascade && node ? cascade->GetStyle(node) : nullptr;
  }
  if (!style) return;
  if (style->visibility != CSS_KW_VISIBLE && !place.wants_invisible) return;
  // The offset counts from the line's start edge, so right to left it is measured from the right:
  // line width 500, box width 100 and offset 20 give x = 380.
  const int32_t x =
      place.right_to_left ? place.line_width - GetWidth() - place.offset : place.offset;
  // GetBaseline is the full height unless overridden, which puts the bottom edge on the line's
  // baseline. The bottom margin then lifts contents without editable text: baseline 80, height 50
  // and margin 5 give y = 25.
  int32_t y = place.baseline - GetBaseline();
  if (!HasEditableText()) y -= place.margin_bottom;
  traversal->Translate(x, y);
  traversal->VisitReplacedContent(node, this, line);
  traversal->EndAtomicItem(node);
  // Undoes the move for whatever is visited next. The early returns all come before the first
  // Translate, so the origin is left as it was found.
  traversal->Translate(-x, -y);
}
