/*
 * Keeps the style sheets of one document and, for one element at a time, gathers the declarations
 * that win its cascade. Sheets arrive through AddSheet, wait in the pending list or go straight to
 * their place in the author list, and are freed through DeleteSheet, which also empties the
 * owner's slot. The first collection remembers the document state and loads the host's own sheets,
 * which PairSheet then prefers to the global ones. CollectMatchedDeclarations offers declarations
 * to a winner record from the strongest source to the weakest, because the record keeps the first
 * of equals. With a listener it walks forward instead, and CollectDeclarationsForInspection
 * repeats that for an element and its ancestors.
 */
#include "core/layout/cascade/doc_style_sheet_set.h"

#include <climits>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/layout/cascade/cascade_document.h"
#include "core/layout/cascade/presentational_declarations.h"
#include "core/style/declarations/style_attr_value.h"
#include "core/style/declarations/style_decl.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/media/media_attr_value.h"
#include "core/style/media/media_query_list.h"
#include "core/style/names/css_names.h"
#include "core/style/selectors/style_match_context.h"
#include "core/style/sheets/style_winner_record.h"
#include "core/xml/xml_ns_registry.h"

StyleInspectionListener::~StyleInspectionListener() = default;

namespace {

// The window kinds that take the user's sheets.
bool IsUserWindowKind(int32_t kind) {
  // A window of another kind gets no user sheets in step 6 of the collection, and step 2 turns
  // author styles on for it whatever the preference says.
  return kind == 0 || kind == 2 || kind == 3 || kind == 4 || kind == 14;
}

// Gives the index of the private attribute that holds the sheet, negative when the element has
// none.
int32_t FindSheetSlot(const MarkupNode* element) {
  return element->FindAttributeIndex(ATTR_PRIVATE_OBJECT, nullptr, ATTR_GROUP_MARKUP, false, true,
                                     false);
}

// The element's style-sheet slot forgets the sheet when it holds it.
void ClearSheetSlot(MarkupNode* element, const StyleSheet* sheet) {
  if (!element) return;
  const int32_t index = FindSheetSlot(element);
  if (index < 0) return;
  // The slot may already hold a newer sheet of the same element, so only a slot that still points
  // at this sheet is emptied.
  if (element->GetAttribute(ATTR_PRIVATE_OBJECT, ATTR_OBJECT, 0, ATTR_GROUP_MARKUP, true) !=
      reinterpret_cast<uintptr_t>(sheet))
    return;
  // The attribute entry itself stays in place with a null object, so the indexes of the element's
  // other attributes do not move.
  element->SetAttributeAtNoCopy(index, ATTR_PRIVATE_OBJECT, ATTR_OBJECT, 0, ATTR_GROUP_MARKUP,
                                false, true, false, false, false);
}

// The medium is tested against the media attribute of the owner element. A sheet without an owner,
// without that attribute or with an empty list applies everywhere. The medium is a bit mask: a
// list holding just bit 2 fails a request for bit 1, while a list that names all media passes
// every request.
bool AppliesToMedium(const StyleSheet* sheet, int32_t medium) {
  if (medium == CSS_MEDIA_ALL) return true;
  const MarkupNode* owner = sheet->Owner();
  if (!owner) return true;
  const auto* value = reinterpret_cast<AttrValueObject*>(
      owner->GetAttribute(HTML_ATTRIBUTE_MEDIA, ATTR_VALUE_OBJECT, 0, XML_NS_INDEX_HTML, false));
  const auto* media = dynamic_cast<const MediaAttrValue*>(value);
  if (!media || !media->List() || media->List()->IsEmpty()) return true;
  return (media->List()->GetMediaTypes() & (medium | CSS_MEDIA_ALL)) != 0;
}

// Carries the arguments that stay the same for every sheet of one collection. The record pointer
// is changed midway, when the default sheets are matched into a record of their own.
struct Matching {
  MarkupDocState* doc_state;
  MarkupNode* element;
  StyleMatchContext* context;
  StyleWinnerRecord* record;
  int32_t medium;
  bool strict;
  uint32_t pseudo;
  uint32_t* dependencies;
  bool restricted;
  StyleMatchListener* listener;
  // The record keeps the first of equals, so within an origin the sheets
  // go to it in the reverse of the cascade's order; a listener hears them
  // in document order.
  bool backward;

