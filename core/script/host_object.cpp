/*
 * Supplies the answers of a host object that overrides nothing: its properties are absent, writes
 * are not handled, calls give no value and enumeration finds nothing. A derived class replaces
 * just the operations it supports. The two defaults that depend on the object itself are
 * GetIdentity, which hands out the stored engine object, and AllowsAccess, which compares
 * runtimes.
 */
#include "core/script/host_object.h"

// The defaults: a host object that has nothing of its own.

int32_t HostObject::Initialise(DomRuntime*, uintptr_t) { return 0; }
bool HostObject::IsA(int32_t) { return false; }
int32_t HostObject::GetIndex(uint32_t, ScriptValue*, ScriptObjectCell*, DomRuntime*) { return GET_ABSENT; }
// Gives the same answer as GetIndex and ignores the extra value; the other Resume defaults pair
// with their first calls in the same way.
int32_t HostObject::ResumeGetIndex(uint32_t, ScriptValue*, ScriptObjectCell*, DomRuntime*, const ScriptValue&) {
  return GET_ABSENT;
}
int32_t HostObject::GetName(const char16_t*, ScriptValue*, ScriptObjectCell*, DomRuntime*) { return GET_ABSENT; }
int32_t HostObject::ResumeGetName(const char16_t*, ScriptValue*, ScriptObjectCell*, DomRuntime*, const ScriptValue&) {
  return GET_ABSENT;
}
int32_t HostObject::PutIndex(uint32_t, const ScriptValue&, ScriptObjectCell*, DomRuntime*) { return PUT_NOT_HANDLED; }
int32_t HostObject::ResumePutIndex(uint32_t, const ScriptValue&, ScriptObjectCell*, DomRuntime*, const ScriptValue&) {
  return PUT_NOT_HANDLED;
}
int32_t HostObject::PutName(const char16_t*, const ScriptValue&, ScriptObjectCell*, DomRuntime*) {
  return PUT_NOT_HANDLED;
}
int32_t HostObject::ResumePutName(const char16_t*, const ScriptValue&, ScriptObjectCell*, DomRuntime*,
                                  const ScriptValue&) {
  return PUT_NOT_HANDLED;
}
int32_t HostObject::DeleteIndex(uint32_t, DomRuntime*) { return 0; }
int32_t HostObject::DeleteName(const char16_t*, DomRuntime*) { return 0; }
bool HostObject::AllowsEngineProperty(const char16_t*) { return true; }
int32_t HostObject::Construct(ScriptObjectCell*, ScriptValue*, int32_t, ScriptValue*, DomRuntime*) {
  return CALL_NO_VALUE;
}
int32_t HostObject::Call(ScriptObjectCell*, ScriptValue*, int32_t, ScriptValue*, DomRuntime*) { return CALL_NO_VALUE; }
// The count is written as well as the 0 returned, so a caller's loop over the names has a defined
// bound of zero.
int32_t HostObject::CountNames(uint32_t* count, DomRuntime*) {
  *count = 0;
  return 0;
}
int32_t HostObject::NameAt(uint32_t, const char16_t** name, DomRuntime*) {
  *name = nullptr;
  return 0;
}
int32_t HostObject::CountIndexes(uint32_t* count, DomRuntime*) {
  *count = 0;
  return 0;
}
int32_t HostObject::IndexAt(uint32_t, uint32_t* index, DomRuntime*) {
  *index = 0;
  return 0;
}
// The object stands for itself: the answer is the stored pointer, passed on without a check for
// null.
int32_t HostObject::GetIdentity(ScriptObjectCell** object) {
  *object = engine_object_;
  return 0;
}
void HostObject::MarkReferences(ScriptHeap&) {}
// Compares addresses, so only a caller from the very same runtime is let in; a class meant to be
// shared across runtimes must override this.
bool HostObject::AllowsAccess(DomRuntime* caller) { return caller == Runtime(); }
bool HostObject::ReportsAsObject() { return false; }
