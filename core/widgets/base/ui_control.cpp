/*
 * Implements the base of the widget tree: position, state, painting, pointer and focus handling,
 * and lifetime. Positions are relative to the parent, so painting translates on the way down,
 * invalidation adds offsets on the way up, and pointer points are converted at each level. Hover,
 * capture and painting pointers live in one shared state and must be cleared before a widget goes
 * away. Attaching gives a subtree its view and host, and much of the code does nothing without a
 * view. Deletion through Delete is deferred to a message, so a widget may ask for it from inside
 * its own handlers.
 */
#include "core/widgets/base/ui_control.h"

#include "core/base/module/core.h"
#include "core/graphics/raster/port_painter.h"
#include "core/port/font_manager.h"
#include "core/port/port_bitmap.h"
#include "core/port/port_ui_defaults.h"
#include "core/port/port_window.h"
#include "core/prefs/input/input_action_names.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_router.h"
#include "core/style/computed/computed_style.h"
#include "core/style/fonts/font_face_registry.h"
#include "core/widgets/base/control_painter_set.h"
#include "core/widgets/base/widget_binding.h"
#include "core/widgets/base/widget_prefs.h"
#include "core/widgets/base/widget_shared_state.h"
#include "core/widgets/base/widgets_module.h"
#include "core/widgets/host/control_host.h"
#include "core/widgets/host/widget_view.h"
#include "core/widgets/paint/widget_image.h"
#include "core/widgets/paint/widget_view_skin_canvas.h"
#include "core/widgets/skin/skin_element_type.h"
#include "core/widgets/skin/skins_module.h"

namespace {
// Null stands for no page host, as for a widget that is not in a window.
const uni_char* HostNameOf(WidgetView* view) {
  if (view == nullptr || view->GetWindowSide() == nullptr) return nullptr;
  return view->GetWindowSide()->GetCurrentHostName();
}
}  // namespace

// The painter set and the skin registry are taken once, here; a later registry reaches the widget
// through SetSkinRegistry.
UiControl::UiControl() {
  WidgetsModule* module = WidgetsModule::Current();
  if (module != nullptr) painter_set_ = module->GetPainterSet();
  // Widgets draw with the skin the browser loaded.
  if (SkinsModule* skins = SkinsModule::Current()) skin_registry_ = skins->GetRegistry();
  for (WidgetImage* image : {&background_image_, &skin_image_, &foreground_image_}) {
    image->SetRegistry(skin_registry_);
    image->SetListener(&image_part_);
  }
  // Forced, so that the font fields are filled whatever the flags say.
  ApplySystemFont(true);
}

UiControl::~UiControl() {
  // Focus leaves while the widget is still whole, so the router's calls
  // reach nothing half destroyed.
  if (InputRouter* router = InputRouter::Current()) router->ForgetTarget(&input_, INPUT_FOCUS_REASON_RELEASE);
  DeleteChildren();
  // The deletion part may still be subscribed when the widget is freed by another route than its
  // own message.
  if (Core::Exists() && g_core.MainRouter() != nullptr) g_core.MainRouter()->UnsubscribeListener(&deletion_part_);
  delete action_;
  action_ = nullptr;
  timer_.reset();
  ClearSharedPointers();
}

void UiControl::DeleteChildren() {
  // Iterative over the list; each child deletes its own subtree.
  while (UiControl* child = FirstChild()) {
    // Unlinking moves FirstChild on, which is what ends the loop, and the cleared parent keeps the
    // child's destructor from reaching this half-destroyed widget.
    child->Unlink();
    child->parent_ = nullptr;
    delete child;
  }
}

// The shared state holds plain pointers, so they are dropped on detach and again on destruction;
// one left behind would be used by the next pointer event or paint.
void UiControl::ClearSharedPointers() {
  WidgetSharedState* state = GetWidgetSharedState();
  if (state == nullptr) return;
  if (state->captureWidget == this) state->captureWidget = nullptr;
  if (state->hoverWidget == this) state->hoverWidget = nullptr;
  if (state->paintingWidget == this) state->paintingWidget = nullptr;
  if (state->activeCompletion == this) state->activeCompletion = nullptr;
}

// The kind range sorts out targets that are not widgets before the cast is tried, and the cast
// then confirms it. Any other target gives null.
UiControl* UiControl::FromInputTarget(InputTarget* target) {
  if (target == nullptr) return nullptr;
  const int32_t kind = target->GetKind();
  if (kind < WIDGET_KIND_FIRST || kind > WIDGET_KIND_LAST) return nullptr;
  auto* part = dynamic_cast<InputPart*>(target);
  return part != nullptr ? part->Owner() : nullptr;
}

UiControl* UiControl::GetFocusedWidget() {
  InputRouter* router = InputRouter::Current();
  return router != nullptr ? FromInputTarget(router->KeyboardTarget()) : nullptr;
}

// ---- slots ----

void UiControl::SetSkinRegistry(SkinRegistry* registry) {
  skin_registry_ = registry;
  background_image_.SetRegistry(registry);
  skin_image_.SetRegistry(registry);
  foreground_image_.SetRegistry(registry);
  for (UiControl* child = FirstChild(); child != nullptr; child = child->NextSibling()) child->SetSkinRegistry(registry);
}

void UiControl::SetMini(bool on) {
  SetFlag(FLAG_MINI, on);
  const uint32_t state = on ? SKIN_STATE_MINI : 0;
  skin_image_.SetState(state, SKIN_STATE_MINI, 0);
  foreground_image_.SetState(state, SKIN_STATE_MINI, 0);
}

// Links the child and then brings it up to this widget's state: listener, view and host, and last
// its visibility. The first child is painted last and hit first, so at_start puts the new child on
// top.
void UiControl::AddChild(UiControl* child, bool internal, bool at_start) {
  child->parent_ = this;
  child->SetFlag(FLAG_INTERNAL_PART, internal);
  // PositionChanged stops at a widget without the tracking flag, so a tracking child needs the
  // flag on this widget and all ancestors.
  if ((child->flags_ & FLAG_TRACKS_POSITION) != 0) SetTracksDocumentPosition(true);
  if (at_start) {
    child->PrependTo(&children_);
  } else {
    child->AppendTo(&children_);
  }
  // Not forced, so a child that already has a listener keeps it.
  child->SetListener(listener_, false);
  if (view_ != nullptr) child->Attach(view_, host_, attach_context_);
  // IsShown needs a view, so this has to follow Attach.
  if (child->IsShown()) child->VisibilityChanged(true);
}

void UiControl::GetInsets(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
  *left = inset_left_;
  *top = inset_top_;
  *right = inset_right_;
  *bottom = inset_bottom_;
}

// force applies to this widget alone: descendants only get the listener when they have none, and
// internal parts are passed over.
void UiControl::SetListener(UiControlListener* listener, bool force) {
  for (UiControl* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (!child->IsInternalPart()) child->SetListener(listener, false);
  }
  if (listener_ == nullptr || force) listener_ = listener;
}

