// The view as the scrollable window onto its document: its size and place,
// the visible area and layout viewport, the two scroll bars (shown by the
// scrolling mode and the content size, on the left for left-handed users),
// scrolls clamped to the content and carried out by moving pixels, and
// zoom.
#include <cstdint>

#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/display/tree/plugin_view_node.h"
#include "core/display/view/document_view.h"
#include "core/display/view/scrollbar_corner.h"
#include "core/display/view/view_clamp.h"
#include "core/display/view/view_hosts.h"
#include "core/display/view/view_scrollbar_painting.h"
#include "core/display/view/view_tree_link.h"
#include "core/port/port_ui_defaults.h"
#include "core/prefs/input/input_command.h"
#include "core/widgets/base/control_painter_set.h"
#include "core/widgets/base/widget_prefs.h"
#include "core/widgets/host/control_host.h"
#include "core/widgets/host/widget_container.h"
#include "core/widgets/scrollbar/scrollbar_widget.h"

namespace {

// "Go to end": keeps a log window at its bottom.
constexpr int32_t ACTION_GO_TO_END = 60;
constexpr int32_t SCROLL_LINE_STEP = 30;
// The steps count document units, as the bars' ranges do. UpdateScrollbars pages by the visible
// length less this overlap, so a view showing 600 units moves by 580 and the last 20 stay in
// sight.
constexpr int32_t SCROLL_PAGE_OVERLAP = 20;
// Print, projection and tv keep their page across a relayout.
constexpr int32_t PAGED_MEDIA = 0x25;

}  // namespace

ViewSpatialNavigator::~ViewSpatialNavigator() = default;
ViewScrollListener::~ViewScrollListener() = default;

// IsScrollbarOnLeft reads this preference and the next one itself when the view has no settings
// object, so a default changed here (off for left-handed, on for flipping) has to change there
// too.
bool ViewSettings::IsLeftHandedUi() { return ReadDisplayPref(DISPLAY_PREF_LEFT_HANDED_UI, 0) != 0; }
bool ViewSettings::RtlFlipsUi() { return ReadDisplayPref(DISPLAY_PREF_RTL_FLIPS_UI, 1) != 0; }
// The host is part of the lookup, so the answer can differ from one site to another. It is null
// when the view has no document.
bool ViewSettings::ScrollbarColorsEnabled(const uni_char* host) {
  return ReadDisplayPref(DISPLAY_PREF_SCROLLBAR_COLORS, 0, host) != 0;
}

bool ViewSettings::FramesShowActive() {
  return ReadDisplayPref(DISPLAY_PREF_FRAMES_SHOW_ACTIVE, 0) != 0;
}

// The bars' own painters measure them; a view whose bars are not made yet
// (or have no painters) takes the platform's width.
int32_t DocumentView::GetScrollbarThickness() {
  // Both thickness methods ask the bar's painters first, then uiDefaults, and give 0 when there is
  // neither, which leaves the visible area as large as the view.
  ControlPainterSet* painters = verticalBar ? verticalBar->GetPainterSet() : nullptr;
  if (painters) return painters->GetScrollbarWidth(verticalBar);
  return uiDefaults ? uiDefaults->GetScrollbarWidth() : 0;
}

int32_t DocumentView::GetHorizontalScrollbarThickness() {
  ControlPainterSet* painters = horizontalBar ? horizontalBar->GetPainterSet() : nullptr;
  if (painters) return painters->GetScrollbarHeight(horizontalBar);
  return uiDefaults ? uiDefaults->GetScrollbarHeight() : 0;
}

// Depends on verticalVisible, so code that changes that flag must measure again afterwards. A view
// narrower than its bar counts as 0 wide: 10 pixels with a bar of 16 gives 0, not -6.
int32_t DocumentView::GetVisibleScreenWidth() {
  const int64_t w = int64_t{viewWidth} - (verticalVisible ? GetScrollbarThickness() : 0);
  return w > 0 ? ClampToInt32(w) : 0;
}

int32_t DocumentView::GetVisibleScreenHeight() {
  const int64_t h =
      int64_t{viewHeight} - (horizontalVisible ? GetHorizontalScrollbarThickness() : 0);
  return h > 0 ? ClampToInt32(h) : 0;
}

// The control host's root wins. The loose root, made by CreateScrollbars, serves a view that had
// no host root when its bars were made.
UiControl* DocumentView::GetRootWidget() const {
  UiControl* root = controlHost ? controlHost->GetRoot() : nullptr;
  return root ? root : looseRoot.get();
}

// Makes the two bars and the corner once; a second call returns at the first test. The three
// pointers are set together at the end, so the other methods test verticalBar alone and then use
// horizontalBar and scrollbarCorner as well.
Status DocumentView::CreateScrollbars() {
  if (verticalBar) return STATUS_OK;
  UiControl* root = GetRootWidget();
  // With no host root the view makes a container of its own, at its own origin and of its full
  // size. It is kept even if making the bars then fails, and a later attempt finds it through
  // GetRootWidget.
  if (!root) {
    if (!loosePainting) loosePainting = MakeOwn<ViewScrollbarPainting>(this);
    Own<WidgetContainer> made;
    if (!loosePainting || CreateWidget(&made, nullptr).IsError()) return STATUS_NO_MEMORY;
    made->SetDocumentView(loosePainting.get());
    made->SetRect(PixelRect{0, 0, viewWidth, viewHeight}, false);
    made->SetDocumentPosition(0, 0);
    root = made.get();
    looseRoot = std::move(made);
  }
  Own<ScrollbarWidget> vertical, horizontal;
  Own<ScrollbarCorner> corner;
  // All three widgets are made before one is attached. A failure here frees those already made and
  // leaves verticalBar null, so that CreateScrollbars can be tried again.
  RETURN_IF_ERROR(ScrollbarWidget::Create(&horizontal, true));
  RETURN_IF_ERROR(ScrollbarWidget::Create(&vertical, false));
  RETURN_IF_ERROR(ScrollbarCorner::Create(&corner));
  for (UiControl* widget :
       {static_cast<UiControl*>(horizontal.get()), static_cast<UiControl*>(vertical.get()),
        static_cast<UiControl*>(corner.get())}) {
    // They start hidden; UpdateScrollbars decides which of them show.
    widget->SetVisible(false);
  }
  // Ownership leaves the local holders here and passes to the root with AddChild; the members are
  // plain pointers and must not be deleted through.
  horizontalBar = horizontal.release();
  verticalBar = vertical.release();
  scrollbarCorner = corner.release();
  root->AddChild(horizontalBar);
  root->AddChild(verticalBar);
  root->AddChild(scrollbarCorner);
  scrollbarCorner->SetWindow(GetWindow());
  scrollbarCorner->SetOwnerView(this);
  // Children take their parent's listener when added: the bars' own goes
  // on after.
  horizontalBar->SetListener(&scrollbarPart);
  verticalBar->SetListener(&scrollbarPart);
  return STATUS_OK;
}

