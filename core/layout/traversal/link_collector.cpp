/*
 * Walks the page in tree order and builds a list of link records, with at most one record open at
 * a time. Box and inline-box entries go through Enter, which opens a record through StartLink when
 * the element has a URL; VisitWord then adds words to it until Leave sees the element that opened
 * it. An element without a parent node also triggers AddDocumentLinks, before its own link is
 * looked for. The list owns the records, and currentLink only points at the open one. A failure
 * among the document links sets failed, while a failure in StartLink loses just that record.
 */
#include "core/layout/traversal/link_collector.h"

#include "core/base/memory/own.h"
#include "core/base/strings/text_buffer.h"
#include "core/doctree/document/link_records.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/text/text_word.h"
#include "core/style/computed/computed_style.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Icons and style sheets are no links to list; nor are relations past the
// last named one.
bool ListsRelation(int32_t relation) noexcept {
  return relation != LINK_REL_STYLESHEET && relation != LINK_REL_ICON && relation <= LINK_REL_MADE;
}

// Null text counts as success and leaves out untouched, so false means that the copy itself
// failed.
bool SetText(UniString* out, const uni_char* text) noexcept {
  return !text || out->Set(text).IsOk();
}

}  // namespace

// The state is borrowed and must outlive the walk, since AddDocumentLinks and Enter read it while
// boxes are being visited.
LinkCollector::LinkCollector(LayoutPageDocument* document, const MarkupDocState* doc_state) noexcept
    : TreeOrderTraversal(document), state_(doc_state) {
  state = TRAVERSAL_PLAIN;
}

void LinkCollector::AddDocumentLinks() noexcept {
  auto* state = const_cast<MarkupDocState*>(state_);
  if (!state) return;
  for (ListItem* item = state->LinkRecords()->First(); item; item = item->Next()) {
    auto* record = static_cast<LinkRecord*>(item);
    if (!ListsRelation(record->Relation()) || !record->Element()) continue;
    // A record that yields no handle, or whose name cannot be copied, ends the listing with failed
    // set; an empty name skips just that record.
    Own<UrlHandle> url = record->GetUrl(state_);
    UniString name;
    if (!url || url->CopyUniStringAttribute(URL_USTR_NAME, &name) != STATUS_OK) {
      failed = 1;
      return;
    }
    if (name.Length() == 0) continue;
    Own<CollectedLink> link = MakeOwn<CollectedLink>();
    // Title and rel share this buffer, so SetText has to copy the title before GetRel is given the
    // buffer again.
    TextBuffer buffer;
    if (!link || !link->url.Set(name.CStr()).IsOk() ||
        !SetText(&link->title, record->GetTitle(&buffer)) ||
        !SetText(&link->rel, record->GetRel(&buffer))) {
      failed = 1;
      return;
    }
    link->kind = LINK_KIND_DOCUMENT_LINK;
    link->type = record->Relation();
    if (!links.Add(std::move(link)).IsOk()) {
      failed = 1;
      return;
    }
  }
}

void LinkCollector::StartLink(CascadeNode* node, MarkupNode* element, int32_t kind,
                              const uni_char* url) noexcept {
  Own<CollectedLink> link = MakeOwn<CollectedLink>();
  TextBuffer buffer;
  // Memory failure drops the record, not the walk.
  if (!link || !link->url.Set(url).IsOk()) return;
  link->kind = kind;
  // Each text is copied out before the next attribute reuses the buffer. A failed copy returns
  // while the record is still local, so the half-filled record is freed and currentLink stays
  // null.
  for (auto [code, out] :
       {std::pair{HTML_ATTRIBUTE_TITLE, &link->title}, std::pair{HTML_ATTRIBUTE_REL, &link->rel},
        std::pair{HTML_ATTRIBUTE_REV, &link->rev}}) {
    if (!SetText(out, element->GetAttributeAsString(code, 0, false, false, &buffer))) return;
  }
  LayoutCascade* cascade = LayoutCascade::Current();
  const ComputedStyle* style = cascade && node ? cascade->GetStyle(node) : nullptr;
  if (style) {
    link->fontSize = style->fontSize;
    link->fontWeight = style->fontWeight;
    link->color = style->color;
  }
  // The plain pointer is taken before the move empties link, and becomes current only once Add has
  // succeeded, so that words go to a record the list owns.
  CollectedLink* record = link.get();
  if (!links.Add(std::move(link)).IsOk()) return;
  currentLink = record;
  linkElement_ = element;
}

