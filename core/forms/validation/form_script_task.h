// The DOM's script task as forms see it: "invalid" handlers may run in one
// later, and a submission waits for its end as a listener. The DOM area
// implements it.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"

class FormScriptTask;

// The event a listener hears when its task has finished.
inline constexpr int32_t SCRIPT_TASK_EVENT_FINISHED = 2;

class FormScriptTaskListener {
 public:
  virtual ~FormScriptTaskListener() = default;
  [[nodiscard]] virtual Status OnScriptTaskEvent(FormScriptTask* task, int32_t event) = 0;
};

class FormScriptTask {
 public:
  virtual ~FormScriptTask() = default;
  // The task keeps the listener, tells it of its events and deletes it
  // after the last; a failure leaves the listener with the caller's Own
  // already gone, deleted.
  [[nodiscard]] virtual Status AddListener(Own<FormScriptTaskListener> listener) = 0;
  // The user input the task answers (the DOM's input flags).
  virtual void SetInputFlags(int32_t flags) = 0;
};
