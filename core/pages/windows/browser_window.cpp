/*
 * Runs one browser window, tying a navigation manager, a document view and a message router to the
 * host's WindowControl. The constructor only reads preferences; Construct must follow, because it
 * makes the manager, view and router that most methods use. Load starts and ends, zoom steps and
 * title changes travel as posted messages, so state such as loading_ changes in HandleMessage and
 * not at the call. History is a range of positions kept here, while the entries live in the
 * manager, and each change of the range is passed on to it. Questions to the user are answered
 * later through reply objects.
 */
#include "core/pages/windows/browser_window.h"

#include <algorithm>

#include "core/base/encoding/url_file_name.h"
#include "core/base/format/substitute_args.h"
#include "core/base/language/language_module.h"
#include "core/base/memory/low_memory_manager.h"
#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/time/current_time.h"
#include "core/display/view/document_view.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/association/form_association.h"
#include "core/pages/document/base_document.h"
#include "core/pages/document/document_owners.h"
#include "core/pages/document/page_document.h"
#include "core/pages/interactive/page_view_input.h"
#include "core/pages/navigation/history_entry.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/pages/windows/window_control.h"
#include "core/pages/windows/window_spatial_side.h"
#include "core/port/port_download_handoff.h"
#include "core/port/port_system_info.h"
#include "core/port/port_window.h"
#include "core/prefs/input/input_target.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/style/fonts/fonts_module.h"
#include "core/url/model/url_authority.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/xml/xml_ns_registry.h"

WindowQuestionReply::~WindowQuestionReply() = default;
WindowControl::~WindowControl() = default;
WindowHost::~WindowHost() = default;

namespace {

// The offline question; its one argument is the shortened address.
constexpr int32_t STRING_GO_ONLINE = static_cast<int32_t>(0xEF4979FEu);

// The fallback is used only when the preference group itself does not exist. With the group
// present its own value is returned, whatever the fallback says.
int32_t ReadIntPref(int32_t group_id, int32_t index, int32_t fallback) {
  const PrefGroup* group = CurrentPrefGroup(group_id);
  return group ? group->GetInt(index) : fallback;
}

// Each index has a meaning only inside the group its name starts with, so PREF_DISPLAY_ values go
// with PREF_GROUP_DISPLAY and PREF_UI_ values with PREF_GROUP_UI.
constexpr int32_t PREF_DISPLAY_FORCE_ENCODING = 6;  // a text
constexpr int32_t PREF_DISPLAY_DOCUMENT_MODE = 193;
constexpr int32_t PREF_DISPLAY_FLEX_ROOT_WIDTH = 197;
constexpr int32_t PREF_DISPLAY_LIMIT_PARAGRAPH = 201;
constexpr int32_t PREF_UI_RENDERING_MODE = 14;
constexpr int32_t PREF_DISPLAY_SCROLL_IS_PAN = 209;
constexpr int32_t PREF_UI_SHOW_IMAGES = 19;
constexpr int32_t PREF_UI_SHOW_SCROLLBARS = 20;
constexpr int32_t PREF_CORE_MAX_HISTORY = 13;
constexpr int32_t PREF_NETWORK_OFFLINE = 72;

}  // namespace

// Unlisted types get no capability at all. The five types that share the widest set, 0, 2, 3, 4
// and 14, are also the ones Clone agrees to copy, so a change to one list calls for a look at the
// other.
uint32_t WindowTypeCapabilities(int32_t type) {
  switch (type) {
    case 0: case 2: case 3: case 4: case 14: return 0x2BF;
    case 1: case 7: return 8;
    case 5: return 0xCF;
    case 6: case 8: return 14;
    case 10: return 10;
    case 12: return 0x8C;
    case 15: case 16: return 12;
    case 18: return 9;
    case 19: return 4;
    default: return 0;
  }
}

bool IsMenuWindowType(int32_t type) { return type == 6 || type == 7 || type == 8 || type == 10; }

// Returns -1 for a resolution without an entry; ComputeAutoScrollMargin then keeps the margin it
// already has.
int32_t AutoScrollMarginForDpi(int32_t dpi) {
  switch (dpi) {
    case 96: return 10;
    case 131: return 15;
    case 192: return 20;
    default: return -1;
  }
}

// Takes its settings from preferences and falls back to built-in values when a group is absent.
// The navigation manager does not exist yet, so SetImageMode reaches only the control here, and
// the control is told the image mode while the window is still being constructed.
BrowserWindow::BrowserWindow(int32_t id, void* platform_window, WindowControl* control)
    : id_(id), platform_window_(platform_window), control_(control) {
  limits_paragraph_width_ = ReadIntPref(PREF_GROUP_DISPLAY, PREF_DISPLAY_LIMIT_PARAGRAPH, 1) != 0;
  show_scroll_bars_ = ReadIntPref(PREF_GROUP_UI, PREF_UI_SHOW_SCROLLBARS, 1) != 0;
  document_mode_ = ReadIntPref(PREF_GROUP_DISPLAY, PREF_DISPLAY_DOCUMENT_MODE, 1);
  SetImageMode(ReadIntPref(PREF_GROUP_UI, PREF_UI_SHOW_IMAGES, 3));
  int32_t rendering = ReadIntPref(PREF_GROUP_UI, PREF_UI_RENDERING_MODE, 0);
  // A negative mode lets each page keep its own.
  layout_mode_ = rendering < 0 ? 0 : rendering;
  // Only a rendering preference of exactly 1 sets this flag. A preference of -1 gives layout mode
  // 0 with the flag clear, and 3 gives layout mode 3 with the flag clear.
  mode_is_one_or_two_ = rendering == 1;
  flex_root_width_ = ReadIntPref(PREF_GROUP_DISPLAY, PREF_DISPLAY_FLEX_ROOT_WIDTH, 0);
  frame_layout_override_ = 2;
  (void)Reformat(true);
  ApplyWindowType(type_);
}

// The order follows who points at whom. The manager was given the view, so it stops and goes while
// the view still exists; the view was given the router, so the router goes after it.
BrowserWindow::~BrowserWindow() {
  // Unanswered questions hold a plain pointer to this window, so they are deleted before anything
  // they could reach is torn down.
  saved_file_questions_.DeleteAll();
  resend_questions_.DeleteAll();
  ReleaseFavicon();
  loading_ = false;
  if (manager_) {
    manager_->StopLoading(false, false, 0);
    manager_.reset();
  }
  // The view is taken off its node in the view tree before it is destroyed, so the tree is not
  // left holding it.
  if (view_) view_->SetViewNode(nullptr);
  view_.reset();
  if (router_) router_->UnsubscribeListener(this);
  router_.reset();
}

// Builds the navigator on first use and keeps it. It is stored only once Init has succeeded, so a
// failed start returns null and the next call tries again, reusing the side object that was
// already made.
SpatialNavigator* BrowserWindow::GetSpatialNavigator() {
  if (spatial_navigator_) return spatial_navigator_.get();
  if (!spatial_side_) spatial_side_ = MakeOwn<WindowSpatialSide>(this);
  if (!spatial_side_) return nullptr;
  Own<SpatialNavigator> navigator = MakeOwn<SpatialNavigator>(spatial_side_.get(), &element_facts_);
  if (!navigator || navigator->Init() != STATUS_OK) return nullptr;
  spatial_navigator_ = std::move(navigator);
  return spatial_navigator_.get();
}

// Returns 1 when the focus moved inside the window. When nothing lies in that direction, the focus
// is handed outwards through ReportNavigationEdge and the result is 0. Without a navigator the
// result is also 0, but no edge is reported.
int32_t BrowserWindow::MoveFocus(int32_t direction) {
  SpatialNavigator* navigator = GetSpatialNavigator();
  if (!navigator) return 0;
  if (navigator->Move(direction, nullptr, true)) return 1;
  ReportNavigationEdge(direction);
  return 0;
}

