// DocStyleSheetSet: the style sheets that apply to one document: the author
// sheets of its style and link elements in document order, those waiting
// for their place, and the host's own copies of the browser and local
// sheets. CollectMatchedDeclarations gathers, for one element, the winning
// declaration of every property from the style attribute, the author,
// user, WML and browser sheets and last the element's built-in look.
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/style/sheets/style_sheet.h"

class CascadeDocument;
class GlobalStyleSheets;
class MarkupDocState;
class MarkupNode;
class StyleAttrValue;
class StyleDeclList;
class StyleMatchHost;
class StyleWinnerRecord;

// What the style inspector hears besides the matched rules.
class StyleInspectionListener : public StyleMatchListener {
 public:
  ~StyleInspectionListener() override;
  virtual Status StyleAttributeDeclarations(MarkupNode* element, StyleAttrValue* value) = 0;
  // The list holds the pool's declarations only for the call.
  virtual Status BuiltInDeclarations(MarkupNode* element, StyleDeclList* declarations) = 0;
};

class DocStyleSheetSet {
 public:
  static constexpr int32_t HOST_PAIRS = 3;
  static constexpr int32_t PAIR_BROWSER = 0;
  static constexpr int32_t PAIR_WML = 1;
  static constexpr int32_t PAIR_LOCAL = 2;

  // Neither is owned; match_host may be null.
  DocStyleSheetSet(CascadeDocument* document, GlobalStyleSheets* globals,
                   StyleMatchHost* match_host) noexcept;
  virtual ~DocStyleSheetSet();
  DocStyleSheetSet(const DocStyleSheetSet&) = delete;
  DocStyleSheetSet& operator=(const DocStyleSheetSet&) = delete;

  // Takes the sheet. Unordered it waits in the pending list; ordered it
  // goes before the first author sheet whose owner follows its own (an
  // imported sheet: before the first whose owner contains its own).
  void AddSheet(StyleSheet* sheet, bool ordered) noexcept;
  // Every pending sheet into its place; the document reflows once.
  void PlacePendingSheets(MarkupDocState* doc_state) noexcept;
  // Deletes the sheet the element owns: whether there was one.
  bool RemoveSheetOfElement(MarkupNode* element) noexcept;
  // The largest dynamic-selector reach of the enabled sheets, 0 for none.
  static int32_t MaxDynamicReach(const ListHead* sheets) noexcept;

  Status LoadHostSheets(const uni_char* host) noexcept;
  // A file preference of the host changed.
  void OnFilePrefChanged(const uni_char* host) noexcept;

  ListHead* AuthorSheets() noexcept { return &author_; }
  ListHead* PendingSheets() noexcept { return &pending_; }
  StyleSheet* HostSheet(int32_t pair) const noexcept { return pairs_[pair].sheet; }
  MarkupDocState* DocState() const noexcept { return doc_state_; }
  CascadeDocument* Document() const noexcept { return document_; }
  GlobalStyleSheets* Globals() const noexcept { return globals_; }
  StyleMatchHost* MatchHost() const noexcept { return match_host_; }

 private:
  friend void CollectMatchedDeclarations(DocStyleSheetSet*, MarkupDocState*, MarkupNode*,
                                         StyleWinnerRecord*, int32_t, uint32_t, uint32_t*,
                                         StyleInspectionListener*) noexcept;

  struct HostPair {
    MarkupNode* owner = nullptr;
    StyleSheet* sheet = nullptr;
  };
  void ClearPair(int32_t pair) noexcept;
  void DeleteSheet(StyleSheet* sheet) noexcept;
  // The host sheet of the pair, else the global one.
  StyleSheet* PairSheet(int32_t pair) const noexcept;

  CascadeDocument* document_;
  GlobalStyleSheets* globals_;
  StyleMatchHost* match_host_;
  ListHead author_;
  ListHead pending_;
  HostPair pairs_[HOST_PAIRS];
  MarkupDocState* doc_state_ = nullptr;
};

// Fills the record (null: only the listener hears) for the element. The
// pseudo-element request and the dependency word go to each sheet's
// matching; bits are or-ed into *dependencies.
void CollectMatchedDeclarations(DocStyleSheetSet* set, MarkupDocState* doc_state,
                                MarkupNode* element, StyleWinnerRecord* record, int32_t medium,
                                uint32_t pseudo_request, uint32_t* dependencies,
                                StyleInspectionListener* listener) noexcept;

// For the style inspector: the element and, with_ancestors, each styled
// ancestor below the root, reported to the listener in turn.
Status CollectDeclarationsForInspection(DocStyleSheetSet* set, MarkupDocState* doc_state,
                                        MarkupNode* element, int32_t medium,
                                        uint32_t pseudo_request, bool with_ancestors,
                                        StyleInspectionListener* listener) noexcept;
