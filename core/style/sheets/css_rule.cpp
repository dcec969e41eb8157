/*
 * Implements the rules of a style sheet: how each kind holds its parts, writes itself as CSS text
 * and takes new text. Writing appends to a TextBuffer and stops at the first failed Status, and a
 * media rule writes its children through the same virtual call. New text for a whole rule goes to
 * StyleSheet::ReplaceByText, while new selector text is parsed into the existing rule. Declaration
 * lists and bindings are reference counted and shared, whereas selectors, child rules and name
 * strings belong to one rule and go with it.
 */
#include "core/style/sheets/css_rule.h"

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/media/media_attr_value.h"
#include "core/style/names/css_names.h"
#include "core/style/names/css_token_codes.h"
#include "core/style/parser/css_parse.h"
#include "core/style/selectors/style_selector.h"
#include "core/style/sheets/style_rule_binding.h"
#include "core/style/sheets/style_sheet.h"
#include "core/style/values/css_serialize.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// The raising writers of the declarations and values, as a status.
template <class Write>
Status Caught(Write write) noexcept {
  // Turns a raise inside the writer into a Status, so that the noexcept methods below can pass it
  // on like a failed append.
  return RecoveryFrame::Run([&] { write(); });
}

// Index 0 is a real registry entry and counts as a default namespace; only negative values, or
// having no sheet, mean none.
bool HasDefaultNamespace(const StyleSheet* sheet) {
  return sheet && sheet->DefaultNamespaceIndex() >= 0;
}

// Parses text into a rule that stays in place, unlike Replace. The start code selects which piece
// of grammar the text must be, such as a selector alone.
Status Parse(StyleSheet* sheet, MarkupDocState* doc_state, CssRule* rule, CssRule* parent,
             int32_t start_code, const uni_char* text, int32_t length) noexcept {
  if (!sheet) return STATUS_ERROR;
  return CssParseText(sheet, sheet->BaseUrl(), doc_state, CssRule::Handle(rule),
                      CssRule::Handle(parent), true, start_code, text, length);
}

// The rule may be gone once this returns, so the SetCssText methods return its status directly and
// touch no member afterwards.
Status Replace(StyleSheet* sheet, MarkupDocState* doc_state, CssRule* rule, CssMediaRule* parent,
               int32_t start_code, const uni_char* text, int32_t length) noexcept {
  if (!sheet) return STATUS_ERROR;
  return sheet->ReplaceByText(rule, parent, start_code, doc_state, text, length);
}

int32_t ContentProperty() noexcept {
  // Looked up on the first call only, because DeclaresContent compares against it for each
  // declaration.
  static const int32_t id = CssLookupPropertyName(u"content");
  return id;
}

}  // namespace

// The size is stored so that the destructor gives back exactly what was counted here. Each kind
// passes its own sizeof, as the base cannot know the size of the complete object.
CssRule::CssRule(size_t counted) noexcept : counted_(counted) {
  DocMemoryBudget::IncreaseUsed(static_cast<int32_t>(counted_), false);
}

CssRule::~CssRule() {
  if (binding_) {
    // Others may still hold references to the binding, so it must drop its pointer to this rule
    // before our reference is released.
    binding_->ForgetRule();
    binding_->Release();
  }
  DocMemoryBudget::DecreaseUsed(static_cast<int32_t>(counted_));
}

// The fallback for a kind without text of its own empties the buffer, whereas the overrides below
// append to what is already there.
Status CssRule::GetCssText(const StyleSheet*, TextBuffer* out) const noexcept {
  out->Clear();
  return STATUS_OK;
}

// A kind that does not override this, such as the namespace rule, ignores new text and still
// reports success.
Status CssRule::SetCssText(MarkupDocState*, StyleSheet*, const uni_char*, int32_t) noexcept {
  return STATUS_OK;
}

Status CssRule::GetSelectorText(const StyleSheet*, TextBuffer*) const noexcept { return STATUS_OK; }

