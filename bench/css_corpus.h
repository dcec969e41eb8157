// The real style sheets the style tests read (core/style/tests/data/
// corpus.txt lists them), read once per benchmark program, and one core with
// the markup and style modules for the style benchmarks.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "core/base/module/core.h"
#include "core/base/module/core_module.h"
#include "core/base/status/raise.h"
#include "core/base/strings/utf_convert.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/document/markup_module.h"
#include "core/style/module/style_module.h"

// Every sheet of the corpus, each followed by a line feed.
inline const std::string& CssCorpusBytes() {
  static const std::string bytes = [] {
    std::ifstream list(std::string(NIMBO_SOURCE_DIR) + "/core/style/tests/data/corpus.txt");
    std::string path;
    std::string all;
    while (std::getline(list, path)) {
      if (path.empty() || path[0] == '#') continue;
      std::ifstream file(path, std::ios::binary);
      std::ostringstream text;
      text << file.rdbuf();
      all += text.str();
      all += "\n";
    }
    return all;
  }();
  return bytes;
}

inline const std::u16string& CssCorpusText() {
  static const std::u16string text = [] {
    const std::string& bytes = CssCorpusBytes();
    std::u16string out(Utf16LengthOfUtf8(bytes.data(), static_cast<int>(bytes.size())), u' ');
    out.resize(DecodeUtf8(bytes.data(), static_cast<int>(bytes.size()), out.data()));
    return out;
  }();
  return text;
}

// A core with the markup and style modules started; ready says whether it
// could be made.
struct StyleBenchCore {
  StyleBenchCore() {
    SetCoreClock(&clock);
    if (!Core::Create().IsOk()) return;
    if (!g_core.InstallModule(MarkupModule::SLOT, &markup).IsOk()) return;
    if (!g_core.InstallModule(StyleModule::SLOT, &style).IsOk()) return;
    ready = RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk();
  }
  ManualClock clock{0, 1.6e12};
  MarkupModule markup;
  StyleModule style;
  bool ready = false;
};
