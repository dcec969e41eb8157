/*
 * Runs a widget tree inside one platform view node, linking the node's painting, pointer input and
 * focus commands to the tree's root. Init must succeed first: it takes the node and the document
 * view, attaches a painter and an input listener to the node, then makes the root. From then on
 * the painter and listener look up the root and view through the host on each call, and do nothing
 * when the root is gone. Node sizes and pointer positions are in the view's scaled units and are
 * converted to document units before they reach a widget.
 */
#include "core/widgets/host/control_host.h"

#include "core/base/status/raise.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_router.h"
#include "core/prefs/pref_module.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/base/widget_prefs.h"
#include "core/widgets/base/widget_shared_state.h"
#include "core/widgets/base/widgets_module.h"
#include "core/widgets/host/push_button_look.h"
#include "core/widgets/host/widget_container.h"

namespace {
constexpr int32_t ACTION_FOCUS_NEXT_WIDGET = 4;
constexpr int32_t ACTION_FOCUS_PREVIOUS_WIDGET = 5;
constexpr int32_t ACTION_CLICK_DEFAULT_BUTTON = 30;

// Pre-order over the tree, entering only visible widgets' children.
UiControl* NextVisibleInTree(UiControl* widget, UiControl* root) {
  // A hidden widget can still be returned itself; only its children are passed over.
  if (widget->IsVisible() && widget->FirstChild() != nullptr) return widget->FirstChild();
  // With no child to enter, the walk climbs until some ancestor has a next sibling. Stopping at
  // root keeps it from leaving the tree through the root's own siblings.
  for (UiControl* walk = widget; walk != nullptr && walk != root; walk = walk->GetParent()) {
    if (walk->NextSibling() != nullptr) return walk->NextSibling();
  }
  return nullptr;
}

PushButtonLook* AsPushButton(UiControl* widget) {
  if (widget->GetKind() != WIDGET_KIND_PUSH_BUTTON) return nullptr;
  return dynamic_cast<PushButtonLook*>(widget);
}
}  // namespace

// Defined here because turning a WidgetContainer pointer into a UiControl pointer needs the full
// class, which the header only declares.
UiControl* ControlHost::GetRoot() const { return root_; }

void ControlHost::ReleaseParts() {
  // The node holds plain pointers to the painter and the listener, so they are taken off it before
  // being destroyed. The document view goes with the painter that owns it.
  if (view_node_ != nullptr) {
    view_node_->SetPaintListener(nullptr);
    view_node_->SetInputListener(nullptr);
    view_node_->SetTextInputHandler(nullptr);
  }
  painter_.reset();
  input_listener_.reset();
}

Status ControlHost::Init(const PixelRect& rect, PortWindow* platform_window, WidgetViewNode* parent_node) {
  WidgetsModule* module = WidgetsModule::Current();
  WidgetViewFactory* factory = module != nullptr ? module->GetViewFactory() : nullptr;
  // Without the widgets module or its factory nothing can be made, and the caller gets
  // STATUS_ERROR rather than the memory error used further down.
  if (factory == nullptr) return STATUS_ERROR;
  Own<WidgetViewNode> node;
  RETURN_IF_ERROR(factory->CreateViewNode(&node, parent_node, platform_window));
  Own<WidgetView> view;
  if (factory->CreateDocumentView(&view, node.get()).IsError()) return STATUS_NO_MEMORY;
  return Init(rect, platform_window, std::move(node), std::move(view));
}