Status CssRule::SetSelectorText(MarkupDocState*, StyleSheet*, const uni_char*, int32_t) noexcept {
  return STATUS_OK;
}

void CssRule::SetBinding(StyleRuleBinding* binding) noexcept {
  // The new reference is taken before the old one is released; if both are the same object, the
  // reverse order could destroy it in between.
  if (binding) binding->AddRef();
  if (binding_) binding_->Release();
  binding_ = binding;
}

// Style rules.

CssStyleRule::CssStyleRule(StyleDeclList* declarations) noexcept
    : CssStyleRule(declarations, sizeof(*this)) {}

// Lets a derived rule such as CssPageRule pass its own, larger size to the budget.
CssStyleRule::CssStyleRule(StyleDeclList* declarations, size_t counted) noexcept
    : CssRule(counted), declarations_(declarations) {
  if (declarations_) declarations_->AddRef();
}

CssStyleRule::~CssStyleRule() {
  // The declarations may be shared and are only released, while the selectors belong to this rule
  // alone and are deleted.
  if (declarations_) declarations_->Release();
  selectors_.DeleteAll();
}

void CssStyleRule::SetDeclarations(StyleDeclList* declarations) noexcept {
  // AddRef comes before Release so that setting the list already held cannot free it.
  if (declarations) declarations->AddRef();
  if (declarations_) declarations_->Release();
  declarations_ = declarations;
  // Has to follow the assignment, since DeclaresContent reads declarations_. The answer holds for
  // the whole rule, so it is worked out once and given to each selector; a null list gives false.
  const bool content = DeclaresContent();
  for (StyleSelector* s = FirstSelector(); s; s = NextSelector(s)) s->NotePseudoElements(content);
}

void CssStyleRule::AddSelector(StyleSelector* selector) noexcept {
  selector->AppendTo(&selectors_);
}

StyleSelector* CssStyleRule::FirstSelector() const noexcept {
  // The downcast holds because AddSelector is the only way into this private list.
  return static_cast<StyleSelector*>(selectors_.First());
}

StyleSelector* CssStyleRule::NextSelector(const StyleSelector* selector) noexcept {
  return static_cast<StyleSelector*>(selector->Next());
}

bool CssStyleRule::HasSubjectType(int32_t type) const noexcept {
  for (const StyleSelector* s = FirstSelector(); s; s = NextSelector(s)) {
    // A selector may have no subject, in which case it matches no type.
    if (s->Subject() && s->Subject()->Type() == type) return true;
  }
  return false;
}

bool CssStyleRule::DeclaresContent() const noexcept {
  if (!declarations_) return false;
  for (const StyleDecl* d = declarations_->FirstDecl(); d;
       d = static_cast<const StyleDecl*>(d->Next())) {
    if (d->PropertyId() == ContentProperty()) return true;
  }
  return false;
}

Status CssStyleRule::GetSelectorText(const StyleSheet* sheet, TextBuffer* out) const noexcept {
  for (const StyleSelector* s = FirstSelector(); s; s = NextSelector(s)) {
    // The separator goes before every selector but the first, so two selectors come out as "h1, p"
    // and a rule with none writes nothing.
    if (s != FirstSelector()) RETURN_IF_ERROR(out->AppendNarrow(", "));
    RETURN_IF_ERROR(s->Serialize(out, HasDefaultNamespace(sheet)));
  }
  return STATUS_OK;
}

Status CssStyleRule::WriteDeclarationBlock(TextBuffer* out) const noexcept {
  // Both braces bring their own space, so a rule for p without declarations reads "p {  }" with
  // two spaces inside.
  RETURN_IF_ERROR(out->AppendNarrow(" { "));
  if (declarations_) RETURN_IF_ERROR(Caught([&] { declarations_->Serialize(out); }));
  return out->AppendNarrow(" }");
}

Status CssStyleRule::GetCssText(const StyleSheet* sheet, TextBuffer* out) const noexcept {
  RETURN_IF_ERROR(GetSelectorText(sheet, out));
  return WriteDeclarationBlock(out);
}

