// The host side of an engine object: every object that scripts see but the
// engine does not implement itself. The engine asks it first whenever it
// reads, writes, deletes, enumerates, calls, constructs or marks through
// the paired engine object; each method answers a result code.
#pragma once

#include <cstdint>

class DomRuntime;
class ScriptHeap;
struct ScriptObjectCell;

// The value record of the host methods.
struct ScriptValue {
  enum Type : int32_t { UNDEFINED = 0, NULL_VALUE = 1, BOOLEAN = 2, NUMBER = 3, STRING = 4, OBJECT = 5 };
  union {
    uint32_t boolean;
    double number;
    const char16_t* string;  // terminated; borrowed unless owned says so
    ScriptObjectCell* object;
  };
  Type type = UNDEFINED;
  uint32_t owned = 0;  // 1 when the record owns its string

  ScriptValue() noexcept : number(0) {}
};

enum HostGetResult : int32_t {
  GET_ABSENT = 0,
  GET_FOUND = 1,
  GET_SUSPEND = 2,
  GET_REFUSED = 3,
  GET_NO_MEMORY = 4,
  GET_EXCEPTION = 5,
};

enum HostPutResult : int32_t {
  PUT_DONE = 0,
  PUT_NOT_HANDLED = 1,
  PUT_NEEDS_STRING = 2,
  PUT_NEEDS_NUMBER = 3,
  PUT_NEEDS_BOOLEAN = 4,
  PUT_REFUSED = 5,
  PUT_NO_MEMORY = 6,
  PUT_IGNORED = 7,
  PUT_DONE_STOP = 8,
  PUT_SUSPEND = 9,
  PUT_EXCEPTION = 10,
};

inline constexpr int32_t CALL_NO_VALUE = 0;
inline constexpr int32_t CALL_VALUE = 1;
inline constexpr int32_t CALL_YIELD = 2;
inline constexpr int32_t CALL_ABORT = 4;
inline constexpr int32_t CALL_NO_MEMORY = 8;
inline constexpr int32_t CALL_SUSPEND = 16;
inline constexpr int32_t CALL_SECURITY_ERROR = 64;
inline constexpr int32_t CALL_EXCEPTION = 128;

class HostObject {
 public:
  HostObject() noexcept = default;
  HostObject(const HostObject&) = delete;
  HostObject& operator=(const HostObject&) = delete;

  virtual int32_t Initialise(DomRuntime* runtime, uintptr_t runtime_word);
  virtual bool IsA(int32_t type);
  virtual ~HostObject() = default;
  virtual int32_t GetIndex(uint32_t index, ScriptValue* value, ScriptObjectCell* receiver, DomRuntime* caller);
  virtual int32_t ResumeGetIndex(uint32_t index, ScriptValue* value, ScriptObjectCell* receiver, DomRuntime* caller,
                                 const ScriptValue& restart);
  virtual int32_t GetName(const char16_t* name, ScriptValue* value, ScriptObjectCell* receiver, DomRuntime* caller);
  virtual int32_t ResumeGetName(const char16_t* name, ScriptValue* value, ScriptObjectCell* receiver,
                                DomRuntime* caller, const ScriptValue& restart);
  virtual int32_t PutIndex(uint32_t index, const ScriptValue& value, ScriptObjectCell* receiver, DomRuntime* caller);
  virtual int32_t ResumePutIndex(uint32_t index, const ScriptValue& value, ScriptObjectCell* receiver,
                                 DomRuntime* caller, const ScriptValue& restart);
  virtual int32_t PutName(const char16_t* name, const ScriptValue& value, ScriptObjectCell* receiver,
                          DomRuntime* caller);
  virtual int32_t ResumePutName(const char16_t* name, const ScriptValue& value, ScriptObjectCell* receiver,
                                DomRuntime* caller, const ScriptValue& restart);
  // The value of the delete expression: non-zero is true.
  virtual int32_t DeleteIndex(uint32_t index, DomRuntime* caller);
  virtual int32_t DeleteName(const char16_t* name, DomRuntime* caller);
  virtual bool AllowsEngineProperty(const char16_t* name);
  // Call result bits.
  virtual int32_t Construct(ScriptObjectCell* self, ScriptValue* arguments, int32_t count, ScriptValue* result,
                            DomRuntime* caller);
  virtual int32_t Call(ScriptObjectCell* self, ScriptValue* arguments, int32_t count, ScriptValue* result,
                       DomRuntime* caller);
  virtual int32_t CountNames(uint32_t* count, DomRuntime* caller);
  virtual int32_t NameAt(uint32_t position, const char16_t** name, DomRuntime* caller);
  virtual int32_t CountIndexes(uint32_t* count, DomRuntime* caller);
  virtual int32_t IndexAt(uint32_t position, uint32_t* index, DomRuntime* caller);
  // The engine object this one stands for.
  virtual int32_t GetIdentity(ScriptObjectCell** object);
  // Queues the cells the host object holds, through ScriptHeap::Mark.
  virtual void MarkReferences(ScriptHeap& heap);
  virtual bool AllowsAccess(DomRuntime* caller);
  // For an object attached as a function: typeof answers "object".
  virtual bool ReportsAsObject();

  ScriptObjectCell* EngineObject() const noexcept { return engine_object_; }
  void AttachEngineObject(ScriptObjectCell* object) noexcept { engine_object_ = object; }
  DomRuntime* Runtime() const noexcept { return reinterpret_cast<DomRuntime*>(runtime_word_ & ~uintptr_t{1}); }
  uintptr_t RuntimeWord() const noexcept { return runtime_word_; }
  void SetRuntimeWord(uintptr_t word) noexcept { runtime_word_ = word; }

 private:
  ScriptObjectCell* engine_object_ = nullptr;
  uintptr_t runtime_word_ = 0;  // bit 0: initialised
};
