// The DOM's script environment as the tree asks it: its page document, the
// permission for an attribute change and the notice of one, the scripts it
// takes over, and the document it makes nodes for. Without one (a null
// pointer) the tree answers for itself: attributes as stored, every change
// allowed and told to nobody.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class MarkupDocState;
class MarkupNode;

class ScriptEnvironmentView {
 public:
  virtual ~ScriptEnvironmentView();
  // The markup state of the environment's page document; null when the
  // environment has no page document (its window has gone).
  virtual MarkupDocState* PageDocumentState() = 0;
  // STATUS_OK allows the change; STATUS_NO_MEMORY fails it; any other
  // answer refuses it and the value stays.
  virtual Status AllowAttributeChange(MarkupNode* element, int32_t code,
                                      int32_t namespace_index) = 0;
  // The attribute's reactions and the DOM's notice, once its value changed.
  virtual Status AttributeChanged(MarkupNode* element, int32_t code, int32_t namespace_index) = 0;
  // The environment runs this inserted script itself.
  virtual bool TakesOverScript(MarkupNode* script) = 0;
  // Scripts inserted outside the document are marked handled, so that they
  // do not run when the subtree enters the document later.
  virtual bool MarksDetachedScriptsHandled() = 0;
  // The environment's document for a node it makes or clones; null when it
  // has none.
  virtual MarkupDocState* TargetDocumentState() = 0;
  // The text of a node in the document changed (kind 1 deleted, 2
  // inserted, 3 replaced count characters at the offset; other kinds the
  // whole text).
  virtual void CharacterDataChanged(MarkupNode* node, int32_t kind, int32_t offset, int32_t count) = 0;
  // Collections that select by an attribute see it changed: 1024 class, 256
  // link rel, 512 label for, 32 link href, 2 input type and control form,
  // 24 object data.
  virtual void CollectionsChanged(MarkupNode* element, int32_t bits) = 0;
  // The element's id or name changed: the named-element lookups forget it.
  virtual void NamesChanged(MarkupNode* element) = 0;
};
