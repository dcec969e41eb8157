/*
 * Carries out what scripts read and change on style rules, style sheets and media lists. A sheet
 * record looks its sheet up through the host and hands out rule records; a rule record leads on to
 * its parent, children, declarations and media list. Rule records are kept on the rule, so asking
 * twice for a live rule gives the same record. A write typically checks that there is a document
 * state, lets the parser or the list do the edit, turns parser statuses into error words, and only
 * then marks the sheet modified and asks for a reflow.
 */
#include "core/style/om/style_sheet_bindings.h"

#include <new>

#include "core/base/memory/own.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/media/media_query_list.h"
#include "core/style/names/css_names.h"
#include "core/style/names/css_token_codes.h"
#include "core/style/om/style_decl_binding.h"
#include "core/style/om/style_object_host.h"
#include "core/style/parser/css_parse.h"
#include "core/style/sheets/css_rule.h"
#include "core/style/sheets/style_sheet.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// The parser's statuses as the object model's error words.
Status ParseFailure(Status status, int32_t* error) noexcept {
  if (status == STATUS_CSS_PARSE_ERROR) {
    *error = STYLE_OM_ERROR_SYNTAX;
    return STATUS_ERROR;
  }
  if (status == STATUS_CSS_HIERARCHY) {
    *error = STYLE_OM_ERROR_HIERARCHY;
    return STATUS_ERROR;
  }
  // Other statuses, such as out of memory, pass through with *error untouched, so callers set it
  // to STYLE_OM_ERROR_NONE beforehand.
  return status;
}

Status IndexError(int32_t* error) noexcept {
  *error = STYLE_OM_ERROR_INDEX;
  return STATUS_ERROR;
}

// The rule refers to its namespace by an index into the current registry. The kind has to be
// checked before the cast, and a missing registry counts as no entry.
const XmlNsEntry* NamespaceEntry(const CssRule* rule) noexcept {
  if (!rule || rule->GetKind() != CSS_RULE_NAMESPACE) return nullptr;
  XmlNsRegistry* registry = XmlNsRegistry::Current();
  return registry ? registry->GetEntry(static_cast<const CssNamespaceRule*>(rule)->NamespaceIndex())
                  : nullptr;
}

// Texts of -1 units run to their terminator.
int32_t Length(const uni_char* text, int32_t length) noexcept {
  // Null text is zero units whatever length came with it, so nothing is read through the pointer.
  // For u"ab" a length of -1 gives 2 and a length of 1 gives 1.
  if (!text) return 0;
  if (length >= 0) return length;
  int32_t n = 0;
  while (text[n]) ++n;
  return n;
}

// Both kinds are cast to CssStyleRule below, and this check is what permits those casts.
bool IsStyleOrPage(const CssRule* rule) noexcept {
  return rule && (rule->GetKind() == CSS_RULE_STYLE || rule->GetKind() == CSS_RULE_PAGE);
}

}  // namespace

// Rule records.

Status ScriptRuleBinding::ForRule(StyleObjectHost* host, MarkupNode* element, StyleSheet* sheet,
                                  CssRule* rule, ScriptRuleBinding** out) noexcept {
  *out = nullptr;
  // No rule is an answer and not a failure: *out stays null. GetParentRule and ForImportElement
  // rely on this for a missing parent or import rule.
  if (!rule) return STATUS_OK;
  if (rule->Binding()) {
    // Every record is made here, so the rule's record is one of these.
    *out = static_cast<ScriptRuleBinding*>(rule->Binding());
    // The host, element and sheet passed in play no part here; the record keeps those it was made
    // with.
    return STATUS_OK;
  }
  auto* made = new (std::nothrow) ScriptRuleBinding(host, element, rule, sheet);
  if (!made) return STATUS_NO_MEMORY;
  // The rule takes its own reference here, next to the one the new record starts with. Releasing
  // before this line would destroy the record.
  rule->SetBinding(made);
  made->Release();  // the rule's reference is the one left
  *out = made;
  return STATUS_OK;
}

