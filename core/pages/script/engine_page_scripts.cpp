/*
 * Compiles a page's script text into threads and runs them in slices driven by posted messages.
 * Text passes through CompileText into a program holder, MakeTask gives the program a context over
 * the page's global object, and AddTask links the thread into the scheduler's list. From there
 * PostSlice posts a message, HandleMessage answers it with RunSlice, and End unlinks the finished
 * thread, signals its listeners and destroys it. Construct must have made the runtime before text
 * compiles or a program gets a thread, and Close cancels threads before it lets the runtime go.
 * The flags for a posted slice, a running thread and a stop decide together whether another
 * message is posted.
 */
#include "core/pages/script/engine_page_scripts.h"

#include <string>

#include "core/base/console/console_entry.h"
#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/status/raise.h"
#include "core/pages/document/page_document.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/script/page_script_environment.h"
#include "core/pages/windows/browser_window.h"
#include "core/script/compiler/script_compile_entry.h"
#include "core/script/compiler/script_lexer.h"
#include "core/script/host/script_engine.h"
#include "core/script/host/script_runtime.h"
#include "core/script/interpreter/script_context.h"
#include "core/script/interpreter/script_errors.h"
#include "core/script/script_engine_globals.h"
#include "core/url/resource/url_attributes.h"

namespace {

// A compiled script element, kept reachable until its thread takes it.
class EngineProgram final : public ScriptProgram {
 public:
  explicit EngineProgram(Own<ProgramHolder> holder) noexcept : holder(std::move(holder)) {}
  Own<ProgramHolder> holder;
};

// Head of a doubly linked list through next_made_ and previous_made_ that owns nothing:
// constructors put themselves in front and destructors take themselves out. PageOfRuntime searches
// it.
EnginePageScripts* g_first_made = nullptr;

}  // namespace

// Threads.

EngineScriptTask::~EngineScriptTask() = default;

ScriptTaskQueue* EngineScriptTask::Scheduler() const noexcept { return scheduler_; }

bool EngineScriptTask::InterruptsThread(const ScriptTask* other) const noexcept {
  // The whole chain counts, not just the direct link: if C interrupted B and B interrupted A, C
  // also interrupts A, so A waits for both.
  for (const EngineScriptTask* t = interrupted_; t; t = t->interrupted_)
    if (t == other) return true;
  return false;
}

Status EngineScriptTask::WaitListener::Signal(int32_t) {
  // Clearing this lifts the block that AddDependentTask set. The thread has no context, so once it
  // is picked for a slice RunSlice ends it as completed, which in turn signals whoever waits for
  // it.
  task_->waits_for_ = nullptr;
  if (task_->scheduler_) task_->scheduler_->Resume();
  return STATUS_OK;
}

// The scheduler.

EngineScriptScheduler::~EngineScriptScheduler() {
  CancelAll(true);
  if (router_) {
    router_->CancelPending(MSG_SCHEDULER_SLICE, reinterpret_cast<MessageParam>(this), 0);
    router_->UnsubscribeListener(this);
  }
}

// Compares addresses only and does not read through the pointer given, so the public calls can use
// it as their check before they cast to EngineScriptTask.
bool EngineScriptScheduler::Owns(const ScriptTask* task) const noexcept {
  for (ListItem* item = tasks_.First(); item; item = item->Next())
    if (static_cast<EngineScriptTask*>(item) == task) return true;
  return false;
}

// Only blocked threads make the scheduler busy; one that is running or ready to run does not
// count.
bool EngineScriptScheduler::IsBusy() const {
  for (ListItem* item = tasks_.First(); item; item = item->Next())
    if (static_cast<EngineScriptTask*>(item)->IsBlocked()) return true;
  return false;
}

Status EngineScriptScheduler::AddTask(Own<ScriptTask>* task, ScriptTask* interrupted) {
  if (!task || !*task) return STATUS_ERROR;
  auto* added = static_cast<EngineScriptTask*>(task->get());
  // Only threads this environment made run here.
  if (added->made_for_ != this) return Status(-1);
  if (closed_) return Status(2);
  // From here the list holds the thread by a raw pointer. Ownership comes back either in the
  // failure path below or in End.
  task->release();
  added->scheduler_ = this;
  // An interrupted thread of another scheduler, or one that has already ended, is ignored and the
  // new thread simply queues at the end. With A and B queued, a thread C that interrupts B gives
  // the order A, C, B.
  if (interrupted && Owns(interrupted)) {
    added->interrupted_ = static_cast<EngineScriptTask*>(interrupted);
    // It runs before the thread it interrupts goes on.
    added->InsertBefore(added->interrupted_);
  } else {
    added->AppendTo(&tasks_);
  }
  // A thread nothing would run is given back.
  if (PostSlice().IsError()) {
    // The links are undone before the caller gets the thread back, since it may destroy it at once
    // and the list must not keep a pointer to it.
    added->Unlink();
    added->scheduler_ = nullptr;
    added->interrupted_ = nullptr;
    task->reset(added);
    return STATUS_NO_MEMORY;
  }
  return SCRIPT_QUEUED;
}

