// PageScripts: the page's script environment as its load completion and
// saved-state restore use it: events sent to the document or an element,
// the scheduler that runs the page's script threads, and the notices of a
// page that restarts or changes its URL. The page's script environment
// implements it; without one no script runs and events reach no handler.
// Not owned by the page. Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"

class DomEnv;
class DomRuntime;
class MarkupNode;
class PageDocument;
class ScriptTask;
class ScriptTaskQueue;

// The thread kind of a script element the parser runs.
inline constexpr int32_t SCRIPT_THREAD_INLINE = 5;

// Event types the page sends.
inline constexpr int32_t PAGE_EVENT_LOAD = 19;
inline constexpr int32_t PAGE_EVENT_CHANGE = 24;

class PageScripts {
 public:
  virtual ~PageScripts();
  // The environment is made when missing: STATUS_NO_MEMORY.
  virtual Status Construct() = 0;
  virtual bool IsEnabled() = 0;
  virtual ScriptTaskQueue* Scheduler() = 0;
  // Sends the event to the element (null: the document) inside the thread
  // (null: a thread of its own); *handler_ran tells whether a handler ran
  // or was started and runs later.
  virtual Status SendEvent(MarkupNode* target, int32_t event_type, ScriptTask* interrupted,
                           bool* handler_ran) = 0;
  virtual bool HasHandler(MarkupNode* target, int32_t event_type) = 0;
  // The control whose "change" event the outermost thread the task
  // interrupted runs for, or null.
  virtual MarkupNode* ChangeEventTarget(ScriptTask* task) = 0;
  virtual void PageRestarts() = 0;
  virtual void UrlChanged() = 0;
  // Destroy ends the environment, else only its scheduler stops.
  virtual void ShutDown(bool destroy) = 0;
  virtual void Resume() = 0;

  // The environment's runtime, null until it is made: the identity its
  // scripts carry when they ask another page for something.
  virtual DomRuntime* Runtime() = 0;
  // The page whose environment the runtime is; null when none.
  virtual PageDocument* PageOfRuntime(DomRuntime* runtime) = 0;
  // The program text runs later, in a thread of its own without scope
  // objects; STATUS_NOT_SUPPORTED when the environment has no async port.
  virtual Status EvalText(std::u16string_view text) = 0;
  // The thread of this environment's scheduler in which a caller of the
  // runtime runs, given the caller's own thread; null when none.
  virtual ScriptTask* CurrentThread(DomRuntime* runtime, ScriptTask* caller) = 0;
  // The thread the task interrupted, and the task's thread kind.
  virtual ScriptTask* InterruptedThread(ScriptTask* task) = 0;
  virtual int32_t ThreadKind(ScriptTask* task) = 0;
  // A thread that waits for the task joins this environment's scheduler,
  // interrupting none: the scheduler's answer, STATUS_NO_MEMORY when the
  // thread cannot be made.
  virtual Status AddDependentTask(ScriptTask* task) = 0;
  // What the page's script-load queue compiles and runs its script
  // elements with; null while the environment has none.
  virtual DomEnv* Environment() { return nullptr; }
  // The program text of a javascript: URL runs later in a thread of its
  // own, before the thread it interrupts (null: none) goes on; an
  // environment without such threads answers STATUS_NOT_SUPPORTED.
  virtual Status RunScriptUrl(std::u16string_view, ScriptTask*) { return STATUS_NOT_SUPPORTED; }
  // The class and type of the event the running thread handles; false
  // when it handles none, as in an environment whose threads run no
  // event handlers.
  virtual bool RunningEvent(int32_t* /*event_class*/, int32_t* /*type*/) { return false; }
};
