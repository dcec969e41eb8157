/*
 * Turns what the grammar recognizes into steps on a StyleParseTarget. Lex supplies the tokens, and
 * the action methods gather compounds, selectors, media queries, value terms and declarations in
 * members until a rule is created from them and placed by AddRule. A handle has one owner at a
 * time: its member or list slot is emptied when the target takes it, and the destructor frees the
 * rest. An action answers false when a step failed, with the first such status kept in
 * action_status_; a mistake in the CSS is reported to the console and the action still answers
 * true.
 */
#include "core/style/parser/style_sheet_parser.h"

#include <memory>

#include "core/base/console/console_entry.h"
#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/style/names/css_names.h"
#include "core/style/names/css_token_codes.h"
#include "core/style/parser/css_error_message.h"
#include "core/style/values/css_value_parser.h"
#include "core/url/model/url_authority.h"
#include "core/xml/xml_ns_registry.h"

int CssRunGrammar(StyleSheetParser* parser);

namespace {

using TextOwner = std::unique_ptr<uni_char, decltype(&CoreFree)>;

// Ties an extracted text to CoreFree, so that early returns free it too.
TextOwner Owned(uni_char* text) { return TextOwner(text, CoreFree); }

constexpr int32_t UNIVERSAL_ELEMENT = 254;
constexpr int32_t UNKNOWN_ELEMENT = 255;
// Keeps both nth numbers within a signed 16-bit half of the packed code.
constexpr int32_t NTH_LIMIT = 32767;

// The codes that "::" may introduce, that must end a selector and that :not refuses.
bool IsPseudoElement(int32_t code) { return code == 4 || code == 10 || code == 22 || code == 23 || code == 29; }

bool IsDigit(uni_char c) { return c >= '0' && c <= '9'; }

// An empty URL leaves out untouched and counts as success.
Status SetUrlText(const UrlHandle& url, UniString* out) {
  if (url.IsEmpty()) return STATUS_OK;
  return url.BuildConsoleName(false, out);
}

}  // namespace

// The target and the source are kept as pointers, so both must outlive the parser.
StyleSheetParser::StyleSheetParser(StyleParseTarget* target, StyleSourceBuffer* source, const UrlHandle& base_url,
                                   MarkupDocState* doc_state) noexcept
    : tokenizer_(source), target_(target), source_(source), doc_state_(doc_state), base_url_(base_url) {}

// Frees what a finished or broken-off parse left unclaimed. The declaration list is released and
// not deleted, because a rule may hold its own reference to it.
StyleSheetParser::~StyleSheetParser() {
  DeleteSelectors();
  DeleteCompounds();
  if (declarations_) target_->ReleaseDeclarationList(declarations_);
  if (selector_) target_->DeleteSelector(selector_);
  if (media_list_) target_->DeleteMediaList(media_list_);
  if (media_query_) target_->DeleteMediaQuery(media_query_);
}

int32_t StyleSheetParser::RunGrammar() noexcept {
  const int result = CssRunGrammar(this);
  // A failed step outranks the grammar's own result. Whatever its status, it is answered as
  // CSS_GRAMMAR_NO_MEMORY, and Parse then raises the stored status itself.
  if (!action_status_.IsOk()) return CSS_GRAMMAR_NO_MEMORY;
  if (result == 2) error_ = true;
  return result;
}

// Leaves by raising on failure, so the caller must have a recovery frame around it. Returning
// normally means that no error was seen.
void StyleSheetParser::Parse() {
  // The text decoders keep a byte-order mark as a character; at the start of
  // a sheet it would read as part of the first selector's name.
  if (pending_token_ == 0 && source_->PeekAt(0) == 0xFEFF) source_->Skip(1);
  const int32_t result = RunGrammar();
  // Looked at before anything is raised, so the message about the early end goes out even when the
  // grammar has failed as well.
  if (tokenizer_.EndFlags() != 0) {
    ReportError(u"Unexpected end of file", 3);
    error_ = true;
  }
  // A failed step goes first; otherwise it would be answered as a mere syntax error.
  if (result == CSS_GRAMMAR_NO_MEMORY) RaiseFailure(action_status_);
  if (result != 0 || error_) RaiseFailure(STATUS_CSS_PARSE_ERROR);
}

// Lets a method write "return Check(...)". The first failure is kept, since later ones may just
// follow from it.
bool StyleSheetParser::Check(Status status) noexcept {
  if (status.IsOk()) return true;
  if (action_status_.IsOk()) action_status_ = status;
  return false;
}

// Gives out the pending token once before reading on from the source. That token is a start code
// or the place where SkipAfterError stopped; value->token is left as it was for it.
int32_t StyleSheetParser::Lex(CssGrammarValue* value) noexcept {
  value->word = 0;
  if (pending_token_ != 0) {
    const int32_t token = pending_token_;
    pending_token_ = 0;
    if (token == CSS_START_MEDIA_LIST || token == CSS_START_MEDIA_QUERY) tokenizer_.SetMediaMode(true);
    return token;
  }
  tokenizer_.SetTokenValue(&value->token);
  return tokenizer_.NextToken();
}

