// What the display and completion tests compose around a page: frame trees
// the test builds by hand, an interactive side, a view's scrolling side, a
// script environment that records its events in one log with the page's
// name, the navigation manager's and host's services, and a saved state
// whose steps the test scripts.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/display/view/document_view.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/encodings/mime/charset_data_decoder.h"
#include "core/pages/completion/document_state_record.h"
#include "core/pages/completion/page_load_services.h"
#include "core/pages/completion/page_scripts.h"
#include "core/pages/display/interactive_side.h"
#include "core/pages/display/page_frame_trees.h"
#include "core/pages/display/page_svg_service.h"
#include "core/pages/display/page_view_geometry.h"
#include "core/pages/document/document_owners.h"
#include "core/pages/document/page_document.h"
#include "core/pages/testing/page_doubles.h"
#include "core/pages/testing/pages_fixture.h"
#include "core/port/pixel_rect.h"
#include "core/url/pages/generated_text.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_resource.h"
#include "core/url/testing/reader_charsets.h"

// A view that has somewhere to paint and remembers what it cleared.
class ClearingView : public DocumentView {
 public:
  bool HasPainter() override { return true; }
  // The edges handed in are inclusive, so the width and height each gain one when they become a
  // rectangle: left 10 and right 109 are kept as x 10, width 100. Tests compare against
  // rectangles, and without the added one a cleared area would look one pixel short each way.
  void ClearRectEdges(int32_t left, int32_t top, int32_t right, int32_t bottom) override {
    cleared.push_back(PixelRect{left, top, right - left + 1, bottom - top + 1});
  }
  void InvalidateAll() override { ++invalidated_all; }
  std::vector<PixelRect> cleared;
  int invalidated_all = 0;
};

// Holds its trees in the map below rather than in the nodes, so a test builds any shape with Add
// and sets a frame's answers by writing to its entry. Lookups go through operator[], which makes a
// default entry for a frame not seen before: such a frame has no children, no element, and has not
// finished loading. Calls that would paint, lay out or delete are only recorded.
class FrameTreesDouble : public PageFrameTrees {
 public:
  struct Frame {
    FrameNode* parent = nullptr;
    std::vector<FrameNode*> children;
    bool finished = false;
    int32_t phase = 0;
    MarkupNode* element = nullptr;
    FrameSizes sizes;
  };

  // Makes a frame that the double owns and links it under the parent. With a null parent it
  // becomes a root, which FindFrameById will not return. Children keep the order they were added
  // in, and that is the order ForEachFrame and FindChildFor walk them.
  FrameNode* Add(FrameNode* parent, BaseDocument* document = nullptr, int32_t id = 0) {
    owned_.push_back(std::make_unique<FrameNode>());
    FrameNode* frame = owned_.back().get();
    frame->SetId(id);
    frame->SetCurrentDocument(document);
    frames[frame].parent = parent;
    if (parent) frames[parent].children.push_back(frame);
    return frame;
  }

  // Visits the frames below the root depth first, a parent before its children, and leaves out the
  // root itself. The first false from the visitor ends the whole walk, since each level passes it
  // up. The walk iterates the live child list, so a visitor must not add or detach children of a
  // frame that is being walked.
  bool ForEachFrame(FrameNode* root, FrameVisitor* visitor) override {
    for (FrameNode* child : frames[root].children) {
      if (!visitor->Visit(child)) return false;
      if (!ForEachFrame(child, visitor)) return false;
    }
    return true;
  }
  bool HasFinishedLoading(FrameNode* frame) override { return frames[frame].finished; }
  int32_t LoadPhase(FrameNode* frame) override { return frames[frame].phase; }
  bool HasChildren(FrameNode* frame) override { return !frames[frame].children.empty(); }
  MarkupNode* GetElement(FrameNode* frame) override { return frames[frame].element; }
  // The frames code has the frameset take stock again.
  void DocumentCompleted(FrameNode* frame) override {
    // The frame is recorded before the callback runs, so a callback that looks at this list
    // already finds it there.
    completed.push_back(frame);
    if (on_completed) on_completed(frame);
  }

