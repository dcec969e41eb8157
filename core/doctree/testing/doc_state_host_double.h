// The page as a document-state snapshot sees it, over one tree at a time:
// a highlight, a pointer element and a selection given by the test, form
// values it makes for the controls it is asked to (with a change serial
// and whether the user changed them), the selected options, and inline
// frames by element. It records what the snapshot restored.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/base/memory/own.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/attributes/form_value.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/snapshot/doc_state_snapshot.h"

namespace doctree_test {

// A control's value: a text, or an on/off state.
class FieldValueText : public FieldValueAccess {
 public:
  FieldValueText(bool on_off, std::u16string text, bool on)
      : on_off_(on_off), on_(on), text_(std::move(text)) {}
  // The copy is an object of its own with the same mode, text and state, so a later change to the
  // control does not reach it. When it cannot be made, *out is left null.
  Status Copy(Own<AttrValueObject>* out) const noexcept override {
    *out = MakeOwn<FieldValueText>(on_off_, text_, on_);
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
  bool HoldsOnOffState() const noexcept override { return on_off_; }
  bool IsOn() const noexcept override { return on_; }
  void SetOn(bool on) noexcept override { on_ = on; }
  Status GetCurrentText(UniString* out) const noexcept override { return out->Set(text_.c_str()); }
  Status SetCurrentText(std::u16string_view text) noexcept override {
    text_ = std::u16string(text);
    return STATUS_OK;
  }

 private:
  bool on_off_;
  bool on_;
  std::u16string text_;
};

// The control holds the value as its form value (private 34).
inline void GiveFieldValue(MarkupNode* control, Own<AttrValueObject> value) {
  // Ownership is given up before the call because the attribute takes the pointer as a plain
  // integer. A negative answer means the node did not take it, and it is deleted here; after any
  // other answer it must not be touched.
  AttrValueObject* raw = value.release();
  if (control->SetAttribute(ATTR_PRIVATE_FORM_VALUE, ATTR_VALUE_OBJECT,
                            reinterpret_cast<uintptr_t>(raw), true, ATTR_GROUP_MARKUP, true, false,
                            false, false, false) < 0)
    delete raw;
}

// A frame that counts itself: up by one when made, down by one when deleted. The counter belongs
// to the test and must outlive the frames, as the destructor writes to it; back at 0, every frame
// made on it is gone.
class FrameDouble : public DocStateFrame {
 public:
  explicit FrameDouble(std::string name, int* alive) : name(std::move(name)), alive_(alive) {
    ++*alive_;
  }
  ~FrameDouble() override { --*alive_; }
  std::string name;

 private:
  int* alive_;
};

// Answers from its public fields and records into them. HighlightElement and Select write the same
// fields that HighlightedElement and GetSelection read, so a restored state reads back as the
// state of the page. The element pointers and frames are borrowed: nothing here deletes them.
class DocStateHostDouble : public DocStateHost {
 public:
  MarkupNode* Root() override { return root; }
  bool HasInteractiveSide() override { return interactive; }
  MarkupNode* HighlightedElement() override { return highlighted; }
  MarkupNode* PointerElement(bool* activating) override {
    *activating = pointer_activating;
    return pointer;
  }
  // Both points are written even when there is no selection; the start node alone decides the
  // answer.
  bool GetSelection(DocStatePoint* start, DocStatePoint* end) override {
    *start = selection_start;
    *end = selection_end;
    return selection_start.node != nullptr;
  }
  Status HighlightElement(MarkupNode* element) override {
    highlighted = element;
    return STATUS_OK;
  }
  Status Select(const DocStatePoint& start, const DocStatePoint& end) override {
    selection_start = start;
    selection_end = end;
    // The count tells a selection restored to the same points from one that was not restored at
    // all.
    ++selects;
    return STATUS_OK;
  }
  void ActivateElement(MarkupNode* element) override { activated = element; }
  void SetHoverElement(MarkupNode* element) override { hovered = element; }

  bool KeepsFormValues() override { return keeps_values; }
  Status CopyFormValue(MarkupNode* control, DocStateValue* out, bool* keep) override {
    *keep = false;
    const FieldValueAccess* value = control->GetFieldValue();
    // A control without a form value, or one not listed in changed, is no error: the answer is OK
    // with *keep false and *out untouched.
    if (!value || !changed.count(control)) return STATUS_OK;
    // A failed copy returns before *keep is set, so the caller sees an error and nothing to keep.
    RETURN_IF_ERROR(value->Copy(&out->copy));
    // The count comes first because the index operator would add an entry for each control asked
    // about. A control without a serial gets 0.
    out->serial = serials.count(control) ? serials[control] : 0;
    out->send_change = true;
    *keep = true;
    return STATUS_OK;
  }
  void PutFormValue(MarkupNode* control, Own<AttrValueObject> value) override {
    // Ownership passes on to the control. The control is not added to changed, so a value put back
    // is not copied again unless the test lists the control.
    GiveFieldValue(control, std::move(value));
  }
  bool IsOptionSelected(MarkupNode* option) override { return selected.count(option) != 0; }
  void SetOptionSelected(MarkupNode* option, bool on) override {
    if (on)
      selected.insert(option);
    else
      selected.erase(option);
  }
  int32_t ControlChanged(MarkupNode* control) override {
    // Recorded before the answer is chosen, so told also holds the control that starts a script,
    // in the order of the calls.
    told.push_back(control);
    return control == starts_script ? SNAPSHOT_SCRIPT_STARTED : 0;
  }

  bool HasInlineFrameTree() override { return true; }
  DocStateFrame* DetachInlineFrame(MarkupNode* element) override {
    auto found = frames.find(element);
    if (found == frames.end()) return nullptr;
    DocStateFrame* frame = found->second;
    // Taking the entry out hands the frame to the caller; a second detach of the same element
    // answers null.
    frames.erase(found);
    return frame;
  }
  bool AttachInlineFrame(MarkupNode* element, DocStateFrame* frame) override {
    // The map holds plain pointers, so a frame attached over another replaces the entry without
    // deleting the earlier frame, and frames still attached at the end are left to the test.
    frames[element] = frame;
    return true;
  }

  MarkupNode* root = nullptr;
  bool interactive = true;
  MarkupNode* highlighted = nullptr;
  MarkupNode* pointer = nullptr;
  bool pointer_activating = false;
  DocStatePoint selection_start;
  DocStatePoint selection_end;
  int32_t selects = 0;
  MarkupNode* activated = nullptr;
  MarkupNode* hovered = nullptr;
  bool keeps_values = true;
  std::set<MarkupNode*> changed;
  std::map<MarkupNode*, uint32_t> serials;
  std::set<MarkupNode*> selected;
  std::vector<MarkupNode*> told;
  MarkupNode* starts_script = nullptr;
  std::map<MarkupNode*, DocStateFrame*> frames;
};

}  // namespace doctree_test