Status ScriptRuleBinding::ForImportElement(StyleObjectHost* host, MarkupNode* link,
                                           ScriptRuleBinding** out) noexcept {
  *out = nullptr;
  // A gap anywhere in the chain from link to parent to sheet ends with a null record and
  // STATUS_OK. The parent, not the link, becomes the record's element, because it owns the
  // importing sheet.
  MarkupNode* parent = link ? link->ParentNode() : nullptr;
  StyleSheet* sheet = parent ? host->GetStyleSheet(parent) : nullptr;
  if (!sheet) return STATUS_OK;
  return ForRule(host, parent, sheet, sheet->FindImportRule(link), out);
}

Status ScriptRuleBinding::GetSheetHref(UniString* out) noexcept {
  // Without an owner element *out keeps what the caller had in it.
  return element_ ? host_->GetResolvedHref(element_, out) : STATUS_OK;
}

// Marking the sheet does not need a document state, but the reflow does. ReplaceDeclarations and
// InsertRule name the sheet in the reflow; SetSelectorText and DeleteRule pass null.
void ScriptRuleBinding::SheetChanged(bool with_sheet) noexcept {
  StyleSheet* sheet = Sheet();
  if (sheet) host_->SetSheetModified(sheet);
  if (host_->DocState()) host_->ReflowRoot(with_sheet ? sheet : nullptr);
}

int32_t ScriptRuleBinding::GetRuleType() const noexcept {
  const CssRule* rule = Rule();
  const int32_t kind = rule ? rule->GetKind() : CSS_RULE_UNKNOWN;
  // Kinds outside this range are reported as CSS_RULE_UNKNOWN, the same answer as for a rule that
  // is gone.
  return kind >= CSS_RULE_STYLE && kind <= CSS_RULE_NAMESPACE ? kind : CSS_RULE_UNKNOWN;
}

Status ScriptRuleBinding::GetCssText(TextBuffer* buffer) noexcept {
  const CssRule* rule = Rule();
  return rule ? rule->GetCssText(Sheet(), buffer) : STATUS_OK;
}

Status ScriptRuleBinding::SetCssText(const uni_char* text, int32_t length,
                                     int32_t* error) noexcept {
  *error = STYLE_OM_ERROR_NONE;
  CssRule* rule = Rule();
  MarkupDocState* doc_state = host_->DocState();
  if (!rule || !doc_state) return STATUS_OK;
  // The sheet is taken first: a replaced rule leaves this record without
  // it, and the record lives on through the call even when the old rule's
  // reference was its last.
  StyleSheet* sheet = Sheet();
  // Copied because the Release below may delete this record; no member may be touched after it.
  StyleObjectHost* host = host_;
  AddRef();
  const Status status = rule->SetCssText(doc_state, sheet, text, Length(text, length));
  Release();
  // A syntax or hierarchy failure returns before the sheet is marked. With any other status the
  // sheet is marked and the reflow asked for, and the status is then returned.
  if (status == STATUS_CSS_PARSE_ERROR || status == STATUS_CSS_HIERARCHY)
    return ParseFailure(status, error);
  // SheetChanged would read the sheet and host from a record that may be gone, so its steps are
  // done here on the locals.
  if (sheet) host->SetSheetModified(sheet);
  host->ReflowRoot(nullptr);
  return status;
}

Status ScriptRuleBinding::GetSelectorText(TextBuffer* buffer) noexcept {
  const CssRule* rule = Rule();
  return IsStyleOrPage(rule) ? rule->GetSelectorText(Sheet(), buffer) : STATUS_OK;
}

Status ScriptRuleBinding::SetSelectorText(const uni_char* text, int32_t length,
                                          int32_t* error) noexcept {
  *error = STYLE_OM_ERROR_NONE;
  CssRule* rule = Rule();
  MarkupDocState* doc_state = host_->DocState();
  // Setting a selector on another kind of rule changes nothing and reports no error.
  if (!IsStyleOrPage(rule) || !doc_state) return STATUS_OK;
  const Status status = rule->SetSelectorText(doc_state, Sheet(), text, Length(text, length));
  if (status == STATUS_CSS_PARSE_ERROR) return ParseFailure(status, error);
  SheetChanged(false);
  return status;
}