Status CssStyleRule::SetCssText(MarkupDocState* doc_state, StyleSheet* sheet, const uni_char* text,
                                int32_t length) noexcept {
  return Replace(sheet, doc_state, this, parent_, CSS_START_STYLE_RULE, text, length);
}

Status CssStyleRule::SetSelectorText(MarkupDocState* doc_state, StyleSheet* sheet,
                                     const uni_char* text, int32_t length) noexcept {
  // Only the selector part is parsed, so this rule object and its declarations are not exchanged
  // for new ones as in SetCssText.
  return Parse(sheet, doc_state, this, parent_, CSS_START_SELECTOR, text, length);
}

// Page rules.

CssPageRule::CssPageRule(uni_char* name, StyleDeclList* declarations) noexcept
    : CssStyleRule(declarations, sizeof(*this)), name_(name) {}

CssPageRule::~CssPageRule() { CoreFree(name_); }

void CssPageRule::SetName(uni_char* name) noexcept {
  // The old name is freed first, so the argument must be a different allocation from the one held,
  // or null.
  CoreFree(name_);
  name_ = name;
}

// Any missing link in the chain from selector to subject to condition gives 0, and so does a first
// condition of another kind. GetSelectorText relies on this: a nonzero result proves that all
// three pointers exist.
int32_t CssPageRule::PageBits() const noexcept {
  const StyleSelector* first = FirstSelector();
  const StyleCompoundSelector* subject = first ? first->Subject() : nullptr;
  const StyleSelectorCondition* condition = subject ? subject->FirstCondition() : nullptr;
  if (!condition || condition->Kind() != StyleSelectorCondition::PAGE_PSEUDO_CLASS) return 0;
  return condition->Value();
}

// The name is written too (a page rule has a name or a pseudo-class, never
// both), so the text reads back as the same rule.
Status CssPageRule::GetSelectorText(const StyleSheet*, TextBuffer* out) const noexcept {
  RETURN_IF_ERROR(out->AppendNarrow("@page"));
  // An empty name is treated like a null one. A rule named cover gives "@page cover" and returns
  // here, before any pseudo-class is considered.
  if (name_ && name_[0]) {
    RETURN_IF_ERROR(out->AppendChar(' '));
    return SerializeCssIdentifier(name_, out);
  }
  // An unknown page pseudo-class holds no bits and applies to every page,
  // as a rule without one does: nothing is written for it.
  if (PageBits() == 0) return STATUS_OK;
  // No null checks are needed, because PageBits has just followed the same pointers to a nonzero
  // value.
  const StyleCompoundSelector* subject = FirstSelector()->Subject();
  RETURN_IF_ERROR(out->AppendChar(' '));
  return subject->FirstCondition()->Serialize(out);
}

Status CssPageRule::GetCssText(const StyleSheet* sheet, TextBuffer* out) const noexcept {
  RETURN_IF_ERROR(GetSelectorText(sheet, out));
  return WriteDeclarationBlock(out);
}

Status CssPageRule::SetCssText(MarkupDocState* doc_state, StyleSheet* sheet, const uni_char* text,
                               int32_t length) noexcept {
  return Replace(sheet, doc_state, this, ParentRule(), CSS_START_PAGE_RULE, text, length);
}

Status CssPageRule::SetSelectorText(MarkupDocState* doc_state, StyleSheet* sheet,
                                    const uni_char* text, int32_t length) noexcept {
  return Parse(sheet, doc_state, this, ParentRule(), CSS_START_PAGE_SELECTOR, text, length);
}

// Media rules.

CssMediaRule::CssMediaRule(Own<MediaQueryList> media) noexcept
    : CssRule(sizeof(*this)), media_(std::move(media)) {}

CssMediaRule::~CssMediaRule() { children_.DeleteAll(); }