// False without a document state, so the stricter rules apply then.
bool StyleSheetParser::InQuirksMode() const noexcept { return doc_state_ && !doc_state_->StandardsMode(); }

// A sheet answers for itself; the document is asked when the target is no sheet.
bool StyleSheetParser::IsXml() const noexcept {
  if (target_->HasStyleSheet()) return target_->IsXmlStyleSheet();
  return doc_state_ && doc_state_->IsXmlDocument();
}

// Sends one message to the console, if there is one. Without a sheet the document state counts the
// reports, and once CSS_MAX_ATTRIBUTE_ERRORS is reached further ones return before any text is
// built.
void StyleSheetParser::ReportError(std::u16string_view text, int32_t severity) noexcept {
  const bool sheet = target_->HasStyleSheet();
  // A target without a sheet is treated like a style element here, so its messages carry the base
  // URL.
  const StyleOwnerKind owner = sheet ? target_->OwnerKind() : StyleOwnerKind::kStyleElement;
  if (!sheet && doc_state_) {
    if (doc_state_->CssAttributeErrorCount() >= CSS_MAX_ATTRIBUTE_ERRORS) return;
    doc_state_->CountCssAttributeError();
  }
  MessageConsole* console = GetCoreConsole();
  if (!console) return;
  // Building the entry can raise. The frame catches that and the status is ignored, so a lack of
  // memory here costs a message and not the parse.
  RecoveryFrame::Run([&] {
    ConsoleEntry entry;
    entry.source = CONSOLE_SOURCE_CSS;
    entry.severity = severity;
    const char* context = nullptr;
    if (!sheet) context = property_id_ == -1 ? "HTML style attribute" : "DOM style property";
    else if (owner == StyleOwnerKind::kStyleElement) context = "Inlined stylesheet";
    else if (owner == StyleOwnerKind::kLinkElement) context = "Linked-in stylesheet";
    if (context) RaiseIfError(entry.context.SetFrom8(context));
    if (owner == StyleOwnerKind::kStyleElement) RaiseIfError(SetUrlText(base_url_, &entry.url));
    else if (owner == StyleOwnerKind::kLinkElement) RaiseIfError(target_->GetHref(&entry.url));
    RaiseIfError(FormatCssErrorMessage(tokenizer_, text, &entry.message));
    console->AddMessage(entry);
    // The count was raised above, so this holds for the last report let through. With a limit of
    // 5, the fifth message is followed by this line and a sixth returns at the top.
    if (!sheet && doc_state_ && doc_state_->CssAttributeErrorCount() == CSS_MAX_ATTRIBUTE_ERRORS) {
      RaiseIfError(entry.message.SetFrom8("Too many CSS errors... bailing out."));
      console->AddMessage(entry);
    }
  }).Ignore();
}

// A failure while building the text drops the message and leaves action_status_ alone, unlike in
// ReportUnknownProperty.
void StyleSheetParser::ReportInvalidValue(int32_t property) noexcept {
  UniString text;
  if (!text.SetFrom8("Invalid value for property: ").IsOk()) return;
  // An id from outside the table (a script's) has no name to give.
  const bool named = property >= 0 && property < CSS_PROPERTY_COUNT;
  if (named && !text.Append8(CssGetPropertyName(property)).IsOk()) return;
  ReportError(std::u16string_view(text.CStr(), text.Length()), 3);
}

// Answers true once the message is out, so the parse goes on past the unknown name; false means
// that memory ran out.
bool StyleSheetParser::ReportUnknownProperty(int32_t start, int32_t length) noexcept {
  TextOwner name = Owned(source_->ExtractText(start, length, true));
  if (!name) return Check(STATUS_NO_MEMORY);
  UniString text;
  if (!Check(text.Set(name.get())) || !Check(text.Append8(" is an unknown property"))) return false;
  ReportError(std::u16string_view(text.CStr(), text.Length()), 2);
  return true;
}

void StyleSheetParser::PushValueTerm(const CssValueTerm& term) noexcept {
  // Terms beyond MAX_VALUE_TERMS are dropped, which keeps the array from being overrun.
  if (value_count_ < MAX_VALUE_TERMS) values_[value_count_++] = term;
}

// Stores a rect as five terms in a row: the marker, then top, right, bottom and left. The order
// matters, since nothing in a term says which side it is.
void StyleSheetParser::PushRect(const CssGrammarValue& top, const CssGrammarValue& right,
                                const CssGrammarValue& bottom, const CssGrammarValue& left) noexcept {
  CssValueTerm marker{};
  marker.type = CSS_VALUE_RECT;
  PushValueTerm(marker);
  for (const CssGrammarValue* side : {&top, &right, &bottom, &left}) {
    CssValueTerm term;
    term.type = static_cast<uint32_t>(side->word);
    term.start = side->token.start;
    term.length = side->token.length;
    term.number = side->token.number;
    PushValueTerm(term);
  }
}

