// SelectorParseTarget: a parse target for tests, fuzz targets and
// benchmarks that builds real selector objects while the rest of the sheet
// is recorded as RecordingParseTarget records it. The selectors of every
// style rule are kept in the order the parser gave them; namespaces go
// into the core's registry. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_vector.h"
#include "core/style/selectors/style_selector.h"
#include "core/style/testing/recording_parse_target.h"

class SelectorParseTarget : public RecordingParseTarget {
 public:
  explicit SelectorParseTarget(bool xml = false) noexcept : RecordingParseTarget(true, xml) {}
  ~SelectorParseTarget() override;

  int32_t SelectorCount() const noexcept { return selectors_.GetCount(); }
  StyleSelector* SelectorAt(int32_t index) const noexcept { return selectors_.Get(index); }

  Status AddNamespace(const uni_char* prefix, const uni_char* uri) noexcept override;
  Status SetDefaultNamespace(const uni_char* uri) noexcept override;
  int32_t FindNamespacePrefix(const uni_char* prefix) const noexcept override;
  int32_t DefaultNamespaceIndex() const noexcept override { return default_namespace_; }
  uint32_t NamespaceType(int32_t namespace_index) const noexcept override;

  Status CreateCompound(int32_t element_type, int32_t namespace_index, const uni_char* name,
                        StyleHandle* compound) noexcept override;
  void DeleteCompound(StyleHandle compound) noexcept override;
  Status AddCondition(StyleHandle compound, const StyleConditionSpec& condition) noexcept override;
  bool LastCondition(StyleHandle compound, int32_t* kind, int32_t* code) const noexcept override;
  void NegateLastCondition(StyleHandle compound) noexcept override;
  Status CreateSelector(StyleHandle* selector) noexcept override;
  void DeleteSelector(StyleHandle selector) noexcept override;
  Status AddCompound(StyleHandle selector, StyleHandle compound,
                     int32_t combinator) noexcept override;
  void ComputeSpecificity(StyleHandle selector) noexcept override;
  Status AddSelectorToRule(StyleHandle rule, StyleHandle selector) noexcept override;
  void NotePseudoElements(StyleHandle selector, StyleHandle rule) noexcept override;

 private:
  struct PrefixEntry {
    uni_char* prefix;
    int32_t index;
  };
  PtrVector<StyleSelector> selectors_;
  PtrVector<PrefixEntry> prefixes_;
  int32_t default_namespace_ = -2;
};