void BrowserWindow::ReportNavigationEdge(int32_t direction) {
  if (!spatial_side_) spatial_side_ = MakeOwn<WindowSpatialSide>(this);
  if (spatial_side_) spatial_side_->PassFocusOut(direction);
}

// A negative override means that none is set and the preference decides; 0 forces panning off and
// any positive value forces it on.
bool BrowserWindow::IsScrollPan() const {
  if (scroll_pan_override_ >= 0) return scroll_pan_override_ != 0;
  return ReadIntPref(PREF_GROUP_DISPLAY, PREF_DISPLAY_SCROLL_IS_PAN, 0) != 0;
}

// Second stage of construction, which reports failure by raising instead of returning a status.
// The order matters: the view input and the view are made from the manager, and the view is given
// the router, so the manager and router must exist first.
void BrowserWindow::Construct() {
  if (const PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY)) {
    UniString encoding;
    // An encoding that cannot be read is skipped and the window goes on without one, but a failure
    // to store one that was read is raised.
    if (display->GetString(&encoding, PREF_DISPLAY_FORCE_ENCODING).IsOk()) {
      ByteString narrow;
      RaiseIfError(narrow.SetFrom16(encoding.CStr()));
      RaiseIfError(forced_encoding_.Set(narrow));
    }
  }
  manager_ = MakeOwn<NavigationManager>(this, nullptr, nullptr);
  if (!manager_) RaiseNoMemory();
  RaiseIfError(manager_->CreateMessageRouter());
  view_input_ = MakeOwn<PageViewInput>(manager_.get());
  if (!view_input_) RaiseNoMemory();
  router_ = MakeOwn<MessageRouter>();
  if (!router_) RaiseNoMemory();
  // HandleMessage has a case for each of these ids. A new window message needs an entry here as
  // well as a case there, or it is posted to the router and never reaches this listener.
  static constexpr MessageId ids[] = {MSG_WINDOW_START_LOADING, MSG_WINDOW_END_LOADING, MSG_WINDOW_AUTOSCROLL,
                                      MSG_WINDOW_CLOSE,         MSG_WINDOW_MARK_VISITED, MSG_WINDOW_UPDATE_TITLE,
                                      MSG_WINDOW_ZOOM,          MSG_WINDOW_BACK,        MSG_WINDOW_STATUS_POSTED};
  RaiseIfError(router_->SubscribeMany(this, 0, ids, static_cast<int>(std::size(ids))));
  // The view joins the view tree when a platform window is attached.
  view_ = DocumentView::CreateDocumentView(nullptr, manager_->ForView(), VIEW_SCROLLING_AUTO);
  if (!view_) RaiseNoMemory();
  view_->SetShown(true);
  if (FontsModule* fonts = FontsModule::Active()) view_->SetFontCache(fonts->Cache());
  view_->SetRouter(router_.get());
  // Presses on the view reach the shown page: links follow, text selects.
  RaiseIfError(view_input_->AttachTo(view_.get()));
  // The manager must know the view before it is asked to update the view size.
  manager_->SetDocumentView(view_.get());
  manager_->UpdateViewSize();
}

void BrowserWindow::OnUpdatesResumed() {
  if (control_) control_->OnUpdatesResumed();
}

// Moves the view under another platform window, or takes it out when the window is null. The old
// node is dropped first, so the view is never attached in two places. Attaching the same window
// again does nothing.
void BrowserWindow::AttachPortWindow(PortWindow* window) {
  if (window == port_window_) return;
  if (view_) view_->SetViewNode(nullptr);
  port_window_ = window;
  if (!view_) return;
  // The window's view sits in the view tree under its platform window.
  const Status moved = view_->MoveToPlatformWindow(window);
  if (moved.IsError()) {
    // RaiseErrorStatus acts on only a few statuses and ignores a plain STATUS_ERROR, so that one
    // is turned into an out-of-memory status, which starts a cleanup.
    RaiseErrorStatus(moved == STATUS_ERROR ? STATUS_NO_MEMORY : moved);
    return;
  }
  // A view that had no node could not take the zoom until now.
  if (window && zoom_ != 100) view_->SetScale(zoom_, true);
  if (window) view_->InvalidateAll();
}

// Both edges have to be reached. For a window of 800 by 600, the point 800, 600 gives true and
// 800, 599 gives false. Without a platform window the answer is false.
bool BrowserWindow::ReachesPlatformCorner(int32_t right, int32_t bottom) {
  if (!port_window_) return false;
  int32_t width = 0, height = 0;
  port_window_->GetSize(&width, &height);
  return right >= width && bottom >= height;
}

void BrowserWindow::RequestWindowSize(int32_t width, int32_t height) {
  if (control_) control_->OnResizeRequested(width, height);
}

// Null until the view has a node, which it gets when a platform window is attached.
ViewNode* BrowserWindow::GetWindowViewNode() {
  DocumentViewNode* node = view_ ? view_->GetViewNode() : nullptr;
  return node ? node->GetTreeNode() : nullptr;
}

// Negative sizes count as 0. The view takes the size first, the manager is then told to update
// from it, and the repaint comes last so that it covers the new area.
void BrowserWindow::SetViewSize(int32_t width, int32_t height) {
  if (!view_) return;
  width = width < 0 ? 0 : width;
  height = height < 0 ? 0 : height;
  view_->SetViewSize(width, height);
  view_->SetLayoutSize(width, height);
  // Its nodes of the view tree take the new size.
  if (port_window_) view_->SetSize(width, height);
  if (manager_) manager_->UpdateViewSize();
  view_->InvalidateAll();
}

// The percentage is kept within 20 to 1000, so 5 becomes 20 and 5000 becomes 1000. The scale is
// applied even when the value has not changed, but the control hears only of real changes.
void BrowserWindow::SetZoom(int32_t percent) {
  percent = std::clamp(percent, 20, 1000);
  const bool changed = percent != zoom_;
  zoom_ = percent;
  // The view draws the page and its controls at the zoom.
  if (view_) view_->SetScale(zoom_, true);
  if (manager_) manager_->UpdateViewSize();
  if (changed && control_) control_->OnZoomChanged(zoom_);
}

// Setting the mode already in force returns early, which saves a full layout of the page.
void BrowserWindow::SetLayoutMode(int32_t mode) {
  if (mode == layout_mode_) return;
  layout_mode_ = mode;
  const Status reformatted = Reformat(true);
  if (reformatted.IsError()) RaiseErrorStatus(reformatted);
}

// Lays the shown page out again. Nothing to do counts as success: no manager, no page, or a page
// without a root element, whose view geometry is still synchronised. Of the results of the layout
// only running out of memory is passed on.
Status BrowserWindow::Reformat(bool flag) {
  if (!flag || !manager_) return STATUS_OK;
  PageDocument* page = manager_->CurrentPage();
  if (!page) return STATUS_OK;
  page->SyncViewGeometry(true);
  if (!page->GetRootElement()) return STATUS_OK;
  // The page takes the window's settings when it lays out for a reason; a
  // frameset lays its frames out again.
  page->PostReflowMessage(true, true);
  return page->Reflow(true, false, false) == STATUS_NO_MEMORY.Value() ? STATUS_NO_MEMORY
                                                                       : STATUS_OK;
}

Status BrowserWindow::PaintPage(const PixelRect& rect, PortPainter* painter) {
  if (!view_ || !painter) return STATUS_ERROR;
  // The view reports running out of memory to its window and paints on.
  const bool outer = !painting_;
  // While this is set, RaiseErrorStatus records a lack of memory in paint_out_of_memory_. A paint
  // may run inside another one, so only the outermost call clears the record and ends the painting
  // state. A failure in an inner paint therefore also shows in the result of the outer one.
  painting_ = true;
  if (outer) paint_out_of_memory_ = false;
  const Status status = view_->Paint(rect, painter);
  const bool failed = paint_out_of_memory_;
  if (outer) painting_ = false;
  // An error from the paint itself wins over the recorded lack of memory, which is reported only
  // when the paint otherwise succeeded.
  RETURN_IF_ERROR(status);
  return failed ? STATUS_NO_MEMORY : STATUS_OK;
}

