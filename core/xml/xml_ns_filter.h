// XmlNsFilter: between the scanner and the parse's token sink. It enforces
// the rules that span tokens (what may stand outside the document element,
// matching tags within one entity, unique attributes), adds default
// attributes from the DTD and from known document types, processes
// namespace declarations, resolves names, marks ID attributes, and warns
// when a namespace declaration exists only as a default from outside the
// document. Its errors are recorded on the scanner (result RESULT_ERROR).
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"
#include "core/xml/xml_reader_io.h"
#include "core/xml/xml_token.h"

class XmlEntityDecl;
class XmlNsBinding;
class XmlScanner;

// Where the filter's console messages go; the reader fills it.
class XmlConsoleHook {
 public:
  virtual ~XmlConsoleHook();
  virtual void PostMessage(int32_t level, const uni_char* text, const XmlRange& range) = 0;
};

class XmlNsFilter {
 public:
  static constexpr int32_t WARNING_LEVEL = 2;

  // Starts from the given bindings (a reference is taken; null allowed).
  XmlNsFilter(XmlScanner* scanner, XmlTokenSink* next, bool fragment, XmlNsBinding* bindings) noexcept;
  XmlNsFilter(const XmlNsFilter&) = delete;
  XmlNsFilter& operator=(const XmlNsFilter&) = delete;
  ~XmlNsFilter();

  XmlTokenSink::Result HandleToken(XmlToken* token);
  void SetNextSink(XmlTokenSink* next) noexcept { next_ = next; }
  void SetConsoleHook(XmlConsoleHook* hook) noexcept { console_ = hook; }
  // Frees the frames and releases the bindings.
  void Destroy() noexcept;

 private:
  struct NamespaceNode {
    // 1: supplied by a default; 0: declared in the document over a prefix a
    // default of an enclosing element supplied.
    int32_t origin;
    bool warned;
    // Owned copies; a null prefix is the default namespace.
    uni_char* prefix;
    int32_t prefix_length;
    uni_char* uri;
    NamespaceNode* next;
  };
  struct Frame {
    Frame* enclosing;
    Frame* next_free;
    const XmlEntityDecl* entity;
    // Into the shared name buffer.
    int32_t name_at;
    int32_t name_length;
    const uni_char* uri;
    int32_t uri_length;
    XmlRange range;
    NamespaceNode* nodes;
  };

  XmlTokenSink::Result Pass(XmlToken* token);
  XmlTokenSink::Result Error(int32_t code, XmlToken* token, int32_t attribute = -1, int32_t related = -1);
  XmlTokenSink::Result StartTag(XmlToken* token);
  // For an empty-element tag the token is not passed again.
  XmlTokenSink::Result EndTag(XmlToken* token, bool empty);
  XmlTokenSink::Result CheckDuplicates(XmlToken* token);
  // False when a declared default's name is no qualified name: written in
  // the tag it would not be read, so it is refused here the same way.
  bool AddDefaults(XmlToken* token, Frame* frame);
  void AddDefault(XmlToken* token, Frame* frame, const XmlQName& name, const uni_char* value, int32_t value_length,
                  bool namespace_candidate);
  void AddNode(Frame* frame, int32_t origin, const uni_char* prefix, int32_t prefix_length, const uni_char* uri);
  // The innermost node for the prefix and the frame that holds it.
  NamespaceNode* FindNode(const uni_char* prefix, int32_t prefix_length, Frame** holder) const noexcept;
  void WarnIfDefaulted(const uni_char* prefix, int32_t prefix_length);
  void FreeFrame(Frame* frame) noexcept;
  const uni_char* FrameName(const Frame* frame) const noexcept { return names_ + frame->name_at; }

  XmlScanner* scanner_;
  XmlTokenSink* next_;
  XmlConsoleHook* console_ = nullptr;
  bool fragment_;
  XmlNsBinding* bindings_;
  int32_t depth_;

  Frame* innermost_ = nullptr;
  Frame* free_frames_ = nullptr;
  uni_char* names_ = nullptr;
  int32_t names_length_ = 0;
  int32_t names_capacity_ = 0;
  int32_t* hash_slots_ = nullptr;
  int32_t hash_capacity_ = 0;

  bool seen_xml_declaration_ = false;
  bool seen_doctype_ = false;
  bool seen_other_ = false;
  bool seen_whitespace_ = false;
  bool seen_document_element_ = false;
  bool any_dtd_node_ = false;
};
