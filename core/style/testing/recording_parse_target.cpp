/*
 * Records what a CSS parser asks of its target: the creating calls build a small tree of
 * StyleTargetObject and write lines to trace_, and the Describe methods turn the tree back into
 * text. Make is the source of the objects and Free their end, with live_ counting those in
 * between. Rules reach the sheet through AppendRule or InsertRule, and what hangs below a rule is
 * freed with it. Declaration lists are the shared part: rules retain them, and the creator
 * releases its own reference.
 */
#include "core/style/testing/recording_parse_target.h"

#include <algorithm>
#include <cstdio>

#include "core/base/memory/own.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/style/names/css_names.h"
#include "core/style/parser/style_source_buffer.h"
#include "core/url/model/url_authority.h"
#include "core/url/resource/url_handle.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// The tag decides how Free treats an object: only a kDeclarationList is reference counted, and
// only a kRule lets go of its list.
enum ObjectKind { kRule, kSelector, kCompound, kMediaList, kMediaQuery, kDeclarationList, kDeclaration };

TraceText Number(int64_t n) {
  char text[24];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(n));
  return TraceText(text);
}

TraceText Float(float f) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(f));
  return TraceText(text);
}

// Printable ASCII as it is, every other unit as \uXXXX.
TraceText Quote(const uni_char* text, int32_t length = -1) {
  // A negative length means the text ends at its first zero unit; null gives an empty pair of
  // quotes. Line breaks and quotes are escaped, so a quoted text stays on one line, which
  // FindNamespacePrefix relies on.
  TraceText out = "\"";
  if (text) {
    for (int32_t i = 0; length < 0 ? text[i] != 0 : i < length; ++i) {
      const uni_char c = text[i];
      if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
        out += static_cast<char>(c);
      } else {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
        out += escape;
      }
    }
  }
  return out + "\"";
}

const char* RuleName(int32_t type) {
  switch (type) {
    case CSS_RULE_STYLE: return "style";
    case CSS_RULE_CHARSET: return "charset";
    case CSS_RULE_IMPORT: return "import";
    case CSS_RULE_MEDIA: return "media";
    case CSS_RULE_FONT_FACE: return "font-face";
    case CSS_RULE_PAGE: return "page";
    default: return "unknown";
  }
}

const char* TermName(uint32_t type) {
  switch (type) {
    case CSS_VALUE_NUMBER: return "number";
    case CSS_VALUE_PERCENTAGE: return "percentage";
    case CSS_VALUE_TIME: return "time";
    case CSS_VALUE_EMS: return "em";
    case CSS_VALUE_EXS: return "ex";
    case CSS_VALUE_PX: return "px";
    case CSS_VALUE_CM: return "cm";
    case CSS_VALUE_MM: return "mm";
    case CSS_VALUE_IN: return "in";
    case CSS_VALUE_PT: return "pt";
    case CSS_VALUE_PC: return "pc";
    case CSS_VALUE_FREQ: return "freq";
    case CSS_VALUE_ANGLE: return "angle";
    case CSS_VALUE_DIMENSION: return "dimension";
    case CSS_VALUE_DPI: return "dpi";
    case CSS_VALUE_IDENT: return "ident";
    case CSS_VALUE_STRING: return "string";
    case CSS_VALUE_HASH: return "hash";
    case CSS_VALUE_RGB: return "rgb";
    case CSS_VALUE_URI: return "uri";
    case CSS_VALUE_ATTR: return "attr";
    case CSS_VALUE_COUNTER: return "counter";
    case CSS_VALUE_COUNTERS: return "counters";
    case CSS_VALUE_RECT: return "rect";
    case CSS_VALUE_SKIN: return "skin";
    case CSS_VALUE_LANGUAGE_STRING: return "language-string";
    case CSS_VALUE_UNUSABLE: return "unusable";
    default: return nullptr;
  }
}