  Status PaintFrames(FrameNode*, const PixelRect&) override {
    ++paints;
    return STATUS_OK;
  }
  FrameSizes GetSizes(FrameNode* frame) override { return frames[frame].sizes; }
  void SetScrollSize(FrameNode*, int32_t width, int32_t height) override {
    scroll_size = {width, height};
  }
  void SetLayoutSize(FrameNode*, int32_t width, int32_t height) override {
    layout_size = {width, height};
  }
  void Layout(FrameNode*, int32_t width, int32_t height) override { laid_out_at = {width, height}; }
  // Skips frames without a parent, so neither a root nor a detached frame is found even when its
  // id matches. The map is ordered by node address, not by insertion, so ids must be unique within
  // one double for the result to be predictable.
  FrameNode* FindFrameById(PageDocument*, int32_t id) override {
    for (auto& [frame, data] : frames)
      if (frame->GetId() == id && data.parent) return frame;
    return nullptr;
  }
  bool IsLaidOutInside(FrameNode*) override { return laid_out_inside; }

  int Undisplay(FrameNode*, bool keep) override {
    undisplayed.push_back(keep);
    return 1;
  }
  Status Show(FrameNode*, bool show) override {
    shown.push_back(show);
    return STATUS_OK;
  }
  Status Stop(FrameNode*) override {
    ++stops;
    return STATUS_OK;
  }
  Status SaveState(FrameNode*) override { return STATUS_OK; }
  void RestyleLinksTo(FrameNode*, const void*) override { ++restyles; }
  // Takes the frame out of its parent's child list, so later walks no longer reach it, but leaves
  // its own children and its element in its entry. A second call for the same frame is recorded
  // again and unlinks nothing, because the parent is null by then.
  void Detach(FrameNode* frame) override {
    detached.push_back(frame);
    Frame& data = frames[frame];
    // The parent is still needed here to find the list, so it is cleared only afterwards. The
    // reference to the entry stays valid even if the lookup adds another one, since a map does not
    // move its elements.
    if (data.parent) std::erase(frames[data.parent].children, frame);
    data.parent = nullptr;
  }
  // Records the request without freeing the node, so tests can still compare the pointer and read
  // its flags afterwards. The memory goes with owned_ when the double itself goes.
  void Delete(FrameNode* frame) override { deleted.push_back(frame); }
  void CollectFrames(FrameNode*, ListHead*) override {}

  Status BuildFramesetRoot(PageDocument*, MarkupNode*, int32_t, int32_t, bool, ListHead*,
                           FrameNode** root) override {
    *root = nullptr;
    return STATUS_OK;
  }
  // The root has no parent and no document, and the counter lets a test see that a page asks for
  // its root once and then keeps it.
  FrameNode* CreateInlineRoot(PageDocument*, DocumentView*) override {
    ++roots_made;
    return Add(nullptr);
  }
  // Makes a child of the root whose four sizes all come from the one width and height. One URL
  // record and one load word are noted for each frame made, so the length of either list also
  // tells how many frames were created rather than reused.
  FrameNode* CreateInlineFrame(FrameNode* root, MarkupNode* element, const UrlHandle& url,
                               int32_t width, int32_t height, int32_t load_word) override {
    FrameNode* frame = Add(root);
    frame_urls.push_back(url.Record());
    frames[frame].element = element;
    frames[frame].sizes = FrameSizes{width, height, width, height};
    load_words.push_back(load_word);
    return frame;
  }
  // Looks at direct children only and returns the first one added for the element. A frame nested
  // deeper is not found, nor is one that was detached from this root.
  FrameNode* FindChildFor(FrameNode* root, MarkupNode* element) override {
    for (FrameNode* child : frames[root].children)
      if (frames[child].element == element) return child;
    return nullptr;
  }
  // Gives the frame its element and notes the history position. A frame that already stands under
  // the root keeps its place, so reusing it does not list it twice; one that comes from elsewhere,
  // such as a frame from a saved state, is appended to the root's children.
  void ReuseFrame(FrameNode* root, FrameNode* frame, MarkupNode* element, int32_t, int32_t,
                  int32_t position, int32_t) override {
    if (frames[frame].parent != root) {
      frames[frame].parent = root;
      frames[root].children.push_back(frame);
    }
    frames[frame].element = element;
    reuse_positions.push_back(position);
  }

