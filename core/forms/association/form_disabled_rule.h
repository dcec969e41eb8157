// FormDisabledRule: the tree's disabled rule, as the forms layer decides
// it: an input, select, keygen, button, textarea or fieldset disabled by
// its own "disabled" or a disabled fieldset around it, and a repetition
// button whose action cannot be done now.
#pragma once

#include "core/doctree/hooks/element_disabled_rule.h"

class MarkupDocument;
class MarkupModule;
class MarkupNode;
class RepetitionDocument;

class FormDisabledRule final : public ElementDisabledRule {
 public:
  // The repetition side of the page that shows the document; null when it
  // has none, and then no repetition button is disabled for its action.
  using RepetitionFinder = RepetitionDocument* (*)(const MarkupDocument* document);

  explicit FormDisabledRule(RepetitionFinder finder = nullptr) noexcept : finder_(finder) {}
  bool IsDisabled(const MarkupNode* element, const MarkupDocument* document) override;

  // On the markup module (nothing without one); Remove takes it off only
  // while it is still the module's rule.
  void Install(MarkupModule* module) noexcept;
  void Remove(MarkupModule* module) noexcept;

 private:
  RepetitionFinder finder_;
};
