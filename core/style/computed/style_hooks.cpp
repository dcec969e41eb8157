/*
 * Holds two readers that other code installs at run time, one for root defaults and one for the
 * entries of a declaration's value list. Callers go through the Read and StyleValue functions,
 * which give false, 0 or an empty entry when there is nothing to read.
 */
#include "core/style/computed/style_root_defaults.h"
#include "core/style/computed/style_value_list.h"
#include "core/style/declarations/style_decl.h"

namespace {

StyleRootDefaultsReader root_defaults_reader = nullptr;
StyleValueListReader value_list_reader;

}  // namespace

void SetStyleRootDefaultsReader(StyleRootDefaultsReader reader) noexcept {
  root_defaults_reader = reader;
}

bool ReadStyleRootDefaults(const MarkupDocState* state, StyleRootDefaults* out) noexcept {
  if (!state || !root_defaults_reader) return false;
  return root_defaults_reader(state, out);
}

void SetStyleValueListReader(const StyleValueListReader& reader) noexcept {
  // A reader is taken only with both functions present, so that count and entry come from the same
  // source.
  value_list_reader = reader.count && reader.entry ? reader : StyleValueListReader();
}

// Without an installed reader the declaration's own item array is read.
int32_t StyleValueCount(const StyleDecl* decl) noexcept {
  if (!decl) return 0;
  int32_t count = 0;
  if (value_list_reader.count) {
    count = value_list_reader.count(decl);
  } else if (decl->GetItems()) {
    count = decl->GetCount();
  }
  return count > 0 ? count : 0;
}

StyleValueEntry StyleValueAt(const StyleDecl* decl, int32_t index) noexcept {
  // The count is 0 for a null declaration or one without items, so this test covers those too.
  if (index < 0 || index >= StyleValueCount(decl)) return StyleValueEntry();
  if (value_list_reader.entry) return value_list_reader.entry(decl, index);
  const StyleArrayItem& item = decl->GetItems()[index];
  StyleValueEntry entry;
  entry.type = item.type;
  if (StyleItemHoldsNumber(item.type)) {
    entry.number = item.number;
  } else if (!StyleItemHoldsText(item.type)) {
    entry.color = static_cast<uint32_t>(item.integer);
  }
  return entry;
}