Status ControlHost::Init(const PixelRect& rect, PortWindow* platform_window, Own<WidgetViewNode> node,
                         Own<WidgetView> view) {
  platform_window_ = platform_window;
  if (node == nullptr || view == nullptr) return STATUS_NO_MEMORY;
  view_node_ = std::move(node);
  view_node_->SetPosition(rect.x, rect.y);
  view_node_->SetSize(rect.width, rect.height);
  view_node_->Show(true);

  // The painter takes over the view here, so from now on it is reached through GetDocumentView.
  painter_ = MakeOwn<ControlHostPainter>(this, std::move(view));
  input_listener_ = MakeOwn<ControlHostInputListener>(this);
  if (painter_ == nullptr || input_listener_ == nullptr) {
    ReleaseParts();
    return STATUS_NO_MEMORY;
  }
  // The host becomes the parent target of the node, and of the root below. StartOfFocusMove relies
  // on such parent links to climb from the keyboard target.
  if (InputTarget* node_target = view_node_->GetInputTarget()) node_target->SetParentTarget(this);
  WidgetsModule* module = WidgetsModule::Current();
  view_node_->SetTextInputHandler(module != nullptr ? module->TextInput() : nullptr);
  view_node_->SetPaintListener(painter_.get());
  view_node_->SetInputListener(input_listener_.get());

  Own<WidgetContainer> root;
  if (CreateWidget(&root, this).IsError()) {
    ReleaseParts();
    return STATUS_NO_MEMORY;
  }
  // The root is held as a plain pointer because its end is chosen by hand: Delete in the
  // destructor or immediate deletion in DeleteRootNow.
  root_ = root.release();
  root_->GetInputTarget()->SetParentTarget(this);
  root_->SetStyledBorder(true);
  WidgetView* document_view = painter_->GetDocumentView();
  root_->SetDocumentView(document_view);
  PixelRect doc_rect;
  // The node already carries the position of rect, so the root starts at 0, 0 and takes only the
  // size, in document units.
  document_view->ScaleRectToDoc(&doc_rect, PixelRect{0, 0, rect.width, rect.height});
  root_->SetRect(doc_rect, true);
  root_->SetDocumentPosition(0, 0);

  // Without the listener the host only misses repaints on one preference.
  (void)RecoveryFrame::Run([this] {
    PrefGroup* group = CurrentPrefGroup(PREF_GROUP_DISPLAY);
    // The flag records that the listener was really added, so that the destructor removes it only
    // then.
    if (group != nullptr && group->AddListener(&pref_part_).IsOk()) pref_registered_ = true;
  });
  return STATUS_OK;
}

ControlHost::~ControlHost() {
  if (pref_registered_) {
    if (PrefGroup* group = CurrentPrefGroup(PREF_GROUP_DISPLAY)) group->RemoveListener(&pref_part_);
  }
  if (root_ != nullptr) {
    // Deletion of the root can come later than the end of this host, so the link back to the host
    // is cut first.
    root_->GetInputTarget()->SetParentTarget(nullptr);
    root_->Delete();
    root_ = nullptr;
  }
  ReleaseParts();
  view_node_.reset();
}

void ControlHost::DeleteRootNow() {
  if (root_ == nullptr) return;
  root_->GetInputTarget()->SetParentTarget(nullptr);
  root_->Teardown();
  // The widget is destroyed when this local goes out of scope, which is after root_ has become
  // null. Code that runs during the destruction and asks for the root thus gets null, and the
  // destructor later finds nothing left to delete.
  Own<UiControl> gone(root_);
  root_ = nullptr;
}

void ControlHost::SetPosition(int32_t x, int32_t y) {
  // Only the node moves; the root stays at 0, 0 inside it.
  if (view_node_ != nullptr) view_node_->SetPosition(x, y);
}

void ControlHost::SetSize(int32_t width, int32_t height) {
  if (view_node_ != nullptr) view_node_->SetSize(width, height);
  WidgetView* view = GetDocumentView();
  // The node takes its new size even when there is no root to resize.
  if (view == nullptr || root_ == nullptr) return;
  PixelRect doc_rect;
  view->ScaleRectToDoc(&doc_rect, PixelRect{0, 0, width, height});
  root_->SetRect(doc_rect, true);
}

UiControl* ControlHost::FindNextFocusable(UiControl* start, bool forward) {
  if (start == nullptr || root_ == nullptr) return nullptr;
  // Finds the last widget in pre-order below the given one, without entering hidden widgets. It
  // returns the widget itself when there is nothing to enter.
  auto deepest_last = [](UiControl* widget) {
    while (widget->IsVisible() && widget->LastChild() != nullptr) widget = widget->LastChild();
    return widget;
  };
  UiControl* walk = start;
  for (;;) {
    if (forward) {
      walk = NextVisibleInTree(walk, root_);
    } else if (walk == root_) {
      // Going back from the root means starting from the end of the tree. If the root has no
      // children, this gives the root again and the check below ends the search.
      walk = deepest_last(root_);
    } else if (walk->PreviousSibling() != nullptr) {
      // Backward order mirrors pre-order: with A holding A1 and A2, followed by B, the walk from B
      // visits A2, A1 and then A.
      walk = deepest_last(walk->PreviousSibling());
    } else {
      walk = walk->GetParent();
    }
    if (walk == nullptr || walk == root_) return nullptr;
    // Widgets that fail one of these tests are stepped over, and the walk goes on from them.
    if (walk->IsEnabled() && walk->IsShown() && walk->IsFocusable()) return walk;
  }
}

