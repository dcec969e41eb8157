#include "core/style/sheets/style_rule_binding.h"

void StyleRuleBinding::Release() noexcept {
  // Deletes itself by contract: the count is the only owner.
  if (--references_ <= 0) delete this;
}
