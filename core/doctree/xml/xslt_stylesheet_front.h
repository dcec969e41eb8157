// XsltStylesheetFront: the token sink an XML page's reader feeds first. It
// watches the prolog: an xml-stylesheet instruction of an XSL type before
// the document element loads that sheet, builds the whole document into a
// detached source tree and runs the transformation in steps, its output
// going to a sink of the host; when the document element comes first (or
// the sheet is refused) everything, the kept prolog first, goes to the
// page's tree builder. Every load goes through the host.
//
// Core thread only; the transformation steps on MSG_XSLT_CONTINUE so that
// the message loop keeps turning.
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/messages/message_listener.h"
#include "core/base/messages/message_router.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/xml/xml_document_host.h"
#include "core/doctree/xml/xslt_transformation.h"
#include "core/xml/xml_reader_io.h"

class MessageQueue;
class XmlReader;
class XmlReaderResume;
class XmlToken;

class XsltStylesheetFront : public XmlTokenSink,
                            private XsltTransformationHost,
                            private MessageListener {
 public:
  enum State : int32_t { STATE_LOOKING = 0, STATE_TRANSFORMING = 1, STATE_PASSING = 2 };

  // Posts go to the queue (null: g_core's). STATUS_NO_MEMORY.
  static Status Make(Own<XsltStylesheetFront>* out, XmlDocumentHost* host, XsltEngine* engine,
                     MessageQueue* queue = nullptr) noexcept;
  ~XsltStylesheetFront() override;
  XsltStylesheetFront(const XsltStylesheetFront&) = delete;
  XsltStylesheetFront& operator=(const XsltStylesheetFront&) = delete;

  Result HandleToken(XmlToken* token) override;
  void Suspended(XmlReaderResume* resume) override { TakeResumeCallback(resume); }
  // Passed on while passing through, else kept until the transformation
  // ends.
  void TakeResumeCallback(XmlReaderResume* resume) noexcept;

  State GetState() const noexcept { return state_; }

 private:
  // A prolog token kept for the sink chosen later.
  struct KeptToken {
    int32_t kind = 0;
    UniString local;
    UniString prefix;
    UniString uri;
    UniString text;
    // xml-stylesheet pseudo-attributes, names and values in turn.
    OwningPtrVector<UniString> attributes{10};
  };

  XsltStylesheetFront(XmlDocumentHost* host, XsltEngine* engine, MessageQueue* queue) noexcept
      : host_(host), engine_(engine), router_(queue) {}

  Result Look(XmlToken* token);
  Result KeepToken(XmlToken* token);
  Result StartSheet(XmlToken* token, std::u16string_view href);
  Result PassThrough(XmlToken* token);
  Result ReplayTokens();
  Result Transform(XmlToken* token);

  void StartTransformation() noexcept;
  void StepTransformation() noexcept;
  // Asks for the output the run chose; false when the host failed.
  bool ChooseOutput() noexcept;
  void PostContinue(int32_t second) noexcept;
  void Finish() noexcept;
  void Abort(bool out_of_memory) noexcept;
  void ResumeReader(int32_t code) noexcept;
  void DropOutputs() noexcept;

  // XsltTransformationHost.
  void OnSheetLoaded() override;
  void PostContinue() override { PostContinue(0); }
  int32_t LoadResource(int32_t kind, const UrlHandle& url, XmlTokenSink* client) override;
  void CancelLoad(XmlTokenSink* client) override;
  // MessageListener.
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;

  State state_ = STATE_LOOKING;
  XmlDocumentHost* host_;
  XsltEngine* engine_;
  XmlReader* reader_ = nullptr;
  XmlReaderResume* resume_ = nullptr;
  OwningPtrVector<KeptToken> kept_{10};
  int32_t replayed_ = 0;
  Own<XmlTreeReceiver> source_tree_;
  Own<XsltTransformation> transformation_;
  // Where tokens go now: the source tree's sink or the page's builder.
  XmlTokenSink* output_ = nullptr;
  Own<XmlTokenSink> owned_output_;
  XmlTextSink* text_output_ = nullptr;
  Own<XmlTextSink> owned_text_output_;
  bool input_complete_ = false;
  bool sheet_loaded_ = false;
  bool started_ = false;
  bool continue_pending_ = false;
  bool subscribed_ = false;
  bool sheet_loading_ = false;
  MessageRouter router_;
};