Status EngineScriptScheduler::Block(ScriptTask* task, int32_t reason) {
  if (!Owns(task) || reason == 0) return STATUS_ERROR;
  // One reason is held at a time, so a second call replaces the first: after 5 and then 7,
  // unblocking 5 changes nothing and unblocking 7 frees the thread. Zero is refused above because
  // it means not blocked. A running thread finishes its slice first.
  static_cast<EngineScriptTask*>(task)->block_reason_ = reason;
  return STATUS_OK;
}

Status EngineScriptScheduler::Unblock(ScriptTask* task, int32_t reason) {
  if (!Owns(task)) return STATUS_ERROR;
  auto* t = static_cast<EngineScriptTask*>(task);
  // The XML element reason clears whatever reason is held. A wait for another thread is kept in
  // waits_for_ and is not lifted here.
  if (t->block_reason_ == reason || reason == SCRIPT_UNBLOCK_XML_ELEMENT) t->block_reason_ = 0;
  (void)PostSlice();
  return STATUS_OK;
}

Status EngineScriptScheduler::Cancel(ScriptTask* task) {
  if (!Owns(task)) return STATUS_ERROR;
  auto* t = static_cast<EngineScriptTask*>(task);
  // A running thread cannot go under its own run: it ends once the run
  // comes back.
  if (t == running_) {
    t->cancel_asked_ = true;
    return STATUS_OK;
  }
  End(t, SCRIPT_THREAD_CANCELLED);
  return STATUS_OK;
}

void EngineScriptScheduler::Stop() noexcept {
  stopped_ = true;
  if (router_) {
    router_->CancelPending(MSG_SCHEDULER_SLICE, reinterpret_cast<MessageParam>(this), 0);
    router_->UnsubscribeListener(this);
    router_ = nullptr;
  }
  // The posted message was cancelled with the subscription, so the flag must go too; left set, it
  // would make PostSlice after Resume believe a slice is still on its way.
  slice_posted_ = false;
}

void EngineScriptScheduler::Resume() {
  stopped_ = false;
  (void)PostSlice();
}

void EngineScriptScheduler::CancelAll(bool close) {
  // Set before the first thread ends, because End signals listeners and one of them could try to
  // add a thread; AddTask then answers Status(2).
  if (close) closed_ = true;
  for (ListItem* item = tasks_.First(); item;) {
    auto* t = static_cast<EngineScriptTask*>(item);
    item = item->Next();
    if (t == running_) {
      t->cancel_asked_ = true;
      continue;
    }
    End(t, SCRIPT_THREAD_CANCELLED);
    // A listener may have ended others meanwhile.
    item = tasks_.First();
    while (item && static_cast<EngineScriptTask*>(item) == running_) item = item->Next();
  }
}

bool EngineScriptScheduler::MayRun(const EngineScriptTask* task) const noexcept {
  if (task->IsBlocked()) return false;
  // A thread waits while one that interrupted it is alive.
  for (ListItem* item = tasks_.First(); item; item = item->Next())
    if (static_cast<EngineScriptTask*>(item)->InterruptsThread(task)) return false;
  return true;
}