  std::map<FrameNode*, Frame> frames;
  std::function<void(FrameNode*)> on_completed;
  bool laid_out_inside = false;
  int paints = 0;
  int stops = 0;
  int restyles = 0;
  int roots_made = 0;
  // The three size pairs start at -1, -1, which shows that the call was never made. A test can
  // thus tell a page that set no scroll size from one that set it to zero.
  std::pair<int32_t, int32_t> scroll_size{-1, -1};
  std::pair<int32_t, int32_t> layout_size{-1, -1};
  std::pair<int32_t, int32_t> laid_out_at{-1, -1};
  std::vector<bool> undisplayed;
  std::vector<bool> shown;
  std::vector<FrameNode*> detached;
  std::vector<FrameNode*> deleted;
  std::vector<FrameNode*> completed;
  std::vector<int32_t> load_words;
  std::vector<UrlRecord*> frame_urls;
  std::vector<int32_t> reuse_positions;

 private:
  std::vector<std::unique_ptr<FrameNode>> owned_;
};

// Writes the calls it gets as words into one list, so a test checks both what the page asked for
// and in which order, for example that the state is saved before it is dropped. GetWidth and
// GetHeight leave no entry. The default content of 240 by 900 is taller than the 320 high view of
// ShownPage, so there is something to scroll.
class InteractiveDouble : public InteractiveSide {
 public:
  // The answer is set by the test, which shows whether the page passed on this side's result or
  // gave one of its own.
  int32_t Display(const PixelRect&, DocumentView*) override {
    log.push_back("paint");
    return answer;
  }
  void PaintRootWithTemporaryStyle(const PixelRect&, DocumentView*) override {
    log.push_back("root");
  }
  int32_t GetWidth() override { return width; }
  int32_t GetHeight() override { return height; }
  void ScrollY(int32_t y, bool, int32_t) override { log.push_back("scroll " + std::to_string(y)); }
  void Resize(int32_t w, int32_t h, bool relayout) override {
    log.push_back("resize " + std::to_string(w) + "x" + std::to_string(h) +
                  (relayout ? " relayout" : ""));
  }
  void DropState() override { log.push_back("drop"); }
  Status DocumentLoaded() override {
    log.push_back("loaded");
    return STATUS_OK;
  }
  Status Show(bool show) override {
    log.push_back(show ? "show" : "hide");
    return STATUS_OK;
  }
  Status SaveState() override {
    log.push_back("save");
    return STATUS_OK;
  }

  std::vector<std::string> log;
  int32_t answer = 0;
  int32_t width = 240;
  int32_t height = 900;
};

// Logs the calls that would change the view, and answers its mode, its view node and its position
// from plain fields. The position never follows a logged scroll: it stays at x and y until the
// test changes it.
class ViewGeometryDouble : public PageViewGeometry {
 public:
  int32_t ScrollingMode() override { return scrolling_mode; }
  bool HasViewNode() override { return has_view_node; }
  void GetPosition(int32_t* out_x, int32_t* out_y) override {
    *out_x = x;
    *out_y = y;
  }
  void SetContentSizeAndScroll(int32_t width, int32_t height, int32_t, int32_t to_x, int32_t to_y,
                               bool scroll) override {
    // The target appears only when the page really asks for a scroll. Without one the entry reads
    // the same as that of SetContentSize, so "content 240x900" in a log does not tell which of the
    // two calls was made.
    log.push_back(
        "content " + std::to_string(width) + "x" + std::to_string(height) +
        (scroll ? " scroll to " + std::to_string(to_x) + "," + std::to_string(to_y) : ""));
  }
  void SetContentSize(int32_t width, int32_t height, int32_t) override {
    log.push_back("content " + std::to_string(width) + "x" + std::to_string(height));
  }
  void UpdateScrollbars() override { log.push_back("scrollbars"); }
  void UpdateLayoutSize() override { log.push_back("layout size"); }
  void RestorePagePosition() override { log.push_back("restore"); }
  void SetPendingScrollRestore(int32_t to_x, int32_t to_y) override {
    log.push_back("pending " + std::to_string(to_x) + "," + std::to_string(to_y));
  }
  void DrawActiveFrameBorder() override { log.push_back("active border"); }

