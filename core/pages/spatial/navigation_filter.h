// NavigationFilter: the element predicate of a keypad move. The masks 1
// to 64 name the single filters (1 the default "Picker mode filter"); any
// other mask combines the filters of its bits 0 to 6. What the filters
// read of an element beyond the tree (handlers through the page's script
// side, form and plug-in objects, the tab index) comes from the page's
// NavigationElementFacts.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"

class EventHandlerHost;
class MarkupNode;

inline constexpr uint32_t NAV_FILTER_DEFAULT = 1;
inline constexpr uint32_t NAV_FILTER_HEADINGS = 2;
inline constexpr uint32_t NAV_FILTER_PARAGRAPHS = 4;
inline constexpr uint32_t NAV_FILTER_FORM_CONTROLS = 8;
inline constexpr uint32_t NAV_FILTER_LINKS = 16;
inline constexpr uint32_t NAV_FILTER_IMAGES = 32;
inline constexpr uint32_t NAV_FILTER_NON_LINKS = 64;

// The page's answers about an element for filters and searches.
class NavigationElementFacts {
 public:
  virtual ~NavigationElementFacts();
  // A "click" or "mouseover" handler on the element, and with ancestors on
  // one of them as well.
  virtual bool HasPointerHandler(MarkupNode* element, bool with_ancestors) = 0;
  // The element has a form-control or plug-in object.
  virtual bool HasControlObject(MarkupNode* element) = 0;
  virtual bool IsDisabled(MarkupNode* element) = 0;
  virtual int32_t GetTabIndex(MarkupNode* element) = 0;
};

// The tree's own reading: handler attributes (and listeners through the
// host when there is one), the form's value record as its control object,
// the disabled attribute, and a tab index from the attribute or 0 for
// elements that take focus by nature (-1 for others).
class MarkupElementFacts : public NavigationElementFacts {
 public:
  explicit MarkupElementFacts(EventHandlerHost* host = nullptr) noexcept : host_(host) {}
  bool HasPointerHandler(MarkupNode* element, bool with_ancestors) override;
  bool HasControlObject(MarkupNode* element) override;
  bool IsDisabled(MarkupNode* element) override;
  int32_t GetTabIndex(MarkupNode* element) override;

 private:
  EventHandlerHost* host_;
};

class NavigationFilter {
 public:
  virtual ~NavigationFilter();
  virtual bool Accept(MarkupNode* element, NavigationElementFacts* facts) = 0;
  virtual bool FirstFlag() { return false; }
  virtual bool SecondFlag() { return false; }
  // Only the default filter has a name.
  virtual const char16_t* GetName() { return nullptr; }

  // The filter of the mask (0 reads as the default); STATUS_NO_MEMORY
  // leaves *out empty.
  [[nodiscard]] static Status Create(uint32_t mask, Own<NavigationFilter>* out) noexcept;
};

// The single tests, shared by the filters, the navigator's flags and
// stepping.
bool IsNavigationLink(MarkupNode* element) noexcept;
bool IsNavigationFormControl(MarkupNode* element, NavigationElementFacts* facts) noexcept;
bool IsInteractiveElement(MarkupNode* element, NavigationElementFacts* facts) noexcept;

// CurrentElementFlags: what the highlighted element is.
inline constexpr uint32_t NAV_FLAG_LINK = 0x1;
inline constexpr uint32_t NAV_FLAG_HANDLER = 0x2;
inline constexpr uint32_t NAV_FLAG_FORM_CONTROL = 0x4;
inline constexpr uint32_t NAV_FLAG_IMAGE = 0x80;
inline constexpr uint32_t NAV_FLAG_TAB_STOP = 0x400000;
uint32_t GetCurrentElementFlags(MarkupNode* element, NavigationElementFacts* facts) noexcept;
