/*
 * Checks the accessors through which script code reaches the DOM, with a table of fake callbacks
 * standing in for the real one. A test installs the table through TableScope, calls DomUtils or
 * DomRuntimeAccess, and compares the answer with the constants the callbacks hand out. FakeHost
 * carries the words those callbacks read, and Host counts the accesses made through it, so a
 * refused call can be told from one that reached the table.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "core/script/host/script_dom_access.h"
#include "core/script/host_object.h"

namespace {

// Makes a recognisable pointer from a number. The callbacks below compare such addresses or add to
// them without reading through them, so no memory needs to exist there.
template <class T>
T* Fake(uintptr_t word) {
  return reinterpret_cast<T*>(word);
}

// A host object of one type with the words the DOM would keep for it.
class FakeHost final : public HostObject {
 public:
  FakeHost(int32_t type, int32_t kind_bits, int32_t element_code)
      : type_(type), kind_bits(kind_bits), element_code(element_code) {}
  bool IsA(int32_t type) override { return type == type_; }

  int32_t type_;
  int32_t kind_bits;
  int32_t element_code;
  uintptr_t linked = 0;
  int calls = 0;
};

// Counts the access before handing the fake back. The cast is unchecked, so the object passed in
// must be a FakeHost.
FakeHost& Host(HostObject* object) {
  auto& host = static_cast<FakeHost&>(*object);
  ++host.calls;
  return host;
}

// The element behind a fake host is its own address.
const DomAccessOperations FAKE_DOM = {
    .runtime_of = [](HostObject*) { return Fake<DomRuntime>(0x100); },
    .environment = [](DomRuntime* r) { return Fake<DomEnv>(reinterpret_cast<uintptr_t>(r) + 1); },
    .node_kind_bits = [](HostObject* o) { return Host(o).kind_bits; },
    .copy_url = [](UrlHandle* out, DomRuntime*) { *reinterpret_cast<int*>(out) = 1; },
    .clear_url = [](UrlHandle* out) { *reinterpret_cast<int*>(out) = 0; },
    .domain = [](DomRuntime* r) -> const char16_t* { return r == Fake<DomRuntime>(0x100) ? u"a.example" : nullptr; },
    .check_domain = [](DomRuntime*, const char16_t* d) { return d[0] == u'a'; },
    .document = [](DomRuntime*) { return Fake<void>(0x300); },
    .owner = [](DomRuntime*) { return uintptr_t{0x400}; },
    .host_of = [](ScriptObjectCell* o) { return reinterpret_cast<HostObject*>(o); },
    .window_proxy_target = [](ScriptObjectCell* o) {
      // Address 0x500 is the one window proxy here and stands for 0x600; other cells get null,
      // meaning not a proxy.
      return o == Fake<ScriptObjectCell>(0x500) ? Fake<ScriptObjectCell>(0x600) : nullptr;
    },
    .engine_object = [](HostObject*) { return Fake<ScriptObjectCell>(0x700); },
    .element_of = [](HostObject* o) { return reinterpret_cast<MarkupNode*>(&Host(o)); },
    .element_code = [](MarkupNode* e) { return reinterpret_cast<FakeHost*>(e)->element_code; },
    .task_kind = [](ScriptTask*, int32_t argument) { return argument; },
    .task_event_object = [](ScriptTask*) { return Fake<HostObject>(0x800); },
    .event_parent = [](MarkupNode*, MarkupNode* other) { return other; },
    .event_owner = [](MarkupNode* e) { return e; },
    .event_target_element = [](MarkupNode* e) { return e; },
    .linked_object = [](HostObject* o) { return Host(o).linked; },
    .set_linked_object = [](HostObject* o, uintptr_t value) { Host(o).linked = value; },
    .describe_node = [](HostObject* o, uint32_t flags, void*) { return Host(o).kind_bits + int32_t(flags); },
};

// Installs a table for one test or loop turn. The destructor puts null back, so the table does not
// stay in force afterwards.
class TableScope {
 public:
  explicit TableScope(const DomAccessOperations* table) { SetDomAccessOperations(table); }
  ~TableScope() { SetDomAccessOperations(nullptr); }
};

TEST(ScriptTypeDomAccessTest, NullArgumentsAndAMissingTableAnswerNothing) {
  FakeHost node(DOM_TYPE_NODE, 3, 0);
  for (bool with_table : {false, true}) {
    SCOPED_TRACE(with_table);
    TableScope scope(with_table ? &FAKE_DOM : nullptr);
    EXPECT_EQ(DomUtils::GetEnvironmentOf(nullptr), nullptr);
    EXPECT_FALSE(DomUtils::IsA(nullptr, DOM_TYPE_NODE));
    EXPECT_EQ(DomUtils::GetNodeKind(nullptr), 0);
    EXPECT_EQ(DomUtils::AsHostObject(nullptr), nullptr);
    EXPECT_EQ(DomUtils::GetDOMObject(nullptr, true), nullptr);
    EXPECT_EQ(DomUtils::GetEngineObject(nullptr), nullptr);
    EXPECT_EQ(DomUtils::GetElement(nullptr), nullptr);
    EXPECT_EQ(DomUtils::GetTaskEventObject(nullptr, DOM_TASK_KIND_EVENT), nullptr);
    // The callback would return its second argument, so getting null rather than 8 shows that the
    // null first argument was caught before the call.
    EXPECT_EQ(DomUtils::GetEventParent(nullptr, Fake<MarkupNode>(8)), nullptr);
    EXPECT_EQ(DomUtils::GetEventOwner(nullptr), nullptr);
    EXPECT_EQ(DomUtils::GetEventTargetElement(nullptr), nullptr);
    EXPECT_EQ(DomUtils::GetLinkedObject(nullptr), 0u);
    DomUtils::SetLinkedObject(nullptr, 5);
    EXPECT_EQ(DomUtils::DescribeNode(nullptr, 0, nullptr), -1);
    EXPECT_EQ(DomRuntimeAccess::GetEnvironment(nullptr), nullptr);
    EXPECT_EQ(std::u16string_view(DomRuntimeAccess::GetDomain(nullptr)), u"");
    EXPECT_FALSE(DomRuntimeAccess::CheckDomain(nullptr, u"a"));
    // The callback reads d[0], so a null domain has to be turned away before it.
    EXPECT_FALSE(DomRuntimeAccess::CheckDomain(Fake<DomRuntime>(0x100), nullptr));
    EXPECT_EQ(DomRuntimeAccess::GetDocument(nullptr), nullptr);
    EXPECT_EQ(DomRuntimeAccess::GetOwner(nullptr), 0u);
    // An int plays the handle: copy_url writes 1 and clear_url writes 0. A null runtime therefore
    // leaves 0 when there is a table to clear it, and the initial 7 when there is none.
    int url = 7;
    DomUtils::GetRuntimeUrl(reinterpret_cast<UrlHandle*>(&url), nullptr);
    EXPECT_EQ(url, with_table ? 0 : 7);
    // Without a table even real objects have nothing behind them.
    if (!with_table) {
      EXPECT_EQ(DomUtils::GetNodeKind(&node), 0);
      EXPECT_EQ(DomUtils::GetElement(&node), nullptr);
      EXPECT_EQ(std::u16string_view(DomRuntimeAccess::GetDomain(Fake<DomRuntime>(0x100))), u"");
    }
  }
}

TEST(ScriptTypeDomAccessTest, TypeTestsGuardTheNodeAndLinkedObjectOperations) {
  TableScope scope(&FAKE_DOM);
  // 0x1D is 11101 in binary; the top bit of the five is set, so the kind is 29 - 32 = -3.
  FakeHost node(DOM_TYPE_NODE, 0x1D, 0);
  FakeHost plain(1, 0x1D, 0);
  FakeHost linkable(DOM_TYPE_LINKABLE, 0, DOM_ELEMENT_CODE_LINKED);
  FakeHost other_element(DOM_TYPE_LINKABLE, 0, DOM_ELEMENT_CODE_LINKED + 1);

  // Five bits, sign-extended; only node objects have a kind or an element.
  EXPECT_EQ(DomUtils::GetNodeKind(&node), -3);
  // 0x2F is 101111; the sixth bit is dropped and 01111 gives 15.
  node.kind_bits = 0x2F;
  EXPECT_EQ(DomUtils::GetNodeKind(&node), 15);
  EXPECT_EQ(DomUtils::GetNodeKind(&plain), 0);
  EXPECT_EQ(DomUtils::GetElement(&node), reinterpret_cast<MarkupNode*>(&node));
  EXPECT_EQ(DomUtils::GetElement(&plain), nullptr);
  // The description gets the raw bits, not the sign-extended kind: 0x2F + 1 = 0x30.
  EXPECT_EQ(DomUtils::DescribeNode(&node, 1, nullptr), 0x30);
  EXPECT_EQ(DomUtils::DescribeNode(&plain, 1, nullptr), -1);
  // No counted access happened, so the kind, element and description accessors test the type
  // before they call the table.
  EXPECT_EQ(plain.calls, 0);

  // A link needs both the linkable type and the linked element code. The second object fails on
  // the code, the third on the type.
  DomUtils::SetLinkedObject(&linkable, 0x99);
  DomUtils::SetLinkedObject(&other_element, 0x99);
  DomUtils::SetLinkedObject(&node, 0x99);
  EXPECT_EQ(DomUtils::GetLinkedObject(&linkable), 0x99u);
  // Read from the field, because the getter answers 0 for a refused object and would hide a stray
  // write.
  EXPECT_EQ(other_element.linked, 0u);
  EXPECT_EQ(node.linked, 0u);
  EXPECT_EQ(DomUtils::GetLinkedObject(&other_element), 0u);

  // Only an event task has an event object.
  EXPECT_EQ(DomUtils::GetTaskEventObject(Fake<ScriptTask>(1), DOM_TASK_KIND_EVENT), Fake<HostObject>(0x800));
  EXPECT_EQ(DomUtils::GetTaskEventObject(Fake<ScriptTask>(1), 2), nullptr);

  // A window proxy stands for the object in its slot when asked.
  EXPECT_EQ(DomUtils::GetDOMObject(Fake<ScriptObjectCell>(0x500), true), Fake<HostObject>(0x600));
  EXPECT_EQ(DomUtils::GetDOMObject(Fake<ScriptObjectCell>(0x500), false), Fake<HostObject>(0x500));
  // 0x510 has no proxy target, so the cell itself is the answer even when unwrapping is asked for.
  EXPECT_EQ(DomUtils::GetDOMObject(Fake<ScriptObjectCell>(0x510), true), Fake<HostObject>(0x510));

  // 0x101 is the runtime address 0x100 plus one, which shows that the object's runtime is looked
  // up first and then passed on.
  EXPECT_EQ(DomUtils::GetEnvironmentOf(&plain), Fake<DomEnv>(0x101));
  EXPECT_EQ(DomUtils::GetEngineObject(&plain), Fake<ScriptObjectCell>(0x700));
  EXPECT_EQ(std::u16string_view(DomRuntimeAccess::GetDomain(Fake<DomRuntime>(0x100))), u"a.example");
  // The callback returns null for this runtime; the accessor turns that into an empty string, from
  // which a string_view can be built.
  EXPECT_EQ(std::u16string_view(DomRuntimeAccess::GetDomain(Fake<DomRuntime>(0x200))), u"");
  EXPECT_TRUE(DomRuntimeAccess::CheckDomain(Fake<DomRuntime>(0x100), u"a"));
  EXPECT_FALSE(DomRuntimeAccess::CheckDomain(Fake<DomRuntime>(0x100), u"b"));
  EXPECT_EQ(DomRuntimeAccess::GetOwner(Fake<DomRuntime>(0x100)), 0x400u);
  EXPECT_EQ(DomRuntimeAccess::GetDocument(Fake<DomRuntime>(0x100)), Fake<void>(0x300));
  int url = 0;
  DomUtils::GetRuntimeUrl(reinterpret_cast<UrlHandle*>(&url), Fake<DomRuntime>(0x100));
  EXPECT_EQ(url, 1);
}

}  // namespace
