// StyleModule: the style module of g_core (slot MODULE_SLOT_STYLE). From Init
// to Destroy it holds the style code's shared scratch texts; each is used by
// one operation at a time on the core thread and keeps nothing after it.
// It also holds what selector matching shares between matches: the
// pending-dependency stack, the matcher's scratch and the layout's
// first-line element, and makes the elements' style objects for scripts
// (installed on the markup module from Init to Destroy).
#pragma once

#include <cstddef>

#include "core/base/memory/own.h"
#include "core/base/module/core_module.h"
#include "core/base/strings/uni_char.h"
#include "core/modules/module_slots.h"
#include "core/style/module/style_pending_dependencies.h"
#include "core/style/om/style_decl_binding.h"
#include "core/style/selectors/style_match_scratch.h"

class MarkupNode;

class StyleModule : public CoreModule {
 public:
  static constexpr int SLOT = MODULE_SLOT_STYLE;
  // A namespace prefix and URI (together at most 8190 units), each with its
  // terminator, or the number and keyword text of one serialised item.
  static constexpr int TEXT_UNITS = 8192;
  // A double written without an exponent: up to 309 digits before the point
  // and the decimal places after it.
  static constexpr size_t NUMBER_TEXT_BYTES = 512;
  // At most 4095 units of an attribute value and a terminator, split into
  // words in place.
  static constexpr int ATTRIBUTE_TEXT_UNITS = 4096;

  StyleModule() noexcept = default;
  ~StyleModule() override;

  // Makes all three texts or none (raises on out of memory).
  void Init(const CoreStartupInfo& info) override;
  void Destroy() override;

  // Null before Init and after Destroy.
  uni_char* Text() const noexcept { return text_.get(); }
  char* NumberText() const noexcept { return number_text_.get(); }
  uni_char* AttributeText() const noexcept { return attribute_text_.get(); }

  StylePendingDependencies* PendingDependencies() noexcept { return &pending_; }
  StyleMatchScratch* MatchScratch() noexcept { return &match_scratch_; }
  // The placeholder the layout puts before an element while it formats
  // the element's first line; null when none. Not owned.
  MarkupNode* FirstLineElement() const noexcept { return first_line_element_; }
  void SetFirstLineElement(MarkupNode* element) noexcept { first_line_element_ = element; }

  // The module between its Init and Destroy, or null.
  static StyleModule* Active() noexcept { return active_; }

 private:
  static StyleModule* active_;

  Own<uni_char[]> text_;
  Own<char[]> number_text_;
  Own<uni_char[]> attribute_text_;
  StylePendingDependencies pending_;
  StyleMatchScratch match_scratch_;
  MarkupNode* first_line_element_ = nullptr;
  ElementStyleObjectMaker style_objects_;
};