void StyleSheetParser::MarkRecoveryPoint(int32_t lookahead) noexcept {
  tokenizer_.BeginRecovery(static_cast<uni_char>(lookahead & 0xFF));
}

void StyleSheetParser::SkipAfterError(int32_t token, bool stop_at_semicolon) noexcept {
  // The token where skipping stopped becomes pending, so the next Lex call hands it to the
  // grammar; 0 makes Lex read on.
  pending_token_ = tokenizer_.SkipToRecoveryPoint(token, stop_at_semicolon);
}

// Rules.

bool StyleSheetParser::AddRule(StyleHandle rule) noexcept {
  Status status = STATUS_OK;
  // Without a target rule the new rule is appended to the open media rule, or to the sheet when
  // there is none. With one it goes in front of it.
  if (!target_rule_ && (!media_rule_ || target_->IsLastRule(media_rule_))) {
    status = target_->AppendRule(media_rule_, rule);
  } else if (target_rule_) {
    status = target_->InsertRule(media_rule_, rule, target_rule_);
    // The old rule goes after the insert has worked, because it marks the place and a failed
    // insert must not lose it. Clearing target_rule_ lets later rules be appended.
    if (status.IsOk() && replace_) {
      target_->RemoveRule(target_rule_);
      target_rule_ = nullptr;
    }
  } else {
    status = target_->AppendRule(media_rule_, rule);
  }
  if (!status.IsOk()) {
    // A rule that found no place still belongs to the parser.
    target_->DeleteRule(rule);
    return Check(status);
  }
  if (target_->RuleType(rule) == CSS_RULE_MEDIA) {
    // The rules that follow go inside the new media rule. target_rule_ is cleared because it names
    // a place outside it.
    target_rule_ = nullptr;
    media_rule_ = rule;
  }
  return true;
}

bool StyleSheetParser::MoveSelectorsInto(StyleHandle rule) noexcept {
  const int32_t count = selectors_.GetCount();
  for (int32_t i = 0; i < count; ++i) {
    StyleHandle selector = selectors_.Get(i);
    // Emptied before the call, since the rule takes the selector even when the step fails; a
    // handle left here would be deleted a second time. Selectors not yet reached stay in the list
    // for the destructor.
    selectors_.Replace(i, nullptr).Ignore();
    if (!Check(target_->AddSelectorToRule(rule, selector))) return false;
  }
  selectors_.Clear();
  return true;
}

// Takes charge of the rule: it is deleted here when a selector cannot be added, and by AddRule
// when it cannot be placed.
bool StyleSheetParser::FinishRule(StyleHandle rule) noexcept {
  if (!MoveSelectorsInto(rule)) {
    target_->DeleteRule(rule);
    return false;
  }
  return AddRule(rule);
}

bool StyleSheetParser::CreateStyleRule() noexcept {
  // A rule with no declarations still needs a list, so an empty one is made.
  if (!declarations_ && !SetDeclarationList()) return false;
  target_->RemoveOverridden(declarations_);
  StyleHandle rule = nullptr;
  // The rule takes its own reference. The parser's stays in declarations_ until SetDeclarationList
  // replaces the list or the destructor releases it.
  if (!Check(target_->CreateStyleRule(declarations_, &rule))) return false;
  return FinishRule(rule);
}

bool StyleSheetParser::CreatePageRule(int32_t name_start, int32_t name_length) noexcept {
  uni_char* name = nullptr;
  // A page rule without a name passes null.
  if (name_length > 0) {
    name = source_->ExtractText(name_start, name_length, true);
    if (!name) return Check(STATUS_NO_MEMORY);
  }
  if (!declarations_ && !SetDeclarationList()) {
    // The name is still ours at this point; from the CreatePageRule step on, the target owns it
    // even on failure.
    CoreFree(name);
    return false;
  }
  target_->RemoveOverridden(declarations_);
  StyleHandle rule = nullptr;
  if (!Check(target_->CreatePageRule(name, declarations_, &rule))) return false;
  return FinishRule(rule);
}

bool StyleSheetParser::CreateMediaRule() noexcept {
  StyleHandle list = media_list_;
  // Cleared because the rule takes the list whatever the result. The types are read before that
  // step, while the list is still ours.
  media_list_ = nullptr;
  const int32_t types = list ? target_->GetMediaTypes(list) : 0;
  StyleHandle rule = nullptr;
  if (!Check(target_->CreateMediaRule(list, &rule))) return false;
  if (!AddRule(rule)) return false;
  // The document learns of the media types once the rule is in place, so a failed rule leaves no
  // flags.
  if (doc_state_) doc_state_->AddModeFlags(types);
  return true;
}

void StyleSheetParser::DropMediaRule() noexcept {
  if (!media_rule_) return;
  target_->RemoveRule(media_rule_);
  // RemoveRule deletes the rule, and AddRule would otherwise go on appending to it.
  media_rule_ = nullptr;
}

