// ReflowHost: what the child loop of a reflow pass asks of the layers
// around layout: the page layout state's style application and the tree's
// box rebuild and dirty marking (above layout), and the two cascade chain
// steps it runs when a child's structure changed. The page layout state
// installs it; without one nothing is rebuilt or marked, and the chain
// steps run on the chain itself.
//
// Core thread only.
#pragma once

#include <cstdint>

class CascadeNode;
class LayoutPageDocument;
class LayoutPageList;
class MarkupNode;
struct LayoutContext;

// Answers of ReflowHost::RebuildBoxes.
inline constexpr int32_t REBUILD_DONE = 0;
// The following siblings must wait for the next pass.
inline constexpr int32_t REBUILD_FOLLOWING_WAIT = 1;
inline constexpr int32_t REBUILD_STOP = 2;
inline constexpr int32_t REBUILD_INTERRUPTED = -13;
inline constexpr int32_t REBUILD_NO_MEMORY = -2;

class ReflowHost {
 public:
  virtual ~ReflowHost();

  // The element's matched style applied for the document's medium; false
  // when out of memory.
  virtual bool ApplyElementStyle(LayoutContext* /*context*/, MarkupNode* /*element*/) {
    return true;
  }
  // The element's style and boxes made again on its page: REBUILD_ ...;
  // any other answer goes on with the element.
  virtual int32_t RebuildBoxes(LayoutContext* /*context*/, MarkupNode* /*element*/) {
    return REBUILD_DONE;
  }
  // The wrapper's children not made by layout move out right after it,
  // then the wrapper leaves the tree and is deleted; false when it could
  // not (the wrapper stays).
  virtual bool RemoveWrapper(LayoutContext* /*context*/, MarkupNode* /*wrapper*/) { return false; }
  // MarkupNode::MarkDirty and MarkStructureDirty on the element's page.
  virtual void MarkDirty(MarkupNode* /*element*/, LayoutPageDocument* /*document*/) {}
  virtual void MarkStructureDirty(MarkupNode* /*element*/, LayoutPageDocument* /*document*/) {}

  // The chain below the node is closed (CascadeNode::CloseElements, its
  // CLOSE_ answers), and the node's styles are recomputed up to the
  // element (CascadeNode::CloseEndedElements; false on failure). Nodes
  // made without the cascade have nothing to close.
  virtual int32_t CloseChainBelow(CascadeNode* node, LayoutContext* context);
  virtual bool RecomputeFor(CascadeNode* node, MarkupNode* element, LayoutContext* context);
  // The pages of the document laid out in a paged medium; null when it
  // has none.
  virtual LayoutPageList* GetPageList() { return nullptr; }

  // The installed host, or one with the answers above.
  static ReflowHost* Current() noexcept;
  // Null uninstalls.
  static void Install(ReflowHost* host) noexcept;
};
