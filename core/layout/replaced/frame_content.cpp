/*
 * Connects an iframe's box to the frame it shows, through a host held in a file-wide pointer.
 * Layout takes a first size from GetIntrinsicSize, SetBorderBoxSize then passes the resulting
 * content box to the host so that the frame is sized, Paint passes the position, and Deactivate
 * hides the view. Style comes from the box's side record, and without a host or an element the box
 * only keeps its place.
 */
#include <algorithm>

#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/content/content_box_side.h"
#include "core/layout/content/content_extras.h"
#include "core/layout/replaced/frame_content_host.h"
#include "core/layout/replaced/replaced_content.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

// Borrowed: nothing here deletes it, so whoever installs a host keeps it alive until another one,
// or null, is installed.
FrameContentHost* g_frame_host = nullptr;

}  // namespace

FrameContentHost::~FrameContentHost() = default;

void SetFrameContentHost(FrameContentHost* host) noexcept { g_frame_host = host; }

FrameContentHost* GetFrameContentHost() noexcept { return g_frame_host; }

// 300 x 150, but a dimension whose CSS value is the content size follows
// the frame's document (0 until it has one), and the size is known once that
// document has loaded.
Status FrameContent::GetIntrinsicSize(CascadeNode* /*node*/, LayoutContext* /*context*/,
                                      int16_t* width, int32_t* height, int32_t* ratio) noexcept {
  *width = REPLACED_DEFAULT_WIDTH;
  *height = REPLACED_DEFAULT_HEIGHT;
  *ratio = 0;
  ContentBoxSide* side = GetBoxSide();
  const ComputedStyle* style = side ? side->GetStyle() : nullptr;
  // A frame parked far off-screen does not follow its document's height.
  const bool parked =
      style && ((style->top != ComputedStyle::AUTO_32 && style->top < -1000) ||
                (style->left != ComputedStyle::AUTO_16 && style->left < -1000 &&
                 (style->layoutFlags & ComputedStyle::LAYOUT_LEFT_IS_PERCENTAGE) == 0));
  // A frame with a content-size height and a stored top of -2000 counts as parked, so it keeps the
  // default height instead of starting from 0.
  const bool follow_height =
      style && style->height == ComputedStyle::HEIGHT_CONTENT_SIZE && !parked;
  const bool follow_width = style && style->width == ComputedStyle::WIDTH_CONTENT_SIZE;
  if (follow_width) *width = 0;
  if (follow_height) *height = 0;
  // Two dimensions that do not follow the document need nothing from it, so the size is known at
  // once. This also covers a box without a style.
  bool complete = !follow_width && !follow_height;
  int32_t document_width = 0, document_height = 0;
  FrameContentHost* host = GetFrameContentHost();
  MarkupNode* element = Element();
  if (!complete && host && element &&
      host->GetFrameDocumentSize(element, &document_width, &document_height, &complete)) {
    // The width has 16 bits: a document 40000 wide is held to 32767, where a plain cast would wrap
    // to a negative number.
    if (follow_width) *width = static_cast<int16_t>(std::clamp(document_width, 0, 32767));
    if (follow_height) *height = std::max(document_height, 0);
  }
  SetFlagBit(FLAG_SIZE_KNOWN, complete);
  return STATUS_OK;
}

int32_t FrameContent::SetBorderBoxSize(CascadeNode* node, LayoutContext* context, int32_t width,
                                       int32_t height) noexcept {
  // The base class runs first because the content box below is taken from GetWidth and GetHeight,
  // not from the arguments.
  const int32_t answer = ReplacedContent::SetBorderBoxSize(node, context, width, height);
  ContentBoxSide* side = GetBoxSide();
  const ComputedStyle* style = side ? side->GetStyle() : nullptr;
  MarkupNode* element = Element();
  FrameContentHost* host = GetFrameContentHost();
  if (!host || !element || !style) return answer;
  const int32_t content_width = std::max(0, GetWidth() - content_extras::Horizontal(style));
  const int32_t content_height =
      std::max(0, GetHeight() - content_extras::Top(style) - content_extras::Bottom(style));
  // Only running out of memory replaces the base class's answer; after another failure layout goes
  // on without a sized frame.
  if (host->SizeFrame(element, content_width, content_height) == STATUS_NO_MEMORY)
    return STATUS_NO_MEMORY.Value();
  return answer;
}

int32_t FrameContent::Paint(BoxTraversal* traversal, CascadeNode* node) noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  ContentBoxSide* side = GetBoxSide();
  // Outside a pass the box keeps no record: the walk's node has the style.
  const ComputedStyle* style = side && side->GetStyle() ? side->GetStyle()
                               : cascade && node        ? cascade->GetStyle(node)
                                                        : nullptr;
  MarkupNode* element = Element();
  FrameContentHost* host = GetFrameContentHost();
  if (!host || !element || !style) return 0;
  FrameContentBox box;
  box.x = traversal->GetTranslationX() + content_extras::Left(style);
  box.y = traversal->GetTranslationY() + content_extras::Top(style);
  box.width = std::max(0, GetWidth() - content_extras::Horizontal(style));
  box.height =
      std::max(0, GetHeight() - content_extras::Top(style) - content_extras::Bottom(style));
  // An element that is not visible is still passed on, with false, so that the host can take down
  // a view it showed before.
  host->PlaceFrame(element, box, style->visibility == CSS_KW_VISIBLE);
  return 0;
}

// The frame keeps loading: a box made again for the element shows it.
void FrameContent::Deactivate(LayoutPageDocument* /*document*/) noexcept {
  FrameContentHost* host = GetFrameContentHost();
  if (MarkupNode* element = Element(); host && element) host->HideFrame(element);
}
