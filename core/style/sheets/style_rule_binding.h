// StyleRuleBinding: what a script holds for a rule, counted: the rule
// holds one reference while it lives and clears the binding's pointer when
// it goes, so a script object that outlives its rule sees none. The object
// model's operations on it build on this. Core thread only.
#pragma once

#include <cstdint>

class CssRule;
class StyleSheet;

class StyleRuleBinding {
 public:
  // Made with one reference, the maker's.
  StyleRuleBinding(CssRule* rule, StyleSheet* sheet) noexcept : rule_(rule), sheet_(sheet) {}
  StyleRuleBinding(const StyleRuleBinding&) = delete;
  StyleRuleBinding& operator=(const StyleRuleBinding&) = delete;

  void AddRef() noexcept { ++references_; }
  // The last reference deletes the binding.
  void Release() noexcept;
  int32_t References() const noexcept { return references_; }

  // Null once the rule is gone.
  CssRule* Rule() const noexcept { return rule_; }
  StyleSheet* Sheet() const noexcept { return sheet_; }
  void ForgetRule() noexcept {
    rule_ = nullptr;
    sheet_ = nullptr;
  }

 protected:
  virtual ~StyleRuleBinding() = default;

 private:
  CssRule* rule_;
  StyleSheet* sheet_;
  int32_t references_ = 1;
};
