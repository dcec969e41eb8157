// Radio groups: per form (and per document for radio buttons without a
// form) a table of groups by name, each group the radio buttons of that
// name in the order they joined, whether one of them is checked, and
// whether the group may hold more than one checked button since members
// last joined.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_hash_table.h"
#include "core/base/containers/ptr_vector.h"
#include "core/base/containers/string_key_table.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"

class FormPageDocument;
class MarkupNode;

class RadioGroup {
 public:
  const uni_char* GetName() const { return name_.CStr(); }
  const PtrVector<MarkupNode>& Members() const { return members_; }
  bool IsChecked() const { return checked_; }
  bool IsUnverified() const { return unverified_; }

  // Some member other than radio is checked.
  bool HasOtherChecked(MarkupNode* radio) const;
  // Every member's group flag, and the group's, become flag.
  void SetCheckedFlag(FormPageDocument* document, bool flag);
  // Every member but radio unchecked; radio joins when it is no member.
  [[nodiscard]] Status UncheckOthers(FormPageDocument* document, MarkupNode* radio);
  [[nodiscard]] Status AddMember(MarkupNode* radio);
  void RemoveMember(MarkupNode* radio) { (void)members_.RemoveByItem(radio); }

 private:
  friend class RadioGroupTable;
  RadioGroup() = default;

  UniString name_;
  PtrVector<MarkupNode> members_;
  bool unverified_ = false;
  bool checked_ = false;
};

class RadioGroupTable {
 public:
  RadioGroupTable() : groups_(true, DeleteHashData<RadioGroup>) {}
  // Null (empty) counts as the empty name; null when absent and not
  // created, or out of memory.
  RadioGroup* FindOrAddGroup(const uni_char* name, bool create);
  template <class Function>
  void ForEachGroup(Function&& function) {
    groups_.ForEach([&](void* data) { function(static_cast<RadioGroup*>(data)); });
  }

 private:
  StringKeyTable groups_;
};

class RadioGroupRegistry {
 public:
  RadioGroupRegistry() : tables_(nullptr, DeleteHashData<RadioGroupTable>) {}

  // The table of the form, or of form-less radio buttons for null.
  RadioGroupTable* FindOrAddTable(MarkupNode* form, bool create);
  // The table of the radio's form; for one without a form the form-less
  // table, when the radio lies in a document tree.
  RadioGroupTable* FindTableFor(FormPageDocument* document, MarkupNode* radio, bool create);
  // The radio's group, when it has one.
  RadioGroup* FindGroupOf(FormPageDocument* document, MarkupNode* radio);

  // A radio joins the group of its name in the form (its form attribute's
  // form when it has one); a checked one unchecks the others.
  [[nodiscard]] Status Add(FormPageDocument* document, MarkupNode* form, MarkupNode* radio);
  // As Add for the given form, but no button is unchecked: the group is
  // marked unverified instead.
  [[nodiscard]] Status AddToForm(MarkupNode* form, MarkupNode* radio);
  // The radio buttons of the document whose form attribute names the form
  // join it; those whose attribute names no form join the form-less groups.
  [[nodiscard]] Status AddFormAttributeRadios(FormPageDocument* document, MarkupNode* form);
  // Members with a form attribute leave every group of the form and of the
  // form-less table.
  void DropFormAttributeMembers(MarkupNode* form);
  // The radio leaves its group; the last checked one leaving clears the
  // group's flag.
  void Remove(FormPageDocument* document, MarkupNode* radio);
  // Remove for every radio button of a subtree leaving the document.
  void RemoveSubtree(FormPageDocument* document, MarkupNode* node);
  // The group that holds the radio, whatever its name and form say now.
  RadioGroup* FindGroupHolding(MarkupNode* radio);
  // After the radio's name, type, form or its form's id changed: it leaves
  // the group that held it and, while still a radio, joins the one its
  // name and owner form give it now, as an inserted one joins.
  [[nodiscard]] Status Regroup(FormPageDocument* document, MarkupNode* radio);

 private:
  // The radio leaves the group; the last checked one leaving clears the
  // group's flag.
  static void Leave(FormPageDocument* document, RadioGroup* group, MarkupNode* radio);

  PtrHashTable tables_;
  Own<RadioGroupTable> formless_;
};

// RadioGroup::UncheckOthers on the radio's group.
[[nodiscard]] Status UncheckOtherRadios(MarkupNode* radio, FormPageDocument* document);
// Every named radio button of the form takes the group flag its name's
// checked buttons give it.
[[nodiscard]] Status RefreshRadioGroupFlagsOfForm(FormPageDocument* document, MarkupNode* form);