bool StyleSheetParser::CreateImportRule(int32_t href_start, int32_t href_length) noexcept {
  // A late @import is reported and skipped, and the parse goes on. Its media list stays with the
  // parser, to be replaced or freed later.
  if (rule_order_ != 0) {
    ReportError(u"@import must precede other rules", 3);
    return true;
  }
  UrlHandle url;
  // Resolving can raise, so it gets its own frame and the failure becomes a status that Check can
  // keep.
  const Status resolved = RecoveryFrame::Run([&] { url = source_->ResolveUrl(href_start, href_length, &base_url_); });
  if (!Check(resolved)) return false;
  StyleHandle list = media_list_;
  media_list_ = nullptr;
  StyleHandle rule = nullptr;
  if (!Check(target_->CreateImportRule(doc_state_, url, list, &rule))) return false;
  return AddRule(rule);
}

bool StyleSheetParser::CreateCharsetRule(int32_t start, int32_t length) noexcept {
  TextOwner text = Owned(source_->ExtractText(start, length, true));
  if (!text) return Check(STATUS_NO_MEMORY);
  StyleHandle rule = nullptr;
  if (!Check(target_->CreateCharsetRule(text.get(), &rule))) return false;
  return AddRule(rule);
}

// Has no selectors to move, so it goes straight to AddRule; overridden declarations are kept here,
// unlike in CreateStyleRule.
bool StyleSheetParser::CreateFontFaceRule() noexcept {
  if (!declarations_ && !SetDeclarationList()) return false;
  StyleHandle rule = nullptr;
  if (!Check(target_->CreateFontFaceRule(declarations_, &rule))) return false;
  return AddRule(rule);
}

bool StyleSheetParser::AddNamespace(int32_t prefix_start, int32_t prefix_length, int32_t uri_start,
                                    int32_t uri_length) noexcept {
  // Values 0 and 1 let the rule through, while CreateImportRule demands 0.
  if (rule_order_ > 1) {
    ReportError(u"@namespace must precede all style rules", 3);
    return true;
  }
  // A negative prefix length means that no prefix was written, which declares the default
  // namespace. Texts over the limit are skipped without a message.
  if (prefix_length < 0) {
    if (uri_length > MAX_NAMESPACE_TEXT + 1) return true;
    TextOwner uri = Owned(source_->ExtractText(uri_start, uri_length, true));
    if (!uri) return Check(STATUS_NO_MEMORY);
    if (!Check(target_->SetDefaultNamespace(uri.get()))) return false;
    // Taken over at once, so that unprefixed names after this use the new default.
    namespace_index_ = target_->DefaultNamespaceIndex();
    return true;
  }
  if (prefix_length + uri_length > MAX_NAMESPACE_TEXT) return true;
  uni_char* uri = nullptr;
  // One call extracts both texts and prefix is the owner; uri is not freed by itself.
  TextOwner prefix = Owned(source_->ExtractTextPair(prefix_start, prefix_length, uri_start, uri_length, &uri));
  if (!prefix) return Check(STATUS_NO_MEMORY);
  return Check(target_->AddNamespace(prefix.get(), uri));
}

bool StyleSheetParser::ReplaceSelectors(int32_t name_start, int32_t name_length) noexcept {
  // With no rule to change, the parsed selectors are thrown away.
  if (!target_rule_) {
    DeleteSelectors();
    return true;
  }
  uni_char* name = nullptr;
  if (name_length > 0) {
    name = source_->ExtractText(name_start, name_length, true);
    if (!name) return Check(STATUS_NO_MEMORY);
  }
  // The rule leaves the index before its selectors change and is indexed again afterwards.
  target_->UnindexRule(target_rule_);
  // Has to come before MoveSelectorsInto, which empties the list.
  for (StyleHandle selector : selectors_) {
    if (selector) target_->NotePseudoElements(selector, target_rule_);
  }
  if (!MoveSelectorsInto(target_rule_)) {
    CoreFree(name);
    // Puts the rule back in the index with the selectors it has. The status is ignored because the
    // first failure is already stored.
    target_->IndexRule(target_rule_, nullptr).Ignore();
    return false;
  }
  return Check(target_->IndexRule(target_rule_, name));
}

// Declarations.

bool StyleSheetParser::SetDeclarationList() noexcept {
  StyleHandle list = nullptr;
  // The new list exists before the old one is released, so a failure leaves declarations_ as it
  // was.
  if (!Check(target_->NewDeclarationList(&list))) return false;
  if (declarations_) target_->ReleaseDeclarationList(declarations_);
  declarations_ = list;
  return true;
}

bool StyleSheetParser::ParseDeclarationValue(int32_t property, bool important) noexcept {
  // Remembers the end of the list before this value is parsed, which lets UndoLastDeclaration
  // remove what comes after it.
  undo_point_ = target_->LastDeclaration(declarations_);
  int32_t result = CSS_VALUE_INVALID;
  // A target with a typed list gets the full value parser, which appends to that list; another
  // target receives the collected terms.
  if (StyleDeclList* list = target_->DeclarationList(declarations_)) {
    const CssValueContext context{list, source_, &tokenizer_, &base_url_, doc_state_, InQuirksMode(),
                                  target_->OriginFlag()};
    result = CssValueParser(context, property, important, values_, value_count_).Parse();
  } else {
    result = target_->ParseDeclarationValue(declarations_, property, important, values_, value_count_, *source_);
  }
  // Reset whatever the result, or the next declaration would begin with these terms.
  value_count_ = 0;
  if (result == 2) return Check(STATUS_NO_MEMORY);
  // An invalid value costs a message and this declaration, not the rest of the rule.
  if (result == 1) ReportInvalidValue(property);
  return true;
}