Status EngineScriptScheduler::PostSlice(uint32_t delay_ms) {
  // At most one slice is pending, and none is posted from inside a run: HandleMessage posts the
  // next one when the run returns. These cases are success, so a thread added to a stopped or
  // running scheduler is still queued. A slice already posted keeps its own delay.
  if (slice_posted_ || stopped_ || running_) return STATUS_OK;
  bool runnable = false;
  for (ListItem* item = tasks_.First(); item && !runnable; item = item->Next())
    runnable = MayRun(static_cast<EngineScriptTask*>(item));
  if (!runnable) return STATUS_OK;
  MessageRouter* router = owner_->Router();
  if (!router) return STATUS_ERROR;
  const MessageParam self = reinterpret_cast<MessageParam>(this);
  // The page may answer with another router than last time. The old subscription and its pending
  // slice are dropped first, and router_ is set only once subscribing worked, so it names a router
  // this object listens to.
  if (router_ != router) {
    if (router_) {
      router_->CancelPending(MSG_SCHEDULER_SLICE, self, 0);
      router_->UnsubscribeListener(this);
      router_ = nullptr;
    }
    RETURN_IF_ERROR(router->Subscribe(this, MSG_SCHEDULER_SLICE, self));
    router_ = router;
  }
  // The scheduler's own address is the first parameter, which lets HandleMessage and CancelPending
  // tell its slices from those of other pages.
  slice_posted_ = router_->Post(MSG_SCHEDULER_SLICE, self, 0, delay_ms) == 1;
  return slice_posted_ ? STATUS_OK : STATUS_NO_MEMORY;
}

void EngineScriptScheduler::HandleMessage(MessageId id, MessageParam first, MessageParam) {
  if (id != MSG_SCHEDULER_SLICE || first != reinterpret_cast<MessageParam>(this)) return;
  // Cleared before the run, since this message is now used up; otherwise PostSlice would return
  // early and the remaining threads would never get a slice.
  slice_posted_ = false;
  // A thread that spent its budget goes on a moment later, so the host's
  // input and painting come between its slices.
  (void)PostSlice(RunSlice() ? SCRIPT_SLICE_PAUSE_MS : 0);
}

bool EngineScriptScheduler::RunSlice() {
  if (stopped_ || running_) return false;
  EngineScriptTask* task = nullptr;
  // The first thread in list order that may run is taken each time, so threads do not share time
  // in turns: with A and B both ready, B starts only when A has ended, is blocked or is
  // interrupted.
  for (ListItem* item = tasks_.First(); item && !task; item = item->Next()) {
    auto* t = static_cast<EngineScriptTask*>(item);
    if (MayRun(t)) task = t;
  }
  if (!task) return false;
  if (!task->context_) {
    // A waiting thread whose wait is over has nothing left to run.
    End(task, SCRIPT_THREAD_COMPLETED);
    return false;
  }
  running_ = task;
  int32_t budget = SCRIPT_SLICE_UNITS;
  const int answer = task->context_->Run(&budget, false, true);
  // Must be cleared before End is called below, because PostSlice posts nothing while a thread is
  // marked as running.
  running_ = nullptr;
  // Looked at before the answer, so a thread cancelled during its own run ends as cancelled even
  // if it finished or threw, and its exception is not reported.
  if (task->cancel_asked_) {
    End(task, SCRIPT_THREAD_CANCELLED);
    return false;
  }
  switch (answer) {
    // Both keep the thread in the list. If it was blocked during the run, MayRun passes it over at
    // the next PostSlice, and Unblock asks for a slice again later.
    case ROUND_CONTINUE:
    case ROUND_SUSPENDED:
      return true;
    case ROUND_FINISHED:
    case ROUND_UNDEFINED:
      End(task, SCRIPT_THREAD_COMPLETED);
      return false;
    case ROUND_EXCEPTION: {
      std::u16string text;
      ScriptContext* context = task->context_.get();
      // The text is read from the context's stack, so it must be built before End destroys the
      // context. Building it can itself fail, in which case the fixed text is reported instead.
      const Status described = RecoveryFrame::Run(
          [&] { text = ScriptErrors::UncaughtText(*context, *context->stack_top); });
      owner_->ReportError(described.IsOk() ? std::u16string_view(text)
                                           : std::u16string_view(u"Uncaught exception"));
      End(task, SCRIPT_THREAD_FAILED);
      return false;
    }
    case ROUND_NO_MEMORY:
      owner_->ReportError(u"Out of memory; script terminated");
      End(task, SCRIPT_THREAD_FAILED);
      return false;
    default:
      End(task, SCRIPT_THREAD_FAILED);
      return false;
  }
}