UiControl* ControlHost::StartOfFocusMove() {
  if (UiControl* focused = UiControl::GetFocusedWidget()) return focused;
  InputRouter* router = InputRouter::Current();
  // With no focused widget, the nearest widget of this host at or above the keyboard target is
  // used. If there is none, the null answer makes FocusFrom begin at the root.
  for (InputTarget* target = router != nullptr ? router->KeyboardTarget() : nullptr; target != nullptr;
       target = target->GetParentTarget()) {
    UiControl* widget = UiControl::FromInputTarget(target);
    if (widget != nullptr && widget->GetHost() == this) return widget;
  }
  return nullptr;
}

void ControlHost::FocusFrom(UiControl* start, bool forward) {
  UiControl* next = start != nullptr ? FindNextFocusable(start, forward) : nullptr;
  // Past either end the walk starts again at the root.
  if (next == nullptr) next = FindNextFocusable(root_, forward);
  // Even the walk from the root found nothing that can take focus, so the focus stays where it is.
  if (next == nullptr) return;
  root_->SetKeyboardCue(true);
  next->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_NAVIGATION);
}

bool ControlHost::HandleInputAction(InputCommand* action) {
  if (root_ == nullptr) return false;
  switch (action->ActionId()) {
    case ACTION_FOCUS_NEXT_WIDGET:
    case ACTION_FOCUS_PREVIOUS_WIDGET:
      FocusFrom(StartOfFocusMove(), action->ActionId() == ACTION_FOCUS_NEXT_WIDGET);
      // The command counts as handled even when no widget could take the focus.
      return true;
    case ACTION_CLICK_DEFAULT_BUTTON:
      for (UiControl* w = root_; w != nullptr; w = NextVisibleInTree(w, root_)) {
        PushButtonLook* button = AsPushButton(w);
        if (button != nullptr && button->IsDefaultButton()) return true;
      }
      return false;
    default:
      return false;
  }
}

void ControlHost::UpdateDefaultButtons() {
  if (!default_buttons_enabled_ || root_ == nullptr) return;
  UiControl* focused = nullptr;
  InputRouter* router = InputRouter::Current();
  // Only a push button with keyboard focus takes over the default look; any other target leaves
  // focused null.
  if (router != nullptr && router->KeyboardTarget() != nullptr &&
      router->KeyboardTarget()->GetKind() == WIDGET_KIND_PUSH_BUTTON) {
    focused = UiControl::FromInputTarget(router->KeyboardTarget());
  }
  for (UiControl* w = root_; w != nullptr; w = NextVisibleInTree(w, root_)) {
    PushButtonLook* button = AsPushButton(w);
    if (button == nullptr) continue;
    const int32_t style = button->GetButtonStyle();
    // Buttons in any other style keep it.
    if (style != PushButtonLook::STYLE_NORMAL && style != PushButtonLook::STYLE_DEFAULT) continue;
    // If OK is the default and Cancel has the focus, Cancel gets STYLE_DEFAULT and OK gets
    // STYLE_NORMAL. Once the focus moves to an edit, OK has the look again, provided it is
    // enabled.
    const bool is_default =
        focused != nullptr ? w == focused : (button->IsDefaultButton() && w->IsEnabled());
    button->SetButtonStyle(is_default ? PushButtonLook::STYLE_DEFAULT : PushButtonLook::STYLE_NORMAL, true);
  }
}

void ControlHost::PrefPart::PrefIntChanged(int32_t group_id, int32_t index, int32_t /*value*/) {
  // The root is tested because DeleteRootNow can remove it while this listener is still
  // registered.
  if (group_id == PREF_GROUP_DISPLAY && index == DISPLAY_PREF_SCROLLBAR_COLORS && host_->root_ != nullptr) {
    host_->root_->InvalidateAll();
  }
}

