// What box layout asks of the cascade chain it runs beside: the style in
// effect at a node, the node's own copy of it, and whether the node's
// container is only measuring its children. The cascade installs itself;
// without one a node has no style and base layout changes nothing.
//
// Core thread only.
#pragma once

class CascadeNode;
class ComputedStyle;
class ContainerContent;
class FormattingContextLists;
class ZOrderList;

class LayoutCascade {
 public:
  virtual ~LayoutCascade();
  // The style in effect: the node's own copy when it has one.
  virtual ComputedStyle* GetStyle(CascadeNode* node) = 0;
  // The node's own copy, made when missing; null when out of memory.
  virtual ComputedStyle* EnsureOwnStyle(CascadeNode* node) = 0;
  // The node's style depends on its container, and that container is
  // measuring its children's widths.
  virtual bool DependsOnMeasuringContainer(CascadeNode* node) = 0;
  // The content of the container the node's element is laid out in.
  virtual ContainerContent* GetContainer(CascadeNode* node) = 0;
  // The z-order list of the node's stacking context and the lists of its
  // formatting context; by default the node's own fields.
  virtual ZOrderList* GetStackingContext(CascadeNode* node);
  virtual FormattingContextLists* GetFormattingContext(CascadeNode* node);

  static LayoutCascade* Current() noexcept;
  // Null uninstalls.
  static void Install(LayoutCascade* cascade) noexcept;
};