void StyleSheetParser::UndoLastDeclaration() noexcept {
  if (undo_point_ && declarations_) target_->UndoDeclarations(declarations_, undo_point_);
}

// Media.

bool StyleSheetParser::SetMediaList() noexcept {
  StyleHandle list = nullptr;
  if (!Check(target_->CreateMediaList(&list))) return false;
  if (media_list_) target_->DeleteMediaList(media_list_);
  media_list_ = list;
  // A query opened before the list existed is moved into it now.
  return AppendMediaQuery();
}

bool StyleSheetParser::AppendMediaQuery() noexcept {
  // Nothing to do is no failure. A query without a list stays in media_query_ and waits for
  // SetMediaList.
  if (!media_list_ || !media_query_) return true;
  StyleHandle query = media_query_;
  // Cleared first, since the list takes the query even when appending fails.
  media_query_ = nullptr;
  return Check(target_->AppendMediaQuery(media_list_, query));
}

bool StyleSheetParser::OpenMediaQuery(int32_t type_start, int32_t type_length, bool negated) noexcept {
  const int32_t type = source_->LookupMediaType(type_start, type_length);
  // The low 12 bits hold the type and 0x1000 means negated: type 4 with "not" gives 0x1004. An
  // unknown type becomes 0.
  return OpenMediaQueryWord((type < 0 ? 0 : type & 0xFFF) | (negated ? 0x1000 : 0));
}

bool StyleSheetParser::OpenMediaQueryForAll() noexcept { return OpenMediaQueryWord(CSS_MEDIA_ALL); }

bool StyleSheetParser::OpenMediaQueryWord(int32_t word) noexcept {
  StyleHandle query = nullptr;
  if (!Check(target_->CreateMediaQuery(word, &query))) return false;
  // Drops an earlier query that was not appended, once its successor exists.
  if (media_query_) target_->DeleteMediaQuery(media_query_);
  media_query_ = query;
  return true;
}

bool StyleSheetParser::AddMediaExpression(int32_t feature_start, int32_t feature_length) noexcept {
  if (!media_query_) return true;
  CssMediaExpression expression{};
  const int32_t feature = source_->LookupMediaFeature(feature_start, feature_length);
  expression.feature = (feature < 0 ? 0 : feature) & 0x3F;
  const CssValueTerm* terms = values_;
  // The upper bound is needed besides the bit: CSS_VALUE_UNUSABLE, 65535, carries 0x100 as well
  // and must not pass as a number.
  if (value_count_ == 1 && (terms[0].type & CSS_VALUE_NUMBER_BIT) && terms[0].type < CSS_VALUE_IDENT) {
    expression.type = terms[0].type;
    expression.number = terms[0].number;
  } else if (value_count_ == 1 && terms[0].type == CSS_VALUE_IDENT) {
    const int32_t keyword = source_->LookupKeyword(terms[0].start, terms[0].length);
    // An unknown keyword spoils this query and not the parse, so the answer is true.
    if (keyword < 1) {
      target_->MarkMediaQueryInvalid(media_query_);
      return true;
    }
    expression.type = CSS_VALUE_IDENT;
    expression.keyword = keyword;
  } else if (value_count_ == 3 && (terms[0].type & CSS_VALUE_NUMBER_BIT) && terms[0].type < CSS_VALUE_IDENT &&
             terms[1].type == '/' && (terms[2].type & CSS_VALUE_NUMBER_BIT) && terms[2].type < CSS_VALUE_IDENT) {
    // "16/9" arrives as the terms 16, '/' and 9, giving numerator 16 and denominator 9.
    expression.type = CSS_VALUE_RATIO;
    expression.numerator = CssSaturatedInteger(terms[0].number);
    expression.denominator = CssSaturatedInteger(terms[2].number);
  } else if (value_count_ != 0) {
    // Any other shape of value makes the query invalid. No terms at all passes this test and tests
    // the feature with type 0.
    target_->MarkMediaQueryInvalid(media_query_);
    return true;
  }
  return Check(target_->AddMediaExpression(media_query_, expression));
}

// Selectors.

// With no default namespace declared an unprefixed name is in any
// namespace, not in none: the sheet's -1 then is not the empty namespace.
void StyleSheetParser::RestoreDefaultNamespace() noexcept {
  const int32_t index = target_->HasStyleSheet() ? target_->DefaultNamespaceIndex() : -2;
  namespace_index_ = index >= 0 ? index : -2;
}