TraceText DescribeTerm(const CssValueTerm& term, const StyleSourceBuffer& source) {
  const char* name = TermName(term.type);
  // A type that TermName has no name for is written as the character with that code: an unnamed
  // type 47 gives a slash.
  if (!name) return TraceText(1, static_cast<char>(term.type));
  TraceText out = name;
  // Here start holds a packed colour, not a source position. The low byte is printed first, so
  // 0x0000FF gives " 255,0,0".
  if (term.type == CSS_VALUE_RGB) {
    char colour[16];
    const auto rgb = static_cast<unsigned>(term.start);
    std::snprintf(colour, sizeof colour, " %u,%u,%u", rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
    return out + colour;
  }
  if (term.type == CSS_VALUE_LANGUAGE_STRING) return out + " " + Number(term.integer);
  if (term.type == CSS_VALUE_RECT || term.type == CSS_VALUE_UNUSABLE) return out;
  if (term.type & CSS_VALUE_NUMBER_BIT && term.type < CSS_VALUE_IDENT) out += " " + Float(term.number);
  // A numeric term with a source range shows both its value and its text. A text of 4096 units or
  // more is left out whole, which bounds the copy to the stack buffer.
  if (term.length >= 0 && term.length < 4096) {
    uni_char text[4097];
    const int32_t n = source.CopyText(text, term.start, term.length, false);
    out += " " + Quote(text, n);
  }
  return out;
}

}  // namespace

// One type stands for every kind, so fields change meaning with kind: a media query keeps its word
// in type and its number of expressions in namespace_index. items are owned. A rule owns a media
// list outright but holds only one reference to a declaration list. parent is a way back and owns
// nothing.
struct StyleTargetObject {
  int32_t id = 0;
  int32_t kind = 0;
  int32_t type = 0;  // rule type, element type, query word, property
  int32_t namespace_index = 0;
  int32_t refs = 1;
  bool important = false;
  bool has_condition = false;
  int32_t last_kind = 0;
  int32_t last_code = 0;
  TraceText text;
  StyleHandle list = nullptr;    // declarations of a rule, media of a rule
  StyleHandle parent = nullptr;  // a rule's media rule
  PtrVector<StyleTargetObject> items;  // selectors, compounds, queries, declarations, rules
};

RecordingParseTarget::~RecordingParseTarget() {
  for (StyleHandle rule : rules_) Free(rule);
  rules_.Clear();
}

void RecordingParseTarget::Line(const TraceText& text) noexcept {
  trace_ += text;
  trace_ += '\n';
}

// The id is drawn only once the allocation has worked, so a failed creation leaves no gap in the
// numbers. The caller must attach the object or free it.
StyleHandle RecordingParseTarget::Make(int32_t kind) noexcept {
  Own<StyleTargetObject> object = MakeOwn<StyleTargetObject>();
  if (!object) return nullptr;
  object->id = next_id_++;
  object->kind = kind;
  ++live_;
  return object.release();
}

void RecordingParseTarget::Free(StyleHandle object) noexcept {
  if (!object) return;
  // A list made (1) and retained by two rules (3) outlives the creator's release and the first
  // rule; freeing the second rule brings the count to 0 and destroys it.
  if (object->kind == kDeclarationList && --object->refs > 0) return;
  for (StyleHandle item : object->items) Free(item);
  object->items.Clear();
  if (object->kind == kRule) Free(object->list);
  --live_;
  delete object;  // made by Make, owned by this target alone
}

// Shared declaration lists count once.
int32_t RecordingParseTarget::CountFrom(StyleHandle object, SeenObjects* seen) noexcept {
  if (!object || std::find(seen->begin(), seen->end(), object) != seen->end()) return 0;
  seen->push_back(object);
  int32_t count = 1;
  for (StyleHandle item : object->items) count += CountFrom(item, seen);
  return count + CountFrom(object->list, seen);
}

// One seen list serves all rules, so a declaration list shared by two rules adds 1, not 2. Objects
// not yet attached to a sheet rule are counted in live_ but not here.
int32_t RecordingParseTarget::ReachableObjects() const noexcept {
  SeenObjects seen;
  int32_t count = 0;
  for (StyleHandle rule : rules_) count += CountFrom(rule, &seen);
  return count;
}

Status RecordingParseTarget::GetHref(UniString* out) const noexcept {
  // Without an href the output is left as it was and the call still succeeds.
  return href_ ? out->SetFrom8(href_) : STATUS_OK;
}

// Rules.

