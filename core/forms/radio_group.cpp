/*
 * Sorts radio buttons into groups by owner form and name, and gives the members a flag that tells
 * whether their group has a checked button. The registry finds the table of a form or the
 * form-less one, the table finds the group by name, and the group unchecks members and spreads the
 * flag. Adding a checked radio through Add unchecks the others at once, while AddToForm and
 * AddFormAttributeRadios leave that to a later UncheckOthers. Groups hold node pointers that later
 * calls dereference, so a radio must leave its group before its node goes away.
 */
#include "core/forms/radio_group.h"

#include <new>

#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/check_field_value.h"
#include "core/forms/form_page_document.h"
#include "core/xml/xml_ns_registry.h"

namespace {

const uni_char* NameOf(const MarkupNode* radio) {
  const uni_char* name = radio->GetNameText();
  return name != nullptr ? name : u"";
}

// Its ancestors reach the root: a radio of a detached subtree has no
// form-less group.
bool IsInDocumentTree(const MarkupNode* node) {
  const TreeNode* walk = node;
  while (walk->Parent() != nullptr) walk = walk->Parent();
  return static_cast<const MarkupNode*>(walk)->Type() == 0;
}

void ApplyPseudoClasses(FormPageDocument* document, MarkupNode* element) {
  if (document != nullptr) (void)document->ApplyPseudoClassChanges(element);
}

}  // namespace

bool RadioGroup::HasOtherChecked(MarkupNode* radio) const {
  for (MarkupNode* member : members_) {
    if (member == radio) continue;
    CheckFieldValue* value = CheckFieldValue::Of(member);
    if (value != nullptr && value->IsChecked(member)) return true;
  }
  return false;
}

// A null document still sets the flags but re-applies no pseudo-classes. Members without a check
// value are passed over.
void RadioGroup::SetCheckedFlag(FormPageDocument* document, bool flag) {
  for (MarkupNode* member : members_) {
    CheckFieldValue* value = CheckFieldValue::Of(member);
    if (value == nullptr) continue;
    value->SetGroupFlag(flag);
    ApplyPseudoClasses(document, member);
  }
  checked_ = flag;
}

Status RadioGroup::AddMember(MarkupNode* radio) {
  // Adding a member again changes nothing, unverified_ included. A new member may already be
  // checked, so it makes the group unverified until UncheckOthers has run.
  if (members_.Find(radio) >= 0) return STATUS_OK;
  RETURN_IF_ERROR(members_.Add(radio));
  unverified_ = true;
  return STATUS_OK;
}

// An error returns before unverified_ is cleared, so an unverified group is scanned in full again
// by the next call.
Status RadioGroup::UncheckOthers(FormPageDocument* document, MarkupNode* radio) {
  bool found = false;
  bool unchecked_one = false;
  for (MarkupNode* member : members_) {
    if (member == radio) {
      found = true;
      // In a verified group A, B, C with B checked, picking C unchecks B and stops at C. Picking A
      // passes A first, unchecks B and then skips C without asking for its value.
      if (unchecked_one && !unverified_) break;
      continue;
    }
    // A verified group holds one checked member at most: once it is
    // unchecked only the radio itself is still looked for.
    if (unchecked_one && !unverified_) continue;
    CheckFieldValue* value = CheckFieldValue::Of(member);
    if (value == nullptr) continue;
    bool changed = false;
    // The other members take the flag because radio counts as the checked one. The flag of radio
    // itself is not touched in this walk; Add sets it after the call.
    if (!value->GetGroupFlag()) {
      value->SetGroupFlag(true);
      changed = true;
    }
    if (value->IsChecked(member)) {
      RETURN_IF_ERROR(value->SetChecked(member, false, document, false));
      if (document != nullptr) RETURN_IF_ERROR(document->OnFieldValueChanged(member, false, false));
      unchecked_one = true;
      changed = true;
    }
    if (changed) ApplyPseudoClasses(document, member);
  }
  // Cleared before AddMember, which sets it again: a radio that joins only here leaves the group
  // unverified, and the next call looks at every member.
  unverified_ = false;
  checked_ = true;
  if (!found) RETURN_IF_ERROR(AddMember(radio));
  return STATUS_OK;
}