void EngineScriptScheduler::End(EngineScriptTask* task, int32_t code) {
  // Threads it interrupted are now interrupted by what it interrupted.
  for (ListItem* item = tasks_.First(); item; item = item->Next()) {
    // If C interrupted B and B interrupted A, the end of B leaves C interrupting A, so A goes on
    // waiting for C and no link points at the destroyed thread.
    auto* t = static_cast<EngineScriptTask*>(item);
    if (t->interrupted_ == task) t->interrupted_ = task->interrupted_;
  }
  task->Unlink();
  // Takes over the ownership AddTask released. The thread is already out of the list but stays
  // alive until every listener has been signalled.
  Own<EngineScriptTask> ended(task);
  // Each listener leaves the list before it hears, so it may go meanwhile.
  while (ListItem* first = ended->Listeners()->First()) {
    first->Unlink();
    (void)static_cast<ScriptTaskListener*>(first)->Signal(code);
  }
  ended.reset();
  (void)PostSlice();
}

// The environment.

EnginePageScripts::EnginePageScripts(PageDocument* page) noexcept : page_(page), scheduler_(this) {
  next_made_ = g_first_made;
  if (g_first_made) g_first_made->previous_made_ = this;
  g_first_made = this;
}

EnginePageScripts::~EnginePageScripts() {
  Close();
  if (previous_made_) previous_made_->next_made_ = next_made_;
  if (next_made_) next_made_->previous_made_ = previous_made_;
  if (g_first_made == this) g_first_made = next_made_;
}

Status EnginePageScripts::Make(PageDocument* page, Own<PageScripts>* out) {
  Own<EnginePageScripts> made = MakeOwn<EnginePageScripts>(page);
  if (!made) return STATUS_NO_MEMORY;
  *out = std::move(made);
  return STATUS_OK;
}

MessageRouter* EnginePageScripts::Router() const {
  return page_ ? page_->GetMessageRouter() : nullptr;
}

Status EnginePageScripts::Construct() {
  if (runtime_) return STATUS_OK;
  bool allowed = false;
  RETURN_IF_ERROR(PageScriptingAllowed(page_, &allowed));
  if (!allowed) return Status(-1);
  allowed_when_made_ = true;
  const Status started = ScriptEngine::Start();
  if (started.IsError()) return started == STATUS_NO_MEMORY ? started : Status(-1);
  ScriptEngineGlobals* globals = ScriptEngine::Globals();
  if (!globals) return Status(-1);
  GlobalObjectCell* runtime = ScriptRuntime::Create(*globals, "Window");
  if (!runtime) return STATUS_NO_MEMORY;
  // Only a protected object is stored in runtime_, so Close can unprotect whatever it finds there
  // without asking further.
  if (ScriptRuntime::Protect(globals->heap, runtime) != 1) return STATUS_NO_MEMORY;
  runtime_ = runtime;
  // An environment made again after it was destroyed takes threads again.
  scheduler_.Reopen();
  return STATUS_OK;
}

// Threads go first because their contexts were created over the global object that is unprotected
// next. Clearing runtime_ makes a second call harmless, and the destructor relies on that after
// ShutDown(true).
void EnginePageScripts::Close() noexcept {
  scheduler_.CancelAll(true);
  if (!runtime_) return;
  if (ScriptEngineGlobals* globals = ScriptEngine::Globals())
    ScriptRuntime::Unprotect(globals->heap, runtime_);
  runtime_ = nullptr;
}

bool EnginePageScripts::IsEnabled() {
  if (!runtime_ || !page_ || !WindowAllowsScripts(page_->GetWindow())) return false;
  bool allowed = false;
  // Without memory to read the preferences the answer found when the
  // environment was made stands.
  if (PageScriptingAllowed(page_, &allowed).IsError()) return allowed_when_made_;
  return allowed;
}

// Handlers are registered through the DOM's bindings alone: without them
// no event has one.
Status EnginePageScripts::SendEvent(MarkupNode*, int32_t, ScriptTask*, bool* handler_ran) {
  *handler_ran = false;
  return STATUS_OK;
}

// The threads of the page's old content do not run into its new one.
void EnginePageScripts::PageRestarts() { scheduler_.CancelAll(false); }

// Destroying ends the threads and gives up the runtime, so Construct is needed before scripts run
// again. Without it the runtime and the queued threads stay, and Resume lets them go on.
void EnginePageScripts::ShutDown(bool destroy) {
  if (destroy)
    Close();
  else
    scheduler_.Stop();
}

// The runtime's global object is the identity the page's scripts carry.
DomRuntime* EnginePageScripts::Runtime() { return reinterpret_cast<DomRuntime*>(runtime_); }

PageDocument* EnginePageScripts::PageOfRuntime(DomRuntime* runtime) {
  if (!runtime) return nullptr;
  for (EnginePageScripts* s = g_first_made; s; s = s->next_made_)
    if (s->Runtime() == runtime) return s->page_;
  return nullptr;
}

