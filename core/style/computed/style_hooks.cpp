#include "core/style/computed/style_root_defaults.h"
#include "core/style/computed/style_value_list.h"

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
  value_list_reader = reader.count && reader.entry ? reader : StyleValueListReader();
}

int32_t StyleValueCount(const StyleDecl* decl) noexcept {
  if (!decl || !value_list_reader.count) return 0;
  int32_t count = value_list_reader.count(decl);
  return count > 0 ? count : 0;
}

StyleValueEntry StyleValueAt(const StyleDecl* decl, int32_t index) noexcept {
  if (index < 0 || index >= StyleValueCount(decl)) return StyleValueEntry();
  return value_list_reader.entry(decl, index);
}
