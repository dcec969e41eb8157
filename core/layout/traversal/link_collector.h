// LinkCollector: lists the links of a laid-out page in tree order, each
// with its URL, its title, rel and rev texts, the text shown inside it and
// the font size, weight and colour it is shown in; the document's own link
// elements come first, from the root.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_vector.h"
#include "core/base/strings/uni_string.h"
#include "core/layout/traversal/box_traversal.h"

class MarkupDocState;

// Kinds of collected links.
inline constexpr int32_t LINK_KIND_URL_ATTRIBUTE = 1;
inline constexpr int32_t LINK_KIND_ANCHOR = 2;
inline constexpr int32_t LINK_KIND_DOCUMENT_LINK = 3;
inline constexpr int32_t LINK_KIND_WML_ANCHOR = 4;

// The second value of an element's link.
inline constexpr int32_t LINK_TYPE_ELEMENT = 24;

struct CollectedLink {
  int32_t kind = 0;
  // LINK_TYPE_ELEMENT, or a document link's relation.
  int32_t type = LINK_TYPE_ELEMENT;
  UniString url;
  UniString title;
  UniString rel;
  UniString rev;
  UniString text;
  int32_t fontSize = 0;
  int32_t fontWeight = 0;
  uint32_t color = 0;
};

class LinkCollector : public TreeOrderTraversal {
 public:
  // The state resolves the URLs; it may be null.
  LinkCollector(LayoutPageDocument* document, const MarkupDocState* state) noexcept;

  bool EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                TraversalScratch* scratch) noexcept override;
  void LeaveBox(CascadeNode* child, LayoutBox* box, TraversalScratch* scratch) noexcept override;
  bool EnterInlineBox(CascadeNode* node, LayoutBox* box, const TraversalRect& fragment,
                      const InlineFragment& data, TraversalScratch* scratch) noexcept override;
  void LeaveInlineBox(CascadeNode* node, LayoutBox* box, const TraversalRect& fragment, bool last,
                      TraversalScratch* scratch) noexcept override;
  void LeaveLine(CascadeNode* node, LineItem* line, MarkupNode* element,
                 TraversalScratch* scratch) noexcept override;
  void VisitWord(const TraversalWordVisit& word) noexcept override;

  MarkupNode* currentElement = nullptr;
  CollectedLink* currentLink = nullptr;
  OwningPtrVector<CollectedLink> links;

 private:
  void Enter(CascadeNode* node, MarkupNode* element, bool root) noexcept;
  void Leave(MarkupNode* element) noexcept;
  void AddDocumentLinks() noexcept;
  // A new record of the element's URL, which becomes the current one.
  void StartLink(CascadeNode* node, MarkupNode* element, int32_t kind,
                 const uni_char* url) noexcept;

  const MarkupDocState* state_;
  // The element whose box ends the current link.
  MarkupNode* linkElement_ = nullptr;
};