ScriptTask* EnginePageScripts::CurrentThread(DomRuntime* runtime, ScriptTask* caller) {
  if (!runtime || runtime != Runtime()) return nullptr;
  // A caller that belongs to this page wins over the running thread. Without one the answer is
  // null between slices, when nothing runs.
  if (caller && scheduler_.Owns(caller)) return caller;
  return scheduler_.Running();
}

ScriptTask* EnginePageScripts::InterruptedThread(ScriptTask* task) {
  return task && scheduler_.Owns(task) ? static_cast<EngineScriptTask*>(task)->Interrupted()
                                       : nullptr;
}

int32_t EnginePageScripts::ThreadKind(ScriptTask* task) {
  return task && scheduler_.Owns(task) ? static_cast<EngineScriptTask*>(task)->Kind() : 0;
}

Status EnginePageScripts::AddDependentTask(ScriptTask* task) {
  if (!task) return STATUS_ERROR;
  Own<EngineScriptTask> waiting(new (std::nothrow)
                                    EngineScriptTask(&scheduler_, SCRIPT_THREAD_DEPENDENT));
  if (!waiting) return STATUS_NO_MEMORY;
  // Both the wait and the listener are in place before AddTask, which looks for runnable threads
  // at once and would otherwise schedule this one to end immediately. The awaited thread need not
  // belong to this scheduler.
  waiting->waits_for_ = task;
  waiting->wait_listener_.AppendTo(task->Listeners());
  Own<ScriptTask> handed = std::move(waiting);
  const Status added = scheduler_.AddTask(&handed, nullptr);
  return added == SCRIPT_QUEUED ? STATUS_OK : added;
}

Status EnginePageScripts::CompileText(std::u16string_view text, std::u16string_view kind,
                                      Own<ProgramHolder>* out) {
  out->reset();
  ScriptEngineGlobals* globals = ScriptEngine::Globals();
  if (!runtime_ || !globals) return STATUS_ERROR;
  // Keeps the length within the 32 bits of the segment below: 2147483647 units pass, one more is
  // refused.
  if (text.size() > UINT32_MAX / 2) return STATUS_OUT_OF_RANGE;
  UniString address;
  if (page_) RETURN_IF_ERROR(page_->GetUrl().CopyUniStringAttribute(URL_USTR_NAME, &address));
  const ScriptSourceSegment piece{reinterpret_cast<const uni_char*>(text.data()),
                                  static_cast<uint32_t>(text.size())};
  // Zeroed so that the test of its first unit below tells whether the compiler wrote a message.
  // The buffer, the piece and the address are only pointed to by the source and must outlive the
  // compile.
  char16_t error[128] = {};
  CompileSource source;
  source.globals = globals;
  source.pieces = &piece;
  source.piece_count = 1;
  source.error_buffer = error;
  source.error_capacity = 128;
  source.address = address.CStr() ? std::u16string_view(address.CStr()) : std::u16string_view();
  source.kind = kind;
  source.result_holder = out;
  source.host = Runtime();
  CompileRequest request;
  CompiledFunctionCell* code = nullptr;
  const Status compiled = RecoveryFrame::Run([&] { code = CompileProgram(source, &request); });
  if (compiled == STATUS_NO_MEMORY) {
    out->reset();
    return STATUS_NO_MEMORY;
  }
  // A script that does not compile is reported and still answers STATUS_OK with an empty holder.
  // Callers must test the holder, not just the status; an error status means the compile could not
  // be carried out.
  if (!code || !*out) {
    out->reset();
    ReportError(error[0] ? std::u16string_view(error) : std::u16string_view(u"Syntax error"));
  }
  return STATUS_OK;
}

Status EnginePageScripts::Compile(MarkupNode*, std::u16string_view text, const char* kind,
                                  Own<ScriptProgram>* program) {
  program->reset();
  std::u16string kind_text;
  for (const char* c = kind ? kind : ""; *c; ++c) kind_text.push_back(static_cast<char16_t>(*c));
  Own<ProgramHolder> holder;
  RETURN_IF_ERROR(CompileText(text, kind_text, &holder));
  if (!holder) return STATUS_OK;
  Own<EngineProgram> made = MakeOwn<EngineProgram>(std::move(holder));
  if (!made) return STATUS_NO_MEMORY;
  *program = std::move(made);
  return STATUS_OK;
}