int32_t StyleSheetParser::FindNamespacePrefix(int32_t start, int32_t length) noexcept {
  if (!target_->HasStyleSheet()) return -1;
  TextOwner prefix = Owned(source_->ExtractText(start, length, true));
  // A prefix that could not be copied is not an undeclared one: the rule
  // goes, and so the parse must fail as out of memory.
  if (!prefix) {
    Check(STATUS_NO_MEMORY);
    return -1;
  }
  return target_->FindNamespacePrefix(prefix.get());
}

int32_t StyleSheetParser::LookupNamespacePrefix(int32_t start, int32_t length) noexcept {
  const int32_t index = FindNamespacePrefix(start, length);
  // A failed copy also answers -1. The status test keeps a lack of memory from being reported as a
  // missing declaration.
  if (index == -1 && action_status_.IsOk()) ReportError(u"Use of undeclared namespace", 3);
  return index;
}

// A negative element_type asks for a lookup by name; otherwise the type is taken as given and the
// name span is not read, as for the universal selector.
bool StyleSheetParser::AddElementCompound(int32_t element_type, int32_t name_start, int32_t name_length) noexcept {
  TextOwner name = Owned(nullptr);
  if (element_type < 0) {
    element_type = UNKNOWN_ELEMENT;
    // XML and namespace -1 skip the tag table, so the element is known by its text.
    if (!IsXml() && namespace_index_ != -1) {
      // Below -1 no default namespace is declared, and the name is looked up among the HTML tags.
      const bool html = namespace_index_ < -1;
      const uint32_t type = html ? XML_NS_TYPE_HTML : target_->NamespaceType(namespace_index_);
      element_type = source_->LookupTagCodeInNamespace(name_start, name_length, type, type != XML_NS_TYPE_HTML);
    }
    if (element_type == UNKNOWN_ELEMENT) {
      name.reset(source_->ExtractText(name_start, name_length, true));
      if (!name) return Check(STATUS_NO_MEMORY);
    }
  }
  StyleHandle compound = nullptr;
  if (!Check(target_->CreateCompound(element_type, namespace_index_, name.get(), &compound))) return false;
  if (!compounds_.Add(compound).IsOk()) {
    // The list did not take the compound, so nobody else would free it.
    target_->DeleteCompound(compound);
    return Check(STATUS_NO_MEMORY);
  }
  return true;
}

bool StyleSheetParser::AddUniversalCompound() noexcept { return AddElementCompound(UNIVERSAL_ELEMENT, 0, 0); }

bool StyleSheetParser::LastCompoundEndsInPseudoElement() const noexcept {
  // An empty list asks for index -1; the null test below relies on Get answering null for it.
  StyleHandle compound = compounds_.Get(compounds_.GetCount() - 1);
  int32_t kind = 0;
  int32_t code = 0;
  return compound && target_->LastCondition(compound, &kind, &code) && kind == CSS_CONDITION_PSEUDO &&
         IsPseudoElement(code);
}

// Two results: the answer says whether the parse can go on, *valid whether the selector is still
// good. A condition after a pseudo-element is added all the same, but *valid stays false.
bool StyleSheetParser::AddCondition(const StyleConditionSpec& condition, bool* valid) noexcept {
  StyleHandle compound = compounds_.Get(compounds_.GetCount() - 1);
  *valid = false;
  if (!compound) return true;
  // Asked before adding, because afterwards the new condition would be the last one.
  const bool after_pseudo_element = LastCompoundEndsInPseudoElement();
  if (!Check(target_->AddCondition(compound, condition))) return false;
  if (after_pseudo_element) {
    ReportError(u"A pseudo element must be the last part of the selector.", 3);
    return true;
  }
  *valid = true;
  return true;
}

// When memory runs out *valid is not written, so the answer has to be looked at first.
bool StyleSheetParser::AddTextCondition(int32_t kind, int32_t code, int32_t start, int32_t length,
                                        bool* valid) noexcept {
  TextOwner text = Owned(source_->ExtractText(start, length, true));
  if (!text) return Check(STATUS_NO_MEMORY);
  return AddCondition({kind, code, namespace_index_, text.get(), nullptr}, valid);
}

bool StyleSheetParser::AddIdCondition(int32_t start, int32_t length, bool* valid) noexcept {
  uni_char head[3];
  // Copied without decoding escapes, so an id that starts with an escaped digit begins with a
  // backslash here and passes the digit tests.
  const int32_t n = source_->CopyText(head, start, length < 2 ? length : 2, false);
  const bool dash = n >= 1 && head[0] == '-';
  // "-", "--a" and "-1" are refused in both modes, "1a" unless the document is in quirks mode.
  const bool bad = (dash && n == 1 && length == 1) || (dash && n == 2 && (head[1] == '-' || IsDigit(head[1]))) ||
                   (n >= 1 && IsDigit(head[0]) && !InQuirksMode());
  if (bad) {
    *valid = false;
    ReportError(u"Invalid id selector", 3);
    return true;
  }
  return AddTextCondition(CSS_CONDITION_ID, 0, start, length, valid);
}