// Receives what the window posted to its own router. The posted flags are cleared here and not at
// the post, so they stay true exactly as long as a message is on its way, and StartLoading and
// EndLoading rely on that to avoid posting twice.
void BrowserWindow::HandleMessage(MessageId id, MessageParam, MessageParam second) {
  switch (id) {
    case MSG_WINDOW_BACK:
      if (lowest_position_ < current_position_) HistoryBack();
      break;
    case MSG_WINDOW_END_LOADING:
      // An end without a load in progress tells the control nothing, but still clears end_posted_
      // below.
      if (loading_) {
        loading_ = false;
        seen_in_load_.DeleteBackend();
        seen_in_load_on_ = true;
        int32_t kind = LOAD_END_OTHER;
        if (manager_) {
          // The loading URL's state chooses the kind reported. Any state other than loaded or
          // failed, for instance a load that was stopped halfway, leaves LOAD_END_OTHER.
          int32_t state = manager_->GetLoadingUrl().GetIntAttribute(URL_INT_LOAD_STATE);
          if (state == URL_LOAD_STATE_LOADED) kind = LOAD_END_LOADED;
          else if (state == URL_LOAD_STATE_FAILED) kind = LOAD_END_FAILED;
          // An error page in place of the page asked for is no loaded page.
          if (manager_->ShowsLoadError()) kind = LOAD_END_FAILED;
        }
        if (control_) control_->OnLoadingEnded(kind);
      }
      end_posted_ = false;
      break;
    case MSG_WINDOW_STATUS_POSTED:
      status_posted_ = false;
      break;
    case MSG_WINDOW_START_LOADING:
      // The control hears of one start per load, even if another start message arrives while the
      // load is running.
      if (!loading_) {
        loading_ = true;
        seen_in_load_.DeleteBackend();
        seen_in_load_on_ = true;
        if (control_) control_->OnLoadingStarted();
      }
      start_posted_ = false;
      break;
    case MSG_WINDOW_MARK_VISITED:
      if (manager_) RaiseErrorStatus(MarkVisited(manager_->GetLoadingUrl()));
      break;
    case MSG_WINDOW_UPDATE_TITLE:
      title_update_posted_ = false;
      UpdateTitle();
      break;
    case MSG_WINDOW_ZOOM: {
      int32_t scale;
      // The parameter carries one of two forms. Below 65536 it is a signed 16-bit step added to
      // the zoom: at zoom 100 the value 65526 sums to 65626, which wraps to 90, a step of -10.
      // From 65536 on the high word is the zoom itself, so 150 times 65536 sets 150.
      if (second < 65536)
        scale = static_cast<int16_t>(static_cast<uint16_t>(zoom_ + static_cast<int32_t>(second)));
      else
        scale = static_cast<int32_t>((second >> 16) & 0xFFFF);
      SetZoom(std::max(scale, 20));
      break;
    }
    case MSG_WINDOW_CLOSE:
      // The close is passed on to the main router with the window's id instead of being carried
      // out inside this window's own message handler. A window without a main router drops the
      // request.
      if (Core::Exists() && g_core.MainRouter()) g_core.MainRouter()->Post(MSG_WINDOW_CLOSE, 0, id_);
      break;
    default:
      break;
  }
  // A renumbering that was asked for waits until the current message has been dealt with, so no
  // case above sees positions change under it.
  if (renumber_) RenumberHistory();
}

// Posts a start unless a load is already running or announced. An end that is posted but not yet
// handled lifts that bar: the end message is handled first and clears loading_, then the start
// sets it again, so the new load is not lost behind the old one's end.
void BrowserWindow::StartLoading(bool reset_progress, bool reset_security) {
  if ((loading_ || start_posted_) && !end_posted_) return;
  load_start_seconds_ = GetCurrentTimeSeconds();
  if (reset_security) SetSecurityState(10);
  if (reset_progress) ResetLoadProgress();
  if (router_) router_->Post(MSG_WINDOW_START_LOADING, 0, 0);
  start_posted_ = true;
}

// Needs something to end: a running load whose end has not been posted, or a start still on its
// way. In the second case the end queues behind the start, and the control sees both in order.
void BrowserWindow::EndLoading() {
  if (!((loading_ && !end_posted_) || start_posted_)) return;
  SetCursorLoadState(2);
  if (router_) router_->Post(MSG_WINDOW_END_LOADING, 0, 0);
  end_posted_ = true;
}

// stopping_ is set for the whole call, so code reached from here can tell a stop from an ordinary
// end. The manager stops first, and the history limit is applied after the end has been posted.
// The result is 1 whether or not anything was loading.
int32_t BrowserWindow::StopLoading() {
  stopping_ = true;
  if (manager_) manager_->StopLoading(true, true, 1);
  SetCursorLoadState(2);
  EndLoading();
  RaiseErrorStatus(EnforceHistoryLimit());
  stopping_ = false;
  return 1;
}

// loading_ stays true until the posted end message is handled, so the manager is asked too.
// Otherwise a finished load would still count as running in that gap.
bool BrowserWindow::IsLoading() const { return loading_ && manager_ && !manager_->IsLoadFinished(); }

// URLs are recorded by record, so two handles with the same record count as one. Marking an empty
// URL, or one already marked, succeeds without effect. HandleMessage clears the set when a load
// starts and when it ends.
Status BrowserWindow::MarkSeenInLoad(const UrlHandle& url) {
  if (url.IsEmpty() || !seen_in_load_on_ || seen_in_load_.Contains(url.Record())) return STATUS_OK;
  return seen_in_load_.Add(url.Record(), nullptr);
}

bool BrowserWindow::WasSeenInLoad(const UrlHandle& url) const {
  return !url.IsEmpty() && seen_in_load_.Contains(url.Record());
}

Status BrowserWindow::MarkVisited(const UrlHandle& url) {
  if (url.IsEmpty()) return STATUS_OK;
  UrlHandle copy = url;
  return copy.MarkVisited(true);
}

// Opens a new position after the current one and drops everything that lay ahead. With current 3
// and highest 7, the entries from 4 on are removed and both current and highest become 4.
int32_t BrowserWindow::NewHistoryPosition() {
  if (manager_) manager_->RemoveEntries(current_position_ + 1, INT32_MAX);
  current_position_ = highest_position_ = current_position_ + 1;
  return current_position_;
}

void BrowserWindow::SetHistoryPosition(int32_t position, bool go) {
  // The upper bound is at least the lower one, because std::clamp is undefined when its bounds are
  // reversed. With lowest 1 and highest 0, any position becomes 1.
  current_position_ = std::clamp(position, lowest_position_, std::max(lowest_position_, highest_position_));
  if (go && manager_) RaiseErrorStatus(manager_->GoToPosition(current_position_));
}

// Brings the current position back into range and shows it. A position from 0 up to just below the
// highest is only raised to the lowest; anything else goes to the end. With a range of 2 to 6,
// position 1 becomes 2, while 9 and -1 both become 6.
void BrowserWindow::ClampHistoryPosition() {
  if (current_position_ >= 0 && current_position_ < highest_position_)
    current_position_ = std::clamp(current_position_, lowest_position_, highest_position_);
  else
    current_position_ = std::max(lowest_position_, highest_position_);
  if (manager_) RaiseErrorStatus(manager_->GoToPosition(current_position_));
}

void BrowserWindow::HistoryForward() {
  if (!HasCapability(WINDOW_CAN_KEEP_HISTORY) || current_position_ >= highest_position_) return;
  ++current_position_;
  if (manager_) RaiseErrorStatus(manager_->GoToPosition(current_position_));
}