// The pointers are cleared before the loose root is torn down, so that methods which test
// verticalBar already find no bars while the widgets go.
void DocumentView::DeleteScrollbars() {
  // The root owns the bars: the host's goes with the host.
  verticalBar = horizontalBar = nullptr;
  // The corner may outlive the view until its root goes.
  if (scrollbarCorner) scrollbarCorner->SetOwnerView(nullptr);
  scrollbarCorner = nullptr;
  if (looseRoot) {
    // Gone with the view, at once: nothing of its bars runs now, and a
    // deferred deletion may wait for a message that never comes.
    looseRoot->SetDocumentView(nullptr);
    looseRoot->Teardown();
    looseRoot.reset();
  }
}

void DocumentView::ScrollbarPart::OnScroll(UiControl* widget, int32_t, int32_t new_value,
                                           bool by_user) {
  // Only moves made by the user come through, since ScrollToNow sets the bars' values itself. The
  // bars' ranges are in document units, so the new value serves directly as a scroll position, and
  // the other axis keeps its place.
  if (!by_user) return;
  if (widget == owner_->horizontalBar) {
    owner_->ScrollTo(new_value, owner_->viewY, true, false);
  } else {
    owner_->ScrollTo(owner_->viewX, new_value, true, false);
  }
}

// ---- Geometry.

void DocumentView::SetGeometry(int32_t x, int32_t y, int32_t width, int32_t height, int32_t dx,
                               int32_t dy, bool relayout, bool reflow_now) {
  // The new position and size are stored first, because the host's placing and the visible size
  // passed to Resize below are both worked out from them.
  SetPositionInParent(x, y, dx, dy);
  // Only a real change of size releases the kept bars. A plain move leaves them, so shifting a
  // view does not make its bars come and go.
  if (width != viewWidth || height != viewHeight) {
    // A bar kept through content that shrank goes with a new size.
    verticalKept = horizontalKept = 0;
  }
  viewWidth = width;
  viewHeight = height;
  if (controlHost) {
    controlHost->SetPosition(positionX, positionY);
    controlHost->SetSize(viewWidth, viewHeight);
  }
  if (looseRoot) looseRoot->SetRect(PixelRect{0, 0, viewWidth, viewHeight}, true);
  // The size passed is what the bars now showing leave free. Passing false for from_scroll_bars
  // lets Resize lay the document out again, which it does not do for a change the bars themselves
  // caused.
  Resize(GetVisibleScreenWidth(), GetVisibleScreenHeight(), false, relayout, reflow_now);
}

void DocumentView::SetSize(int32_t width, int32_t height) {
  SetGeometry(positionX, positionY, width, height, originOffsetX, originOffsetY, true, true);
}

void DocumentView::SetPositionInParent(int32_t x, int32_t y, int32_t dx, int32_t dy) {
  positionX = x;
  positionY = y;
  SetOriginOffset(dx, dy);
  UpdateViewOrigin();
}

void DocumentView::GetVisibleDocRect(PixelRect* out) {
  // The platform may supply the rectangle for the window's top view. Otherwise it is the scroll
  // position with the visible size in document units: at 200 percent, 800 visible pixels are 400
  // units.
  if (IsWindowTopView() && GetWindow()->GetPlatformVisibleRect(out)) return;
  *out = PixelRect{viewX, viewY, ScaleToDoc(GetVisibleScreenWidth()),
                   ScaleToDoc(GetVisibleScreenHeight())};
}

// True for a view whose frame number is negative and whose window zooms without reflow. Such a
// view is laid out at its size in pixels, whatever the zoom.
bool DocumentView::IsUnscaledTopFrame() const {
  return navigationManager && navigationManager->GetFrameId() < 0 && IsUnscaledText();
}

// Has to run after a change of scale, size or bar visibility, as the layout size follows from all
// three. At 200 percent a view 800 pixels wide is laid out 400 wide, but an unscaled top frame
// stays at 800.
void DocumentView::UpdateLayoutSize() {
  if (IsUnscaledTopFrame()) {
    SetLayoutSize(GetVisibleScreenWidth(), GetVisibleScreenHeight());
  } else {
    SetLayoutSize(ScaleToDoc(GetVisibleScreenWidth()), ScaleToDoc(GetVisibleScreenHeight()));
  }
}

void DocumentView::GetPointerPosition(ViewPoint* out) {
  *out = ViewPoint{-1, -1};
  // Without a view node the answer stays at (-1, -1).
  if (viewNode) viewNode->GetPointerPosition(&out->x, &out->y);
}

// The sums are made in 64 bits and then clamped, as in the other scroll arithmetic here, so a huge
// delta stops at the limit instead of wrapping to the other sign.
void DocumentView::MoveViewPosition(int32_t dx, int32_t dy) {
  SetViewPosition(ClampToInt32(int64_t{viewX} + dx), ClampToInt32(int64_t{viewY} + dy));
}

