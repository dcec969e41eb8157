#include "core/script/host/script_engine.h"

#include "core/base/memory/own.h"
#include "core/base/status/raise.h"
#include "core/script/interpreter/opcode.h"
#include "core/script/interpreter/script_context.h"
#include "core/script/interpreter/script_interpreter.h"
#include "core/script/objects/engine_object_model.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_number.h"

namespace {

// The engine's code runs with the highest trust.
constexpr uint16_t COMPILED_HIGHEST_TRUST = 0x300;

// The engine answers the heap's questions around a collection: whether a
// context waits to continue, and what the hook says once it ended.
struct EngineState : ScriptCollectionObserver {
  EngineState() noexcept : objects(globals) {}
  bool AnyContextSuspended() override { return globals.suspended_contexts > 0; }
  int CollectionEnded() override { return globals.hook != nullptr ? globals.hook->EngineEvent(8, 0, 0) : 1; }
  ~EngineState() override {
    // The context's cells go with the heap; its stacks go first.
    default_context = nullptr;
    // No run is left for a hook to stop, and the hook may be going too.
    globals.hook = nullptr;
    globals.peephole_scratch.Release();
    globals.heap.RequestCollection(COLLECT_SHUTDOWN);
  }
  ScriptEngineGlobals globals;
  EngineObjectModel objects;
  Own<ScriptContext> default_context;
};

EngineState* g_engine = nullptr;
ScriptEngine::LibraryInstaller g_library_installer = &ScriptEngine::FillLibraryCodes;
ScriptEngine::NativeRegistrar g_native_registrar = nullptr;

void StartState(EngineState& state) {
  ScriptEngineGlobals& g = state.globals;
  for (ScriptCell*& slot : g.library_code) g.heap.AddRootSlot(&slot);
  g.heap.AddRootSlot(&g.exception_program);
  if (g_library_installer != nullptr) g_library_installer(g);
  const uint32_t word = MakeInstruction(Opcode::Throw);
  CompiledFunctionCell* program = ScriptInterpreter::MakeCode(g, &word, 1, 1);
  program->flags = COMPILED_HIGHEST_TRUST;
  g.exception_program = program;
  state.default_context = ScriptContext::CreateDefault(g, state.objects);
  g.round_nesting = 0;
}

}  // namespace

void ScriptEngine::SetLibraryInstaller(LibraryInstaller installer) noexcept { g_library_installer = installer; }

void ScriptEngine::SetNativeRegistrar(NativeRegistrar registrar) noexcept { g_native_registrar = registrar; }

Status ScriptEngine::Start() {
  if (g_engine != nullptr) return Status(STATUS_OK);
  RETURN_IF_ERROR(Initialize());
  if (g_native_registrar == nullptr) return Status(STATUS_OK);
  Status status = RecoveryFrame::Run([] { g_native_registrar(g_engine->globals); });
  if (status.IsOk()) return status;
  Shutdown();
  return status == STATUS_NO_MEMORY ? status : Status(STATUS_ERROR);
}

Status ScriptEngine::Initialize() {
  if (g_engine != nullptr) return Status(STATUS_OK);
  Own<EngineState> state = MakeOwn<EngineState>();
  if (state == nullptr) return Status(STATUS_NO_MEMORY);
  Status status = state->globals.Init(state.get());
  if (status.IsOk()) status = RecoveryFrame::Run([&] { StartState(*state); });
  if (status.IsError()) return status == STATUS_NO_MEMORY ? status : Status(STATUS_ERROR);
  g_engine = state.release();
  return Status(STATUS_OK);
}

void ScriptEngine::Shutdown() noexcept {
  Own<EngineState> state(g_engine);
  g_engine = nullptr;
}

void ScriptEngine::CollectNow() noexcept {
  if (g_engine != nullptr) g_engine->globals.heap.RequestCollection(COLLECT_EXPLICIT);
}

void ScriptEngine::CollectIfDue() noexcept {
  if (g_engine != nullptr) g_engine->globals.heap.CollectIfDue();
}

int32_t ScriptEngine::TextToNumber(std::u16string_view text, double* out) noexcept {
  *out = StringToNumberValue(text, false, true);
  return 0;
}

uint32_t ScriptEngine::NumberToText(double number, char16_t* buffer, uint32_t capacity) noexcept {
  if (capacity == 0) return 0;
  uni_char text[SCRIPT_NUMBER_BUFFER_SIZE];
  uint32_t length = static_cast<uint32_t>(::NumberToText(number, text));
  if (length > capacity - 1) length = capacity - 1;
  for (uint32_t i = 0; i < length; ++i) buffer[i] = static_cast<char16_t>(text[i]);
  buffer[length] = 0;
  return length;
}

ScriptEngineGlobals* ScriptEngine::Globals() noexcept { return g_engine ? &g_engine->globals : nullptr; }

ScriptContext* ScriptEngine::DefaultContext() noexcept { return g_engine ? g_engine->default_context.get() : nullptr; }

ScriptObjectModel* ScriptEngine::Objects() noexcept { return g_engine ? &g_engine->objects : nullptr; }