void BrowserWindow::HistoryBack() {
  if (!HasCapability(WINDOW_CAN_KEEP_HISTORY) || lowest_position_ >= current_position_) return;
  // The URL is noted before the move, because afterwards the manager answers for the page returned
  // to. Links to the page just left can then be restyled.
  const UrlHandle left = manager_ ? manager_->GetCurrentUrl() : UrlHandle();
  --current_position_;
  if (!manager_) return;
  RaiseErrorStatus(manager_->GoToPosition(current_position_));
  manager_->RestyleLinksTo(left);
}

void BrowserWindow::RestyleLinksTo(const UrlHandle& url) {
  if (manager_) manager_->RestyleLinksTo(url);
}

// Shrinks the range from the old end first, then from the new end, and never passes the current
// position. With 1 to 41 and a limit of 30, the excess is 10. At current 20 the lowest becomes 11.
// At current 5 the lowest stops at 5, an excess of 6 remains, and the highest drops to 35.
void BrowserWindow::TrimHistory(int32_t limit) {
  int32_t excess = highest_position_ - lowest_position_ - limit;
  if (excess > 0) {
    if (current_position_ - lowest_position_ > excess)
      lowest_position_ += excess;
    else
      lowest_position_ = current_position_;
    // The entries below the new lowest position leave the manager as well, so its list and the
    // range stay in step.
    if (manager_) manager_->RemoveEntries(INT32_MIN, lowest_position_ - 1);
  }
  excess = highest_position_ - lowest_position_ - limit;
  if (excess > 0) {
    if (highest_position_ - current_position_ > excess)
      highest_position_ -= excess;
    else
      highest_position_ = current_position_;
    if (manager_) manager_->RemoveEntries(highest_position_ + 1, INT32_MAX);
  }
}

Status BrowserWindow::EnforceHistoryLimit() {
  int32_t limit = ReadIntPref(PREF_GROUP_CORE, PREF_CORE_MAX_HISTORY, 30);
  if (highest_position_ - lowest_position_ + 1 > limit) TrimHistory(limit);
  return STATUS_OK;
}

// The flag is cleared first, so a renumbering requested during the call is kept for the next
// message. The manager numbers its entries from 0 and writes the new ends of the range straight
// into this window.
void BrowserWindow::RenumberHistory() {
  renumber_ = false;
  if (manager_) manager_->RenumberEntries(0, &lowest_position_, &highest_position_);
}

// Cuts the history off after the given position and makes that position current. A position
// outside the present range is ignored.
void BrowserWindow::SetHighestHistoryPosition(int32_t position) {
  if (position < lowest_position_ || position > highest_position_) return;
  current_position_ = highest_position_ = position;
  if (manager_) manager_->RemoveEntries(position + 1, INT32_MAX);
}

// Carries out a close that Close had to put off. Only the outermost call posts it, and it goes
// through the main router so that the window is not closed while this call is still on the stack.
// An extra call at depth 0 does not drive the count negative.
void BrowserWindow::EndCall() {
  if (call_depth_ > 0) --call_depth_;
  if (call_depth_ == 0 && close_pending_) {
    close_pending_ = false;
    if (Core::Exists() && g_core.MainRouter()) g_core.MainRouter()->Post(MSG_WINDOW_CLOSE, 0, id_);
  }
}

// While a call into the window is running, the close is only noted and EndCall posts it later.
// Both outcomes return 1. Nothing of the window is read after DestroyEmbeddedWindow, and it should
// stay so, since the host may take the window down there.
int32_t BrowserWindow::Close() {
  if (call_depth_ != 0) {
    close_pending_ = true;
    return 1;
  }
  if (control_) {
    control_->OnClose();
    control_->DestroyEmbeddedWindow();
  }
  return 1;
}

// The preference is read again on each call until the user has been asked. OFFLINE_ASKED and
// OFFLINE_DECLINED are kept as they are, so a question in progress or a refusal is not undone by a
// later read.
int32_t BrowserWindow::IsOffline() {
  if (offline_state_ == OFFLINE_NOT_READ || offline_state_ == OFFLINE_NOT_ASKED)
    offline_state_ = ReadIntPref(PREF_GROUP_NETWORK, PREF_NETWORK_OFFLINE, 0) != 0 ? OFFLINE_NOT_ASKED
                                                                                 : OFFLINE_NOT_READ;
  return offline_state_;
}

// Asks only in the state IsOffline sets when the preference says offline, so a second call while
// the question is open asks nothing.
Status BrowserWindow::AskGoOnline(const UrlHandle& url) {
  if (offline_state_ != OFFLINE_NOT_ASKED) return STATUS_OK;
  UniString name;
  RETURN_IF_ERROR(url.CopyUniStringAttribute(URL_USTR_NAME, &name));
  // A name of 100 characters stays whole; one of 101 is cut to its first 90 plus three dots, 93 in
  // all.
  if (name.Length() > 100) {
    UniString cut;
    RETURN_IF_ERROR(cut.Set(name.CStr(), 90));
    RETURN_IF_ERROR(cut.Append(u"..."));
    RETURN_IF_ERROR(name.Set(cut.CStr()));
  }
  UniString format;
  // The address is an argument, never part of the format.
  if (GetLanguageString(STRING_GO_ONLINE, &format) != STATUS_OK || format.IsEmpty())
    RETURN_IF_ERROR(format.Set(u"%1"));
  // The first substitution runs into a one-character buffer just to learn the length of the
  // result; the second fills a buffer of that length plus the terminator.
  uni_char probe[1];
  int needed = SubstitutePercentArgs(probe, 1, format.CStr(), name.CStr(), nullptr, nullptr);
  Own<uni_char[]> buffer = MakeOwnArray<uni_char>(needed + 1);
  if (!buffer) return STATUS_NO_MEMORY;
  SubstitutePercentArgs(buffer.get(), needed + 1, format.CStr(), name.CStr(), nullptr, nullptr);
  // The state is set before the question goes out. Set afterwards, it would overwrite the state of
  // an answer that arrived before AskQuestion returned.
  offline_state_ = OFFLINE_ASKED;
  if (control_) RETURN_IF_ERROR(control_->AskQuestion(buffer.get(), this));
  return STATUS_OK;
}

// Answer 1 writes the preference to online and returns to the unread state, so the next IsOffline
// reads the new value. Any other answer is kept as a refusal. The URL that was held back is
// resumed in both cases, after the state is settled.
void BrowserWindow::OnOfflineReply(int32_t answer) {
  if (answer == 1) {
    offline_state_ = OFFLINE_NOT_READ;
    if (PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK))
      RaiseErrorStatus(network->WriteInt(PREF_NETWORK_OFFLINE, 0));
  } else {
    offline_state_ = OFFLINE_DECLINED;
  }
  if (manager_) RaiseErrorStatus(manager_->ResumeDeferredUrl());
}

// Opens a new window with the same settings and history. A type that cannot be copied gives
// STATUS_OK with a null result, so callers must look at the pointer as well as the status.
Status BrowserWindow::Clone(BrowserWindow** out, bool background) {
  *out = nullptr;
  if (!(type_ == 0 || type_ == 2 || type_ == 3 || type_ == 4 || type_ == 14)) return STATUS_OK;
  BrowserWindowList* list = BrowserWindowList::Current();
  BrowserWindow* copy = list ? list->OpenNewWindow(this, 0, 0, -1, -1, true, background ? 1 : -1) : nullptr;
  if (!copy) return STATUS_NO_MEMORY;
  copy->SetDocumentMode(document_mode_);
  copy->SetZoom(zoom_);
  copy->SetTextScale(text_scale_);
  RaiseErrorStatus(copy->forced_encoding_.Set(forced_encoding_));
  copy->SetImageMode(GetImageMode());
  NavigationManager* to = copy->GetNavigationManager();
  if (manager_ && to) {
    for (HistoryEntry* entry = manager_->FirstEntry(); entry; entry = entry->NextEntry()) {
      // Entries without a document have no URL to copy and are left out. The others keep their
      // positions, so the copy can have the same gaps as the original.
      if (!entry->GetDocument()) continue;
      Status status = to->AddEntryForUrl(entry->GetDocument()->GetUrl(), false, entry->GetPosition(),
                                         std::u16string_view(entry->GetTitle().CStr()));
      if (!status.IsOk()) return status;
    }
  }
  // The range is copied to match the positions the entries were added at, and GoToPosition comes
  // last, when both the entries and the range are in place.
  copy->lowest_position_ = lowest_position_;
  copy->highest_position_ = highest_position_;
  int32_t current = static_cast<int16_t>(current_position_);
  copy->current_position_ = std::clamp(current, lowest_position_, std::max(lowest_position_, highest_position_));
  if (to) RaiseErrorStatus(to->GoToPosition(copy->current_position_));
  *out = copy;
  return STATUS_OK;
}

