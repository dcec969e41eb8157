// PageElementHooks: what the page's markup document asks of its page and
// window as elements arrive: linked style sheets read from their inline
// loads and given to the page's layout, the sheets an @import brings
// loaded through import links under the importing sheet's element, images
// loaded as inline loads, inline frames made and loaded and the page's icon
// started. Forms and titles keep the answers of a window without them. Owned by
// its page; core thread only.
#pragma once

#include <cstdint>

#include "core/doctree/document/element_hooks.h"
#include "core/style/sheets/style_sheet.h"

class PageDocument;

class PageElementHooks final : public ElementHooksHost, public StyleImportHost {
 public:
  explicit PageElementHooks(PageDocument* page) noexcept : page_(page) {}

  // The loaded sheet's text goes under its element and the page's sheets
  // are collected again: false when memory ran out.
  bool ApplyLoadedSheet(MarkupNode* element);

  // ElementHooksHost.
  bool LoadsImages() override;
  int32_t LoadInlineImage(MarkupNode* img, const UrlHandle& src) override;
  int32_t SendEvent(MarkupNode*, int32_t) override { return 0; }
  // With the frames code and "IFrames" on for the page's host.
  bool CanShowFrames() override;
  // Any source: the frame's loader refuses what it must.
  bool AcceptsFrameSource(MarkupNode*, const UrlHandle&) override { return true; }
  int32_t AddInlineFrame(MarkupNode* iframe, int32_t width, int32_t height) override;
  void SetBaseFromElement(MarkupNode*) override {}
  void TitleChanged() override {}
  // A form, select or datalist naming seed data in its data attribute
  // waits for it; a form's load starts.
  void FormDataInserted(MarkupNode* element) override;
  // The window's layout mode and type, the document's layout mode, and
  // the "Author CSS" switch of the page's display mode.
  StyleSheetWindow GetStyleSheetWindow() override;
  int32_t LoadInlineResource(MarkupNode* element, const UrlHandle& url, int32_t kind) override;
  int32_t LoadWindowIcon(MarkupNode* link) override;
  void DisableAuthorStyle() override {}
  void RecollectStyleSheets() override;
  bool RemoveSheetOfElement(MarkupNode* element) override;
  bool SuppressesSource(const UrlHandle&) override { return false; }
  // A single-choice select keeps its last selected option, or selects its
  // first enabled one; its widget shows what the options hold.
  void OptionsComplete(MarkupNode* element) override;
  int32_t JoinRadioGroup(MarkupNode*, MarkupNode*) override { return 0; }
  bool NotePresentationalChange(MarkupNode*) override { return false; }
  int32_t AddStyleSheet(MarkupNode* element, bool disabled) override;
  int32_t ReadLoadedStyleSheet(const UrlHandle& url, UniString* text) override;
  int32_t ParseStyleSheet(MarkupNode* element, bool disabled) override;
  // Both sound preferences are on for the page's host.
  bool PlaysBackgroundSound() override;
  int32_t TakeFrameElement(MarkupNode*, Own<AttrValueObject>*) override { return 0; }

  // StyleImportHost: the import link of the URL under the sheet's element
  // (the one made before when there is one), its load started.
  Status CreateImportLink(StyleSheet* sheet, const UrlHandle& url, Own<MediaQueryList> media,
                          MarkupNode** link) override;
  int32_t WindowLayoutMode() override;

 private:
  PageDocument* page_;
};
