// The script engine's service object in the core (module slot 23): it
// hears the collect message, turns memory pressure into collections, and
// checks the engine's heap against the configured limit for the document
// memory budget.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/messages/message_listener.h"
#include "core/base/status/status.h"
#include "core/script/host/script_debug.h"

class DocMemoryBudget;
class DomRuntime;
class ScriptEngineHook;
class MessageRouter;
class ScriptContext;
class TextBuffer;
struct ScriptSourceSegment;
struct ScriptEngineGlobals;

// The two preferences of the memory check, read by whoever holds them: the
// boolean "Automatic RAM Cache" (section "User Prefs") and the integer
// "ECMAScript" (section "Cache", kilobytes, 2000 by default).
struct ScriptMemorySettings {
  bool automatic_ram_cache = false;
  int32_t ecmascript_kilobytes = 2000;
};

class ScriptEngineService : public MessageListener {
 public:
  // Below this the heap is never checked.
  static constexpr size_t MINIMUM_CHECKED_BYTES = 307200;

  ScriptEngineService() noexcept = default;
  ~ScriptEngineService() override;
  ScriptEngineService(const ScriptEngineService&) = delete;
  ScriptEngineService& operator=(const ScriptEngineService&) = delete;

  // Null until the engine starts and after it stops.
  void SetEngine(ScriptEngineGlobals* engine) noexcept { engine_ = engine; }
  ScriptEngineGlobals* Engine() const noexcept { return engine_; }

  // Starts the engine when needed, then installs the hook (null removes it).
  Status SetHook(ScriptEngineHook* hook);
  // A host runtime was made or went away: the hook, when there is one, hears it.
  void RuntimeCreated(DomRuntime* runtime);
  void RuntimeDestroyed(DomRuntime* runtime);

  // Hears MSG_SCRIPT_COLLECT with first parameter 0 on the router.
  Status Listen(MessageRouter* router);
  // Leaves the router it listens on.
  void StopListening() noexcept;
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;

  // A requested collection runs now; otherwise one runs when due.
  void MemoryEvent(bool requested);
  size_t AllocatedBytes() const noexcept;

  // The heap's limit in bytes, or 0 for no check: the budget's own limit
  // with the automatic cache on, else the script cache size.
  static size_t MemoryLimit(const ScriptMemorySettings& settings, const DocMemoryBudget* budget) noexcept;
  // Over the larger of the limit and MINIMUM_CHECKED_BYTES: collect now,
  // then the budget frees cached documents by a sixth of the memory they
  // use. Answers true when it collected. A check inside a check does nothing.
  bool CheckMemory(const ScriptMemorySettings& settings, DocMemoryBudget* budget);
  // The VBScript segments as one call of the library's bridge function.
  static Status WrapVbScript(const ScriptSourceSegment* segments, int count, TextBuffer* buffer);

  // The debugger's queries on a context that is not running; the adaptors
  // fill and read the record. Allocation failures give empty answers; the
  // reads of the property query may raise.
  void DebugQuery(ScriptDebugRequest* request);
  bool SupplyResult(ScriptContext* context, const ScriptValue& value);
  // Outermost first; frame counts script frames from the outermost.
  uint32_t GetScopeChain(ScriptContext* context, uint32_t frame, ScriptObjectCell*** objects);
  uint32_t GetBacktrace(ScriptContext* context, uint32_t limit, BacktraceEntry** entries);
  void GetException(ScriptContext* context, ScriptValue* out);
  void GetCellRegister(ScriptContext* context, ScriptValue* out);
  // False with nothing given when the arrays cannot be had; the caller
  // frees them with FreeDebugProperties.
  bool GetProperties(ScriptContext* context, ScriptObjectCell* object, char16_t*** names, ScriptValue** values);
  void DescribeObject(ScriptObjectCell* object, ObjectDescription* out);
  void GetStatistics(ScriptEngineStatistics* out);

 private:
  ScriptDebugBuffers debug_buffers_;
  ScriptEngineGlobals* engine_ = nullptr;
  MessageRouter* router_ = nullptr;
  bool checking_ = false;
};
