/*
 * Copies registry values into the preference groups and later writes changes of those same
 * preferences back. ImportRegistryPrefs walks the keys in table order with a Visitor for each,
 * which finds the group that knows the name, writes the value there and has Remember note where it
 * came from. The change callbacks look that note up by group, index and kind, and do nothing for a
 * preference that was not imported. While importing_ is set they stay silent, so an import does
 * not write its own values back.
 */
#include "core/prefs/host/registry_pref_import.h"

#include <utility>

#include "core/base/memory/own.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/integer_text.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/strings/uni_string.h"

PrefRegistryVisitor::~PrefRegistryVisitor() = default;
PrefRegistry::~PrefRegistry() = default;

// The order decides which key wins. Remembered entries keep pointers to these key texts without
// copying them, so the texts have to outlive every import object.
const RegistryPrefImport::KeyMapping RegistryPrefImport::KEYS[] = {
    {u"Software\\Nimbo\\Proxy", "Proxy"},
    {u"Software\\Nimbo\\Prefs\\Proxy", "Proxy"},
    {u"Software\\Nimbo\\Prefs\\User Prefs", "User Prefs"},
};
const int32_t RegistryPrefImport::KEY_COUNT = sizeof(KEYS) / sizeof(KEYS[0]);

RegistryPrefImport::~RegistryPrefImport() = default;

class RegistryPrefImport::Visitor : public PrefRegistryVisitor {
 public:
  Visitor(RegistryPrefImport* owner, const KeyMapping& mapping, PrefGroup* const* groups, int32_t count)
      : owner_(owner), mapping_(mapping), groups_(groups), count_(count) {}

  Status Visit(const uni_char* name, uint32_t type, const uni_char* text, uint32_t number) override {
    // 63 units and the terminator are what Imported::name holds. A longer name is skipped, since a
    // cut one would send later changes to a different registry value.
    if (!name || !*name || UniStrLen(name) >= 64) return STATUS_OK;
    ByteString key;
    if (key.SetUtf8(name).IsError()) return STATUS_NO_MEMORY;
    UniString value;
    if (type == PREF_REGISTRY_NUMBER) {
      char digits[DECIMAL_TEXT_SIZE];
      // The number is taken as signed: 4294967295 becomes "-1", and PrefIntChanged casts -1 back
      // to the same 32 bits.
      FormatDecimal(static_cast<int32_t>(number), digits);
      if (value.SetFrom8(digits).IsError()) return STATUS_NO_MEMORY;
    } else if (type == PREF_REGISTRY_STRING || type == PREF_REGISTRY_EXPAND_STRING) {
      if (value.Set(text ? text : u"").IsError()) return STATUS_NO_MEMORY;
    } else {
      return STATUS_OK;
    }
    for (int32_t g = 0; g < count_; ++g) {
      PrefGroup* group = groups_[g];
      if (!group) continue;
      // An integer preference is looked for before a string one, and the kind is remembered
      // because the two lookups answer separate indexes. The first group that knows the key ends
      // the search.
      int32_t index = group->FindInt(mapping_.section, key.CStr());
      bool is_int = index >= 0;
      if (!is_int) index = group->FindString(mapping_.section, key.CStr());
      if (index < 0) continue;
      // Only keys a table defines reach the file, checked by the group.
      if (!group->WritePrefByKey(mapping_.section, key.CStr(), value.CStr())) return STATUS_OK;
      ++imported_;
      return owner_->Remember(group->Id(), index, is_int, mapping_.key, name);
    }
    return STATUS_OK;
  }
  int32_t Imported() const { return imported_; }

 private:
  RegistryPrefImport* owner_;
  const KeyMapping& mapping_;
  PrefGroup* const* groups_;
  int32_t count_;
  int32_t imported_ = 0;
};

Status RegistryPrefImport::Remember(int32_t group_id, int32_t index, bool is_int, const uni_char* key,
                                    const uni_char* name) {
  // A preference met under a second key reuses its entry, so ImportedCount counts preferences
  // while the import's answer counts writes. The entry then points at the later key, and changes
  // go back there.
  Imported* entry = const_cast<Imported*>(Find(group_id, index, is_int));
  if (!entry) {
    Own<Imported> made = MakeOwn<Imported>(group_id, index, is_int, key);
    if (!made) return STATUS_NO_MEMORY;
    entry = made.get();
    if (imported_.Add(std::move(made)).IsError()) return STATUS_NO_MEMORY;
  }
  entry->key = key;
  UniStrNCopy(entry->name, name, 63);
  entry->name[63] = 0;
  return STATUS_OK;
}

const RegistryPrefImport::Imported* RegistryPrefImport::Find(int32_t group_id, int32_t index,
                                                             bool is_int) const noexcept {
  for (int32_t i = 0; i < imported_.GetCount(); ++i) {
    const Imported* entry = imported_.Get(i);
    if (entry->group_id == group_id && entry->index == index && entry->is_int == is_int) return entry;
  }
  return nullptr;
}

int32_t RegistryPrefImport::ImportRegistryPrefs(PrefGroup* const* groups, int32_t group_count) {
  if (!registry_) return 0;
  int32_t imported = 0;
  // Set before the first write, since a group this object is already registered with may call back
  // during the walk.
  importing_ = true;
  // A group's write raises out of the walk, past the code below.
  auto listen_again = OnRaise([this] { importing_ = false; });
  for (int32_t k = 0; k < KEY_COUNT; ++k) {
    Visitor visitor(this, KEYS[k], groups, group_count);
    Status status = registry_->ForEachValue(KEYS[k].key, &visitor);
    imported += visitor.Imported();
    // Other failures, such as a key that cannot be opened, only end that key's walk; the next key
    // is still read.
    if (status == STATUS_NO_MEMORY) RaiseNoMemory();
  }
  importing_ = false;
  return imported;
}

int32_t RegistryPrefImport::RegisterWith(PrefGroup* const* groups, int32_t group_count) {
  int32_t registered = 0;
  for (int32_t g = 0; g < group_count; ++g) {
    if (!groups[g]) continue;
    // A raise from one group is turned into a status here, so the remaining groups still get their
    // listener.
    Status status = RecoveryFrame::Run([&] { return groups[g]->AddListener(this); });
    if (status.IsOk()) ++registered;
  }
  return registered;
}

void RegistryPrefImport::PrefStringChanged(int32_t group_id, int32_t index, const uni_char* value) {
  const Imported* entry = importing_ ? nullptr : Find(group_id, index, false);
  if (entry) registry_->WriteString(entry->key, entry->name, value ? value : u"").Ignore();
}

void RegistryPrefImport::PrefIntChanged(int32_t group_id, int32_t index, int32_t value) {
  const Imported* entry = importing_ ? nullptr : Find(group_id, index, true);
  if (entry) registry_->WriteNumber(entry->key, entry->name, static_cast<uint32_t>(value)).Ignore();
}
