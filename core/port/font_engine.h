// FontEngine: the one font engine of the process and the calls through which
// the rest of the system reaches it. The engine lives in FontEngineModule, the
// module of g_core's font-engine slot, from the embedding layer's start-up
// (FontEngine::Create) to its shutdown (FontEngine::Destroy). Every forwarder
// passes its arguments on unchanged; without an engine they answer -1, 0 or
// null.
//
// Create and Destroy run on the UI thread while the core thread is not
// running; the forwarders on the core thread.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/module/core.h"
#include "core/base/module/core_module.h"
#include "core/base/status/status.h"
#include "core/port/port_font_engine.h"

class FontEngineModule : public CoreModule {
 public:
  static constexpr int SLOT = 1;

  PortFontEngine* Engine() const { return engine_.get(); }
  Own<PortFontEngine>& EngineSlot() { return engine_; }

 private:
  Own<PortFontEngine> engine_;
};

class FontEngine {
 public:
  // -2 when the engine reported -2, -1 for any other failure (also when the
  // slot holds no FontEngineModule), else 0. An engine made before is kept.
  static Status Create() {
    FontEngineModule* module = Module();
    if (module == nullptr) return STATUS_ERROR;
    if (module->Engine() != nullptr) return STATUS_OK;
    Own<PortFontEngine> engine;
    const Status status = PortFontEngine::Create(&engine);
    if (status == STATUS_NO_MEMORY) return STATUS_NO_MEMORY;
    if (status.IsError() || engine == nullptr) return STATUS_ERROR;
    module->EngineSlot() = std::move(engine);
    return STATUS_OK;
  }
  static void Destroy() {
    if (FontEngineModule* module = Module()) module->EngineSlot().reset();
  }
  static PortFontEngine* Engine() {
    FontEngineModule* module = Module();
    return module != nullptr ? module->Engine() : nullptr;
  }

  [[nodiscard]] static Status AddFont(const char* path) {
    PortFontEngine* engine = Engine();
    return engine != nullptr ? Narrow(engine->AddFont(path)) : STATUS_ERROR;
  }
  [[nodiscard]] static Status EnumerateFonts() {
    PortFontEngine* engine = Engine();
    return engine != nullptr ? Narrow(engine->EnumerateFonts()) : STATUS_ERROR;
  }
  static void OnFontsReset() {
    if (PortFontEngine* engine = Engine()) engine->OnFontsReset();
  }
  static int32_t GetFontCount() {
    PortFontEngine* engine = Engine();
    return engine != nullptr ? engine->GetFontCount() : 0;
  }
  [[nodiscard]] static Status GetFontInfo(int32_t number, PortFontInfo* info) {
    PortFontEngine* engine = Engine();
    return engine != nullptr ? Narrow(engine->GetFontInfo(number, info)) : STATUS_ERROR;
  }
  static int32_t GetStringWidth(PortEngineFont* font, const uni_char* text, int32_t length,
                                int32_t spacing) {
    PortFontEngine* engine = Engine();
    return engine != nullptr ? engine->GetStringWidth(font, text, length, spacing) : 0;
  }
  static int32_t DrawString(PortEngineFont* font, const uni_char* text, int32_t length, int32_t x,
                            int32_t y, int32_t spacing, PixelBuffer* target) {
    PortFontEngine* engine = Engine();
    return engine != nullptr ? engine->DrawString(font, text, length, x, y, spacing, target) : -1;
  }
  static PortEngineFont* CreateFont(int32_t number, int32_t pixel_size, bool bold, bool italic) {
    PortFontEngine* engine = Engine();
    return engine != nullptr ? engine->CreateFont(number, pixel_size, bold, italic) : nullptr;
  }
  static void ReleaseFont(PortEngineFont* font) {
    if (PortFontEngine* engine = Engine()) engine->ReleaseFont(font);
  }

 private:
  static FontEngineModule* Module() {
    if (!Core::Exists()) return nullptr;
    return dynamic_cast<FontEngineModule*>(g_core.Module(FontEngineModule::SLOT));
  }
  static Status Narrow(Status status) {
    if (status == STATUS_NO_MEMORY) return STATUS_NO_MEMORY;
    return status.IsError() ? STATUS_ERROR : STATUS_OK;
  }
};