void UiControl::GetPointerPosition(WidgetPoint* point) {
  *point = WidgetPoint{};
  if (view_ == nullptr) return;
  int32_t x = 0, y = 0;
  view_->GetPointerPosition(&x, &y);
  PixelRect rect;
  GetRect(&rect, true);
  // The pointer is scaled to document units before the root-relative position is taken off: a
  // pointer at 120 over a widget at 100 gives 20.
  point->x = view_->ScaleToDoc(x) - rect.x;
  point->y = view_->ScaleToDoc(y) - rect.y;
}

// The widget owns its action: the old one is deleted here and the last one in the destructor.
void UiControl::SetAction(InputCommand* action) {
  delete action_;
  action_ = action;
}

// Children follow first, even when this widget already has the wanted state. The return value
// tells only whether this widget itself changed.
bool UiControl::SetEnabled(bool enabled) {
  for (UiControl* child = FirstChild(); child != nullptr; child = child->NextSibling()) child->SetEnabled(enabled);
  if (IsEnabled() == enabled) return false;
  SetFlag(FLAG_ENABLED, enabled);
  // A disabled widget must not keep the keyboard focus.
  if (!enabled) input_.ReleaseFocus(INPUT_FOCUS_REASON_RELEASE);
  UpdateSkinState();
  InvalidateAll();
  const uint32_t disabled = enabled ? 0 : SKIN_STATE_DISABLED;
  for (WidgetImage* image : {&background_image_, &skin_image_}) {
    if (image->HasContent()) image->SetState(disabled, SKIN_STATE_DISABLED, 0);
  }
  if (listener_ != nullptr) listener_->OnEnabledChanged(this, enabled);
  return true;
}

void UiControl::SetTextPaintMode(int32_t mode) {
  // The mode lives in bits 10 and 11 of the flags: mode 2 is stored as 0x800, and higher bits of
  // the argument are cut off.
  flags_ = (flags_ & ~FLAG_TEXT_PAINT_MODE) | ((static_cast<uint32_t>(mode) & 3u) << 10);
}

int32_t UiControl::GetTextPaintMode() { return static_cast<int32_t>((flags_ & FLAG_TEXT_PAINT_MODE) >> 10); }

void UiControl::NotifyListener3() {
  if (listener_ != nullptr) listener_->OnNotice3(this);
}
void UiControl::NotifyListener2() {
  if (listener_ != nullptr) listener_->OnNotice2(this);
}
void UiControl::NotifyListener4() {
  if (listener_ != nullptr) listener_->OnNotice4(this);
}

// Fields are set on the way down and OnAttached runs on the way back up, so a parent's hook finds
// its whole subtree attached.
void UiControl::Attach(WidgetView* view, ControlHost* host, void* attach_context) {
  view_ = view;
  host_ = host;
  attach_context_ = attach_context;
  input_.SetParentTarget(parent_ != nullptr ? parent_->GetInputTarget() : nullptr);
  flags_ |= FLAG_ATTACHED;
  for (UiControl* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
    child->Attach(view, host, attach_context);
  }
  OnAttached();
}

// The view and host are already gone when OnDetached runs. Work that still needs them belongs in
// OnDetaching, which RemoveFromParent triggers earlier.
void UiControl::Detach() {
  for (UiControl* child = FirstChild(); child != nullptr; child = child->NextSibling()) child->Detach();
  flags_ &= ~FLAG_ATTACHED;
  input_.SetParentTarget(nullptr);
  ClearSharedPointers();
  view_ = nullptr;
  host_ = nullptr;
  attach_context_ = nullptr;
  OnDetached();
}

// The timer is stopped and the listener forgotten before the hook, so nothing done in OnTeardown
// is reported outside.
void UiControl::Teardown() {
  for (UiControl* child = FirstChild(); child != nullptr; child = child->NextSibling()) child->Teardown();
  StopTimer();
  listener_ = nullptr;
  OnTeardown();
}

void UiControl::NotifyDetaching() {
  for (UiControl* child = FirstChild(); child != nullptr; child = child->NextSibling()) child->NotifyDetaching();
  OnDetaching();
}

void UiControl::PositionChanged() {
  // A widget without the flag cuts off its whole subtree, which keeps moves cheap where nobody
  // follows the position.
  if ((flags_ & FLAG_TRACKS_POSITION) == 0) return;
  OnDocumentPositionChanged();
  for (UiControl* child = FirstChild(); child != nullptr; child = child->NextSibling()) child->PositionChanged();
}

void UiControl::BroadcastTreeNotice1(int32_t a, int32_t b) {
  OnTreeNotice1(a, b);
  for (UiControl* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
    child->BroadcastTreeNotice1(a, b);
  }
}

void UiControl::BroadcastTreeNotice2(int32_t a, int32_t b) {
  OnTreeNotice2(a, b);
  for (UiControl* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
    child->BroadcastTreeNotice2(a, b);
  }
}

void UiControl::UpdateBeforePaint(int32_t a) {
  if (!IsVisible()) return;
  // Cleared before the hook, so an InvalidateAll made inside OnUpdate leaves the flag set for the
  // next round.
  flags_ &= ~FLAG_NEEDS_UPDATE;
  OnUpdate(a, flags_);
  for (UiControl* child = FirstChild(); child != nullptr; child = child->NextSibling()) child->UpdateBeforePaint(a);
}

