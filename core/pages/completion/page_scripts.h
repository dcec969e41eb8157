// PageScripts: the page's script environment as its load completion and
// saved-state restore use it: events sent to the document or an element,
// the scheduler that runs the page's script threads, and the notices of a
// page that restarts or changes its URL. The page's script environment
// implements it; without one no script runs and events reach no handler.
// Not owned by the page. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class MarkupNode;
class ScriptTask;
class ScriptTaskQueue;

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
};
