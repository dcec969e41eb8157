// PageTreeView: what the page's tree tells the page as it changes: dirty
// marks become a posted reflow while the page shows, and a node leaving the
// tree takes its boxes and the layout state's references to it along.
// Frames, the document view's remembered positions, scripts and SVG are
// not the layout's and are left alone.
//
// Core thread only.
#pragma once

#include "core/doctree/parse/builder/page_document_view.h"

class PageDocument;
class PageLayoutHosts;

class PageTreeView final : public PageDocumentView {
 public:
  PageTreeView(PageDocument* page, PageLayoutHosts* hosts) noexcept : page_(page), hosts_(hosts) {}

  bool IsShown() override;
  void PostReflowMessage() override;
  // The root is marked already; the next pass lays the page out.
  void RequestFullLayout() override {}
  void ClearRememberedPositions() override {}
  bool HandleFrameChange(MarkupNode*) override { return false; }
  void RequestFrameLayout() override {}
  void SvgLayoutChange(MarkupNode*) override {}
  // The box reads its element's marks in the next pass.
  void TellBoxDirty(MarkupNode*) override {}
  void NodeInserted(MarkupNode* node) override;
  void NodeRemoved(MarkupNode* node) override;
  void ReleaseNode(MarkupNode* node) override;
  void ForgetStyleSheet(MarkupNode* element) override;
  // Only below a box: before the first layout the pass makes them.
  bool AddPlaceholderBoxes(MarkupNode* last, MarkupNode* stop) override;
  void ForgetElementLoads(MarkupNode* node) override;
  bool HasScriptWrapper(MarkupNode*) override { return false; }
  ElementChangeHost* ElementChanges() override;
  SubtreeReactions* Reactions() override;

 private:
  PageDocument* page_;
  PageLayoutHosts* hosts_;
};