// Resets the document position and its screen counterpart together. ScrollToNow measures its pixel
// shift from the scaled pair, so clearing one without the other would make the next scroll move by
// a wrong distance. No pixels or bars move here.
void DocumentView::ClearViewPosition() {
  viewX = viewY = 0;
  scaledViewX = scaledViewY = 0;
}

bool DocumentView::IsAtBottomForLogWindow() const {
  ViewWindow* window = GetWindow();
  // atBottom is set by ScrollToNow when a scroll ends at the content's foot; UpdateScrollbars uses
  // the same pair of conditions to follow growing content.
  return window && window->GetWindowType() == VIEW_WINDOW_TYPE_SPECIAL && atBottom;
}

bool DocumentView::IsScrollbarOnLeft() {
  // Left-handedness gives the side, and a right-to-left root turns it over when flipping is on. A
  // right-to-left page thus puts the bar on the left for a right-handed user and on the right for
  // a left-handed one.
  const bool left_handed =
      settings ? settings->IsLeftHandedUi() : ReadDisplayPref(DISPLAY_PREF_LEFT_HANDED_UI, 0) != 0;
  const bool flips =
      settings ? settings->RtlFlipsUi() : ReadDisplayPref(DISPLAY_PREF_RTL_FLIPS_UI, 1) != 0;
  ViewPageDocument* document =
      navigationManager ? navigationManager->GetCurrentDocument() : nullptr;
  if (flips && document && document->IsRootRightToLeft()) return !left_handed;
  return left_handed;
}

void DocumentView::Resize(int32_t visible_width, int32_t visible_height, bool from_scroll_bars,
                          bool relayout, bool reflow_now) {
  // A hidden vertical bar counts as standing on the right, so the node goes back to x 0 when a
  // left bar disappears.
  const bool left = verticalVisible && IsScrollbarOnLeft();
  const int32_t w = nodeWidth, h = nodeHeight;
  // Compared with the node's size, not the view's: a bar that comes or goes changes the node while
  // the view stays the same.
  const bool size_changed = w != visible_width || h != visible_height;
  const bool side_changed = left != (scrollbarsOnLeft != 0);
  if (size_changed || side_changed) {
    (void)RememberPagePosition();
    // LayoutScrollbars reads scrollbarsOnLeft, which is changed only below; hence the second call
    // there once the side has been switched.
    LayoutScrollbars();
    if (side_changed) {
      scrollbarsOnLeft = left ? 1 : 0;
      const int32_t t = GetScrollbarThickness();
      // The node makes room for a bar on the left: with a thickness of 16 it starts at x 16, and
      // ViewToNode is needed to turn view rectangles into the node's own.
      nodeX = left ? t : 0;
      if (viewNode) viewNode->SetPosition(nodeX, 0);
      // The bars just laid out stand on the old side.
      LayoutScrollbars();
    }
    if (size_changed) {
      // The new size is recorded before the document is laid out below. A Resize to the same size
      // made during that layout then finds no difference and stops, rather than starting it over.
      nodeWidth = visible_width;
      nodeHeight = visible_height;
      if (viewNode) viewNode->SetSize(visible_width, visible_height);
    }
    UpdateLayoutSize();
    ViewPageDocument* document =
        navigationManager ? navigationManager->GetCurrentDocument() : nullptr;
    // Changes that come from the bars end here without a layout, since UpdateScrollbars tells the
    // navigation manager itself.
    if (!from_scroll_bars && size_changed) {
      // A frame set stacked into one column is laid out by its top page.
      const bool stacked = document && document->IsFramesetDocument() &&
                           document->GetViewFrameMode() == VIEW_FRAME_MODE_STACKED;
      if (reflow_now && document && !stacked) {
        const Status status = document->ReflowForView();
        // Only lack of memory is recorded; another failed status goes no further than this line.
        if (status == STATUS_NO_MEMORY) RecordOutOfMemory();
      }
      if (relayout && navigationManager) {
        // UpdateLayoutSize above has just set these two, so the frames are sized from the new
        // visible area.
        navigationManager->SetDocumentViewSize(layoutWidth, layoutHeight, true);
      }
    }
  }
  // The active frame's border stood at the old right edge.
  if (w != visible_width && viewNode && w > 0 && h > 0 && FramesShowActiveHere()) {
    viewNode->Invalidate(PixelRect{w - 1, 0, 1, h});
  }
}

bool DocumentView::ScrollbarColorsEnabled() {
  ViewPageDocument* document =
      navigationManager ? navigationManager->GetCurrentDocument() : nullptr;
  const uni_char* host = document ? document->GetHostName() : nullptr;
  return settings ? settings->ScrollbarColorsEnabled(host)
                  : ReadDisplayPref(DISPLAY_PREF_SCROLLBAR_COLORS, 0, host) != 0;
}

