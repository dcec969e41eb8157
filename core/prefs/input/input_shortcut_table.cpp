#include "core/prefs/input/input_shortcut_table.h"

#include <utility>

#include "core/base/containers/string_vector.h"
#include "core/base/memory/own.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/strings/uni_string.h"
#include "core/base/unicode/uni_case.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/input/input_key_names.h"

struct InputShortcutTable::Binding {
  ~Binding() { DeleteInputAction(chain); }

  uint32_t key = 0;
  uint32_t modifiers = 0;
  InputCommand* chain = nullptr;
};

struct InputShortcutTable::Section {
  ByteString name;
  OwningPtrVector<Binding> bindings;
};

namespace {

struct ModifierName {
  const uni_char* name;
  uint32_t bit;
};

constexpr ModifierName MODIFIER_NAMES[] = {
    {u"Ctrl", INPUT_MODIFIER_CTRL}, {u"Control", INPUT_MODIFIER_CTRL}, {u"Shift", INPUT_MODIFIER_SHIFT},
    {u"Alt", INPUT_MODIFIER_ALT},   {u"Meta", INPUT_MODIFIER_META},
};

uint32_t ModifierByName(const uni_char* name, int n) noexcept {
  for (const ModifierName& modifier : MODIFIER_NAMES) {
    if (static_cast<int>(UniStrLen(modifier.name)) == n && UniStrNCompareNoCase(modifier.name, name, n) == 0) {
      return modifier.bit;
    }
  }
  return 0;
}

bool IsSurrogate(uni_char c) noexcept { return c >= 0xD800 && c <= 0xDFFF; }

}  // namespace

uint32_t NormalizeShortcutKey(uint32_t key) noexcept {
  if (key == 0 || key > 0xFFFF || (key >= INPUT_KEY_FIRST && key <= INPUT_KEY_LAST)) return key;
  return UniToUpper(static_cast<uni_char>(key));
}

Status ParseShortcutKey(const uni_char* text, uint32_t* key, uint32_t* modifiers) noexcept {
  *key = 0;
  *modifiers = 0;
  if (!text) return STATUS_ERROR;
  uint32_t bits = 0;
  const uni_char* p = text;
  for (;;) {
    while (*p && UniIsWhiteSpace(*p)) ++p;
    if (!*p) return STATUS_ERROR;  // no key after the modifiers
    const uni_char* word = p;
    while (*p && !UniIsWhiteSpace(*p)) ++p;
    int n = static_cast<int>(p - word);
    const uni_char* rest = p;
    while (*rest && UniIsWhiteSpace(*rest)) ++rest;
    if (*rest) {
      uint32_t bit = ModifierByName(word, n);
      if (!bit) return STATUS_ERROR;
      bits |= bit;
      continue;
    }
    uint32_t code = KeyCodeByName(word, n);
    if (!code && n == 1 && !IsSurrogate(*word)) code = *word;
    if (!code) return STATUS_ERROR;
    *key = NormalizeShortcutKey(code);
    *modifiers = bits;
    return STATUS_OK;
  }
}

InputShortcutTable::InputShortcutTable() noexcept = default;
InputShortcutTable::~InputShortcutTable() = default;

InputShortcutTable::Section* InputShortcutTable::FindSection(const char* name) const noexcept {
  if (!name) return nullptr;
  for (int32_t i = 0; i < sections_.GetCount(); ++i) {
    Section* section = sections_.Get(i);
    if (section->name.CompareNoCase(name) == 0) return section;
  }
  return nullptr;
}

Status InputShortcutTable::AddSection(const char* name, Section** out) {
  *out = FindSection(name);
  if (*out) return STATUS_OK;
  Own<Section> section = MakeOwn<Section>();
  if (!section || section->name.Set(name).IsError()) return STATUS_NO_MEMORY;
  Section* added = section.get();
  if (sections_.Add(std::move(section)).IsError()) return STATUS_NO_MEMORY;
  *out = added;
  return STATUS_OK;
}

Status InputShortcutTable::Add(const char* section_name, const uni_char* key_text, const uni_char* action_text) {
  if (!section_name || !*section_name) return STATUS_ERROR;
  uint32_t key = 0;
  uint32_t modifiers = 0;
  if (ParseShortcutKey(key_text, &key, &modifiers).IsError()) return STATUS_ERROR;
  InputCommand* chain = nullptr;
  Status status = InputCommand::Parse(action_text, &chain);
  if (status.IsError()) return status;

  Own<Binding> binding = MakeOwn<Binding>();
  if (!binding) {
    DeleteInputAction(chain);
    return STATUS_NO_MEMORY;
  }
  binding->key = key;
  binding->modifiers = modifiers;
  binding->chain = chain;
  Section* section = nullptr;
  if (AddSection(section_name, &section).IsError() || section->bindings.Add(std::move(binding)).IsError()) {
    return STATUS_NO_MEMORY;
  }
  // The later binding wins: drop an earlier one of the same key.
  for (int32_t i = 0; i < section->bindings.GetCount() - 1; ++i) {
    Binding* old = section->bindings.Get(i);
    if (old->key == key && old->modifiers == modifiers) {
      section->bindings.Take(i).reset();
      break;
    }
  }
  return STATUS_OK;
}

const InputCommand* InputShortcutTable::Find(const char* section_name, uint32_t key,
                                             uint32_t modifiers) const noexcept {
  const Section* section = FindSection(section_name);
  if (!section) return nullptr;
  key = NormalizeShortcutKey(key);
  for (int32_t i = 0; i < section->bindings.GetCount(); ++i) {
    const Binding* binding = section->bindings.Get(i);
    if (binding->key == key && binding->modifiers == modifiers) return binding->chain;
  }
  return nullptr;
}

int32_t InputShortcutTable::BindingCount(const char* section_name) const noexcept {
  const Section* section = FindSection(section_name);
  return section ? section->bindings.GetCount() : 0;
}

void InputShortcutTable::Clear() noexcept { sections_.Destroy(); }

namespace {

// One ini line as a binding: -1 when it does not parse.
Status AddEntry(InputShortcutTable* table, const char* section, const IniEntry& entry) {
  UniString key;
  UniString value;
  if (key.SetFromUtf8(entry.key.CStr()).IsError() || value.SetFromUtf8(entry.value.CStr()).IsError()) {
    return STATUS_NO_MEMORY;
  }
  return table->Add(section, key.CStr(), value.CStr());
}

}  // namespace

Status InputShortcutTable::Load(const IniFile& ini, int32_t* skipped) {
  Clear();
  if (skipped) *skipped = 0;
  auto load = [&]() -> Status {
    StringVector names;
    RETURN_IF_ERROR(ini.GetSectionNames(&names));
    for (int i = 0; i < names.Count(); ++i) {
      ByteString name;
      IniSection section;
      RETURN_IF_ERROR(name.SetUtf8(names.Get(i)->CStr()));
      Status status = ini.ReadSection(name.CStr(), &section);
      if (status == STATUS_MISSING) continue;
      RETURN_IF_ERROR(status);
      for (int32_t e = 0; e < section.EntryCount(); ++e) {
        const IniEntry* entry = section.Entry(e);
        if (entry->IsComment()) continue;
        Status added = AddEntry(this, name.CStr(), *entry);
        if (added == STATUS_NO_MEMORY) return added;
        if (added.IsError() && skipped) ++*skipped;
      }
    }
    return STATUS_OK;
  };
  if (load().IsError()) {
    Clear();
    return STATUS_NO_MEMORY;
  }
  return STATUS_OK;
}
