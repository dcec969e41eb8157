// PageRestyle: what restyling after state and attribute changes asks of a
// page: the elements in a dynamic state (the interactive document's), the reach
// of the page's sheets, an element's style applied again, which attributes
// its type maps to style, a control's form states, and its box's rectangle,
// kind and repaint.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/doctree/layout/restyle_host.h"

class PageDocument;
class PageLayoutHosts;

class PageRestyle final : public RestyleHost {
 public:
  PageRestyle(PageDocument* page, PageLayoutHosts* hosts) noexcept : page_(page), hosts_(hosts) {}

  // RestyleHost.
  MarkupNode* HoveredElement() override;
  MarkupNode* PressedElement() override;
  MarkupNode* FocusedElement() override;
  MarkupNode* HighlightedElement() override;
  bool HasPrefocusMark(MarkupNode*) override { return false; }
  int32_t MaxDynamicReach() override;
  bool ComputeFormStates(MarkupNode* element, uint32_t* states) override;
  uint32_t StoredFormStates(MarkupNode* element) override;
  void StoreFormStates(MarkupNode* element, uint32_t states) override;
  bool BodyHasActiveLinkColor() override;
  int32_t ApplyElementStyle(MarkupNode* element) override;
  bool MapsAttributeToStyle(const MarkupNode* element, int32_t attribute) override;
  bool IsOutOfMemory() override;
  void MarkObjectForUpdate(MarkupNode*) override {}
  bool GetBorderRect(MarkupNode* element, int32_t* left, int32_t* top, int32_t* right,
                     int32_t* bottom) override;
  void Invalidate(int32_t x, int32_t y, int32_t width, int32_t height) override;
  BoxStyle GetBoxStyle(MarkupNode* element) override;
  Status UpdateCanvas(MarkupNode*) override { return STATUS_OK; }
  MarkupNode* BodyElement() override;
  bool IsXmlDocument() override;
  void SvgStyleRecomputed(MarkupNode*) override {}

 private:
  bool GetFragmentsRect(MarkupNode* element, int32_t* left, int32_t* top, int32_t* right,
                        int32_t* bottom);

  PageDocument* page_;
  PageLayoutHosts* hosts_;
};