bool StyleSheetParser::AddTypeCondition(int32_t start, int32_t length, bool* valid) noexcept {
  int32_t type = UNIVERSAL_ELEMENT;
  TextOwner name = Owned(nullptr);
  // A negative length stands for the universal type, which needs no name.
  if (length >= 0) {
    type = UNKNOWN_ELEMENT;
    if (!IsXml() && namespace_index_ != -1) {
      const uint32_t table = namespace_index_ < -1 ? XML_NS_TYPE_HTML : target_->NamespaceType(namespace_index_);
      type = source_->LookupTagCodeInNamespace(start, length, table, table != XML_NS_TYPE_HTML);
    }
    if (type == UNKNOWN_ELEMENT) {
      name.reset(source_->ExtractText(start, length, true));
      if (!name) return Check(STATUS_NO_MEMORY);
    }
  }
  return AddCondition({CSS_CONDITION_TYPE, type, namespace_index_, name.get(), nullptr}, valid);
}

bool StyleSheetParser::AddAttributeCondition(const CssGrammarValue& name, int32_t match, const CssGrammarValue* value,
                                             bool* valid) noexcept {
  *valid = false;
  // The name's word carries its namespace index, -1 for an undeclared prefix.
  if (name.word == -1) {
    ReportError(u"Use of undeclared namespace", 3);
    return true;
  }
  // XML gets no attribute codes, so the name is always passed as text there.
  const int32_t code = IsXml() ? MARKUP_UNKNOWN_ATTRIBUTE
                               : source_->LookupHtmlAttributeCode(name.token.start, name.token.length, false);
  const bool known = code != MARKUP_UNKNOWN_ATTRIBUTE;
  // Without a value this tests for presence: [title] needs the attribute's code, or its text when
  // it has none.
  if (!value) {
    TextOwner text = Owned(known ? nullptr : source_->ExtractText(name.token.start, name.token.length, true));
    if (!known && !text) return Check(STATUS_NO_MEMORY);
    return AddCondition({2, known ? code : 0, name.word, text.get(), nullptr}, valid);
  }
  // With a known code just the value is extracted; an unknown name needs both texts.
  if (known) {
    TextOwner text = Owned(source_->ExtractText(value->token.start, value->token.length, true));
    if (!text) return Check(STATUS_NO_MEMORY);
    return AddCondition({match, code, name.word, nullptr, text.get()}, valid);
  }
  uni_char* second = nullptr;
  // The second text is valid as long as pair, which owns the result of the call.
  TextOwner pair = Owned(source_->ExtractTextPair(name.token.start, name.token.length, value->token.start,
                                                  value->token.length, &second));
  if (!pair) return Check(STATUS_NO_MEMORY);
  return AddCondition({match, 0, name.word, pair.get(), second}, valid);
}

bool StyleSheetParser::AddPseudoClass(int32_t start, int32_t length, bool double_colon, bool* valid) noexcept {
  const int32_t code = source_->LookupPseudoClass(start, length);
  *valid = false;
  // Comes before the test for 0, so an unknown name after "::" gets this message. After a single
  // colon pseudo-elements are accepted too.
  if (double_colon && !IsPseudoElement(code)) {
    ReportError(u"\"::\" not followed by known pseudo element", 3);
    return true;
  }
  if (code == 0) {
    ReportError(u"Unknown pseudo class", 2);
    return true;
  }
  return AddCondition({CSS_CONDITION_PSEUDO, code, namespace_index_, nullptr, nullptr}, valid);
}

// Answers an+b with a in token.start and b in token.length: "odd" gives 2 and 1, "even" 2 and 0.
// For other words word stays 0, which AddNthCondition takes as invalid.
CssGrammarValue StyleSheetParser::NthKeyword(int32_t start, int32_t length) noexcept {
  CssGrammarValue value{};
  uni_char word[5];
  // Keeps the copy within the five units of word. Escapes are decoded, so "\odd", four units long,
  // still reads as "odd".
  if (length == 3 || length == 4) {
    const int32_t n = source_->CopyText(word, start, length, true);
    auto lower = [&](int32_t i) { return static_cast<uni_char>(word[i] >= 'A' && word[i] <= 'Z' ? word[i] + 32 : word[i]); };
    if (n == 3 && lower(0) == 'o' && lower(1) == 'd' && lower(2) == 'd') {
      value.word = 1;
      value.token.start = 2;
      value.token.length = 1;
    } else if (n == 4 && lower(0) == 'e' && lower(1) == 'v' && lower(2) == 'e' && lower(3) == 'n') {
      value.word = 1;
      value.token.start = 2;
    }
  }
  return value;
}

bool StyleSheetParser::AddNthCondition(int32_t kind, const CssGrammarValue& expression, bool* valid) noexcept {
  const int32_t a = expression.token.start;
  const int32_t b = expression.token.length;
  *valid = false;
  // 0n+0 selects no element, since positions count from 1. It makes the selector invalid without a
  // message.
  if (!expression.word || (a == 0 && b == 0)) return true;
  if (a < -NTH_LIMIT || a > NTH_LIMIT || b < -NTH_LIMIT || b > NTH_LIMIT) return true;
  // a = -1 and b = 3 give 0xFFFF0003. Without the mask a negative b would fill the upper half and
  // destroy a.
  const int32_t code = static_cast<int32_t>((static_cast<uint32_t>(a) << 16) | (static_cast<uint32_t>(b) & 0xFFFF));
  return AddCondition({kind, code, namespace_index_, nullptr, nullptr}, valid);
}

