// What a subtree that enters or leaves the document asks of the document
// above the tree: scripts run, style sheets built and dropped, the base URL,
// radio groups, the title, plug-ins, select lists, frames, SVG and layout.
// A context without reactions (the tree builder's) only links and marks;
// the builder's insertion hooks give parsed elements their effects.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class MarkupNode;

// Private 16 of group 23 on script elements: bit 0 the source was loaded,
// bit 1 the script was handled and does not run when inserted.
inline constexpr int32_t ATTR_PRIVATE_SCRIPT_STATE = 16;
inline constexpr uintptr_t SCRIPT_STATE_HANDLED = 2;

class SubtreeReactions {
 public:
  virtual ~SubtreeReactions();
  virtual Status RunInsertedScript(MarkupNode* script) = 0;
  // The text buffer forgets a removed script.
  virtual void ScriptRemoved(MarkupNode* script) = 0;
  virtual Status BuildStyleSheet(MarkupNode* style) = 0;
  virtual void RemoveStyleSheet(MarkupNode* style) = 0;
  // A link or xml-stylesheet instruction with a style sheet: the state's
  // link handling on insertion; on removal its header links (origin 5)
  // and the page's sheet go.
  virtual Status LinkInserted(MarkupNode* link) = 0;
  virtual void LinkRemoved(MarkupNode* link) = 0;
  virtual void ReflowRoot() = 0;
  // Resolved URLs are forgotten and the base taken from the element's href.
  virtual Status BaseChanged(MarkupNode* base) = 0;
  virtual Status RebuildRadioGroups(MarkupNode* const* inputs, int32_t count) = 0;
  virtual void TitleChanged(MarkupNode* title) = 0;
  virtual void PluginShown(MarkupNode* object, bool shown) = 0;
  // The select's form value hears of an option or optgroup added or gone.
  virtual Status OptionsChanged(MarkupNode* select, MarkupNode* option, bool added) = 0;
  // The select whose options changed takes its selection again, once for
  // all its options a walk saw.
  virtual void OptionsSettled(MarkupNode* select) = 0;
  // The select's box is told the option goes.
  virtual void OptionLeavesBox(MarkupNode* select, MarkupNode* option) = 0;
  virtual bool AllowsFrames() = 0;
  virtual Status CreateFrame(MarkupNode* iframe, int32_t width, int32_t height) = 0;
  virtual void SvgChanged(MarkupNode* parent) = 0;
  // The text-change handling of the element whose text changed.
  virtual Status TextChanged(MarkupNode* parent) = 0;
  // The select's widget shows the option's new text at the option's index
  // (nothing when the index is past its list).
  virtual Status OptionTextChanged(MarkupNode* select, MarkupNode* option, int32_t index) = 0;
  // The textarea's form value is reset from its text unless the user
  // changed it.
  virtual Status TextareaTextChanged(MarkupNode* textarea) = 0;
  // The page's layout state hears that the parent's children changed.
  virtual void ParentChanged(MarkupNode* parent) = 0;
};
