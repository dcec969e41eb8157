// What tree insertion, removal and dirty marking tell the page document that
// shows the tree (its layout state, window, listeners and script wrappers).
// Without one (a null view) only the tree and its flags change.
#pragma once

#include <cstdint>

class ElementChangeHost;
class MarkupDocState;
class MarkupDocument;
class MarkupNode;
class ScriptEnvironmentView;
class SubtreeReactions;
class TextSelectionView;

class PageDocumentView {
 public:
  virtual ~PageDocumentView();
  virtual bool IsShown() = 0;
  // Posts nothing while a reflow message is pending.
  virtual void PostReflowMessage() = 0;
  virtual void RequestFullLayout() = 0;
  // The document view's two remembered layout positions.
  virtual void ClearRememberedPositions() = 0;
  // A frameset or frame change; true when the page handled it.
  virtual bool HandleFrameChange(MarkupNode* element) = 0;
  virtual void RequestFrameLayout() = 0;
  // An SVG foreignObject's layout change goes to the SVG service.
  virtual void SvgLayoutChange(MarkupNode* foreign_object) = 0;
  // The element's layout box is told it is dirty.
  virtual void TellBoxDirty(MarkupNode* element) = 0;
  // Tree listeners and the script environment: a node entered the document.
  virtual void NodeInserted(MarkupNode* node) = 0;
  // The page forgets the node (index, focus, hover, selection) and the
  // script environment is told.
  virtual void NodeRemoved(MarkupNode* node) = 0;
  // The node's box and what the page keeps about it go.
  virtual void ReleaseNode(MarkupNode* node) = 0;
  // A script object still refers to the node.
  virtual bool HasScriptWrapper(MarkupNode* node) = 0;
  // The element goes: the page's pending focus and selection element and
  // the interactive document's element slots drop it. A page without them
  // holds nothing to drop.
  virtual void ForgetElement(MarkupNode* /*element*/) {}
  // A style element or style sheet link left the tree: its sheet leaves
  // the page's sheets, which the page collects again. A page without
  // sheets holds none.
  virtual void ForgetStyleSheet(MarkupNode* /*element*/) {}
  // A misnested end tag closed the nodes from last up to stop (not
  // included): each without a box takes a placeholder box when the page
  // has laid out what holds it; false when memory ran out. A page that
  // makes no boxes makes none.
  virtual bool AddPlaceholderBoxes(MarkupNode* /*last*/, MarkupNode* /*stop*/) { return true; }
  // The node left the tree for good: the page's inline loads of it (its
  // frame among them) go, so no later load reaches it. A page without
  // loads holds none.
  virtual void ForgetElementLoads(MarkupNode* /*node*/) {}
  // The page's text selection; null when it has none.
  virtual TextSelectionView* TextSelection() { return nullptr; }
  // The markup document the view shows, and the page's script environment;
  // null when there is none (yet).
  virtual MarkupDocument* ShownDocument() { return nullptr; }
  virtual ScriptEnvironmentView* PageScriptEnvironment() { return nullptr; }
  // What the page does when an attribute of its elements changes; null
  // when only the tree changes.
  virtual ElementChangeHost* ElementChanges() { return nullptr; }
  // What the page does as subtrees enter or leave its tree through
  // scripts; null when only the tree changes.
  virtual SubtreeReactions* Reactions() { return nullptr; }
};

// A script's change brings its environment and the subtree reactions; the
// tree builder's carries neither.
struct DocumentContext {
  PageDocumentView* page = nullptr;
  MarkupDocState* state = nullptr;
  ScriptEnvironmentView* script = nullptr;
  SubtreeReactions* reactions = nullptr;
  // The page document's side of attribute changes; null changes the tree
  // only.
  ElementChangeHost* changes = nullptr;
  MarkupDocument* markup = nullptr;

  // The page, the markup document it shows, that document's state, the
  // page's script environment, its side of attribute changes and its
  // subtree reactions, each null where the one before has none.
  static void InitFromDocument(DocumentContext* context, PageDocumentView* page) noexcept;
  // From the markup document up to its page.
  static void InitFromMarkupDocument(DocumentContext* context, MarkupDocument* document) noexcept;
  // The environment's page as InitFromDocument, with this environment.
  static void InitFromEnvironment(DocumentContext* context,
                                  ScriptEnvironmentView* environment) noexcept;
};
