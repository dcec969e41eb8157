// What the script-load queue asks of the layers above the tree: the script
// threads and their scheduler, the document's script environment, and the
// page and markup documents. Only the operations the queue uses are here; a
// test double is core/doctree/testing/fake_script_runner.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"

class MarkupNode;
class ScriptTaskQueue;

// Why a thread is blocked or unblocked.
inline constexpr int32_t SCRIPT_BLOCK_WRITTEN_TEXT = 2;
inline constexpr int32_t SCRIPT_BLOCK_INSERTED_SCRIPTS = 10;
// Unblock only: an XML document's thread whose element starts its script.
inline constexpr int32_t SCRIPT_UNBLOCK_XML_ELEMENT = 11;

// How a thread ended, as its listeners are told.
inline constexpr int32_t SCRIPT_THREAD_COMPLETED = 1;
inline constexpr int32_t SCRIPT_THREAD_CANCELLED = 2;
inline constexpr int32_t SCRIPT_THREAD_FAILED = 3;

// The thread runs a script the parser met with its run flag.
inline constexpr uint32_t SCRIPT_TASK_FLAG_RUN = 0x80;

// Answers of the script runs: nothing runs (the parse may go on), and the
// thread was queued or runs in turn.
inline constexpr Status SCRIPT_NOTHING_RUNS{2};
inline constexpr Status SCRIPT_QUEUED{3};

// A compiled script, handed on to the thread that runs it.
class ScriptProgram {
 public:
  virtual ~ScriptProgram();
};

// A listener on a thread. The thread takes it out of its list before it
// signals, so a listener may be deleted by its own signal.
class ScriptTaskListener : public ListItem {
 public:
  virtual Status Signal(int32_t code) = 0;
};

class ScriptTask {
 public:
  virtual ~ScriptTask();
  // The scheduler that runs it; null until it was handed to one.
  virtual ScriptTaskQueue* Scheduler() const noexcept = 0;
  // This thread interrupted the other, directly or through a chain of
  // interrupted threads.
  virtual bool InterruptsThread(const ScriptTask* other) const noexcept = 0;
  virtual bool IsBlocked() const noexcept = 0;
  // The reason of the present block; 0 when not blocked.
  virtual int32_t BlockReason() const noexcept = 0;
  virtual void SetTaskFlags(uint32_t flags) noexcept = 0;

  // Listeners are threaded here, not owned.
  ListHead* Listeners() noexcept { return &listeners_; }

 private:
  ListHead listeners_;
};

// Runs threads one at a time; blocking a thread flags it, never waits.
class ScriptTaskQueue {
 public:
  virtual ~ScriptTaskQueue();
  // SCRIPT_QUEUED takes the thread (*task is then null); any other answer
  // leaves it with the caller. The interrupted thread may be null.
  virtual Status AddTask(Own<ScriptTask>* task, ScriptTask* interrupted) = 0;
  virtual Status Block(ScriptTask* task, int32_t reason) = 0;
  virtual Status Unblock(ScriptTask* task, int32_t reason) = 0;
  // The thread ends as cancelled; its listeners are signalled.
  virtual Status Cancel(ScriptTask* task) = 0;
  // A thread runs now, or threads wait to run.
  virtual bool IsRunning() const { return false; }
  virtual bool HasWaitingTasks() const { return false; }
  // Busy beyond its queue (a thread blocked on a load or a timer).
  virtual bool IsBusy() const { return false; }
};

// The document's script environment.
class DomEnv {
 public:
  virtual ~DomEnv();
  // Compiles the text labelled "while loading" with the element's script
  // URL and the kind text; a compile error is reported by the environment
  // and leaves *program null.
  virtual Status Compile(MarkupNode* element, std::u16string_view text, const char* kind,
                         Own<ScriptProgram>* program) = 0;
  // Decodes and verifies a precompiled program loaded for the element; data
  // that does not verify leaves *program null.
  virtual Status LoadProgram(MarkupNode* element, const uint8_t* data, size_t length,
                             Own<ScriptProgram>* program) = 0;
  // The element's engine object joins the runtime's root set (made when
  // missing), and leaves it.
  virtual Status Protect(MarkupNode* element) = 0;
  virtual void Unprotect(MarkupNode* element) noexcept = 0;
  // An execution context and an inline-script thread for the program.
  virtual Status CreateTask(Own<ScriptProgram> program, Own<ScriptTask>* task) = 0;
  virtual ScriptTaskQueue* Scheduler() noexcept = 0;
  // The user-script hook "AfterScript"; SCRIPT_NOTHING_RUNS when no user
  // scripts are active.
  virtual Status AfterScript(MarkupNode* element, ScriptTask* task) = 0;
  // The element's plug-in instance now exists: its script object reaches it.
  virtual Status OnPluginCreated(MarkupNode* element) = 0;
};

// The page and markup documents, as the script-load queue calls them.
class ScriptLoadHost {
 public:
  virtual ~ScriptLoadHost();
  // Null without a script environment.
  virtual DomEnv* ScriptEnvironment() noexcept = 0;
  // Parses the queue's current written text at once (the markup
  // document's synchronous parse of written text).
  virtual Status ParseWrittenTextNow() = 0;
  // Message 128 for the page document's URL, so that the parser runs again.
  virtual void PostContinue() = 0;
  // Message 128 for the URL of the frame's navigation manager.
  virtual void PostNavigationDataArrived() = 0;
  // Event "load" (type 19) at the element, with the thread.
  virtual Status DispatchLoadEvent(MarkupNode* element, ScriptTask* task) = 0;
  // The frame's navigation manager stops loading as the user would.
  virtual void StopLoading() = 0;
  // The top document's frame loader checks whether loading has ended.
  virtual void CheckLoadEnded() = 0;
  // The page document ends its script-opened phase.
  virtual void EndScriptOpenedPhase() = 0;
};
