// What selector matching is told about the element and its document:
// StyleMatchContext, filled by the caller for one element; StyleMatchHost,
// the document's answers on links, loading, targets and form controls;
// StyleClassListCache, the split class lists of one round of matching.
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"
#include "core/style/selectors/style_ancestor_filter.h"

class MarkupDocState;
class MarkupNode;
class UrlHandle;

// Pseudo-element requests of a match.
inline constexpr uint32_t STYLE_REQUEST_FIRST_LINE = 0x10;
inline constexpr uint32_t STYLE_REQUEST_FIRST_LETTER = 0x20;
inline constexpr uint32_t STYLE_REQUEST_AFTER = 0x40;
inline constexpr uint32_t STYLE_REQUEST_BEFORE = 0x80;

// The document side of matching. Form answers come from the forms' state
// of each control.
class StyleMatchHost {
 public:
  virtual ~StyleMatchHost() = default;

  // The parse has ended, so following siblings and children are known.
  virtual bool IsRootReady() const noexcept = 0;
  // From now on each element is styled as it is inserted, unless the
  // document does so already.
  virtual void StartIncrementalLayout() noexcept = 0;
  // The URL the element links to, or null.
  virtual const UrlHandle* GetAnchorUrl(const MarkupNode* element) noexcept = 0;
  virtual bool IsUrlVisited(const UrlHandle& url) noexcept = 0;
  // The page's current target (fragment) element, and its navigation
  // (pre-focus) element; null when none.
  virtual const MarkupNode* TargetElement() const noexcept = 0;
  virtual const MarkupNode* PrefocusElement() const noexcept = 0;
  virtual bool IsClickable(const MarkupNode* element) const noexcept = 0;
  virtual bool IsFormControlElement(const MarkupNode* element) const noexcept = 0;
  // The dependency bits (selector_dependencies.h) of the form states that
  // hold for a form control now.
  virtual uint32_t GetPseudoClassBits(const MarkupNode* element) const noexcept = 0;
  // A form control's disabled state, or a fieldset's.
  virtual bool IsDisabled(const MarkupNode* element) const noexcept = 0;
};

// The class lists of up to five elements split into words as far as a
// test needed, and one spare entry that every further element reuses.
class StyleClassListCache {
 public:
  static constexpr int32_t ELEMENTS = 5;
  static constexpr int32_t WORDS = 5;

  // Whether the class text (of the element) holds the name as a word.
  bool Contains(const MarkupNode* element, const uni_char* text, const uni_char* name,
                bool case_sensitive) noexcept;
  void Clear() noexcept { used_ = 0; }

 private:
  struct Entry {
    const MarkupNode* element;
    const uni_char* text;
    // Where the search for the next word goes on, and the words so far.
    const uni_char* scan;
    int32_t found;
    const uni_char* start[WORDS];
    int32_t length[WORDS];
  };
  Entry* EntryFor(const MarkupNode* element, const uni_char* text) noexcept;
  static bool FindNextWord(const uni_char** scan, const uni_char** start, int32_t* length) noexcept;

  Entry entries_[ELEMENTS + 1] = {};
  int32_t used_ = 0;
};

struct StyleMatchContext {
  MarkupDocState* doc_state = nullptr;
  // Null: no links, no targets, no form controls, the root always ready.
  StyleMatchHost* host = nullptr;
  // Null: class lists are split on every test.
  StyleClassListCache* class_cache = nullptr;
  // XML documents compare element names exactly.
  bool case_sensitive_names = false;
  // Classes and ids compare exactly in strict mode; quirks mode limits
  // hover and active dependencies.
  bool strict_mode = false;
  // What the caller knows of the element itself; false skips the tests.
  bool element_has_id = true;
  bool element_has_class = true;
  // STYLE_REQUEST_* bits.
  uint32_t pseudo_request = 0;
  // Whether an ancestor of the element ended before it (misnested markup),
  // found by the first descendant search and kept for the next ones.
  const MarkupNode* misnesting_known_for = nullptr;
  bool misnested_ancestor = false;
  // The names of the element's ancestors, built by the first selector
  // that needs them and kept for the next ones (for BuiltFor() only).
  StyleAncestorFilter ancestors;
};
