// XsltDocumentSink: a transformation's result made into a document as if
// it had been parsed. Result events become the tokens the XML parser makes
// and go one by one into an XmlReader, whose token handler builds the
// tree; the document thus gets its own declaration and doctype records.
// Text written with disable-output-escaping is parsed as XML source.
// Core thread only; methods raise as the sink interface says (a reader
// that stops on an error raises STATUS_ERROR).
#pragma once

#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/strings/uni_string.h"
#include "core/base/strings/text_buffer.h"
#include "core/xml/output/xslt_xml_sink_base.h"
#include "core/xml/xml_decl_info.h"
#include "core/xml/xml_reader.h"
#include "core/xml/xml_token.h"
#include "core/xml/xml_url.h"

class MessageRouter;

// The transformation run as the sink drives it: told to stop after the
// current instruction while the reader's handler has paused, and to go on
// when the reader wants more.
class XsltDocumentRun {
 public:
  virtual ~XsltDocumentRun();
  virtual void SuspendOutput() noexcept = 0;
  virtual void ContinueOutput() noexcept = 0;
};

class XsltDocumentSink final : public XsltXmlSinkBase, private XmlReaderObserver {
 public:
  // None of them is owned; the router, options and run may be null.
  XsltDocumentSink(const XsltOutputStylesheet* sheet, MessageRouter* router, const XmlReaderOptions* options,
                   XsltDocumentRun* run) noexcept;
  ~XsltDocumentSink() override;

  // Makes the reader for the source document's URL, its tokens going to
  // the handler. STATUS_NO_MEMORY leaves no reader.
  [[nodiscard]] Status Start(const XmlUrl& url, XmlTokenSink* handler, const XmlReaderServices& services) noexcept;
  XmlReader* Reader() const noexcept { return reader_.get(); }

  void StartElement(const XmlPrefixedName& name) override;
  bool Characters(const uni_char* text, bool disable_output_escaping) override;
  void Comment(const uni_char* text) override;
  void ProcessingInstruction(const uni_char* target, const uni_char* data) override;
  Status EndOfOutput() override;

  void WriteXmlDeclaration(XmlDeclInfo::Version version, XmlDeclInfo::Standalone standalone,
                           const uni_char* encoding) override;
  void WriteDoctype(const uni_char* root_name, const uni_char* public_id, const uni_char* system_id) override;
  void WriteTag(int32_t kind, const XmlPrefixedName& name) override;

 private:
  void MoreTextWanted(XmlReader* reader, XmlInputSource* source) override;
  void ParseFinished(XmlReader* reader) override;
  bool AllowRedirect(XmlReader* reader, MessageParam new_url_id) override;

  // A token made while the reader's handler has paused, kept in order
  // until the reader resumes: the run stops only after its current
  // instruction. NONE stands for text given as source.
  struct QueuedToken {
    struct Attribute {
      UniString name;
      UniString value;
    };
    XmlTokenKind kind = XML_TOKEN_NONE;
    UniString name;
    UniString data;
    OwningPtrVector<Attribute> attributes;
  };

  void SendToken(XmlTokenKind kind);
  void ClearToken() noexcept;
  void Queue(XmlTokenKind kind, const uni_char* source, int32_t length);
  // Feeds what waits while the reader takes it; failures stay for the
  // next event to raise.
  void Drain() noexcept;
  void FeedQueued(const QueuedToken& queued);
  void FlushText();
  void CheckReader();

  MessageRouter* router_;
  const XmlReaderOptions* options_;
  XsltDocumentRun* run_;
  Own<XmlReader> reader_;
  XmlToken token_;
  XmlDeclInfo info_;
  TextBuffer text_;
  // The qualified names of the token being sent.
  TextBuffer names_;
  TextBuffer values_;
  OwningPtrVector<QueuedToken> queue_;
  Status failure_ = STATUS_OK;
};