// Works on a condition that has already been added: the one inside :not is the compound's last and
// is turned round in place. *valid is written just to make it false, so an earlier false survives.
void StyleSheetParser::NegateSpecifier(bool* valid) noexcept {
  StyleHandle compound = compounds_.Get(compounds_.GetCount() - 1);
  int32_t kind = 0;
  int32_t code = 0;
  if (!compound || !target_->LastCondition(compound, &kind, &code)) {
    *valid = false;
    return;
  }
  // A condition that is already negated means a :not within a :not.
  if (kind & CSS_CONDITION_NEGATED) {
    ReportError(u"Recursive :not", 3);
    *valid = false;
  } else if (kind == CSS_CONDITION_PSEUDO && IsPseudoElement(code)) {
    ReportError(u"Pseudo elements not allowed within a :not", 3);
    *valid = false;
  } else {
    target_->NegateLastCondition(compound);
  }
}

void StyleSheetParser::NegateLastConditionUnchecked() noexcept {
  StyleHandle compound = compounds_.Get(compounds_.GetCount() - 1);
  if (compound) target_->NegateLastCondition(compound);
}

bool StyleSheetParser::StartSelector() noexcept {
  StyleHandle selector = nullptr;
  // The new selector is made before an unfinished one is deleted, so a failure leaves selector_ as
  // it was.
  if (!Check(target_->CreateSelector(&selector))) return false;
  if (selector_) target_->DeleteSelector(selector_);
  selector_ = selector;
  // The first compound has nothing to its left, hence combinator 0.
  return AddCompoundToSelector(0);
}

bool StyleSheetParser::AddCompoundToSelector(int32_t combinator) noexcept {
  const int32_t last = compounds_.GetCount() - 1;
  StyleHandle compound = compounds_.Get(last);
  if (!compound || !selector_) return true;
  // Leaves the list before the call, since the selector takes the compound even on failure.
  compounds_.Remove(last);
  return Check(target_->AddCompound(selector_, compound, combinator));
}

void StyleSheetParser::DeleteLastCompound() noexcept {
  const int32_t last = compounds_.GetCount() - 1;
  StyleHandle compound = compounds_.Get(last);
  if (!compound) return;
  compounds_.Remove(last);
  target_->DeleteCompound(compound);
}

void StyleSheetParser::DropCurrentSelector() noexcept {
  if (selector_) target_->DeleteSelector(selector_);
  selector_ = nullptr;
}

bool StyleSheetParser::FinishSelector() noexcept {
  if (!selector_) return true;
  // Done when the selector is complete, as its compounds all count.
  target_->ComputeSpecificity(selector_);
  StyleHandle selector = selector_;
  selector_ = nullptr;
  if (!selectors_.Add(selector).IsOk()) {
    // Neither selector_ nor the list holds it at this point.
    target_->DeleteSelector(selector);
    return Check(STATUS_NO_MEMORY);
  }
  return true;
}

void StyleSheetParser::DeleteCompounds() noexcept {
  for (StyleHandle compound : compounds_) {
    if (compound) target_->DeleteCompound(compound);
  }
  compounds_.Clear();
}

void StyleSheetParser::DeleteSelectors() noexcept {
  for (StyleHandle selector : selectors_) {
    // Slots can be null when MoveSelectorsInto stopped halfway.
    if (selector) target_->DeleteSelector(selector);
  }
  selectors_.Clear();
}

void StyleSheetParser::EmptySelectorLists() noexcept {
  DeleteSelectors();
  DeleteCompounds();
}

// Builds a complete selector for a page name: a universal compound with one page condition. It
// goes around compounds_, so the failure paths have to delete the compound themselves.
bool StyleSheetParser::AddPageSelector(int32_t start, int32_t length) noexcept {
  const int32_t bits = source_->LookupPageName(start, length);
  StyleHandle compound = nullptr;
  if (!Check(target_->CreateCompound(UNIVERSAL_ELEMENT, namespace_index_, nullptr, &compound))) return false;
  if (!Check(target_->AddCondition(compound, {CSS_CONDITION_PAGE, bits, namespace_index_, nullptr, nullptr}))) {
    target_->DeleteCompound(compound);
    return false;
  }
  StyleHandle selector = nullptr;
  if (!Check(target_->CreateSelector(&selector))) {
    target_->DeleteCompound(compound);
    return false;
  }
  if (selector_) target_->DeleteSelector(selector_);
  // Stored before the compound is added, so that the destructor frees the selector if that step
  // fails. The compound needs no care then, because the selector has taken it.
  selector_ = selector;
  if (!Check(target_->AddCompound(selector, compound, 0))) return false;
  return FinishSelector();
}
