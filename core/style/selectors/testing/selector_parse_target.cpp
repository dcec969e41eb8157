/*
 * Turns the handle-based calls of a style sheet parser into real StyleSelector objects that a test
 * can inspect afterwards. Compounds are created first, given their conditions, joined into a
 * selector, and the selector is handed over through AddSelectorToRule, after which this object
 * owns it. A handle is just an object pointer cast to StyleHandle, so it must go back to a method
 * that expects the same type. Declared namespaces are kept as indices into the current
 * XmlNsRegistry, which has to exist when one is declared.
 */
#include "core/style/selectors/testing/selector_parse_target.h"

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/uni_cstring.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// The cast is unchecked: a handle made from a compound would give a bad pointer here without any
// error.
StyleSelector* AsSelector(StyleHandle handle) { return reinterpret_cast<StyleSelector*>(handle); }
StyleCompoundSelector* AsCompound(StyleHandle handle) {
  return reinterpret_cast<StyleCompoundSelector*>(handle);
}
template <class T>
StyleHandle AsHandle(T* object) {
  return reinterpret_cast<StyleHandle>(object);
}

// Null counts as length 0, so a null prefix or URI can go to the registry without a test at each
// call.
int32_t Length(const uni_char* text) { return text ? static_cast<int32_t>(UniStrLen(text)) : 0; }

}  // namespace

SelectorParseTarget::~SelectorParseTarget() {
  for (StyleSelector* selector : selectors_) delete selector;
  // The prefix text is an allocation of its own, so it is freed before the entry that holds the
  // only pointer to it.
  for (PrefixEntry* entry : prefixes_) {
    CoreFree(entry->prefix);
    delete entry;
  }
}

Status SelectorParseTarget::AddNamespace(const uni_char* prefix, const uni_char* uri) noexcept {
  XmlNsRegistry* registry = XmlNsRegistry::Current();
  if (!registry) return STATUS_ERROR;
  bool refused = false;
  const int32_t index = registry->FindOrAdd(uri, Length(uri), prefix, Length(prefix), &refused);
  // Failure is reported through the flag and not through the index, so the index may be used only
  // after this test.
  if (refused) return STATUS_NO_MEMORY;
  Own<PrefixEntry> entry = MakeOwn<PrefixEntry>(PrefixEntry{UniStrDupOrEmpty(prefix), index});
  if (!entry || !entry->prefix) {
    if (entry) CoreFree(entry->prefix);
    return STATUS_NO_MEMORY;
  }
  RETURN_IF_ERROR(prefixes_.Add(entry.get()));
  entry.release();
  return STATUS_OK;
}

Status SelectorParseTarget::SetDefaultNamespace(const uni_char* uri) noexcept {
  XmlNsRegistry* registry = XmlNsRegistry::Current();
  if (!registry) return STATUS_ERROR;
  bool refused = false;
  const int32_t index = registry->FindOrAdd(uri, Length(uri), nullptr, 0, &refused);
  if (refused) return STATUS_NO_MEMORY;
  // Reached only on success; a failed call keeps the earlier default, or the initial -2 if none
  // was set.
  default_namespace_ = index;
  return STATUS_OK;
}

int32_t SelectorParseTarget::FindNamespacePrefix(const uni_char* prefix) const noexcept {
  // The search runs from the newest entry back, so a redeclared prefix wins without the old entry
  // being removed. With "a" added for index 3 and then for index 5, looking up "a" gives 5. A null
  // prefix is looked up as the empty string, and -1 means not declared.
  for (int32_t i = prefixes_.GetCount() - 1; i >= 0; --i) {
    if (UniStrEquals(prefixes_.Get(i)->prefix, prefix ? prefix : u""))
      return prefixes_.Get(i)->index;
  }
  return -1;
}

