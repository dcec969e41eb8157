// Test support for the XSLT output sinks: result events written as data,
// played into a sink inside a recovery frame; a target that keeps what it
// is given; doubles of the compiled style sheet and of the HTML element
// names; and parsed documents turned into the events a transformation
// copying them would make.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/xml/output/xslt_html_writer.h"
#include "core/xml/output/xslt_output_buffer.h"
#include "core/xml/output/xslt_output_settings.h"
#include "core/xml/output/xslt_output_sink.h"
#include "core/xml/views/xml_tree_view.h"
#include "core/base/strings/text_buffer.h"
#include "core/xml/xml_namespaces.h"
#include "core/xml/xml_names.h"
#include "core/xml/xml_reader.h"
#include "core/xml/xml_reader_io.h"
#include "core/xml/xml_token.h"
#include "core/xml/xml_url.h"

// Describes output calls as plain records, replays them into a sink and turns what comes out into
// comparable text. Records come from the small builders, from a parsed document through
// XsltTestEventsOf, or from raw bytes through XsltTestEventsFromBytes; XsltPlay then sends them in
// order to an XsltOutputSink. Named records must have passed through XsltSplit, because XsltPlay
// lends the sink pointers to the split prefix and local name instead of building them. Playing
// happens inside a recovery frame, so a raise in the sink comes back as a status. XsltTestDump
// gives a resulting tree a compact text form.
struct XsltTestEvent {
  // S start, A attribute, T text, C comment, P processing instruction,
  // E end.
  char kind = 0;
  // Empty means no namespace; XsltTestName passes it on as null.
  std::u16string uri = {};
  // For a processing instruction this is the target, which XsltPlay passes on unsplit.
  std::u16string qname = {};
  std::u16string text = {};
  // Read for text events alone, where true asks for output without escaping.
  bool flag = false;
  // Read for attribute events alone and handed to AddAttribute.
  bool is_id = false;
  // The qualified name split, so that playing allocates nothing.
  std::u16string prefix = {};
  std::u16string local = {};
};

// Splits at the first colon: p:e gives prefix p and local e, while e gives an empty prefix and
// local e. The record is taken and returned by value, so builders can wrap a temporary.
inline XsltTestEvent XsltSplit(XsltTestEvent event) {
  const size_t colon = event.qname.find(u':');
  if (colon == std::u16string::npos) {
    event.local = event.qname;
  } else {
    event.prefix = event.qname.substr(0, colon);
    event.local = event.qname.substr(colon + 1);
  }
  return event;
}

inline XsltTestEvent XsltStart(std::u16string qname, std::u16string uri = u"") {
  return XsltSplit({'S', std::move(uri), std::move(qname)});
}
inline XsltTestEvent XsltEnd(std::u16string qname, std::u16string uri = u"") {
  return XsltSplit({'E', std::move(uri), std::move(qname)});
}
// The URI comes last here so that it can default to none, although in the record it stands before
// the name.
inline XsltTestEvent XsltAttr(std::u16string qname, std::u16string value, std::u16string uri = u"") {
  return XsltSplit({'A', std::move(uri), std::move(qname), std::move(value)});
}
inline XsltTestEvent XsltText(std::u16string text, bool disable_output_escaping = false) {
  return {'T', u"", u"", std::move(text), disable_output_escaping};
}
inline XsltTestEvent XsltComment(std::u16string text) { return {'C', u"", u"", std::move(text)}; }
inline XsltTestEvent XsltPi(std::u16string target, std::u16string data) {
  return XsltSplit({'P', u"", std::move(target), std::move(data)});
}

// A shallow name over the event's strings.
inline void XsltTestName(XmlPrefixedName* name, const XsltTestEvent& event) {
  // The name borrows the event's buffers, so the event must outlive it and stay unchanged
  // meanwhile. An empty URI or prefix becomes null, the form for an absent one.
  name->SetShallow(event.uri.empty() ? nullptr : event.uri.c_str(), event.prefix.empty() ? nullptr : event.prefix.c_str(),
                   event.local.c_str());
}