// Paints the widget and its children in layers: background and skin, own content, children,
// overlay. The rect is in the widget's own coordinates, and the translation made here is undone at
// the end.
void UiControl::Paint(const PixelRect& rect, int32_t extra) {
  if (rect.width == 0 || rect.height == 0 || !IsVisible() || view_ == nullptr) return;
  if (IsFormWidget() || (parent_ == nullptr && GetKind() == WIDGET_KIND_SCROLLBAR)) UpdateBeforePaint(0);
  // A root is not moved by its own offset; only a child is placed inside its parent. The same test
  // guards the step back at the end.
  if (parent_ != nullptr) view_->Translate(x_, y_);

  // Off-screen: the widget paints into a bitmap of its root-relative size,
  // which is drawn once at the end; any failure paints directly.
  PortBitmap* bitmap = nullptr;
  PortPainter* saved_painter = nullptr;
  PixelRect root_rect;
  GetRect(&root_rect, true);
  // An empty size would give no bitmap, and a bitmap without a painter is deleted at once; bitmap
  // stays null then and the painting goes straight to the view.
  if ((flags_ & FLAG_OFFSCREEN) != 0 && root_rect.width > 0 && root_rect.height > 0) {
    PortBitmap* made = nullptr;
    if (PortBitmap::Create(&made, root_rect.width, root_rect.height, true, false, 0, false, false).IsOk()) {
      PortPainter* painter = made->GetPainter();
      if (painter != nullptr) {
        bitmap = made;
        saved_painter = view_->GetPainter();
        view_->SetPainter(painter);
        // Moves the widget's place to the bitmap's origin; the opposite translation follows once
        // the painting is done.
        view_->Translate(-root_rect.x, -root_rect.y);
      } else {
        delete made;
      }
    }
  }

  if (painter_set_ != nullptr) painter_set_->BeginPaint(view_, this);
  // A widget with its own binding does not have its font set here.
  if (font_face_ != nullptr && binding_ == nullptr) {
    view_->SetFont(font_face_->font_number, font_size_, font_weight_, italic_ ? 2 : 1);
  }
  // A widget with no width or no height paints unclipped, and the same value decides whether the
  // clip is ended.
  const bool clips = width_ != 0 && height_ != 0;
  if (clips) BeginClipping(PixelRect{0, 0, width_, height_});
  // A classic look draws the face itself; otherwise the images are the face
  // the content goes on.
  if (image_flag_ && painter_set_ != nullptr && !painter_set_->PrefersClassic(this))
    PaintImages(rect, extra);
  PaintContent(painter_set_, rect);
  // Last to first, so the first child ends up on top. The pointer dispatch tries the first child
  // first and so hits the one that is seen.
  for (UiControl* child = LastChild(); child != nullptr; child = child->PreviousSibling()) {
    PixelRect child_rect{child->x_, child->y_, child->width_, child->height_};
    PixelRect part;
    PixelRect::Intersection(&part, child_rect, rect);
    if (part.IsEmpty()) continue;
    // The overlap is moved into the child's coordinates: a child at x 30 and 50 wide, under a rect
    // from 40 to 140, overlaps from 40 to 80 and is given x 10, width 40.
    part.x -= child->x_;
    part.y -= child->y_;
    child->view_ = view_;
    child->Paint(part, 0);
  }
  PaintOverlay(painter_set_, rect);
  if (clips) EndClipping();

  if (bitmap != nullptr) {
    view_->Translate(root_rect.x, root_rect.y);
    // The bitmap's painter is given back and the view's own one restored before the bitmap is
    // drawn.
    bitmap->ReleasePainter();
    view_->SetPainter(saved_painter);
    if (saved_painter != nullptr) {
      int32_t tx = 0, ty = 0;
      view_->GetTranslation(&tx, &ty);
      saved_painter->DrawBitmap(bitmap, PixelRect{0, 0, bitmap->GetWidth(), bitmap->GetHeight()},
                                root_rect.x + rect.x, root_rect.y + rect.y);
    }
    delete bitmap;
  }
  if (parent_ != nullptr) view_->Translate(-x_, -y_);
}

// Draws the background and then the skin. The shared state names this widget as the one being
// painted for that time only and is reset at the end.
void UiControl::PaintImages(const PixelRect& rect, int32_t extra) {
  const uint32_t state = GetFocusedWidget() == this ? SKIN_STATE_FOCUSED : 0;
  WidgetSharedState* shared = GetWidgetSharedState();
  if (shared != nullptr) {
    shared->paintingWidget = this;
    shared->paintingState = static_cast<int32_t>(state);
  }
  PaintBackgroundImage(rect, extra, state);
  if (skin_image_.HasContent()) {
    const int32_t scale = view_->GetScalePercent();
    if (GetKind() == WIDGET_KIND_PUSH_BUTTON && scale > 0 && scale != 100) {
      // A push button's face keeps its skin's own pixels at any zoom: it
      // is drawn at 100 % over the button's size on screen.
      PixelRect screen;
      view_->ScaleRectToScreen(&screen, PixelRect{0, 0, width_, height_});
      WidgetViewSkinCanvas canvas(view_, true);
      skin_image_.Paint(&canvas, screen, nullptr, state);
    } else {
      WidgetViewSkinCanvas canvas(view_);
      skin_image_.Paint(&canvas, PixelRect{0, 0, width_, height_}, nullptr, state);
    }
  }
  if (shared != nullptr) {
    shared->paintingWidget = nullptr;
    shared->paintingState = 0;
  }
}

// The background image is the widget's own or the nearest ancestor's; an
// ancestor that paints its own skin keeps its background to itself unless
// it is the host's root.
void UiControl::PaintBackgroundImage(const PixelRect& rect, int32_t extra, uint32_t state) {
  UiControl* root = host_ != nullptr ? host_->GetRoot() : nullptr;
  int32_t origin_x = 0, origin_y = 0;
  for (UiControl* walk = this; walk != nullptr; walk = walk->parent_) {
    // With extra at 0 the search ends at an ancestor that draws its own skin, unless that is the
    // root.
    if (extra == 0 && host_ != nullptr && walk != this && walk->image_flag_ && walk != root) return;
    if (walk->background_image_.HasContent()) {
      if (walk->image_flag_ && extra == 0 && walk != this && walk != root) return;
      PixelRect area{origin_x, origin_y, walk->width_, walk->height_};
      PortWindow* window = walk == root ? host_->GetPlatformWindow() : nullptr;
      if (window != nullptr) {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        window->GetFrameInsets(&left, &top, &right, &bottom);
        // The root's image also covers the window frame: with insets of 4 left and right, a width
        // of 200 becomes 208 and x moves from 0 to -4.
        area = PixelRect{area.x - left, area.y - top, area.width + left + right,
                         area.height + top + bottom};
      }
      WidgetViewSkinCanvas canvas(view_);
      walk->background_image_.Paint(&canvas, area, &rect, state);
      return;
    }
    // The origin runs backwards on the way up, so an ancestor's image lines up with the ancestor:
    // for a widget at 10, 5 in its parent the parent's image starts at -10, -5.
    origin_x -= walk->x_;
    origin_y -= walk->y_;
  }
}

int32_t UiControl::Pan(int32_t delta, bool vertical, int32_t /*extra*/) {
  return IsVisible() ? OnPan(delta, vertical, 1) : 0;
}

// Null is accepted, so callers can pass the former hover widget without a test. The listener hears
// of it before the widget's own hook.
void UiControl::TellPointerLeft(UiControl* widget) {
  if (widget == nullptr) return;
  if (widget->listener_ != nullptr) widget->listener_->OnPointerLeave(widget);
  widget->OnPointerLeave();
}

