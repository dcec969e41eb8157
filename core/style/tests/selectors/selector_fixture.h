// A core with the markup module (and so the namespace registry) and the
// style module for the
// selector tests, and builders of selector objects.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/strings/utf_convert.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/document/markup_module.h"
#include "core/style/module/style_module.h"
#include "core/style/selectors/style_selector.h"
#include "core/xml/xml_ns_registry.h"

namespace selector_test {

// Null stays null and does not reach UniStrDup.
inline uni_char* Dup(const char16_t* text) { return text ? UniStrDup(text) : nullptr; }

// A UTF-8 byte never gives more than one UTF-16 unit, so text.size() units are enough; "é" takes
// two bytes and is cut to one unit.
inline std::u16string Wide(const std::string& text) {
  std::u16string out(text.size(), u'\0');
  const int n = DecodeUtf8(text.data(), static_cast<int>(text.size()),
                           reinterpret_cast<uni_char*>(out.data()));
  out.resize(static_cast<size_t>(n));
  return out;
}

// The result is pure ASCII: U+00E9 becomes "<00e9>". Null gives an empty string, so a caller that
// must tell null from empty tests for it first.
inline std::string Narrow(const uni_char* text) {
  std::string out;
  for (const uni_char* p = text; p && *p; ++p) {
    if (*p < 128) {
      out += static_cast<char>(*p);
    } else {
      char hex[16];
      snprintf(hex, sizeof hex, "<%04x>", static_cast<unsigned>(*p));
      out += hex;
    }
  }
  return out;
}

inline std::string SerializeText(const StyleSelector& selector, bool default_namespace = false) {
  TextBuffer buffer;
  EXPECT_EQ(selector.Serialize(&buffer, default_namespace), STATUS_OK);
  return Narrow(buffer.CStr());
}

class SelectorFixture : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // Modules go in before InitCore, and the registry, which comes with the markup module, is
    // fetched only after it.
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &module_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(StyleModule::SLOT, &style_module_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    registry_ = XmlNsRegistry::Current();
    ASSERT_NE(registry_, nullptr);
  }

  // Members, because the core is given their addresses and runs until TearDown.
  MarkupModule module_;
  StyleModule style_module_;
  XmlNsRegistry* registry_ = nullptr;
};

}  // namespace selector_test
