// The script queue of a parse state: script elements the tree builder could
// not run at once. While one is pending the builder goes on parsing, but what
// it makes is provisional (origin 3): a script that wrote nothing commits it;
// one that wrote markup throws it away, its text is parsed in the script's
// place and the parse restarts right after the script element. The
// operations are MarkupDocState's (script_queue.cpp); what they need of the
// documents and the tree builder is ScriptQueueHost.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class MarkupNode;

// Event types the queue fires for committed nodes.
inline constexpr int32_t EVENT_TYPE_LOAD = 19;
inline constexpr int32_t EVENT_TYPE_ERROR = 22;

// Private attributes (group 23) of deferred events: a provisional element
// owes its load (17) or error (18) event; 9 marks an element that had one.
inline constexpr int32_t ATTR_PRIVATE_EVENT_RAISED = 9;
inline constexpr int32_t ATTR_PRIVATE_OWES_LOAD = 17;
inline constexpr int32_t ATTR_PRIVATE_OWES_ERROR = 18;

// An element's load or error event that is due: a provisional element keeps
// it for the commit and true is answered. Either way the element is marked
// as having had one. False for other events and for committed elements (the
// caller fires it).
bool DeferProvisionalEvent(MarkupNode* element, int32_t event_type) noexcept;

// A queued script element and the parse state at the time.
struct PendingScriptValues {
  MarkupNode* element = nullptr;
  // Where parsing resumes after the script; null until it suspends.
  MarkupNode* resume_parent = nullptr;
  // Page-text characters consumed up to the end of the script element.
  int32_t source_offset = 0;
  int32_t form_number = 0;
  bool form_closed = false;
  bool ready = false;
  bool no_current_form = false;
  bool has_content = false;
  bool form_moved = false;
  // The level a p end tag turned into a p, as elements above the script
  // (1 its parent); 0 for none.
  int32_t p_conversion_up = 0;
  // The elements around the script that were ended when it was reached,
  // by distance (bit 0 its parent).
  uint64_t ended_above[4] = {};
  // Text the script wrote was parsed in its place.
  bool wrote = false;
};

class PendingScript : public ListItem, public PendingScriptValues {
 public:
  PendingScript* NextScript() const noexcept { return static_cast<PendingScript*>(Next()); }
};

// The documents and the tree builder, as the queue calls them; not owned.
class ScriptQueueHost {
 public:
  virtual ~ScriptQueueHost();
  // The script element's script is run (inline or external): 2 or -1 when it
  // is done (its record is gone), 3 when it goes on asynchronously; any
  // other answer ends the run.
  virtual Status RunQueuedScript(MarkupNode* element, bool external) = 0;
  // The element's resolved src URL exists and has a name.
  virtual bool HasExternalSource(MarkupNode* element) = 0;
  // The page document sets up its presentation.
  virtual Status SetUpPresentation() = 0;
  // Message 128 with the URL's id, so that loading continues.
  virtual Status PostDataArrived() = 0;
  // The page document's event handling, for an event a commit releases.
  virtual Status HandleEvent(MarkupNode* node, int32_t event_type) = 0;
  virtual bool HasScriptEnvironment() = 0;
  // The named-element index takes the node.
  virtual Status AddToNamedIndex(MarkupNode* node) = 0;
  // The URL data reopened with the first characters skipped.
  virtual Status ReopenAt(int32_t source_offset) = 0;
  // The cascade chain rebuilt from the root down to the element, its last
  // node the current one.
  virtual Status RebuildCascadeChain(MarkupNode* element) = 0;
  // The tree builder parses written text under the parent: its answer (0,
  // 2, 3, -2, -4092), with the characters consumed and the element the
  // parse stands in afterwards.
  virtual Status ParseWrittenText(MarkupNode* parent, const uni_char* text, int32_t length, bool more,
                                  int32_t* consumed, MarkupNode** stands_in) = 0;
  // The page document drops its interactive document (made again later).
  virtual void DiscardInteractiveDocument() = 0;
  // A node leaves the tree: detached, and deleted when its references
  // allow.
  virtual void RemoveSubtree(MarkupNode* node) = 0;
};
