// The media steps of a style parse target (media lists, queries and their
// feature tests as MediaQueryList objects), shared by every target that
// builds real lists, and MediaParseTarget, the target a media list parses
// itself with: it builds media objects only and refuses every other step.
// Core thread only.
#pragma once

#include <cstdint>

#include "core/style/media/media_query_list.h"
#include "core/style/parser/style_parse_target.h"

namespace media_steps {

// These are plain casts: a handle carries neither ownership nor a record of its type. A handle
// made from a list may go back through List alone, and one made from a query through Query alone.
// The compiler accepts either mix-up, and the object would then be read as the wrong class.
inline StyleHandle Handle(MediaQueryList* list) noexcept {
  return reinterpret_cast<StyleHandle>(list);
}
inline StyleHandle Handle(MediaQuery* query) noexcept {
  return reinterpret_cast<StyleHandle>(query);
}
inline MediaQueryList* List(StyleHandle list) noexcept {
  return reinterpret_cast<MediaQueryList*>(list);
}
inline MediaQuery* Query(StyleHandle query) noexcept {
  return reinterpret_cast<MediaQuery*>(query);
}

// MediaParseTarget has members with these same names, so a call from inside that class must be
// written with media_steps:: in front; the bare name finds the member, which would end up calling
// itself.
[[nodiscard]] Status CreateMediaList(StyleHandle* list) noexcept;
void DeleteMediaList(StyleHandle list) noexcept;
[[nodiscard]] Status CreateMediaQuery(int32_t word, StyleHandle* query) noexcept;
void DeleteMediaQuery(StyleHandle query) noexcept;
[[nodiscard]] Status AppendMediaQuery(StyleHandle list, StyleHandle query) noexcept;
[[nodiscard]] Status AddMediaExpression(StyleHandle query,
                                        const CssMediaExpression& expression) noexcept;
void MarkMediaQueryInvalid(StyleHandle query) noexcept;
int32_t GetMediaTypes(StyleHandle list) noexcept;

}  // namespace media_steps

// MediaQueryList::ParseWith makes one target per parse and then reads the result from it: LastList
// when the start code asked for a whole list, LastQuery and TakeLastQuery when it asked for a
// single query. The parser is given the target's address, so the target has to be declared before
// the parser and is destroyed after it.
class MediaParseTarget : public StyleParseTarget {
 public:
  MediaParseTarget() noexcept = default;
  ~MediaParseTarget() override = default;

  // The last list and query the parse made; the parser still holds them.
  MediaQueryList* LastList() const noexcept { return last_list_; }
  // Null when the parse made no query, which ParseWith reports as a syntax error.
  MediaQuery* LastQuery() const noexcept { return last_query_; }
  // The query leaves the parser: its deletion through the target is
  // skipped from now on.
  MediaQuery* TakeLastQuery() noexcept {
    // last_query_ stays set, so a second call returns the same pointer. The caller becomes the
    // owner and must take the query once, or two owners would delete it.
    taken_ = last_query_;
    return taken_;
  }

  bool HasStyleSheet() const noexcept override { return false; }
  bool IsXmlStyleSheet() const noexcept override { return false; }
  StyleOwnerKind OwnerKind() const noexcept override { return StyleOwnerKind::kOther; }
  // Reports success without touching the string, so the caller keeps whatever it held before.
  Status GetHref(UniString*) const noexcept override { return STATUS_OK; }