// Plays the events (and the end of output when asked) into the sink;
// the status of the output or the raised one.
inline Status XsltPlay(XsltOutputSink* sink, const std::vector<XsltTestEvent>& events, bool end = true,
                       std::vector<bool>* accepted = nullptr) {
  // Most of the sink's calls return no status, so a failure inside them shows itself as a raise.
  // The frame turns that into the returned status, and the events after it are not played.
  return RecoveryFrame::Run([&]() -> Status {
    for (const XsltTestEvent& event : events) {
      XmlPrefixedName name;
      XsltTestName(&name, event);
      switch (event.kind) {
        case 'S': sink->StartElement(name); break;
        case 'A': sink->AddAttribute(name, event.text.c_str(), event.is_id, true); break;
        case 'T': {
          // The answer tells whether the sink took the text. The list gets one entry per text
          // event and none for other kinds, so its indexes count texts, not events.
          const bool took = sink->Characters(event.text.c_str(), event.flag);
          if (accepted) accepted->push_back(took);
          break;
        }
        case 'C': sink->Comment(event.text.c_str()); break;
        case 'P': sink->ProcessingInstruction(event.qname.c_str(), event.text.c_str()); break;
        case 'E': sink->EndElement(name); break;
      }
    }
    // Passing false for end leaves the output open, so that a later call can play further events
    // into the same sink.
    return end ? sink->EndOfOutput() : STATUS_OK;
  });
}

class XsltStringTarget : public XsltOutputTarget {
 public:
  // A refused write changes neither the text nor the counter, so writes counts the successful
  // calls. The text is taken by count and need not end in a zero.
  Status Write(const uni_char* text, int32_t count) noexcept override {
    if (fail_writes) return STATUS_ERROR;
    text_.append(text, static_cast<size_t>(count));
    ++writes;
    return STATUS_OK;
  }
  Status Finish() noexcept override {
    ++finished;
    return STATUS_OK;
  }
  const std::u16string& Text() const { return text_; }
  // Keeps the room, so that a sweep's target allocates nothing.
  void Clear() {
    // Room for 65536 units is reserved up front; writes that stay within it need no allocation.
    text_.reserve(1 << 16);
    text_.clear();
    // fail_writes is a setting and not a result, so it keeps its value.
    writes = finished = 0;
  }

  bool fail_writes = false;
  int32_t writes = 0;
  int32_t finished = 0;

 private:
  std::u16string text_;
};

// The compiled style sheet as the writers see it.
class XsltTestSheet : public XsltOutputStylesheet {
 public:
  const XsltOutputSettings* OutputSettings() const noexcept override { return &settings; }
  // Compares the local name alone: an entry c matches c as well as p:c in whatever namespace. A
  // null local name is looked up as the empty string.
  bool IsCdataElement(const XmlNsName& name) const noexcept override {
    return cdata.find(std::u16string_view(name.Local() ? name.Local() : u"")) != cdata.end();
  }
  // The XSLT namespace counts as excluded even when the set is empty. The first argument is
  // ignored, so the answer does not depend on the element. The URI must not be null, because a
  // string_view is made from it.
  bool IsExcludedNamespace(const void*, const uni_char* uri) const noexcept override {
    return excluded.find(std::u16string_view(uri)) != excluded.end() || std::u16string_view(uri) == XML_XSLT_NAMESPACE;
  }
  bool IsExtensionNamespace(const void*, const uni_char* uri) const noexcept override {
    return extensions.find(std::u16string_view(uri)) != extensions.end();
  }

  XsltOutputSettings settings;
  // Transparent, so that a look-up allocates nothing.
  std::set<std::u16string, std::less<>> cdata;
  std::set<std::u16string, std::less<>> excluded;
  std::set<std::u16string, std::less<>> extensions;
};

