#include "core/pages/completion/snapshot_state_record.h"

#include <algorithm>

#include "core/doctree/attributes/form_value.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/field_value.h"
#include "core/forms/form_input_type.h"
#include "core/forms/list_field_value.h"
#include "core/pages/document/page_document.h"

Status SnapshotStateRecord::Make(PageDocument* page, Own<DocumentStateRecord>* out) {
  out->reset();
  Own<SnapshotStateRecord> record = MakeOwn<SnapshotStateRecord>(page);
  if (!record) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(DocStateSnapshot::Create(&record->snapshot_, record.get()));
  *out = std::move(record);
  return STATUS_OK;
}

int32_t SnapshotStateRecord::RestoreStep() {
  if (!snapshot_) return STATE_RESTORE_DONE;
  const int32_t step = snapshot_->RestoreFormValues();
  if (step < 0) return step;
  return step == SNAPSHOT_SCRIPT_STARTED ? STATE_RESTORE_YIELDS : STATE_RESTORE_DONE;
}

MarkupNode* SnapshotStateRecord::Root() { return page_->GetRootElement(); }

MarkupNode* SnapshotStateRecord::PointerElement(bool* activating) {
  *activating = false;
  return nullptr;
}

Status SnapshotStateRecord::CopyFormValue(MarkupNode* control, DocStateValue* out, bool* keep) {
  *keep = false;
  FieldValue* value = FieldValue::Of(control);
  if (!value || !(value->GetFlags() & FieldValue::FLAG_CHANGED_BY_USER)) return STATUS_OK;
  // A file input's paths are only ever the user's own choice, made anew.
  if (control->GetInputType() == FORM_INPUT_FILE) return STATUS_OK;
  const int32_t kind = value->GetKind();
  if (kind == FieldValue::KIND_OUTPUT || kind == FieldValue::KIND_KEYGEN ||
      kind == FieldValue::KIND_BUTTON)
    return STATUS_OK;
  Own<FieldValue> copy = value->CloneForElement(control);
  if (!copy) return STATUS_NO_MEMORY;
  out->copy = std::move(copy);
  out->serial = static_cast<uint32_t>(std::max(value->GetChangeSerial(), 0));
  out->send_change = true;
  *keep = true;
  return STATUS_OK;
}

void SnapshotStateRecord::PutFormValue(MarkupNode* control, Own<AttrValueObject> value) {
  FieldValue* current = FieldValue::Of(control);
  if (!current || !value) return;
  // The control keeps its own value object (and any widget bound to it)
  // and takes the kept state. A list has no text of its own (its options
  // carry the choice), yet stays the user's so that leaving the page again
  // keeps it.
  const Status taken = TakeCurrentFieldValue(*value, current);
  if (taken.IsError() && taken != STATUS_NO_STEP) return;
  current->SetFlags(FieldValue::FLAG_CHANGED | FieldValue::FLAG_CHANGED_BY_USER, true);
}

bool SnapshotStateRecord::IsOptionSelected(MarkupNode* option) {
  return ListFieldValue::IsOptionSelected(option);
}

void SnapshotStateRecord::SetOptionSelected(MarkupNode* option, bool selected) {
  (void)ListFieldValue::SetOptionSelected(option, selected);
}

int32_t SnapshotStateRecord::ControlChanged(MarkupNode* control) {
  const int32_t told = page_->RestoreFormControl(control);
  if (told < 0) return told;
  return told == STATE_RESTORE_YIELDS ? SNAPSHOT_SCRIPT_STARTED : 0;
}
