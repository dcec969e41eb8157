/*
 * Sets up and takes down the embedding layer's module around its base class: the base comes up
 * first and goes down last.
 */
#include "embed/druv_embedding_module.h"

#include "core/base/status/raise.h"
#include "core/file/core_file.h"
#include "core/prefs/ini_file.h"
#include "embed/dialogs/dialog_page_manager.h"

DruvEmbeddingModule& DruvEmbeddingModule::Get() {
  static DruvEmbeddingModule module;
  return module;
}

// Defaulted here because the Own members need their complete types to delete them.
DruvEmbeddingModule::~DruvEmbeddingModule() = default;

void DruvEmbeddingModule::Init(const CoreStartupInfo& info) {
  CoreModule::Init(info);
  Own<DialogPageManager> manager = MakeOwn<DialogPageManager>();
  if (!manager) RaiseFailure(STATUS_NO_MEMORY);
  const Status status = manager->Init();
  if (status.IsError()) RaiseFailure(status);
  dialog_page_manager = std::move(manager);
}

void DruvEmbeddingModule::Destroy() {
  dialog_page_manager.reset();
  CoreModule::Destroy();
}

void DruvEmbeddingModule::DeleteInputFiles() {
  // The IniFile goes first, so it never outlives its file.
  input_ini.reset();
  input_file.reset();
}
