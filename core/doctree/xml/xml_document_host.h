// XmlDocumentHost: what the style-sheet front of an XML page asks of the
// markup document that shows the page: its URL, loads of the style sheet
// and of what the transformation reads (each under the host's origin check:
// the front loads nothing by itself), the detached source tree, and the
// sinks the transformation's output goes to. DocumentXmlHost implements it
// over the markup document.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/xml/xml_reader_io.h"

class UrlHandle;
class XmlTreeView;
class XsltTransformation;

// Text output of a transformation: markup for the HTML parser, or text
// shown as it stands.
class XmlTextSink {
 public:
  virtual ~XmlTextSink();
  virtual Status Write(std::u16string_view text) = 0;
  // The output is complete.
  virtual Status Finish() = 0;
};

// The detached tree a transformation reads: a target-mode tree builder
// behind its token sink, built whole from the page's tokens.
class XmlTreeReceiver {
 public:
  virtual ~XmlTreeReceiver();
  virtual XmlTokenSink* TokenSink() = 0;
  // The sheet's space-stripping rules applied to the built tree.
  virtual Status StripSpace(XsltTransformation* transformation) = 0;
  // The built tree through a view the receiver keeps; STATUS_NO_MEMORY
  // also before the tree is complete.
  virtual Status GetTreeView(XmlTreeView** view) = 0;
};

// The kinds of load the front asks for.
inline constexpr int32_t XML_LOAD_STYLE_SHEET = 0;
inline constexpr int32_t XML_LOAD_IMPORTED_SHEET = 1;
inline constexpr int32_t XML_LOAD_INCLUDED_SHEET = 2;
inline constexpr int32_t XML_LOAD_TRANSFORMATION_DOCUMENT = 3;

class XmlDocumentHost {
 public:
  virtual ~XmlDocumentHost();
  // What relative style-sheet addresses resolve against.
  virtual const UrlHandle& GetDocumentUrl() = 0;
  // Loads the URL's document as tokens into the client, once the origin
  // check allows it: 0 started, -1 refused, -2 out of memory.
  virtual int32_t LoadExternal(int32_t kind, const UrlHandle& url, XmlTokenSink* client) = 0;
  virtual void CancelExternal(XmlTokenSink* client) = 0;
  // 0 or -2.
  virtual int32_t CreateTreeReceiver(Own<XmlTreeReceiver>* out) = 0;
  // The page's own document-mode tree builder, its replacement parse as
  // HTML, or its text view: 0 made, -1 refused, -2 out of memory. A
  // non-zero *owned gives the sink to the caller.
  virtual int32_t CreateTreeBuilder(XmlTokenSink** out, int32_t* owned) = 0;
  virtual int32_t CreateReplacementSink(XmlTextSink** out, int32_t* owned) = 0;
  virtual int32_t CreateTextViewSink(XmlTextSink** out, int32_t* owned) = 0;
  // The transformation ended and its output is the page.
  virtual void Stop() = 0;
  // It failed: the page shows the untransformed source tree it is given
  // (null when none was built).
  virtual void StopAndTakeTree(Own<XmlTreeReceiver> tree) = 0;
};