// With the flag set, the opener's URL is taken down now, so opener_url_ keeps the address the
// opener had at this moment even if it later moves to another page. GetOpenerDocument, by
// contrast, asks for the document shown at the time of the call.
void BrowserWindow::SetOpener(BrowserWindow* opener, int32_t frame_id, bool flag) {
  opener_ = opener;
  opener_frame_id_ = frame_id;
  opener_flag_ = flag;
  opener_url_ = UrlHandle();
  if (opener && flag) {
    NavigationManager* manager = opener->GetFrameNavigationManager(frame_id);
    // A frame that cannot be found falls back to the opener's top document.
    if (!manager) manager = opener->GetNavigationManager();
    if (BaseDocument* document = manager ? manager->GetCurrentDocument() : nullptr)
      opener_url_ = document->GetUrl();
  }
}

void BrowserWindow::ClearOpener() {
  opener_ = nullptr;
  opener_frame_id_ = -1;
  opener_flag_ = false;
  opener_url_ = UrlHandle();
}

BaseDocument* BrowserWindow::GetOpenerDocument(bool require_flag) const {
  if (!opener_ || (require_flag && !opener_flag_)) return nullptr;
  NavigationManager* manager = opener_->GetFrameNavigationManager(opener_frame_id_);
  if (!manager) manager = opener_->GetNavigationManager();
  return manager ? manager->GetCurrentDocument() : nullptr;
}

// Looks the opener up by id in the window list on each call, so an opener that is no longer in the
// list gives null. An id of 0 stands for no opener.
BrowserWindow* BrowserWindow::GetOpenerWindow() const {
  BrowserWindowList* list = BrowserWindowList::Current();
  return list && opener_id_ ? list->FindById(opener_id_) : nullptr;
}

BaseDocument* BrowserWindow::GetCurrentDocument() const {
  return manager_ ? manager_->GetCurrentDocument() : nullptr;
}

UrlHandle BrowserWindow::GetCurrentUrl() const { return manager_ ? manager_->GetCurrentUrl() : UrlHandle(); }

// A negative id means the window's own manager. Otherwise the shown page is searched, so the
// result is null when there is no page or it has no such frame; callers must check.
NavigationManager* BrowserWindow::GetFrameNavigationManager(int32_t frame_id) const {
  if (frame_id < 0 || !manager_) return manager_.get();
  // A frame's manager is found through the page that holds its frame.
  PageDocument* page = manager_->CurrentPage();
  return page ? page->FindNavigationManagerByFrameId(frame_id) : nullptr;
}

Status BrowserWindow::OpenUrlInFrame(const UrlHandle& url, const UrlHandle& referrer,
                                     bool expiry_rules, bool reload, int32_t frame_selector,
                                     bool user_requested, bool from_user_action) {
  constexpr int32_t TOP_FRAME_BIT = 0x8000;
  // The bit for the top frame is tested first. 0x8000 gives -1, the window's own manager, and so
  // do -1 and -2, which have that bit set as well; 5 gives frame 5.
  const int32_t frame_id =
      (frame_selector & TOP_FRAME_BIT) ? -1 : static_cast<int16_t>(frame_selector & 0xFFFF);
  NavigationManager* manager = GetFrameNavigationManager(frame_id);
  // A frame that does not exist is no error: nothing is opened and the status is still STATUS_OK.
  if (!manager) return STATUS_OK;
  // The mark is made on the manager that will do the loading, before the open it belongs to.
  manager->MarkWindowOrigin();
  OpenUrlOptions options;
  options.expiry_rules = expiry_rules;
  options.reload = reload;
  options.user_requested = user_requested;
  options.from_user_action = from_user_action;
  return manager->OpenUrl(url, referrer, options);
}

// False means that nothing was opened. The status tells why: still STATUS_OK when there was no
// page or no highlighted link, an error when something failed. The link's own target counts only
// when no new page was asked for, and background only when one was.
bool BrowserWindow::OpenHighlightedLink(bool new_page, bool background, Status* status) {
  *status = STATUS_OK;
  auto* page = dynamic_cast<PageDocument*>(GetCurrentDocument());
  BrowserWindowList* list = BrowserWindowList::Current();
  if (!page || !list) return false;
  UrlHandle url;
  UniString target;
  *status = page->GetHighlightedLinkUrl(&url, &target);
  if (status->IsError() || url.IsEmpty()) return false;
  OpenRequest request;
  request.user_action = true;
  request.new_window = new_page;
  request.background = new_page && background;
  if (!new_page && target.CStr())
    request.target = std::u16string_view(target.CStr(), target.Length());
  *status = list->OpenUrlFromDocument(url, this, page, request);
  return status->IsOk();
}

// Opens the link a menu was shown for. The link is kept in the window list, not here, so it is
// used only if it belongs to this window.
bool BrowserWindow::OpenPendingLink(int32_t action_id, Status* status) {
  *status = STATUS_OK;
  BrowserWindowList* list = BrowserWindowList::Current();
  if (!list || list->GetMenuLinkWindow() != this) return false;
  const UrlHandle url = list->GetMenuLinkUrl();
  if (url.IsEmpty()) return false;
  BaseDocument* document = GetCurrentDocument();
  const UrlHandle referrer = document ? document->GetUrl() : UrlHandle();
  // The stored link is cleared before it is opened, so one menu choice opens it once. The URL was
  // copied above for that reason.
  list->SetMenuLink(nullptr, UrlHandle());
  if (action_id == VIEW_ACTION_OPEN_LINK) {
    if (!GetNavigationManager()) return false;
    *status = OpenUrlInFrame(url, referrer, false, false, 0x8000, true, true);
    return status->IsOk();
  }
  OpenRequest request;
  request.user_action = true;
  request.new_window = true;
  request.background = action_id == VIEW_ACTION_OPEN_LINK_BACKGROUND_PAGE ||
                       action_id == VIEW_ACTION_OPEN_LINK_BACKGROUND_WINDOW;
  *status = list->OpenUrlFromDocument(url, this, document, request);
  return status->IsOk();
}