CssRule* CssMediaRule::ChildAt(int32_t index) const noexcept {
  // Needed because the loop would not run for a negative index and the first child would be
  // returned. An index past the end walks off the list and gives null.
  if (index < 0) return nullptr;
  CssRule* child = FirstChild();
  for (int32_t i = 0; child && i < index; ++i) child = child->NextRule();
  return child;
}

bool CssMediaRule::MatchesMedia(const MarkupDocState* doc_state, int32_t mask) const noexcept {
  // A rule without a list applies to all media, and a mask of CSS_MEDIA_ALL accepts any list
  // without evaluating it.
  if (mask == CSS_MEDIA_ALL || !media_) return true;
  // The all bit is added to the mask so that a list evaluating to "all" matches every medium. With
  // the all bit 128 and mask 2, the test value is 130: a result of 128 matches, a result of 4 does
  // not.
  return (media_->Evaluate(doc_state) & (mask | CSS_MEDIA_ALL)) != 0;
}

Status CssMediaRule::GetCssText(const StyleSheet* sheet, TextBuffer* out) const noexcept {
  RETURN_IF_ERROR(out->AppendNarrow("@media "));
  // A missing or empty list is written as "all", which keeps the text a complete @media rule.
  if (media_ && !media_->IsEmpty())
    RETURN_IF_ERROR(media_->Serialize(out));
  else
    RETURN_IF_ERROR(out->AppendNarrow("all"));
  RETURN_IF_ERROR(out->AppendNarrow(" {\n"));
  for (const CssRule* child = FirstChild(); child; child = child->NextRule()) {
    // Each child sits on its own line, indented by two spaces; only its first line gets the
    // indent, as the child writes the rest itself.
    RETURN_IF_ERROR(out->AppendNarrow("  "));
    RETURN_IF_ERROR(child->GetCssText(sheet, out));
    RETURN_IF_ERROR(out->AppendChar('\n'));
  }
  return out->AppendChar('}');
}

Status CssMediaRule::SetCssText(MarkupDocState* doc_state, StyleSheet* sheet, const uni_char* text,
                                int32_t length) noexcept {
  return Replace(sheet, doc_state, this, nullptr, CSS_START_MEDIA_RULE, text, length);
}

Status CssMediaRule::InsertChildAt(MarkupDocState* doc_state, StyleSheet* sheet,
                                   const uni_char* text, int32_t length, int32_t index) noexcept {
  // An index equal to the count is allowed: with two children, index 2 makes ChildAt return null,
  // which means insertion at the end.
  if (!sheet || index < 0 || index > ChildCount()) return STATUS_ERROR;
  CssRule* before = ChildAt(index);
  // Unlike in Parse, the first handle is the neighbour to insert before, not the rule being
  // changed, and the flag is false accordingly.
  return CssParseText(sheet, sheet->BaseUrl(), doc_state, Handle(before), Handle(this), false,
                      CSS_START_RULE, text, length);
}

bool CssMediaRule::DeleteChildAt(StyleSheet* sheet, int32_t index) noexcept {
  CssRule* child = ChildAt(index);
  if (!child) return false;
  // With a sheet the deletion goes through it, so that its own index drops the rule as well.
  // Without one the child is unlinked and the temporary owner deletes it at once.
  if (sheet)
    sheet->DeleteAnyRule(child);
  else
    Own<CssRule> gone(static_cast<CssRule*>(child->Unlink()));
  return true;
}

void CssMediaRule::DeleteAllChildren(StyleSheet* sheet) noexcept {
  // Takes the first child afresh on each pass, since the previous one is deleted and its next
  // pointer is gone. The loop ends only because both branches remove the child from the list.
  while (CssRule* child = FirstChild()) {
    if (sheet)
      sheet->DeleteAnyRule(child);
    else
      Own<CssRule> gone(static_cast<CssRule*>(child->Unlink()));
  }
}

// Import rules.

CssImportRule::CssImportRule(MarkupNode* link) noexcept : CssRule(sizeof(*this)), link_(link) {}

CssImportRule::~CssImportRule() { CoreFree(href_); }