RadioGroup* RadioGroupTable::FindOrAddGroup(const uni_char* name, bool create) {
  if (name == nullptr) name = u"";
  RadioGroup* group = nullptr;
  if (groups_.GetData(name, &group).IsOk()) return group;
  if (!create) return nullptr;
  Own<RadioGroup> made(new (std::nothrow) RadioGroup());
  if (made == nullptr || made->name_.Set(name).IsError()) return nullptr;
  // The key is the group's own copy of its name.
  if (groups_.Add(made->name_.CStr(), made.get()).IsError()) return nullptr;
  // Released only once the table holds the group; on each earlier return made still owns it and
  // deletes it.
  return made.release();
}

RadioGroupTable* RadioGroupRegistry::FindOrAddTable(MarkupNode* form, bool create) {
  // A null form selects the form-less table, which is made when first needed. With create set, a
  // null result means that no table could be made.
  if (form == nullptr) {
    if (formless_ == nullptr && create) formless_ = MakeOwn<RadioGroupTable>();
    return formless_.get();
  }
  RadioGroupTable* table = nullptr;
  if (tables_.GetData(form, &table).IsOk()) return table;
  if (!create) return nullptr;
  Own<RadioGroupTable> made = MakeOwn<RadioGroupTable>();
  if (made == nullptr || tables_.Add(form, made.get()).IsError()) return nullptr;
  return made.release();
}

// With create set, null can mean a form-less radio outside a document tree or a table that could
// not be made. Add tells the two apart by testing the tree again.
RadioGroupTable* RadioGroupRegistry::FindTableFor(FormPageDocument* document, MarkupNode* radio,
                                                  bool create) {
  MarkupNode* form = document != nullptr ? document->FindOwnerForm(radio) : nullptr;
  if (form != nullptr) return FindOrAddTable(form, create);
  if (!IsInDocumentTree(radio)) return nullptr;
  return FindOrAddTable(nullptr, create);
}

// Looks under the radio's present name and form. After either has changed, the group found may not
// hold the radio, so Remove and Regroup check the members too.
RadioGroup* RadioGroupRegistry::FindGroupOf(FormPageDocument* document, MarkupNode* radio) {
  RadioGroupTable* table = FindTableFor(document, radio, false);
  return table != nullptr ? table->FindOrAddGroup(NameOf(radio), false) : nullptr;
}

Status RadioGroupRegistry::Add(FormPageDocument* document, MarkupNode* form, MarkupNode* radio) {
  CheckFieldValue* value = CheckFieldValue::Of(radio);
  if (value == nullptr) return STATUS_ERROR;
  // A form attribute names the form, whatever encloses the radio.
  if (radio->HasAttribute(HTML_ATTRIBUTE_FORM, XML_NS_INDEX_HTML, false) && document != nullptr) {
    form = document->FindOwnerForm(radio);
  }
  RadioGroupTable* table =
      form != nullptr ? FindOrAddTable(form, true) : FindTableFor(document, radio, true);
  // No table is a success only for a form-less radio in a detached subtree, which simply joins no
  // group.
  if (table == nullptr)
    return form != nullptr || IsInDocumentTree(radio) ? STATUS_NO_MEMORY : STATUS_OK;
  RadioGroup* group = table->FindOrAddGroup(NameOf(radio), true);
  if (group == nullptr) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(group->AddMember(radio));
  if (value->IsChecked(radio)) {
    // Read before UncheckOthers, which sets the group's flag itself. If the group had a checked
    // member, the others carry the flag already and only the newcomer needs it; otherwise
    // SetCheckedFlag goes over all members, the newcomer included.
    const bool had_checked = group->IsChecked();
    RETURN_IF_ERROR(group->UncheckOthers(document, radio));
    if (had_checked) {
      value->SetGroupFlag(true);
    } else {
      group->SetCheckedFlag(document, true);
    }
  } else {
    value->SetGroupFlag(group->IsChecked());
  }
  return STATUS_OK;
}

void RadioGroupRegistry::Leave(FormPageDocument* document, RadioGroup* group, MarkupNode* radio) {
  CheckFieldValue* value = CheckFieldValue::Of(radio);
  // A radio whose type changed has no check value left to ask.
  const bool was_checked = value == nullptr || value->IsChecked(radio);
  group->RemoveMember(radio);
  // An unverified group can hold two checked members, so one of them leaving keeps the flag while
  // the other remains. The radio is no longer a member here and keeps its own flag until it joins
  // another group.
  if ((was_checked || group->IsChecked()) && !group->HasOtherChecked(radio))
    group->SetCheckedFlag(document, false);
}