  // Matches this one sheet without following its imports; MatchWithImports is the way to reach
  // those.
  bool Match(StyleSheet* sheet, bool check_media) {
    if (!sheet || !sheet->IsEnabled()) return false;
    if (check_media && !AppliesToMedium(sheet, medium)) return false;
    sheet->CollectMatches(doc_state, element, context, record, medium, strict, pseudo, dependencies,
                          restricted, listener);
    return true;
  }

  // The sheet with the sheets its imports brought: whether the sheet
  // itself was matched.
  bool MatchWithImports(StyleSheet* sheet) {
    if (!sheet) return false;
    // The walk calls Usable for the sheets it meets and receives this object as the untyped
    // argument, so the object must outlive the walk. The backward flag keeps imported sheets in
    // the same relative order as the rest of the collection.
    StyleImportWalk walk(sheet, &Usable, this, backward);
    while (StyleSheet* next = walk.Next())
      next->CollectMatches(doc_state, element, context, record, medium, strict, pseudo,
                           dependencies, restricted, listener);
    return walk.TookFirst();
  }

  // An imported sheet has to pass twice, by its owner's media attribute and by the media list of
  // the import rule. Without an import rule the first test alone decides. An import rule with no
  // media list, or an empty one, lets the sheet through.
  static bool Usable(const StyleSheet* sheet, CssImportRule* import, const void* arg) {
    const auto* m = static_cast<const Matching*>(arg);
    if (!sheet->IsEnabled() || !AppliesToMedium(sheet, m->medium)) return false;
    if (!import || m->medium == CSS_MEDIA_ALL) return true;
    const MediaQueryList* media = import->GetMediaList(false);
    return !media || media->IsEmpty() ||
           (media->GetMediaTypes() & (m->medium | CSS_MEDIA_ALL)) != 0;
  }
};

}  // namespace

DocStyleSheetSet::DocStyleSheetSet(CascadeDocument* document, GlobalStyleSheets* globals,
                                   StyleMatchHost* match_host) noexcept
    : document_(document), globals_(globals), match_host_(match_host) {}

// The slot is cleared while the sheet can still name its owner. Deleting first would leave the
// element with a pointer to freed memory.
void DocStyleSheetSet::DeleteSheet(StyleSheet* sheet) noexcept {
  sheet->Unlink();
  ClearSheetSlot(sheet->Owner(), sheet);
  delete sheet;
}

DocStyleSheetSet::~DocStyleSheetSet() {
  // DeleteSheet unlinks the sheet, so First() gives the next one each time and the loop ends with
  // an empty list.
  for (ListHead* list : {&author_, &pending_})
    while (auto* sheet = static_cast<StyleSheet*>(list->First())) DeleteSheet(sheet);
  for (int32_t pair = HOST_PAIRS - 1; pair >= 0; --pair) ClearPair(pair);
}

// Deletes the owner's subtree and merely drops the sheet pointer, which must not be used
// afterwards. Both fields are reset together because PairSheet judges the pair by its owner.
void DocStyleSheetSet::ClearPair(int32_t pair) noexcept {
  if (pairs_[pair].owner) MarkupNode::DeleteSubtree(pairs_[pair].owner);
  pairs_[pair] = {};
}

void DocStyleSheetSet::AddSheet(StyleSheet* sheet, bool ordered) noexcept {
  MarkupNode* owner = sheet->Owner();
  if (owner) owner->SetHasDocumentReferences(true);
  // The sheet may already be in a list, as when it comes from the pending one, and has to leave it
  // before it is linked again.
  sheet->Unlink();
  // Without an owner there is no document position to compare, so such a sheet waits even when an
  // ordered place was asked for.
  if (!ordered || !owner) {
    sheet->AppendTo(&pending_);
    return;
  }
  const bool imported = sheet->IsImported();
  for (auto* walk = static_cast<StyleSheet*>(author_.First()); walk;
       walk = static_cast<StyleSheet*>(walk->Next())) {
    MarkupNode* other = walk->Owner();
    // Sheets of the same owner are passed over, so a further sheet of one element lands behind
    // those already there.
    if (!other || other == owner) continue;
    // With owners in document order A, B, C and sheets of A and C in the list, the sheet of B
    // passes A, finds that B precedes C and goes in before C. When no such place is found the
    // sheet goes to the end.
    const bool before = imported ? other->IsAncestorOf(owner) : owner->Precedes(other);
    if (before) {
      sheet->InsertBefore(walk);
      return;
    }
  }
  sheet->AppendTo(&author_);
}