Status ScriptRuleBinding::GetParentRule(ScriptRuleBinding** out) noexcept {
  *out = nullptr;
  CssRule* rule = Rule();
  if (!IsStyleOrPage(rule)) return STATUS_OK;
  // A parent rule lies in the same sheet, so this record's element and sheet serve for the
  // parent's record too.
  return ForRule(host_, element_, Sheet(), static_cast<CssStyleRule*>(rule)->ParentRule(), out);
}

StyleDeclList* ScriptRuleBinding::GetDeclarationList() const noexcept {
  CssRule* rule = Rule();
  return IsStyleOrPage(rule) ? static_cast<CssStyleRule*>(rule)->Declarations() : nullptr;
}

Status ScriptRuleBinding::ReplaceDeclarations(StyleDeclList* list) noexcept {
  CssRule* rule = Rule();
  if (!IsStyleOrPage(rule) || !host_->DocState()) return STATUS_OK;
  static_cast<CssStyleRule*>(rule)->SetDeclarations(list);
  SheetChanged(true);
  return STATUS_OK;
}

int32_t ScriptRuleBinding::GetChildCount() const noexcept {
  const CssRule* rule = Rule();
  return rule && rule->GetKind() == CSS_RULE_MEDIA
             ? static_cast<const CssMediaRule*>(rule)->ChildCount()
             : 0;
}

Status ScriptRuleBinding::GetChildAt(ScriptRuleBinding** out, int32_t index,
                                     int32_t* error) noexcept {
  *out = nullptr;
  *error = STYLE_OM_ERROR_NONE;
  // Only a media rule has children; any other kind counts none.
  if (index < 0 || index >= GetChildCount()) return IndexError(error);
  return ForRule(host_, element_, Sheet(), static_cast<CssMediaRule*>(Rule())->ChildAt(index), out);
}

Status ScriptRuleBinding::InsertRule(const uni_char* text, int32_t length, int32_t index,
                                     int32_t* error) noexcept {
  *error = STYLE_OM_ERROR_NONE;
  CssRule* rule = Rule();
  MarkupDocState* doc_state = host_->DocState();
  // These cases answer STATUS_ERROR with the error word still at STYLE_OM_ERROR_NONE, so a caller
  // cannot judge the result by the word alone.
  if (!doc_state || !rule || rule->GetKind() != CSS_RULE_MEDIA) return STATUS_ERROR;
  auto* media = static_cast<CssMediaRule*>(rule);
  // An index equal to the count is allowed and means the end: with two children, 0, 1 and 2 pass
  // and 3 is refused.
  if (index < 0 || index > media->ChildCount()) return IndexError(error);
  const Status status = media->InsertChildAt(doc_state, Sheet(), text, Length(text, length), index);
  if (status.IsError()) return ParseFailure(status, error);
  SheetChanged(true);
  return STATUS_OK;
}

Status ScriptRuleBinding::DeleteRule(int32_t index, int32_t* error) noexcept {
  *error = STYLE_OM_ERROR_NONE;
  CssRule* rule = Rule();
  if (!host_->DocState() || !rule || rule->GetKind() != CSS_RULE_MEDIA) return STATUS_ERROR;
  // Only a negative index is caught here; the upper bound is left to DeleteChildAt, whose false
  // becomes the index error.
  if (index < 0 || !static_cast<CssMediaRule*>(rule)->DeleteChildAt(Sheet(), index))
    return IndexError(error);
  SheetChanged(false);
  return STATUS_OK;
}

