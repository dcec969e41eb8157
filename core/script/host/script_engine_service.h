// The script engine's service object in the core (module slot 23): it
// hears the collect message, turns memory pressure into collections, and
// checks the engine's heap against the configured limit for the document
// memory budget.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/messages/message_listener.h"
#include "core/base/status/status.h"

class DocMemoryBudget;
class MessageRouter;
class PrefGroup;
struct ScriptEngineGlobals;

class ScriptEngineService : public MessageListener {
 public:
  // Below this the heap is never checked.
  static constexpr size_t MINIMUM_CHECKED_BYTES = 307200;
  // The preferences the limit is read from.
  static constexpr int32_t AUTOMATIC_RAM_CACHE = 66;  // network group, a boolean
  static constexpr int32_t ECMASCRIPT_CACHE = 0;      // script group, kilobytes

  ScriptEngineService() noexcept = default;
  ~ScriptEngineService() override;
  ScriptEngineService(const ScriptEngineService&) = delete;
  ScriptEngineService& operator=(const ScriptEngineService&) = delete;

  // Null until the engine starts and after it stops.
  void SetEngine(ScriptEngineGlobals* engine) noexcept { engine_ = engine; }
  ScriptEngineGlobals* Engine() const noexcept { return engine_; }

  // Hears MSG_SCRIPT_COLLECT with first parameter 0 on the router.
  Status Listen(MessageRouter* router);
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;

  // A requested collection runs now; otherwise one runs when due.
  void MemoryEvent(bool requested);
  size_t AllocatedBytes() const noexcept;

  // The heap's limit in bytes, or 0 for no check: the budget's own limit
  // with the automatic cache on, else the script cache preference.
  static size_t MemoryLimit(const PrefGroup* network, const PrefGroup* script, const DocMemoryBudget* budget);
  // Over the larger of the limit and MINIMUM_CHECKED_BYTES: collect now,
  // then the budget frees cached documents by a sixth of the memory they
  // use. Answers true when it collected. A check inside a check does nothing.
  bool CheckMemory(const PrefGroup* network, const PrefGroup* script, DocMemoryBudget* budget);

 private:
  ScriptEngineGlobals* engine_ = nullptr;
  MessageRouter* router_ = nullptr;
  bool checking_ = false;
};