// The HTML 4.01 element names, as the markup layer's table holds them.
class XsltTestHtmlNames : public XsltHtmlElementNames {
 public:
  bool IsHtmlElementName(const uni_char* local) const noexcept override {
    // Built on the first call and shared by the later ones. The entries are lower case, which is
    // why the name is folded before the look-up.
    static const std::set<std::u16string, std::less<>> NAMES = {
        u"a",        u"abbr",     u"acronym", u"address",  u"applet",   u"area",     u"b",        u"base",
        u"basefont", u"bdo",      u"big",     u"blockquote", u"body",   u"br",       u"button",   u"caption",
        u"center",   u"cite",     u"code",    u"col",      u"colgroup", u"dd",       u"del",      u"dfn",
        u"dir",      u"div",      u"dl",      u"dt",       u"em",       u"fieldset", u"font",     u"form",
        u"frame",    u"frameset", u"h1",      u"h2",       u"h3",       u"h4",       u"h5",       u"h6",
        u"head",     u"hr",       u"html",    u"i",        u"iframe",   u"img",      u"input",    u"ins",
        u"isindex",  u"kbd",      u"label",   u"legend",   u"li",       u"link",     u"map",      u"menu",
        u"meta",     u"noframes", u"noscript", u"object",  u"ol",       u"optgroup", u"option",   u"p",
        u"param",    u"pre",      u"q",       u"s",        u"samp",     u"script",   u"select",   u"small",
        u"span",     u"strike",   u"strong",  u"style",    u"sub",      u"sup",      u"table",    u"tbody",
        u"td",       u"textarea", u"tfoot",   u"th",       u"thead",    u"title",    u"tr",       u"tt",
        u"u",        u"ul",       u"var"};
    char16_t lower[16];
    size_t length = 0;
    for (; local[length]; ++length) {
      // Tested before the write, since index 16 would lie past the buffer. Giving up loses no
      // match: the longest entry, blockquote, has 10 letters.
      if (length == 16) return false;
      const char16_t c = local[length];
      // Folds ASCII letters only, A (65) to a (97). Other characters stay as they are and so match
      // no entry.
      lower[length] = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    }
    return NAMES.find(std::u16string_view(lower, length)) != NAMES.end();
  }
};

// Turns parsed tokens into the events a copying transformation makes:
// names resolved against the declarations in scope, declarations passed
// on as xmlns attributes, CDATA as text.
class XsltTestEventRecorder : public XmlTokenSink {
 public:
  Result HandleToken(XmlToken* token) override {
    switch (token->Kind()) {
      case XML_TOKEN_START_TAG:
      case XML_TOKEN_EMPTY_TAG:
        Start(*token);
        // An empty tag opens and closes at once, so its scope is pushed and popped within this one
        // token.
        if (token->Kind() == XML_TOKEN_EMPTY_TAG) End();
        break;
      case XML_TOKEN_END_TAG: End(); break;
      case XML_TOKEN_TEXT:
      case XML_TOKEN_CDATA: {
        std::u16string text = Text(*token);
        // White space around the root element makes no event.
        if (scopes_.empty()) break;
        // Adjacent text and CDATA tokens grow one event, so t<![CDATA[<u>]]> is recorded as the
        // single text t<u>. A comment or tag in between starts a new one.
        if (!events.empty() && events.back().kind == 'T') {
          events.back().text += text;
        } else {
          events.push_back(XsltText(std::move(text)));
        }
        break;
      }
      // Unlike text, comments and PIs are recorded outside the root as well.
      case XML_TOKEN_COMMENT: events.push_back(XsltComment(Text(*token))); break;
      case XML_TOKEN_PI:
        events.push_back(XsltPi(Span(token->Name().local, token->Name().local_length),
                                std::u16string(token->Data(), static_cast<size_t>(token->DataLength()))));
        break;
      default: break;
    }
    return RESULT_CONTINUE;
  }

  std::vector<XsltTestEvent> events;

 private:
  // Pairs the bindings in force inside an element with its finished end event, so End() has no
  // name to resolve.
  struct Scope {
    std::map<std::u16string, std::u16string> bindings;
    XsltTestEvent end;
  };

