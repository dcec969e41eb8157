// The tree builder fed as the page document will feed it: the text in
// chunks, what a call leaves offered again in front of the next chunk, each
// call resuming where the last one stopped. The dump writes every node one
// a line: its name, origin, complete flag, end-tag node (by its number in
// document order), attributes and text.
#pragma once

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/base/strings/text_buffer.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/parse/builder/tree_builder.h"
#include "core/doctree/parse/markup_doc_state.h"

namespace tree_builder_test {

inline std::u16string Wide(std::string_view text) {
  std::u16string out;
  for (unsigned char c : text) out += static_cast<char16_t>(c);
  return out;
}

inline std::string Narrow(const uni_char* text, int32_t length) {
  std::string out;
  for (int32_t i = 0; i < length; ++i) {
    const uni_char c = text[i];
    if (c == '\n') {
      out += "\\n";
    } else if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      snprintf(escape, sizeof escape, "\\%04x", static_cast<unsigned>(c));
      out += escape;
    }
  }
  return out;
}

inline std::string NodeText(const MarkupNode* node) {
  // Text is read by its length: it may hold a NUL.
  if (node->IsText()) return Narrow(node->GetTextData(), node->GetOwnTextLength());
  if (node->Type() == NODE_TYPE_TEXT_GROUP) {
    std::string out;
    for (const MarkupNode* part = node->FirstChildNode(); part; part = part->NextSiblingNode()) out += NodeText(part);
    return out;
  }
  TextBuffer buffer;
  if (node->AppendTextContent(nullptr, &buffer) != STATUS_OK) return "<no memory>";
  return Narrow(buffer.CStr(), buffer.Length());
}

inline std::string NodeName(const MarkupNode* node) {
  switch (node->Type()) {
    case NODE_TYPE_TEXT:
    case NODE_TYPE_TEXT_GROUP:
      return "\"" + NodeText(node) + "\"";
    case NODE_TYPE_COMMENT:
      return "<!--" + NodeText(node) + "-->";
    case NODE_TYPE_PROCESSING_INSTRUCTION:
      return "<?" + NodeText(node) + ">";
    case 136: {
      TextBuffer buffer;
      const uni_char* text = node->GetAttributeAsString(HTML_ATTRIBUTE_CONTENT, 0, false, false, &buffer);
      return "<!" + (text ? Narrow(text, static_cast<int32_t>(std::u16string_view(text).size())) : "") + ">";
    }
    default:
      break;
  }
  const uni_char* name = node->GetTagName();
  std::string out = "<";
  for (; name && *name; ++name) out += static_cast<char>(*name >= 'A' && *name <= 'Z' ? *name + 32 : *name);
  return out + ">";
}

inline std::string Attributes(const MarkupNode* node, bool sorted) {
  std::vector<std::string> pairs;
  const AttrEntry* slots = node->IsElement() ? node->Slots() : nullptr;
  for (int32_t i = 0; slots && i < node->SlotCount(); ++i) {
    const uni_char* name = node->GetAttributeName(i);
    if (!name) continue;
    TextBuffer buffer;
    const uni_char* value = node->GetAttributeAsStringAt(i, slots[i].Code(), false, &buffer);
    std::string pair = Narrow(name, static_cast<int32_t>(std::u16string_view(name).size())) + "=\"" +
                       (value ? Narrow(value, static_cast<int32_t>(std::u16string_view(value).size())) : "") + "\"";
    pairs.push_back(pair);
  }
  if (sorted) std::sort(pairs.begin(), pairs.end());
  std::string out;
  for (const std::string& pair : pairs) out += " " + pair;
  return out;
}

// Under the root, two spaces a level; "o<n>" for an origin other than 0,
// "c" complete, "e#<n>" the end-tag node, "*" the end-tag flag.
inline std::string Dump(const MarkupNode* root) {
  std::map<const TreeNode*, int> numbers;
  int n = 0;
  for (const TreeNode* walk = root->FirstChild(); walk; walk = walk->Next()) {
    numbers[walk] = ++n;
    if (static_cast<const MarkupNode*>(walk)->Type() == NODE_TYPE_TEXT_GROUP) walk = walk->LastDescendant();
  }
  std::string out;
  for (const TreeNode* walk = root->FirstChild(); walk; walk = walk->Next()) {
    const MarkupNode* node = static_cast<const MarkupNode*>(walk);
    out += std::string(static_cast<size_t>(2 * (node->Depth() - 2)), ' ') + NodeName(node);
    if (node->IsElement()) {
      out += Attributes(node, false);
      if (node->Origin() != 0) out += " o" + std::to_string(node->Origin());
      if (node->IsClosed()) out += " c";
      if (const MarkupNode* end = node->GetEndTagNode(false)) out += " e#" + std::to_string(numbers[end]);
    }
    if (node->CarriesEndTag()) out += " *";
    out += "\n";
    if (node->Type() == NODE_TYPE_TEXT_GROUP) {
      const TreeNode* after = walk->NextAfterSubtree();
      while (walk->Next() != after) walk = walk->Next();
    }
  }
  return out;
}