void DocumentView::LayoutScrollbars() {
  // Places the bars and the corner but does not show or hide them. It reads verticalVisible,
  // horizontalVisible and scrollbarsOnLeft, which must be settled beforehand.
  if (!verticalBar || !navigationManager) return;
  if (ViewPageDocument* document = navigationManager->GetCurrentDocument()) {
    WidgetColors colors;
    if (ScrollbarColorsEnabled() && document->GetScrollbarColors(&colors)) {
      verticalBar->SetColors(colors);
      horizontalBar->SetColors(colors);
      scrollbarCorner->SetColors(colors);
    }
  }
  const int32_t t = GetScrollbarThickness(), th = GetHorizontalScrollbarThickness();
  const bool left = scrollbarsOnLeft != 0;
  // In a view of 800 by 600 with both bars 16 thick on the right, the vertical one is at (784, 0)
  // and 584 high, the horizontal one at (0, 584) and 784 wide, and the corner at (784, 584). On
  // the left, the vertical bar and corner move to x 0 and the horizontal bar starts at 16.
  const int32_t x = left ? 0 : ClampToInt32(int64_t{viewWidth} - t);
  ViewWindow* window = GetWindow();
  const int32_t type = window ? window->GetWindowType() : 0;
  // Holds only when bars stand on the right, the window is of neither excluded type, and the
  // view's bottom right point reaches the platform's corner.
  cornerIsPlatformCorner =
      window && type != VIEW_WINDOW_TYPE_NO_CORNER_A && type != VIEW_WINDOW_TYPE_NO_CORNER_B &&
      !left &&
      window->ReachesPlatformCorner(ClampToInt32(int64_t{positionX} + viewWidth),
                                    ClampToInt32(int64_t{positionY} + viewHeight));
  const PixelRect vertical{x, 0, t,
                           ClampToInt32(int64_t{viewHeight} - (horizontalVisible ? th : 0))};
  const PixelRect horizontal{(left && verticalVisible) ? t : 0,
                             ClampToInt32(int64_t{viewHeight} - th),
                             ClampToInt32(int64_t{viewWidth} - (verticalVisible ? t : 0)), th};
  // Kept as a member because InvalidateScrollbars needs the corner's place later.
  cornerRect = PixelRect{x, ClampToInt32(int64_t{viewHeight} - th), t, th};
  verticalBar->SetRect(vertical, true);
  verticalBar->SetDocumentPosition(vertical.x, vertical.y);
  horizontalBar->SetRect(horizontal, true);
  horizontalBar->SetDocumentPosition(horizontal.x, horizontal.y);
  // The corner resizes the window only where it is the window's own corner.
  scrollbarCorner->SetRect(cornerRect, true);
  scrollbarCorner->SetGrip(cornerIsPlatformCorner != 0);
}

int32_t DocumentView::EffectiveScrollingMode() {
  // The order of the tests is the order of strength: the view's own mode, then the frame set rule,
  // then the root's overflow. Overflow "scroll" therefore brings bars even to a frame set that was
  // just set to have none, and other keywords change nothing.
  int32_t mode = scrollingMode;
  ViewPageDocument* document =
      navigationManager ? navigationManager->GetCurrentDocument() : nullptr;
  if (!document) return mode;
  // A frame set whose frames scroll themselves leaves the view no bars.
  if (document->IsFramesetDocument() && document->GetViewFrameMode() != VIEW_FRAME_MODE_STACKED &&
      document->GetViewFrameMode() != VIEW_FRAME_MODE_FITTED) {
    mode = VIEW_SCROLLING_NEVER;
  }
  const int32_t overflow = document->GetRootOverflowKeyword();
  if (overflow == VIEW_OVERFLOW_HIDDEN) mode = VIEW_SCROLLING_NEVER;
  if (overflow == VIEW_OVERFLOW_SCROLL) mode = VIEW_SCROLLING_ALWAYS;
  return mode;
}

void DocumentView::UpdateScrollbars(bool force) {
  // Settles which bars show, then their ranges and places, then the node's size, and last the
  // page's layout. Each step measures with the flags left by the one before, so the order must
  // hold.
  const int32_t mode = EffectiveScrollingMode();
  if (!verticalBar || !shownFlag) return;
  const int32_t old_vertical = verticalVisible;
  const int32_t old_horizontal = horizontalVisible;
  // Both flags are cleared before measuring in automatic mode, so the height test below sees the
  // whole view and not what last time's bars left of it.
  verticalVisible = horizontalVisible = mode == VIEW_SCROLLING_ALWAYS ? 1 : 0;
  if (mode == VIEW_SCROLLING_AUTO) {
    // A vertical bar, once shown here, is kept even if the content shrinks to fit. SetGeometry
    // with a new size or SetScale lets it go; otherwise a layout narrowed by the bar could drop
    // it, widen, and need it again.
    if (ScaleToDoc(GetVisibleScreenHeight()) < contentHeight || verticalKept) {
      verticalVisible = verticalKept = 1;
    }
    // Measured beside the vertical bar when it shows, so that no content
    // hides under it. A page laid out before the vertical bar came is laid
    // out again beside it: one that then fits the view keeps no bar.
    const int64_t wide = int64_t{contentWidth} + leftOverflow;
    if (ScaleToDoc(GetVisibleScreenWidth()) < wide || horizontalKept) {
      // Take a view 800 wide, a bar of 16 and content 790 wide. The vertical bar has just come and
      // leaves 784, so the horizontal bar shows, but as 790 fitted in 800 it is not marked as
      // kept. If the new layout fits 784, the next update removes it.
      const bool narrowed_by_bar =
          verticalVisible && !old_vertical && !horizontalKept && ScaleToDoc(viewWidth) >= wide;
      horizontalVisible = 1;
      if (!narrowed_by_bar) horizontalKept = 1;
      ViewPageDocument* document =
          navigationManager ? navigationManager->GetCurrentDocument() : nullptr;
      // The horizontal bar takes height in its turn. A root box 590 high fits a view of 600, but
      // not the 584 left above a bar of 16, so the vertical bar is then needed too.
      if (!verticalVisible && document && !document->IsFramesetDocument() &&
          document->GetRootBoxHeight() > ScaleToDoc(GetVisibleScreenHeight())) {
        verticalVisible = verticalKept = 1;
      }
    }
  }
  cornerVisible = verticalVisible && horizontalVisible;
  verticalBar->SetVisible(verticalVisible != 0);
  horizontalBar->SetVisible(horizontalVisible != 0);
  scrollbarCorner->SetVisible(cornerVisible != 0);

  // Measured again now that both flags are final. The largest value is the content less the
  // visible part: 1000 units of content with 584 visible can scroll to 416. The horizontal range
  // begins below zero when content overflows to the left.
  const int32_t f = ScaleToDoc(GetVisibleScreenWidth()), g = ScaleToDoc(GetVisibleScreenHeight());
  verticalBar->SetRange(0, ClampToInt32(int64_t{contentHeight} - g), g);
  verticalBar->SetSteps(SCROLL_LINE_STEP, g - SCROLL_PAGE_OVERLAP);
  horizontalBar->SetRange(ClampToInt32(-int64_t{leftOverflow}),
                          ClampToInt32(int64_t{contentWidth} - f), f);
  horizontalBar->SetSteps(SCROLL_LINE_STEP, f - SCROLL_PAGE_OVERLAP);

  // Needed apart from Resize, which lays the bars out only when the node's size or the bar's side
  // has changed.
  LayoutScrollbars();
  Resize(GetVisibleScreenWidth(), GetVisibleScreenHeight(), true, true, true);
  if (force || old_horizontal != horizontalVisible) InvalidateScrollbars();

  // Only the vertical bar changes the width available to lines, so only its coming or going sends
  // the page to be laid out again. An unscaled top frame is left out.
  if (old_vertical != verticalVisible) {
    InvalidateScrollbars();
    if (navigationManager && !IsUnscaledTopFrame()) {
      navigationManager->SetDocumentViewSize(ScaleToDoc(GetVisibleScreenWidth()),
                                             ScaleToDoc(viewHeight), true);
    }
  }
  ViewWindow* window = GetWindow();
  ViewPageDocument* document =
      navigationManager ? navigationManager->GetCurrentDocument() : nullptr;
  // A log window that stood at its end is sent there again, so that lines added below do not leave
  // it behind.
  if (window && window->GetWindowType() == VIEW_WINDOW_TYPE_SPECIAL && atBottom && document) {
    InputCommand go_to_end(ACTION_GO_TO_END, 0);
    (void)document->HandleDocumentAction(&go_to_end, 1);
  }
}

