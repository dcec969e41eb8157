// The services the node record asks of what sits above it: plug-ins and the
// pointer-target record through ElementReleaseHooks, the cascade's arrays
// through PresentationArrayPool. Both are installed on the markup module;
// without them nothing else is held for a node.
#pragma once

#include <cstdint>

class MarkupNode;

class ElementReleaseHooks {
 public:
  virtual ~ElementReleaseHooks();
  virtual void DeletePluginObject(MarkupNode* element) = 0;
  // Clears the core's pointer-target record when it names the node.
  virtual void ForgetPointerTarget(MarkupNode* node) = 0;
};

// The cascade's pool of presentation arrays.
class PresentationArrayPool {
 public:
  virtual ~PresentationArrayPool();
  // Takes back an array the pool gave out, of entry_count entries.
  virtual void Release(void* entries, int32_t entry_count) = 0;
};