  std::vector<std::string> log;
  int32_t scrolling_mode = 0;
  bool has_view_node = false;
  int32_t x = 0;
  int32_t y = 0;
};

// One log for every page's environment, so the order across pages shows.
class ScriptsDouble : public PageScripts {
 public:
  ScriptsDouble(std::string name, std::vector<std::string>* log)
      : name_(std::move(name)), log_(log) {}
  Status Construct() override {
    ++constructs;
    // An existing runtime is kept, and a failing answer leaves the field as it was. When
    // made_runtime is null, Construct succeeds and there is still no runtime.
    if (construct_answer.IsOk() && !runtime) runtime = made_runtime;
    return construct_answer;
  }
  bool IsEnabled() override { return enabled; }
  ScriptTaskQueue* Scheduler() override { return scheduler; }
  // Logs who got the event and whether it interrupted a task. For a page named "top", a null
  // target and type 7 give "top document 7", with " in task" added when a task was interrupted.
  // The flag for the handler is written on each call, so the caller must pass a valid pointer.
  Status SendEvent(MarkupNode* target, int32_t event_type, ScriptTask* interrupted,
                   bool* handler_ran) override {
    log_->push_back(name_ + (target ? " element " : " document ") + std::to_string(event_type) +
                    (interrupted ? " in task" : ""));
    *handler_ran = handler_runs;
    return STATUS_OK;
  }
  bool HasHandler(MarkupNode*, int32_t event_type) override {
    return event_type == PAGE_EVENT_CHANGE && has_change_handler;
  }
  MarkupNode* ChangeEventTarget(ScriptTask*) override { return change_target; }
  void PageRestarts() override { log_->push_back(name_ + " restarts"); }
  void UrlChanged() override { log_->push_back(name_ + " url changed"); }
  void ShutDown(bool destroy) override {
    log_->push_back(name_ + (destroy ? " destroyed" : " stopped"));
  }
  void Resume() override { log_->push_back(name_ + " resumed"); }
  DomRuntime* Runtime() override { return runtime; }
  PageDocument* PageOfRuntime(DomRuntime* of) override {
    auto found = runtime_pages.find(of);
    return found == runtime_pages.end() ? nullptr : found->second;
  }
  // Only an evaluation that succeeds is logged; a failing answer leaves no trace. Each UTF-16 unit
  // is narrowed to one char for the log, so scripts in tests should keep to ASCII to be readable
  // there.
  Status EvalText(std::u16string_view text) override {
    if (eval_answer.IsOk()) log_->push_back(name_ + " evaluates " + std::string(text.begin(), text.end()));
    return eval_answer;
  }
  ScriptTask* CurrentThread(DomRuntime*, ScriptTask*) override { return current_thread; }
  // Writes both outputs even when it returns false, so a caller that ignores the result reads
  // class 0 and whatever type the field holds.
  bool RunningEvent(int32_t* event_class, int32_t* type) override {
    *event_class = running_event_class;
    *type = running_event_type;
    return running_event_class != 0;
  }
  ScriptTask* InterruptedThread(ScriptTask* task) override {
    auto found = interrupted.find(task);
    return found == interrupted.end() ? nullptr : found->second;
  }
  int32_t ThreadKind(ScriptTask* task) override {
    auto found = kinds.find(task);
    return found == kinds.end() ? 0 : found->second;
  }
  Status AddDependentTask(ScriptTask*) override {
    log_->push_back(name_ + " waits for the task");
    return dependent_answer;
  }