static TraceText Id(StyleHandle object) { return object ? "#" + Number(object->id) : TraceText("none"); }

// The rule takes a reference of its own, so the caller must still release the one it holds,
// whether or not the call succeeds.
Status RecordingParseTarget::CreateStyleRule(StyleHandle declarations, StyleHandle* rule) noexcept {
  StyleHandle made = Make(kRule);
  if (!made) return STATUS_NO_MEMORY;
  made->type = CSS_RULE_STYLE;
  made->list = declarations;
  RetainDeclarationList(declarations);
  *rule = made;
  Line("style rule " + Id(made) + " declarations " + Id(declarations));
  return STATUS_OK;
}

// Takes over name and frees it on failure too; the rule keeps a quoted copy. The caller's
// reference to declarations stays the caller's.
Status RecordingParseTarget::CreatePageRule(uni_char* name, StyleHandle declarations, StyleHandle* rule) noexcept {
  StyleHandle made = Make(kRule);
  if (!made) {
    CoreFree(name);
    return STATUS_NO_MEMORY;
  }
  made->type = CSS_RULE_PAGE;
  if (name) made->text = Quote(name);
  CoreFree(name);
  made->list = declarations;
  RetainDeclarationList(declarations);
  *rule = made;
  Line("page rule " + Id(made) + (made->text.empty() ? "" : " " + made->text) + " declarations " + Id(declarations));
  return STATUS_OK;
}

// Takes over the selector in either outcome: on failure it is freed here, so the caller must not
// delete it again.
Status RecordingParseTarget::AddSelectorToRule(StyleHandle rule, StyleHandle selector) noexcept {
  if (!rule->items.Add(selector).IsOk()) {
    Free(selector);
    return STATUS_NO_MEMORY;
  }
  Line("rule " + Id(rule) + " selector " + Id(selector));
  return STATUS_OK;
}

// Unlike a declaration list, the media list is handed over: the rule frees it later, or this
// method does when no rule could be made.
Status RecordingParseTarget::CreateMediaRule(StyleHandle media_list, StyleHandle* rule) noexcept {
  StyleHandle made = Make(kRule);
  if (!made) {
    Free(media_list);
    return STATUS_NO_MEMORY;
  }
  made->type = CSS_RULE_MEDIA;
  made->list = media_list;
  *rule = made;
  Line("media rule " + Id(made) + " media " + Id(media_list));
  return STATUS_OK;
}

Status RecordingParseTarget::CreateCharsetRule(const uni_char* text, StyleHandle* rule) noexcept {
  StyleHandle made = Make(kRule);
  if (!made) return STATUS_NO_MEMORY;
  made->type = CSS_RULE_CHARSET;
  made->text = Quote(text);
  *rule = made;
  Line("charset rule " + Id(made) + " " + made->text);
  return STATUS_OK;
}

Status RecordingParseTarget::CreateFontFaceRule(StyleHandle declarations, StyleHandle* rule) noexcept {
  StyleHandle made = Make(kRule);
  if (!made) return STATUS_NO_MEMORY;
  made->type = CSS_RULE_FONT_FACE;
  made->list = declarations;
  RetainDeclarationList(declarations);
  *rule = made;
  Line("font-face rule " + Id(made) + " declarations " + Id(declarations));
  return STATUS_OK;
}

Status RecordingParseTarget::CreateImportRule(MarkupDocState*, const UrlHandle& url, StyleHandle media_list,
                                              StyleHandle* rule) noexcept {
  UniString name;
  // An empty URL is recorded as an empty pair of quotes. Any error from BuildUniName is reported
  // as lack of memory, and the media list, being handed over, is freed on this path as well.
  if (!url.IsEmpty() && !url.BuildUniName(URL_FORM_NO_CREDENTIALS, false, &name).IsOk()) {
    Free(media_list);
    return STATUS_NO_MEMORY;
  }
  StyleHandle made = Make(kRule);
  if (!made) {
    Free(media_list);
    return STATUS_NO_MEMORY;
  }
  made->type = CSS_RULE_IMPORT;
  made->list = media_list;
  made->text = Quote(name.CStr());
  *rule = made;
  Line("import rule " + Id(made) + " " + made->text + " media " + Id(media_list));
  return STATUS_OK;
}