// Sends a move to the capturing widget if there is one, else to the deepest visible widget under
// the point. Only the widget that finally takes the move changes the hover state.
void UiControl::DispatchPointerMove(WidgetPoint point) {
  WidgetSharedState* state = GetWidgetSharedState();
  InputRouter* router = InputRouter::Current();
  if (state != nullptr && state->captureWidget != nullptr) {
    UiControl* capture = state->captureWidget;
    if (router != nullptr) router->SetMouseContext(capture->GetInputTarget());
    // The point comes in root coordinates, so the offsets up to the root are taken off: 100
    // becomes 50 for a widget at 30 inside a panel at 20. The root's own offset is not part of
    // this.
    for (UiControl* walk = capture; walk != nullptr && walk->parent_ != nullptr; walk = walk->parent_) {
      point.x -= walk->x_;
      point.y -= walk->y_;
    }
    if (!capture->IsEnabled()) return;
    if (capture->listener_ != nullptr) capture->listener_->OnPointerMove(capture, point);
    capture->OnPointerMove(point);
    return;
  }
  for (UiControl* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (!child->IsVisible() || (child->flags_ & FLAG_POINTER_TRANSPARENT) != 0) continue;
    if (PixelRect::ContainsPoint(PixelRect{child->x_, child->y_, child->width_, child->height_}, point.x, point.y)) {
      child->DispatchPointerMove(WidgetPoint{point.x - child->x_, point.y - child->y_});
      return;
    }
  }
  if (router != nullptr) router->SetMouseContext(GetInputTarget());
  if (!IsEnabled()) {
    if (state != nullptr) {
      UiControl* old = state->hoverWidget;
      // The shared pointer is changed before the old widget is told, so a handler that looks at
      // the hover state does not find the widget just left.
      state->hoverWidget = nullptr;
      TellPointerLeft(old);
    }
    SetCursor(DEFAULT_CURSOR);
    return;
  }
  if (state != nullptr && state->hoverWidget != this) {
    UiControl* old = state->hoverWidget;
    // The old widget hears of leaving before this one hears of entering, and by then the shared
    // state already names the new one.
    state->hoverWidget = this;
    TellPointerLeft(old);
    OnPointerEnter(point);
  }
  if (listener_ != nullptr) listener_->OnPointerMove(this, point);
  OnPointerMove(point);
}

// Both pointers are cleared before the matching widget is told, so its handler sees no hover or
// capture left from this input. A disabled capture widget is not told.
void UiControl::CancelPointerInput() {
  WidgetSharedState* state = GetWidgetSharedState();
  if (state == nullptr) return;
  UiControl* hover = state->hoverWidget;
  state->hoverWidget = nullptr;
  TellPointerLeft(hover);
  UiControl* capture = state->captureWidget;
  state->captureWidget = nullptr;
  if (capture != nullptr && capture->IsEnabled()) TellPointerLeft(capture);
}

void UiControl::DispatchPointerDown(WidgetPoint point, int32_t button, int32_t click_count) {
  for (UiControl* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (!child->IsVisible() || (child->flags_ & FLAG_POINTER_TRANSPARENT) != 0) continue;
    if (PixelRect::ContainsPoint(PixelRect{child->x_, child->y_, child->width_, child->height_}, point.x, point.y)) {
      child->DispatchPointerDown(WidgetPoint{point.x - child->x_, point.y - child->y_}, button, click_count);
      return;
    }
  }
  if (InputRouter* router = InputRouter::Current()) router->SetMouseContext(GetInputTarget());
  if (WidgetSharedState* state = GetWidgetSharedState()) {
    // Capture starts before the handler runs and also for a disabled widget, so the release comes
    // back to the same place. The down point is kept in this widget's coordinates.
    state->captureWidget = this;
    state->downX = point.x;
    state->downY = point.y;
  }
  if (view_ != nullptr) view_->OnWidgetTookPointer(this);
  if (IsEnabled()) {
    OnPointerDown(point, button, click_count);
    // One bit for each of the buttons 0 to 7; a disabled widget records none.
    if (button >= 0 && button < 8) pressed_buttons_ |= static_cast<uint8_t>(1u << button);
  } else if (listener_ != nullptr) {
    listener_->OnMouse(this, -1, point.x, point.y, button, 1, click_count);
  }
}

// The release goes to the widget that took the press, wherever the pointer is now. Without a
// capture nothing happens.
int32_t UiControl::DispatchPointerUp(WidgetPoint point, int32_t button, int32_t click_count) {
  WidgetSharedState* state = GetWidgetSharedState();
  if (state == nullptr || state->captureWidget == nullptr) return 0;
  UiControl* capture = state->captureWidget;
  if (button >= 0 && button < 8) capture->pressed_buttons_ &= static_cast<uint8_t>(~(1u << button));
  for (UiControl* walk = capture; walk != nullptr && walk->parent_ != nullptr; walk = walk->parent_) {
    point.x -= walk->x_;
    point.y -= walk->y_;
  }
  // Capture lasts until the last button is up: with buttons 0 and 1 held the bits are 3, releasing
  // 0 leaves 2 and keeps it, releasing 1 leaves 0 and ends it.
  if (capture->pressed_buttons_ == 0) state->captureWidget = nullptr;
  if (capture->IsEnabled()) {
    capture->OnPointerUp(point, button, click_count);
  } else if (capture->listener_ != nullptr) {
    capture->listener_->OnMouse(capture, -1, point.x, point.y, button, 0, click_count);
  }
  // Only button 1 goes on to the context menu.
  if (button != 1) return 0;
  if (int32_t answer = capture->OnContextMenu(point); answer != 0) return answer;
  // When the widget gives no answer, the nearest listener upwards decides, even if it declines.
  // The point is turned into each parent's coordinates on the way.
  for (UiControl* walk = capture; walk != nullptr; walk = walk->parent_) {
    if (walk->listener_ != nullptr) return walk->listener_->OnContextMenu(walk, -1, point.x, point.y) ? 1 : 0;
    point.x += walk->x_;
    point.y += walk->y_;
  }
  return 0;
}

int32_t UiControl::DispatchWheel(int32_t lines, int32_t extra) { return IsVisible() ? OnWheel(lines, extra) : 0; }

void UiControl::RefreshHover(WidgetPoint point) {
  WidgetSharedState* state = GetWidgetSharedState();
  if (state == nullptr || state->hoverWidget == nullptr || !IsVisible()) return;
  UiControl* hover = state->hoverWidget;
  // Turns a point relative to this widget into the hover widget's own coordinates.
  for (UiControl* walk = hover; walk != nullptr && walk != this; walk = walk->parent_) {
    point.x -= walk->x_;
    point.y -= walk->y_;
  }
  hover->OnPointerEnter(point);
}

void UiControl::ReleasePressedButtons() {
  for (int32_t button = 0; button < 8; ++button) {
    // An enabled widget gets a release at 0, 0 for each held button; a disabled one just loses the
    // bits.
    if ((pressed_buttons_ & (1u << button)) != 0 && IsEnabled()) OnPointerUp(WidgetPoint{}, button, 1);
  }
  pressed_buttons_ = 0;
}

void UiControl::VisibilityChanged(bool visible, int32_t extra) {
  WidgetSharedState* state = GetWidgetSharedState();
  // A widget that disappears gets no further pointer move, so the leave is told from here.
  if (!visible && state != nullptr && state->hoverWidget == this) {
    state->hoverWidget = nullptr;
    TellPointerLeft(this);
  }
  OnVisibilityChanging(visible, extra);
  flags_ |= FLAG_NEEDS_UPDATE;
  // Forced, because a widget being hidden already counts as invisible and its area would otherwise
  // not be repainted.
  Invalidate(PixelRect{0, 0, width_, height_}, true, true);
  for (UiControl* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
    // A child hidden by its own flag does not change with its parent and is left out, together
    // with its subtree.
    if (child->IsVisible()) child->VisibilityChanged(visible);
  }
}