// ---- painter ----

bool ControlHostPainter::Prepare() {
  // Brings the tree up to date before painting. The answer is true even without a root, and Paint
  // then returns early.
  if (UiControl* root = host_->GetRoot()) root->UpdateBeforePaint(0);
  return true;
}

void ControlHostPainter::Paint(const PixelRect& rect, PortPainter* painter, int32_t offset_x, int32_t offset_y) {
  UiControl* root = host_->GetRoot();
  WidgetViewNode* node = host_->GetViewNode();
  if (root == nullptr || node == nullptr) return;
  PixelRect doc_rect;
  view_->ScaleRectToDoc(&doc_rect, rect);
  int32_t x = 0, y = 0;
  node->GetOrigin(&x, &y);
  // The translation starts again from zero, so that the offset of an earlier paint is not carried
  // into this one.
  view_->SetTranslation(0, 0);
  view_->Translate(x + offset_x, y + offset_y);
  // Everything the root draws must fall between this call and EndPaintThrough; the early return
  // above comes before the pair is opened.
  view_->BeginPaintThrough(painter);
  node->GetPaintRect(&doc_rect);
  root->Paint(doc_rect, 0);
  view_->EndPaintThrough();
}

// ---- input ----

bool ControlHostInputListener::OnPointerDown(int32_t x, int32_t y, int32_t button, int32_t click_count) {
  UiControl* root = host_->GetRoot();
  WidgetView* view = host_->GetDocumentView();
  if (root == nullptr || view == nullptr) return false;
  // The view is asked first whether button 0 starts a pan. If it does, the widgets never see this
  // press.
  if (button == 0 &&
      view->BeginPan(x, y, ReadDisplayPref(DISPLAY_PREF_SCROLL_IS_PAN, 0)) != 0) {
    return true;
  }
  root->DispatchPointerDown(WidgetPoint{view->ScaleToDoc(x), view->ScaleToDoc(y)}, button, click_count);
  return true;
}

bool ControlHostInputListener::OnPointerMove(int32_t x, int32_t y) {
  UiControl* root = host_->GetRoot();
  WidgetView* view = host_->GetDocumentView();
  if (root == nullptr || view == nullptr) return false;
  UiControl* pan_target = root;
  // When the root cannot pan in either direction, the first focusable widget that can is used
  // instead. If there is none, the root remains the target.
  if (root->CanPan(false) == 0 && root->CanPan(true) == 0) {
    for (UiControl* w = host_->FindNextFocusable(root, true); w != nullptr; w = host_->FindNextFocusable(w, true)) {
      if (w->CanPan(false) != 0 || w->CanPan(true) != 0) {
        pan_target = w;
        break;
      }
    }
  }
  // A move used for panning stops here, so it neither reaches the widgets nor changes the hover.
  if (view->ContinuePan(x, y, pan_target->GetInputTarget()) != 0) return true;
  const WidgetPoint point{view->ScaleToDoc(x), view->ScaleToDoc(y)};
  root->DispatchPointerMove(point);
  root->RefreshHover(point);
  return true;
}

bool ControlHostInputListener::OnPointerUp(int32_t x, int32_t y, int32_t button) {
  UiControl* root = host_->GetRoot();
  WidgetView* view = host_->GetDocumentView();
  if (root == nullptr || view == nullptr) return false;
  // The release that ends a pan is kept from the widgets, just as the press that began it was.
  if (button == 0 && view->EndPan(x, y) != 0) return true;
  root->DispatchPointerUp(WidgetPoint{view->ScaleToDoc(x), view->ScaleToDoc(y)}, button, 1);
  return true;
}

bool ControlHostInputListener::OnWheel(int32_t lines, int32_t extra) {
  int32_t answer = 0;
  WidgetSharedState* state = GetWidgetSharedState();
  if (state != nullptr && state->hoverWidget != nullptr) answer = state->hoverWidget->DispatchWheel(lines, extra);
  // The focused widget gets the wheel only if the hovered one is missing or answered 0, meaning it
  // did not use it.
  if (answer == 0) {
    if (UiControl* focused = UiControl::GetFocusedWidget()) answer = focused->DispatchWheel(lines, extra);
  }
  return answer != 0;
}