  static std::u16string Span(const uni_char* text, int32_t length) {
    // A string must not be built from a null pointer, so an absent prefix or value becomes the
    // empty string here.
    return text ? std::u16string(text, static_cast<size_t>(length)) : std::u16string();
  }
  static std::u16string Text(const XmlToken& token) {
    // CopyText hands over a buffer that must be released with CoreFree, so the text is moved into
    // a string first. A null copy reads as empty text.
    uni_char* copy = token.CopyText();
    std::u16string text(copy ? copy : u"", copy ? static_cast<size_t>(token.GetTextLength()) : 0);
    CoreFree(copy);
    return text;
  }
  static std::u16string QName(const XmlQName& name) {
    std::u16string prefix = Span(name.prefix, name.prefix_length);
    std::u16string local = Span(name.local, name.local_length);
    return prefix.empty() ? local : prefix + u":" + local;
  }

  void Start(const XmlToken& token) {
    Scope scope;
    if (!scopes_.empty()) scope.bindings = scopes_.back().bindings;
    // Bound on each element, so that xml:lang resolves without a declaration and a repeated
    // declaration of xml counts as inherited.
    scope.bindings[u"xml"] = XML_XML_NAMESPACE;
    std::vector<XsltTestEvent> attributes;
    for (int32_t i = 0; i < token.AttributeCount(); ++i) {
      const XmlTokenAttribute* attribute = token.Attribute(i);
      const std::u16string prefix = Span(attribute->name.prefix, attribute->name.prefix_length);
      const std::u16string local = Span(attribute->name.local, attribute->name.local_length);
      const std::u16string value = Span(attribute->value, attribute->value_length);
      // A declaration the parent's scope already holds is no namespace
      // node the copy adds.
      const bool declaration = prefix == u"xmlns" || (prefix.empty() && local == u"xmlns");
      const std::u16string bound = prefix == u"xmlns" ? local : std::u16string();
      if (declaration) {
        auto inherited = scope.bindings.find(bound);
        // Skips a declaration that changes nothing. Under a parent with xmlns="urn:1", a second
        // xmlns="urn:1" is dropped, while xmlns="" differs and is kept. Where the prefix has no
        // binding yet, an empty value is dropped.
        if (inherited != scope.bindings.end() ? inherited->second == value : value.empty()) continue;
        scope.bindings[bound] = value;
      }
      attributes.push_back(XsltAttr(QName(attribute->name), value));
      // The flag comes from the parser, so a copy keeps the ID type that a DTD gave the attribute.
      attributes.back().is_id = (attribute->flags & XmlTokenAttribute::FLAG_ID) != 0;
    }
    const std::u16string prefix = Span(token.Name().prefix, token.Name().prefix_length);
    // Resolved after the attribute loop, because the tag's own declarations apply to its own name.
    // A prefix without a binding, such as the empty one with no default namespace, gives an empty
    // URI.
    XsltTestEvent start = XsltStart(QName(token.Name()), scope.bindings[prefix]);
    events.push_back(start);
    // A second pass, for the same reason: an attribute may stand before the declaration of its
    // prefix. Attributes without a prefix keep their empty URI, since the default namespace does
    // not apply to them.
    for (XsltTestEvent& attribute : attributes) {
      const size_t colon = attribute.qname.find(u':');
      const std::u16string attribute_prefix = colon == std::u16string::npos ? u"" : attribute.qname.substr(0, colon);
      if (attribute_prefix == u"xmlns" || attribute.qname == u"xmlns") {
        attribute.uri = XML_XMLNS_NAMESPACE;
      } else if (!attribute_prefix.empty()) {
        attribute.uri = scope.bindings[attribute_prefix];
      }
      events.push_back(std::move(attribute));
    }
    // Made from the start event, so both carry the same name and URI.
    scope.end = XsltEnd(start.qname, start.uri);
    scopes_.push_back(std::move(scope));
  }

  void End() {
    // Needs an open element; the stack is not checked for being empty.
    events.push_back(scopes_.back().end);
    scopes_.pop_back();
  }

  std::vector<Scope> scopes_;
};