// The create flag matters only to an import rule; a media rule answers with the list it has, and
// other kinds have none.
MediaQueryList* ScriptRuleBinding::GetMediaList(bool create) noexcept {
  CssRule* rule = Rule();
  if (!rule) return nullptr;
  if (rule->GetKind() == CSS_RULE_MEDIA) return static_cast<CssMediaRule*>(rule)->Media();
  if (rule->GetKind() == CSS_RULE_IMPORT)
    return static_cast<CssImportRule*>(rule)->GetMediaList(create);
  return nullptr;
}

MarkupNode* ScriptRuleBinding::GetImportElement() const noexcept {
  const CssRule* rule = Rule();
  return rule && rule->GetKind() == CSS_RULE_IMPORT
             ? static_cast<const CssImportRule*>(rule)->LinkElement()
             : nullptr;
}

const uni_char* ScriptRuleBinding::GetImportHref() noexcept {
  MarkupNode* link = GetImportElement();
  return link ? host_->GetHrefAttribute(link) : nullptr;
}

const uni_char* ScriptRuleBinding::GetEncoding() const noexcept {
  const CssRule* rule = Rule();
  return rule && rule->GetKind() == CSS_RULE_CHARSET
             ? static_cast<const CssCharsetRule*>(rule)->Encoding()
             : nullptr;
}

const uni_char* ScriptRuleBinding::GetNamespacePrefix() const noexcept {
  const CssRule* rule = Rule();
  // Null is kept for the case without a namespace entry; a rule that merely lacks a prefix still
  // answers with text. GetNamespaceUri draws the same line.
  if (!NamespaceEntry(rule)) return nullptr;
  const uni_char* prefix = static_cast<const CssNamespaceRule*>(rule)->Prefix();
  return prefix ? prefix : u"";
}

const uni_char* ScriptRuleBinding::GetNamespaceUri() const noexcept {
  const XmlNsEntry* entry = NamespaceEntry(Rule());
  return entry ? (entry->uri ? entry->uri : u"") : nullptr;
}

int32_t ScriptRuleBinding::GetDeclarationCount() const noexcept {
  const StyleDeclList* list = GetDeclarationList();
  return list ? list->Count() : 0;
}

Status ScriptRuleBinding::GetDeclarationItem(int32_t index, uni_char* name, TextBuffer* value,
                                             bool* important) const noexcept {
  const StyleDeclList* list = GetDeclarationList();
  // Without a list the three outputs stay as the caller set them. The index is passed on
  // unchecked, so its bounds are up to GetItemText.
  return list ? list->GetItemText(index, name, value, important) : STATUS_OK;
}

// Sheet records.

StyleSheet* StyleSheetBinding::Sheet() const noexcept {
  // Since nothing is cached, a sheet that InsertRule has just made is found by the next call.
  return owner_ ? host_->GetStyleSheet(owner_) : nullptr;
}

Status StyleSheetBinding::GetHref(UniString* out) noexcept {
  return owner_ ? host_->GetResolvedHref(owner_, out) : STATUS_OK;
}

int32_t StyleSheetBinding::GetRuleCount() const noexcept {
  const StyleSheet* sheet = Sheet();
  return sheet ? sheet->RuleCount() : 0;
}

Status StyleSheetBinding::GetRuleAt(ScriptRuleBinding** out, int32_t index,
                                    int32_t* error) noexcept {
  *out = nullptr;
  *error = STYLE_OM_ERROR_NONE;
  StyleSheet* sheet = Sheet();
  // A missing sheet is an index error too, which agrees with GetRuleCount answering 0 for it.
  if (!sheet || index < 0 || index >= sheet->RuleCount()) return IndexError(error);
  return ScriptRuleBinding::ForRule(host_, owner_, sheet, sheet->RuleAt(index), out);
}

