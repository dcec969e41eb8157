// A document for the style objects: a real document state and elements,
// with the sheets, style attributes, media lists and computed values kept
// in maps, and the restyles and reflows the objects ask for counted.
#pragma once

#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "core/base/memory/own.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/style/media/media_query_list.h"
#include "core/style/names/css_names.h"
#include "core/style/om/style_object_host.h"
#include "core/style/sheets/style_sheet.h"
#include "core/url/resource/url_handle.h"

// A sheet whose declarations the value parser reads.
class ValueSheet : public StyleSheet {
 public:
  using StyleSheet::StyleSheet;
  StyleDeclList* DeclarationList(StyleHandle list) const noexcept override {
    return reinterpret_cast<StyleDeclList*>(list);
  }
};

class FakeStyleHost : public StyleObjectHost {
 public:
  // The records of what was asked may fail to grow under the
  // out-of-memory sweeps; what they miss then is not checked.
  template <class Body>
  static void Note(Body&& body) noexcept {
    try {
      body();
    } catch (const std::bad_alloc&) {
    }
  }

  FakeStyleHost() = default;
  ~FakeStyleHost() override;

  MarkupDocState* DocState() noexcept override { return has_document ? &state : nullptr; }
  bool IsScriptingAllowed() noexcept override { return scripting; }
  bool InDocument(const MarkupNode* element) noexcept override {
    return in_document.count(element) != 0;
  }
  const UrlHandle& BaseUrl(const MarkupNode*) noexcept override { return base; }
  StyleDecl* GetComputedDecl(MarkupNode* element, int32_t property, int32_t pseudo,
                             bool current) noexcept override;
  int32_t LengthToPixels(MarkupNode*, const StyleDecl* decl, bool horizontal) noexcept override;
  StyleDeclList* GetStyleDeclarations(MarkupNode* element) noexcept override;
  Status SetStyleDeclarations(MarkupNode* element, StyleDeclList* list) noexcept override;
  void DropStyleSourceText(MarkupNode* element) noexcept override {
    Note([&] { dropped.insert(element); });
  }
  Status ApplyPseudoClassChanges(MarkupNode* element) noexcept override {
    Note([&] { restyled.push_back(element); });
    return STATUS_OK;
  }
  StyleSheet* GetStyleSheet(MarkupNode* element) noexcept override;
  Status AdoptStyleSheet(MarkupNode* element, Own<StyleSheet> sheet) noexcept override;
  void SetSheetModified(StyleSheet* sheet) noexcept override {
    Note([&] { modified.insert(sheet); });
  }
  void ReflowRoot(StyleSheet* sheet) noexcept override {
    Note([&] { reflows.push_back(sheet); });
  }
  Status GetResolvedHref(MarkupNode* element, UniString* out) noexcept override;
  const uni_char* GetHrefAttribute(MarkupNode*) noexcept override { return u"other.css"; }
  MediaQueryList* GetMediaQueryList(MarkupNode* element) noexcept override;
  Status SetMediaList(MarkupNode* element, Own<MediaQueryList> list) noexcept override;
  int32_t DocumentMediaType() noexcept override { return media_type; }
  void AddModeFlags(int32_t types) noexcept override { mode_flags |= types; }

  // Deletes the element's sheet, as the document does when it goes.
  void DeleteSheet(MarkupNode* element);

  MarkupDocState state;
  bool has_document = true;
  bool scripting = true;
  std::set<const MarkupNode*> in_document;
  UrlHandle base;
  // Computed values as value text per element and property id.
  std::map<std::pair<MarkupNode*, int32_t>, std::u16string> computed;
  std::map<MarkupNode*, StyleDeclList*> inline_lists;
  std::map<MarkupNode*, Own<StyleSheet>> sheets;
  std::map<MarkupNode*, Own<MediaQueryList>> media;
  std::map<MarkupNode*, std::u16string> hrefs;
  bool fail_adopt = false;
  std::set<MarkupNode*> dropped;
  std::vector<MarkupNode*> restyled;
  std::set<StyleSheet*> modified;
  std::vector<StyleSheet*> reflows;
  int32_t media_type = CSS_MEDIA_SCREEN;
  int32_t mode_flags = 0;
  // Pixels LengthToPixels answers: the number times this, plus one when
  // horizontal (so the flag shows).
  int32_t pixels_per_unit = 1;
};