uint32_t SelectorParseTarget::NamespaceType(int32_t namespace_index) const noexcept {
  const XmlNsRegistry* registry = XmlNsRegistry::Current();
  return registry ? registry->GetType(namespace_index) : 0;
}

Status SelectorParseTarget::CreateCompound(int32_t element_type, int32_t namespace_index,
                                           const uni_char* name, StyleHandle* compound) noexcept {
  uni_char* copy = nullptr;
  // A null name is valid and stays null, so only a null copy of a non-null name means that memory
  // ran out.
  if (name) {
    copy = UniStrDup(name);
    if (!copy) return STATUS_NO_MEMORY;
  }
  Own<StyleCompoundSelector> made = MakeOwn<StyleCompoundSelector>(element_type);
  if (!made) {
    // The copy is still a raw pointer at this point and nothing else would free it.
    CoreFree(copy);
    return STATUS_NO_MEMORY;
  }
  made->SetName(copy);
  made->SetNamespace(namespace_index);
  *compound = AsHandle(made.release());
  return STATUS_OK;
}

void SelectorParseTarget::DeleteCompound(StyleHandle compound) noexcept {
  delete AsCompound(compound);
}

Status SelectorParseTarget::AddCondition(StyleHandle compound,
                                         const StyleConditionSpec& condition) noexcept {
  Own<StyleSelectorCondition> made;
  // The condition is built completely before the compound is touched, so a spec that fails leaves
  // the compound as it was.
  RETURN_IF_ERROR(StyleSelectorCondition::FromSpec(condition, &made));
  AsCompound(compound)->AddCondition(made.release());
  return STATUS_OK;
}

bool SelectorParseTarget::LastCondition(StyleHandle compound, int32_t* kind,
                                        int32_t* code) const noexcept {
  const StyleSelectorCondition* last = AsCompound(compound)->LastCondition();
  // Without a condition both outputs stay unwritten, so the caller may read them only after true.
  // Otherwise negation is folded into the kind as the NEGATED bit, and a caller comparing kinds
  // has to allow for that bit.
  if (!last) return false;
  *kind = last->Kind() | (last->IsNegated() ? StyleSelectorCondition::NEGATED : 0);
  *code = last->Value();
  return true;
}

void SelectorParseTarget::NegateLastCondition(StyleHandle compound) noexcept {
  if (StyleSelectorCondition* last = AsCompound(compound)->LastCondition()) last->Negate();
}

Status SelectorParseTarget::CreateSelector(StyleHandle* selector) noexcept {
  StyleSelector* made = new (std::nothrow) StyleSelector();
  if (!made) return STATUS_NO_MEMORY;
  *selector = AsHandle(made);
  return STATUS_OK;
}

void SelectorParseTarget::DeleteSelector(StyleHandle selector) noexcept {
  delete AsSelector(selector);
}

Status SelectorParseTarget::AddCompound(StyleHandle selector, StyleHandle compound,
                                        int32_t combinator) noexcept {
  AsSelector(selector)->AddCompound(AsCompound(compound), combinator);
  return STATUS_OK;
}

void SelectorParseTarget::ComputeSpecificity(StyleHandle selector) noexcept {
  AsSelector(selector)->ComputeSpecificity();
}

// Takes ownership in every case: the selector is either stored or deleted here, so the caller must
// not use DeleteSelector on it after a failure. The rule handle is ignored, and selectors of all
// rules end up in one list.
Status SelectorParseTarget::AddSelectorToRule(StyleHandle, StyleHandle selector) noexcept {
  StyleSelector* taken = AsSelector(selector);
  // False stands for "the rule declares no content property"; CssStyleRule passes the real answer
  // for its own selectors.
  taken->NotePseudoElements(false);
  const Status status = selectors_.Add(taken);
  if (!status.IsOk()) delete taken;
  return status;
}

void SelectorParseTarget::NotePseudoElements(StyleHandle selector, StyleHandle) noexcept {
  AsSelector(selector)->NotePseudoElements(false);
}