// The line is written before Free because Id reads the object. Nothing is unlinked, so this is for
// a rule that no list holds; RemoveRule is for the others.
void RecordingParseTarget::DeleteRule(StyleHandle rule) noexcept {
  Line("delete rule " + Id(rule));
  Free(rule);
}

int32_t RecordingParseTarget::RuleType(StyleHandle rule) const noexcept { return rule->type; }

Status RecordingParseTarget::AppendRule(StyleHandle media_rule, StyleHandle rule) noexcept {
  PtrVector<StyleTargetObject>& into = media_rule ? media_rule->items : rules_;
  // On failure the rule stays with the caller, unlike a selector in AddSelectorToRule.
  RETURN_IF_ERROR(into.Add(rule));
  rule->parent = media_rule;
  Line("append " + Id(rule) + " to " + (media_rule ? Id(media_rule) : TraceText("sheet")));
  return STATUS_OK;
}

Status RecordingParseTarget::InsertRule(StyleHandle media_rule, StyleHandle rule, StyleHandle before) noexcept {
  PtrVector<StyleTargetObject>& into = media_rule ? media_rule->items : rules_;
  const int32_t at = into.Find(before);
  // A before that is not in the list puts the rule at the end: with three rules the index is 3,
  // whereas a before found at 1 gives 1.
  RETURN_IF_ERROR(into.Insert(at < 0 ? into.GetCount() : at, rule));
  rule->parent = media_rule;
  Line("insert " + Id(rule) + " before " + Id(before) + " in " + (media_rule ? Id(media_rule) : TraceText("sheet")));
  return STATUS_OK;
}

void RecordingParseTarget::RemoveRule(StyleHandle rule) noexcept {
  // parent, set by AppendRule and InsertRule, tells which list holds the rule. The rule has to
  // leave that list before Free, or the list would keep a dangling pointer.
  PtrVector<StyleTargetObject>& from = rule->parent ? rule->parent->items : rules_;
  from.RemoveByItem(rule).Ignore();
  Line("remove rule " + Id(rule));
  Free(rule);
}

bool RecordingParseTarget::IsLastRule(StyleHandle rule) const noexcept {
  // Only the sheet's own list is consulted, so a rule inside a media rule is never the last one.
  return rules_.GetCount() > 0 && rules_.Get(rules_.GetCount() - 1) == rule;
}

void RecordingParseTarget::UnindexRule(StyleHandle rule) noexcept {
  // Drops the selectors but keeps the rule and its declarations. It expects a rule whose items are
  // selectors; a media rule keeps its child rules there.
  for (StyleHandle selector : rule->items) Free(selector);
  rule->items.Clear();
  Line("unindex " + Id(rule));
}

void RecordingParseTarget::NotePseudoElements(StyleHandle selector, StyleHandle rule) noexcept {
  Line("pseudo-elements " + Id(selector) + " of " + Id(rule));
}

Status RecordingParseTarget::IndexRule(StyleHandle rule, uni_char* page_name) noexcept {
  // page_name is taken over: its quoted form replaces the rule's text before the memory is freed.
  // Null leaves the text alone.
  if (page_name) rule->text = Quote(page_name);
  CoreFree(page_name);
  Line("index " + Id(rule) + (page_name ? " " + rule->text : TraceText()));
  return STATUS_OK;
}

// Namespaces: each prefix gets the next index from 1.

Status RecordingParseTarget::AddNamespace(const uni_char* prefix, const uni_char* uri) noexcept {
  // A namespace's index is the position of its line in namespaces_, so the lines and the count
  // have to grow together.
  namespaces_ += Quote(prefix) + "\n";
  ++namespace_count_;
  Line("namespace " + Quote(prefix) + " " + Quote(uri) + " index " + Number(namespace_count_));
  return STATUS_OK;
}

Status RecordingParseTarget::SetDefaultNamespace(const uni_char* uri) noexcept {
  default_namespace_ = ++namespace_count_;
  // An empty line holds the default namespace's place. Quote gives at least two characters, so no
  // prefix matches it. With a default first and svg second, the search for svg passes index 1 and
  // answers 2.
  namespaces_ += "\n";
  Line("default namespace " + Quote(uri) + " index " + Number(default_namespace_));
  return STATUS_OK;
}

