// The interpreter's object operations over the engine's object layer, for
// one context: the context's calling runtime is the caller origin of every
// access, and the layer's context fields live here.
#pragma once

#include <cstdint>

#include "core/script/interpreter/script_interpreter.h"
#include "core/script/objects/script_object.h"

// Where the host context's notification goes; without one nothing is told.
class HostNotifier {
 public:
  // Virtual so that an implementation can be destroyed through a HostNotifier pointer.
  virtual ~HostNotifier() = default;
  // -2 is out of memory.
  virtual int Notify(DomRuntime* host, int event) = 0;
};

class EngineObjectModel : public ScriptObjectModel {
 public:
  // Starts with a null runtime. While it is null, ScriptObject::PutIndexed skips its search for
  // inherited index accessors.
  explicit EngineObjectModel(ScriptEngineGlobals& globals) noexcept : access_(globals, nullptr) {}

  // Hands out the live fields, not a copy, so a change made through the reference is seen by later
  // operations of this model.
  ObjectAccess& Access() noexcept { return access_; }
  // The pointer is borrowed: this class does not delete it, so the notifier must outlive its use
  // here or be replaced by null.
  void SetNotifier(HostNotifier* notifier) noexcept { notifier_ = notifier; }

  int GetNamed(ScriptContext& context, ScriptObjectCell* object, ScriptIdentifier* name,
               EngineValue* value) override;
  int GetIndexed(ScriptContext& context, ScriptObjectCell* object, uint32_t index, EngineValue* value) override;
  // ScriptObject's writes do not run a setter themselves. They answer OBJECT_PUT_CALL_SETTER and
  // leave the accessor holder in the access fields' found_accessor.
  int PutNamed(ScriptContext& context, ScriptObjectCell* object, ScriptIdentifier* name, const EngineValue& value,
               EngineValue* accessor) override;
  int PutIndexed(ScriptContext& context, ScriptObjectCell* object, uint32_t index, const EngineValue& value,
                 EngineValue* accessor) override;
  bool HasNamed(ScriptContext& context, ScriptObjectCell* object, ScriptIdentifier* name) override;
  bool HasIndexed(ScriptContext& context, ScriptObjectCell* object, uint32_t index) override;
  int HasNamedWithValue(ScriptContext& context, ScriptObjectCell* object, ScriptIdentifier* name,
                        EngineValue* value, PropertyEntry* own = nullptr) override;
  bool PlainTables() const noexcept override { return true; }
  int OwnAttributes(ScriptContext& context, ScriptObjectCell* object, ScriptIdentifier* name,
                    uint32_t index) override;
  void CountOwn(ScriptContext& context, ScriptObjectCell* object, uint32_t* names, uint32_t* indexes) override;
  // In the object layer a position counts the engine object's own entries first and the host's
  // after them, so adding or deleting a property between calls can shift what a given n means.
  ScriptIdentifier* OwnNameAt(ScriptContext& context, ScriptObjectCell* object, uint32_t n,
                              uint8_t* attributes) override;
  uint32_t OwnIndexAt(ScriptContext& context, ScriptObjectCell* object, uint32_t n, uint8_t* attributes) override;
  void DefineNamed(ScriptContext& context, ScriptObjectCell* object, ScriptIdentifier* name,
                   const EngineValue& value, uint8_t attributes) override;
  bool DeleteNamed(ScriptContext& context, ScriptObjectCell* object, ScriptIdentifier* name) override;
  bool DeleteIndexed(ScriptContext& context, ScriptObjectCell* object, uint32_t index) override;
  ScriptObjectCell* MakeObject(ScriptContext& context, ScriptObjectCell* prototype, uint32_t object_class) override;
  FunctionObjectCell* MakeFunction(ScriptContext& context, CompiledFunctionCell* code, ScriptCell* scope) override;
  bool AllowsEngineProperty(ScriptContext& context, ScriptObjectCell* object, ScriptIdentifier* name) override;
  ScriptObjectCell* HostPropertyFunction(ScriptContext& context, ScriptObjectCell* object, ScriptIdentifier* name,
                                         bool setter) override;
  const char* HostSignature(ScriptObjectCell* function) override;
  int NotifyHost(DomRuntime* host, int event) override;

 private:
  ObjectAccess& Bind(ScriptContext& context) noexcept;

  // Kept as a member because results outlive the call that made them: found_accessor and
  // pending_exception are marked as heap roots from here, so the cells they refer to stay alive
  // until they are replaced.
  ObjectAccess access_;
  // Null until SetNotifier is called.
  HostNotifier* notifier_ = nullptr;
};
