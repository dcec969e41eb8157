// Which form owns a control (by its form attribute, by ancestry, or by the
// form numbers the parser gave), the walk over a form's controls in
// document order, and which controls are successful, that is, go into a
// submission.
//
// Core thread only; every call is a query over the tree.
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_vector.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class FormAssociationDocument;
class MarkupNode;
class UniString;

// The parser's form number: a form's own, a control's form's; -1 for none.
int32_t GetFormNumber(const MarkupNode* element);

MarkupNode* FindOwnerForm(FormAssociationDocument* document, MarkupNode* element);
bool IsControlOfForm(FormAssociationDocument* document, MarkupNode* form, MarkupNode* control);
// The form attribute that applies: the element's, else the nearest
// fieldset ancestor's before any form; null when none.
const uni_char* GetInheritedFormAttribute(const MarkupNode* element);
// The first element one of the white-space separated ids names.
MarkupNode* FindFormByIdList(FormAssociationDocument* document, const MarkupNode* element, const uni_char* ids);
// The next input, select, keygen, button, textarea or fieldset (option and
// img when asked) after start that belongs to the form.
MarkupNode* NextFormElement(FormAssociationDocument* document, MarkupNode* form, MarkupNode* start,
                            bool with_options, bool with_images);

bool IsButtonLikeControl(const MarkupNode* element);
// The element's own disabled attribute or a disabled fieldset ancestor's.
bool IsControlDisabled(const MarkupNode* element);
// An ancestor (or the element) whose repeat attribute is "template".
bool IsInRepetitionTemplate(const MarkupNode* element);
bool RadioGroupAllowsCheck(FormAssociationDocument* document, MarkupNode* radio);
bool IsSuccessfulControl(FormAssociationDocument* document, MarkupNode* control, MarkupNode* submitter);
bool OptionIsSelected(const MarkupNode* option);
// Phase 1 adds each radio button to its owner form's group.
[[nodiscard]] Status RegisterRadioButtons(FormAssociationDocument* document, const PtrVector<MarkupNode>& elements,
                                          int32_t phase);

class FormControlIterator {
 public:
  void Init(FormAssociationDocument* document, MarkupNode* form);
  MarkupNode* Next();
  void SetIncludeOutputs(bool on) { include_outputs_ = on; }
  void SetIncludeObjects(bool on) { include_objects_ = on; }

 private:
  FormAssociationDocument* document_ = nullptr;
  MarkupNode* form_ = nullptr;
  MarkupNode* current_ = nullptr;
  bool include_outputs_ = false;
  bool include_objects_ = false;
};