int32_t RecordingParseTarget::FindNamespacePrefix(const uni_char* prefix) const noexcept {
  const TraceText wanted = Quote(prefix);
  int32_t index = 1;
  size_t from = 0;
  while (from < namespaces_.size()) {
    const size_t end = namespaces_.find('\n', from);
    if (namespaces_.compare(from, end - from, wanted) == 0) return index;
    from = end + 1;
    ++index;
  }
  return -1;
}

uint32_t RecordingParseTarget::NamespaceType(int32_t) const noexcept { return XML_NS_TYPE_HTML + 1; }

// Selectors.

Status RecordingParseTarget::CreateCompound(int32_t element_type, int32_t namespace_index, const uni_char* name,
                                            StyleHandle* compound) noexcept {
  StyleHandle made = Make(kCompound);
  if (!made) return STATUS_NO_MEMORY;
  made->type = element_type;
  made->namespace_index = namespace_index;
  if (name) made->text = Quote(name);
  *compound = made;
  Line("compound " + Id(made) + " type " + Number(element_type) + " ns " + Number(namespace_index) +
       (name ? " " + made->text : TraceText()));
  return STATUS_OK;
}

void RecordingParseTarget::DeleteCompound(StyleHandle compound) noexcept {
  Line("delete compound " + Id(compound));
  Free(compound);
}

Status RecordingParseTarget::AddCondition(StyleHandle compound, const StyleConditionSpec& condition) noexcept {
  // A condition is a line of the compound's text; the sweep fails it as a
  // real one would.
  Own<int32_t> cell = MakeOwn<int32_t>(0);
  // The allocation comes before any change, so a failure leaves the compound's last condition as
  // it was.
  if (!cell) return STATUS_NO_MEMORY;
  compound->has_condition = true;
  compound->last_kind = condition.kind;
  compound->last_code = condition.code;
  Line("condition " + Id(compound) + " kind " + Number(condition.kind) + " code " + Number(condition.code) +
       " ns " + Number(condition.namespace_index) + (condition.text ? " " + Quote(condition.text) : TraceText()) +
       (condition.value ? " = " + Quote(condition.value) : TraceText()));
  return STATUS_OK;
}

bool RecordingParseTarget::LastCondition(StyleHandle compound, int32_t* kind, int32_t* code) const noexcept {
  // Only the newest condition is remembered; earlier ones remain in the trace alone. Without a
  // condition neither output is written.
  if (!compound->has_condition) return false;
  *kind = compound->last_kind;
  *code = compound->last_code;
  return true;
}

void RecordingParseTarget::NegateLastCondition(StyleHandle compound) noexcept {
  // The condition's own trace line is already written, so the negation shows as a further line and
  // in the kind that LastCondition returns.
  compound->last_kind |= CSS_CONDITION_NEGATED;
  Line("negate last condition of " + Id(compound));
}

Status RecordingParseTarget::CreateSelector(StyleHandle* selector) noexcept {
  StyleHandle made = Make(kSelector);
  if (!made) return STATUS_NO_MEMORY;
  *selector = made;
  Line("selector " + Id(made));
  return STATUS_OK;
}

void RecordingParseTarget::DeleteSelector(StyleHandle selector) noexcept {
  Line("delete selector " + Id(selector));
  Free(selector);
}

Status RecordingParseTarget::AddCompound(StyleHandle selector, StyleHandle compound, int32_t combinator) noexcept {
  // The compound is taken over, failed or not. The combinator goes into the trace and is not
  // stored.
  if (!selector->items.Add(compound).IsOk()) {
    Free(compound);
    return STATUS_NO_MEMORY;
  }
  Line("selector " + Id(selector) + " compound " + Id(compound) + " combinator " + Number(combinator));
  return STATUS_OK;
}

void RecordingParseTarget::ComputeSpecificity(StyleHandle selector) noexcept {
  Line("specificity " + Id(selector));
}

// Media.

Status RecordingParseTarget::CreateMediaList(StyleHandle* list) noexcept {
  StyleHandle made = Make(kMediaList);
  if (!made) return STATUS_NO_MEMORY;
  *list = made;
  Line("media list " + Id(made));
  return STATUS_OK;
}

