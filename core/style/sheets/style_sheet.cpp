/*
 * Keeps a style sheet's rules in document order and finds those that apply to an element or a
 * page. The parser builds rules, selectors and declaration lists through handles and then inserts
 * the rules; insertion and removal keep up an index of the first and last rule for each element
 * type. CollectMatches takes the element's stretch from that index, narrows it with the buckets or
 * walks it with StyleRuleIterator, and offers declarations to a record or reports rules to a
 * listener. StyleImportWalk orders a sheet and its imports. The index and the buckets hold plain
 * rule pointers, so a change to the rule lists must bring both up to date.
 */
#include "core/style/sheets/style_sheet.h"

#include <climits>
#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/nodes/selector_dependencies.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/media/media_attr_value.h"
#include "core/style/media/media_parse_target.h"
#include "core/style/module/style_module.h"
#include "core/style/names/css_names.h"
#include "core/style/parser/css_parse.h"
#include "core/style/selectors/style_match_context.h"
#include "core/style/selectors/style_selector.h"
#include "core/style/sheets/style_rule_binding.h"
#include "core/style/sheets/style_winner_record.h"
#include "core/style/values/css_serialize.h"
#include "core/url/model/url_authority.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Handles are the object pointers themselves, cast without a check of the kind, so a handle must
// go back to steps for the type it was made from.
StyleDeclList* DeclList(StyleHandle list) { return reinterpret_cast<StyleDeclList*>(list); }
StyleSelector* Selector(StyleHandle selector) { return reinterpret_cast<StyleSelector*>(selector); }
StyleCompoundSelector* Compound(StyleHandle compound) {
  return reinterpret_cast<StyleCompoundSelector*>(compound);
}
template <class T>
StyleHandle HandleOf(T* object) {
  return reinterpret_cast<StyleHandle>(object);
}

int32_t Length(const uni_char* text) { return text ? static_cast<int32_t>(UniStrLen(text)) : 0; }

