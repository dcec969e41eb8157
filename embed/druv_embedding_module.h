// DruvEmbeddingModule: the embedding layer's module of g_core (slot 52). It
// holds the globals, the one instance, the input manager's "input.ini"
// file and its IniFile, and the scheduler hook the instance installs.
//
// Threads: the thread that runs implementations.
#pragma once

#include "core/base/memory/own.h"
#include "core/base/module/core_module.h"
#include "core/modules/module_slots.h"

class CoreFile;
class DialogPageManager;
class DruvGlobals;
class DruvInstance;
class DruvMessageLoopHook;
class IniFile;

class DruvEmbeddingModule : public CoreModule {
 public:
  static constexpr int SLOT = MODULE_SLOT_EMBEDDING;

  // The one module, which app/ installs into its slot; it outlives every
  // core, since the globals are made before the modules are installed.
  static DruvEmbeddingModule& Get();

  DruvGlobals* globals = nullptr;
  DruvInstance* instance = nullptr;
  // The internal dialog pages, from Init to Destroy.
  Own<DialogPageManager> dialog_page_manager;
  Own<CoreFile> input_file;
  Own<IniFile> input_ini;
  DruvMessageLoopHook* message_loop_hook = nullptr;

  ~DruvEmbeddingModule() override;
  // Makes the dialog pages' manager, which registers their script
  // function; a failure raises.
  void Init(const CoreStartupInfo& info) override;
  // Every dialog page closes.
  void Destroy() override;

  // The "input.ini" objects go with the instance.
  void DeleteInputFiles();
};
