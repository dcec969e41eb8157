// StyleDeclBinding: what a script's style object stands on: the inline
// style of an element, the style of a style or page rule (mode 0, read and
// write), or an element's computed or current style (modes 1 and 2, read
// only). It keeps no declarations: every call looks its list up again, so
// the object stays valid when the attribute or the rule's block is
// replaced. Writing calls answer a Status and an error word (the
// STYLE_OM_ERROR codes, 0 for a call that was ignored). Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/doctree/hooks/element_style_objects.h"

class MarkupNode;
class ScriptRuleBinding;
class StyleDecl;
class StyleDeclList;
class StyleObjectHost;
class TextBuffer;

// The error words of the object model's writing calls.
inline constexpr int32_t STYLE_OM_ERROR_NONE = 0;
inline constexpr int32_t STYLE_OM_ERROR_HIERARCHY = 1;
inline constexpr int32_t STYLE_OM_ERROR_BAD_MEDIUM = 3;
inline constexpr int32_t STYLE_OM_ERROR_READ_ONLY = 4;
inline constexpr int32_t STYLE_OM_ERROR_NOT_FOUND = 5;
inline constexpr int32_t STYLE_OM_ERROR_SYNTAX = 6;
inline constexpr int32_t STYLE_OM_ERROR_INDEX = 7;

class StyleDeclBinding {
 public:
  static constexpr int32_t MODE_DECLARATIONS = 0;
  static constexpr int32_t MODE_COMPUTED = 1;
  static constexpr int32_t MODE_CURRENT = 2;

  // Holds a reference on the rule binding (may be null). The pseudo-element
  // text counts in mode 1 only.
  StyleDeclBinding(StyleObjectHost* host, MarkupNode* element, ScriptRuleBinding* rule,
                   int32_t mode, const uni_char* pseudo_element) noexcept;
  ~StyleDeclBinding();
  StyleDeclBinding(const StyleDeclBinding&) = delete;
  StyleDeclBinding& operator=(const StyleDeclBinding&) = delete;

  // A rule's style object (mode 0); STATUS_NO_MEMORY.
  [[nodiscard]] static Status CreateForRule(ScriptRuleBinding* rule,
                                            StyleDeclBinding** out) noexcept;
  // An element's style objects for scripts: its own "style" declarations,
  // its computed style (of the named pseudo-element when one is given) and
  // its current style; STATUS_NO_MEMORY.
  [[nodiscard]] static Status CreateInlineStyleObject(MarkupNode* element, StyleDeclBinding** out,
                                                      StyleObjectHost* host) noexcept;
  [[nodiscard]] static Status CreateComputedStyleObject(MarkupNode* element, StyleDeclBinding** out,
                                                        StyleObjectHost* host,
                                                        const uni_char* pseudo_element) noexcept;
  [[nodiscard]] static Status CreateCurrentStyleObject(MarkupNode* element, StyleDeclBinding** out,
                                                       StyleObjectHost* host) noexcept;

  int32_t Mode() const noexcept { return mode_; }
  int32_t PseudoElement() const noexcept { return pseudo_; }

  // Reads write into the buffer and answer 0 or the raised status; a read
  // that gives nothing leaves the buffer as it was.
  [[nodiscard]] Status GetPropertyValue(TextBuffer* buffer, int32_t property) noexcept;
  [[nodiscard]] Status GetPropertyValueByName(TextBuffer* buffer,
                                              std::u16string_view name) noexcept;
  [[nodiscard]] Status GetPropertyPriority(TextBuffer* buffer, std::u16string_view name) noexcept;
  [[nodiscard]] Status SetProperty(int32_t property, const uni_char* value,
                                   const uni_char* priority, int32_t* error) noexcept;
  [[nodiscard]] Status SetPropertyByName(std::u16string_view name, const uni_char* value,
                                         const uni_char* priority, int32_t* error) noexcept;
  // A named member assigned: empty text removes the property.
  [[nodiscard]] Status SetPropertyText(int32_t property, const uni_char* value,
                                       int32_t* error) noexcept;
  // The buffer (may be null) receives the removed value; a shorthand's
  // longhands one after another.
  [[nodiscard]] Status RemoveProperty(TextBuffer* buffer, int32_t property,
                                      int32_t* error) noexcept;
  [[nodiscard]] Status RemovePropertyByName(TextBuffer* buffer, std::u16string_view name,
                                            int32_t* error) noexcept;
  int32_t GetLength() noexcept;
  [[nodiscard]] Status GetItem(TextBuffer* buffer, int32_t index) noexcept;
  [[nodiscard]] Status GetCssText(TextBuffer* buffer) noexcept;
  // Rule styles only.
  [[nodiscard]] Status SetCssText(const uni_char* text, int32_t length, int32_t* error) noexcept;

  // Lengths of top, right, bottom, left, width and height.
  [[nodiscard]] Status GetPixelValue(double* out, int32_t property) noexcept;
  [[nodiscard]] Status GetPosValue(double* out, int32_t property) noexcept;
  [[nodiscard]] Status SetPixelValue(int32_t property, const uni_char* number,
                                     int32_t* error) noexcept;
  [[nodiscard]] Status SetPosValue(int32_t property, const uni_char* number,
                                   int32_t* error) noexcept;

  // Mode 0: the important declaration of the property, else its first;
  // modes 1 and 2: a new computed declaration the caller deletes, only for
  // an element inside the document.
  StyleDecl* FindDeclaration(int32_t property) noexcept;
  [[nodiscard]] Status NotifyChanged(int32_t property) noexcept;

 private:
  StyleDeclList* List() noexcept;
  bool ReadOnly() const noexcept { return mode_ != MODE_DECLARATIONS; }
  // Writes the shorthand's value; raises.
  void WriteShorthand(TextBuffer* buffer, int32_t property);
  Status SetWithSuffix(int32_t property, const uni_char* number, const char* suffix,
                       int32_t* error) noexcept;
  Status RemoveOne(TextBuffer* buffer, int32_t property, int32_t* error) noexcept;

  StyleObjectHost* host_;
  ScriptRuleBinding* rule_;
  MarkupNode* element_;
  int32_t mode_;
  int32_t pseudo_ = 0;
};

// The elements' style objects as the tree asks for them by mode, through
// the functions above. The style module installs one on the markup module.
class ElementStyleObjectMaker final : public ElementStyleObjects {
 public:
  // STATUS_ERROR for a mode that is none of the three.
  [[nodiscard]] Status Create(MarkupNode* element, int32_t mode, const uni_char* pseudo_element,
                              StyleObjectHost* host, StyleDeclBinding** out) override;
};
