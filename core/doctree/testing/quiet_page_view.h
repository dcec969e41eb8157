// A page view that is not shown and does nothing it is told: marks and
// notices stay on the tree. Doubles that watch one call derive from it.
#pragma once

#include "core/doctree/parse/builder/page_document_view.h"

namespace doctree_testing {

class QuietPageView : public PageDocumentView {
 public:
  bool IsShown() override { return false; }
  void PostReflowMessage() override {}
  void RequestFullLayout() override {}
  void ClearRememberedPositions() override {}
  bool HandleFrameChange(MarkupNode*) override { return false; }
  void RequestFrameLayout() override {}
  void SvgLayoutChange(MarkupNode*) override {}
  void TellBoxDirty(MarkupNode*) override {}
  void NodeInserted(MarkupNode*) override {}
  void NodeRemoved(MarkupNode*) override {}
  void ReleaseNode(MarkupNode*) override {}
  bool HasScriptWrapper(MarkupNode*) override { return false; }
};

}  // namespace doctree_testing