bool UiControl::HandleInputAction(InputCommand* action) {
  const int32_t id = action->ActionId();
  if (id != INPUT_ACTION_PAN_DOCUMENT && id != INPUT_ACTION_PAN_DOCUMENT_VERTICAL) return false;
  const bool vertical = id == INPUT_ACTION_PAN_DOCUMENT_VERTICAL;
  // An action that cannot be carried out is reported as not handled.
  if (CanPan(vertical) == 0) return false;
  return Pan(action->Data(), vertical, 0) != 0;
}

void UiControl::StartComposition(CompositionText* text, TextInputDescription* description) {
  *text = CompositionText{};
  *description = TextInputDescription{};
  GetCaretRectForIme(&description->rect);
}

// ---- input part ----

void UiControl::InputPart::OnFocusGained(InputTarget* new_target, InputTarget* old_target, int reason) {
  // Only focus that lands on this very part scrolls, notifies the view and repaints; the base
  // class is called in every case.
  if (new_target == this) {
    if (reason == INPUT_FOCUS_REASON_PRESS || reason == INPUT_FOCUS_REASON_NAVIGATION ||
        reason == INPUT_FOCUS_REASON_REVEAL) {
      owner_->ScrollIntoView(PixelRect{0, 0, owner_->width_, owner_->height_});
    }
    if (owner_->view_ != nullptr && owner_->view_->GetViewNode() != nullptr) {
      owner_->view_->GetViewNode()->NotifyFocus(new_target, old_target, reason);
    }
    owner_->InvalidateAll();
  }
  InputTarget::OnFocusGained(new_target, old_target, reason);
}

void UiControl::InputPart::OnFocusLost(InputTarget* new_target, InputTarget* old_target, int reason) {
  if (old_target == this) {
    // The view is told of the loss just as of the gain.
    if (owner_->view_ != nullptr && owner_->view_->GetViewNode() != nullptr) {
      owner_->view_->GetViewNode()->NotifyFocus(new_target, old_target, reason);
    }
    owner_->InvalidateAll();
  }
  InputTarget::OnFocusLost(new_target, old_target, reason);
}

void UiControl::InputPart::SetParentTarget(InputTarget* parent) {
  InputTarget::SetParentTarget(parent);
  // In a form widget the children's input goes straight to this part. The base version is called
  // on them so that their own override does not run and walk further down.
  if (!owner_->IsFormWidget()) return;
  for (UiControl* child = owner_->FirstChild(); child != nullptr; child = child->NextSibling()) {
    child->input_.InputTarget::SetParentTarget(this);
  }
}

void UiControl::InputPart::FocusSelfOrRemembered(int reason) {
  InputRouter* router = InputRouter::Current();
  if (router == nullptr) return;
  UiControl* next = nullptr;
  // The host's next focusable widget is only the alternative for when nothing is remembered;
  // without a host it is null.
  if (owner_->host_ != nullptr) next = owner_->host_->FindNextFocusable(owner_, true);
  router->FocusRememberedOrOther(this, next != nullptr ? next->GetInputTarget() : nullptr, reason);
}

bool UiControl::AcceptsFocus(int /*reason*/) {
  if (!IsShown() || !IsEnabled() || view_ == nullptr || !IsAttached()) return false;
  if ((flags_ & FLAG_REFUSES_FOCUS) != 0) return false;
  PortWindow* window = GetPlatformWindow();
  if (window == nullptr) return false;
  // In window focus mode 2 only widgets marked for that mode take the focus.
  if (window->GetFocusMode() == 2) return (flags_ & FLAG_FOCUS_MODE_2) != 0;
  return true;
}

// ---- timer and deletion ----

void UiControl::TimerPart::OnTimeout(CoreTimer* timer) {
  if (owner_->binding_ != nullptr) owner_->binding_->UpdateWidgetRect();
  // Restarted before OnTimer, so that a StopTimer or StartTimer made in the handler has the last
  // word. A period of 0 or less fires once.
  if (owner_->timer_period_ > 0) timer->Start(static_cast<uint32_t>(owner_->timer_period_));
  owner_->OnTimer();
}

void UiControl::DeletionPart::HandleMessage(MessageId id, MessageParam /*first*/, MessageParam /*second*/) {
  if (id != MSG_WIDGET_DELETE) return;
  // The list holds the widget this part belongs to, so the part itself is gone after this call and
  // must not be used again.
  if (WidgetSharedState* state = GetWidgetSharedState()) state->deferredDeletions.DeleteAll();
}

// Takes the widget out of the tree at once but frees it only when a posted message arrives, since
// its own code may still be on the call stack. The pointer must not be used by the caller
// afterwards.
void UiControl::Delete() {
  RemoveFromParent();
  Teardown();
  WidgetSharedState* state = GetWidgetSharedState();
  MessageRouter* router = Core::Exists() ? g_core.MainRouter() : nullptr;
  if (state == nullptr || router == nullptr) {
    // No message loop to wait for: nothing of the widget can still be running.
    delete this;
    return;
  }
  // Only the first widget in the list posts the message; those added before it arrives are freed
  // by the same one. That is why the widget is appended after this test.
  if (state->deferredDeletions.IsEmpty()) {
    const auto param = reinterpret_cast<MessageParam>(this);
    if (router->Subscribe(&deletion_part_, MSG_WIDGET_DELETE, param).IsError() ||
        router->PostWithDelay(MSG_WIDGET_DELETE, param, 0, 0) < 0) {
      // Without the message the list would wait until shutdown, which
      // frees it; record the shortage.
      (void)RecordErrorCondition(STATUS_NO_MEMORY);
    }
  }
  AppendTo(&state->deferredDeletions);
}

Status UiControl::StartTimer(int32_t milliseconds) {
  StopTimer();
  if (timer_ == nullptr) {
    timer_ = MakeOwn<CoreTimer>(&timer_part_);
    if (timer_ == nullptr) {
      ReportNoMemory();
      return STATUS_NO_MEMORY;
    }
  }
  // Set after StopTimer, which resets the period to 0.
  timer_period_ = milliseconds;
  timer_->Start(static_cast<uint32_t>(milliseconds < 0 ? 0 : milliseconds));
  return STATUS_OK;
}

void UiControl::StopTimer() {
  if (timer_ != nullptr) timer_->Stop();
  timer_period_ = 0;
}

// ---- tree ----

void UiControl::RemoveFromParent() {
  // Remembered up front, so the steps before and after the unlinking agree.
  const bool attached = IsAttached();
  if (attached) {
    // Invalidation climbs through the parents to reach the view, so it has to come before the
    // unlinking.
    if (!IsFormWidget()) InvalidateAll();
    NotifyDetaching();
  }
  if (parent_ != nullptr) Unlink();
  parent_ = nullptr;
  if (attached) Detach();
}

