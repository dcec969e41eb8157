// Doubles of what lies above the tree builder: a layout that answers each
// element type as told, a page document that counts its notices, and a host
// with preferences and a script runner.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/parse/builder/tree_builder.h"

namespace tree_builder_test {

// Stands in for the layout, the page document and the host, so that tree builder tests need none
// of them. LayoutDouble looks its results up in a table the test fills and can be told to fail
// styling or to suspend layout. PageDouble and HostDouble mostly count or collect calls for the
// test to compare afterwards, while plain public fields steer their answers. Only HostDouble
// carries state from one answer to another: running a script decides what IsAtEnd says next.
class LayoutDouble : public CascadeLayoutHost {
 public:
  bool IsLayoutSuspended() const override { return suspended; }
  void ApplyPseudoClassState(MarkupNode*) override { ++pseudo_updates; }
  bool ComputeStyle(CascadeNode*, CascadeNode*, bool) override {
    ++styles;
    // The call is counted before it fails, so styles gives the attempts, not the successes.
    return !fail_style;
  }
  bool GivesContent(CascadeNode*) override { return generated_content; }
  int32_t CreateLayoutBox(CascadeNode* node) override {
    ++boxes;
    MarkupNode* element = node->Element();
    MarkupNode* parent = element->ParentNode();
    for (const Answer& answer : answers) {
      // The first row that fits wins, so a row naming a parent has to stand before one with
      // parent_type 0 for the same type. With {5, 0, 1} ahead of {5, 7, 2}, a type 5 element under
      // a type 7 parent gets 1. An element without a parent fits only rows with parent_type 0.
      if (element->Type() == answer.type && (answer.parent_type == 0 || (parent && parent->Type() == answer.parent_type)))
        return answer.result;
    }
    return 0;
  }
  void ClearFollowing(CascadeNode*) override { ++cleared; }
  void MarkForRestyle(CascadeNode*) override { ++restyled; }
  void AddPlaceholderBox(MarkupNode*) override { ++placeholders; }

  struct Answer {
    int32_t type;
    int32_t parent_type;
    int32_t result;
  };
  std::vector<Answer> answers;
  bool suspended = false;
  bool fail_style = false;
  bool generated_content = true;
  int styles = 0, boxes = 0, cleared = 0, restyled = 0, placeholders = 0, pseudo_updates = 0;
};

class PageDouble : public PageDocumentView {
 public:
  bool IsShown() override { return shown; }
  void PostReflowMessage() override { ++reflows; }
  void RequestFullLayout() override { ++full_layouts; }
  void ClearRememberedPositions() override { ++cleared_positions; }
  bool HandleFrameChange(MarkupNode*) override { return handles_frames; }
  void RequestFrameLayout() override { ++frame_layouts; }
  void SvgLayoutChange(MarkupNode*) override { ++svg_changes; }
  void TellBoxDirty(MarkupNode*) override { ++boxes_told; }
  void NodeInserted(MarkupNode*) override { ++inserted; }
  void NodeRemoved(MarkupNode*) override { ++removed; }
  void ReleaseNode(MarkupNode*) override { ++released; }
  void ForgetElementLoads(MarkupNode* node) override { loads_forgotten.push_back(node); }
  // While wrapped is null the answer is false for any real node.
  bool HasScriptWrapper(MarkupNode* node) override { return node == wrapped; }

  bool shown = true;
  bool handles_frames = false;
  MarkupNode* wrapped = nullptr;
  int reflows = 0, full_layouts = 0, cleared_positions = 0, frame_layouts = 0, svg_changes = 0, boxes_told = 0;
  int inserted = 0, removed = 0, released = 0;
  std::vector<MarkupNode*> loads_forgotten;
};

class HostDouble : public TreeBuilderHost {
 public:
  bool IsSourceAllowed(std::u16string_view src) override { return src != u"refused"; }
  // A preference is on when its key is in the map, whatever bool is stored with it.
  bool DisplayPreference(int32_t which) override { return preferences.count(which) != 0; }
  bool IsOpenedByScript() override { return false; }
  bool IsAtEnd() override { return !blocked; }
  bool IsParsingScriptOutput() override { return script_output; }
  int32_t RunScriptElement(MarkupNode* script) override {
    ran.push_back(script);
    // Set anew at each run: after a blocking script IsAtEnd answers false until the test clears
    // blocked or a later script runs without blocking.
    blocked = block_scripts;
    return block_scripts ? 3 : 0;
  }
  bool IsHeadWaiting() override { return true; }
  void ScriptSkipped(MarkupNode*) override { ++skipped; }
  void OnStyleElementComplete(MarkupNode*) override { ++styles; }
  void InitTextareaValue(MarkupNode*) override { ++textareas; }
  void AttributeAdded(MarkupNode*, int32_t code) override { added.push_back(code); }
  void ReflowRoot() override { ++root_reflows; }

  std::map<int32_t, bool> preferences;
  bool block_scripts = false;
  bool script_output = false;
  // A script that blocked has not run to its end yet.
  bool blocked = false;
  std::vector<MarkupNode*> ran;
  std::vector<int32_t> added;
  int skipped = 0, styles = 0, textareas = 0, root_reflows = 0;
};

}  // namespace tree_builder_test
