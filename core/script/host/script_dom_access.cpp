#include "core/script/host/script_dom_access.h"

#include "core/script/host_object.h"

namespace {

const DomAccessOperations* g_operations = nullptr;

bool IsNode(HostObject* object) { return DomUtils::IsA(object, DOM_TYPE_NODE); }

}  // namespace

void SetDomAccessOperations(const DomAccessOperations* operations) noexcept { g_operations = operations; }

namespace DomUtils {

DomEnv* GetEnvironmentOf(HostObject* object) {
  if (object == nullptr || g_operations == nullptr) return nullptr;
  return DomRuntimeAccess::GetEnvironment(g_operations->runtime_of(object));
}

bool IsA(HostObject* object, int32_t type) { return object != nullptr && object->IsA(type); }

int32_t GetNodeKind(HostObject* object) {
  if (!IsNode(object) || g_operations == nullptr) return 0;
  const uint32_t bits = static_cast<uint32_t>(g_operations->node_kind_bits(object)) & 0x1F;
  return static_cast<int32_t>(bits ^ 0x10) - 0x10;
}

HostObject* AsHostObject(HostObject* object) { return object; }

void GetRuntimeUrl(UrlHandle* out, DomRuntime* runtime) {
  if (out == nullptr || g_operations == nullptr) return;
  if (runtime == nullptr) {
    g_operations->clear_url(out);
  } else {
    g_operations->copy_url(out, runtime);
  }
}

HostObject* GetDOMObject(ScriptObjectCell* object, bool follow_window_proxy) {
  if (object == nullptr || g_operations == nullptr) return nullptr;
  if (follow_window_proxy) {
    if (ScriptObjectCell* target = g_operations->window_proxy_target(object)) object = target;
  }
  return g_operations->host_of(object);
}

ScriptObjectCell* GetEngineObject(HostObject* object) {
  return object != nullptr && g_operations != nullptr ? g_operations->engine_object(object) : nullptr;
}

MarkupNode* GetElement(HostObject* object) {
  return IsNode(object) && g_operations != nullptr ? g_operations->element_of(object) : nullptr;
}

HostObject* GetTaskEventObject(ScriptTask* task, int32_t argument) {
  if (task == nullptr || g_operations == nullptr) return nullptr;
  if (g_operations->task_kind(task, argument) != DOM_TASK_KIND_EVENT) return nullptr;
  return g_operations->task_event_object(task);
}

MarkupNode* GetEventParent(MarkupNode* element, MarkupNode* other) {
  return element != nullptr && g_operations != nullptr ? g_operations->event_parent(element, other) : nullptr;
}

MarkupNode* GetEventOwner(MarkupNode* element) {
  return element != nullptr && g_operations != nullptr ? g_operations->event_owner(element) : nullptr;
}

MarkupNode* GetEventTargetElement(MarkupNode* element) {
  return element != nullptr && g_operations != nullptr ? g_operations->event_target_element(element) : nullptr;
}

namespace {
bool IsLinkable(HostObject* object) {
  if (!IsA(object, DOM_TYPE_LINKABLE) || g_operations == nullptr) return false;
  MarkupNode* element = g_operations->element_of(object);
  return element != nullptr && g_operations->element_code(element) == DOM_ELEMENT_CODE_LINKED;
}
}  // namespace

uintptr_t GetLinkedObject(HostObject* object) { return IsLinkable(object) ? g_operations->linked_object(object) : 0; }

void SetLinkedObject(HostObject* object, uintptr_t value) {
  if (IsLinkable(object)) g_operations->set_linked_object(object, value);
}

int32_t DescribeNode(HostObject* node, uint32_t flags, void* visitor) {
  if (!IsNode(node) || g_operations == nullptr) return -1;
  return g_operations->describe_node(node, flags, visitor);
}

}  // namespace DomUtils

namespace DomRuntimeAccess {

DomEnv* GetEnvironment(DomRuntime* runtime) {
  return runtime != nullptr && g_operations != nullptr ? g_operations->environment(runtime) : nullptr;
}

const char16_t* GetDomain(DomRuntime* runtime) {
  const char16_t* domain = runtime != nullptr && g_operations != nullptr ? g_operations->domain(runtime) : nullptr;
  return domain != nullptr ? domain : u"";
}

bool CheckDomain(DomRuntime* runtime, const char16_t* domain) {
  return runtime != nullptr && domain != nullptr && g_operations != nullptr &&
         g_operations->check_domain(runtime, domain);
}

void* GetDocument(DomRuntime* runtime) {
  return runtime != nullptr && g_operations != nullptr ? g_operations->document(runtime) : nullptr;
}

uintptr_t GetOwner(DomRuntime* runtime) {
  return runtime != nullptr && g_operations != nullptr ? g_operations->owner(runtime) : 0;
}

}  // namespace DomRuntimeAccess