void DocumentView::InvalidateScrollbars() {
  if (!viewNode || !verticalBar) return;
  PixelRect place;
  // Only parts that show are invalidated. The bars' rectangles are in view coordinates and the
  // node may start beside a left bar, hence the conversion.
  if (verticalVisible) {
    verticalBar->GetRect(&place);
    viewNode->Invalidate(ViewToNode(place));
  }
  if (horizontalVisible) {
    horizontalBar->GetRect(&place);
    viewNode->Invalidate(ViewToNode(place));
  }
  if (cornerVisible) viewNode->Invalidate(ViewToNode(cornerRect));
}

void DocumentView::PaintScrollbars(PortPainter* target, const PixelRect& rect, int32_t origin_x,
                                   int32_t origin_y) {
  UiControl* root = GetRootWidget();
  WidgetView* bars_view = root ? root->GetView() : nullptr;
  if (!verticalBar || !target || !bars_view) return;
  // The rectangle to paint is in view coordinates; origin_x and origin_y lead from there to the
  // target. Hidden bars and those outside the rectangle are skipped.
  for (UiControl* bar :
       {static_cast<UiControl*>(verticalBar), static_cast<UiControl*>(horizontalBar),
        static_cast<UiControl*>(scrollbarCorner)}) {
    if (!bar->IsVisible()) continue;
    PixelRect place, part;
    bar->GetRect(&place);
    PixelRect::Intersection(&part, place, rect);
    if (part.IsEmpty()) continue;
    // The widget view borrows the painter for one bar at a time and gives it up straight after, so
    // it does not keep a painter whose painting has ended.
    bars_view->SetPainter(target);
    bars_view->SetTranslation(ClampToInt32(int64_t{place.x} + origin_x),
                              ClampToInt32(int64_t{place.y} + origin_y));
    // The part is made relative to the bar: for a bar at x 784 and a part that begins at 790,
    // painting starts at 6.
    bar->Paint(PixelRect{part.x - place.x, part.y - place.y, part.width, part.height}, 0);
    bars_view->SetPainter(nullptr);
  }
}

// ---- Content size.

void DocumentView::SetContentSize(int32_t width, int32_t height, int32_t left_overflow) {
  // A change in the left overflow alone updates the ranges but is not reported to the window.
  const bool changed = width != contentWidth || height != contentHeight;
  contentWidth = width;
  contentHeight = height;
  leftOverflow = left_overflow;
  // Only the ranges follow the content here. Whether the bars should show is left to
  // UpdateScrollbars, which SetContentSizeAndScroll calls next.
  if (verticalBar) {
    const int32_t g = ScaleToDoc(GetVisibleScreenHeight()), f = ScaleToDoc(GetVisibleScreenWidth());
    verticalBar->SetRange(0, ClampToInt32(int64_t{height} - g), g);
    horizontalBar->SetRange(ClampToInt32(-int64_t{left_overflow}), ClampToInt32(int64_t{width} - f),
                            f);
  }
  if (changed) {
    if (ViewWindow* window = GetWindow()) window->OnContentSizeChanged(width, height);
  }
}

void DocumentView::SetContentSizeScaled(int32_t width, int32_t height) {
  // Stores screen units and touches neither the bars nor the window.
  contentWidth = ScaleToScreen(width);
  contentHeight = ScaleToScreen(height);
  leftOverflow = 0;
}

void DocumentView::SetContentSizeAndScroll(int32_t width, int32_t height, int32_t left_overflow,
                                           int32_t scroll_x, int32_t scroll_y, bool scroll,
                                           bool force) {
  // The content size comes first because ScrollTo clamps to it. The bars follow, and the layout
  // size is last since it depends on what the bars leave visible.
  SetContentSize(width, height, left_overflow);
  if (scroll) ScrollTo(scroll_x, scroll_y, true, false);
  UpdateScrollbars(force);
  UpdateLayoutSize();
}

// ---- Scrolling.

bool DocumentView::IsWindowTopView() const {
  ViewWindow* window = GetWindow();
  return window && window->GetWindowView() == this;
}

// The window is offered a scroll of its top view first and may take it over; nothing moves here
// then. It is asked even when the position is unchanged.
void DocumentView::ScrollTo(int32_t x, int32_t y, bool a, bool b) {
  if (scrollingNow) return;
  if (IsWindowTopView() && GetWindow()->OfferScroll(x, y)) return;
  if (x == viewX && y == viewY) return;
  ScrollToNow(x, y, a, b);
}