// Opens in a frame of this window, or in a new window when the id is -2. The preference to ignore
// targets can be set for each host, and it turns -2 into an open in this window: OpenUrlInFrame
// reads a negative id as the top frame.
void BrowserWindow::OpenUrlInTarget(const UrlHandle& url, const UrlHandle& referrer,
                                    int32_t frame_id, bool user_requested, bool background) {
  constexpr int32_t NEW_WINDOW = -2;
  constexpr int32_t PREF_UI_IGNORE_TARGET = 10;
  NavigationManager* manager = GetFrameNavigationManager(frame_id);
  if (!manager) return;
  bool ignore_target = false;
  if (const PrefGroup* ui = CurrentPrefGroup(PREF_GROUP_UI)) {
    UniString host;
    (void)url.CopyUniStringAttribute(URL_USTR_HOST, &host);
    ignore_target = ui->GetInt(PREF_UI_IGNORE_TARGET, host.IsEmpty() ? nullptr : host.CStr()) != 0;
  }
  if (frame_id != NEW_WINDOW || ignore_target) {
    manager->StopLoading(false, false, 0);
    // Expiry rules are applied only when the URL differs from the one the manager was loading,
    // compared by record.
    const bool other = url.Record() != manager->GetLoadingUrl().Record();
    const Status opened =
        OpenUrlInFrame(url, referrer, other, false, frame_id, user_requested, false);
    if (opened == STATUS_NO_MEMORY) (void)RecordErrorCondition(opened);
    return;
  }
  BrowserWindowList* list = BrowserWindowList::Current();
  BrowserWindow* window =
      list ? list->OpenNewWindow(nullptr, 0, 0, -1, -1, true, background ? 1 : -1) : nullptr;
  if (!window) return;
  const Status opened =
      window->OpenUrlInFrame(url, referrer, true, false, -1, user_requested, false);
  if (opened == STATUS_NO_MEMORY) (void)RecordErrorCondition(opened);
}

void BrowserWindow::ResetWindowType() {
  if (type_ == 2 || type_ == 3 || type_ == 4) {
    type_ = 0;
    ApplyWindowType(0);
  }
}

// Folds the two flags back into a mode: 1 shows no images, 2 shows images without loading them, 3
// does both.
int32_t BrowserWindow::GetImageMode() const {
  if (!shows_images_) return 1;
  return loads_images_ ? 3 : 2;
}

// Modes below 2 act as 1 and modes above 3 act as 3. The control is told the resulting mode less
// one: for 5, both flags are set, GetImageMode gives 3 and the control receives 2.
void BrowserWindow::SetImageMode(int32_t mode) {
  shows_images_ = mode >= 2;
  loads_images_ = mode >= 3;
  if (manager_ && manager_->SetViewSettings(shows_images_) == STATUS_NO_MEMORY.Value())
    RaiseErrorStatus(STATUS_NO_MEMORY);
  if (control_) control_->OnImageModeChanged(GetImageMode() - 1);
}

// With keep set, the encoding is stored for later pages and the shown page stays as it is. If
// storing fails, the page is not reloaded either.
Status BrowserWindow::SetForcedEncoding(std::string_view encoding, bool keep) {
  const Status stored = forced_encoding_.Set(encoding.data(), static_cast<int>(encoding.size()));
  if (stored.IsError()) {
    RaiseErrorStatus(stored);
    return stored;
  }
  // Revalidated: a page the server has not changed is read again from the
  // cache.
  if (!keep && manager_) manager_->Reload(false, false, 1, true);
  return STATUS_OK;
}

void BrowserWindow::SetParagraphLimit(int32_t limit) {
  const bool changed = limit != paragraph_limit_;
  paragraph_limit_ = limit;
  PageDocument* page = manager_ ? manager_->CurrentPage() : nullptr;
  if (changed && page) page->RefreshParagraphLimit();
}

// Works once; later calls return at once, even with another resolution. An unknown resolution
// gives a margin of 15 and asks for a mild memory cleanup, while a known one without an entry,
// such as 120, leaves the margin alone.
void BrowserWindow::ComputeAutoScrollMargin(int32_t dpi, bool known) {
  if (auto_scroll_margin_known_) return;
  auto_scroll_margin_known_ = true;
  if (!known) {
    auto_scroll_margin_ = 15;
    RaiseErrorStatus(STATUS_LOW_MEMORY);
    return;
  }
  int32_t margin = AutoScrollMarginForDpi(dpi);
  if (margin >= 0) auto_scroll_margin_ = margin;
}

namespace {

constexpr size_t SUGGESTED_NAME_MAX = 512;

// Control characters and the characters Windows does not allow in file names. Both slashes are
// among them, so a suggested name cannot contain a path.
bool IsRemovedFromFileName(uni_char c) {
  return c < 0x20 || c == 0x7F || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' ||
         c == u'"' || c == u'<' || c == u'>' || c == u'|';
}

// Folds only ASCII letters, and only in the first argument; the second must already be in lower
// case or nothing with a capital in it will ever match.
bool EqualsNoCase(std::u16string_view text, std::u16string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    uni_char c = text[i];
    if (c >= u'A' && c <= u'Z') c = uni_char(c - u'A' + u'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// The text after the last ".", when that dot is neither first, nor after
// another dot, nor last.
std::u16string_view FileExtension(std::u16string_view name) {
  // For example, "a.tar.gz" gives "gz", while ".profile", "name." and "a..b" give nothing.
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos || dot == 0 || dot + 1 == name.size() ||
      name[dot - 1] == u'.')
    return {};
  return name.substr(dot + 1);
}

// Appends as much as fits and always terminates. The buffer must already hold a terminated text.
// With "page" and ".html", a size of 10 fits the whole name, while a size of 8 leaves "page.ht".
void AppendBounded(uni_char* out, int32_t size, std::u16string_view tail) {
  size_t length = std::char_traits<uni_char>::length(out);
  for (uni_char c : tail) {
    if (length + 1 >= size_t(size)) break;
    out[length++] = c;
  }
  out[length] = 0;
}

}  // namespace

// Builds a file name in three steps: choose a text, drop the characters a name may not contain,
// then add an extension that suits the content. The output is terminated in every case and is
// empty when no usable name is left.
void SuggestFileNameFrom(const uni_char* source, const uni_char* full, int content_code,
                         uni_char* out, int32_t size) {
  if (!out || size <= 0) return;
  out[0] = 0;
  const uni_char* from = source && *source ? source : full;
  uni_char name[SUGGESTED_NAME_MAX] = {};
  if (from) SplitUrlFileName(from, name, SUGGESTED_NAME_MAX, nullptr, 0);
  std::u16string_view chosen(name);
  // When the address has no file name, what follows its first dot is used. A full text of "a.b/"
  // gives "b/", the slash is removed below, and HTML content makes it "b.html".
  if (chosen.empty() && full) {
    chosen = std::u16string_view(full);
    const size_t dot = chosen.find(u'.');
    if (dot != std::u16string_view::npos) chosen.remove_prefix(dot + 1);
  }
  size_t length = 0;
  for (uni_char c : chosen) {
    if (length + 1 >= size_t(size)) break;
    if (!IsRemovedFromFileName(c)) out[length++] = c;
  }
  out[length] = 0;
  // Names that stand for a folder are no file.
  const std::u16string_view kept(out, length);
  // Checked after the removal, because dropping characters can produce these names: "./" becomes
  // "." only then.
  if (kept == u"." || kept == u"..") {
    out[0] = 0;
    return;
  }
  if (length == 0) return;
  const std::u16string_view extension = FileExtension(kept);
  // The extension is added, not replaced, so HTML content named "index.php" becomes
  // "index.php.html". For WML any extension that begins with "wml" is accepted, for instance
  // "wmls".
  if (content_code == CONTENT_HTML && !EqualsNoCase(extension, u"htm") &&
      !EqualsNoCase(extension, u"html")) {
    AppendBounded(out, size, u".html");
  } else if (content_code == CONTENT_WML &&
             (extension.size() < 3 || !EqualsNoCase(extension.substr(0, 3), u"wml"))) {
    AppendBounded(out, size, u".wml");
  }
}

// Every failure leaves an empty string in the buffer, so callers can read it without a status.
void BrowserWindow::SuggestFileName(const UrlHandle& url, uni_char* out, int32_t size) const {
  if (!out || size <= 0) return;
  out[0] = 0;
  if (url.IsEmpty() || !manager_) return;
  UniString source;
  if (url.CopyUniStringAttribute(URL_USTR_FILE_NAME, &source).IsError()) return;
  UniString full;
  if (url.CopyUniStringAttribute(URL_USTR_NAME_NO_FRAGMENT, &full).IsError()) return;
  SuggestFileNameFrom(source.CStr(), full.CStr(), url.GetIntAttribute(URL_INT_CONTENT_CODE), out,
                      size);
}

namespace {

// The window as a hand-off sees it while it runs.
class WindowHandoffSide final : public DownloadHandoffWindow {
 public:
  explicit WindowHandoffSide(BrowserWindow* window) noexcept : window_(window) {}
  void StopLoading() override {
    // As the hand-off's own end of the load does: the shown page stays.
    if (NavigationManager* manager = window_->GetNavigationManager())
      manager->StopLoading(true, false, 0);
    window_->ResetLoadProgress();
  }
  void OnUrlStored(std::u16string_view url, std::u16string_view stored_path,
                   std::string_view mime_type, uint64_t content_size, int32_t flag,
                   std::u16string_view file_name) override {
    if (WindowControl* control = window_->GetWindowControl())
      control->OnUrlStored(url, stored_path, mime_type, content_size, flag, file_name);
  }
  void RestoreInputFocus() override {
    if (DocumentView* view = window_->GetDocumentView())
      view->TakeFocus(INPUT_FOCUS_REASON_HANDOFF);
  }

