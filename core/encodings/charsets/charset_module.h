// CharsetModule: the charset subsystem's part of g_core. Opens the table
// file, loads the charset ids, installs the converter factory and the
// core's table hook.
#pragma once

#include "core/base/module/core_module.h"
#include "core/base/strings/charset_table_hook.h"
#include "core/encodings/charsets/charset_factory.h"
#include "core/encodings/charsets/charset_registry.h"
#include "core/encodings/charsets/charset_table_store.h"

class CharsetModule : public CoreModule, private CharsetTableHook {
 public:
  // The file in its folder: "encoding.bin" in the profile root when running.
  CharsetModule() noexcept;
  CharsetModule(const char* file_name, int32_t folder_id) noexcept;
  static constexpr int SLOT = 7;
  // The module in g_core's slot; null without one.
  static CharsetModule* Current() noexcept;
  ~CharsetModule() override;

  // Raises only when out of memory: without a usable table file the
  // Unicode charsets, ISO-8859-1 and US-ASCII still work. The display
  // preferences then store charset names canonical, and "Force Encoding"
  // and "Fallback HTML Encoding" default by the UI language.
  void Init(const CoreStartupInfo& info) override;
  // Removes the factory and the hook and frees every table.
  void Destroy() override;
  int ReleaseCaches(bool aggressive) override;

  // Null outside Init and Destroy.
  CharsetTableStore* Tables() noexcept { return store_.get(); }
  CharsetRegistry& Registry() noexcept { return registry_; }
  const CharsetRegistry& Registry() const noexcept { return registry_; }

 private:
  Status GetHighHalf(const char* charset, uni_char* out, size_t count) override;
  void SetEncodingPreferences(const uni_char* language_file_name);

  const char* file_name_;
  int32_t folder_id_;
  Own<CharsetTableStore> store_;
  Own<CharsetFactory> factory_;
  CharsetRegistry registry_;
  bool canonicaliser_installed_ = false;
  bool display_defaults_set_ = false;
};
