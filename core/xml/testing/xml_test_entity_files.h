// Test support: local files for entities, listed by identifier (public,
// else URL) with their texts in memory.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "core/xml/xml_text_source.h"

class XmlTestEntityFiles : public XmlEntityFiles {
 public:
  // Identifier (public, else URL) to file name; file name to text.
  std::map<std::u16string, std::u16string> entries;
  std::map<std::u16string, std::u16string> texts;
  bool always_use_file = false;

  // Looked up without allocating, so that allocation sweeps reach only the
  // stack's own allocations.
  Status Find(std::u16string_view public_id, std::u16string_view url, bool allowed, UniString* file,
              bool* listed) noexcept override {
    const std::u16string* name = Lookup(entries, public_id.empty() ? url : public_id);
    *listed = name != nullptr;
    if (*listed && (!allowed || always_use_file)) return file->Set(name->c_str());
    return STATUS_OK;
  }
  Status ReadInto(std::u16string_view name, XmlTextSource* source, bool* opened) noexcept override {
    const std::u16string* text = Lookup(texts, name);
    *opened = text != nullptr;
    if (!*opened) return STATUS_OK;
    return source->AppendText(text->data(), static_cast<int32_t>(text->size()), false, true);
  }
  static const std::u16string* Lookup(const std::map<std::u16string, std::u16string>& map,
                                      std::u16string_view key) noexcept {
    for (const auto& [name, value] : map) {
      if (name == key) return &value;
    }
    return nullptr;
  }
};
