// ContainerLineAdapter: a container's lines as the inline boxes ask for
// them (InlineLineContainer). What concerns the lines (positions, edges,
// atomic boxes, breaks, embeddings, widths) the container answers; the
// inline element's own child walk, the view and its translations stay with
// the box layer, which the adapter asks through LineAdapterHost.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/layout/inline/inline_line_container.h"

class ContainerContent;

class LineAdapterHost {
 public:
  virtual ~LineAdapterHost();
  virtual int32_t LayOutChildren(CascadeNode* node, LayoutContext* context, MarkupNode* stop,
                                 int32_t limit) = 0;
  virtual int32_t GetNarrowElementLimit() = 0;
  virtual void MoveOrigin(int32_t dx, int32_t dy) = 0;
  virtual void GetSavedTranslation(int32_t* x, int32_t* y) = 0;
  virtual void SetSavedTranslation(int32_t x, int32_t y) = 0;
  virtual void GetViewTranslation(int32_t* x, int32_t* y) = 0;
  virtual const StyleDocumentView* GetView() = 0;
};

class ContainerLineAdapter : public InlineLineContainer {
 public:
  // Both are borrowed; context is the layout pass the container runs in.
  ContainerLineAdapter(ContainerContent* container, LayoutContext* context,
                       LineAdapterHost* host) noexcept
      : container_(container), context_(context), host_(host) {}

  bool GetLinePosition(CascadeNode* node, LayoutContext* context, int32_t* position) override;
  bool AddUnbreakableWidth(MarkupNode* element, int32_t width, int32_t top_extra,
                           int32_t bottom_extra, int32_t negative_margin) override;
  bool AddStartEdge(MarkupNode* element, int32_t width, int32_t top_extra, int32_t bottom_extra,
                    int32_t negative_margin) override;
  // INLINE_BOX_LINE_FULL when the box does not fit on a line that already
  // holds something; a box wider than an empty line is placed there.
  int32_t AddInlineBox(MarkupNode* element, const InlineBoxPlacement& placement) override;
  bool BreakLine(LayoutContext* context, MarkupNode* element) override;
  bool PushDirection(LayoutContext* context, bool right_to_left, bool override_flag) override;
  bool PopDirection(LayoutContext* context) override;
  bool LineHasContent() override;
  void AllowBreakAfter(MarkupNode* element) override;
  void SetElementPosition(MarkupNode* element, int32_t position) override;
  int32_t LayOutChildren(CascadeNode* node, LayoutContext* context, MarkupNode* stop,
                         int32_t limit) override;
  int32_t GetLineContentWidth() override;
  int32_t GetNarrowElementLimit() override;
  void MoveOrigin(int32_t dx, int32_t dy) override;
  void GetSavedTranslation(int32_t* x, int32_t* y) override;
  void SetSavedTranslation(int32_t x, int32_t y) override;
  void GetViewTranslation(int32_t* x, int32_t* y) override;
  const StyleDocumentView* GetView() override;

 private:
  ContainerContent* container_;
  LayoutContext* context_;
  LineAdapterHost* host_;
};
