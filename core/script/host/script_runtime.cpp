#include "core/script/host/script_runtime.h"

#include "core/base/status/raise.h"
#include "core/script/interpreter/property_table.h"
#include "core/script/script_engine_globals.h"

namespace {

ScriptRuntime::Installer g_installer = nullptr;

}  // namespace

void ScriptRuntime::SetInstaller(Installer installer) noexcept { g_installer = installer; }

ScriptRuntime::Installer ScriptRuntime::CurrentInstaller() noexcept { return g_installer; }

GlobalObjectCell* ScriptRuntime::Create(ScriptEngineGlobals& globals, const char* class_name) noexcept {
  GlobalObjectCell* runtime = nullptr;
  Status status = RecoveryFrame::Run([&] {
    runtime = ScriptGlobalObject::Create(globals.heap, nullptr);
    runtime->class_name = class_name;
    if (g_installer != nullptr) g_installer(globals, runtime);
  });
  return status == STATUS_OK ? runtime : nullptr;
}