void DocStyleSheetSet::PlacePendingSheets(MarkupDocState*) noexcept {
  int32_t placed = 0;
  StyleSheet* only = nullptr;
  // AddSheet takes the sheet out of the pending list, so the head is read afresh on each turn
  // instead of stepping on from the last sheet.
  while (auto* sheet = static_cast<StyleSheet*>(pending_.First())) {
    AddSheet(sheet, true);
    only = sheet;
    ++placed;
  }
  if (placed == 0 || !document_) return;
  // A single placed sheet is named to the reflow; for several, null is passed and one call covers
  // them together.
  document_->ReflowForSheet(placed == 1 ? only : nullptr);
}

bool DocStyleSheetSet::RemoveSheetOfElement(MarkupNode* element) noexcept {
  for (ListHead* list : {&author_, &pending_})
    for (auto* sheet = static_cast<StyleSheet*>(list->First()); sheet;
         sheet = static_cast<StyleSheet*>(sheet->Next()))
      if (sheet->Owner() == element) {
        // The loop must end here, since its step would read the link of the deleted sheet.
        DeleteSheet(sheet);
        return true;
      }
  return false;
}

int32_t DocStyleSheetSet::MaxDynamicReach(const ListHead* sheets) noexcept {
  int32_t reach = 0;
  if (!sheets) return 0;
  for (auto* sheet = static_cast<const StyleSheet*>(sheets->First()); sheet;
       sheet = static_cast<const StyleSheet*>(sheet->Next())) {
    if (!sheet->IsEnabled()) continue;
    if (sheet->SiblingDepth() > reach) reach = sheet->SiblingDepth();
    // No sheet can raise the reach above INT_MAX, so the remaining ones need no look.
    if (reach == INT_MAX) break;
  }
  return reach;
}

Status DocStyleSheetSet::LoadHostSheets(const uni_char* host) noexcept {
  if (!globals_) return STATUS_OK;
  const int32_t state = globals_->HostOverrideState(host);
  // Only the states 1 and 3 go on to load; another state is returned to the caller as the status,
  // with the pairs untouched.
  if (state != 1 && state != 3) return Status(state);
  // Loading may raise instead of returning an error, and the frame turns that into the returned
  // status.
  return RecoveryFrame::Run([&] {
    for (int32_t pair : {PAIR_BROWSER, PAIR_LOCAL}) {
      // The old pair goes before the load and the new one is stored after it. If the load raises,
      // the pair stays empty and PairSheet falls back to the global sheet.
      ClearPair(pair);
      MarkupNode* owner = nullptr;
      StyleSheet* sheet = nullptr;
      globals_->LoadHostSheetOrRaise(host, pair, &owner, &sheet);
      pairs_[pair].owner = owner;
      pairs_[pair].sheet = owner ? sheet : nullptr;
    }
  });
}

void DocStyleSheetSet::OnFilePrefChanged(const uni_char* host) noexcept {
  // Before the first collection there is no document state and nothing to refresh, because that
  // collection loads the host sheets itself.
  if (!doc_state_ || !document_ || !host) return;
  const uni_char* own = document_->DocumentHost();
  // The host names must agree exactly, case included. Comparing lengths first keeps a name that
  // merely begins with the other from matching.
  if (!own || std::char_traits<uni_char>::length(own) != std::char_traits<uni_char>::length(host) ||
      std::char_traits<uni_char>::compare(own, host, std::char_traits<uni_char>::length(host)) != 0)
    return;
  const Status status = LoadHostSheets(host);
  if (status == STATUS_NO_MEMORY) (void)RecordErrorCondition(status);
  if (status.IsError()) return;
  document_->ReformatDocument();
}

