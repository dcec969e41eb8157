/*
 * Places a child view in the compositor tree through an engine view and passes geometry, painting
 * and input calls on to it. Either of the two can go first: engine_ becomes null when the engine
 * view is deleted, and those calls then do nothing or give empty results. Parent and child
 * wrappers are also linked in a list of their own beside the tree. Text input runs from
 * BeginTextInput, through the host's changes and commit, to EndTextInput, with composition_
 * holding the text and text_listener_ hearing of the steps.
 */
#include "platforms/winmob/port/views/win_port_child_view.h"

#include <utility>

#include "core/port/compositor_root.h"
#include "core/port/font_engine.h"
#include "core/port/port_window.h"
#include "platforms/winmob/port/port_environment.h"

Status PortChildView::CreateInWindow(Own<PortChildView>* out, PortWindow* window) {
  *out = nullptr;
  if (window == nullptr) return STATUS_ERROR;
  // Create needs exactly one of window and parent, and these two entry points see to that.
  return WinPortChildView::Create(out, window, nullptr);
}

Status PortChildView::CreateInView(Own<PortChildView>* out, PortChildView* parent) {
  *out = nullptr;
  if (parent == nullptr) return STATUS_ERROR;
  return WinPortChildView::Create(out, nullptr, static_cast<WinPortChildView*>(parent));
}

ChildEngineView::~ChildEngineView() {
  // The tree may delete the engine view before its wrapper; the wrapper's later calls then find
  // null.
  if (owner_ != nullptr) owner_->engine_ = nullptr;
}

Status WinPortChildView::Create(Own<PortChildView>* out, PortWindow* window,
                                WinPortChildView* parent) {
  *out = nullptr;
  // A parent whose engine view is already gone gives null here, and the call fails.
  CompositorView* place = window != nullptr ? window->GetView() : parent->engine_;
  if (place == nullptr) return STATUS_ERROR;
  Own<WinPortChildView> view = MakeOwn<WinPortChildView>();
  if (view == nullptr) return STATUS_NO_MEMORY;
  view->painter_ = MakeOwn<BitmapPainter>(FontEngine::Engine());
  if (view->painter_ == nullptr) return STATUS_NO_MEMORY;
  // Declared after view, so on an early return it is destroyed first, while the wrapper that its
  // destructor writes to still exists.
  Own<ChildEngineView> engine = MakeOwn<ChildEngineView>(view->painter_.get(), view.get());
  if (engine == nullptr) return STATUS_NO_MEMORY;
  if (parent != nullptr) {
    // This is the last allocation: a failure up to here leaves the parent and the tree untouched.
    Own<ChildLink> link = MakeOwn<ChildLink>();
    if (link == nullptr) return STATUS_NO_MEMORY;
    link->child = view.get();
    link.release()->AppendTo(&parent->children_);
    view->parent_ = parent;
  }
  view->window_ = window;
  view->engine_ = engine.release();
  CompositorView::AddChild(place, view->engine_, nullptr);
  *out = std::move(view);
  return STATUS_OK;
}

WinPortChildView::~WinPortChildView() {
  // The children stay alive, out of the tree, with no parent.
  while (ListItem* item = children_.First()) {
    auto* link = static_cast<ChildLink*>(item);
    WinPortChildView* child = link->child;
    child->parent_ = nullptr;
    // The children's engine views come out before engine_ is deleted, or they would be deleted
    // with it. One that sits elsewhere in the tree is left there.
    if (engine_ != nullptr && child->engine_ != nullptr && child->engine_->parent == engine_)
      CompositorView::RemoveChild(engine_, child->engine_, false);
    delete link->Unlink();
  }
  if (parent_ != nullptr) {
    for (ListItem* item = parent_->children_.First(); item != nullptr; item = item->Next()) {
      if (static_cast<ChildLink*>(item)->child != this) continue;
      delete item->Unlink();
      break;
    }
  }
  if (engine_ != nullptr) {
    engine_->Disown();
    delete engine_;
    engine_ = nullptr;
  }
  if (native_edit_ != nullptr) {
    // Whatever the host answers while it closes goes nowhere now.
    text_listener_ = nullptr;
    // Cleared before the host call, so that an EndTextInput arriving meanwhile does not end the
    // same edit twice.
    void* edit = native_edit_;
    native_edit_ = nullptr;
    GetPortEnvironment()->EndNativeEdit(edit, false);
  }
}

PixelRect WinPortChildView::Rect() const {
  return engine_ != nullptr ? engine_->rect : PixelRect{};
}

void WinPortChildView::SetRect(const PixelRect& rect) {
  if (engine_ != nullptr) CompositorView::SetRect(engine_, rect, true);
}

