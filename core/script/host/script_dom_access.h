// Null-safe reach from the document, layout and embedding code into DOM
// objects, elements and runtime data, without their classes: the DOM fills
// the table of operations behind them when it starts. Every accessor answers
// null, 0, "" or nothing for a null argument or while no table is set.
#pragma once

#include <cstdint>

class DomEnv;
class DomRuntime;
class HostObject;
class MarkupNode;
class ScriptTask;
class UrlHandle;
struct ScriptObjectCell;

inline constexpr int32_t DOM_TYPE_NODE = 1027;
inline constexpr int32_t DOM_TYPE_LINKABLE = 1031;
inline constexpr int32_t DOM_ELEMENT_CODE_LINKED = 331;
inline constexpr int32_t DOM_TASK_KIND_EVENT = 3;

// Each operation is called with non-null arguments only.
struct DomAccessOperations {
  DomRuntime* (*runtime_of)(HostObject* object);
  DomEnv* (*environment)(DomRuntime* runtime);
  // The node kind field of a node object, unmasked.
  int32_t (*node_kind_bits)(HostObject* node);
  // A copy of the runtime's document URL; clear_url empties one.
  void (*copy_url)(UrlHandle* out, DomRuntime* runtime);
  void (*clear_url)(UrlHandle* out);
  const char16_t* (*domain)(DomRuntime* runtime);
  bool (*check_domain)(DomRuntime* runtime, const char16_t* domain);
  void* (*document)(DomRuntime* runtime);
  uintptr_t (*owner)(DomRuntime* runtime);
  HostObject* (*host_of)(ScriptObjectCell* object);
  // The object kept in private slot 37, or null.
  ScriptObjectCell* (*window_proxy_target)(ScriptObjectCell* object);
  ScriptObjectCell* (*engine_object)(HostObject* object);
  MarkupNode* (*element_of)(HostObject* node);
  int32_t (*element_code)(MarkupNode* element);
  int32_t (*task_kind)(ScriptTask* task, int32_t argument);
  HostObject* (*task_event_object)(ScriptTask* task);
  MarkupNode* (*event_parent)(MarkupNode* element, MarkupNode* other);
  MarkupNode* (*event_owner)(MarkupNode* element);
  MarkupNode* (*event_target_element)(MarkupNode* element);
  uintptr_t (*linked_object)(HostObject* object);
  void (*set_linked_object)(HostObject* object, uintptr_t value);
  int32_t (*describe_node)(HostObject* node, uint32_t flags, void* visitor);
};

// The DOM's table (not copied), or null to remove it.
void SetDomAccessOperations(const DomAccessOperations* operations) noexcept;

namespace DomUtils {
DomEnv* GetEnvironmentOf(HostObject* object);
bool IsA(HostObject* object, int32_t type);
// Sign-extended from five bits for a node object, else 0.
int32_t GetNodeKind(HostObject* object);
HostObject* AsHostObject(HostObject* object);
void GetRuntimeUrl(UrlHandle* out, DomRuntime* runtime);
HostObject* GetDOMObject(ScriptObjectCell* object, bool follow_window_proxy);
ScriptObjectCell* GetEngineObject(HostObject* object);
MarkupNode* GetElement(HostObject* object);
HostObject* GetTaskEventObject(ScriptTask* task, int32_t argument);
MarkupNode* GetEventParent(MarkupNode* element, MarkupNode* other);
MarkupNode* GetEventOwner(MarkupNode* element);
MarkupNode* GetEventTargetElement(MarkupNode* element);
uintptr_t GetLinkedObject(HostObject* object);
void SetLinkedObject(HostObject* object, uintptr_t value);
// -1 unless a node object.
int32_t DescribeNode(HostObject* node, uint32_t flags, void* visitor);
}  // namespace DomUtils

// The runtime's side; DomRuntime itself is the DOM's class.
namespace DomRuntimeAccess {
DomEnv* GetEnvironment(DomRuntime* runtime);
const char16_t* GetDomain(DomRuntime* runtime);
bool CheckDomain(DomRuntime* runtime, const char16_t* domain);
void* GetDocument(DomRuntime* runtime);
uintptr_t GetOwner(DomRuntime* runtime);
}  // namespace DomRuntimeAccess
