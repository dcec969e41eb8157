// XmlTreeBuilder: the token sink that turns one XML parse into markup nodes.
// In document mode the nodes go into the page's tree with every effect of
// insertion, following the document's cascade chain as its element stack;
// in target mode a detached tree (or only the element with a given ID) is
// built and delivered at the end of input; in node-sink mode each node is
// handed to a sink as soon as it is made. No recursion on depth: the stack
// is the chain, or the current node's parent links.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/doctree/attributes/token_attribute.h"
#include "core/doctree/nodes/node_blocks.h"
#include "core/xml/xml_reader_io.h"

class CascadeNode;
class MarkupDocState;
class MarkupDocument;
class MarkupNode;
class XmlReader;
class XmlReaderResume;
class XmlToken;
struct XmlQName;

// Receives the tree a target-mode builder made.
class XmlBuildTarget {
 public:
  virtual ~XmlBuildTarget();
  // The extracted element, or the detached root holding the whole
  // document; null when nothing was built. The target takes the tree.
  // STATUS_NO_MEMORY fails the parse as out of memory.
  virtual Status Deliver(MarkupNode* node) = 0;
  // No element had the asked id.
  virtual Status NotFound() = 0;
};

// Receives each node as a node-sink builder makes it.
class XmlNodeSink {
 public:
  virtual ~XmlNodeSink();
  // The sink takes the node, also when it answers a failure.
  virtual Status AddNode(MarkupNode* node) = 0;
  virtual Status EndElement() = 0;
};

// The document's web-feed reading, as the builder writes it.
inline constexpr int32_t XML_FEED_UNKNOWN = 0;
inline constexpr int32_t XML_FEED_RSS_ROOT = 1;
inline constexpr int32_t XML_FEED_FOUND = 2;

class XmlTreeBuilder : public XmlTokenSink {
 public:
  // Attributes that fit the shared entry array; more get an array of their
  // own.
  static constexpr int32_t SCRATCH_ATTRIBUTES = 244;
  // A node's slot count is 8 bits and its kind takes private slots too: a
  // tag with more attributes fails the parse rather than lose some.
  static constexpr int32_t MAX_ATTRIBUTES = 250;
  // The reader's error codes the builder fails a parse with.
  static constexpr int32_t ERROR_INVALID_START_TAG = 32;
  static constexpr int32_t ERROR_NAMESPACE = 70;

  // Document mode without a target, target mode with one (id null: the
  // fragment of the reader's URL, if any). STATUS_NO_MEMORY.
  static Status Make(Own<XmlTreeBuilder>* out, MarkupDocument* document, XmlBuildTarget* target,
                     const uni_char* id) noexcept;
  static Status MakeWithNodeSink(Own<XmlTreeBuilder>* out, MarkupDocument* document,
                                 XmlNodeSink* sink) noexcept;

  ~XmlTreeBuilder() override;
  XmlTreeBuilder(const XmlTreeBuilder&) = delete;
  XmlTreeBuilder& operator=(const XmlTreeBuilder&) = delete;

  // The id is copied (null or empty: the whole document); STATUS_NO_MEMORY.
  Status SetTarget(XmlBuildTarget* target, const uni_char* id) noexcept;

  Result HandleToken(XmlToken* token) override;
  // The reader hands over its resume object after a suspension.
  void Suspended(XmlReaderResume* resume) override { TakeResumeCallback(resume); }
  void TakeResumeCallback(XmlReaderResume* resume) noexcept { resume_ = resume; }
  // Goes on with a kept resume object (the script that held the parse has
  // run).
  void ResumeReader() noexcept;
  bool IsWaitingForResume() const noexcept { return resume_ != nullptr; }

  // Target mode: the tree built so far and not delivered (deleted with the
  // builder).
  MarkupNode* BuiltTree() const noexcept { return built_; }

 private:
  explicit XmlTreeBuilder(MarkupDocument* document) noexcept : document_(document) {}

  bool InTargetMode() const noexcept { return target_ != nullptr; }
  bool InSinkMode() const noexcept { return sink_ != nullptr; }
  bool InDocumentMode() const noexcept { return !target_ && !sink_; }
  bool Extracting() const noexcept { return target_id_ != nullptr; }
  MarkupDocState* State() const noexcept;
  // Null in node-sink mode, the current node in target mode, else the
  // element of the chain's current entry.
  MarkupNode* InsertionParent() const noexcept;

  void TakeFirstToken(XmlToken* token) noexcept;
  Result StartElement(XmlToken* token);
  Result EndElement();
  Result EndDocumentElement();
  Result AddCharacterNode(XmlToken* token);
  Result AddDoctype(XmlToken* token);
  Result AddProcessingInstruction(XmlToken* token);
  Result EndOfInput();
  // The namespace index of a name as written; a full registry fails the
  // parse (*result set).
  int32_t NamespaceIndexOf(XmlToken* token, const XmlQName& name, int32_t attribute,
                           Result* result) noexcept;
  // Fills the entries for the element's attributes: RESULT_CONTINUE, or a
  // failure with nothing kept.
  Result BuildEntries(XmlToken* token, TokenAttribute* entries, uint32_t namespace_type,
                      bool unknown, Own<uni_char[]>* written_name, bool* found);
  // Hands the node to the sink or places it: RESULT_CONTINUE or a failure,
  // the node gone then.
  Result Hand(MarkupNode* node, MarkupNode* parent);
  Status PlaceInTarget(MarkupNode* node, MarkupNode* parent) noexcept;
  Status PlaceInDocument(MarkupNode* node, MarkupNode* parent) noexcept;
  void NoteFeed(MarkupNode* element, MarkupNode* parent) noexcept;
  // An unplaced node goes, its references released first.
  void Drop(MarkupNode* node) noexcept;
  // Fails the parse at the token with the reader's error code.
  Result Fail(XmlToken* token, int32_t code, int32_t attribute) noexcept;

  MarkupDocument* document_;
  XmlReader* reader_ = nullptr;
  XmlReaderResume* resume_ = nullptr;
  XmlNodeSink* sink_ = nullptr;
  XmlBuildTarget* target_ = nullptr;
  Own<uni_char[]> target_id_;
  int32_t target_id_length_ = 0;
  bool id_given_ = false;
  bool started_ = false;
  bool found_ = false;
  bool complete_ = false;
  // Target mode: the node the next one goes under, and the top of the
  // tree (a root, or the extracted element) until it is delivered.
  MarkupNode* current_ = nullptr;
  MarkupNode* built_ = nullptr;
  TokenAttribute scratch_[SCRATCH_ATTRIBUTES + 2];
  // The nodes made here and their texts, next to each other in the order
  // of the document; the elements' slots and names in blocks of their own,
  // in the same order, so a walk that reads no names reads nodes only.
  NodeBlocks blocks_;
  NodeBlocks parts_;
};
