// The records behind a script's rule, style sheet and media list objects.
// A rule's record is counted and made once per rule, on demand: the rule
// holds one reference and clears the record's rule when it is deleted, so
// every call on a record whose rule is gone answers as for no rule (type
// 0, no text, nothing changes). A sheet's record names its owner element
// and looks the sheet up on each call. Writing calls answer a Status and
// an error word (STYLE_OM_ERROR codes; -1 with 0 is ignored by the
// script side). For a sheet of another origin the records give its
// resolved href, so the script side can refuse by the origin check. Core
// thread only. Texts with a length of -1 run to their terminator.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/base/strings/uni_string.h"
#include "core/style/sheets/style_rule_binding.h"

class CssRule;
class MarkupNode;
class MediaQueryList;
class StyleDeclList;
class StyleObjectHost;
class StyleSheet;
class TextBuffer;

class ScriptRuleBinding : public StyleRuleBinding {
 public:
  // The rule's record, made on demand with the element (the owner of the
  // rule's sheet); *out holds no reference of its own (take one to keep
  // it). STATUS_NO_MEMORY.
  [[nodiscard]] static Status ForRule(StyleObjectHost* host, MarkupNode* element, StyleSheet* sheet,
                                      CssRule* rule, ScriptRuleBinding** out) noexcept;
  // The record of the @import rule that made a link element: the importing
  // sheet is that of the link's parent. Null when there is no such rule.
  [[nodiscard]] static Status ForImportElement(StyleObjectHost* host, MarkupNode* link,
                                               ScriptRuleBinding** out) noexcept;

  StyleObjectHost* Host() const noexcept { return host_; }
  MarkupNode* Element() const noexcept { return element_; }
  void* ScriptObject() const noexcept { return script_object_; }
  void SetScriptObject(void* object) noexcept { script_object_ = object; }
  // The resolved href of the rule's sheet.
  [[nodiscard]] Status GetSheetHref(UniString* out) noexcept;

  int32_t GetRuleType() const noexcept;
  [[nodiscard]] Status GetCssText(TextBuffer* buffer) noexcept;
  [[nodiscard]] Status SetCssText(const uni_char* text, int32_t length, int32_t* error) noexcept;
  [[nodiscard]] Status GetSelectorText(TextBuffer* buffer) noexcept;
  [[nodiscard]] Status SetSelectorText(const uni_char* text, int32_t length,
                                       int32_t* error) noexcept;
  // Null without a parent media rule.
  [[nodiscard]] Status GetParentRule(ScriptRuleBinding** out) noexcept;
  StyleDeclList* GetDeclarationList() const noexcept;
  // Takes a reference on the list.
  [[nodiscard]] Status ReplaceDeclarations(StyleDeclList* list) noexcept;
  int32_t GetChildCount() const noexcept;
  [[nodiscard]] Status GetChildAt(ScriptRuleBinding** out, int32_t index, int32_t* error) noexcept;
  [[nodiscard]] Status InsertRule(const uni_char* text, int32_t length, int32_t index,
                                  int32_t* error) noexcept;
  [[nodiscard]] Status DeleteRule(int32_t index, int32_t* error) noexcept;
  MediaQueryList* GetMediaList(bool create) noexcept;
  MarkupNode* GetImportElement() const noexcept;
  const uni_char* GetImportHref() noexcept;
  const uni_char* GetEncoding() const noexcept;
  const uni_char* GetNamespacePrefix() const noexcept;
  const uni_char* GetNamespaceUri() const noexcept;
  int32_t GetDeclarationCount() const noexcept;
  [[nodiscard]] Status GetDeclarationItem(int32_t index, uni_char* name, TextBuffer* value,
                                          bool* important) const noexcept;

 private:
  ScriptRuleBinding(StyleObjectHost* host, MarkupNode* element, CssRule* rule,
                    StyleSheet* sheet) noexcept
      : StyleRuleBinding(rule, sheet), host_(host), element_(element) {}
  ~ScriptRuleBinding() override = default;
  // The sheet changed: its modified flag, and a reflow with the sheet or
  // without one.
  void SheetChanged(bool with_sheet) noexcept;

  StyleObjectHost* host_;
  MarkupNode* element_;
  void* script_object_ = nullptr;
};

class StyleSheetBinding {
 public:
  StyleSheetBinding(StyleObjectHost* host, MarkupNode* owner) noexcept
      : host_(host), owner_(owner) {}

  MarkupNode* Owner() const noexcept { return owner_; }
  StyleSheet* Sheet() const noexcept;
  [[nodiscard]] Status GetHref(UniString* out) noexcept;
  int32_t GetRuleCount() const noexcept;
  [[nodiscard]] Status GetRuleAt(ScriptRuleBinding** out, int32_t index, int32_t* error) noexcept;
  // Makes the owner's sheet when it has none.
  [[nodiscard]] Status InsertRule(const uni_char* text, int32_t length, int32_t index,
                                  int32_t* error) noexcept;
  [[nodiscard]] Status DeleteRule(int32_t index, int32_t* error) noexcept;

 private:
  StyleObjectHost* host_;
  MarkupNode* owner_;
};

class MediaListBinding {
 public:
  MediaListBinding(StyleObjectHost* host, MarkupNode* element) noexcept
      : host_(host), element_(element) {}
  // Holds a reference on the rule's record.
  MediaListBinding(StyleObjectHost* host, ScriptRuleBinding* rule) noexcept;
  ~MediaListBinding();
  MediaListBinding(const MediaListBinding&) = delete;
  MediaListBinding& operator=(const MediaListBinding&) = delete;

  StyleSheet* GetSheet() const noexcept;
  [[nodiscard]] Status GetHref(UniString* out) noexcept;
  MediaQueryList* GetList(bool create) noexcept;
  int32_t GetLength() noexcept;
  [[nodiscard]] Status GetMediaText(TextBuffer* buffer) noexcept;
  [[nodiscard]] Status GetItem(TextBuffer* buffer, int32_t index) noexcept;
  [[nodiscard]] Status SetMediaText(const uni_char* text, int32_t length, int32_t* error) noexcept;
  [[nodiscard]] Status AppendMedium(const uni_char* text, int32_t length, int32_t* error) noexcept;
  [[nodiscard]] Status DeleteMedium(const uni_char* text, int32_t length, int32_t* error) noexcept;

 private:
  enum class Change { kSet, kAppend, kDelete };
  Status ChangeList(Change change, const uni_char* text, int32_t length, int32_t* error) noexcept;

  StyleObjectHost* host_;
  MarkupNode* element_ = nullptr;
  ScriptRuleBinding* rule_ = nullptr;
};