  Status CreateStyleRule(StyleHandle, StyleHandle*) noexcept override { return Refused(); }
  Status CreatePageRule(uni_char* name, StyleHandle, StyleHandle*) noexcept override;
  Status AddSelectorToRule(StyleHandle, StyleHandle) noexcept override { return Refused(); }
  Status CreateMediaRule(StyleHandle media_list, StyleHandle*) noexcept override;
  Status CreateCharsetRule(const uni_char*, StyleHandle*) noexcept override { return Refused(); }
  Status CreateFontFaceRule(StyleHandle, StyleHandle*) noexcept override { return Refused(); }
  Status CreateImportRule(MarkupDocState*, const UrlHandle&, StyleHandle media_list,
                          StyleHandle*) noexcept override;
  // The void steps for rules, selectors and declarations have empty bodies, since a target that
  // builds only media objects has none of these to act on.
  void DeleteRule(StyleHandle) noexcept override {}
  int32_t RuleType(StyleHandle) const noexcept override { return CSS_RULE_UNKNOWN; }
  Status AppendRule(StyleHandle, StyleHandle) noexcept override { return Refused(); }
  Status InsertRule(StyleHandle, StyleHandle, StyleHandle) noexcept override { return Refused(); }
  void RemoveRule(StyleHandle) noexcept override {}
  bool IsLastRule(StyleHandle) const noexcept override { return true; }
  void UnindexRule(StyleHandle) noexcept override {}
  void NotePseudoElements(StyleHandle, StyleHandle) noexcept override {}
  Status IndexRule(StyleHandle, uni_char* page_name) noexcept override;

  Status AddNamespace(const uni_char*, const uni_char*) noexcept override { return Refused(); }
  Status SetDefaultNamespace(const uni_char*) noexcept override { return Refused(); }
  // The answer is the same for every prefix, in step with AddNamespace, which stores none.
  int32_t FindNamespacePrefix(const uni_char*) const noexcept override { return -1; }
  int32_t DefaultNamespaceIndex() const noexcept override { return -2; }
  uint32_t NamespaceType(int32_t) const noexcept override { return 0; }

  Status CreateCompound(int32_t, int32_t, const uni_char*, StyleHandle*) noexcept override {
    return Refused();
  }
  void DeleteCompound(StyleHandle) noexcept override {}
  Status AddCondition(StyleHandle, const StyleConditionSpec&) noexcept override {
    return Refused();
  }
  // False leaves both outputs unwritten, so a caller may read them only after a true result.
  bool LastCondition(StyleHandle, int32_t*, int32_t*) const noexcept override { return false; }
  void NegateLastCondition(StyleHandle) noexcept override {}
  Status CreateSelector(StyleHandle*) noexcept override { return Refused(); }
  void DeleteSelector(StyleHandle) noexcept override {}
  Status AddCompound(StyleHandle, StyleHandle, int32_t) noexcept override { return Refused(); }
  void ComputeSpecificity(StyleHandle) noexcept override {}

  Status CreateMediaList(StyleHandle* list) noexcept override;
  void DeleteMediaList(StyleHandle list) noexcept override;
  Status CreateMediaQuery(int32_t word, StyleHandle* query) noexcept override;
  void DeleteMediaQuery(StyleHandle query) noexcept override;
  Status AppendMediaQuery(StyleHandle list, StyleHandle query) noexcept override;
  Status AddMediaExpression(StyleHandle query,
                            const CssMediaExpression& expression) noexcept override;
  void MarkMediaQueryInvalid(StyleHandle query) noexcept override;
  int32_t GetMediaTypes(StyleHandle list) const noexcept override;

  Status NewDeclarationList(StyleHandle*) noexcept override { return Refused(); }
  void RetainDeclarationList(StyleHandle) noexcept override {}
  void ReleaseDeclarationList(StyleHandle) noexcept override {}
  StyleHandle LastDeclaration(StyleHandle) const noexcept override { return nullptr; }
  void UndoDeclarations(StyleHandle, StyleHandle) noexcept override {}
  void RemoveOverridden(StyleHandle) noexcept override {}
  // The result is a number and not a Status, so Refused does not fit here; the constant is
  // returned without looking at any argument.
  int32_t ParseDeclarationValue(StyleHandle, int32_t, bool, const CssValueTerm*, int32_t,
                                const StyleSourceBuffer&) noexcept override {
    return 1;
  }

 private:
  // The media start codes reach none of these steps; should one be
  // reached, the parse fails as a syntax error.
  static Status Refused() noexcept { return STATUS_CSS_PARSE_ERROR; }

  // This pointer and the next only observe: the defaulted destructor frees neither. Null means the
  // parse made no such object; in list mode ParseWith then leaves its list empty.
  MediaQueryList* last_list_ = nullptr;
  MediaQuery* last_query_ = nullptr;
  // Null until TakeLastQuery runs, so a parse that fails before then leaves its queries with the
  // parser.
  MediaQuery* taken_ = nullptr;
};
