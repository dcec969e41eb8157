// What keeps a document's radio groups current when the tree changes under
// them: a form's new id, a radio button's new name, type or form, and radio
// buttons inserted by scripts. The tree's attribute changes call these.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class FormPageDocument;
class MarkupNode;

namespace FormRegistry {

// The form's id changed: every radio button whose form attribute (its own
// or a fieldset's) may have named the old id or names the new one goes to
// the group it belongs to now, and the groups it left and joined take
// their flags again. The first failure is answered after all were tried.
[[nodiscard]] Status RenameForm(FormPageDocument* document, MarkupNode* form);
// The input's name, type or form attribute changed: it leaves its old
// group and, while it is a radio button, joins the one it belongs to now.
[[nodiscard]] Status RegroupRadio(FormPageDocument* document, MarkupNode* input);
// RegroupRadio for each inserted radio button; the first failure is
// answered after all were tried.
[[nodiscard]] Status RebuildRadioGroups(FormPageDocument* document, MarkupNode* const* inputs,
                                        int32_t count);

}  // namespace FormRegistry