  bool enabled = false;
  bool handler_runs = false;
  bool has_change_handler = false;
  int constructs = 0;
  Status construct_answer = STATUS_OK;
  ScriptTaskQueue* scheduler = nullptr;
  MarkupNode* change_target = nullptr;
  // The runtime, and the one Construct makes when there is none.
  DomRuntime* runtime = nullptr;
  DomRuntime* made_runtime = nullptr;
  std::map<DomRuntime*, PageDocument*> runtime_pages;
  Status eval_answer = STATUS_OK;
  ScriptTask* current_thread = nullptr;
  // The event the running thread handles; class 0: none.
  int32_t running_event_class = 0;
  int32_t running_event_type = 0;
  std::map<ScriptTask*, ScriptTask*> interrupted;
  std::map<ScriptTask*, int32_t> kinds;
  Status dependent_answer = STATUS_OK;

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

class SvgDouble : public PageSvgService {
 public:
  explicit SvgDouble(std::vector<std::string>* log) : log_(log) {}
  // Claims exactly the one element the test named, compared by address. On a refusal the URL is
  // left untouched, so the caller's own choice of URL stands.
  bool ClaimsElement(MarkupNode* element, UrlHandle* url) override {
    if (element != claimed) return false;
    *url = claimed_url;
    return true;
  }
  void FrameDocumentLoaded(FrameNode*) override { log_->push_back("svg frame loaded"); }
  Status SendLoadEvent() override {
    log_->push_back("svg load");
    return STATUS_OK;
  }
  void ShownStateChanged(bool shown) override {
    log_->push_back(shown ? "svg shown" : "svg hidden");
  }
  bool ClaimsPress(int32_t, int32_t) override { return claims_presses; }

  MarkupNode* claimed = nullptr;
  bool claims_presses = false;
  UrlHandle claimed_url;

 private:
  std::vector<std::string>* log_;
};

class LoadServicesDouble : public PageLoadServices {
 public:
  // Nothing is scheduled: the request is only noted with its delay, and a test that wants the
  // refresh to happen must carry it out itself.
  Status ScheduleRefresh(const UrlHandle& url, uint32_t delay_ms) override {
    refreshes.push_back({url.Record(), delay_ms});
    return STATUS_OK;
  }
  void CancelRefresh() override { ++cancels; }
  UrlHandle GetLoadingUrl() override { return loading; }
  void SetLoadingUrl(const UrlHandle& url) override { loading = url; }
  int32_t GetLoadPhase() override { return phase; }
  bool SetEntryUrl(PageDocument*, const UrlHandle& url, bool) override {
    entry = url;
    return true;
  }
  int32_t GetHistoryPosition() override { return history_position; }
  void GetEntryScroll(PageDocument*, int32_t* x, int32_t* y) override {
    *x = entry_x;
    *y = entry_y;
  }
  bool EntryKeeps(PageDocument*) override { return entry_keeps; }
  bool SuppressesIcon() override { return false; }
  bool ForbidsSavedState() override { return false; }
  void DetachWindowProxy(PageDocument*) override {}
  void DocumentLoaded() override { ++loaded; }
  void SetAddress(const UniString& text) override {
    // A string without a buffer can hand out a null pointer, which must not go to the
    // std::u16string constructor, so an empty literal takes its place.
    address = std::u16string(text.CStr() ? text.CStr() : u"", text.Length());
  }
  void SetSecurityLevel(int32_t level) override { security = level; }
  void SetZoomLimits(const ZoomLimits& limits) override { zooms.push_back(limits); }
  Status StartIconLoad(const UrlHandle& url) override {
    icons.push_back(url.Record());
    return icon_answer;
  }
  // The request is noted even when the answer is a failure. The current page changes only when the
  // answer is good and the test supplied a page, so otherwise CurrentPage goes on returning what
  // it did before.
  Status CreateScriptDocument(ScriptTask* task, const UrlHandle& url) override {
    script_documents.push_back({task, url});
    if (script_document_answer.IsOk() && script_document) current = script_document;
    return script_document_answer;
  }
  PageDocument* CurrentPage() override { return current; }