Status CssImportRule::SetHref(const uni_char* href) noexcept {
  // A null href has length 0 and is stored as an empty string. A text of 3 units allocates 4, the
  // last for the terminator.
  size_t n = 0;
  while (href && href[n]) ++n;
  auto* copy = static_cast<uni_char*>(CoreAlloc((n + 1) * sizeof(uni_char)));
  if (!copy) return STATUS_NO_MEMORY;
  for (size_t i = 0; i < n; ++i) copy[i] = href[i];
  copy[n] = 0;
  // Freed only after the copy is complete, so a failed allocation keeps the old text and the
  // argument may even be the present href_.
  CoreFree(href_);
  href_ = copy;
  return STATUS_OK;
}

StyleSheet* CssImportRule::ImportedSheet() const noexcept {
  // A sheet held by the rule wins over the link element's; with neither, the empty pointer gives
  // null.
  if (sheet_ || !link_) return sheet_.get();
  return reinterpret_cast<StyleSheet*>(
      link_->GetAttribute(ATTR_PRIVATE_OBJECT, ATTR_OBJECT, 0, ATTR_GROUP_MARKUP, true));
}

void CssImportRule::SetImportedSheet(Own<StyleSheet> sheet) noexcept {
  sheet_ = std::move(sheet);
  // A null sheet is accepted and simply drops the one held before.
  if (sheet_) sheet_->SetOwnerRule(this);
}

// There are two places for the list: media_ without a link element, the element's media attribute
// with one. A list set through SetOwnMedia is therefore not seen while link_ is set.
MediaQueryList* CssImportRule::GetMediaList(bool create) noexcept {
  if (!link_) {
    if (!media_ && create) media_ = MakeOwn<MediaQueryList>();
    return media_.get();
  }
  auto* value = reinterpret_cast<AttrValueObject*>(
      link_->GetAttribute(HTML_ATTRIBUTE_MEDIA, ATTR_VALUE_OBJECT, 0, 0, false));
  if (value) return const_cast<MediaQueryList*>(GetElementMediaList(value));
  if (!create) return nullptr;
  Own<MediaQueryList> list = MakeOwn<MediaQueryList>();
  if (!list) return nullptr;
  Own<MediaAttrValue> holder = MediaAttrValue::CreateFromList(std::move(list));
  if (!holder) return nullptr;
  // The pointer is fetched while holder is still valid, as release() empties it; the list itself
  // lives on inside the attribute value.
  MediaQueryList* made = holder->List();
  const int32_t slot = link_->SetAttribute(HTML_ATTRIBUTE_MEDIA, ATTR_VALUE_OBJECT,
                                           reinterpret_cast<uintptr_t>(holder.get()), true, 0,
                                           false, false, false, true, false);
  // On failure holder still owns the value and frees it with the list. Ownership is given up only
  // once the element has stored the pointer.
  if (slot < 0) return nullptr;
  holder.release();
  return made;
}

// The href is written as a string, so any text reads back as the same URL.
Status CssImportRule::GetCssText(const StyleSheet*, TextBuffer* out) const noexcept {
  RETURN_IF_ERROR(out->AppendNarrow("@import url("));
  // Passed as working space for the attribute text, so it has to live until href has been written
  // below.
  TextBuffer scratch;
  const uni_char* href =
      link_ ? link_->GetAttributeAsString(HTML_ATTRIBUTE_HREF, 0, false, false, &scratch) : href_;
  RETURN_IF_ERROR(Caught([&] { SerializeCssString(out, href ? href : u""); }));
  RETURN_IF_ERROR(out->AppendChar(')'));
  // The const_cast changes nothing, because with create false GetMediaList stores no new list.
  const MediaQueryList* media = const_cast<CssImportRule*>(this)->GetMediaList(false);
  if (media && !media->IsEmpty()) {
    RETURN_IF_ERROR(out->AppendChar(' '));
    RETURN_IF_ERROR(media->Serialize(out));
  }
  return out->AppendChar(';');
}