StyleSheet* DocStyleSheetSet::PairSheet(int32_t pair) const noexcept {
  // The owner decides, not the sheet: a pair with an owner but a null sheet gives null and hides
  // the global sheet. Indexes from HOST_PAIRS up exist only in the global set.
  if (pair < HOST_PAIRS && pairs_[pair].owner) return pairs_[pair].sheet;
  return globals_ ? globals_->GetSheet(pair) : nullptr;
}

void CollectMatchedDeclarations(DocStyleSheetSet* set, MarkupDocState* doc_state,
                                MarkupNode* element, StyleWinnerRecord* record, int32_t medium,
                                uint32_t pseudo_request, uint32_t* dependencies,
                                StyleInspectionListener* listener) noexcept {
  if (!set || !element) return;
  CascadeDocument* document = set->document_;
  // 1. The host sheets come with the first collection.
  if (!set->doc_state_) {
    // The state is stored before the load, so a load that fails is not tried again for each
    // element. The collection that met the failure stops with its record unfilled, and later ones
    // go on with the global sheets for pairs left empty.
    set->doc_state_ = doc_state;
    if (const uni_char* host = document ? document->DocumentHost() : nullptr) {
      const Status status = set->LoadHostSheets(host);
      if (status.IsError()) {
        (void)RecordErrorCondition(status);
        return;
      }
    }
  }
  if (!doc_state) doc_state = set->doc_state_;
  const int32_t layout_mode = document ? document->WindowLayoutMode() : 0;
  const int32_t kind = document ? document->WindowKind() : 0;
  const int32_t display_mode = document ? document->DisplayMode() : 1;
  // 2. Whether author styles apply.
  bool author = false;
  if (layout_mode != 1)
    author = document && document->Preference(CascadePref::AUTHOR_CSS);
  else
    author = doc_state && (doc_state->MediaFlags() & MEDIA_HANDHELD) && display_mode == 1;
  if (!author && !IsUserWindowKind(kind)) author = true;
  // 3. The restricted filter of the render modes.
  const bool own_layout_mode = doc_state && doc_state->LayoutMode() != 0;
  // This can be true only with a document, which is why step 9 uses the document without testing
  // it again.
  const bool restricted = own_layout_mode && document && document->RenderModeSetting("mds") == 1;

  StyleClassListCache cache;
  StyleMatchContext context;
  context.doc_state = doc_state;
  context.host = set->match_host_;
  context.class_cache = &cache;
  context.case_sensitive_names = doc_state && doc_state->IsXmlDocument();
  context.strict_mode = doc_state && doc_state->StandardsMode();
  context.pseudo_request = pseudo_request;
  // Gives the matching a place to put its dependency bits when the caller wants none.
  uint32_t scratch = 0;
  Matching m{doc_state,      element,
             &context,       record,
             medium,         context.strict_mode,
             pseudo_request, dependencies ? dependencies : &scratch,
             restricted,     listener,
             !listener};

  // 4. The style attribute outweighs every rule of its origin.
  if (record && author) {
    const auto* value = reinterpret_cast<AttrValueObject*>(element->GetAttribute(
        HTML_ATTRIBUTE_STYLE, ATTR_VALUE_OBJECT, 0, XML_NS_INDEX_HTML, false));
    if (value && value->IsType(ATTR_VALUE_TYPE_STYLE)) {
      auto* style = const_cast<StyleAttrValue*>(static_cast<const StyleAttrValue*>(value));
      if (StyleDeclList* list = style->Declarations(); list && list->FirstDecl()) {
        if (listener && listener->StyleAttributeDeclarations(element, style) == STATUS_NO_MEMORY &&
            doc_state)
          doc_state->SetOutOfMemory();
        for (StyleDecl* decl = list->FirstDecl(); decl; decl = decl->NextDecl())
          record->Offer(decl, 0xFFFF, restricted);
      }
    }
  }
  // 5. Author sheets; of several sheets with the same href only the last
  // counts, its later place being the one that decides.
  if (author) {
    ListHead* sheets = &set->author_;
    for (auto* sheet = static_cast<StyleSheet*>(m.backward ? sheets->Last() : sheets->First());
         sheet; sheet = static_cast<StyleSheet*>(m.backward ? sheet->Previous() : sheet->Next())) {
      // An imported sheet is reached through the sheet that imports it; matching it here as well
      // would offer its rules twice.
      if (sheet->IsImported()) continue;
      bool repeated = false;
      // The search runs toward the end of the list in either direction of the outer loop. With
      // sheets X, Y, X the first X is skipped, for the last one is still ahead of it. A later copy
      // that is disabled or meant for another medium does not count, or it would silence the copy
      // that works.
      for (auto* later = static_cast<StyleSheet*>(sheet->Next()); later && !repeated;
           later = static_cast<StyleSheet*>(later->Next()))
        repeated = !later->IsImported() && later->IsEnabled() && AppliesToMedium(later, medium) &&
                   later->SameSource(*sheet, doc_state);
      if (repeated) continue;
      m.MatchWithImports(sheet);
    }
  }
  // 6. User sheets.
  const bool user_off = layout_mode == 1
                            ? display_mode == 1
                            : !(document && document->Preference(CascadePref::USER_CSS));
  if (!user_off && IsUserWindowKind(kind) && set->globals_) {
    const int32_t pairs = set->globals_->PairCount();
    StyleSheet* local = set->PairSheet(DocStyleSheetSet::PAIR_LOCAL);
    // In cascade order the local sheet comes last, after the global sheets from index 3 up. Going
    // backward it is therefore offered first and wins ties against them.
    if (m.backward) {
      m.MatchWithImports(local);
      for (int32_t pair = pairs - 1; pair >= 3; --pair)
        m.MatchWithImports(set->globals_->GetSheet(pair));
    } else {
      for (int32_t pair = 3; pair < pairs; ++pair)
        m.MatchWithImports(set->globals_->GetSheet(pair));
      m.MatchWithImports(local);
    }
  }
  // 7 and 8. The WML default sheet, then the browser sheet. They share the
  // author's origin bit, so offered straight into the record a more
  // specific rule of theirs would beat the page's own: they decide among
  // themselves in a record of their own, which then fills only what the
  // page's and the user's sheets left, unless it is important against a
  // declaration that is not.
  StyleWinnerRecord browser;
  if (record) m.record = &browser;
  // Offered before the browser sheet, the WML rules win ties against it. This sheet is matched
  // without a media test and without its imports.
  if (element->GetNamespaceType() == XML_NS_TYPE_WML || (doc_state && doc_state->IsWmlDocument()))
    m.Match(set->PairSheet(DocStyleSheetSet::PAIR_WML), false);
  m.MatchWithImports(set->PairSheet(DocStyleSheetSet::PAIR_BROWSER));
  // A call that only feeds the listener is finished once the sheets are matched; the later steps
  // work on the record.
  if (!record) return;
  // The body's link colours are the page's own and stand above the
  // sheet's link colours, as the other attributes stand above it.
  const bool page_link_colour = document && element->IsType(HTML_ELEMENT_A, XML_NS_TYPE_HTML) &&
                                PageColorsLink(document, element);
  for (int32_t slot = browser.NextFilled(0); slot < StyleWinnerRecord::SLOTS;
       slot = browser.NextFilled(slot + 1)) {
    const StyleDecl* decl = browser.Declaration(slot);
    // An important declaration of the browser sheet still goes through, so only its ordinary link
    // colour yields to the page's.
    if (page_link_colour && !decl->IsImportant() &&
        (slot == STYLE_PROPERTY_COLOR || slot == STYLE_PROPERTY_INTERNAL_COLOR))
      continue;
    record->OfferInto(slot, decl, 0);
  }
  // 9. Render modes may show what sheets hid.
  if (restricted) {
    const int32_t mvd = document->RenderModeSetting("mvd");
    // Setting 1 reveals hidden content only while scripting is off, and setting 2 does so either
    // way.
    if ((mvd == 1 && !document->Preference(CascadePref::SCRIPTING)) || mvd == 2) {
      const int32_t display = CssLookupPropertyName(u"display");
      const int32_t visibility = CssLookupPropertyName(u"visibility");
      const StyleDecl* shown = record->Declaration(display);
      // Only a display of none is dropped, since another display value says how to lay the element
      // out. Visibility is dropped whatever its value.
      const bool drop_display = shown && shown->GetKind() == STYLE_DECL_KEYWORD &&
                                shown->GetCode() == CssLookupKeyword(u"none");
      if (drop_display || record->Declaration(visibility)) {
        // The record is rebuilt without the dropped slots, and the other declarations keep their
        // weights so that later offers compare as before. The filter is off because the
        // declarations have passed it already.
        StyleWinnerRecord kept;
        for (int32_t slot = 0; slot < StyleWinnerRecord::SLOTS; ++slot) {
          const StyleDecl* decl = record->Declaration(slot);
          if (!decl || slot == visibility || (drop_display && slot == display)) continue;
          if (slot >= StyleWinnerRecord::SELECTION_COLOR_SLOT)
            kept.OfferSelection(decl, record->Weight(slot));
          else
            kept.Offer(decl, record->Weight(slot), false);
        }
        *record = kept;
      }
    }
  }
  // 10. The element's built-in look, unless it is a generated part.
  const bool generated_part = element->GeneratedKind() != 0;
  if (!generated_part && document) {
    // For a listener the winners are discarded so that the record afterwards holds the built-in
    // look alone. A caller with a listener must not take the record for the element's full
    // cascade.
    if (listener) record->Clear();
    CollectPresentationalDeclarations(document, doc_state, element, record);
    if (listener) {
      StyleDeclList built_in;
      for (int32_t slot = 0; slot <= STYLE_PROPERTY_INTERNAL_COLOR; ++slot) {
        auto* decl = const_cast<StyleDecl*>(record->Declaration(slot));
        // One declaration can fill several slots, and the link test keeps it from being appended
        // twice.
        if (decl && decl->IsBuiltIn() && !decl->IsLinked()) decl->AppendTo(&built_in);
      }
      // Running out of memory is noted on the document state, because this function returns
      // nothing. CollectDeclarationsForInspection reads the flag after each element.
      if (listener->BuiltInDeclarations(element, &built_in) == STATUS_NO_MEMORY && doc_state)
        doc_state->SetOutOfMemory();
      while (ListItem* item = built_in.First()) item->Unlink();
    }
  }
  // 11. Images that a render mode may replace.
  if (element->IsType(HTML_ELEMENT_IMG, XML_NS_TYPE_HTML) &&
      (layout_mode == 1 || layout_mode == 2) && document &&
      (document->RenderModeSetting("iro") || document->RenderModeSetting("irl") ||
       document->RenderModeSetting("iua")))
    element->SetState(MarkupNode::STATE_IMAGE_REPLACEMENT_CANDIDATE, true);
}

Status CollectDeclarationsForInspection(DocStyleSheetSet* set, MarkupDocState* doc_state,
                                        MarkupNode* element, int32_t medium,
                                        uint32_t pseudo_request, bool with_ancestors,
                                        StyleInspectionListener* listener) noexcept {
  if (!set || !set->Document()) return STATUS_OK;
  bool usable = false;
  RETURN_IF_ERROR(set->Document()->EnsureScriptEnvironment(&usable));
  // Without a usable script environment the listener hears nothing, and the call still counts as a
  // success.
  if (!usable) return STATUS_OK;
  StyleWinnerRecord record;
  for (MarkupNode* walk = element; walk;) {
    record.Clear();
    uint32_t dependencies = 0;
    CollectMatchedDeclarations(set, doc_state, walk, &record, medium, pseudo_request, &dependencies,
                               listener);
    if (doc_state && doc_state->OutOfMemory()) return STATUS_NO_MEMORY;
    if (!with_ancestors) break;
    walk = walk->ParentStyled();
    // The test applies to ancestors only, so the starting element is reported whatever its type.
    if (walk && walk->Type() == 0) break;
  }
  return STATUS_OK;
}
