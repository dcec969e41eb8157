// StyleObjectHost: what the style, rule, sheet and media-list objects that
// scripts hold ask of the document they live in: its state, whether
// scripts may run, the element's style attribute, sheet and media list,
// computed values, and the restyle and reflow that follow a change. The
// script environment provides it; tests use a double. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"

class MarkupDocState;
class MarkupNode;
class MediaQueryList;
class StyleDecl;
class StyleDeclList;
class StyleSheet;
class UrlHandle;

class StyleObjectHost {
 public:
  virtual ~StyleObjectHost() = default;

  // The document state of the page document shown; null without one.
  virtual MarkupDocState* DocState() noexcept = 0;
  virtual bool IsScriptingAllowed() noexcept = 0;
  // The document's root element is the element or one of its ancestors.
  virtual bool InDocument(const MarkupNode* element) noexcept = 0;
  // The base URL values of the element's document resolve against.
  virtual const UrlHandle& BaseUrl(const MarkupNode* element) noexcept = 0;

  // The computed value (current with the flag) of a property as a new
  // declaration the caller deletes; null for none or out of memory. SVG
  // properties come from the SVG computed values.
  virtual StyleDecl* GetComputedDecl(MarkupNode* element, int32_t property, int32_t pseudo,
                                     bool current) noexcept = 0;
  // Whole pixels of a length declaration for the element.
  virtual int32_t LengthToPixels(MarkupNode* element, const StyleDecl* decl,
                                 bool horizontal) noexcept = 0;

  // The declarations of the element's style attribute (HTML, or SVG for an
  // element in the SVG namespace); null without one.
  virtual StyleDeclList* GetStyleDeclarations(MarkupNode* element) noexcept = 0;
  // Stores the list as a style attribute without source text (taking a
  // reference); STATUS_NO_MEMORY changes nothing.
  virtual Status SetStyleDeclarations(MarkupNode* element, StyleDeclList* list) noexcept = 0;
  // The attribute's text is written from the declarations from now on.
  virtual void DropStyleSourceText(MarkupNode* element) noexcept = 0;
  // The element's computed style is stale and the document restyles it.
  virtual Status ApplyPseudoClassChanges(MarkupNode* element) noexcept = 0;

  // The sheet kept as the element's style-sheet attribute, or null.
  virtual StyleSheet* GetStyleSheet(MarkupNode* element) noexcept = 0;
  // Stores a new sheet as the element's and announces it to the document
  // state; on failure the sheet is deleted and nothing else changes.
  virtual Status AdoptStyleSheet(MarkupNode* element, Own<StyleSheet> sheet) noexcept = 0;
  virtual void SetSheetModified(StyleSheet* sheet) noexcept = 0;
  // Relayout from the root; the sheet (or null) says what changed.
  virtual void ReflowRoot(StyleSheet* sheet) noexcept = 0;
  // The resolved href of the element's sheet (empty when it has none).
  virtual Status GetResolvedHref(MarkupNode* element, UniString* out) noexcept = 0;
  // The href attribute of a link element as text, or null.
  virtual const uni_char* GetHrefAttribute(MarkupNode* link) noexcept = 0;

  // The media list of a style or link element, or null; storing takes it.
  virtual MediaQueryList* GetMediaQueryList(MarkupNode* element) noexcept = 0;
  virtual Status SetMediaList(MarkupNode* element, Own<MediaQueryList> list) noexcept = 0;
  // The media type bit the page document is shown under.
  virtual int32_t DocumentMediaType() noexcept = 0;
  virtual void AddModeFlags(int32_t media_types) noexcept = 0;
};