 private:
  BrowserWindow* window_;
};

}  // namespace

void BrowserWindow::HandToDownloadAgent(const UrlHandle& url) {
  WindowHandoffSide side(this);
  // Declared after the side it points to, because locals are destroyed in reverse order and the
  // hand-off must go first.
  Own<PortDownloadHandoff> handoff;
  // The hand-off is run and deleted here, before the side goes.
  const Status made = PortDownloadHandoff::Create(url, &side, &handoff);
  if (made.IsError()) {
    // Without a hand-off the content goes nowhere; only a lack of memory is
    // worth the cleanup.
    RaiseErrorStatus(made == STATUS_NOT_SUPPORTED ? STATUS_OK : STATUS_NO_MEMORY);
    return;
  }
  const Status prepared = handoff->Prepare();
  if (prepared.IsError()) {
    RaiseErrorStatus(prepared);
    return;
  }
  RaiseErrorStatus(Status(handoff->Run()));
}

// Turns a status into a request to the low-memory manager: out of memory asks for the strong
// cleanup, low memory for the mild one and a full disk for a report. Other errors are dropped
// here, so callers that need them must return them too.
void BrowserWindow::RaiseErrorStatus(Status status) {
  // Recorded before the early returns, so PaintPage learns of the failure even when no low-memory
  // manager exists.
  if (painting_ && status == STATUS_NO_MEMORY) paint_out_of_memory_ = true;
  if (status.IsOk() || !Core::Exists()) return;
  LowMemoryManager* low = g_core.LowMemory();
  if (!low) return;
  if (status == STATUS_NO_MEMORY)
    low->RequestCleanup(true);
  else if (status == STATUS_LOW_MEMORY)
    low->RequestCleanup(false);
  else if (status == STATUS_DISK_FULL)
    low->RequestReport();
}

DeferredConnectionCounter::~DeferredConnectionCounter() = default;

// Collects what the user needs to decide and hands it to the control. The texts in the question
// are views into local buffers of this method, so a control that answers later must copy them
// before it returns.
Status BrowserWindow::AskDownload(const UrlHandle& url, int32_t kind, const uni_char* folder) {
  if (!control_ || url.IsEmpty()) return STATUS_OK;
  UniString name;
  RETURN_IF_ERROR(url.BuildUniName(URL_FORM_NO_CREDENTIALS, true, &name));
  uni_char file_name[256];
  SuggestFileName(url, file_name, 256);
  ByteString mime_type;
  RETURN_IF_ERROR(url.CopyStringAttribute(URL_STR_MIME_TYPE, &mime_type));
  const auto length = static_cast<int64_t>(url.GetOtherAttribute(URL_PTR_CONTENT_SIZE));
  DownloadQuestion question;
  question.name = std::u16string_view(name.CStr());
  question.file_name = std::u16string_view(file_name);
  question.mime_type = std::string_view(mime_type.CStr());
  // The question holds 32 bits. A file of 3,221,225,472 bytes is reported as 2,147,483,647, so
  // that value means this size or more.
  question.size = length < INT32_MAX ? static_cast<int32_t>(length) : INT32_MAX;
  question.kind = kind;
  question.folder = folder ? std::u16string_view(folder) : std::u16string_view();
  control_->AskDownload(question);
  return STATUS_OK;
}

// False also when there is no control, which tells the caller that nobody took the matter over.
bool BrowserWindow::AskExternalHandling(int32_t message_id, const UrlHandle& target) {
  return control_ && control_->ShowLoadError(message_id, target);
}

Status BrowserWindow::SendUrlNameToUi(const UrlHandle& url) {
  if (!control_) return STATUS_OK;
  UniString name;
  RETURN_IF_ERROR(url.CopyUniStringAttribute(URL_USTR_ABSOLUTE, &name));
  (void)control_->OfferUrl(std::u16string_view(name.CStr() ? name.CStr() : u""));
  return STATUS_OK;
}

namespace {

// The argument goes to the program as one quoted word: a quote or a
// control character could end it and add words of its own.
bool IsQuotable(const uni_char* text) {
  // A null text passes, which lets RunProgram check its optional argument with the same call.
  for (; text && *text; ++text)
    if (*text == u'"' || *text < 0x20 || *text == 0x7F) return false;
  return true;
}

// Files the shell would run as programs or installers rather than open.
bool RunsAsProgram(std::u16string_view path) {
  // The device's file system drops trailing dots and spaces.
  while (!path.empty() && (path.back() == u'.' || path.back() == u' ')) path.remove_suffix(1);
  // The dot counts only in the last path component. In "tools.exe\notes" it comes before the
  // separator, so the file has no extension and false is returned. "setup.EXE. " loses its
  // trailing dot and space above and then matches "exe" without regard to case.
  const size_t dot = path.find_last_of(u'.');
  const size_t separator = path.find_last_of(u"\\/");
  if (dot == path.npos || (separator != path.npos && dot < separator)) return false;
  const std::u16string_view extension = path.substr(dot + 1);
  static constexpr std::string_view kPrograms[] = {
      "exe", "com", "bat", "cmd", "pif", "scr", "msi", "dll", "cpl", "lnk", "url",
      "vbs", "vbe", "js",  "jse", "wsf", "wsh", "hta", "reg", "inf", "cab", "jar"};
  for (std::string_view program : kPrograms) {
    if (program.size() != extension.size()) continue;
    bool same = true;
    for (size_t i = 0; i < program.size() && same; ++i) {
      uni_char c = extension[i];
      if (c >= u'A' && c <= u'Z') c = static_cast<uni_char>(c + 32);
      same = c == static_cast<uni_char>(program[i]);
    }
    if (same) return true;
  }
  return false;
}

}  // namespace

// A system set on the window itself comes before the one shared through the window list. The
// result is null when neither exists.
PortSystemInfo* BrowserWindow::SystemInfo() const {
  if (system_) return system_;
  BrowserWindowList* list = BrowserWindowList::Current();
  return list ? list->GetSystemInfo() : nullptr;
}

// Refuses an empty program and any text that could break out of its quotes. A null argument runs
// the program without one, while an empty argument is passed on as a pair of quotes.
Status BrowserWindow::RunProgram(const uni_char* program, const uni_char* argument) {
  if (!program || !*program || !IsQuotable(program) || !IsQuotable(argument))
    return STATUS_NOT_ALLOWED;
  PortSystemInfo* system = SystemInfo();
  if (!system) return STATUS_NOT_SUPPORTED;
  if (!argument) return system->ShellExecute(program, nullptr);
  UniString quoted;
  RETURN_IF_ERROR(quoted.SetConcat(u"\"", argument, u"\""));
  return system->ShellExecute(program, quoted.CStr());
}

// Returns 1 only if the shell accepted the file. The checks are repeated here although
// AskOpenSavedFile makes them too, since this method can be called without a question.
int32_t BrowserWindow::OpenFile(const uni_char* path) {
  if (!path || !*path || RunsAsProgram(path) || !IsQuotable(path)) return 0;
  PortSystemInfo* system = SystemInfo();
  return system && system->ShellExecute(path, nullptr).IsOk() ? 1 : 0;
}

// A question about a saved file: a yes opens it.
class BrowserWindow::SavedFileQuestion final : public ListItem, public WindowQuestionReply {
 public:
  explicit SavedFileQuestion(BrowserWindow* window) noexcept : window_(window) {}
  void OnQuestionAnswered(int32_t answer) override {
    BrowserWindow* window = window_;
    // The question owns itself until it is answered: this deletes it on return, after the path has
    // been used. It must therefore be answered at most once, and it leaves the window's list
    // before it goes.
    Own<SavedFileQuestion> self(this);
    Unlink();
    if (answer == 1) static_cast<void>(window->OpenFile(path.CStr()));
  }
  UniString path;