Status StyleSheetBinding::InsertRule(const uni_char* text, int32_t length, int32_t index,
                                     int32_t* error) noexcept {
  *error = STYLE_OM_ERROR_NONE;
  MarkupDocState* doc_state = host_->DocState();
  // This refusal comes before the index is looked at, so a bad index on such a record still reads
  // as read-only.
  if (!doc_state || !owner_) {
    *error = STYLE_OM_ERROR_READ_ONLY;
    return STATUS_ERROR;
  }
  StyleSheet* sheet = Sheet();
  // The index is checked before a sheet is made, so a refused insert
  // leaves the owner as it was.
  if (index < 0 || index > (sheet ? sheet->RuleCount() : 0)) return IndexError(error);
  // An owner without a sheet counts 0 rules, so only index 0 gets this far.
  if (!sheet) {
    Own<StyleSheet> made = MakeOwn<StyleSheet>(owner_, false);
    if (!made) return STATUS_NO_MEMORY;
    // Taken before the move, which leaves the owning pointer empty. It is used only once the host
    // has accepted the sheet, as a failed adoption deletes it.
    StyleSheet* kept = made.get();
    RETURN_IF_ERROR(host_->AdoptStyleSheet(owner_, std::move(made)));
    sheet = kept;
  }
  // The parser is told which rule to insert before. With three rules, index 1 gives the second
  // rule, and index 3 gives null, for the end.
  CssRule* before = index < sheet->RuleCount() ? sheet->RuleAt(index) : nullptr;
  const Status status = CssParseText(sheet, sheet->BaseUrl(), doc_state, CssRule::Handle(before),
                                     nullptr, false, CSS_START_RULE, text, Length(text, length));
  if (status.IsError()) return ParseFailure(status, error);
  host_->SetSheetModified(sheet);
  host_->ReflowRoot(sheet);
  return STATUS_OK;
}

Status StyleSheetBinding::DeleteRule(int32_t index, int32_t* error) noexcept {
  *error = STYLE_OM_ERROR_NONE;
  StyleSheet* sheet = Sheet();
  // Unlike GetRuleAt, deleting from a missing sheet is no error.
  if (!sheet) return STATUS_OK;
  if (index < 0 || !sheet->RemoveRuleAt(index)) return IndexError(error);
  host_->SetSheetModified(sheet);
  // The rule is already removed and the sheet marked by now; only the reflow depends on a document
  // state.
  if (host_->DocState()) host_->ReflowRoot(nullptr);
  return STATUS_OK;
}

// Media-list records.

MediaListBinding::MediaListBinding(StyleObjectHost* host, ScriptRuleBinding* rule) noexcept
    : host_(host), rule_(rule) {
  // The reference keeps the record alive after its rule is deleted, so later calls find a record
  // without a rule instead of a dangling pointer. The destructor gives it back, and copying is
  // disabled so that it is given back once.
  if (rule_) rule_->AddRef();
}

MediaListBinding::~MediaListBinding() {
  if (rule_) rule_->Release();
}

StyleSheet* MediaListBinding::GetSheet() const noexcept {
  // Each constructor sets either the rule record or the element and leaves the other null, so
  // testing the record first settles which source applies.
  if (rule_) return rule_->Sheet();
  return element_ ? host_->GetStyleSheet(element_) : nullptr;
}

Status MediaListBinding::GetHref(UniString* out) noexcept {
  MarkupNode* element = rule_ ? rule_->Element() : element_;
  return element ? host_->GetResolvedHref(element, out) : STATUS_OK;
}

MediaQueryList* MediaListBinding::GetList(bool create) noexcept {
  if (rule_) return rule_->GetMediaList(create);
  if (!element_) return nullptr;
  MediaQueryList* list = host_->GetMediaQueryList(element_);
  if (list || !create) return list;
  Own<MediaQueryList> made = MakeOwn<MediaQueryList>();
  if (!made) return nullptr;
  list = made.get();
  // The list belongs to the host after the move, so the raw pointer is returned only when storing
  // it worked.
  return host_->SetMediaList(element_, std::move(made)).IsError() ? nullptr : list;
}

int32_t MediaListBinding::GetLength() noexcept {
  const MediaQueryList* list = GetList(false);
  return list ? list->Count() : 0;
}

Status MediaListBinding::GetMediaText(TextBuffer* buffer) noexcept {
  const MediaQueryList* list = GetList(false);
  return list ? RecoveryFrame::Run([&] { return list->Serialize(buffer); }) : STATUS_OK;
}

