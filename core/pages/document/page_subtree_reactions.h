// PageSubtreeReactions: what a shown page does when a script-like change
// (form seeding, the DOM) adds or removes a subtree: style sheets are
// collected again, the base URL and title follow, inserted radios join
// their groups, options reach their select (its value, its box and the
// widget's rows), a textarea the user left alone takes its new text as its
// value, and inserted inline frames get their frame. It works over the
// page's markup document and its window side; a page without a markup
// document reacts to nothing.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/doctree/parse/builder/tree_insertion.h"

class MarkupDocument;
class PageDocument;

class PageSubtreeReactions final : public SubtreeReactions {
 public:
  explicit PageSubtreeReactions(PageDocument* page) noexcept : page_(page) {}

  Status RunInsertedScript(MarkupNode* script) override;
  void ScriptRemoved(MarkupNode* script) override;
  Status BuildStyleSheet(MarkupNode* style) override;
  void RemoveStyleSheet(MarkupNode* style) override;
  Status LinkInserted(MarkupNode* link) override;
  void LinkRemoved(MarkupNode* link) override;
  void ReflowRoot() override;
  Status BaseChanged(MarkupNode* base) override;
  Status RebuildRadioGroups(MarkupNode* const* inputs, int32_t count) override;
  void TitleChanged(MarkupNode* title) override;
  void PluginShown(MarkupNode* object, bool shown) override;
  Status OptionsChanged(MarkupNode* select, MarkupNode* option, bool added) override;
  void OptionsSettled(MarkupNode* select) override;
  void OptionLeavesBox(MarkupNode* select, MarkupNode* option) override;
  bool AllowsFrames() override;
  Status CreateFrame(MarkupNode* iframe, int32_t width, int32_t height) override;
  void SvgChanged(MarkupNode* parent) override;
  Status TextChanged(MarkupNode* parent) override;
  Status OptionTextChanged(MarkupNode* select, MarkupNode* option, int32_t index) override;
  Status TextareaTextChanged(MarkupNode* textarea) override;
  void ParentChanged(MarkupNode* parent) override;

 private:
  MarkupDocument* Markup() const noexcept;

  PageDocument* page_;
};