void RadioGroupRegistry::Remove(FormPageDocument* document, MarkupNode* radio) {
  RadioGroup* group = FindGroupOf(document, radio);
  if (group == nullptr || group->Members().Find(radio) < 0) return;
  Leave(document, group, radio);
}

// The radio's old name and form are not known any more, so the groups of all tables are searched.
// The first hit is kept, and the null tests make the rest of the walk cheap.
RadioGroup* RadioGroupRegistry::FindGroupHolding(MarkupNode* radio) {
  RadioGroup* holding = nullptr;
  auto search = [&](RadioGroupTable* table) {
    table->ForEachGroup([&](RadioGroup* group) {
      if (holding == nullptr && group->Members().Find(radio) >= 0) holding = group;
    });
  };
  if (formless_ != nullptr) search(formless_.get());
  tables_.ForEach([&](void* data) {
    if (holding == nullptr) search(static_cast<RadioGroupTable*>(data));
  });
  return holding;
}

Status RadioGroupRegistry::Regroup(FormPageDocument* document, MarkupNode* radio) {
  const bool stays_radio = CheckFieldValue::IsRadio(radio) && CheckFieldValue::Of(radio) != nullptr;
  // Most changes leave the radio where it was: no search of every group.
  RadioGroup* due = stays_radio ? FindGroupOf(document, radio) : nullptr;
  if (due != nullptr && due->Members().Find(radio) >= 0) return STATUS_OK;
  // Leaving comes before joining: a radio still listed in its old group would be unchecked when
  // another button there is picked.
  if (RadioGroup* held = FindGroupHolding(radio)) Leave(document, held, radio);
  if (!stays_radio) return STATUS_OK;
  return Add(document, document != nullptr ? document->FindOwnerForm(radio) : nullptr, radio);
}

Status RadioGroupRegistry::AddToForm(MarkupNode* form, MarkupNode* radio) {
  CheckFieldValue* value = CheckFieldValue::Of(radio);
  if (value == nullptr) return STATUS_ERROR;
  RadioGroupTable* table = FindOrAddTable(form, true);
  if (table == nullptr) return STATUS_NO_MEMORY;
  RadioGroup* group = table->FindOrAddGroup(NameOf(radio), true);
  if (group == nullptr) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(group->AddMember(radio));
  if (value->IsChecked(radio)) {
    // The first checked radio may come after unchecked ones, so the whole group gets the flag and
    // not just this button. With a null document no pseudo-classes are applied.
    if (!group->IsChecked()) group->SetCheckedFlag(nullptr, true);
  } else {
    value->SetGroupFlag(group->IsChecked());
  }
  return STATUS_OK;
}

namespace {

bool HasFormAttribute(const MarkupNode* node) {
  return node->HasAttribute(HTML_ATTRIBUTE_FORM, XML_NS_INDEX_HTML, false);
}

}  // namespace

Status RadioGroupRegistry::AddFormAttributeRadios(FormPageDocument* document, MarkupNode* form) {
  if (document == nullptr || form == nullptr) return STATUS_OK;
  const TreeNode* root = form;
  while (root->Parent() != nullptr) root = root->Parent();
  // The walk starts at the root, not at the form, because a form attribute can name the form from
  // anywhere in the tree.
  for (TreeNode* walk = const_cast<TreeNode*>(root); walk != nullptr; walk = walk->Next()) {
    auto* radio = static_cast<MarkupNode*>(walk);
    if (!CheckFieldValue::IsRadio(radio) || !HasFormAttribute(radio) ||
        CheckFieldValue::Of(radio) == nullptr) {
      continue;
    }
    // Three cases: owned by this form, the radio joins it; owned by no form, it joins a form-less
    // group with no flag changed; owned by another form, it is left alone.
    MarkupNode* owner = document->FindOwnerForm(radio);
    if (owner == form) {
      RETURN_IF_ERROR(AddToForm(form, radio));
    } else if (owner == nullptr) {
      RadioGroupTable* table = FindOrAddTable(nullptr, true);
      RadioGroup* group = table != nullptr ? table->FindOrAddGroup(NameOf(radio), true) : nullptr;
      if (group == nullptr) return STATUS_NO_MEMORY;
      RETURN_IF_ERROR(group->AddMember(radio));
    }
  }
  return STATUS_OK;
}