Status CssImportRule::SetCssText(MarkupDocState* doc_state, StyleSheet* sheet, const uni_char* text,
                                 int32_t length) noexcept {
  return Replace(sheet, doc_state, this, nullptr, CSS_START_IMPORT_RULE, text, length);
}

// Charset rules.

CssCharsetRule::CssCharsetRule(uni_char* encoding) noexcept
    : CssRule(sizeof(*this)), encoding_(encoding) {}

CssCharsetRule::~CssCharsetRule() { CoreFree(encoding_); }

Status CssCharsetRule::GetCssText(const StyleSheet*, TextBuffer* out) const noexcept {
  RETURN_IF_ERROR(out->AppendNarrow("@charset "));
  // A null encoding is written as an empty string, so the rule text keeps its form.
  RETURN_IF_ERROR(Caught([&] { SerializeCssString(out, encoding_ ? encoding_ : u""); }));
  return out->AppendChar(';');
}

Status CssCharsetRule::SetCssText(MarkupDocState* doc_state, StyleSheet* sheet,
                                  const uni_char* text, int32_t length) noexcept {
  return Replace(sheet, doc_state, this, nullptr, CSS_START_CHARSET_RULE, text, length);
}

// Font-face rules.

CssFontFaceRule::CssFontFaceRule(StyleDeclList* declarations) noexcept
    : CssRule(sizeof(*this)), declarations_(declarations) {
  // The list is shared with whoever made it; this reference is paired with the Release in the
  // destructor.
  if (declarations_) declarations_->AddRef();
}

CssFontFaceRule::~CssFontFaceRule() {
  if (declarations_) declarations_->Release();
}

Status CssFontFaceRule::GetCssText(const StyleSheet*, TextBuffer* out) const noexcept {
  RETURN_IF_ERROR(out->AppendNarrow("@font-face { "));
  if (declarations_) RETURN_IF_ERROR(Caught([&] { declarations_->Serialize(out); }));
  return out->AppendNarrow(" }");
}

Status CssFontFaceRule::SetCssText(MarkupDocState* doc_state, StyleSheet* sheet,
                                   const uni_char* text, int32_t length) noexcept {
  return Replace(sheet, doc_state, this, nullptr, CSS_START_FONT_FACE_RULE, text, length);
}

// Namespace rules.

CssNamespaceRule::CssNamespaceRule(int32_t namespace_index, uni_char* prefix) noexcept
    : CssRule(sizeof(*this)), index_(namespace_index), prefix_(prefix) {
  // Keeps the registry entry in use for as long as the rule exists. The destructor takes the
  // reference back with the same index, so index_ must not change in between.
  if (XmlNsRegistry* registry = XmlNsRegistry::Current()) registry->AddReference(index_, 1);
}

CssNamespaceRule::~CssNamespaceRule() {
  if (XmlNsRegistry* registry = XmlNsRegistry::Current()) registry->AddReference(index_, -1);
  CoreFree(prefix_);
}

// The URI as a string, the prefix as an identifier: the text reads back as
// the same namespace.
Status CssNamespaceRule::GetCssText(const StyleSheet*, TextBuffer* out) const noexcept {
  RETURN_IF_ERROR(out->AppendNarrow("@namespace "));
  XmlNsRegistry* registry = XmlNsRegistry::Current();
  // Without a registry, an entry or a URI, an empty string is written in its place.
  const XmlNsEntry* entry = registry ? registry->GetEntry(index_) : nullptr;
  // The default namespace has no prefix and goes straight on to the URL. With prefix svg the text
  // starts "@namespace svg url(".
  if (prefix_ && prefix_[0]) {
    RETURN_IF_ERROR(SerializeCssIdentifier(prefix_, out));
    RETURN_IF_ERROR(out->AppendChar(' '));
  }
  RETURN_IF_ERROR(out->AppendNarrow("url("));
  RETURN_IF_ERROR(Caught([&] { SerializeCssString(out, entry && entry->uri ? entry->uri : u""); }));
  return out->AppendNarrow(");");
}