// The tree as a peer reader writes it: elements with sorted attributes and
// text, one a line after its depth under the document element.
inline std::string PlainDump(const MarkupNode* root) {
  std::string out;
  for (const TreeNode* walk = root->FirstChild(); walk; walk = walk->Next()) {
    const MarkupNode* node = static_cast<const MarkupNode*>(walk);
    const std::string depth = std::to_string(node->Depth() - 2) + " ";
    if (node->IsText() || node->Type() == NODE_TYPE_TEXT_GROUP) {
      out += depth + NodeName(node) + "\n";
      const TreeNode* after = walk->NextAfterSubtree();
      while (walk->Next() != after) walk = walk->Next();
    } else if (node->IsElement()) {
      std::string name = NodeName(node);
      out += depth + name.substr(0, name.size() - 1) + Attributes(node, true) + ">\n";
    }
  }
  return out;
}

struct FeedOptions {
  bool standards = false;
  bool scripting = true;
  CascadeLayoutHost* layout = nullptr;
  TreeBuilderHost* host = nullptr;
  ElementInsertionHooks* hooks = nullptr;
  PageDocumentView* page = nullptr;
};

// A document being parsed: its state, root and cascade chain.
class TreeFeeder {
 public:
  explicit TreeFeeder(const FeedOptions& options = {}) : options_(options) {
    state_.SetStandardsMode(options.standards);
    state_.SetRunScripts(options.scripting);
    state_.SetBuilderHost(options.host);
    state_.SetInsertionHooks(options.hooks);
    state_.SetPageView(options.page);
    root_ = MarkupNode::Create();
    chain_.SetElement(root_);
  }
  ~TreeFeeder() {
    if (root_) MarkupNode::DeleteSubtree(root_);
  }
  TreeFeeder(const TreeFeeder&) = delete;
  TreeFeeder& operator=(const TreeFeeder&) = delete;

  // Offers the chunk after what is left; the last result.
  int32_t Feed(std::u16string_view chunk, bool more) {
    pending_ += chunk;
    for (;;) {
      const uni_char* start = pending_.data();
      const uni_char* position = start;
      CascadeNode* point = state_.CurrentCascadeNode();
      MarkupNode* resume = point ? point->Element() : nullptr;
      ++calls_;
      last_ = root_->LoadMarkup(&state_, &position, start + pending_.size(), more, 0, resume, &chain_,
                                options_.layout);
      const size_t consumed = static_cast<size_t>(position - start);
      pending_.erase(0, consumed);
      if (last_ != LOAD_SUSPENDED || consumed == 0 || pending_.empty()) break;
    }
    return last_;
  }

  int32_t FeedChunks(const std::vector<std::u16string>& chunks) {
    for (size_t i = 0; i < chunks.size(); ++i) Feed(chunks[i], i + 1 < chunks.size());
    return last_;
  }

  // The document resuming a parse that layout stopped: each stop inserted
  // one more element, so the calls are bounded by the text left.
  int32_t ResumeStopped() {
    for (size_t calls = 4 * (pending_.size() + 2); last_ == INSERT_STOP && calls > 0; --calls) Feed({}, false);
    return last_;
  }

  // The whole text ended with the root's content and nothing left over.
  bool Finished() const { return last_ == LOAD_ELEMENT_ENDED && pending_.empty(); }

  MarkupNode* Root() const { return root_; }
  MarkupDocState& State() { return state_; }
  CascadeNode& Chain() { return chain_; }
  int32_t Calls() const { return calls_; }
  int32_t Last() const { return last_; }
  const std::u16string& Pending() const { return pending_; }

 private:
  FeedOptions options_;
  MarkupDocState state_;
  MarkupNode* root_ = nullptr;
  CascadeNode chain_;
  std::u16string pending_;
  int32_t last_ = 0;
  int32_t calls_ = 0;
};

inline std::string DumpOf(std::string_view markup, const FeedOptions& options = {}) {
  TreeFeeder feeder(options);
  feeder.Feed(Wide(markup), false);
  std::string dump = Dump(feeder.Root());
  if (!feeder.Finished()) dump += "[unfinished " + std::to_string(feeder.Last()) + "]\n";
  return dump;
}

}  // namespace tree_builder_test