void RadioGroupRegistry::DropFormAttributeMembers(MarkupNode* form) {
  for (RadioGroupTable* table : {FindOrAddTable(form, false), FindOrAddTable(nullptr, false)}) {
    if (table == nullptr) continue;
    table->ForEachGroup([](RadioGroup* group) {
      // Counted down because a removal shifts the later members: taking out index 2 leaves indexes
      // 0 and 1, still to be visited, in place.
      for (int32_t i = group->Members().GetCount() - 1; i >= 0; --i) {
        MarkupNode* member = group->Members().Get(i);
        if (HasFormAttribute(member)) group->RemoveMember(member);
      }
    });
  }
}

void RadioGroupRegistry::RemoveSubtree(FormPageDocument* document, MarkupNode* node) {
  // Must run while the subtree is still in the document: Remove finds the group through the owner
  // form or the path to the root, and a form-less radio of a detached subtree has no table to be
  // found in.
  const TreeNode* end = node->NextAfterSubtree();
  for (TreeNode* walk = node; walk != nullptr && walk != end; walk = walk->Next()) {
    auto* radio = static_cast<MarkupNode*>(walk);
    if (CheckFieldValue::IsRadio(radio)) Remove(document, radio);
  }
}

Status UncheckOtherRadios(MarkupNode* radio, FormPageDocument* document) {
  RadioGroupRegistry* registry = document != nullptr ? document->GetRadioGroups() : nullptr;
  if (registry == nullptr) return STATUS_OK;
  RadioGroupTable* table = registry->FindTableFor(document, radio, true);
  // A form-less radio in a detached subtree has no group, so there is nothing to uncheck.
  if (table == nullptr) return STATUS_OK;
  RadioGroup* group = table->FindOrAddGroup(NameOf(radio), true);
  if (group == nullptr) return STATUS_NO_MEMORY;
  return group->UncheckOthers(document, radio);
}

Status RefreshRadioGroupFlagsOfForm(FormPageDocument* document, MarkupNode* form) {
  if (document == nullptr || form == nullptr) return STATUS_OK;
  const TreeNode* root = form;
  while (root->Parent() != nullptr) root = root->Parent();
  // On the heap: on the stack the compiler cannot see that the table only
  // keeps the address of its hash functions while constructing.
  Own<StringKeyTable> checked = MakeOwn<StringKeyTable>(true, nullptr);
  if (!checked) return STATUS_NO_MEMORY;
  StringKeyTable& checked_names = *checked;
  // Used for two passes over the whole tree, since a checked radio may follow unchecked ones of
  // the same name: the first pass collects the names with a checked button, the second sets the
  // flags. Radios with a null name are left out, and the group tables are not consulted.
  auto radios_of_form = [&](auto&& visit) -> Status {
    for (TreeNode* walk = const_cast<TreeNode*>(root); walk != nullptr; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      if (!CheckFieldValue::IsRadio(node) || node->GetNameText() == nullptr) continue;
      if (document->FindOwnerForm(node) != form) continue;
      RETURN_IF_ERROR(visit(node));
    }
    return STATUS_OK;
  };
  RETURN_IF_ERROR(radios_of_form([&](MarkupNode* radio) -> Status {
    CheckFieldValue* value = CheckFieldValue::Of(radio);
    if (value == nullptr || !value->IsChecked(radio) ||
        checked_names.Contains(radio->GetNameText())) {
      return STATUS_OK;
    }
    return checked_names.Add(radio->GetNameText(), radio);
  }));
  return radios_of_form([&](MarkupNode* radio) -> Status {
    CheckFieldValue* value = CheckFieldValue::Of(radio);
    if (value == nullptr) return STATUS_OK;
    const bool flag = checked_names.Contains(radio->GetNameText());
    // Pseudo-classes are re-applied only where the flag really changes.
    if (value->GetGroupFlag() != flag) {
      value->SetGroupFlag(flag);
      ApplyPseudoClasses(document, radio);
    }
    return STATUS_OK;
  });
}