// Folds ASCII letters only. Null equals null alone, so a null and an empty text differ.
bool EqualsIgnoringCase(const uni_char* a, const uni_char* b) {
  if (!a || !b) return a == b;
  for (; *a && *b; ++a, ++b) {
    const uni_char x = *a >= 'A' && *a <= 'Z' ? *a + 32 : *a;
    const uni_char y = *b >= 'A' && *b <= 'Z' ? *b + 32 : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

// Whether the space-separated words of the text hold the word, without
// regard to ASCII case.
bool HasWord(const uni_char* text, const char* word) {
  const int32_t n = static_cast<int32_t>(std::strlen(word));
  for (const uni_char* at = text; at && *at;) {
    while (*at == ' ' || (*at >= 9 && *at <= 13)) ++at;
    const uni_char* end = at;
    while (*end && *end != ' ' && !(*end >= 9 && *end <= 13)) ++end;
    // Lengths are compared first, so "alternates" does not count as "alternate". Or-ing in 0x20
    // folds the letters of both sides.
    if (end - at == n) {
      int32_t i = 0;
      while (i < n && (at[i] | 0x20) == (word[i] | 0x20)) ++i;
      if (i == n) return true;
    }
    at = end;
  }
  return false;
}

// Null comes back both for null text and for a failed allocation, so callers test the text first.
// The copy includes the closing zero and is freed with CoreFree.
uni_char* Duplicate(const uni_char* text) {
  if (!text) return nullptr;
  const int32_t n = Length(text);
  auto* copy = static_cast<uni_char*>(CoreAlloc((n + 1) * sizeof(uni_char)));
  if (copy) std::memcpy(copy, text, (n + 1) * sizeof(uni_char));
  return copy;
}

// Null when the sheet has no owner, which CssIsMediaActive takes as no restriction.
const MediaQueryList* OwnerMediaList(const MarkupNode* owner) {
  if (!owner) return nullptr;
  auto* value = reinterpret_cast<const AttrValueObject*>(
      owner->GetAttribute(HTML_ATTRIBUTE_MEDIA, ATTR_VALUE_OBJECT, 0, 0, false));
  return GetElementMediaList(value);
}

// The kind is tested before the cast because only style and page rules carry a parent pointer;
// other kinds count as top level.
CssMediaRule* ParentOf(const CssRule* rule) {
  if (rule->GetKind() != CSS_RULE_STYLE && rule->GetKind() != CSS_RULE_PAGE) return nullptr;
  return static_cast<const CssStyleRule*>(rule)->ParentRule();
}

int32_t PropertyId(const char16_t* name) { return CssLookupPropertyName(name); }

}  // namespace

// Holds one counted reference on a namespace registry entry from construction to destruction, so
// deleting the list of prefixes gives the references back.
struct StyleSheet::PrefixEntry : ListItem {
  explicit PrefixEntry(int32_t namespace_index) : index(namespace_index) {
    if (XmlNsRegistry* registry = XmlNsRegistry::Current()) registry->AddReference(index, 1);
  }
  ~PrefixEntry() override {
    if (XmlNsRegistry* registry = XmlNsRegistry::Current()) registry->AddReference(index, -1);
  }
  int32_t index;
};

StyleMatchListener::~StyleMatchListener() = default;
StyleImportHost::~StyleImportHost() = default;

// The default for a host that loads nothing: success with no sheet, which leaves the import rule
// in place without one.
Status StyleImportHost::LoadImportedSheet(StyleSheet*, const UrlHandle&, Own<StyleSheet>* sheet) {
  sheet->reset();
  return STATUS_OK;
}

// Only an owner with a rel attribute can make the sheet alternate or preferred. An alternate sheet
// starts switched off, with both flags set to say so; a title without the alternate word makes it
// preferred.
StyleSheet::StyleSheet(MarkupNode* owner, bool origin) noexcept : origin_(origin), owner_(owner) {
  if (!owner_) return;
  const bool has_rel = owner_->HasAttribute(HTML_ATTRIBUTE_REL, 0, false);
  if (!has_rel) return;
  const uni_char* rel = owner_->GetAttributeAsString(HTML_ATTRIBUTE_REL, 0, false, false, nullptr);
  if (HasWord(rel, "alternate")) {
    alternate_ = ALTERNATE;
    enabled_ = false;
    disabled_ = true;
  } else if (owner_->HasAttribute(HTML_ATTRIBUTE_TITLE, 0, false)) {
    alternate_ = PREFERRED;
  }
}

// The default namespace is held by a bare index, so its reference is given back by hand; the
// prefix entries give back their own when deleted.
StyleSheet::~StyleSheet() {
  if (default_namespace_ >= 0) {
    if (XmlNsRegistry* registry = XmlNsRegistry::Current())
      registry->AddReference(default_namespace_, -1);
  }
  prefixes_.DeleteAll();
  rules_.DeleteAll();
}

Status StyleSheet::SetBaseUrl(const UrlHandle* url) noexcept {
  base_url_ = url ? *url : UrlHandle();
  return STATUS_OK;
}

const uni_char* StyleSheet::GetTitle() const noexcept {
  return owner_ ? owner_->GetAttributeAsString(HTML_ATTRIBUTE_TITLE, 0, false, false, nullptr)
                : nullptr;
}

bool StyleSheet::IsImported() const noexcept {
  return owner_ && owner_->Type() == HTML_ELEMENT_LINK &&
         owner_->Origin() == NODE_ORIGIN_SYSTEM_LINK;
}

// Disabled sheets and sheets without an owner do not compare as the same, and neither do two empty
// addresses. Records are compared, not texts.
bool StyleSheet::SameSource(const StyleSheet& other,
                            const MarkupDocState* doc_state) const noexcept {
  if (disabled_ || other.disabled_ || !owner_ || !other.owner_) return false;
  const UrlHandle* mine = owner_->GetResolvedUrlAttribute(HTML_ATTRIBUTE_HREF, 0, false, doc_state);
  const UrlHandle* theirs =
      other.owner_->GetResolvedUrlAttribute(HTML_ATTRIBUTE_HREF, 0, false, doc_state);
  return mine && theirs && !mine->IsEmpty() && mine->Record() == theirs->Record();
}

// Counts top-level rules only, a media rule as one, by walking from the first. A negative index or
// one past the end gives null.
CssRule* StyleSheet::RuleAt(int32_t index) const noexcept {
  if (index < 0) return nullptr;
  CssRule* rule = FirstRule();
  for (int32_t i = 0; rule && i < index; ++i) rule = rule->NextRule();
  return rule;
}

// Namespaces.

int32_t StyleSheet::FindNamespacePrefix(const uni_char* prefix) const noexcept {
  XmlNsRegistry* registry = XmlNsRegistry::Current();
  if (!registry || !prefix) return -1;
  // Prefixes are appended as they are declared, so the earliest declaration of a prefix is the one
  // found.
  for (const ListItem* item = prefixes_.First(); item; item = item->Next()) {
    const int32_t index = static_cast<const PrefixEntry*>(item)->index;
    const XmlNsEntry* entry = registry->GetEntry(index);
    if (entry && EqualsIgnoringCase(entry->prefix, prefix)) return index;
  }
  return -1;
}

// Raises on failure, so it has to run inside a recovery frame, as the two callers below do. A null
// prefix declares the default namespace; an empty one is still filed as a prefix.
void StyleSheet::AddNamespaceOrRaise(const uni_char* prefix, const uni_char* uri) {
  XmlNsRegistry* registry = XmlNsRegistry::Current();
  if (!registry) RaiseFailure(STATUS_ERROR);
  bool refused = false;
  const int32_t index =
      registry->FindOrAdd(uri ? uri : u"", Length(uri), prefix, Length(prefix), &refused);
  if (refused) RaiseNoMemory();
  uni_char* written = nullptr;
  if (prefix && !(written = Duplicate(prefix))) RaiseNoMemory();
  Own<CssNamespaceRule> rule = MakeOwn<CssNamespaceRule>(index, written);
  // Until the rule exists nothing owns the copied prefix, so it is freed here before raising.
  if (!rule) {
    CoreFree(written);
    RaiseNoMemory();
  }
  if (prefix) {
    Own<PrefixEntry> entry = MakeOwn<PrefixEntry>(index);
    if (!entry) RaiseNoMemory();
    entry.release()->AppendTo(&prefixes_);
  } else {
    // The new reference is taken before the old one is dropped, so that declaring the same default
    // again cannot bring the count to zero in between.
    registry->AddReference(index, 1);
    if (default_namespace_ >= 0) registry->AddReference(default_namespace_, -1);
    default_namespace_ = index;
  }
  RaiseIfError(AddRule(rule.release(), nullptr));
}

uint32_t StyleSheet::NamespaceType(int32_t namespace_index) const noexcept {
  XmlNsRegistry* registry = XmlNsRegistry::Current();
  return registry ? registry->GetType(namespace_index) : XML_NS_TYPE_UNKNOWN;
}

// Rules and the index.

ListHead* StyleSheet::ListOf(CssMediaRule* parent) noexcept {
  return parent ? parent->Children() : &rules_;
}

// Extends the index by a rule that comes last in document order. Each pair spans the stretch from
// the first to the last rule that could match its type; rules for other types may lie inside it. A
// media rule is indexed through its children, and page rules have a stretch of their own.
void StyleSheet::IndexAppended(CssRule* rule) noexcept {
  buckets_.Clear();
  const int32_t kind = rule->GetKind();
  if (kind == CSS_RULE_PAGE) {
    if (!first_page_) first_page_ = rule;
    last_page_ = rule;
    return;
  }
  if (kind == CSS_RULE_MEDIA) {
    for (CssRule* child = static_cast<CssMediaRule*>(rule)->FirstChild(); child;
         child = child->NextRule())
      IndexAppended(child);
    return;
  }
  if (kind != CSS_RULE_STYLE) return;
  for (const StyleSelector* s = static_cast<CssStyleRule*>(rule)->FirstSelector(); s;
       s = CssStyleRule::NextSelector(s)) {
    const int32_t type = s->Subject() ? s->Subject()->Type() : ANY_ELEMENT;
    int32_t index = type - ANY_ELEMENT;
    // Types outside the table share pair 1, and PairOfElement sends their elements to the same
    // place.
    if (index < 0 || index >= TYPE_PAIRS) index = 1;
    Pair& pair = pairs_[index];
    // A type met for the first time starts at the first any-element rule, if there is one, since
    // that rule applies to it too. With the rules *, p, * the stretch for p starts at the first *
    // and not at p.
    if (!pair.first) pair.first = index != 0 && pairs_[0].first ? pairs_[0].first : rule;
    pair.last = rule;
    // An any-element rule lengthens each stretch already begun: in *, p, * the third rule becomes
    // the last for p. Types not yet begun are left alone; CollectMatches uses pair 0 for them.
    if (index == 0) {
      for (int32_t i = 1; i < TYPE_PAIRS; ++i) {
        if (pairs_[i].first) pairs_[i].last = rule;
      }
    }
    // The sheet keeps the greatest depth among its selectors; only RebuildIndex brings it down
    // again.
    const int32_t depth = s->SiblingDepth();
    if (depth > sibling_depth_) sibling_depth_ = depth;
  }
}

// Starts from nothing, because a removed or moved rule may have been the end of any stretch. The
// cost grows with the whole sheet, which is why appending avoids it.
void StyleSheet::RebuildIndex() noexcept {
  buckets_.Clear();
  for (Pair& pair : pairs_) pair = Pair();
  first_page_ = last_page_ = nullptr;
  sibling_depth_ = 0;
  for (CssRule* rule = FirstRule(); rule; rule = rule->NextRule()) IndexAppended(rule);
}

Status StyleSheet::AddRule(CssRule* rule, CssMediaRule* parent) noexcept {
  return InsertRule(nullptr, rule, parent);
}

// On success the list holds the rule; on failure the rule is not linked and stays the caller's to
// delete. With no rule to go before, it is appended.
Status StyleSheet::InsertRule(CssRule* before, CssRule* rule, CssMediaRule* parent) noexcept {
  const int32_t kind = rule->GetKind();
  // A media rule takes style and page rules only, so media rules do not nest and the iterator
  // needs a single level.
  if (parent && kind != CSS_RULE_STYLE && kind != CSS_RULE_PAGE) return STATUS_CSS_HIERARCHY;
  ListHead* list = ListOf(parent);
  // A position in another list would put the rule under one parent while its parent pointer named
  // another.
  if (before && before->List() != list) return STATUS_ERROR;
  if (before)
    rule->InsertBefore(before);
  else
    rule->AppendTo(list);
  // The iterator climbs out of a media rule by this pointer, so it has to agree with the list the
  // rule is in.
  if (kind == CSS_RULE_STYLE || kind == CSS_RULE_PAGE)
    static_cast<CssStyleRule*>(rule)->SetParentRule(parent);
  // Appending to a media rule counts as the end only when that media rule is itself the sheet's
  // last; otherwise the new child falls amid indexed rules and the stretches must be rebuilt.
  const bool at_end = !rule->Next() && (!parent || parent == LastRule());
  if (at_end)
    IndexAppended(rule);
  else
    RebuildIndex();
  return STATUS_OK;
}

// The rule is unlinked and deleted first, which leaves the index pointing at it until the rebuild;
// nothing may match in between.
void StyleSheet::DeleteAnyRule(CssRule* rule) noexcept {
  if (rule == owner_rule_) owner_rule_ = nullptr;
  Own<CssRule> gone(static_cast<CssRule*>(rule->Unlink()));
  gone.reset();
  RebuildIndex();
}

bool StyleSheet::RemoveRule(CssRule* rule) noexcept {
  // The list test refuses a child of a media rule as well as a rule of another sheet.
  if (!rule || rule->List() != &rules_) return false;
  DeleteAnyRule(rule);
  return true;
}

bool StyleSheet::RemoveRuleAt(int32_t position) noexcept { return RemoveRule(RuleAt(position)); }

// Replaces a rule by parsed text and undoes the change if parsing fails. While the parser runs,
// InsertRule notes the first rule put before the old one, and RemoveRule sets the old one aside
// instead of deleting it. Success deletes the old rule; failure puts it back and deletes the new
// one.
Status StyleSheet::ReplaceByText(CssRule* rule, CssMediaRule* parent, int32_t start_code,
                                 MarkupDocState* doc_state, const uni_char* text,
                                 int32_t length) noexcept {
  // The progress of a replacement lives in members of the sheet, so a second one cannot start
  // inside the first.
  if (replacing_) return STATUS_ERROR;
  replacing_ = rule;
  replacement_ = nullptr;
  replaced_ = false;
  const Status status = CssParseText(this, base_url_, doc_state, CssRule::Handle(rule),
                                     CssRule::Handle(parent), true, start_code, text, length);
  // Copied out and then cleared, so that the clean-up below and later calls to RemoveRule work as
  // they do outside a replacement.
  CssRule* made = replacement_;
  const bool taken_out = replaced_;
  replacing_ = replacement_ = nullptr;
  replaced_ = false;
  if (status.IsOk()) {
    // The temporary owner deletes the rule at once; it was already unlinked and the index rebuilt
    // when it was set aside.
    if (taken_out) Own<CssRule> gone(rule);
    return status;
  }
  // The new rule marks the old one's place, so the old one goes back before the new one is
  // deleted. The deletion also rebuilds the index.
  if (taken_out && made) rule->InsertBefore(made);
  if (made)
    DeleteAnyRule(made);
  else
    RebuildIndex();
  return status;
}

Status StyleSheet::ReplaceRule(CssRule* old_rule, CssRule* new_rule,
                               CssMediaRule* parent) noexcept {
  // Inserting first means a refused new rule leaves the old one where it was.
  RETURN_IF_ERROR(InsertRule(old_rule, new_rule, parent));
  DeleteAnyRule(old_rule);
  return STATUS_OK;
}

CssImportRule* StyleSheet::FindImportRule(const MarkupNode* element) const noexcept {
  for (CssRule* rule = FirstRule(); rule; rule = rule->NextRule()) {
    const int32_t kind = rule->GetKind();
    if (kind == CSS_RULE_CHARSET) continue;
    // Imports stand at the head of a sheet, so the first rule of another kind ends the search.
    if (kind != CSS_RULE_IMPORT) return nullptr;
    auto* import = static_cast<CssImportRule*>(rule);
    if (import->LinkElement() == element) return import;
  }
  return nullptr;
}

void StyleSheet::AddImportOrRaise(MarkupDocState* doc_state, const UrlHandle& url,
                                  Own<MediaQueryList> media) {
  CssImportRule* rule = nullptr;
  RaiseIfError(MakeImportRule(doc_state, url, std::move(media), &rule));
  // Success without a rule means the import was ignored, which is not an error.
  if (!rule) return;
  const Status added = AddRule(rule, nullptr);
  // The rule was not linked, so it is still owned here and has to be deleted before raising.
  if (!added.IsOk()) {
    Own<CssRule> gone(rule);
    RaiseFailure(added);
  }
}

// Makes an import rule without linking it into the sheet. A good status with a null rule means the
// import is to be ignored: it would close a loop, go too deep, or is left out by the layout mode.
Status StyleSheet::MakeImportRule(MarkupDocState* doc_state, const UrlHandle& url,
                                  Own<MediaQueryList> media, CssImportRule** rule) noexcept {
  *rule = nullptr;
  // The same URL record is the same sheet, whatever the fragment; a sheet
  // loaded at once may not load one of the sheets that led to it either.
  int32_t chain = 0;
  // Climbs from this sheet through its importers. A chain that already holds MAX_DEPTH sheets,
  // this one counted, takes no further import, which is also as deep as StyleImportWalk goes. An
  // empty address is not compared.
  for (const StyleSheet* up = this; up; up = up->importer_, ++chain) {
    if (chain == StyleImportWalk::MAX_DEPTH - 1) return STATUS_OK;
    if (!url.IsEmpty() && url.Record() == up->base_url_.Record()) return STATUS_OK;
  }
  // When both the window and the document are in this layout mode and the handheld flag is not
  // set, no import is made; one written for handheld media still leaves its mark on the document
  // state.
  if (doc_state && import_host_ && import_host_->WindowLayoutMode() == 1 &&
      doc_state->LayoutMode() == 1 && (doc_state->MediaFlags() & MEDIA_HANDHELD) == 0) {
    if (media && (media->GetMediaTypes() & CSS_MEDIA_HANDHELD))
      doc_state->AddModeFlags(MEDIA_HANDHELD);
    return STATUS_OK;
  }
  MarkupNode* link = nullptr;
  if (doc_state && import_host_)
    RETURN_IF_ERROR(import_host_->CreateImportLink(this, url, std::move(media), &link));
  Own<CssImportRule> made = MakeOwn<CssImportRule>(link);
  if (!made) return STATUS_NO_MEMORY;
  // Without a link element the rule itself has to hold the media, the address text and perhaps the
  // sheet.
  if (!link) {
    made->SetOwnMedia(std::move(media));
    UniString text;
    if (!url.IsEmpty()) RETURN_IF_ERROR(url.BuildUniName(URL_FORM_NO_CREDENTIALS, false, &text));
    RETURN_IF_ERROR(made->SetHref(text.CStr()));
    // The sheet is loaded at once only when there is no document state; with one, the host's link
    // element stands for the import.
    if (import_host_ && !doc_state) {
      Own<StyleSheet> imported;
      RETURN_IF_ERROR(import_host_->LoadImportedSheet(this, url, &imported));
      made->SetImportedSheet(std::move(imported));
    }
  }
  *rule = made.release();
  return STATUS_OK;
}

// Gives the index pair whose stretch to try, or -1 when no rule can apply. It has to send a type
// to the pair where IndexAppended filed it. In an XML sheet, and for elements of other namespaces,
// the code is not used and pair 1 serves.
int32_t StyleSheet::PairOfElement(const MarkupNode* element) const noexcept {
  const uint32_t type = element->GetNamespaceType();
  const int32_t code = element->Type();
  if (type == XML_NS_TYPE_HTML || type == XML_NS_TYPE_UNKNOWN) {
    if (code < NODE_TYPE_UNKNOWN_ELEMENT) return -1;
    if (xml_) return 1;
    const int32_t index = code - ANY_ELEMENT;
    return index > 0 && index < TYPE_PAIRS ? index : 1;
  }
  return 1;
}

// Tries all the rule's selectors instead of stopping at the first hit, because the highest
// specificity counts and the dependencies of each are wanted. In a rule "p, .a" that matches both
// ways, the class selector sets the specificity.
bool StyleSheet::MatchRule(const CssStyleRule* rule, StyleMatchContext* context,
                           MarkupNode* element, uint32_t* dependencies, uint16_t* specificity,
                           uint16_t* selection_specificity, bool* visited_only) const noexcept {
  const bool has_class = context->element_has_class;
  const bool has_id = context->element_has_id;
  bool matched = false;
  bool selection = false;
  *specificity = 0;
  *selection_specificity = 0;
  *visited_only = true;
  for (const StyleSelector* s = rule->FirstSelector(); s; s = CssStyleRule::NextSelector(s)) {
    // The flags reject a selector whose subject needs a class or an id the element lacks, without
    // the cost of a full match.
    if ((s->Flags() & StyleSelector::FLAG_SUBJECT_CLASS) && !has_class) continue;
    if ((s->Flags() & StyleSelector::FLAG_SUBJECT_ID) && !has_id) continue;
    uint32_t bits = 0;
    // The bits are gathered even on a miss, so the caller learns what the outcome depended on.
    const bool hit = StyleSelector::Match(s, context, element, &bits);
    *dependencies |= bits;
    if (!hit) continue;
    // One hit that does not rest on :visited is enough to clear this. It stays true when nothing
    // matched, so it has meaning only with a true result.
    if (!(bits & SELECTOR_DEPENDS_VISITED)) *visited_only = false;
    // Only a hit whose sole dependency is the selection counts as a selection match; with any
    // other bit present it is treated as an ordinary one.
    if (bits == CSS_PSEUDO_SELECTION) {
      selection = true;
      if (s->Specificity() > *selection_specificity) *selection_specificity = s->Specificity();
    } else {
      matched = true;
      if (s->Specificity() > *specificity) *specificity = s->Specificity();
    }
  }
  if (!matched) *specificity = 0;
  return matched || selection;
}

// False means that the buckets cannot answer and the caller must walk the stretch; an element
// without candidates gives true with a count of zero.
bool StyleSheet::FindCandidates(const MarkupNode* subject, bool has_id, bool has_class,
                                CssRule* first, CssRule* last, int32_t* out, int32_t capacity,
                                int32_t* count) noexcept {
  // Only HTML elements, whose types compare by code, go by the buckets;
  // the layout's first-line element is matched as another element.
  if (xml_ || !first || !last || subject->GetNamespaceType() != XML_NS_TYPE_HTML) return false;
  const StyleModule* module = StyleModule::Active();
  if (module && module->FirstLineElement() == subject) return false;
  // The buckets are built on the first lookup after a change cleared them. Running out of memory
  // here costs speed and not correctness, as the walk takes over.
  if (!buckets_.IsBuilt() && !buckets_.Build(FirstRule()).IsOk()) return false;
  // Has to live until Candidates returns, since the class text may lie in it.
  TextBuffer buffer;
  const uni_char* classes = has_class ? subject->GetClassValue(&buffer) : nullptr;
  const uni_char* id = has_id ? subject->GetIdValue() : nullptr;
  // The casts hold because stretches begin and end at style rules, and the numbers are current
  // because Build has numbered the rules since the last change.
  return buckets_.Candidates(subject->Type(), id, classes,
                             static_cast<CssStyleRule*>(first)->MatchOrder(),
                             static_cast<CssStyleRule*>(last)->MatchOrder(), out, capacity, count);
}

// Works in three ways. With a listener, matched rules are reported to it; else with a record,
// their declarations are offered to it; with neither, the search ends at the first match. The
// result tells whether any rule matched.
bool StyleSheet::CollectMatches(MarkupDocState* doc_state, MarkupNode* element,
                                StyleMatchContext* context, StyleWinnerRecord* record,
                                int32_t media_mask, bool, uint32_t pseudo, uint32_t* dependencies,
                                bool restricted, StyleMatchListener* listener) noexcept {
  uint32_t ignored = 0;
  if (!dependencies) dependencies = &ignored;
  MarkupNode* subject = element;
  // A generated element is matched as the element it was generated for, which is its parent. For a
  // first letter, a generated parent is stepped over, and then the climb goes on to an ancestor of
  // the same type as the first-letter element.
  if (const int32_t generated = element->GeneratedKind()) {
    subject = element->ParentNode();
    if (generated == MarkupNode::GENERATED_FIRST_LETTER) {
      if (subject && subject->GeneratedKind()) subject = subject->ParentNode();
      while (subject && subject->Type() != element->Type()) subject = subject->ParentNode();
    }
  }
  if (!subject) return false;
  // MatchRule reads these two from the context, so they must describe the subject and not the
  // generated element.
  context->element_has_class = subject->HasClassAttribute();
  context->element_has_id = subject->HasAttribute(HTML_ATTRIBUTE_ID, 0, false);
  int32_t pair = PairOfElement(subject);
  if (pair < 0) return false;
  // No rule names this type, so only any-element rules can match, and pair 0 spans those.
  if (!pairs_[pair].first) pair = 0;
  bool any = false;
  const uint32_t filter =
      pseudo & (CSS_PSEUDO_FIRST_LINE | CSS_PSEUDO_FIRST_LETTER | CSS_PSEUDO_SELECTION);
  // GO_ON takes the next rule, STOP gives up for lack of memory, and MATCHED ends a search that
  // only asks whether something matches.
  enum Step { GO_ON, STOP, MATCHED };
  auto try_rule = [&](CssStyleRule* rule) -> Step {
    StyleDeclList* declarations = rule->Declarations();
    // A rule without declarations is passed before matching, so it adds no dependencies and is not
    // reported.
    if (!declarations) return GO_ON;
    uint16_t specificity = 0;
    uint16_t selection = 0;
    uint32_t bits = 0;
    bool visited_only = false;
    const bool hit =
        MatchRule(rule, context, subject, &bits, &specificity, &selection, &visited_only);
    *dependencies |= bits;
    if (!hit) return GO_ON;
    any = true;
    if (listener) {
      // The binding is made when a listener first needs it and is then kept by the rule, so later
      // reports hand out the same one.
      if (!rule->Binding()) {
        auto* binding = new (std::nothrow) StyleRuleBinding(rule, this);
        if (binding) {
          rule->SetBinding(binding);
          // Gives back the maker's reference, which leaves the binding to the rule.
          binding->Release();
        }
      }
      const Status told = !rule->Binding() ? STATUS_NO_MEMORY
                          : origin_
                              ? listener->RuleMatchedInSheet(subject, rule->Binding(), specificity)
                              : listener->RuleMatched(subject, rule->Binding(), specificity);
      // Only lack of memory ends the walk; other statuses from the listener are passed over.
      if (told == STATUS_NO_MEMORY) {
        if (doc_state) doc_state->SetOutOfMemory();
        return STOP;
      }
      return GO_ON;
    }
    if (!record) return MATCHED;
    // False only when the rule matched for the selection alone, which keeps those declarations out
    // of the ordinary record. A plain * rule has specificity 0 but no selection bit, so it still
    // counts as normal.
    const bool normal = specificity > 0 || bits != CSS_PSEUDO_SELECTION;
    for (const StyleDecl* d = declarations->LastDecl(); d; d = d->PreviousDecl()) {
      // No geometry may depend on the history: a rule that matched only
      // through :visited gives colours alone.
      if (visited_only && !CssIsColorProperty(d->PropertyId())) continue;
      if (normal && CssPseudoElementPropertyFilter(filter, d->PropertyId()))
        record->Offer(d, specificity, restricted);
      if ((bits & CSS_PSEUDO_SELECTION) &&
          CssPseudoElementPropertyFilter(filter | CSS_PSEUDO_SELECTION, d->PropertyId()))
        record->OfferSelection(d, selection);
    }
    return GO_ON;
  };
  // The record keeps the first of equals, so the rules and each rule's
  // declarations go to it from the last to the first: the later one wins a
  // tie. A listener hears the rules in document order.
  const bool backward = !listener;
  // A fixed array on the stack; when more candidates are found than fit, FindCandidates returns
  // false and the walk below runs instead.
  int32_t candidates[CANDIDATE_CAPACITY];
  int32_t count = 0;
  if (FindCandidates(subject, context->element_has_id, context->element_has_class,
                     pairs_[pair].first, pairs_[pair].last, candidates, CANDIDATE_CAPACITY,
                     &count)) {
    // The rules the stretch would have tried and that could match, in the
    // stretch's order: a rule in a media rule of other media is passed.
    for (int32_t i = 0; i < count; ++i) {
      // With three candidates the backward order reads places 2, 1, 0.
      CssStyleRule* rule = buckets_.RuleAt(candidates[backward ? count - 1 - i : i]);
      // The rules lie apart in memory: the next one's is asked for early.
      if (i + 1 < count)
        __builtin_prefetch(buckets_.RuleAt(candidates[backward ? count - 2 - i : i + 1]));
      const CssMediaRule* media = rule->ParentRule();
      // The buckets know nothing of media, so the test that the iterator makes on entering a media
      // rule is made here for each candidate.
      if (media && media_mask != CSS_MEDIA_ALL && !media->MatchesMedia(doc_state, media_mask))
        continue;
      const Step step = try_rule(rule);
      if (step != GO_ON) return step == MATCHED || any;
    }
    return any;
  }
  // The slower way, for when the buckets gave no answer. An empty stretch gives an iterator that
  // is already done.
  StyleRuleIterator rules(pairs_[pair].first, pairs_[pair].last, CSS_RULE_STYLE, media_mask,
                          doc_state, backward);
  while (CssRule* next = rules.Next()) {
    const Step step = try_rule(static_cast<CssStyleRule*>(next));
    if (step != GO_ON) return step == MATCHED || any;
  }
  return any;
}

// Offers the size and margin declarations of the page rules that apply to this page; all other
// properties are passed over.
void StyleSheet::ApplyPageRules(MarkupDocState* doc_state, StyleWinnerRecord* record,
                                bool first_page, bool left_page, int32_t media_mask) noexcept {
  // The names are looked up once, on the first call, and kept for later ones.
  static const int32_t kPageProperties[] = {
      PropertyId(u"size"), PropertyId(u"margin-top"), PropertyId(u"margin-right"),
      PropertyId(u"margin-bottom"), PropertyId(u"margin-left")};
  // Last to first, as for style rules: the later of equals wins.
  StyleRuleIterator rules(first_page_, last_page_, CSS_RULE_PAGE, media_mask, doc_state, true);
  while (CssRule* next = rules.Next()) {
    auto* rule = static_cast<CssPageRule*>(next);
    const int32_t bits = rule->PageBits();
    // A rule without page bits applies to all pages. Otherwise one fitting bit is enough, so a
    // rule with both the first and left bits applies to a first page that is not a left one. A
    // page that is not left counts as right.
    const bool applies = bits == 0 || ((bits & CSS_PAGE_FIRST) && first_page) ||
                         ((bits & CSS_PAGE_LEFT) && left_page) ||
                         ((bits & CSS_PAGE_RIGHT) && !left_page);
    if (!applies || !rule->Declarations()) continue;
    const uint16_t specificity = rule->FirstSelector() ? rule->FirstSelector()->Specificity() : 0;
    for (const StyleDecl* d = rule->Declarations()->LastDecl(); d; d = d->PreviousDecl()) {
      for (int32_t property : kPageProperties) {
        if (d->PropertyId() == property) record->Offer(d, specificity, false);
      }
    }
  }
}

// A sheet with no owner or no media list is active for all media, and so is any sheet when the
// mask asks for all.
bool CssIsMediaActive(const StyleSheet* sheet, const MarkupDocState* doc_state,
                      int32_t media_mask) noexcept {
  if (media_mask == CSS_MEDIA_ALL) return true;
  const MediaQueryList* list = sheet ? OwnerMediaList(sheet->Owner()) : nullptr;
  if (!list) return true;
  // The all-media bit is added to the mask so that a list that evaluates to all media passes
  // whatever single medium was asked for.
  return (list->Evaluate(doc_state) & (media_mask | CSS_MEDIA_ALL)) != 0;
}

// The import walk.

StyleImportWalk::StyleImportWalk(StyleSheet* first, Filter filter, const void* arg,
                                 bool backward) noexcept
    : filter_(filter), arg_(arg), backward_(backward) {
  // Walking backward, the first sheet comes out before its imports, so it is marked as still to be
  // given. Walking forward, it comes off the stack last by itself.
  took_first_ = first && Enter(first, nullptr);
  first_unreported_ = took_first_ && backward_;
}

namespace {

// The last of the leading @import rules, or null.
CssRule* LastImport(const StyleSheet* sheet) {
  // This is where a backward walk enters a sheet; null, for a sheet without imports, makes its
  // frame end at once.
  CssRule* last = nullptr;
  for (CssRule* rule = sheet->FirstRule(); rule; rule = rule->NextRule()) {
    if (rule->GetKind() == CSS_RULE_CHARSET) continue;
    if (rule->GetKind() != CSS_RULE_IMPORT) break;
    last = rule;
  }
  return last;
}

}  // namespace

// Refuses a sheet when the stack is full, when the filter turns it down, or when it is already on
// the stack, which breaks import loops. Since only open sheets are on the stack, one imported from
// two separate places is given twice. A refused sheet's own imports are not visited.
bool StyleImportWalk::Enter(StyleSheet* sheet, CssImportRule* import) noexcept {
  if (depth_ == MAX_DEPTH) return false;
  for (int32_t i = 0; i < depth_; ++i)
    if (stack_[i].sheet == sheet) return false;
  if (filter_ && !filter_(sheet, import, arg_)) return false;
  stack_[depth_++] = Frame{sheet, backward_ ? LastImport(sheet) : sheet->FirstRule()};
  return true;
}

// Gives the imports before the sheet that imports them. If A imports B and then C, and B imports
// D, the order is D, B, C, A.
StyleSheet* StyleImportWalk::Next() noexcept {
  if (backward_) return NextBackward();
  while (depth_ > 0) {
    Frame& top = stack_[depth_ - 1];
    // Imports stand only at the start, after any @charset.
    while (top.next && top.next->GetKind() == CSS_RULE_CHARSET) top.next = top.next->NextRule();
    if (top.next && top.next->GetKind() == CSS_RULE_IMPORT) {
      auto* import = static_cast<CssImportRule*>(top.next);
      // Moved on before entering, because the walk comes back to this frame when the imported
      // sheet is done.
      top.next = top.next->NextRule();
      if (StyleSheet* imported = import->ImportedSheet()) (void)Enter(imported, import);
      continue;
    }
    // The imports are used up, so the sheet itself is given and leaves the stack.
    return stack_[--depth_].sheet;
  }
  return nullptr;
}

// Each sheet as it is entered, then its imports from the last to the
// first.
StyleSheet* StyleImportWalk::NextBackward() noexcept {
  // For the same sheets as in the forward example the order is A, C, B, D, its exact reverse.
  if (first_unreported_) {
    first_unreported_ = false;
    return stack_[0].sheet;
  }
  while (depth_ > 0) {
    Frame& top = stack_[depth_ - 1];
    while (top.next && top.next->GetKind() == CSS_RULE_CHARSET) top.next = top.next->PreviousRule();
    if (top.next && top.next->GetKind() == CSS_RULE_IMPORT) {
      auto* import = static_cast<CssImportRule*>(top.next);
      top.next = top.next->PreviousRule();
      StyleSheet* imported = import->ImportedSheet();
      if (imported && Enter(imported, import)) return imported;
      continue;
    }
    // This sheet was given when it was entered, so it is only dropped here.
    --depth_;
  }
  return nullptr;
}

// The iterator.

StyleRuleIterator::StyleRuleIterator(CssRule* first, CssRule* last, int32_t kind,
                                     int32_t media_mask, const MarkupDocState* doc_state,
                                     bool backward) noexcept
    : next_(backward ? last : first),
      first_(first),
      last_(last),
      backward_(backward),
      kind_(kind),
      mask_(media_mask),
      doc_state_(doc_state) {
  // A stretch with either end missing is empty, which callers rely on for sheets without page
  // rules or rules for the type.
  if (!first || !last) {
    done_ = true;
    return;
  }
  // A stretch that starts inside a media rule of other media starts past
  // it, and is empty when it lies in it whole.
  CssRule* start = backward ? last : first;
  CssRule* end = backward ? first : last;
  CssMediaRule* media = ParentOf(start);
  if (media && !Enters(media)) {
    if (ParentOf(end) == media) done_ = true;
    // Backward the rule before may be a media rule to enter.
    next_ = backward ? Retreat(media) : media->NextRule();
    if (!next_) done_ = true;
  }
}

// With a mask of all media no query is evaluated and each media rule is entered.
bool StyleRuleIterator::Enters(const CssMediaRule* media) const noexcept {
  return mask_ == CSS_MEDIA_ALL || media->MatchesMedia(doc_state_, mask_);
}

// The rule after the given one in document order: into a media rule whose
// media match, past one whose media do not, and out of a media rule after
// its last child. Null at the end, or once the stretch's last rule is
// passed over.
CssRule* StyleRuleIterator::Advance(CssRule* rule) noexcept {
  if (rule->GetKind() == CSS_RULE_MEDIA) {
    auto* media = static_cast<CssMediaRule*>(rule);
    // An empty media rule is not entered; the walk goes on from the media rule itself.
    if (Enters(media) && media->FirstChild()) return media->FirstChild();
    // The stretch ends inside the media rule being passed, so the last rule would not be met and
    // the walk would run on past it.
    if (last_ && ParentOf(last_) == media) return nullptr;
  }
  if (rule == last_) return nullptr;
  if (CssRule* next = rule->NextRule()) return next;
  // The last child leads on to the rule after its media rule; a last rule at top level has no
  // parent and ends the walk.
  CssMediaRule* parent = ParentOf(rule);
  return parent ? parent->NextRule() : nullptr;
}

// The rule before the given one in document order: into the last child of
// a media rule whose media match, past one whose media do not, and out of
// a media rule before its first child. Null at the start, or once the
// stretch's first rule is passed over.
CssRule* StyleRuleIterator::Retreat(CssRule* rule) noexcept {
  // The start of the stretch is tested first, so that nothing before it is stepped to.
  if (rule == first_) return nullptr;
  if (CssRule* previous = rule->PreviousRule()) {
    if (previous->GetKind() != CSS_RULE_MEDIA) return previous;
    auto* media = static_cast<CssMediaRule*>(previous);
    if (Enters(media) && media->LastChild()) return media->LastChild();
    // The counterpart of the test in Advance: the stretch begins inside a media rule that is not
    // entered, so nothing is left of it.
    if (ParentOf(first_) == media) return nullptr;
    return previous;
  }
  // Before a first child comes the media rule itself. Next passes over it, as its kind is not the
  // one asked for, and the following step goes to the rule before it.
  return ParentOf(rule);
}

// Works out the following rule before handing this one out, and skips rules of other kinds. The
// rule that ends the stretch is still given if its kind fits, and done_ then stops the next call.
CssRule* StyleRuleIterator::Next() noexcept {
  while (!done_ && next_) {
    CssRule* rule = next_;
    if (rule == (backward_ ? first_ : last_)) done_ = true;
    next_ = done_ ? nullptr : backward_ ? Retreat(rule) : Advance(rule);
    if (!next_) done_ = true;
    if (rule->GetKind() == kind_) return rule;
  }
  return nullptr;
}

// The parse target.

StyleOwnerKind StyleSheet::OwnerKind() const noexcept {
  if (!owner_) return StyleOwnerKind::kOther;
  if (owner_->Type() == HTML_ELEMENT_LINK) return StyleOwnerKind::kLinkElement;
  if (owner_->Type() == HTML_ELEMENT_STYLE) return StyleOwnerKind::kStyleElement;
  return StyleOwnerKind::kOther;
}

Status StyleSheet::GetHref(UniString* out) const noexcept { return GetHref(nullptr, out); }

Status StyleSheet::GetHref(const MarkupDocState* doc_state, UniString* out) const noexcept {
  // A sheet that has an owner rule but no owner element has no href attribute to read, so its base
  // address stands in.
  if (!owner_ && owner_rule_ && !base_url_.IsEmpty())
    return base_url_.BuildUniName(URL_FORM_NO_CREDENTIALS, false, out);
  const UrlHandle* url =
      owner_ ? owner_->GetResolvedUrlAttribute(HTML_ATTRIBUTE_HREF, 0, false, doc_state) : nullptr;
  if (url && !url->IsEmpty()) return url->BuildUniName(URL_FORM_NO_CREDENTIALS, false, out);
  // When the address does not resolve, the attribute is given as written, and an empty text when
  // there is none.
  const uni_char* href =
      owner_ ? owner_->GetAttributeAsString(HTML_ATTRIBUTE_HREF, 0, false, false, nullptr)
             : nullptr;
  return out->Set(href ? href : u"");
}

// The create steps give a rule that belongs to no list yet; AppendRule or InsertRule links it into
// the sheet, and DeleteRule drops one that was not linked.
Status StyleSheet::CreateStyleRule(StyleHandle declarations, StyleHandle* rule) noexcept {
  CssStyleRule* made = new (std::nothrow) CssStyleRule(DeclList(declarations));
  if (!made) return STATUS_NO_MEMORY;
  *rule = CssRule::Handle(made);
  return STATUS_OK;
}

// Takes over the name whatever the outcome: the rule gets it, or it is freed here when the rule
// cannot be made.
Status StyleSheet::CreatePageRule(uni_char* name, StyleHandle declarations,
                                  StyleHandle* rule) noexcept {
  CssPageRule* made = new (std::nothrow) CssPageRule(name, DeclList(declarations));
  if (!made) {
    CoreFree(name);
    return STATUS_NO_MEMORY;
  }
  *rule = CssRule::Handle(made);
  return STATUS_OK;
}

// Takes over the selector in both outcomes: the rule gets it, or it is deleted when the rule is of
// a kind that has no selectors.
Status StyleSheet::AddSelectorToRule(StyleHandle rule, StyleHandle selector) noexcept {
  CssRule* target = CssRule::FromHandle(rule);
  if (target->GetKind() != CSS_RULE_STYLE && target->GetKind() != CSS_RULE_PAGE) {
    DeleteSelector(selector);
    return STATUS_ERROR;
  }
  // Matching asks the flags which pseudo-element a selector ends in, so
  // they are known before the rule is matched.
  auto* style_rule = static_cast<CssStyleRule*>(target);
  Selector(selector)->NotePseudoElements(style_rule->DeclaresContent());
  style_rule->AddSelector(Selector(selector));
  // Only the buckets are dropped here. The stretches learn of the selector when the rule is
  // inserted or when IndexRule runs.
  buckets_.Clear();
  return STATUS_OK;
}

Status StyleSheet::CreateMediaRule(StyleHandle media_list, StyleHandle* rule) noexcept {
  Own<MediaQueryList> list(media_steps::List(media_list));
  // A missing media list is replaced by an empty one, so the rule can count on having a list.
  if (!list) list = MakeOwn<MediaQueryList>();
  if (!list) return STATUS_NO_MEMORY;
  CssMediaRule* made = new (std::nothrow) CssMediaRule(std::move(list));
  if (!made) return STATUS_NO_MEMORY;
  *rule = CssRule::Handle(made);
  return STATUS_OK;
}

Status StyleSheet::CreateCharsetRule(const uni_char* text, StyleHandle* rule) noexcept {
  uni_char* name = Duplicate(text ? text : u"");
  if (!name) return STATUS_NO_MEMORY;
  CssCharsetRule* made = new (std::nothrow) CssCharsetRule(name);
  if (!made) {
    CoreFree(name);
    return STATUS_NO_MEMORY;
  }
  *rule = CssRule::Handle(made);
  return STATUS_OK;
}

Status StyleSheet::CreateFontFaceRule(StyleHandle declarations, StyleHandle* rule) noexcept {
  CssFontFaceRule* made = new (std::nothrow) CssFontFaceRule(DeclList(declarations));
  if (!made) return STATUS_NO_MEMORY;
  *rule = CssRule::Handle(made);
  return STATUS_OK;
}

// For an ignored import the status is good and no rule is made, a result that InsertRule accepts
// as nothing to do.
Status StyleSheet::CreateImportRule(MarkupDocState* doc_state, const UrlHandle& url,
                                    StyleHandle media_list, StyleHandle* rule) noexcept {
  CssImportRule* made = nullptr;
  RETURN_IF_ERROR(
      MakeImportRule(doc_state, url, Own<MediaQueryList>(media_steps::List(media_list)), &made));
  *rule = CssRule::Handle(made);
  return STATUS_OK;
}

// Clears the buckets but leaves the stretches alone, so it is for a rule the index does not point
// at. Rules in the sheet go through RemoveRule.
void StyleSheet::DeleteRule(StyleHandle rule) noexcept {
  buckets_.Clear();
  Own<CssRule> gone(CssRule::FromHandle(rule));
}

int32_t StyleSheet::RuleType(StyleHandle rule) const noexcept {
  return rule ? CssRule::FromHandle(rule)->GetKind() : CSS_RULE_UNKNOWN;
}

Status StyleSheet::AppendRule(StyleHandle media_rule, StyleHandle rule) noexcept {
  return InsertRule(media_rule, rule, nullptr);
}

// The handle form takes the media rule, the rule and the position, in that order, while the
// pointer form it calls takes the position first and the parent last.
Status StyleSheet::InsertRule(StyleHandle media_rule, StyleHandle rule,
                              StyleHandle before) noexcept {
  // An ignored @import gives no rule.
  if (!rule) return STATUS_OK;
  CssRule* parent = CssRule::FromHandle(media_rule);
  // A null media rule means the top level; any other kind of parent is refused before the cast
  // below.
  if (parent && parent->GetKind() != CSS_RULE_MEDIA) return STATUS_ERROR;
  const Status status = InsertRule(CssRule::FromHandle(before), CssRule::FromHandle(rule),
                                   static_cast<CssMediaRule*>(parent));
  // During a replacement, the first rule put before the old one is noted as taking its place;
  // ReplaceByText and RemoveRule both go by this.
  if (status.IsOk() && replacing_ && !replacement_ && CssRule::FromHandle(before) == replacing_)
    replacement_ = CssRule::FromHandle(rule);
  return status;
}

void StyleSheet::RemoveRule(StyleHandle rule) noexcept {
  if (!rule) return;
  CssRule* gone = CssRule::FromHandle(rule);
  // Without a replacement in place the rule is deleted even while it is being replaced, as in any
  // other removal.
  if (gone == replacing_ && replacement_) {
    // Kept aside until the replacing text has parsed.
    gone->Unlink();
    replaced_ = true;
    // The old rule is out of the list though still alive, so the index must stop pointing at it.
    RebuildIndex();
    return;
  }
  DeleteAnyRule(gone);
}

bool StyleSheet::IsLastRule(StyleHandle rule) const noexcept {
  return CssRule::FromHandle(rule) == LastRule();
}

// Takes away the rule's selectors so that new ones can be added. A style rule without selectors
// drops out of the stretches, while a page rule stays in the page stretch. IndexRule brings the
// index up to date afterwards.
void StyleSheet::UnindexRule(StyleHandle rule) noexcept {
  CssRule* target = CssRule::FromHandle(rule);
  if (target->GetKind() == CSS_RULE_STYLE || target->GetKind() == CSS_RULE_PAGE)
    static_cast<CssStyleRule*>(target)->DeleteSelectors();
  RebuildIndex();
}

void StyleSheet::NotePseudoElements(StyleHandle selector, StyleHandle rule) noexcept {
  CssRule* target = CssRule::FromHandle(rule);
  // The kind is tested before the cast; rules other than style and page rules count as declaring
  // no content.
  const bool content =
      (target->GetKind() == CSS_RULE_STYLE || target->GetKind() == CSS_RULE_PAGE) &&
      static_cast<CssStyleRule*>(target)->DeclaresContent();
  Selector(selector)->NotePseudoElements(content);
}

// Takes over the page name: a page rule keeps it, and for any other kind it is freed. The index is
// rebuilt whole because the rule may stand anywhere in the sheet.
Status StyleSheet::IndexRule(StyleHandle rule, uni_char* page_name) noexcept {
  CssRule* target = CssRule::FromHandle(rule);
  if (target->GetKind() == CSS_RULE_PAGE && page_name)
    static_cast<CssPageRule*>(target)->SetName(page_name);
  else
    CoreFree(page_name);
  RebuildIndex();
  return STATUS_OK;
}

// A null prefix becomes an empty one, since AddNamespaceOrRaise would read null as a change of the
// default namespace. The frame turns a raise into a status.
Status StyleSheet::AddNamespace(const uni_char* prefix, const uni_char* uri) noexcept {
  return RecoveryFrame::Run([&] { AddNamespaceOrRaise(prefix ? prefix : u"", uri); });
}

Status StyleSheet::SetDefaultNamespace(const uni_char* uri) noexcept {
  return RecoveryFrame::Run([&] { AddNamespaceOrRaise(nullptr, uri); });
}

// Copies the name before making the compound, so a failure at either step leaves nothing behind. A
// null name stays null.
Status StyleSheet::CreateCompound(int32_t element_type, int32_t namespace_index,
                                  const uni_char* name, StyleHandle* compound) noexcept {
  uni_char* copy = nullptr;
  if (name) {
    copy = Duplicate(name);
    if (!copy) return STATUS_NO_MEMORY;
  }
  auto* made = new (std::nothrow) StyleCompoundSelector(element_type);
  if (!made) {
    CoreFree(copy);
    return STATUS_NO_MEMORY;
  }
  made->SetNamespace(namespace_index);
  made->SetName(copy);
  *compound = HandleOf(made);
  return STATUS_OK;
}

void StyleSheet::DeleteCompound(StyleHandle compound) noexcept {
  Own<StyleCompoundSelector> gone(Compound(compound));
}

Status StyleSheet::AddCondition(StyleHandle compound,
                                const StyleConditionSpec& condition) noexcept {
  Own<StyleSelectorCondition> made;
  // The condition is made in full before it is added, so a failure leaves the compound as it was.
  RETURN_IF_ERROR(StyleSelectorCondition::FromSpec(condition, &made));
  Compound(compound)->AddCondition(made.release());
  return STATUS_OK;
}

// The negated flag is folded into the kind, so a caller comparing kinds has to allow for it. When
// there is no condition, the outputs are left untouched.
bool StyleSheet::LastCondition(StyleHandle compound, int32_t* kind, int32_t* code) const noexcept {
  const StyleSelectorCondition* last = Compound(compound)->LastCondition();
  if (!last) return false;
  *kind = last->Kind() | (last->IsNegated() ? CSS_CONDITION_NEGATED : 0);
  *code = last->Value();
  return true;
}

void StyleSheet::NegateLastCondition(StyleHandle compound) noexcept {
  // Does nothing when the compound has no conditions.
  if (StyleSelectorCondition* last = Compound(compound)->LastCondition()) last->Negate();
}

Status StyleSheet::CreateSelector(StyleHandle* selector) noexcept {
  auto* made = new (std::nothrow) StyleSelector();
  if (!made) return STATUS_NO_MEMORY;
  *selector = HandleOf(made);
  return STATUS_OK;
}

void StyleSheet::DeleteSelector(StyleHandle selector) noexcept {
  Own<StyleSelector> gone(Selector(selector));
}

Status StyleSheet::AddCompound(StyleHandle selector, StyleHandle compound,
                               int32_t combinator) noexcept {
  Selector(selector)->AddCompound(Compound(compound), combinator);
  return STATUS_OK;
}

void StyleSheet::ComputeSpecificity(StyleHandle selector) noexcept {
  Selector(selector)->ComputeSpecificity();
}

// The media steps use nothing of the sheet; this one and those after it pass their arguments
// straight on to media_steps.
Status StyleSheet::CreateMediaList(StyleHandle* list) noexcept {
  return media_steps::CreateMediaList(list);
}
void StyleSheet::DeleteMediaList(StyleHandle list) noexcept { media_steps::DeleteMediaList(list); }
Status StyleSheet::CreateMediaQuery(int32_t word, StyleHandle* query) noexcept {
  return media_steps::CreateMediaQuery(word, query);
}
void StyleSheet::DeleteMediaQuery(StyleHandle query) noexcept {
  media_steps::DeleteMediaQuery(query);
}
Status StyleSheet::AppendMediaQuery(StyleHandle list, StyleHandle query) noexcept {
  return media_steps::AppendMediaQuery(list, query);
}
Status StyleSheet::AddMediaExpression(StyleHandle query,
                                      const CssMediaExpression& expression) noexcept {
  return media_steps::AddMediaExpression(query, expression);
}
void StyleSheet::MarkMediaQueryInvalid(StyleHandle query) noexcept {
  media_steps::MarkMediaQueryInvalid(query);
}
int32_t StyleSheet::GetMediaTypes(StyleHandle list) const noexcept {
  return media_steps::GetMediaTypes(list);
}

Status StyleSheet::NewDeclarationList(StyleHandle* list) noexcept {
  StyleDeclList* made = StyleDeclList::Create();
  if (!made) return STATUS_NO_MEMORY;
  // The caller gets a reference of its own, to be given back with ReleaseDeclarationList.
  made->AddRef();
  *list = HandleOf(made);
  return STATUS_OK;
}

void StyleSheet::RetainDeclarationList(StyleHandle list) noexcept { DeclList(list)->AddRef(); }
void StyleSheet::ReleaseDeclarationList(StyleHandle list) noexcept { DeclList(list)->Release(); }

// The handle marks a point in the list that UndoDeclarations can return to; for an empty list it
// is null.
StyleHandle StyleSheet::LastDeclaration(StyleHandle list) const noexcept {
  return HandleOf(DeclList(list)->LastDecl());
}

// Deletes declarations from the end until the marked one is last: with a, b, c and the mark at b,
// only c goes. A null mark empties the list, and so would a mark that is no longer in it.
void StyleSheet::UndoDeclarations(StyleHandle list, StyleHandle point) noexcept {
  StyleDeclList* declarations = DeclList(list);
  auto* keep = reinterpret_cast<StyleDecl*>(point);
  while (StyleDecl* last = declarations->LastDecl()) {
    if (last == keep) break;
    Own<StyleDecl> gone(static_cast<StyleDecl*>(last->Unlink()));
  }
}

void StyleSheet::RemoveOverridden(StyleHandle list) noexcept { DeclList(list)->RemoveOverridden(); }

StyleDeclList* StyleSheet::DeclarationList(StyleHandle list) const noexcept {
  return DeclList(list);
}
