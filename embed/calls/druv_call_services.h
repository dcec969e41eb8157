// What the interface's own call bodies for the global history and the
// backlight reach of the core and the port until their owners are built:
// interfaces that app/ fills and tests replace. None installed means the
// service is absent.
//
// Threads: called only where implementations run.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"

// Where completions of a typed address go, one at a time.
class DruvCompletionSink {
 public:
  virtual ~DruvCompletionSink() = default;
  // STATUS_NO_MEMORY stops the completion.
  [[nodiscard]] virtual Status Add(const uni_char* address, const uni_char* title) = 0;
};

// The core's list of visited pages.
class DruvGlobalHistorySource {
 public:
  virtual ~DruvGlobalHistorySource() = default;

  // The entries whose address completes the text, best first, at most max,
  // by mode: 0 plain, 2 ranked. STATUS_OK, STATUS_NO_MEMORY, or STATUS_ERROR
  // (also for another mode).
  [[nodiscard]] virtual Status Complete(const uni_char* /*text*/, int32_t /*mode*/, int32_t /*max*/,
                                        DruvCompletionSink* /*sink*/) {
    return STATUS_ERROR;
  }

  virtual int32_t EntryCount() = 0;
  // Tells the history's listener before and after.
  virtual void RemoveAll() = 0;
  // With false: the history's save timer starts when it has unsaved changes.
  virtual void Save(bool now) = 0;
  // False when no entry is at the index. The texts are set on true;
  // STATUS_NO_MEMORY in *status when one could not be read.
  virtual bool EntryAt(int32_t index, UniString* url, UniString* title, intptr_t* visit_time,
                       intptr_t* age, Status* status) = 0;
};

// The power manager's backlight requirement.
class DruvBacklight {
 public:
  virtual ~DruvBacklight() = default;
  // One more user; the first requests the backlight device at the state.
  virtual void AddUser(int32_t power_state) = 0;
  // With all: every user at once.
  virtual void Release(bool all) = 0;
  // Loading made progress: the device's idle timer starts again.
  virtual void ResetIdleTimer() = 0;
};

// The device's DRM store for local files.
class DruvLocalDrmStore {
 public:
  virtual ~DruvLocalDrmStore() = default;
  // force: open the stored file (once the user agrees) even when the store
  // would not. False when storing failed.
  virtual bool Store(std::u16string_view file, std::string_view mime_type, bool force) = 0;
};

// The free room of the device's stores.
class DruvStoreSpace {
 public:
  virtual ~DruvStoreSpace() = default;
  // Bytes still free on the store the path lies on; negative when unknown.
  virtual int64_t FreeBytes(std::u16string_view path) = 0;
};

// Every completion list the host still holds goes (the globals' end).
void DruvFreeHeldCompletions();

// Not owned; null removes.
void DruvSetGlobalHistorySource(DruvGlobalHistorySource* source);
DruvGlobalHistorySource* DruvGlobalHistory();
void DruvSetBacklight(DruvBacklight* backlight);
DruvBacklight* DruvBacklightService();
void DruvSetLocalDrmStore(DruvLocalDrmStore* store);
DruvLocalDrmStore* DruvLocalDrmStoreService();
// Without one, a store is taken to have room.
void DruvSetStoreSpace(DruvStoreSpace* space);
DruvStoreSpace* DruvStoreSpaceService();
