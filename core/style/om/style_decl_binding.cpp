/*
 * Reads and changes style declarations on behalf of scripts. The mode given at creation decides
 * the path. In the declarations mode a call fetches the live StyleDeclList through List, works on
 * it and reports property changes through NotifyChanged. In the computed and current modes
 * FindDeclaration asks the host for a fresh declaration, which the reader deletes, and property
 * writes are refused. WriteShorthand assembles shorthands from their longhands. Serialising can
 * raise, so it runs inside RecoveryFrame::Run, which hands a raise back as a Status.
 */
#include "core/style/om/style_decl_binding.h"

#include <cmath>
#include <new>

#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/style/declarations/style_decl.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/names/css_names.h"
#include "core/style/om/css_shorthands.h"
#include "core/style/om/style_object_host.h"
#include "core/style/om/style_sheet_bindings.h"
#include "core/style/sheets/style_sheet.h"
#include "core/style/values/css_serialize.h"
#include "core/style/values/style_declaration_target.h"
#include "core/url/resource/url_handle.h"

namespace {

// Measures zero-terminated text. Null gives an empty view, so a missing string and an empty one
// look alike to the look-ups and parsers.
std::u16string_view Text(const uni_char* text) noexcept {
  if (!text) return {};
  size_t n = 0;
  while (text[n]) ++n;
  return {reinterpret_cast<const char16_t*>(text), n};
}

// Ignores ASCII case but needs the whole word and nothing else: "IMPORTANT" passes, "!important"
// does not. Shorter text fails at its own terminator, which differs from the expected letter, so
// nothing behind it is read.
bool IsImportantText(const uni_char* priority) noexcept {
  static constexpr char kImportant[] = "important";
  if (!priority) return false;
  int32_t i = 0;
  for (; kImportant[i]; ++i) {
    uni_char c = priority[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<uni_char>(c + ('a' - 'A'));
    if (c != static_cast<uni_char>(kImportant[i])) return false;
  }
  return priority[i] == 0;
}

int32_t PropertyId(const char16_t* name) noexcept { return CssLookupPropertyName(name); }

// Declarations a computed-style read made: deleted when the read ends.
class LookedUp {
 public:
  // owned is true in the read-only modes, where FindDeclaration makes each declaration. In the
  // declarations mode they belong to the live list and must not be deleted here. Slots start out
  // null, so the destructor can run with some of them unfilled.
  explicit LookedUp(bool owned) noexcept : owned_(owned) {}
  ~LookedUp() {
    if (!owned_) return;
    for (StyleDecl* decl : decls_) delete decl;
  }
  LookedUp(const LookedUp&) = delete;
  LookedUp& operator=(const LookedUp&) = delete;
  StyleDecl*& operator[](int32_t i) noexcept { return decls_[i]; }

 private:
  bool owned_;
  StyleDecl* decls_[CSS_SHORTHAND_MAX_PARTS] = {};
};

// Shorthand writing: remembers whether anything was written and whether
// an initial value was left out.
struct ShorthandWriter {
  TextBuffer* buffer;
  bool skip_initial;
  bool wrote = false;
  bool skipped = false;
  // A missing longhand does not set skipped, which lets the caller tell "nothing declared" from
  // "only initial values declared". wrote also tells the serialiser whether another value already
  // stands in front of this one.
  void Write(const StyleDecl* decl) {
    if (!decl) return;
    if (skip_initial && CssIsInitialValue(decl)) {
      skipped = true;
      return;
    }
    SerializeDeclarationValue(buffer, decl, wrote);
    wrote = true;
  }
};

// A side without a declaration counts as a difference, so all four must be declared.
bool AllEqual(StyleDecl* const* sides) noexcept {
  for (int32_t i = 0; i < 4; ++i)
    if (!sides[i]) return false;
  for (int32_t i = 1; i < 4; ++i)
    if (!sides[0]->Equals(sides[i])) return false;
  return true;
}

// The ids are looked up once, on the first call. The test for id >= 0 keeps a name that did not
// resolve, which is -1, from matching a code. keyword is written only when the answer is true;
// decl must not be null.
bool IsSystemFont(const StyleDecl* decl, int32_t* keyword) noexcept {
  static const int32_t kSystemFonts[] = {
      CssLookupKeyword(u"caption"),       CssLookupKeyword(u"icon"),
      CssLookupKeyword(u"menu"),          CssLookupKeyword(u"message-box"),
      CssLookupKeyword(u"small-caption"), CssLookupKeyword(u"status-bar")};
  if (decl->GetKind() != STYLE_DECL_KEYWORD) return false;
  for (int32_t id : kSystemFonts) {
    if (id >= 0 && decl->GetCode() == id) {
      *keyword = id;
      return true;
    }
  }
  return false;
}

}  // namespace

// The reference on the rule is given back by the destructor; host and element are plain pointers
// that this object does not own. An unknown pseudo-element name looks up as 0, the same value as
// no pseudo-element at all.
StyleDeclBinding::StyleDeclBinding(StyleObjectHost* host, MarkupNode* element,
                                   ScriptRuleBinding* rule, int32_t mode,
                                   const uni_char* pseudo_element) noexcept
    : host_(host), rule_(rule), element_(element), mode_(mode) {
  if (rule_) rule_->AddRef();
  if (mode_ == MODE_COMPUTED && pseudo_element)
    pseudo_ = CssLookupPseudoClass(Text(pseudo_element));
}

StyleDeclBinding::~StyleDeclBinding() {
  if (rule_) rule_->Release();
}

// Host and element are taken from the rule, so rule must not be null.
Status StyleDeclBinding::CreateForRule(ScriptRuleBinding* rule, StyleDeclBinding** out) noexcept {
  *out = new (std::nothrow)
      StyleDeclBinding(rule->Host(), rule->Element(), rule, MODE_DECLARATIONS, nullptr);
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}

namespace {

// An element's style is made with a null rule, and that is how the other methods tell an inline
// style from a rule's.
Status MakeElementStyle(StyleObjectHost* host, MarkupNode* element, int32_t mode,
                        const uni_char* pseudo_element, StyleDeclBinding** out) noexcept {
  *out = new (std::nothrow) StyleDeclBinding(host, element, nullptr, mode, pseudo_element);
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}

}  // namespace

Status StyleDeclBinding::CreateInlineStyleObject(MarkupNode* element, StyleDeclBinding** out,
                                                 StyleObjectHost* host) noexcept {
  return MakeElementStyle(host, element, MODE_DECLARATIONS, nullptr, out);
}

Status StyleDeclBinding::CreateComputedStyleObject(MarkupNode* element, StyleDeclBinding** out,
                                                   StyleObjectHost* host,
                                                   const uni_char* pseudo_element) noexcept {
  return MakeElementStyle(host, element, MODE_COMPUTED, pseudo_element, out);
}

Status StyleDeclBinding::CreateCurrentStyleObject(MarkupNode* element, StyleDeclBinding** out,
                                                  StyleObjectHost* host) noexcept {
  return MakeElementStyle(host, element, MODE_CURRENT, nullptr, out);
}

Status ElementStyleObjectMaker::Create(MarkupNode* element, int32_t mode,
                                       const uni_char* pseudo_element, StyleObjectHost* host,
                                       StyleDeclBinding** out) {
  // The mode number passes unchanged from the base class's constants to those of StyleDeclBinding,
  // so the two sets must agree.
  static_assert(MODE_DECLARATIONS == StyleDeclBinding::MODE_DECLARATIONS &&
                MODE_COMPUTED == StyleDeclBinding::MODE_COMPUTED &&
                MODE_CURRENT == StyleDeclBinding::MODE_CURRENT);
  *out = nullptr;
  // The range test relies on the three modes being consecutive, 0 to 2.
  if (mode < MODE_DECLARATIONS || mode > MODE_CURRENT) return STATUS_ERROR;
  return MakeElementStyle(host, element, mode, mode == MODE_COMPUTED ? pseudo_element : nullptr,
                          out);
}

// The rule is asked first because a rule's binding can carry an element as well, whose own
// declarations are not meant. The answer can be null, and callers test for it.
StyleDeclList* StyleDeclBinding::List() noexcept {
  if (rule_) return rule_->GetDeclarationList();
  return element_ ? host_->GetStyleDeclarations(element_) : nullptr;
}

StyleDecl* StyleDeclBinding::FindDeclaration(int32_t property) noexcept {
  if (property < 0) return nullptr;
  // The walk goes on after the first match, since an important declaration further down the list
  // still takes precedence over a plain one found earlier. The result belongs to the list and must
  // not be deleted.
  if (!ReadOnly()) {
    StyleDeclList* list = List();
    if (!list) return nullptr;
    StyleDecl* first = nullptr;
    for (StyleDecl* d = list->FirstDecl(); d; d = d->NextDecl()) {
      if (StyleDeclList::ListedPropertyId(d->PropertyId()) != property) continue;
      if (d->IsImportant()) return d;
      if (!first) first = d;
    }
    return first;
  }
  if (!element_ || !host_->InDocument(element_)) return nullptr;
  return host_->GetComputedDecl(element_, property, pseudo_, mode_ == MODE_CURRENT);
}

// Gathers the longhands into decls by their table position, then writes them by kind. Text already
// in the buffer stays: start marks where this value begins, and a value that comes to nothing is
// cut back to that length.
void StyleDeclBinding::WriteShorthand(TextBuffer* buffer, int32_t property) {
  const int32_t* ids;
  int32_t count, kind;
  CssGetShorthandParts(property, &ids, &count, &kind);
  buffer->ReserveOrRaise(32);
  if (!ReadOnly() && !List()) return;
  const int start = buffer->Length();
  LookedUp decls(ReadOnly());
  for (int32_t i = 0; i < count; ++i) decls[i] = FindDeclaration(ids[i]);

  ShorthandWriter writer{buffer, true};
  switch (kind) {
    case CSS_SHORTHAND_LIST:
    case CSS_SHORTHAND_BORDER:
      // The first pass leaves initial values out. If that left nothing at all, the second pass
      // writes them, so that a fully initial shorthand still has a text: list-style with disc,
      // outside and none writes nothing at first, then all three. The loop ends early when
      // something was written or nothing was skipped.
      for (int32_t pass = 0; pass < 2; ++pass) {
        writer.wrote = writer.skipped = false;
        if (kind == CSS_SHORTHAND_LIST) {
          for (int32_t i = 0; i < count; ++i) writer.Write(decls[i]);
        } else {
          // Widths, styles, colours: the table holds colour, style, width
          // for each side.
          for (int32_t group = 2; group >= 0; --group) {
            // Group 2 picks positions 2, 5, 8 and 11, the four widths; group 1 picks the styles
            // and group 0 the colours. The border shorthand can state only one value for all four
            // sides, so a group whose sides differ is left out.
            StyleDecl* sides[4] = {decls[group], decls[3 + group], decls[6 + group],
                                   decls[9 + group]};
            if (AllEqual(sides)) writer.Write(sides[0]);
          }
        }
        if (writer.wrote || !writer.skipped) break;
        writer.skip_initial = false;
      }
      break;
    case CSS_SHORTHAND_FONT: {
      // Keeps the first system font keyword met among the longhands; -1 means none so far.
      int32_t system_font = -1;
      int32_t last_written = -1;
      for (int32_t i = 0; i < count; ++i) {
        const StyleDecl* decl = decls[i];
        if (!decl) continue;
        int32_t keyword;
        if (IsSystemFont(decl, &keyword)) {
          if (system_font < 0) system_font = keyword;
          continue;
        }
        // line-height right after font-size is written as size/height.
        if (i == 4 && system_font < 0 && last_written == 3) {
          // In the font row, 3 is font-size and 4 is line-height. A size of 12px and a height of
          // 1.5 give 12px/1.5; the false keeps the serialiser from putting a separator after the
          // slash.
          buffer->AppendCharOrRaise('/');
          SerializeDeclarationValue(buffer, decl, false);
        } else {
          SerializeDeclarationValue(buffer, decl, writer.wrote);
        }
        writer.wrote = true;
        last_written = i;
      }
      // A system font stands for the whole shorthand and cannot be mixed with other values. If
      // every declared longhand holds caption, the text is caption. If one of them held an
      // ordinary value, wrote is set and the text is cut back to nothing.
      if (system_font >= 0) {
        buffer->SetLength(start);
        if (!writer.wrote) buffer->AppendOrRaise(CssGetKeywordName(system_font));
        return;
      }
      break;
    }
    case CSS_SHORTHAND_BOX: {
      StyleDecl* const* sides = &decls[0];
      // The box form cannot leave a gap for a side, so one missing side gives no text.
      if (!sides[0] || !sides[1] || !sides[2] || !sides[3]) break;
      // Finds how many values are enough, as CSS fills in an omitted side from the opposite one.
      // Take top 1px, right 2px, bottom 1px, left 2px: right equals left, top equals bottom, top
      // differs from right, so n is 2 and the text is 1px 2px. Left is tested first because a left
      // that differs from right needs all four values, whatever the others are.
      int32_t n = 1;
      if (!sides[1]->Equals(sides[3]))
        n = 4;
      else if (!sides[0]->Equals(sides[2]))
        n = 3;
      else if (!sides[0]->Equals(sides[1]))
        n = 2;
      for (int32_t i = 0; i < n; ++i) SerializeDeclarationValue(buffer, sides[i], i > 0);
      writer.wrote = true;
      break;
    }
    case CSS_SHORTHAND_OVERFLOW: {
      static const int32_t visible = CssLookupKeyword(u"visible");
      const StyleDecl* x = decls[0];
      const StyleDecl* y = decls[1];
      if (x && y) {
        // Axes that differ have no single value to write: hidden with scroll gives no text, hidden
        // on both gives hidden once.
        if (x->Equals(y)) writer.Write(x);
      } else if (x || y) {
        const StyleDecl* one = x ? x : y;
        if (one->GetCode() == visible) SerializeDeclarationValue(buffer, one, false);
        writer.wrote = true;
      }
      break;
    }
    default:
      break;
  }
  if (!writer.wrote) buffer->SetLength(start);
}

// An unknown property, a host that does not allow scripting and a property without a declaration
// all answer STATUS_OK and leave the buffer alone, so the status does not tell them apart.
Status StyleDeclBinding::GetPropertyValue(TextBuffer* buffer, int32_t property) noexcept {
  if (property < 0 || !host_->IsScriptingAllowed()) return STATUS_OK;
  if (CssIsShorthand(property))
    return RecoveryFrame::Run([&] { WriteShorthand(buffer, property); });
  StyleDecl* decl = FindDeclaration(property);
  if (!decl) return STATUS_OK;
  const Status status = RecoveryFrame::Run([&] { SerializeDeclarationValue(buffer, decl, false); });
  // In the read-only modes the declaration was made for this call. Run has returned by now whether
  // or not the serialiser raised, so the delete covers both outcomes.
  if (ReadOnly()) delete decl;
  return status;
}

Status StyleDeclBinding::GetPropertyValueByName(TextBuffer* buffer,
                                                std::u16string_view name) noexcept {
  return GetPropertyValue(buffer, CssLookupPropertyName(name));
}

Status StyleDeclBinding::GetPropertyPriority(TextBuffer* buffer,
                                             std::u16string_view name) noexcept {
  const int32_t property = CssLookupPropertyName(name);
  StyleDecl* decl = FindDeclaration(property);
  if (!decl) return STATUS_OK;
  // The flag is copied out first, as the declaration may be deleted before it is used.
  const bool important = decl->IsImportant();
  if (ReadOnly()) delete decl;
  return important ? buffer->AppendNarrow("important") : STATUS_OK;
}

// Parses the value into a separate list and merges that into the live one, or takes the property
// out when the value is null or empty. An unknown property answers STATUS_ERROR with the error
// word at none; disallowed scripting or a missing document state is ignored with STATUS_OK.
Status StyleDeclBinding::SetProperty(int32_t property, const uni_char* value,
                                     const uni_char* priority, int32_t* error) noexcept {
  *error = STYLE_OM_ERROR_NONE;
  if (ReadOnly()) {
    *error = STYLE_OM_ERROR_READ_ONLY;
    return STATUS_ERROR;
  }
  if (property < 0) return STATUS_ERROR;
  MarkupDocState* doc_state = host_->DocState();
  if (!host_->IsScriptingAllowed() || !doc_state) return STATUS_OK;
  const bool in_document = element_ && host_->InDocument(element_);
  StyleDeclList* list = List();
  bool changed = false;
  if (value && value[0]) {
    // Only an inline style gets a new list below; a rule without a declaration list stays as it
    // is.
    if (!list && rule_) return STATUS_OK;
    // Parsed before an inline list is made, so a value that does not parse
    // leaves an element without a style attribute as it was.
    Status status = STATUS_OK;
    // The parsed list arrives with a reference that this method has to release on every path,
    // including an error status that still brought a list.
    StyleDeclList* parsed = CssParsePropertyValueList(property, Text(value),
                                                      host_->BaseUrl(element_), doc_state, &status);
    if (status.IsError()) {
      if (parsed) parsed->Release();
      return status;
    }
    if (!parsed) return STATUS_OK;
    if (!parsed->FirstDecl()) {
      parsed->Release();
      return STATUS_OK;
    }
    if (!list) {
      list = StyleDeclList::Create();
      if (!list) {
        parsed->Release();
        return STATUS_NO_MEMORY;
      }
      // This reference is held across the hand-over and dropped whether or not the host stored the
      // list. The Merge below then relies on the host keeping the list it accepted.
      list->AddRef();
      const Status stored = host_->SetStyleDeclarations(element_, list);
      list->Release();
      if (stored.IsError()) {
        parsed->Release();
        return stored;
      }
    }
    changed = list->Merge(parsed, IsImportantText(priority));
    parsed->Release();
  } else {
    if (!list) return STATUS_OK;
    int32_t important = 1;
    StyleDecl* taken = list->TakeProperty(property, &important);
    if (!taken) return STATUS_OK;
    delete taken;
    changed = true;
  }
  // A merge that reports no change ends here, which keeps the source text and spares the document
  // an update.
  if (!changed) return STATUS_OK;
  // The source text describes the declarations as they were before the edit, so an inline style
  // drops it. A rule's binding can have an element too, hence the test of rule_.
  if (!rule_ && element_) host_->DropStyleSourceText(element_);
  if (in_document) return NotifyChanged(property);
  return STATUS_OK;
}

Status StyleDeclBinding::SetPropertyByName(std::u16string_view name, const uni_char* value,
                                           const uni_char* priority, int32_t* error) noexcept {
  return SetProperty(CssLookupPropertyName(name), value, priority, error);
}

// Empty text goes to RemoveProperty because that splits a shorthand into its longhands, whereas
// SetProperty takes out just the id it is given.
Status StyleDeclBinding::SetPropertyText(int32_t property, const uni_char* value,
                                         int32_t* error) noexcept {
  if (value && value[0]) return SetProperty(property, value, nullptr, error);
  return RemoveProperty(nullptr, property, error);
}

// Works on a single id without splitting shorthands. A property that is not declared counts as
// success and causes no notification.
Status StyleDeclBinding::RemoveOne(TextBuffer* buffer, int32_t property, int32_t* error) noexcept {
  StyleDeclList* list = List();
  if (!list) return STATUS_OK;
  int32_t important = 1;
  StyleDecl* taken = list->TakeProperty(property, &important);
  if (!taken) return STATUS_OK;
  // Once taken, the declaration is out of the list and belongs to this method, which deletes it on
  // every way out, after its value has been written.
  if (buffer) {
    const Status written =
        RecoveryFrame::Run([&] { SerializeDeclarationValue(buffer, taken, false); });
    if (written.IsError()) {
      delete taken;
      return written;
    }
  }
  if (!rule_ && element_) host_->DropStyleSourceText(element_);
  Status status = STATUS_OK;
  if (host_->DocState() && host_->IsScriptingAllowed() && element_ && host_->InDocument(element_))
    status = NotifyChanged(property);
  delete taken;
  (void)error;
  return status.IsError() ? status : STATUS_OK;
}

Status StyleDeclBinding::RemoveProperty(TextBuffer* buffer, int32_t property,
                                        int32_t* error) noexcept {
  *error = STYLE_OM_ERROR_NONE;
  if (ReadOnly()) {
    *error = STYLE_OM_ERROR_READ_ONLY;
    return STATUS_ERROR;
  }
  if (property < 0) return STATUS_ERROR;
  if (!CssIsShorthand(property)) return RemoveOne(buffer, property, error);
  const int32_t* ids;
  int32_t count, kind;
  CssGetShorthandParts(property, &ids, &count, &kind);
  // Each longhand is removed and notified by itself, and one that is not declared is passed over.
  // The first failure ends the loop; longhands removed before it stay removed.
  for (int32_t i = 0; i < count; ++i) {
    const Status status = RemoveOne(buffer, ids[i], error);
    if (status.IsError()) return status;
  }
  return STATUS_OK;
}

Status StyleDeclBinding::RemovePropertyByName(TextBuffer* buffer, std::u16string_view name,
                                              int32_t* error) noexcept {
  return RemoveProperty(buffer, CssLookupPropertyName(name), error);
}

int32_t StyleDeclBinding::GetLength() noexcept {
  if (ReadOnly()) return 0;
  StyleDeclList* list = List();
  return list ? list->Count() : 0;
}

Status StyleDeclBinding::GetItem(TextBuffer* buffer, int32_t index) noexcept {
  // A computed style lists nothing, as its length says.
  if (ReadOnly() || index < 0) return STATUS_OK;
  StyleDeclList* list = List();
  if (!list || index >= list->Count()) return STATUS_OK;
  StyleDecl* decl = list->FirstDecl();
  // index is below Count here, which is what lets the walk follow NextDecl without a null test.
  for (int32_t i = 0; i < index; ++i) decl = decl->NextDecl();
  // Room for the longest name, 28 characters, and its terminator.
  uni_char name[CSS_PROPERTY_NAME_LONGEST + 1];
  CssLowerPropertyName(decl->PropertyId(), name);
  return buffer->Append(name);
}

Status StyleDeclBinding::GetCssText(TextBuffer* buffer) noexcept {
  if (ReadOnly()) return STATUS_OK;
  StyleDeclList* list = List();
  if (!list) return STATUS_OK;
  return RecoveryFrame::Run([&] { list->Serialize(buffer); });
}

// Replaces the rule's whole block instead of merging into it. A negative length means
// zero-terminated text, which is then measured; null text is parsed as empty.
Status StyleDeclBinding::SetCssText(const uni_char* text, int32_t length, int32_t* error) noexcept {
  *error = STYLE_OM_ERROR_NONE;
  if (!rule_) return STATUS_OK;
  MarkupDocState* doc_state = host_->DocState();
  if (!host_->IsScriptingAllowed() || !doc_state) return STATUS_OK;
  StyleSheet* sheet = rule_->Sheet();
  const UrlHandle none;
  Status status = STATUS_OK;
  std::u16string_view view =
      text ? std::u16string_view(reinterpret_cast<const char16_t*>(text),
                                 length < 0 ? Text(text).size() : static_cast<size_t>(length))
           : std::u16string_view();
  StyleDeclList* list =
      CssParseStyleAttributeList(view, sheet ? sheet->BaseUrl() : none, doc_state, &status);
  // Only the two parse failures become error words, both under STATUS_ERROR. Any other failure
  // passes through as its own status with the error word at none.
  if (status.IsError()) {
    if (list) list->Release();
    if (status == STATUS_CSS_PARSE_ERROR)
      *error = STYLE_OM_ERROR_SYNTAX;
    else if (status == STATUS_CSS_HIERARCHY)
      *error = STYLE_OM_ERROR_HIERARCHY;
    else
      return status;
    return STATUS_ERROR;
  }
  // Text with no declarations empties the block.
  if (!list) {
    list = StyleDeclList::Create();
    if (!list) return STATUS_NO_MEMORY;
    // The parser's list comes with a reference, a created one does not. Taking one here lets the
    // single Release below serve both.
    list->AddRef();
  }
  status = rule_->ReplaceDeclarations(list);
  list->Release();
  return status;
}

// An answer of 0 can mean a length of zero, no declaration, no document state or scripting that is
// not allowed.
Status StyleDeclBinding::GetPixelValue(double* out, int32_t property) noexcept {
  *out = 0;
  if (!host_->DocState() || !host_->IsScriptingAllowed()) return STATUS_OK;
  StyleDecl* decl = FindDeclaration(property);
  if (!decl) return STATUS_OK;
  static const int32_t left = PropertyId(u"left");
  static const int32_t width = PropertyId(u"width");
  static const int32_t right = PropertyId(u"right");
  // The remaining lengths, top, bottom and height, go to the host as not horizontal.
  const bool horizontal = property == left || property == width || property == right;
  *out = host_->LengthToPixels(element_, decl, horizontal);
  if (ReadOnly()) delete decl;
  return STATUS_OK;
}

// Gives the bare number without its unit: a left of 5em answers 5, where GetPixelValue asks the
// host to convert it.
Status StyleDeclBinding::GetPosValue(double* out, int32_t property) noexcept {
  *out = 0;
  if (!host_->DocState() || !host_->IsScriptingAllowed()) return STATUS_OK;
  StyleDecl* decl = FindDeclaration(property);
  if (!decl) return STATUS_OK;
  *out = decl->GetNumber(0);
  if (ReadOnly()) delete decl;
  return STATUS_OK;
}

// Builds the value as text and sends it through SetProperty, so 7 with the suffix em is parsed
// like a written 7em. The suffix keeps the text from being empty, so a null or empty number does
// not end up in the branch that removes the property.
Status StyleDeclBinding::SetWithSuffix(int32_t property, const uni_char* number, const char* suffix,
                                       int32_t* error) noexcept {
  TextBuffer text;
  Status status = number ? text.Append(number) : STATUS_OK;
  if (status.IsOk()) status = text.AppendNarrow(suffix);
  // SetProperty, which otherwise sets the error word, is not reached on this path.
  if (status.IsError()) {
    *error = STYLE_OM_ERROR_NONE;
    text.Free();
    return status;
  }
  status = SetProperty(property, text.CStr(), nullptr, error);
  text.Free();
  return status;
}

Status StyleDeclBinding::SetPixelValue(int32_t property, const uni_char* number,
                                       int32_t* error) noexcept {
  return SetWithSuffix(property, number, "px", error);
}

// Keeps the unit the property already has, so a script can write back a number it read with
// GetPosValue: left at 5em set to 7 becomes 7em. Without a declaration, or with a unit not listed
// below, the number is taken as pixels.
Status StyleDeclBinding::SetPosValue(int32_t property, const uni_char* number,
                                     int32_t* error) noexcept {
  const char* suffix = "px";
  // In the read-only modes FindDeclaration would make a declaration that had to be deleted. The
  // look-up is left out there, as SetProperty refuses the write anyway.
  if (!ReadOnly()) {
    if (const StyleDecl* decl = FindDeclaration(property)) {
      switch (static_cast<uint32_t>(decl->GetUnit(0))) {
        case CSS_VALUE_PERCENTAGE:
          suffix = "%";
          break;
        case CSS_VALUE_EMS:
          suffix = "em";
          break;
        case CSS_VALUE_EXS:
          suffix = "ex";
          break;
        case CSS_VALUE_CM:
          suffix = "cm";
          break;
        case CSS_VALUE_MM:
          suffix = "mm";
          break;
        case CSS_VALUE_IN:
          suffix = "in";
          break;
        case CSS_VALUE_PT:
          suffix = "pt";
          break;
        case CSS_VALUE_PC:
          suffix = "pc";
          break;
        default:
          break;
      }
    }
  }
  return SetWithSuffix(property, number, suffix, error);
}

// An inline change concerns one element and is applied to that element. A rule can match many, so
// its sheet is marked as modified and the host is asked to reflow for the sheet. A rule without a
// sheet has nothing to update, and the property id plays no part.
Status StyleDeclBinding::NotifyChanged(int32_t) noexcept {
  if (!host_->DocState()) return STATUS_OK;
  if (!rule_) return element_ ? host_->ApplyPseudoClassChanges(element_) : STATUS_OK;
  StyleSheet* sheet = rule_->Sheet();
  if (!sheet) return STATUS_OK;
  host_->SetSheetModified(sheet);
  host_->ReflowRoot(sheet);
  return STATUS_OK;
}