void WinPortChildView::ScrollRect(const PixelRect& rect, int32_t dx, int32_t dy) {
  if (engine_ != nullptr) CompositorView::Scroll(engine_, rect, dx, dy, false);
}

int32_t WinPortChildView::ScrollContent(int32_t dx, int32_t dy, bool move_children_only) {
  const PixelRect r = Rect();
  // Either the children move and the view's whole area is invalidated, or the compositor scrolls
  // the content. The listener hears of both, and its answer is the result.
  if (move_children_only) {
    for (ListItem* item = children_.First(); item != nullptr; item = item->Next()) {
      WinPortChildView* child = static_cast<ChildLink*>(item)->child;
      int32_t x, y;
      child->GetPosition(&x, &y);
      child->SetPosition(x + dx, y + dy);
    }
    InvalidateRect(PixelRect{0, 0, r.width, r.height});
  } else if (engine_ != nullptr) {
    CompositorView::Scroll(engine_, PixelRect{0, 0, r.width, r.height}, dx, dy, true);
  }
  return scroll_listener_ != nullptr ? scroll_listener_->OnContentScrolled(dx, dy) : 0;
}

void WinPortChildView::PaintNow() {
  // The engine view was given the same painter, so no paint starts here while a caller of
  // AcquirePainter is using it.
  if (painter_uses_ > 0 || engine_ == nullptr) return;
  CompositorView::PaintNow(engine_, false);
}

void WinPortChildView::LockUpdates(bool lock) {
  if (engine_ != nullptr) CompositorView::LockUpdates(engine_, lock);
}

void WinPortChildView::SetPosition(int32_t x, int32_t y) {
  const PixelRect r = Rect();
  SetRect(PixelRect{x, y, r.width, r.height});
}

void WinPortChildView::GetPosition(int32_t* x, int32_t* y) {
  *x = Rect().x;
  *y = Rect().y;
}

void WinPortChildView::SetSize(int32_t width, int32_t height) {
  const PixelRect r = Rect();
  SetRect(PixelRect{r.x, r.y, width, height});
}

void WinPortChildView::GetSize(int32_t* width, int32_t* height) {
  *width = Rect().width;
  *height = Rect().height;
}

void WinPortChildView::SetVisible(int32_t flag) {
  if (engine_ != nullptr) CompositorView::SetVisible(engine_, flag != 0);
}

bool WinPortChildView::IsShown() { return engine_ != nullptr && CompositorView::IsShown(engine_); }

void WinPortChildView::SetPaintListener(ViewPaintListener* listener) {
  if (engine_ != nullptr) engine_->SetPaintListener(listener, static_cast<PortChildView*>(this));
}

void WinPortChildView::SetInputListener(ViewInputListener* listener) {
  if (engine_ != nullptr) engine_->SetInputListener(listener, static_cast<PortChildView*>(this));
}

uint8_t WinPortChildView::IsKeyInputMode() { return GetPortEnvironment()->InputModeByte(); }

bool WinPortChildView::IsButtonDown(int32_t index) {
  return engine_ != nullptr && engine_->IsButtonDown(index);
}

void WinPortChildView::GetPointerPosition(int32_t* x, int32_t* y) {
  *x = 0;
  *y = 0;
  if (engine_ == nullptr) return;
  // The root keeps the last pointer position in its own coordinates. Without a root, (0, 0) is
  // converted instead.
  if (auto* root = static_cast<CompositorRoot*>(engine_->root)) {
    *x = root->lastPointerX;
    *y = root->lastPointerY;
  }
  CompositorView::RootToLocal(engine_, x, y);
}

void WinPortChildView::ToRoot(int32_t* out_x, int32_t* out_y, int32_t x, int32_t y) {
  *out_x = x;
  *out_y = y;
  if (engine_ != nullptr) CompositorView::LocalToRoot(engine_, out_x, out_y);
}

void WinPortChildView::EndTextInput(const void* field_a, const void* field_b) {
  // The host may call back while it ends the edit; a nested end returns here and leaves the
  // cleaning up to the outer one.
  if (in_callback_) return;
  // OnTextInputCommitted sets this again when the host answers during the call. Without an answer
  // the listener gets a Cancel.
  committed_ = false;
  if (native_edit_ != nullptr) {
    // Two nulls are not the same field, so the call from BeginTextInput passes false.
    const bool same_field = field_a != nullptr && field_b != nullptr && field_a == field_b;
    in_callback_ = true;
    GetPortEnvironment()->EndNativeEdit(native_edit_, same_field);
    in_callback_ = false;
    if (!committed_ && text_listener_ != nullptr) text_listener_->Cancel(0, 0);
  }
  // Kept until now because a commit during the host call compares with it and fills it.
  composition_.reset();
  native_edit_ = nullptr;
}

