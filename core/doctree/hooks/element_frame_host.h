// The frames of a page document as scripts reach them through elements:
// the frame a frame or iframe element shows its document in, and the
// script environment of that document. The page document fills it; test
// doubles stand in until it does.
#pragma once

#include "core/base/status/status.h"

class DomEnv;
class MarkupNode;

// A frame of the page; only the page document knows what it holds.
class ElementFrame;

class ElementFrameHost {
 public:
  virtual ~ElementFrameHost();
  // PageDocument::FindFrameForElement; null when the element holds none.
  virtual ElementFrame* FindFrameForElement(MarkupNode* element) = 0;
  // The script environment of the document the frame shows, made when
  // missing: *out null when the frame shows none or scripting is off;
  // STATUS_NO_MEMORY.
  virtual Status ConstructFrameEnvironment(ElementFrame* frame, DomEnv** out) = 0;
};