// The events of a copying transformation over the document; false when it
// does not parse.
inline bool XsltTestEventsOf(const std::u16string& document, std::vector<XsltTestEvent>* events) {
  // Declared before the reader, which holds a pointer to it, so it is destroyed after the reader.
  XsltTestEventRecorder recorder;
  Own<XmlReader> reader;
  if (XmlReader::Make(&reader, nullptr, nullptr, &recorder, XmlUrl(), XmlReaderServices()) != STATUS_OK)
    return false;
  int32_t consumed = 0;
  if (reader->Feed(document.data(), static_cast<int32_t>(document.size()), false, &consumed) != STATUS_OK)
    return false;
  // The caller's vector is written only after this test, so a document that fails leaves it
  // untouched.
  if (reader->IsFailed() || !reader->IsFinished()) return false;
  *events = std::move(recorder.events);
  return true;
}

// Gives the local name without prefix or URI, and an empty string for a node without a name.
inline std::u16string XsltTestNameOf(XmlTreeView* view, XmlTreeNode node) {
  XmlPrefixedName name;
  view->GetName(&name, node);
  return name.Local() ? name.Local() : u"";
}

// The tree written back as text: elements with attributes, text, comments
// and PIs, which shows its shape and its joins.
// Namespace declarations are left out on request.
inline std::u16string XsltTestDump(XmlTreeView* view, XmlTreeNode node, bool without_declarations = false) {
  std::u16string out;
  TextBuffer scratch;
  const uni_char* text = nullptr;
  switch (view->GetNodeType(node)) {
    case XML_TREE_ELEMENT: {
      out += u"<" + XsltTestNameOf(view, node);
      XmlTreeAttributeList* list = view->GetAttributes(node, false, without_declarations);
      for (int32_t i = 0; i < list->Count(); ++i) {
        XmlPrefixedName name;
        const uni_char* value = nullptr;
        bool id = false, specified = false;
        // One unreadable attribute replaces the whole element, children included, with the mark.
        if (list->Get(i, &name, &value, &id, &specified, &scratch) != STATUS_OK) return u"!";
        out += std::u16string(u" ") + name.Local() + u"=" + value;
      }
      out += u">";
      for (XmlTreeNode child = view->GetFirstChild(node); child; child = view->GetNextSibling(child))
        out += XsltTestDump(view, child, without_declarations);
      return out + u"</>";
    }
    // The root has no mark of its own; its children are simply written one after another.
    case XML_TREE_ROOT:
      for (XmlTreeNode child = view->GetFirstChild(node); child; child = view->GetNextSibling(child))
        out += XsltTestDump(view, child, without_declarations);
      return out;
    case XML_TREE_TEXT: (void)view->GetText(&text, node, &scratch); return u"[" + std::u16string(text) + u"]";
    case XML_TREE_COMMENT: (void)view->GetText(&text, node, &scratch); return u"C:" + std::u16string(text);
    case XML_TREE_PROCESSING_INSTRUCTION:
      (void)view->GetText(&text, node, &scratch);
      return u"?" + std::u16string(view->GetPiTarget(node)) + u" " + text;
  }
  return u"!";
}