void DocumentView::ScrollToNow(int32_t x, int32_t y, bool a, bool) {
  if ((x == viewX && y == viewY) || scrollingNow) return;
  // Held until the bars have their new values. Should setting a value lead back to ScrollTo, that
  // call returns at once and the position stays as computed here.
  scrollingNow = 1;
  PixelRect visible;
  GetVisibleDocRect(&visible);
  int64_t nx = x, ny = y;
  // The far limit is applied before the near one, so content smaller than the view ends at its
  // start: 400 units in a view of 600 give -200, then 0. With a left overflow of 100, x may go
  // down to -100.
  if (nx > int64_t{contentWidth} - visible.width) nx = int64_t{contentWidth} - visible.width;
  if (nx < -int64_t{leftOverflow}) nx = -int64_t{leftOverflow};
  if (ny > int64_t{contentHeight} - visible.height) ny = int64_t{contentHeight} - visible.height;
  if (ny < 0) ny = 0;

  // The shift is the difference of two whole screen positions, not a scaled difference of document
  // positions, so rounding does not build up over many small scrolls. Its sign is that of the
  // pixels: moving down from 100 to 130 gives -30.
  const int32_t old_scaled_x = scaledViewX, old_scaled_y = scaledViewY;
  viewX = ClampToInt32(nx);
  viewY = ClampToInt32(ny);
  UpdateScaledViewPosition();
  const int32_t dx = ClampToInt32(int64_t{old_scaled_x} - scaledViewX);
  const int32_t dy = ClampToInt32(int64_t{old_scaled_y} - scaledViewY);
  if (verticalBar) {
    horizontalBar->SetValue(viewX, false, false, false);
    verticalBar->SetValue(viewY, false, false, false);
  }
  scrollingNow = 0;

  ViewWindow* window = GetWindow();
  if (dx == 0 && dy == 0) {
    // Less than a pixel: the page did not move on the screen.
    if (window) window->RefreshScrollState();
    return;
  }
  ViewPageDocument* document =
      navigationManager ? navigationManager->GetCurrentDocument() : nullptr;
  // The frames of such a set scroll by themselves: the position has been stored, but no pixels
  // move and no listener is told.
  if (document && document->IsFramesetDocument() &&
      document->GetViewFrameMode() != VIEW_FRAME_MODE_STACKED &&
      document->GetViewFrameMode() != VIEW_FRAME_MODE_FITTED) {
    return;
  }
  if (viewNode && (contentWidth > 0 || contentHeight > 0)) {
    // The origin is brought up to date before pixels move, so that painting caused by the move
    // uses the new position. The active frame's edges are invalidated before and again after it,
    // with the directions exchanged.
    UpdateViewOrigin();
    InvalidateActiveFrameEdges(dx > 0, dy > 0, dx < 0, dy < 0);
    ScrollPixels(dx, dy);
    InvalidateActiveFrameEdges(dx<0, dy<0, dx> 0, dy> 0);
  }
  NarrowKeptScrollArea(dx, dy);

  const bool busy = document && document->IsBusyForView();
  // Paints at once only outside a running paint, with the document not busy and when asked to; the
  // settle message below has the same conditions.
  if (viewNode && !painter && !busy && a) viewNode->UpdateNow();
  if (window) {
    if (ViewSpatialNavigator* navigator = window->GetSpatialNavigator()) {
      navigator->OnViewScrolled(this, dx, dy);
    }
  }
  // Listeners run after the move, so they read the new position from the view. They get the shift
  // in screen pixels.
  for (int32_t i = 0; i < scrollListeners.GetCount(); ++i) {
    scrollListeners.Get(i)->OnViewScrolled(this, dx, dy, !a);
  }
  // True only when the view ends exactly at the content's foot: position 416 with 584 visible of
  // 1000. A scroll of less than a pixel returns earlier and leaves the flag alone.
  atBottom = int64_t{viewY} + visible.height == contentHeight ? 1 : 0;
  if (viewNode && !painter && !busy && a) PostSettleMessage();
}

void DocumentView::ScrollPixels(int32_t dx, int32_t dy) {
  // The plug-in nodes are placed again as the view node moves its children.
  ShiftPluginRects(&pluginWindows, dx, dy);
  ViewPageDocument* document =
      navigationManager ? navigationManager->GetCurrentDocument() : nullptr;
  // Copying pixels would drag fixed boxes along. In this case the child nodes are moved with
  // updates locked, so that they do not paint at places in between.
  if ((document && document->HasFixedPositionContent()) || partialBlit) {
    // Fixed boxes stay where they are: the whole view paints again.
    viewNode->Invalidate(WholeViewRect());
    viewNode->LockUpdates(true);
    viewNode->MoveChildren(dx, dy);
    viewNode->LockUpdates(false);
    // The partial copy comes after outstanding painting, because ScrollRect moves what is on the
    // screen at that moment. The request is good for one scroll and is cleared below.
    if (partialBlit) {
      if (!painter) viewNode->UpdateNow();
      UpdateScrollCopyFlag();
      (void)viewNode->ScrollRect(partialBlitRect, dx, dy);
    }
    if (document) document->ClearFixedContentFlags();
    partialBlit = 0;
    return;
  }
  UpdateScrollCopyFlag();
  // When the node cannot scroll its pixels, the whole view is painted instead.
  if (!viewNode->Scroll(dx, dy)) viewNode->Invalidate(WholeViewRect());
}

void DocumentView::NarrowKeptScrollArea(int32_t dx, int32_t dy) {
  PixelRect kept;
  // The shift is old minus new, so adding the new position gives the area visible before this
  // scroll. At 100 percent, going from 0 to 30 in a view 600 high keeps 0 to 600; going on to 60
  // gives 30 to 630, and the intersection is 30 to 600.
  GetEnclosingDocRect(&kept, PixelRect{dx, dy, GetVisibleScreenWidth(), GetVisibleScreenHeight()});
  kept.x = ClampToInt32(int64_t{kept.x} + viewX);
  kept.y = ClampToInt32(int64_t{kept.y} + viewY);
  if (!keptScrollAreaSet) {
    keptScrollArea = kept;
    keptScrollAreaSet = 1;
    return;
  }
  PixelRect::Intersection(&keptScrollArea, keptScrollArea, kept);
}