Status EnginePageScripts::LoadProgram(MarkupNode*, const uint8_t*, size_t,
                                      Own<ScriptProgram>* program) {
  // No program with STATUS_OK is the same answer Compile gives for text that does not compile.
  program->reset();
  return STATUS_OK;
}

Status EnginePageScripts::MakeTask(Own<ProgramHolder> program, int32_t kind,
                                   Own<EngineScriptTask>* out) {
  ScriptEngineGlobals* globals = ScriptEngine::Globals();
  ScriptObjectModel* objects = ScriptEngine::Objects();
  if (!runtime_ || !globals || !objects || !program) return STATUS_ERROR;
  Own<EngineScriptTask> task(new (std::nothrow) EngineScriptTask(&scheduler_, kind));
  if (!task) return STATUS_NO_MEMORY;
  // The context is created and prepared before the program moves into the thread. On a failure on
  // the way, the half-made thread and the program are both destroyed here and the caller gets
  // neither.
  task->context_ = ScriptRuntime::CreateContext(*globals, *objects, runtime_, runtime_, Runtime());
  if (!task->context_) return STATUS_NO_MEMORY;
  ScriptContext* context = task->context_.get();
  CompiledFunctionCell* code = program->Program();
  RETURN_IF_ERROR(RecoveryFrame::Run([&] { context->PrepareProgram(code, nullptr, 0); }));
  task->program_ = std::move(program);
  *out = std::move(task);
  return STATUS_OK;
}

Status EnginePageScripts::CreateTask(Own<ScriptProgram> program, Own<ScriptTask>* task) {
  task->reset();
  if (!program) return STATUS_ERROR;
  // The cast is unchecked, so the program must come from Compile. Its holder is moved out, which
  // means a program makes one thread only. The thread is not queued yet; the caller passes it to
  // AddTask of this page's scheduler.
  auto* ours = static_cast<EngineProgram*>(program.get());
  Own<EngineScriptTask> made;
  RETURN_IF_ERROR(MakeTask(std::move(ours->holder), SCRIPT_THREAD_INLINE, &made));
  *task = std::move(made);
  return STATUS_OK;
}

Status EnginePageScripts::QueueText(std::u16string_view text, std::u16string_view kind,
                                    int32_t thread_kind, ScriptTask* interrupted) {
  if (!runtime_) return STATUS_NOT_SUPPORTED;
  Own<ProgramHolder> holder;
  RETURN_IF_ERROR(CompileText(text, kind, &holder));
  // A compile error was reported; nothing runs.
  if (!holder) return STATUS_OK;
  Own<EngineScriptTask> made;
  RETURN_IF_ERROR(MakeTask(std::move(holder), thread_kind, &made));
  Own<ScriptTask> handed = std::move(made);
  const Status added = scheduler_.AddTask(&handed, interrupted);
  if (added == SCRIPT_QUEUED) return STATUS_OK;
  // Other refusals, such as Status(2) from a closed scheduler, become Status(-1). The refused
  // thread is still held by the local owner and is destroyed on return.
  return added == STATUS_NO_MEMORY ? added : Status(-1);
}

Status EnginePageScripts::EvalText(std::u16string_view text) {
  return QueueText(text, u"eval", SCRIPT_THREAD_PROGRAM_TEXT, nullptr);
}

Status EnginePageScripts::RunScriptUrl(std::u16string_view text, ScriptTask* interrupted) {
  return QueueText(text, u"javascript", SCRIPT_THREAD_SCRIPT_URL, interrupted);
}

void EnginePageScripts::ReportError(std::u16string_view text) {
  MessageConsole* console = GetCoreConsole();
  if (!console) return;
  ConsoleEntry entry;
  entry.source = CONSOLE_SOURCE_SCRIPT;
  entry.severity = CONSOLE_SEVERITY_ERROR;
  if (page_) {
    NavigationManager* manager = page_->GetNavigationManager();
    if (manager && manager->GetWindow()) entry.window_id = manager->GetWindow()->GetId();
    // Without memory for the address the whole message is dropped. An environment without a page
    // skips this block and reports with neither window nor address.
    if (page_->GetUrl().BuildConsoleName(false, &entry.url).IsError()) return;
  }
  if (entry.message
          .Set(reinterpret_cast<const uni_char*>(text.data()), static_cast<int>(text.size()))
          .IsError())
    return;
  (void)RecoveryFrame::Run([&] { (void)console->AddMessage(entry); });
}
