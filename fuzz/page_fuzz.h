// For the fuzz targets over pages: a core with the console, URL, markup
// and charset modules for one input, whose readers decode by charset.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/console/console_module.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/doctree/document/markup_module.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/url/testing/reader_charsets.h"
#include "core/url/resource/url_reader.h"
#include "core/url/service/url_module.h"
#include "fuzz/fuzz_support.h"

namespace fuzz {

// Runs run(data, size) in a fresh core with the page modules started.
inline void RunInPageCore(void (*run)(const uint8_t*, size_t), const uint8_t* data, size_t size) {
  Check(Core::Create().IsOk());
  {
    ConsoleModule console;
    UrlModule urls;
    MarkupModule markup;
    CharsetModule charsets;
    Check(g_core.InstallModule(ConsoleModule::SLOT, &console).IsOk());
    Check(g_core.InstallModule(UrlModule::SLOT, &urls).IsOk());
    Check(g_core.InstallModule(MarkupModule::SLOT, &markup).IsOk());
    Check(g_core.InstallModule(CharsetModule::SLOT, &charsets).IsOk());
    Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    ReaderCharsets hook;
    SetUrlReaderHook(&hook);
    run(data, size);
    SetUrlReaderHook(nullptr);
    g_core.DestroyModules();
  }
  Core::Delete();
}

}  // namespace fuzz