void RecordingParseTarget::DeleteMediaList(StyleHandle list) noexcept {
  Line("delete media list " + Id(list));
  Free(list);
}

Status RecordingParseTarget::CreateMediaQuery(int32_t word, StyleHandle* query) noexcept {
  StyleHandle made = Make(kMediaQuery);
  if (!made) return STATUS_NO_MEMORY;
  // The low 12 bits are the media type that GetMediaTypes reads. The bits above are flags;
  // DescribeRule writes 0x1000 as "not".
  made->type = word;
  *query = made;
  Line("media query " + Id(made) + " word " + Number(word));
  return STATUS_OK;
}

void RecordingParseTarget::DeleteMediaQuery(StyleHandle query) noexcept {
  Line("delete media query " + Id(query));
  Free(query);
}

Status RecordingParseTarget::AppendMediaQuery(StyleHandle list, StyleHandle query) noexcept {
  if (!list->items.Add(query).IsOk()) {
    Free(query);
    return STATUS_NO_MEMORY;
  }
  Line("media list " + Id(list) + " query " + Id(query));
  return STATUS_OK;
}

Status RecordingParseTarget::AddMediaExpression(StyleHandle query, const CssMediaExpression& e) noexcept {
  // The expression is kept only as a count and a trace line; this allocation gives the call a way
  // to run out of memory.
  Own<int32_t> cell = MakeOwn<int32_t>(0);
  if (!cell) return STATUS_NO_MEMORY;
  TraceText value;
  // A feature of type 0 has no value and adds nothing; a ratio of 16 to 9 adds " ratio 16/9".
  if (e.type == CSS_VALUE_IDENT) value = " keyword " + Number(e.keyword);
  else if (e.type == CSS_VALUE_RATIO) value = " ratio " + Number(e.numerator) + "/" + Number(e.denominator);
  else if (e.type != 0) value = " type " + Number(e.type) + " " + Float(e.number);
  ++query->namespace_index;  // the expressions the query holds
  Line("media query " + Id(query) + " feature " + Number(e.feature) + value);
  return STATUS_OK;
}

void RecordingParseTarget::MarkMediaQueryInvalid(StyleHandle query) noexcept {
  // The flag lies above the type bits, so a query of type 3 becomes 0x2003 and still reads as type
  // 3 in GetMediaTypes.
  query->type |= 0x2000;
  ++query->namespace_index;  // an expression all the same
  Line("media query " + Id(query) + " invalid");
}

int32_t RecordingParseTarget::GetMediaTypes(StyleHandle list) const noexcept {
  int32_t types = 0;
  for (StyleHandle query : list->items) {
    const int32_t type = query->type & 0xFFF;
    // Type n sets bit n - 1, so queries of types 1 and 3 give 5. Type 0 and types from 31 up set
    // no bit, which keeps the result positive.
    if (type > 0 && type < 31) types |= 1 << (type - 1);
  }
  return types;
}

// Declarations.

Status RecordingParseTarget::NewDeclarationList(StyleHandle* list) noexcept {
  // The first reference is the caller's, to be given back through ReleaseDeclarationList.
  StyleHandle made = Make(kDeclarationList);
  if (!made) return STATUS_NO_MEMORY;
  *list = made;
  Line("declarations " + Id(made));
  return STATUS_OK;
}

void RecordingParseTarget::RetainDeclarationList(StyleHandle list) noexcept {
  if (list) ++list->refs;
}

void RecordingParseTarget::ReleaseDeclarationList(StyleHandle list) noexcept { Free(list); }

StyleHandle RecordingParseTarget::LastDeclaration(StyleHandle list) const noexcept {
  return list ? list->items.Get(list->items.GetCount() - 1) : nullptr;
}

void RecordingParseTarget::UndoDeclarations(StyleHandle list, StyleHandle point) noexcept {
  // Keeps everything up to and including point: with five declarations and point at index 2, keep
  // is 3 and the fifth goes first, then the fourth. If Find answers -1, keep is 0 and the list is
  // emptied.
  const int32_t keep = list->items.Find(point) + 1;
  while (list->items.GetCount() > keep) {
    StyleHandle last = static_cast<StyleHandle>(list->items.Remove(list->items.GetCount() - 1));
    Line("undo " + Id(last));
    Free(last);
  }
}

