// EnginePageScripts: a page's script environment over the script engine
// alone. The page's script elements and program text compile and run in a
// runtime of the page's own, one thread at a time on a scheduler that runs
// slices of a fixed budget from posted messages, so a long script never
// holds the core. Errors reach the core's console with the page's address.
//
// The page's objects (document, window, elements) are the DOM's bindings,
// which take over through the maker hook once they exist; until then a
// script sees the built-in library only, no event reaches a handler and no
// element has an engine object to keep. Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/messages/message_listener.h"
#include "core/base/status/status.h"
#include "core/doctree/hooks/script_load_queue_host.h"
#include "core/pages/completion/page_scripts.h"
#include "core/script/compiler/script_compile_entry.h"
#include "core/script/interpreter/script_context.h"

class EnginePageScripts;
class MessageRouter;
class EngineScriptScheduler;
class PageDocument;
struct GlobalObjectCell;

// Thread kinds besides the parser's script elements: program text the host
// hands in, and a thread that only waits for another one.
inline constexpr int32_t SCRIPT_THREAD_PROGRAM_TEXT = 1;
inline constexpr int32_t SCRIPT_THREAD_DEPENDENT = 2;
inline constexpr int32_t SCRIPT_THREAD_SCRIPT_URL = 3;

// Engine budget units a thread runs before the scheduler lets the core go on.
inline constexpr int32_t SCRIPT_SLICE_UNITS = 20000;
// The pause between two slices of one thread.
inline constexpr uint32_t SCRIPT_SLICE_PAUSE_MS = 1;

class EngineScriptTask final : public ScriptTask, public ListItem {
 public:
  ~EngineScriptTask() override;

  ScriptTaskQueue* Scheduler() const noexcept override;
  bool InterruptsThread(const ScriptTask* other) const noexcept override;
  bool IsBlocked() const noexcept override { return block_reason_ != 0 || waits_for_ != nullptr; }
  int32_t BlockReason() const noexcept override { return block_reason_; }
  void SetTaskFlags(uint32_t flags) noexcept override { flags_ |= flags; }

  int32_t Kind() const noexcept { return kind_; }
  uint32_t Flags() const noexcept { return flags_; }
  EngineScriptTask* Interrupted() const noexcept { return interrupted_; }

 private:
  friend class EnginePageScripts;
  friend class EngineScriptScheduler;

  // Ends the wait of a dependent thread when the other thread ends.
  class WaitListener final : public ScriptTaskListener {
   public:
    explicit WaitListener(EngineScriptTask* task) noexcept : task_(task) {}
    Status Signal(int32_t code) override;

   private:
    EngineScriptTask* task_;
  };

  EngineScriptTask(EngineScriptScheduler* made_for, int32_t kind) noexcept
      : made_for_(made_for), kind_(kind), wait_listener_(this) {}

  EngineScriptScheduler* made_for_;
  EngineScriptScheduler* scheduler_ = nullptr;
  int32_t kind_;
  uint32_t flags_ = 0;
  int32_t block_reason_ = 0;
  EngineScriptTask* interrupted_ = nullptr;
  ScriptTask* waits_for_ = nullptr;
  WaitListener wait_listener_;
  Own<ScriptContext> context_;
  Own<ProgramHolder> program_;
  bool cancel_asked_ = false;
};

class EngineScriptScheduler final : public ScriptTaskQueue, public MessageListener {
 public:
  explicit EngineScriptScheduler(EnginePageScripts* owner) noexcept : owner_(owner) {}
  ~EngineScriptScheduler() override;

  // SCRIPT_QUEUED, or Status(2) once closed, Status(-1) for a thread made
  // by another environment, STATUS_NO_MEMORY when nothing could be posted
  // to run it; only SCRIPT_QUEUED takes the thread.
  Status AddTask(Own<ScriptTask>* task, ScriptTask* interrupted) override;
  Status Block(ScriptTask* task, int32_t reason) override;
  Status Unblock(ScriptTask* task, int32_t reason) override;
  Status Cancel(ScriptTask* task) override;
  bool IsRunning() const override { return running_ != nullptr; }
  bool HasWaitingTasks() const override { return !tasks_.IsEmpty(); }
  bool IsBusy() const override;

  // A stopped scheduler keeps its threads and runs none until resumed.
  void Stop() noexcept;
  void Resume();
  // Every thread ends cancelled; with close set none is taken again.
  void CancelAll(bool close);
  void Reopen() noexcept { closed_ = false; }