void WinPortChildView::BeginTextInput(int32_t kind, const uni_char* extra_text) {
  // starting_ keeps a second start out while the listener and the host are being asked.
  if (text_listener_ == nullptr || starting_) return;
  if (kind != TEXT_INPUT_SINGLE_LINE && kind != TEXT_INPUT_MULTI_LINE) return;
  if (native_edit_ != nullptr) EndTextInput(nullptr, nullptr);
  composition_ = MakeOwn<CompositionText>();
  if (composition_ == nullptr) return;
  starting_ = true;
  TextInputDescription description;
  text_listener_->Start(composition_.get(), &description);
  NativeEditRequest request;
  request.view = this;
  request.widget = description.widget;
  request.rect = description.rect;
  request.text = composition_.get();
  request.mode = description.mode;
  request.multiLine = kind == TEXT_INPUT_MULTI_LINE;
  // Other kinds of widget pass -1 in place of a length.
  request.maxLength = description.widgetKind == TextInputDescription::KIND_WITH_MAX_LENGTH
                          ? description.maxLength
                          : -1;
  request.extraText = extra_text;
  void* edit = GetPortEnvironment()->BeginNativeEdit(request);
  starting_ = false;
  native_edit_ = edit;
  if (edit != nullptr) return;
  // Refused: the field goes on with the core's own editing.
  text_listener_->Cancel(1, 0);
  composition_.reset();
}

int32_t WinPortChildView::UpdateTextInputRect() {
  if (native_edit_ == nullptr || text_listener_ == nullptr) return 0;
  // The description only; the text being edited stays as the host left it.
  CompositionText scratch;
  TextInputDescription description;
  text_listener_->Start(&scratch, &description);
  return GetPortEnvironment()->MoveNativeEdit(native_edit_, description.rect);
}

BitmapPainter* WinPortChildView::AcquirePainter() {
  // While this count is above zero PaintNow does nothing. The painter stays the view's own.
  ++painter_uses_;
  return painter_.get();
}

void WinPortChildView::InvalidateRect(const PixelRect& rect) {
  if (engine_ != nullptr) CompositorView::Invalidate(engine_, rect, false, true);
}

void WinPortChildView::OnTextInputCommitted(const uni_char* text, int32_t reason) {
  if (text_listener_ != nullptr) {
    if (text == nullptr) {
      text_listener_->Cancel(1, reason);
    } else {
      // A composition made just now is empty and would equal an empty text, yet the listener has
      // not been given that text, so Update must still run.
      const bool had = composition_ != nullptr;
      if (!had) composition_ = MakeOwn<CompositionText>();
      if (composition_ == nullptr) {
        // Without room for the text the field keeps its own.
        text_listener_->Cancel(1, reason);
      } else if (!had || composition_->CompareText(text) != 0) {
        if (composition_->SetText(text).IsOk()) {
          text_listener_->Update(composition_.get());
          text_listener_->Commit(composition_.get());
        } else {
          text_listener_->Cancel(1, reason);
        }
      } else {
        text_listener_->Commit(composition_.get());
      }
    }
  }
  // Set after a Cancel too, and without a listener, so that EndTextInput does not cancel a second
  // time.
  committed_ = true;
}

// Gives 1 when the listener was updated, -2 when the text could not be stored, and 0 when nothing
// was passed on.
int32_t WinPortChildView::OnTextInputChanged(const uni_char* text, int32_t start, int32_t length) {
  if (composition_ == nullptr) composition_ = MakeOwn<CompositionText>();
  if (composition_ == nullptr || text == nullptr) return 0;
  int32_t text_length = 0;
  while (text[text_length] != 0) ++text_length;
  // A caret or selection outside the text is kept inside it.
  if (start < 0) start = 0;
  // In a text of five characters, start 7 becomes 5 with length 0, and start 3 with length 9 or -1
  // selects the last two. The start is settled first, which keeps text_length - start from going
  // negative.
  if (start > text_length) start = text_length;
  if (length < 0 || length > text_length - start) length = text_length - start;
  // A repeat of the same state is not passed on, but an empty text never counts as a repeat.
  const bool unchanged =
      text_length > 0 && composition_->caret == start && composition_->selectionStart == start &&
      composition_->selectionLength == length && composition_->CompareText(text) == 0;
  if (unchanged) return 0;
  if (text_listener_ == nullptr) return 0;
  // The text goes in before the caret and selection, which were fitted to its length.
  if (!composition_->SetText(text).IsOk()) return -2;
  composition_->SetCaret(start);
  composition_->SetSelection(start, length);
  text_listener_->Update(composition_.get());
  return 1;
}