// A random result inside one root element, read from bytes: each byte picks
// an event, the next ones its name or text from pools of hostile texts
// ("]]>", "--", "?>", controls, lone surrogates) or from the bytes
// themselves. Ends close every open element. Unescaped text only when
// asked.
inline std::vector<XsltTestEvent> XsltTestEventsFromBytes(const uint8_t* data, size_t size, bool unescaped) {
  // There are 20 entries, so the 200 byte values that pick from this pool hit each one ten times.
  static const char16_t* const TEXTS[] = {u"",    u"a",      u"]]>",   u"]]",   u"]",     u">",     u"--",
                                          u"-",   u"?>",     u"?",     u"<&\"'", u"\u0001", u"\xD800", u"\xDC00x",
                                          u"\r\n\t", u"\uFFFE", u"\U00010000", u"&amp;", u"<b>x</b>", u"\u00e4 b"};
  struct Name {
    const char16_t* qname;
    const char16_t* uri;
  };
  static const Name ELEMENTS[] = {{u"e", u""},        {u"html", u""},   {u"script", u""}, {u"br", u""},
                                  {u"input", u""},    {u"a", u""},      {u"c", u""},      {u"p:e", u"urn:p"},
                                  {u"svg", u"http://www.w3.org/2000/svg"}, {u"e", u"urn:d"}, {u"q:f", u"urn:p"},
                                  {u"HTML", u""}};
  static const Name ATTRIBUTES[] = {{u"a", u""},         {u"href", u""},        {u"checked", u""},
                                    {u"p:a", u"urn:p"},  {u"q:a", u"urn:q"},    {u"xmlns:p", XML_XMLNS_NAMESPACE},
                                    {u"xmlns", XML_XMLNS_NAMESPACE}, {u"id", u""}, {u"xml:lang", XML_XML_NAMESPACE}};
  std::vector<XsltTestEvent> events = {XsltStart(u"r")};
  std::vector<XsltTestEvent> open;
  size_t at = 0;
  // Gives 0 once the bytes run out, so an event begun on the last byte is still completed, and the
  // same bytes yield the same events.
  auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  auto text = [&]() -> std::u16string {
    const uint8_t pick = next();
    // A byte of 21 picks entry 1, the text a.
    if (pick < 200) return TEXTS[pick % (sizeof TEXTS / sizeof *TEXTS)];
    std::u16string bytes;
    // For bytes from 200 up the remainder by 8 is the length: 203 takes up to three bytes as
    // characters, 200 none. A zero byte may land inside the text, and XsltPlay, which passes
    // zero-terminated strings, then delivers just the part before it.
    for (uint8_t length = pick % 8; length > 0 && at < size; --length) bytes += static_cast<char16_t>(next());
    return bytes;
  };
  // Both limits bound the output. Each round adds at most one event, so the total is at most 400,
  // plus 40 ends for open elements, plus the end of r.
  while (at < size && events.size() < 400) {
    const uint8_t op = next();
    // The low three bits choose the kind, which leaves bits 0x40 and 0x80 free as options of the
    // same event. 0xC3, for example, is a text with both options set.
    switch (op % 8) {
      case 0:
      case 1: {
        // At the depth limit the start is dropped before its name byte is read, so that byte
        // becomes the next operation.
        if (open.size() >= 40) break;
        const Name& name = ELEMENTS[next() % (sizeof ELEMENTS / sizeof *ELEMENTS)];
        events.push_back(XsltStart(name.qname, name.uri));
        open.push_back(events.back());
        break;
      }
      case 2: {
        // Attributes are not held back to the moment after a start tag, so a sink also meets them
        // after text, comments or ends.
        const Name& name = ATTRIBUTES[next() % (sizeof ATTRIBUTES / sizeof *ATTRIBUTES)];
        // Drawn for declarations too, although their value is replaced next, so each kind of
        // attribute consumes bytes in the same way.
        std::u16string value = text();
        // A declaration's URI may not be empty or reserved.
        if (std::u16string_view(name.uri) == XML_XMLNS_NAMESPACE) value = op & 0x40 ? u"urn:n" : u"urn:p";
        events.push_back(XsltAttr(name.qname, value, name.uri));
        events.back().is_id = (op & 0x80) != 0;
        break;
      }
      case 3:
      case 4: events.push_back(XsltText(text(), unescaped && (op & 0x40) && (op & 0x80))); break;
      case 5: events.push_back(XsltComment(text())); break;
      case 6: events.push_back(XsltPi(op & 0x80 ? u"p" : u"x-y", text())); break;
      case 7:
        // With nothing open the end is ignored, which keeps r from being closed early.
        if (open.empty()) break;
        events.push_back(XsltEnd(open.back().qname, open.back().uri));
        open.pop_back();
        break;
    }
  }
  // Closes the innermost element first, as nesting demands; r, which is not on this stack, follows
  // last.
  for (; !open.empty(); open.pop_back()) events.push_back(XsltEnd(open.back().qname, open.back().uri));
  events.push_back(XsltEnd(u"r"));
  return events;
}