  struct ScriptDocument {
    ScriptTask* task;
    UrlHandle url;
  };
  std::vector<ScriptDocument> script_documents;
  Status script_document_answer = STATUS_OK;
  // The page the manager shows once it made one for a script's writes.
  PageDocument* script_document = nullptr;
  PageDocument* current = nullptr;

  struct Refresh {
    UrlRecord* record;
    uint32_t delay_ms;
  };
  std::vector<Refresh> refreshes;
  std::vector<UrlRecord*> icons;
  std::vector<ZoomLimits> zooms;
  UrlHandle loading;
  UrlHandle entry;
  std::u16string address;
  int32_t security = 0;
  int32_t phase = 0;
  int32_t history_position = 4;
  int32_t entry_x = 0;
  int32_t entry_y = -1;
  bool entry_keeps = true;
  int cancels = 0;
  int loaded = 0;
  Status icon_answer = STATUS_OK;
};

// Restores in the steps the test lists: each RestoreStep answers the next
// one, the last one over again.
class StateRecordDouble : public DocumentStateRecord {
 public:
  // Defined further down, because it uses g_made_record, which can be declared only once this type
  // is known.
  ~StateRecordDouble() override;
  Status PrepareForNewTree() override {
    ++prepared;
    return STATUS_OK;
  }
  // Picks its answer before it calls on_step, so a callback that edits the list affects the next
  // step and not this one. With steps {a, b} the answers are a, b, b and so on; with an empty list
  // the restore is done at the first step.
  int32_t RestoreStep() override {
    int32_t step = steps.empty() ? STATE_RESTORE_DONE : steps.front();
    if (steps.size() > 1) steps.erase(steps.begin());
    ++stepped;
    if (on_step) on_step();
    return step;
  }
  void ForgetElements() override { ++forgotten; }
  // Hands the saved frame over once. A second request for the same element gets null, as does a
  // request for any other element, which leaves the saved frame in place.
  FrameNode* TakeInlineFrame(MarkupNode* element) override {
    if (element != frame_element) return nullptr;
    FrameNode* frame = saved_frame;
    saved_frame = nullptr;
    return frame;
  }

