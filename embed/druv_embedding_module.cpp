#include "embed/druv_embedding_module.h"

#include "core/file/core_file.h"
#include "core/prefs/ini_file.h"

DruvEmbeddingModule& DruvEmbeddingModule::Get() {
  static DruvEmbeddingModule module;
  return module;
}

void DruvEmbeddingModule::DeleteInputFiles() {
  input_ini.reset();
  input_file.reset();
}