void LinkCollector::Enter(CascadeNode* node, MarkupNode* element, bool root) noexcept {
  if (!element || element == currentElement) return;
  currentElement = element;
  if (root) AddDocumentLinks();
  // Elements inside an open link start no record of their own; their words join the open one.
  if (currentLink || !element->IsElement()) return;
  TextBuffer buffer;
  int32_t kind = LINK_KIND_URL_ATTRIBUTE;
  const uni_char* url = nullptr;
  // The URL may point into this string or into buffer, so both must live until StartLink has
  // copied it.
  UniString resolved;
  if (element->IsType(HTML_ELEMENT_A, XML_NS_TYPE_HTML)) {
    kind = LINK_KIND_ANCHOR;
    const UrlHandle* href = element->GetResolvedUrlAttribute(HTML_ATTRIBUTE_HREF, 0, false, state_);
    if (href && href->CopyUniStringAttribute(URL_USTR_NAME, &resolved) == STATUS_OK) {
      url = resolved.CStr();
    }
  } else {
    if (element->IsType(WML_ELEMENT_ANCHOR, XML_NS_TYPE_WML)) kind = LINK_KIND_WML_ANCHOR;
    url = element->GetLinkTargetText(nullptr, &buffer);
  }
  if (url && *url) StartLink(node, element, kind, url);
}

void LinkCollector::Leave(MarkupNode* element) noexcept {
  // Entering a descendant changes currentElement but not linkElement_, so leaving that descendant
  // keeps the link open.
  if (!currentLink || element != linkElement_) return;
  currentLink = nullptr;
  linkElement_ = nullptr;
}

bool LinkCollector::EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                             TraversalScratch* scratch) noexcept {
  if (!BoxTraversal::EnterBox(parent, child, box, scratch)) return false;
  MarkupNode* element = box->GetElement();
  Enter(*child, element, element && !element->ParentNode());
  return true;
}

void LinkCollector::LeaveBox(CascadeNode* /*child*/, LayoutBox* box,
                             TraversalScratch* /*scratch*/) noexcept {
  Leave(box->GetElement());
}

bool LinkCollector::EnterInlineBox(CascadeNode* node, LayoutBox* box,
                                   const TraversalRect& /*fragment*/,
                                   const InlineFragment& /*data*/,
                                   TraversalScratch* /*scratch*/) noexcept {
  Enter(node, box->GetElement(), false);
  return true;
}

void LinkCollector::LeaveInlineBox(CascadeNode* /*node*/, LayoutBox* box,
                                   const TraversalRect& /*fragment*/, bool last,
                                   TraversalScratch* /*scratch*/) noexcept {
  // A link broken over three lines has three fragments; closing it at the first would lose the
  // words of the other two.
  if (last) Leave(box->GetElement());
}

void LinkCollector::LeaveLine(CascadeNode* node, LineItem* line, MarkupNode* /*element*/,
                              TraversalScratch* /*scratch*/) noexcept {
  WalkInlineBlocks(node, line);
}

void LinkCollector::VisitWord(const TraversalWordVisit& word) noexcept {
  if (!currentLink || !word.text || word.count <= 0) return;
  // "Read" followed by "more" gives "Read more". If the space cannot be added the word is dropped
  // too, so that two words do not run together.
  UniString& text = currentLink->text;
  // Words are joined by one space, wherever the lines broke.
  if (text.Length() > 0 && !text.AppendChar(u' ').IsOk()) return;
  (void)text.Append(word.text, word.count);
}