void UiControl::SetDocumentView(WidgetView* view) {
  // Unlike Attach and Detach this runs none of the hooks and leaves the input parents as they are.
  for (UiControl* child = FirstChild(); child != nullptr; child = child->NextSibling()) child->SetDocumentView(view);
  view_ = view;
  SetFlag(FLAG_ATTACHED, view != nullptr);
}

void UiControl::SetHost(ControlHost* host) {
  host_ = host;
  for (UiControl* child = FirstChild(); child != nullptr; child = child->NextSibling()) child->SetHost(host);
}

// With inherit the nearest bound ancestor answers, so a part inside a form control finds the
// control's binding.
WidgetBinding* UiControl::GetBinding(bool inherit) const {
  if (!inherit) return binding_;
  for (const UiControl* walk = this; walk != nullptr; walk = walk->parent_) {
    if (walk->binding_ != nullptr) return walk->binding_;
  }
  return nullptr;
}

UiControl* UiControl::WidgetAt(int32_t x, int32_t y, bool include_parts) {
  if (!IsVisible() || !PixelRect::ContainsPoint(PixelRect{0, 0, width_, height_}, x, y)) return nullptr;
  // A refused part gives null, so the hit falls to the nearest enclosing widget that is not a
  // part.
  if (IsInternalPart() && !include_parts) return nullptr;
  for (UiControl* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (UiControl* hit = child->WidgetAt(x - child->x_, y - child->y_, include_parts)) return hit;
  }
  return this;
}

// The next widget without children in a depth-first walk below root that
// enters the first (forward) or last (backward) child first.
UiControl* UiControl::NextInWalk(UiControl* widget, UiControl* root, bool forward) {
  auto descend = [forward](UiControl* w) {
    while (UiControl* c = forward ? w->FirstChild() : w->LastChild()) w = c;
    return w;
  };
  // Null starts the walk. A root without children is returned itself.
  if (widget == nullptr) return descend(root);
  // Climbs until some level has a sibling left and ends at the root. For a panel with two fields
  // followed by a button the forward order is field, field, button, null; the panel itself is not
  // returned.
  for (UiControl* walk = widget; walk != root && walk != nullptr; walk = walk->parent_) {
    UiControl* sibling = forward ? walk->NextSibling() : walk->PreviousSibling();
    if (sibling != nullptr) return descend(sibling);
  }
  return nullptr;
}

UiControl* UiControl::FindFirstFocusable(bool forward) {
  // The walk gives only widgets without children, so a focusable container is passed over.
  for (UiControl* w = NextInWalk(nullptr, this, forward); w != nullptr; w = NextInWalk(w, this, forward)) {
    if (w->IsFocusable() && w->IsEnabled()) return w;
  }
  return nullptr;
}

UiControl* UiControl::FindNextFocusable(bool forward) {
  UiControl* focused = GetFocusedWidget();
  bool inside = false;
  for (UiControl* w = focused; w != nullptr; w = w->parent_) inside = inside || w == this;
  // Starts after the focused widget when that lies below this one, and otherwise from the
  // beginning. There is no wrapping: past the last candidate the answer is null.
  UiControl* w = NextInWalk(inside && focused != this ? focused : nullptr, this, forward);
  for (; w != nullptr; w = NextInWalk(w, this, forward)) {
    if (w != focused && w->IsFocusable() && w->IsEnabled()) return w;
  }
  return nullptr;
}

// ---- geometry ----

void UiControl::SetRect(const PixelRect& rect, bool invalidate) {
  const bool size_changed = rect.width != width_ || rect.height != height_;
  const bool moved = rect.x != x_ || rect.y != y_;
  const bool repaint = invalidate && (size_changed || moved) && !IsFormWidget();
  // Repainted before and after the change, so both the area left behind and the new one are drawn.
  // A form widget is not repainted from here.
  if (repaint) InvalidateAll();
  x_ = rect.x;
  y_ = rect.y;
  width_ = rect.width;
  height_ = rect.height;
  // The new rectangle is already stored when the hooks run, so they can read it back.
  if (size_changed) OnResized(width_, height_);
  if (moved) PositionChanged();
  if (repaint) InvalidateAll();
}

void UiControl::GetRect(PixelRect* rect, bool root_relative) const {
  *rect = PixelRect{x_, y_, width_, height_};
  if (!root_relative) return;
  // Adds the offset of every ancestor, that of the root included.
  for (const UiControl* walk = parent_; walk != nullptr; walk = walk->parent_) {
    rect->x += walk->x_;
    rect->y += walk->y_;
  }
}

void UiControl::SetDocumentPosition(int32_t x, int32_t y) {
  // Only a root's document position is read by GetDocumentPosition; a child's is worked out from
  // its parents. An unchanged position tells nobody.
  if (x == doc_x_ && y == doc_y_) return;
  doc_x_ = x;
  doc_y_ = y;
  PositionChanged();
}

void UiControl::GetDocumentPosition(WidgetPoint* point) const {
  if (parent_ == nullptr) {
    *point = WidgetPoint{doc_x_, doc_y_};
    return;
  }
  // A root at 100, 50 with a child at 10, 5 gives 110, 55 for the child.
  parent_->GetDocumentPosition(point);
  point->x += x_;
  point->y += y_;
}

int32_t UiControl::GetVisibleRect(PixelRect* rect) {
  *rect = PixelRect{x_, y_, width_, height_};
  WidgetBinding* binding = GetBinding(true);
  // Without a binding the answer is 1 and the plain rectangle relative to the parent, which is
  // filled in before any of the tests.
  if (binding == nullptr) return 1;
  if (view_ != nullptr && view_->GetWindowSide() != nullptr && !view_->GetWindowSide()->HasCurrentDocument()) {
    return 0;
  }
  if (!binding->HasElement()) return 0;
  const int32_t answer = binding->GetElementVisibleRect(rect);
  if (view_ != nullptr) {
    int32_t vx = 0, vy = 0;
    view_->GetViewPosition(&vx, &vy);
    // The binding's rectangle is turned from document into view coordinates by taking off the
    // scroll position.
    rect->x -= vx;
    rect->y -= vy;
  }
  return answer;
}

// Nothing is clamped: a width of 10 with insets of 6 on both sides becomes -2.
void UiControl::ShrinkByInsets(PixelRect* rect) {
  rect->x += inset_left_;
  rect->y += inset_top_;
  rect->width -= inset_left_ + inset_right_;
  rect->height -= inset_top_ + inset_bottom_;
}

void UiControl::SetInsets(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // Insets are stored in 16 bits, so they have to lie within -32768 to 32767.
  inset_left_ = static_cast<int16_t>(left);
  inset_top_ = static_cast<int16_t>(top);
  inset_right_ = static_cast<int16_t>(right);
  inset_bottom_ = static_cast<int16_t>(bottom);
}