 private:
  BrowserWindow* window_;
};

// Asks nothing, and still returns STATUS_OK, for files that OpenFile would refuse anyway, so the
// user is not offered an open that cannot happen.
Status BrowserWindow::AskOpenSavedFile(const uni_char* path, const UrlHandle& url) {
  if (!path || !*path || RunsAsProgram(path) || !IsQuotable(path) || !control_) return STATUS_OK;
  std::u16string_view file(path);
  const size_t separator = file.find_last_of(u"\\/");
  if (separator != file.npos) file.remove_prefix(separator + 1);
  UniString file_name;
  RETURN_IF_ERROR(file_name.Set(file.data(), static_cast<int>(file.size())));
  UniString host;
  RETURN_IF_ERROR(url.CopyUniStringAttribute(URL_USTR_HOST, &host));
  // An address without a host is named by its full text without credentials, so the question still
  // says where the file came from.
  if (host.IsEmpty()) RETURN_IF_ERROR(url.BuildUniName(URL_FORM_NO_CREDENTIALS, false, &host));
  // The names are arguments, never part of the format.
  const uni_char* format = u"Open %1, saved from %2?";
  uni_char probe[1];
  const int needed =
      SubstitutePercentArgs(probe, 1, format, file_name.CStr(), host.CStr(), nullptr);
  Own<uni_char[]> text = MakeOwnArray<uni_char>(needed + 1);
  if (!text) return STATUS_NO_MEMORY;
  SubstitutePercentArgs(text.get(), needed + 1, format, file_name.CStr(), host.CStr(), nullptr);
  Own<SavedFileQuestion> question = MakeOwn<SavedFileQuestion>(this);
  if (!question) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(question->path.Set(path));
  // Listed before it is asked, so the window can delete it if no answer ever comes, and an answer
  // given during the call finds it in the list to unlink.
  question->AppendTo(&saved_file_questions_);
  const Status asked = control_->AskQuestion(text.get(), question.get());
  if (!asked.IsOk()) {
    // When the question could not be asked, it leaves the list here and is then deleted by its
    // owner on return.
    question->Unlink();
    return asked;
  }
  // From here the list and the answer take care of the question. Releasing only forgets the
  // pointer, so it also holds when the answer came during AskQuestion and the question is already
  // deleted.
  question.release();
  return STATUS_OK;
}

// A question about sending a page's form again. It stands for the page it
// was asked on: once another document is shown, or the manager is gone, a
// yes sends nothing.
class BrowserWindow::ResendFormQuestion final : public ListItem, public WindowQuestionReply {
 public:
  // The manager must not be null, as its current entry is read here. Page, entry and URL are
  // remembered so that StillShown can tell whether the same page is still up.
  ResendFormQuestion(BrowserWindow* window, NavigationManager* manager, PageDocument* page,
                     const UrlHandle& url) noexcept
      : window_(window),
        manager_(manager),
        page_(page),
        entry_(manager->GetCurrentEntry()),
        url_(url) {}
  void OnQuestionAnswered(int32_t answer) override {
    // Keeps the question alive to the end of the method, because its members are still needed
    // after it has left the list.
    Own<ResendFormQuestion> self(this);
    Unlink();
    if (answer != 1 || !StillShown()) return;
    window_->RaiseErrorStatus(page_->SubmitFormByNumber(1));
  }
  bool StillShown() const {
    // The order matters: the remembered page is followed only once the manager has confirmed that
    // it is still the current page, so a page that has been deleted is only compared, never read.
    return manager_ && manager_->CurrentPage() == page_ && manager_->GetCurrentEntry() == entry_ &&
           page_->GetUrl().Record() == url_.Record();
  }
  const NavigationManager* Manager() const { return manager_; }
  // Without a manager StillShown is false, so a late yes does nothing.
  void Forget() { manager_ = nullptr; }

 private:
  BrowserWindow* window_;
  NavigationManager* manager_;
  PageDocument* page_;
  HistoryEntry* entry_;
  UrlHandle url_;
};

namespace {

// Looks for the form that a yes would send: SubmitFormByNumber is called with 1, so a form element
// with any other number does not count.
bool HasFirstForm(PageDocument* page) {
  for (TreeNode* node = page->GetRootElement(); node; node = node->Next()) {
    auto* element = static_cast<MarkupNode*>(node);
    if (element->GetNamespaceType() == XML_NS_TYPE_HTML &&
        (element->Type() == HTML_ELEMENT_FORM || element->Type() == HTML_ELEMENT_ISINDEX) &&
        GetFormNumber(element) == 1)
      return true;
  }
  return false;
}

}  // namespace

// Asks whether to send the page's first form again. Without a page, a control or such a form there
// is nothing to ask, and the result is STATUS_OK.
Status BrowserWindow::AskResendForm(NavigationManager* manager) {
  PageDocument* page = manager ? manager->CurrentPage() : nullptr;
  if (!page || !control_ || !HasFirstForm(page)) return STATUS_OK;
  for (ListItem* item = resend_questions_.First(); item; item = item->Next()) {
    // Older questions whose page has gone stay in the list but do not block a new one, since
    // StillShown is false for them.
    auto* open = static_cast<ResendFormQuestion*>(item);
    // One question per page: two yeses must not send it twice.
    if (open->Manager() == manager && open->StillShown()) return STATUS_OK;
  }
  const UrlHandle url = page->GetUrl();
  UniString host;
  RETURN_IF_ERROR(url.CopyUniStringAttribute(URL_USTR_HOST, &host));
  if (host.IsEmpty()) RETURN_IF_ERROR(url.BuildUniName(URL_FORM_NO_CREDENTIALS, false, &host));
  // The host is an argument, never part of the format.
  const uni_char* format = u"Send the form on %1 again?";
  uni_char probe[1];
  const int needed = SubstitutePercentArgs(probe, 1, format, host.CStr(), nullptr, nullptr);
  Own<uni_char[]> text = MakeOwnArray<uni_char>(needed + 1);
  if (!text) return STATUS_NO_MEMORY;
  SubstitutePercentArgs(text.get(), needed + 1, format, host.CStr(), nullptr, nullptr);
  Own<ResendFormQuestion> question = MakeOwn<ResendFormQuestion>(this, manager, page, url);
  if (!question) return STATUS_NO_MEMORY;
  // Listed first, because an answer given during the call below unlinks the question from this
  // list.
  question->AppendTo(&resend_questions_);
  // The host may answer at once, and the answer deletes the question.
  control_->AskResendForm(text.get(), question.release());
  return STATUS_OK;
}

// To be called before a manager goes away. The questions stay listed, since the host may still
// answer them, but they no longer point to the manager.
void BrowserWindow::ForgetResendQuestions(const NavigationManager* manager) {
  for (ListItem* item = resend_questions_.First(); item; item = item->Next()) {
    auto* open = static_cast<ResendFormQuestion*>(item);
    if (open->Manager() == manager) open->Forget();
  }
}