void DocumentView::PostSettleMessage() {
  // Each scroll cancels the message still waiting and posts a fresh one, so a run of quick scrolls
  // ends in one recheck after the last. The view's address is the parameter that tells its
  // messages from other views'.
  if (!router) return;
  const MessageParam self = reinterpret_cast<MessageParam>(this);
  if (!router->IsSubscribed(this, MSG_VIEW_POINTER_RECHECK, self) &&
      router->Subscribe(this, MSG_VIEW_POINTER_RECHECK, self) != STATUS_OK) {
    return;
  }
  router->CancelPending(MSG_VIEW_POINTER_RECHECK, self, 0);
  pointerRecheckPending =
      router->Post(MSG_VIEW_POINTER_RECHECK, self, 0, uint32_t(VIEW_SCROLL_SETTLE_DELAY)) ? 1 : 0;
}

bool DocumentView::ScrollByX(int32_t dx) {
  // Returns whether the view moved, judged by the position after clamping. The window's top view
  // is refused without trying.
  if (IsWindowTopView()) return false;
  const int32_t before = viewX;
  ScrollTo(ClampToInt32(int64_t{viewX} + dx), viewY, true, false);
  return viewX != before;
}

bool DocumentView::ScrollByY(int32_t dy) {
  const int32_t before = viewY;
  ScrollTo(viewX, ClampToInt32(int64_t{viewY} + dy), true, false);
  // The result reads the other way round from ScrollByX: true means this view could not move, even
  // if the window's view then scrolled in its place.
  const bool stuck = viewY == before;
  ViewWindow* window = GetWindow();
  DocumentView* window_view = window ? window->GetWindowView() : nullptr;
  // A frame that cannot scroll further lets the window's view scroll.
  if (stuck && window_view && window_view != this) {
    window_view->ScrollTo(window_view->viewX, ClampToInt32(int64_t{window_view->viewY} + dy), true,
                          false);
    ResetPanState(panCurrentX, panCurrentY);
  }
  return stuck;
}

// Takes from delta what was really scrolled and leaves the rest for the sender. With 50 asked and
// 20 possible, 30 remain and the result is false; true means all was used. For the window's top
// view delta is left untouched.
bool DocumentView::ScrollByPoint(ViewPoint* delta) {
  if (IsWindowTopView()) return false;
  const int32_t before_x = viewX, before_y = viewY;
  ScrollTo(ClampToInt32(int64_t{viewX} + delta->x), ClampToInt32(int64_t{viewY} + delta->y), true,
           false);
  // Kept whole: cut to 16 bits a long drag's rest would change sign.
  const auto left_over = [](int64_t requested, int64_t moved) {
    return ClampToInt32(requested - moved);
  };
  delta->x = left_over(delta->x, int64_t{viewX} - before_x);
  delta->y = left_over(delta->y, int64_t{viewY} - before_y);
  return delta->x == 0 && delta->y == 0;
}

void DocumentView::ScrollRectContent(const PixelRect& rect, int32_t dx, int32_t dy) {
  if (!viewNode) return;
  PixelRect grown = rect;
  const bool outlined = outlines.ExpandToOutlines(&grown);
  // Pixels can be copied only when document and screen units are equal and no outline reaches into
  // the area; otherwise the rectangle, grown to hold the outlines, is painted again.
  if (outlined || scaleNumerator != scaleDenominator) {
    PixelRect screen;
    ScaleRectToScreen(&screen, grown.x, grown.y, grown.width, grown.height);
    viewNode->Invalidate(screen);
    return;
  }
  UpdateScrollCopyFlag();
  if (!viewNode->ScrollRect(rect, dx, dy)) viewNode->Invalidate(rect);
}

Status DocumentView::AddScrollListener(ViewScrollListener* listener) {
  // Adding a listener twice keeps one entry, so a single removal is enough, and removing an
  // unknown one does nothing.
  if (scrollListeners.Find(listener) >= 0) return STATUS_OK;
  return scrollListeners.Add(listener);
}

void DocumentView::RemoveScrollListener(ViewScrollListener* listener) {
  const int32_t index = scrollListeners.Find(listener);
  if (index >= 0) scrollListeners.Remove(index);
}

// ---- Zoom.

void DocumentView::SetScale(int32_t percent, bool relayout) {
  // Without a node, or for zero or a negative percentage, the old scale stays.
  if (!viewNode || percent <= 0) return;
  pageRestoreOffset = 1;
  (void)SetScalePercent(percent);
  // The percentage is part of the request to the font cache, so the current font no longer fits
  // even though its specification is the same.
  fontSpec.changed = 1;
  // Plug-in windows stay hidden until their content places them again.
  for (ListItem* item = pluginWindows.First(); item != nullptr; item = item->Next()) {
    static_cast<PluginViewEntry*>(item)->GetNode()->SetVisible(false);
  }
  (void)RememberPagePosition();
  verticalKept = horizontalKept = 0;
  if (relayout && navigationManager) {
    // A window that zooms without reflow keeps the layout size and grows the view around it; the
    // other way keeps the view and works out a new layout size.
    if (IsUnscaledText()) {
      RecomputeLayoutSizeScaled();
      navigationManager->SetDocumentViewSize(layoutWidth, layoutHeight, false);
    } else {
      UpdateLayoutSize();
      navigationManager->SetDocumentViewSize(layoutWidth, layoutHeight, true);
    }
  }
  if (relayout) viewNode->Invalidate(WholeViewRect());
}