Status MediaListBinding::GetItem(TextBuffer* buffer, int32_t index) noexcept {
  const MediaQueryList* list = GetList(false);
  // An index out of range is no error here; the buffer is simply left alone.
  if (!list || index < 0 || index >= list->Count()) return STATUS_OK;
  return list->SerializeItem(index, buffer);
}

Status MediaListBinding::ChangeList(Change change, const uni_char* text, int32_t length,
                                    int32_t* error) noexcept {
  *error = STYLE_OM_ERROR_NONE;
  MarkupDocState* doc_state = host_->DocState();
  // Set and append may create the list they write to. Delete does not, since a new list would have
  // nothing to remove.
  MediaQueryList* list = doc_state ? GetList(change != Change::kDelete) : nullptr;
  if (!list) {
    // Only an element's new list fails by running out of memory.
    if (change != Change::kDelete) return doc_state && element_ ? STATUS_NO_MEMORY : STATUS_OK;
    *error = STYLE_OM_ERROR_NOT_FOUND;
    return STATUS_ERROR;
  }
  const int32_t shown = host_->DocumentMediaType();
  // Tells whether the list lets the sheet apply to the page as shown. It evaluates the list at
  // each call, so the same test serves before and after the edit.
  const auto applies = [&] { return (list->Evaluate(doc_state) & (shown | CSS_MEDIA_ALL)) != 0; };
  // Has to be taken now, because the edit below changes the list in place.
  const bool before = applies();
  length = Length(text, length);
  // Replaced only after Length has counted null as zero units, so the list methods get a pointer
  // they can read.
  if (!text) text = u"";
  Status status = STATUS_OK;
  bool found = false;
  switch (change) {
    case Change::kSet:
      status = list->ParseAttribute(text, length, false);
      break;
    case Change::kAppend:
      status = list->AppendMedium(text, length, &found);
      break;
    case Change::kDelete:
      status = list->DeleteMedium(text, length, &found);
      break;
  }
  // The same parser status means bad syntax when the whole list is set, but a bad medium when one
  // medium is added or deleted.
  if (status == STATUS_CSS_PARSE_ERROR) {
    *error = change == Change::kSet ? STYLE_OM_ERROR_SYNTAX : STYLE_OM_ERROR_BAD_MEDIUM;
    return STATUS_ERROR;
  }
  if (status == STATUS_CSS_HIERARCHY && change == Change::kSet) {
    *error = STYLE_OM_ERROR_HIERARCHY;
    return STATUS_ERROR;
  }
  if (status != STATUS_OK) return status;
  // Only delete looks at this result; append ignores it.
  if (change == Change::kDelete && !found) {
    *error = STYLE_OM_ERROR_NOT_FOUND;
    return STATUS_ERROR;
  }
  if (StyleSheet* sheet = GetSheet()) host_->SetSheetModified(sheet);
  // A delete brings in no new media types, so there are no flags to add.
  if (change != Change::kDelete) host_->AddModeFlags(list->GetMediaTypes());
  // A reflow is needed only when the answer flips. Say the shown type is 4, and CSS_MEDIA_ALL
  // includes neither 1 nor 4: a list going from 1 to 1 and 4 flips from false to true, while one
  // going from 4 to 1 and 4 stays true.
  if (applies() != before) host_->ReflowRoot(nullptr);
  return STATUS_OK;
}

Status MediaListBinding::SetMediaText(const uni_char* text, int32_t length,
                                      int32_t* error) noexcept {
  return ChangeList(Change::kSet, text, length, error);
}

Status MediaListBinding::AppendMedium(const uni_char* text, int32_t length,
                                      int32_t* error) noexcept {
  return ChangeList(Change::kAppend, text, length, error);
}

Status MediaListBinding::DeleteMedium(const uni_char* text, int32_t length,
                                      int32_t* error) noexcept {
  return ChangeList(Change::kDelete, text, length, error);
}
