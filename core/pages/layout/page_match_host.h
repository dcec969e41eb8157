// PageMatchHost: what selector matching asks of a page: the URL a link
// element names and whether it was visited, which elements are clickable,
// which are form controls, their form states as their values give them
// now, whether a control or fieldset is disabled, and the navigation
// element, and the element the document URL's fragment names. Loading
// keeps the answer of a page without a host: a tree matched as it stands.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/style/selectors/style_match_context.h"
#include "core/url/resource/url_handle.h"

class MarkupNode;
class PageDocument;

// The URL the element links to on the page, or null: what a deck's context
// resolves its task to, else the link the tree made the element (private
// link source), else for an SVG a the link the SVG service reads (kept in
// *scratch), else the href of an HTML a, area or link resolved against
// the element's base and kept in the attribute (an empty href names the
// page itself). An absent href names none. A deck's answer lives in *scratch until the next call.
const UrlHandle* GetPageAnchorUrl(PageDocument* page, const MarkupNode* element,
                                  UrlHandle* scratch) noexcept;
// Whether the link URL was visited: its page, and for a link to a part of
// a page that part too, so the fragment links of a page seen once are not
// all shown visited.
bool IsPageLinkVisited(const UrlHandle& url) noexcept;
// Clickable: a link, a form control, an area with an href, an HTML element
// with a tabindex, or one that (or whose ancestor) has a pointer handler.
bool IsPageElementClickable(const MarkupNode* element) noexcept;

// The control's form states as its value gives them now (a control whose
// validity cannot be read counts as valid); false for an element without
// a form value.
bool ComputeControlFormStates(PageDocument* page, MarkupNode* element, uint32_t* states) noexcept;

class PageMatchHost final : public StyleMatchHost {
 public:
  explicit PageMatchHost(PageDocument* page) noexcept : page_(page) {}

  bool IsRootReady() const noexcept override { return true; }
  void StartIncrementalLayout() noexcept override {}
  const UrlHandle* GetAnchorUrl(const MarkupNode* element) noexcept override;
  // IsPageLinkVisited.
  bool IsUrlVisited(const UrlHandle& url) noexcept override;
  // The interactive document's fragment target.
  const MarkupNode* TargetElement() const noexcept override;
  // The interactive document's navigation element.
  const MarkupNode* PrefocusElement() const noexcept override;
  bool IsClickable(const MarkupNode* element) const noexcept override;
  bool IsFormControlElement(const MarkupNode* element) const noexcept override;
  uint32_t GetPseudoClassBits(const MarkupNode* element) const noexcept override;
  bool IsDisabled(const MarkupNode* element) const noexcept override;

 private:
  PageDocument* page_;
  UrlHandle deck_url_;
};