  EngineScriptTask* Running() const noexcept { return running_; }
  bool Owns(const ScriptTask* task) const noexcept;
  int32_t TaskCount() const noexcept { return tasks_.Count(); }

  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;

 private:
  bool MayRun(const EngineScriptTask* task) const noexcept;
  // STATUS_NO_MEMORY when no slice could be posted for a thread that may run.
  Status PostSlice(uint32_t delay_ms = 0);
  // True when the thread it ran spent its budget and goes on.
  bool RunSlice();
  void End(EngineScriptTask* task, int32_t code);

  EnginePageScripts* owner_;
  ListHead tasks_;
  EngineScriptTask* running_ = nullptr;
  MessageRouter* router_ = nullptr;
  bool slice_posted_ = false;
  bool stopped_ = false;
  bool closed_ = false;
};

class EnginePageScripts final : public PageScripts, public DomEnv {
 public:
  explicit EnginePageScripts(PageDocument* page) noexcept;
  ~EnginePageScripts() override;
  EnginePageScripts(const EnginePageScripts&) = delete;
  EnginePageScripts& operator=(const EnginePageScripts&) = delete;

  // The maker the pages use while no other one is set.
  static Status Make(PageDocument* page, Own<PageScripts>* out);

  PageDocument* Page() const noexcept { return page_; }
  // The runtime's global object; null until made.
  GlobalObjectCell* Global() const noexcept { return runtime_; }
  EngineScriptScheduler* Tasks() noexcept { return &scheduler_; }

  // PageScripts
  Status Construct() override;
  bool IsEnabled() override;
  Status SendEvent(MarkupNode* target, int32_t event_type, ScriptTask* interrupted,
                   bool* handler_ran) override;
  bool HasHandler(MarkupNode*, int32_t) override { return false; }
  MarkupNode* ChangeEventTarget(ScriptTask*) override { return nullptr; }
  void PageRestarts() override;
  void UrlChanged() override {}
  void ShutDown(bool destroy) override;
  void Resume() override { scheduler_.Resume(); }
  DomRuntime* Runtime() override;
  PageDocument* PageOfRuntime(DomRuntime* runtime) override;
  Status EvalText(std::u16string_view text) override;
  ScriptTask* CurrentThread(DomRuntime* runtime, ScriptTask* caller) override;
  ScriptTask* InterruptedThread(ScriptTask* task) override;
  int32_t ThreadKind(ScriptTask* task) override;
  Status AddDependentTask(ScriptTask* task) override;
  DomEnv* Environment() override { return runtime_ ? this : nullptr; }
  Status RunScriptUrl(std::u16string_view text, ScriptTask* interrupted) override;

  // DomEnv
  Status Compile(MarkupNode* element, std::u16string_view text, const char* kind,
                 Own<ScriptProgram>* program) override;
  // Precompiled programs are the DOM's to verify: none is taken here.
  Status LoadProgram(MarkupNode* element, const uint8_t* data, size_t length,
                     Own<ScriptProgram>* program) override;
  Status Protect(MarkupNode*) override { return STATUS_OK; }
  void Unprotect(MarkupNode*) noexcept override {}
  Status CreateTask(Own<ScriptProgram> program, Own<ScriptTask>* task) override;
  // Both the page's and the script-load queue's scheduler.
  ScriptTaskQueue* Scheduler() noexcept override { return runtime_ ? &scheduler_ : nullptr; }
  Status AfterScript(MarkupNode*, ScriptTask*) override { return SCRIPT_NOTHING_RUNS; }
  Status OnPluginCreated(MarkupNode*) override { return STATUS_OK; }

  // The error text goes to the core's console as a script message of the
  // page, with its address (no user part) and window.
  void ReportError(std::u16string_view text);
  MessageRouter* Router() const;

 private:
  Status CompileText(std::u16string_view text, std::u16string_view kind, Own<ProgramHolder>* out);
  // Compiles the text into a thread of the kind and queues it.
  Status QueueText(std::u16string_view text, std::u16string_view kind, int32_t thread_kind,
                   ScriptTask* interrupted);
  Status MakeTask(Own<ProgramHolder> program, int32_t kind, Own<EngineScriptTask>* out);
  void Close() noexcept;

  PageDocument* page_;
  GlobalObjectCell* runtime_ = nullptr;
  EngineScriptScheduler scheduler_;
  // Every environment, so a runtime names its page.
  EnginePageScripts* next_made_ = nullptr;
  EnginePageScripts* previous_made_ = nullptr;
  bool allowed_when_made_ = false;
};
