// PageCascadeDocument: what the cascade asks of a page while it styles
// the page's elements: the user's display and colour preferences for the
// page, the body's own colours, link targets, the font sizes of HTML, and
// the page laid out again for a new sheet; and the browser's and the user's
// sheets the composition gives the page.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/layout/cascade/cascade_document.h"
#include "core/url/resource/url_handle.h"

class PageDocument;
class PageLayoutHosts;

class PageCascadeDocument final : public CascadeDocument, public GlobalStyleSheets {
 public:
  PageCascadeDocument(PageDocument* page, PageLayoutHosts* hosts) noexcept
      : page_(page), hosts_(hosts) {}

  // Not owned; null leaves the element defaults alone.
  void SetGlobalSheets(GlobalStyleSheets* sheets) noexcept { global_sheets_ = sheets; }

  // CascadeDocument.
  // The user's display and colour preferences for the page; without them
  // author mode with links coloured and underlined.
  bool Preference(CascadePref pref) override;
  int32_t MinimumFontSize() override;
  uint32_t LinkColorPreference(bool visited) override;
  // The body element's link, vlink, alink and bgcolor colours.
  int32_t GetDocumentColor(DocumentColor which) override;
  int32_t DisplayMode() override;
  int32_t WindowLayoutMode() override;
  int32_t WindowKind() override { return 0; }
  int32_t RenderModeSetting(const char*) override { return 0; }
  // The element's link URL as selector matching reads it, and its visited
  // mark.
  bool HasLinkTarget(const MarkupNode* element) override;
  bool IsLinkVisited(const MarkupNode* element) override;
  bool IsActiveElement(const MarkupNode*) override { return false; }
  bool IsDisabled(const MarkupNode* element) override;
  bool GetFrameMargins(int32_t* width, int32_t* height) override;
  bool IsHiddenWmlDo(const MarkupNode*) override { return false; }
  bool ShowsNoembed() override { return false; }
  int32_t HtmlFontSizeToPixels(int32_t size) override;
  int32_t FontNumberOfFace(const uni_char*) override { return -1; }
  bool IsFontNumberKnown(int32_t number) override { return number >= 0; }
  uint32_t UiColor(int32_t) override { return 0; }
  void ReflowForSheet(StyleSheet* sheet) override;
  bool PlacesSheetsAtOnce() override { return true; }
  void ReformatDocument() override;
  Status EnsureScriptEnvironment(bool* usable) override;
  const uni_char* DocumentHost() override { return nullptr; }

  // GlobalStyleSheets: the browser's and the user's sheets given to the
  // page; without them the element defaults stand alone.
  StyleSheet* GetSheet(int32_t pair) override;
  int32_t PairCount() override;
  int32_t HostOverrideState(const uni_char* host) override;
  void LoadHostSheetOrRaise(const uni_char* host, int32_t pair, MarkupNode** owner,
                            StyleSheet** sheet) override;

 private:
  // A row of the display preferences for the page's host; the fallback
  // without preferences or for a row of -1.
  int32_t DisplayPref(int32_t row, int32_t fallback);
  // One of the five switches of the page's display mode.
  bool DisplaySwitch(int32_t item, bool fallback);

  PageDocument* page_;
  PageLayoutHosts* hosts_;
  GlobalStyleSheets* global_sheets_ = nullptr;
  UrlHandle deck_url_;
};