void UiControl::ApplyTextStyle(const ComputedStyle& style) {
  const bool indent_changed = style.textIndent != text_indent_;
  text_transform_ = style.textTransform;
  text_indent_ = style.textIndent;
  SetInsets(style.paddingLeft, style.paddingTop, style.paddingRight, style.paddingBottom);
  if (indent_changed) InvalidateAll();
}

void UiControl::ScrollIntoView(const PixelRect& rect) {
  if (view_ == nullptr) return;
  WidgetPoint at;
  // A widget with its own binding is placed by the page, so the binding gives its position;
  // otherwise the tree does.
  if (WidgetBinding* binding = GetBinding(false)) {
    binding->GetWidgetDocumentPosition(&at.x, &at.y);
  } else {
    GetDocumentPosition(&at);
  }
  int32_t vx = 0, vy = 0;
  view_->GetViewPosition(&vx, &vy);
  // Widget coordinates become view coordinates here: 5 in a widget at 200, with the view scrolled
  // to 150, gives 55. Scaling and the translation follow in screen units.
  PixelRect doc_rect{rect.x + at.x - vx, rect.y + at.y - vy, rect.width, rect.height};
  PixelRect screen;
  view_->ScaleRectToScreen(&screen, doc_rect);
  int32_t tx = 0, ty = 0;
  view_->GetTranslation(&tx, &ty);
  screen.x += tx;
  screen.y += ty;
  if (WidgetViewNode* node = view_->GetViewNode()) node->MakeVisible(screen);
}

void UiControl::MarkAncestorsTracking() {
  for (UiControl* walk = this; walk != nullptr; walk = walk->parent_) walk->flags_ |= FLAG_TRACKS_POSITION;
}

void UiControl::SetTracksDocumentPosition(bool on) {
  if (on) {
    MarkAncestorsTracking();
  } else {
    // Only this widget's mark is cleared. The ancestors keep theirs, since another descendant may
    // still need it.
    flags_ &= ~FLAG_TRACKS_POSITION;
  }
}

// ---- painting and invalidation ----

void UiControl::Invalidate(const PixelRect& rect, bool clip_to_widget, bool force) {
  // force gets past this widget's own hidden state only; a hidden ancestor still stops the call.
  if (view_ == nullptr || (!IsVisible() && !force)) return;
  if (parent_ != nullptr) {
    // Each level adds its offset, and the root finally clips the area to itself and adds its
    // document position.
    parent_->Invalidate(PixelRect{rect.x + x_, rect.y + y_, rect.width, rect.height}, true, false);
    return;
  }
  PixelRect area = rect;
  if (clip_to_widget) PixelRect::Intersection(&area, rect, PixelRect{0, 0, width_, height_});
  view_->InvalidateDocRect(doc_x_ + area.x, doc_y_ + area.y, area.width, area.height, 0);
}

void UiControl::ImagePart::OnWidgetImageChanged() {
  if (owner_->view_ != nullptr && owner_->IsVisible())
    owner_->Invalidate(PixelRect{0, 0, owner_->width_, owner_->height_});
}

void UiControl::InvalidateAll() {
  if (view_ != nullptr && IsVisible()) Invalidate(PixelRect{0, 0, width_, height_});
  // Set even when nothing could be repainted, so a widget hidden now is still marked for its next
  // update.
  flags_ |= FLAG_NEEDS_UPDATE;
}

void UiControl::BeginClipping(const PixelRect& rect) {
  if (view_ != nullptr) view_->BeginClipping(rect);
}

void UiControl::EndClipping() {
  if (view_ != nullptr) view_->EndClipping();
}

void UiControl::UpdateScreenNow() {
  if (view_ != nullptr && view_->GetViewNode() != nullptr) view_->GetViewNode()->UpdateScreenNow();
}

// ---- input ----

void UiControl::SetCursor(int32_t kind) {
  // Form controls leave the cursor alone, and so does a bound element that is flagged to keep it.
  if ((flags_ & FLAG_FORM_CONTROL) != 0) return;
  if (binding_ != nullptr && binding_->HasElement() &&
      (binding_->GetElementFlags() & WidgetBinding::ELEMENT_FLAG_KEEPS_CURSOR) != 0) {
    return;
  }
  if (view_ != nullptr && view_->GetWindowSide() != nullptr) {
    view_->GetWindowSide()->SetCursor(kind);
    return;
  }
  if (host_ != nullptr && host_->GetPlatformWindow() != nullptr) host_->GetPlatformWindow()->SetCursor(kind);
}

// ---- state ----

void UiControl::SetVisible(bool visible) {
  if (IsVisible() == visible) return;
  SetFlag(FLAG_VISIBLE, visible);
  if (!visible) input_.ReleaseFocus(INPUT_FOCUS_REASON_RELEASE);
  // Without a view only the flag changes; AddChild announces the visibility once the widget is
  // attached.
  if (view_ == nullptr) return;
  for (UiControl* walk = parent_; walk != nullptr; walk = walk->parent_) {
    // Under a hidden ancestor nothing changes on screen, so no change is announced.
    if (!walk->IsVisible()) return;
  }
  VisibilityChanged(visible);
}

// Unlike IsVisible, which asks for the widget's own flag, this needs a view and every ancestor
// visible too.
bool UiControl::IsShown() const {
  if (view_ == nullptr) return false;
  for (const UiControl* walk = this; walk != nullptr; walk = walk->parent_) {
    if (!walk->IsVisible()) return false;
  }
  return true;
}

// The property is inherited: any widget below a bound one or a form control counts as a form
// widget.
bool UiControl::IsFormWidget() const {
  for (const UiControl* walk = this; walk != nullptr; walk = walk->parent_) {
    if (walk->binding_ != nullptr || (walk->flags_ & FLAG_FORM_CONTROL) != 0) return true;
  }
  return false;
}

bool UiControl::IsReadOnly() const {
  for (const UiControl* walk = this; walk != nullptr; walk = walk->parent_) {
    if (walk->read_only_) return true;
  }
  return false;
}

void UiControl::SetKeyboardCue(bool on) {
  SetFlag(FLAG_KEYBOARD_CUE, on);
  for (UiControl* child = FirstChild(); child != nullptr; child = child->NextSibling()) child->SetKeyboardCue(on);
}

void UiControl::SetFocusMode2(bool on) {
  SetFlag(FLAG_FOCUS_MODE_2, on);
  for (UiControl* child = FirstChild(); child != nullptr; child = child->NextSibling()) child->SetFocusMode2(on);
}

void UiControl::SetRightToLeft(bool on) {
  if (IsRightToLeft() == on) return;
  SetFlag(FLAG_RIGHT_TO_LEFT, on);
  OnDirectionChanged(on);
}

bool UiControl::SetAlignment(int32_t alignment, bool by_user) {
  if ((flags_ & FLAG_USER_ALIGNMENT) != 0 && !by_user) return false;
  // Stored before the comparison, so a user who picks the alignment already in use still locks it
  // against later calls with by_user unset.
  SetFlag(FLAG_USER_ALIGNMENT, by_user);
  if (alignment == alignment_) return false;
  const int32_t old = alignment_;
  alignment_ = alignment;
  OnAlignmentChanged(alignment, old);
  InvalidateAll();
  return true;
}

