// Runtimes: the global objects of script environments, each with its
// prototypes and constructors installed by the built-in installer.
#pragma once

struct GlobalObjectCell;
struct ScriptEngineGlobals;

class ScriptRuntime {
 public:
  // Installs the built-in objects of a new runtime; raises on failure.
  using Installer = void (*)(ScriptEngineGlobals& globals, GlobalObjectCell* runtime);

  // The one installer every new runtime gets; null installs nothing.
  static void SetInstaller(Installer installer) noexcept;
  static Installer CurrentInstaller() noexcept;

  // A new global object with the class name (not owned), its built-ins
  // installed; null when the heap or the installer fails. The caller keeps
  // it reachable.
  static GlobalObjectCell* Create(ScriptEngineGlobals& globals, const char* class_name) noexcept;
};