void DocumentView::ZoomAroundRect(const PixelRect& rect, int32_t percent) {
  // The centre is turned into a document position at the old scale, before the zoom. With the
  // centre at pixel 300, a scroll of 100 and 100 percent, it is at 400.
  const int32_t centre_x = ScaleToDoc(ClampToInt32(int64_t{rect.x} + rect.width / 2));
  const int32_t centre_y = ScaleToDoc(ClampToInt32(int64_t{rect.y} + rect.height / 2));
  const int32_t x = ClampToInt32(int64_t{centre_x} + viewX);
  const int32_t y = ClampToInt32(int64_t{centre_y} + viewY);
  if (ViewWindow* window = GetWindow())
    window->ApplyZoom(percent < 20 ? 20 : percent > 1000 ? 1000 : percent);
  // These conversions use the scale left by ApplyZoom. At 200 percent, half of 800 visible pixels
  // is 200 units, so the view scrolls to 200 and document position 400 lies in its middle.
  ScrollTo(ClampToInt32(int64_t{x} - ScaleToDoc(GetVisibleScreenWidth() / 2)),
           ClampToInt32(int64_t{y} - ScaleToDoc(GetVisibleScreenHeight() / 2)), true, false);
}

void DocumentView::RecomputeLayoutSizeScaled() {
  // Frames other than the unscaled top one grow with the zoom: a layout 200 wide makes a view of
  // 300 pixels at 150 percent.
  if (!IsUnscaledTopFrame()) {
    viewWidth = ScaleToScreen(layoutWidth);
    viewHeight = ScaleToScreen(layoutHeight);
  }
  Resize(viewWidth, viewHeight, true, true, false);
}

// ---- Paged media.

int32_t DocumentView::RememberPagePosition() {
  ViewPageDocument* document =
      navigationManager ? navigationManager->GetCurrentDocument() : nullptr;
  if (!document) return 0;
  const int32_t media = document->GetMediaType();
  // A scroll already pending is not overwritten, so repeated size changes before the page is laid
  // out again keep the first place remembered.
  if (pendingScroll || (media & PAGED_MEDIA) == 0) return media;
  if (document->GetPageCount() <= 1) return 1;
  const int32_t page = document->PageAt(ClampToInt32(int64_t{viewY} + pageRestoreOffset));
  if (page <= 0) return media;
  pendingScrollX = 0;
  // A page is stored as a negative number, page 3 as -3; RestorePagePosition tells it from an
  // ordinary position by the sign.
  pendingScrollY = -page;
  pendingScroll = 1;
  return media;
}

void DocumentView::RestorePagePosition() {
  if (!pendingScroll) return;
  ViewPageDocument* document =
      navigationManager ? navigationManager->GetCurrentDocument() : nullptr;
  if (pendingScrollY < 0) {
    pendingScroll = 0;
    if (!document) return;
    // The new layout may have fewer pages: page 7 of what are now 5 becomes page 5. The sign is
    // turned in 64 bits for the comparison, where the lowest 32-bit value has a positive
    // counterpart.
    int32_t page = -int64_t{pendingScrollY} > document->GetPageCount() ? document->GetPageCount()
                                                                       : -pendingScrollY;
    int32_t top = 0;
    if (page > 0 && document->GetPageTop(page, &top)) {
      ScrollTo(0, ClampToInt32(int64_t{top} + pageRestoreOffset), true, false);
    }
    return;
  }
  if (pendingScrollX == 0 && pendingScrollY == 0) {
    pendingScroll = 0;
    return;
  }
  const int64_t visible = ScaleToDoc(GetVisibleScreenHeight());
  // For a target of 2000 with 600 visible, content of 2600 completes the scroll. Content of 2200
  // scrolls as far as it can and leaves the request pending, and below 2000 nothing moves yet.
  if (contentHeight >= pendingScrollY + visible) {
    pendingScroll = 0;
    ScrollTo(pendingScrollX, pendingScrollY, true, false);
  } else if (contentHeight >= pendingScrollY) {
    // Not all of it is laid out yet: this far now, the rest later.
    ScrollTo(pendingScrollX, pendingScrollY, true, false);
  }
}

void DocumentView::ApplyPendingScroll() {
  // Unlike RestorePagePosition this makes one attempt as soon as there is content, and the request
  // is spent even if clamping stops it short.
  if (!pendingScroll || (pendingScrollX == 0 && pendingScrollY == 0)) return;
  if (contentWidth <= 0 && contentHeight <= 0) return;
  pendingScroll = 0;
  ScrollTo(pendingScrollX, pendingScrollY, true, false);
}

// ---- Copying pixels and painting into another view.

void DocumentView::UpdateScrollCopyFlag() {
  // The answer is worked out only when marked as out of date, and just before pixels are copied.
  // If the manager or the node is absent, the mark stays for a later call.
  if (!needsVisibilityUpdate || !navigationManager || !viewNode) return;
  noScrollCopy =
      viewNode->ContainerPaintsWithoutCopy() || navigationManager->IsFrameVisibilityUnknown() ? 1
                                                                                              : 0;
  needsVisibilityUpdate = 0;
  viewNode->SetNoScrollCopy(noScrollCopy != 0);
}

void DocumentView::MarkFramesForScrollCopyCheck() {
  if (!navigationManager) return;
  const int32_t count = navigationManager->GetInlineFrameViewCount();
  for (int32_t i = 0; i < count; ++i) {
    if (DocumentView* frame = navigationManager->GetInlineFrameView(i)) {
      frame->MarkForScrollCopyCheck();
    }
  }
}

void DocumentView::PaintWidgetsInto(const PixelRect& rect, DocumentView* target) {
  if (!viewNode || !target || !target->painter) return;
  (void)rect;
  // The view takes on the target's offset while its tree paints into the target's painter, and
  // gets its own back at the end.
  const int32_t saved_x = originOffsetX, saved_y = originOffsetY;
  SetOriginOffset(ClampToInt32(int64_t{originOffsetX} + target->originOffsetX),
                  ClampToInt32(int64_t{originOffsetY} + target->originOffsetY));
  ViewPaintState state;
  target->SavePaintState(&state);
  viewNode->PaintTree(target->painter, target->originOffsetX, target->originOffsetY);
  target->RestorePaintState(state);
  // The painter was used by other nodes meanwhile, so the target may not assume that its font and
  // colour are still set there.
  target->fontSpec.changed = 1;
  target->RestorePainterColor();
  SetOriginOffset(saved_x, saved_y);
}