  std::vector<int32_t> steps;
  std::function<void()> on_step;
  int prepared = 0;
  int stepped = 0;
  int forgotten = 0;
  MarkupNode* frame_element = nullptr;
  FrameNode* saved_frame = nullptr;
};

// The maker the tests install: the record it made last, while it lives.
inline StateRecordDouble* g_made_record = nullptr;
// Counts up over the whole test program and is never set back, so a test has to compare it with a
// value read beforehand.
inline int g_records_made = 0;
inline StateRecordDouble::~StateRecordDouble() {
  // Cleared only when the record that goes is the latest one. An older record that dies after a
  // newer one was made must not wipe the pointer to the newer one.
  if (g_made_record == this) g_made_record = nullptr;
}
inline Status MakeStateRecordDouble(PageDocument*, Own<DocumentStateRecord>* out) {
  Own<StateRecordDouble> made = MakeOwn<StateRecordDouble>();
  // Returns before the globals change, so a failed allocation is neither counted nor leaves a
  // pointer behind. The allocation failure sweep in the display tests can take this path.
  if (!made) return STATUS_NO_MEMORY;
  g_made_record = made.get();
  ++g_records_made;
  *out = Own<DocumentStateRecord>(made.release());
  return STATUS_OK;
}

// A page with its services, shown in a view that records what it clears.
struct ShownPage {
  explicit ShownPage(std::string name, std::vector<std::string>* log)
      : scripts(std::move(name), log), svg(log) {
    manager.SetWindow(&window);
    manager.SetDocumentView(&view);
    manager.SetMessageRouter(&router);
    view.SetViewSize(240, 320);
  }
  // Hands the page plain pointers to the members of this struct, so the page must exist already
  // and must not outlive them.
  void Attach() {
    page->SetFrameTrees(&frames);
    page->SetInteractiveSide(&side);
    page->SetViewGeometry(&geometry);
    page->SetPageScripts(&scripts);
    page->SetLoadServices(&services);
  }
  // Kept apart from Attach so that a test opts in to the SVG service, and can do so after the page
  // was parsed.
  void AttachSvg() { page->SetSvgService(&svg); }
  BrowserWindow window;
  ClearingView view;
  MessageRouter router;
  // Before the manager, which lets go of its frame as it goes.
  FrameTreesDouble frames;
  NavigationManager manager;
  InteractiveDouble side;
  ViewGeometryDouble geometry;
  ScriptsDouble scripts;
  LoadServicesDouble services;
  SvgDouble svg;
  // Declared last so that it is destroyed first, while the services, the view and the manager it
  // points to are still alive.
  Own<PageDocument> page;
};

class PageServicesFixture : public PagesFixture {
 protected:
  Status InstallMore() override { return g_core.InstallModule(CharsetModule::SLOT, &charsets_); }
  void SetUp() override {
    PagesFixture::SetUp();
    SetUrlReaderHook(&hook_);
    // The maker is a global setting, so the one in force is kept here and put back in TearDown;
    // otherwise later tests would go on making the double's records.
    previous_maker_ = GetDocumentStateMaker();
    SetDocumentStateMaker(&MakeStateRecordDouble);
  }
  void TearDown() override {
    SetDocumentStateMaker(previous_maker_);
    SetUrlReaderHook(nullptr);
    // Runs deferred work a test left behind. The pages a test held as locals are gone by now, and
    // the base fixture is still up.
    RunDue();
    PagesFixture::TearDown();
  }
  // The page of a URL whose whole text is there, parsed to its end.
  // A held page's URL still counts as loading, so its load ends only when
  // the test finishes it.
  void Load(ShownPage* shown, const char* name, const std::u16string& text,
            int32_t frame_id = TOP_FRAME_ID, bool held = false) {
    // The text is complete in the URL before the page is made, so StartLoading can parse it in one
    // call. The ASSERT macros here end only this helper and not the test that called it, so after
    // a failure the test still runs on.
    UrlHandle url = Url(name);
    ASSERT_EQ(AppendGeneratedText(url, GENERATED_RAW, text), STATUS_OK);
    ASSERT_EQ(FinishGeneratedData(url), STATUS_OK);
    if (held) {
      // Set before the page starts, so the load sees a URL that is still loading although all its
      // text is there. The state goes back to loaded once the tree exists.
      ASSERT_EQ(url.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADING), STATUS_OK);
    }
    shown->page = MakeOwn<PageDocument>(&shown->manager, url, 240, 320, frame_id, false);
    ASSERT_TRUE(shown->page);
    shown->Attach();
    // The manager's loading URL has to be the page's own: a page whose manager loads a different
    // URL does not count as complete.
    shown->services.loading = url;
    ASSERT_EQ(shown->page->StartLoading(), Status(3));
    ASSERT_NE(shown->page->GetMarkupDocument(), nullptr);
    if (held) {
      ASSERT_EQ(url.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADED), STATUS_OK);
    }
  }
  // A page that has no data yet.
  void Make(ShownPage* shown, const char* name, int32_t frame_id = TOP_FRAME_ID) {
    // The page never starts loading here, so it has no markup tree, and the services' loading URL
    // stays empty. That is enough for tests of painting, framesets and geometry.
    shown->page = MakeOwn<PageDocument>(&shown->manager, Url(name), 240, 320, frame_id, false);
    ASSERT_TRUE(shown->page);
    shown->Attach();
  }

  CharsetModule charsets_;
  DocumentStateMaker previous_maker_ = nullptr;
  ReaderCharsets hook_;
  std::vector<std::string> log_;
};