// Only traced: the declarations stay in the list, so the Describe methods still show them.
void RecordingParseTarget::RemoveOverridden(StyleHandle list) noexcept { Line("overridden " + Id(list)); }

int32_t RecordingParseTarget::ParseDeclarationValue(StyleHandle list, int32_t property, bool important,
                                                    const CssValueTerm* terms, int32_t count,
                                                    const StyleSourceBuffer& source) noexcept {
  // Returns 0 when the declaration was added, 1 when it was refused for having no terms, and 2
  // when memory ran out, which leaves no line in the trace.
  TraceText line = "declaration " + Id(list) + " " + CssGetPropertyName(property) + (important ? " !important" : "");
  for (int32_t i = 0; i < count; ++i) line += (i ? ", " : ": ") + DescribeTerm(terms[i], source);
  if (count == 0) {
    Line(line + " refused");
    return 1;
  }
  StyleHandle made = Make(kDeclaration);
  if (!made) return 2;
  // Only the property and its importance are kept; the terms live in the trace. A repeated
  // property adds another declaration and replaces none.
  made->type = property;
  made->important = important;
  if (!list->items.Add(made).IsOk()) {
    Free(made);
    return 2;
  }
  Line(line + " " + Id(made));
  return 0;
}

TraceText RecordingParseTarget::DescribeDeclarations(StyleHandle list) const {
  TraceText out;
  if (!list) return out;
  for (StyleHandle d : list->items) out += TraceText(CssGetPropertyName(d->type)) + (d->important ? " !important\n" : "\n");
  return out;
}

TraceText RecordingParseTarget::DescribeRules() const {
  TraceText out;
  for (StyleHandle rule : rules_) {
    out += TraceText(RuleName(rule->type)) + " " + Id(rule);
    // Media children are listed by id, one level deep. The kind check below keeps an import rule's
    // media list from being counted as declarations.
    if (rule->type == CSS_RULE_MEDIA) {
      for (StyleHandle child : rule->items) out += " " + Id(child);
    } else if (rule->list && rule->list->kind == kDeclarationList) {
      out += " " + Number(rule->list->items.GetCount()) + " declarations";
    }
    out += "\n";
  }
  return out;
}

namespace {

TraceText PropertyNames(StyleHandle list) {
  TraceText out;
  if (!list) return out;
  for (StyleHandle d : list->items) out += " " + TraceText(CssGetPropertyName(d->type));
  return out;
}

// Writes no ids, values or selectors, so sheets whose objects were numbered differently can still
// give the same text.
void DescribeRule(StyleHandle rule, const TraceText& indent, TraceText* out) {
  *out += indent + RuleName(rule->type);
  if (rule->type == CSS_RULE_MEDIA) {
    *out += " ";
    bool first = true;
    if (rule->list) {
      // A query with flag 0x1000, type 3 and two expressions is written "not 3:2". An expression
      // marked invalid is in the count, but its flag is not shown.
      for (StyleHandle query : rule->list->items) {
        if (!first) *out += ",";
        first = false;
        *out += TraceText(query->type & 0x1000 ? "not " : "") + Number(query->type & 0xFFF) + ":" +
                Number(query->namespace_index);
      }
    }
    *out += "\n";
    for (StyleHandle child : rule->items) DescribeRule(child, indent + "  ", out);
    return;
  }
  // PropertyNames puts a space before each name. The first is cut because the separator is already
  // written; a missing or empty list has none to cut. Charset and import rules show their name
  // alone.
  if (rule->type == CSS_RULE_STYLE || rule->type == CSS_RULE_PAGE || rule->type == CSS_RULE_FONT_FACE) {
    *out += " " + PropertyNames(rule->list).substr(rule->list && rule->list->items.GetCount() ? 1 : 0);
  }
  *out += "\n";
}

}  // namespace

TraceText RecordingParseTarget::DescribeForComparison() const {
  TraceText out;
  for (StyleHandle rule : rules_) DescribeRule(rule, "", &out);
  return out;
}
