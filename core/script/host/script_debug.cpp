// ScriptEngineService's debugger queries and the buffers they keep.
#include "core/script/host/script_debug.h"

#include <new>
#include <string_view>

#include "core/base/format/format_text.h"
#include "core/base/memory/core_alloc.h"
#include "core/script/host/script_engine_service.h"
#include "core/script/host_object.h"
#include "core/script/interpreter/script_context.h"
#include "core/script/interpreter/script_interpreter.h"
#include "core/script/interpreter/script_stack_trace.h"
#include "core/script/objects/script_object.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_identifier.h"
#include "core/script/script_string.h"

namespace {

// The private slot of a host function's name, and the numbers private
// names take.
constexpr uint32_t HOST_FUNCTION_NAME_SLOT = 65539;
constexpr uint32_t FIRST_PRIVATE_SLOT = 65536;
constexpr uint32_t LAST_PRIVATE_SLOT = 65599;

template <class T>
T* Grow(T** array, size_t* capacity, size_t count) noexcept {
  if (*array != nullptr && *capacity >= count) return *array;
  auto* grown = static_cast<T*>(CoreAlloc(sizeof(T) * (count == 0 ? 1 : count)));
  if (grown == nullptr) return nullptr;
  CoreFree(*array);
  *array = grown;
  *capacity = count == 0 ? 1 : count;
  return grown;
}

ScriptObjectCell* ObjectOfNode(const ScriptCell* node) noexcept {
  if (node == nullptr || node->Kind() != CELL_KIND_SCOPE_NODE) return nullptr;
  return static_cast<ScriptObjectCell*>(static_cast<const ScopeNodeCell*>(node)->object);
}

std::u16string_view NameOf(const ScriptCell* name) noexcept {
  if (name == nullptr) return {};
  if (name->Kind() == CELL_KIND_IDENTIFIER) return static_cast<const ScriptIdentifier*>(name)->Text();
  if (name->Kind() == CELL_KIND_STRING) return StringText(static_cast<const StringCell*>(name));
  return {};
}

char16_t* CopyText(std::u16string_view text) noexcept {
  auto* copy = static_cast<char16_t*>(CoreAlloc((text.size() + 1) * sizeof(char16_t)));
  if (copy == nullptr) return nullptr;
  for (size_t i = 0; i < text.size(); ++i) copy[i] = text[i];
  copy[text.size()] = 0;
  return copy;
}

bool DigitsOnly(std::u16string_view text) noexcept {
  if (text.empty()) return false;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

bool InPrivateRange(std::u16string_view digits) noexcept {
  if (digits.size() != 5) return false;
  uint32_t number = 0;
  for (char16_t c : digits) number = number * 10 + (c - u'0');
  return number >= FIRST_PRIVATE_SLOT && number <= LAST_PRIVATE_SLOT;
}

// The value as a record the caller keeps: strings copied and owned.
void KeepValue(ScriptEngineGlobals& g, const EngineValue& value, ScriptValue* out) {
  ToHostValue(g, value, out);
  if (out->type != ScriptValue::STRING) return;
  char16_t* copy = CopyText(out->string != nullptr ? std::u16string_view(out->string) : std::u16string_view());
  out->string = copy;
  out->owned = copy != nullptr ? 1 : 0;
  if (copy == nullptr) out->type = ScriptValue::UNDEFINED;
}

// Frees a property answer however far it was filled.
struct PropertyArrays {
  char16_t** names = nullptr;
  ScriptValue* values = nullptr;
  ~PropertyArrays() { FreeDebugProperties(names, values); }
};

uint32_t ScopeChain(ScriptDebugBuffers& buffers, ScriptContext& c, uint32_t frame_number, ScriptObjectCell*** out) {
  *out = nullptr;
  ScriptCell* scope = c.scope;
  if (frame_number != DEBUG_CURRENT_FRAME) {
    ControlFrame frame;
    if (!c.GetFrameAt(frame_number, &frame)) return 0;
    scope = frame.scope;
  }
  size_t count = 0;
  for (ScriptCell* node = scope; node != nullptr; node = ScopeParent(node)) count += ObjectOfNode(node) ? 1 : 0;
  ScriptObjectCell** objects = buffers.ScopeObjects(count);
  if (objects == nullptr) return 0;
  size_t at = count;
  for (ScriptCell* node = scope; node != nullptr; node = ScopeParent(node)) {
    if (ScriptObjectCell* object = ObjectOfNode(node)) objects[--at] = object;
  }
  *out = objects;
  return static_cast<uint32_t>(count);
}

uint32_t Backtrace(ScriptDebugBuffers& buffers, ScriptContext& c, uint32_t limit, BacktraceEntry** out) {
  *out = nullptr;
  ScriptContext::FrameCursor cursor;
  ControlFrame frame;
  uint32_t count = 0;
  while (count < limit && c.NextFrame(&cursor, &frame)) count += ScriptContext::IsCounted(frame) ? 1 : 0;
  BacktraceEntry* entries = buffers.Backtrace(count);
  if (entries == nullptr) return 0;
  ScriptIdentifier* arguments_name = c.globals.identifiers.FindNarrow("arguments");
  cursor = ScriptContext::FrameCursor{};
  uint32_t filled = 0;
  bool saved = false;
  while (filled < count && c.NextFrame(&cursor, &frame)) {
    bool this_saved = saved;
    saved = true;
    if (!ScriptContext::IsCounted(frame)) continue;
    BacktraceEntry entry;
    entry.this_object = frame.this_object;
    if (frame.frame_base != nullptr && frame.frame_base->IsObject()) {
      entry.function = static_cast<ScriptObjectCell*>(frame.frame_base->AsCell());
      EngineValue arguments;
      if (arguments_name != nullptr &&
          ScriptObject::GetOwnNamed(entry.function, arguments_name, &arguments) == OBJECT_FOUND &&
          arguments.IsObject()) {
        entry.arguments = static_cast<ScriptObjectCell*>(arguments.AsCell());
      }
    }
    entry.scope = ObjectOfNode(frame.scope);
    entry.serial = frame.function->script_id;
    FrameLocation location;
    c.GetFrameLocation(frame, this_saved, &location);
    entry.line = location.line > 0 ? static_cast<uint32_t>(location.line) : 0;
    entries[filled++] = entry;
  }
  *out = entries;
  return filled;
}

bool Properties(ScriptContext& c, ScriptObjectCell* target, char16_t*** names_out, ScriptValue** values_out) {
  *names_out = nullptr;
  *values_out = nullptr;
  ScriptEngineGlobals& g = c.globals;
  ScriptObjectCell* object = ScriptObject::ResolveIfHost(target);
  if (object == nullptr) return false;
  ObjectAccess access(g, c.runtime);
  access.context = &c;
  uint32_t named = ScriptObject::CountOwnNames(access, object);
  uint32_t indexed = ScriptObject::CountOwnIndexes(access, object);
  size_t n = size_t{named} + indexed;
  PropertyArrays arrays;
  arrays.names = static_cast<char16_t**>(CoreAlloc(sizeof(char16_t*) * (n + 1)));
  if (arrays.names == nullptr) return false;
  for (size_t i = 0; i <= n; ++i) arrays.names[i] = nullptr;
  arrays.values = static_cast<ScriptValue*>(CoreAlloc(sizeof(ScriptValue) * (n + 1)));
  if (arrays.values == nullptr) return false;
  for (size_t i = 0; i <= n; ++i) new (&arrays.values[i]) ScriptValue();
  // Names first, every one copied before any read can run a getter.
  size_t count = 0;
  for (uint32_t position = 0; position < named; ++position) {
    ScriptIdentifier* name = nullptr;
    uint8_t attributes = 0;
    if (!ScriptObject::GetNameAt(access, object, position, &name, &attributes, nullptr) || name == nullptr) continue;
    // Digit-only names hidden from enumeration, or with the numbers of
    // private names, are the private slots.
    if (DigitsOnly(name->Text()) &&
        ((attributes & PROPERTY_DONT_ENUM) != 0 || InPrivateRange(name->Text()))) {
      continue;
    }
    if ((arrays.names[count] = CopyText(name->Text())) == nullptr) return false;
    ++count;
  }
  size_t named_count = count;
  for (uint32_t position = 0; position < indexed; ++position) {
    uint32_t index = 0;
    uint8_t attributes = 0;
    if (!ScriptObject::GetIndexAt(access, object, position, &index, &attributes, nullptr)) continue;
    if ((attributes & PROPERTY_DONT_ENUM) != 0) continue;
    char16_t units[16];
    int length = FormatUniString(units, 16, u"%u", index);
    if (length < 0 || (arrays.names[count] = CopyText(std::u16string_view(units, length))) == nullptr) return false;
    ++count;
  }
  for (size_t i = 0; i < count; ++i) {
    EngineValue value;
    if (i < named_count) {
      ScriptIdentifier* name = g.identifiers.FindOrIntern(std::u16string_view(arrays.names[i]));
      if (ScriptObject::GetNamed(access, object, name, &value, target, 0) != OBJECT_FOUND) value.SetUndefined();
    } else {
      uint32_t index = 0;
      for (const char16_t* digit = arrays.names[i]; *digit != 0; ++digit) index = index * 10 + (*digit - u'0');
      if (ScriptObject::GetIndexed(access, object, index, &value, target) != OBJECT_FOUND) value.SetUndefined();
    }
    if (ScriptObject::IsAccessorHolder(value)) value.SetUndefined();
    KeepValue(g, value, &arrays.values[i]);
  }
  *names_out = arrays.names;
  *values_out = arrays.values;
  arrays.names = nullptr;
  arrays.values = nullptr;
  return true;
}

void Describe(ScriptEngineGlobals* g, ScriptObjectCell* object, ObjectDescription* out) {
  *out = ObjectDescription{};
  if (object == nullptr) return;
  out->prototype = object->prototype;
  out->class_name = ScriptObject::ClassName(object);
  bool function = object->ObjectClass() == OBJECT_CLASS_FUNCTION;
  if (!object->IsHost()) {
    if (!function) return;
    out->sort = OBJECT_SORT_SCRIPT_FUNCTION;
    const auto* code = static_cast<const CompiledFunctionCell*>(static_cast<FunctionObjectCell*>(object)->code);
    if (code == nullptr) return;
    out->number = code->function_index & 0xffff;
    std::u16string_view name = NameOf(code->name);
    out->name = name.data() != nullptr ? name.data() : u"";
    out->name_length = static_cast<uint32_t>(name.size());
    return;
  }
  out->sort = function ? OBJECT_SORT_HOST_FUNCTION : OBJECT_SORT_HOST_OBJECT;
  if (!function) return;
  out->number = static_cast<HostFunctionCell*>(object)->parameter_length;
  ScriptValue name;
  if (g != nullptr && ScriptObject::GetPrivate(*g, object, HOST_FUNCTION_NAME_SLOT, &name) == HOST_READ_FOUND &&
      name.type == ScriptValue::STRING && name.string != nullptr) {
    out->name = name.string;
    out->name_length = static_cast<uint32_t>(std::u16string_view(name.string).size());
  }
}

void Statistics(ScriptEngineGlobals* g, ScriptEngineStatistics* out) {
  *out = ScriptEngineStatistics{};
  if (g == nullptr) return;
  const ScriptHeapStats& stats = g->heap.Stats();
  out->collections = static_cast<uint32_t>(stats.collections);
  out->collection_ms = stats.total_collection_ms;
  out->growth_factor = ScriptHeap::GROWTH_FACTOR;
  out->threshold = static_cast<uint32_t>(g->heap.Threshold());
  out->allocated_bytes = static_cast<uint32_t>(stats.total_allocated);
  out->heap_chunks = static_cast<uint32_t>(stats.chunk_count);
  out->peak_heap_bytes = static_cast<uint32_t>(stats.peak_heap_bytes);
  out->live_bytes = static_cast<uint32_t>(stats.live_bytes);
  out->freed_bytes = static_cast<uint32_t>(stats.freed_bytes);
}

}  // namespace

ScriptDebugBuffers::~ScriptDebugBuffers() { Release(); }

ScriptObjectCell** ScriptDebugBuffers::ScopeObjects(size_t count) noexcept {
  return Grow(&scope_objects_, &scope_capacity_, count);
}

BacktraceEntry* ScriptDebugBuffers::Backtrace(size_t count) noexcept {
  return Grow(&backtrace_, &backtrace_capacity_, count);
}

void ScriptDebugBuffers::Release() noexcept {
  CoreFree(scope_objects_);
  CoreFree(backtrace_);
  scope_objects_ = nullptr;
  backtrace_ = nullptr;
  scope_capacity_ = backtrace_capacity_ = 0;
}

void FreeDebugProperties(char16_t** names, ScriptValue* values) noexcept {
  for (size_t i = 0; names != nullptr && names[i] != nullptr; ++i) {
    CoreFree(names[i]);
    if (values != nullptr && values[i].type == ScriptValue::STRING && values[i].owned != 0) {
      CoreFree(const_cast<char16_t*>(values[i].string));
    }
  }
  CoreFree(names);
  CoreFree(values);
}

void ScriptEngineService::DebugQuery(ScriptDebugRequest* request) {
  auto* context = static_cast<ScriptContext*>(request->first_input);
  switch (request->kind) {
    case DEBUG_SET_HOOK:
      request->number_output = SetHook(static_cast<ScriptEngineHook*>(request->first_input)).IsOk() ? 1 : 0;
      return;
    case DEBUG_SUPPLY_RESULT: {
      EngineValue value = FromHostValue(context->globals, *static_cast<const ScriptValue*>(request->second_input));
      bool delivered = context->DeliverResult(value);
      if (delivered) context->debugger_continue = true;
      request->number_output = delivered ? 1 : 0;
      return;
    }
    case DEBUG_SCOPE_CHAIN: {
      ScriptObjectCell** objects = nullptr;
      request->number_output = ScopeChain(debug_buffers_, *context, request->number_input, &objects);
      request->first_output = objects;
      return;
    }
    case DEBUG_BACKTRACE: {
      BacktraceEntry* entries = nullptr;
      request->number_output = Backtrace(debug_buffers_, *context, request->number_input, &entries);
      request->first_output = entries;
      return;
    }
    case DEBUG_EXCEPTION:
    case DEBUG_EXCEPTION_AGAIN:
      ToHostValue(context->globals, context->exception_value, static_cast<ScriptValue*>(request->first_output));
      return;
    case DEBUG_CELL_REGISTER:
      ToHostValue(context->globals, context->last_value, static_cast<ScriptValue*>(request->first_output));
      return;
    case DEBUG_PROPERTIES: {
      char16_t** names = nullptr;
      ScriptValue* values = nullptr;
      request->number_output =
          Properties(*context, static_cast<ScriptObjectCell*>(request->second_input), &names, &values) ? 1 : 0;
      request->first_output = names;
      request->second_output = values;
      return;
    }
    case DEBUG_DESCRIBE_OBJECT:
      Describe(Engine(), static_cast<ScriptObjectCell*>(request->first_input),
               static_cast<ObjectDescription*>(request->first_output));
      return;
    case DEBUG_STATISTICS:
      Statistics(Engine(), static_cast<ScriptEngineStatistics*>(request->first_output));
      return;
    case DEBUG_RUNTIME_DESTROYED:
      RuntimeDestroyed(static_cast<DomRuntime*>(request->first_input));
      return;
    default:
      return;
  }
}

namespace {

ScriptDebugRequest Request(int32_t kind, void* first_input, void* second_input = nullptr, uint32_t number = 0,
                           void* first_output = nullptr) {
  ScriptDebugRequest request;
  request.kind = kind;
  request.first_input = first_input;
  request.second_input = second_input;
  request.number_input = number;
  request.first_output = first_output;
  return request;
}

}  // namespace

bool ScriptEngineService::SupplyResult(ScriptContext* context, const ScriptValue& value) {
  ScriptDebugRequest request = Request(DEBUG_SUPPLY_RESULT, context, const_cast<ScriptValue*>(&value));
  DebugQuery(&request);
  return request.number_output != 0;
}

uint32_t ScriptEngineService::GetScopeChain(ScriptContext* context, uint32_t frame, ScriptObjectCell*** objects) {
  ScriptDebugRequest request = Request(DEBUG_SCOPE_CHAIN, context, nullptr, frame);
  DebugQuery(&request);
  *objects = static_cast<ScriptObjectCell**>(request.first_output);
  return request.number_output;
}

uint32_t ScriptEngineService::GetBacktrace(ScriptContext* context, uint32_t limit, BacktraceEntry** entries) {
  ScriptDebugRequest request = Request(DEBUG_BACKTRACE, context, nullptr, limit);
  DebugQuery(&request);
  *entries = static_cast<BacktraceEntry*>(request.first_output);
  return request.number_output;
}

void ScriptEngineService::GetException(ScriptContext* context, ScriptValue* out) {
  ScriptDebugRequest request = Request(DEBUG_EXCEPTION, context, nullptr, 0, out);
  DebugQuery(&request);
}

void ScriptEngineService::GetCellRegister(ScriptContext* context, ScriptValue* out) {
  ScriptDebugRequest request = Request(DEBUG_CELL_REGISTER, context, nullptr, 0, out);
  DebugQuery(&request);
}

bool ScriptEngineService::GetProperties(ScriptContext* context, ScriptObjectCell* object, char16_t*** names,
                                        ScriptValue** values) {
  ScriptDebugRequest request = Request(DEBUG_PROPERTIES, context, object);
  DebugQuery(&request);
  *names = static_cast<char16_t**>(request.first_output);
  *values = static_cast<ScriptValue*>(request.second_output);
  return request.number_output != 0;
}

void ScriptEngineService::DescribeObject(ScriptObjectCell* object, ObjectDescription* out) {
  ScriptDebugRequest request = Request(DEBUG_DESCRIBE_OBJECT, object, nullptr, 0, out);
  DebugQuery(&request);
}

void ScriptEngineService::GetStatistics(ScriptEngineStatistics* out) {
  ScriptDebugRequest request = Request(DEBUG_STATISTICS, nullptr, nullptr, 0, out);
  DebugQuery(&request);
}