bool UiControl::ScrollbarOnLeft() {
  const uni_char* host = HostNameOf(view_);
  bool left = ReadDisplayPref(DISPLAY_PREF_LEFT_HANDED_UI, 0, host) != 0;
  // Right-to-left turns the preference round, not simply to the left: a left-handed setting then
  // puts the bar on the right.
  if (IsRightToLeft() && ReadDisplayPref(DISPLAY_PREF_RTL_FLIPS_UI, 1, host) != 0) left = !left;
  return left;
}

PortWindow* UiControl::GetPlatformWindow() {
  // The host's window is preferred; the view's is the fallback.
  if (host_ != nullptr && host_->GetPlatformWindow() != nullptr) return host_->GetPlatformWindow();
  if (view_ != nullptr && view_->GetWindowSide() != nullptr) return view_->GetWindowSide()->GetPlatformWindow();
  return nullptr;
}

void UiControl::ReportNoMemory() {
  // Reported to the window where there is one, else to the general error record.
  if (view_ != nullptr && view_->GetWindowSide() != nullptr) {
    view_->GetWindowSide()->RaiseErrorStatus(STATUS_NO_MEMORY);
    return;
  }
  (void)RecordErrorCondition(STATUS_NO_MEMORY);
}

// ---- colours and font ----

bool UiControl::StyleMayApply() {
  // Widgets outside forms can always be coloured; within a form the preference for the page's host
  // decides.
  if (!IsFormWidget()) return true;
  return ReadDisplayPref(DISPLAY_PREF_STYLING_ON_FORMS, 1, HostNameOf(view_)) != 0;
}

void UiControl::SetTextColour(uint32_t colour) {
  if (!StyleMayApply()) return;
  text_colour_is_default_ = false;
  text_colour_ = colour;
  // Passed down to the children, unlike the background colour, which stays with this widget. Each
  // child asks StyleMayApply again.
  for (UiControl* child = FirstChild(); child != nullptr; child = child->NextSibling()) child->SetTextColour(colour);
}

bool UiControl::SetBackgroundColour(uint32_t colour) {
  if (!StyleMayApply()) return false;
  background_is_default_ = false;
  background_colour_ = colour;
  return true;
}

void UiControl::ResetTextColour() {
  text_colour_is_default_ = true;
  text_colour_ = DEFAULT_TEXT_COLOUR;
  for (UiControl* child = FirstChild(); child != nullptr; child = child->NextSibling()) child->ResetTextColour();
}

void UiControl::ResetBackgroundColour() {
  background_is_default_ = true;
  background_colour_ = DEFAULT_BACKGROUND_COLOUR;
  // The reset does go down the tree, although SetBackgroundColour does not.
  for (UiControl* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
    child->ResetBackgroundColour();
  }
}

uint32_t UiControl::GetTextColour(uint32_t default_colour, int32_t state) {
  // Walked up by links: the own colour, the skin element's, the page
  // background element's, then the parent's the same way.
  const uint8_t flags = static_cast<uint8_t>(state);
  for (UiControl* walk = this; walk != nullptr; walk = walk->parent_) {
    if (!walk->text_colour_is_default_) return walk->text_colour_;
    int32_t colour = 0;
    // An answer of 0 from the image means that a colour was found, so black is a valid result.
    if (walk->skin_image_.GetTextColor(flags, &colour) == 0) return static_cast<uint32_t>(colour);
    if (walk->background_image_.GetTextColor(flags, &colour) == 0)
      return static_cast<uint32_t>(colour);
  }
  return default_colour;
}

bool UiControl::SetStyledBorder(bool on) {
  // The answer tells whether styling is allowed, not whether the border is now on: with styling
  // refused the flag is cleared and false comes back.
  const bool may = StyleMayApply();
  SetFlag(FLAG_STYLED_BORDER, on && may);
  return may;
}

bool UiControl::SetStyledBackground(bool on) {
  const bool may = StyleMayApply();
  SetFlag(FLAG_STYLED_BACKGROUND, on && may);
  return may;
}

void UiControl::ApplySystemFont(bool force) {
  // A font set by style wins over the system font unless the caller forces the change.
  if ((flags_ & FLAG_STYLE_FONT) != 0 && !force) return;
  WidgetsModule* module = WidgetsModule::Current();
  PortFontDescription font;
  if (module != nullptr && module->GetUiDefaults() != nullptr) module->GetUiDefaults()->GetDefaultFont(&font);
  FontFaceRegistry* faces = module != nullptr ? module->GetFontFaces() : nullptr;
  font_face_ = nullptr;
  if (faces != nullptr) {
    const int32_t number = font.face != nullptr ? faces->GetFontNumber(std::u16string_view(font.face)) : -1;
    font_face_ = number >= 0 ? faces->GetFontInfo(number) : nullptr;
    // An unknown or missing face falls back to font number 0, so the face stays null only if the
    // registry is missing or has no such entry.
    if (font_face_ == nullptr) font_face_ = faces->GetFontInfo(0);
  }
  font_size_ = static_cast<int16_t>(font.size);
  italic_ = false;
  font_weight_ = static_cast<int16_t>(font.weight);
  word_spacing_ = 0;
  // Clearing the mark lets later system font changes through again; SetFont sets it.
  flags_ &= ~FLAG_STYLE_FONT;
}

void UiControl::SetFont(const FontInfo* face, int32_t size, bool italic, int32_t weight, int32_t alignment,
                        int32_t word_spacing) {
  for (UiControl* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
    child->SetFont(face, size, italic, weight, alignment, word_spacing);
  }
  bool font_changed = false;
  // A null face keeps the current one, while the other values are still taken over.
  if (face != nullptr && face != font_face_) {
    font_face_ = face;
    font_changed = true;
  }
  // Compared before the fields below are overwritten, or no difference would be found.
  font_changed = font_changed || size != font_size_ || italic != italic_ || weight != font_weight_;
  font_size_ = static_cast<int16_t>(size);
  italic_ = italic;
  font_weight_ = static_cast<int16_t>(weight);
  // An alignment chosen by the user is kept. Any other change of alignment counts as a font change
  // for the hook below.
  if ((flags_ & FLAG_USER_ALIGNMENT) == 0 && alignment != alignment_) {
    const int32_t old = alignment_;
    alignment_ = alignment;
    font_changed = true;
    OnAlignmentChanged(alignment, old);
    InvalidateAll();
  }
  const bool spacing_changed = word_spacing != word_spacing_;
  word_spacing_ = static_cast<int8_t>(word_spacing);
  flags_ |= FLAG_STYLE_FONT;
  // Runs once at the end, when all fields are set; the first argument is false when only the word
  // spacing changed.
  if (font_changed || spacing_changed) OnFontChanged(font_changed, true);
}
