// XmlTreeReplayer: feeds a tree already in memory to an XmlContentSink as a
// parse of it would: the document's start and end, elements with their
// attributes, character data and processing instructions (comments and the
// doctype are not told). The sink may pause the replay at the end of any
// element and skip an element's content or stop; a paused replay resumes
// from message MSG_XML_CONTINUE once the sink calls the resume handle it
// was given. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/messages/message_listener.h"
#include "core/base/status/status.h"
#include "core/xml/serialize/xml_tree_processor.h"
#include "core/xml/xml_content_sink.h"
#include "core/xml/xml_decl_info.h"
#include "core/xml/xml_reader.h"
#include "core/xml/xml_url.h"

class XmlTreeReplayer final : public XmlTreeProcessor, private XmlReaderResume, private MessageListener {
 public:
  // STATUS_OK or STATUS_NO_MEMORY.
  [[nodiscard]] static Status Create(Own<XmlTreeReplayer>* result, XmlContentSink* sink) noexcept;

  explicit XmlTreeReplayer(XmlContentSink* sink) noexcept : sink_(sink) {}
  // Leaves the router; the completion is not told.
  ~XmlTreeReplayer() override;

  // Only the declaration is used.
  [[nodiscard]] Status Configure(const XmlSerializerOptions& options) override;
  // STATUS_ERROR while a replay runs or waits; else the replay's status
  // when it ended, STATUS_OK when it waits for its sink.
  [[nodiscard]] Status ReplayNode(MessageRouter* router, const XmlUrl* url, Own<XmlTreeCursor> cursor,
                                  XmlTreeCompletion* completion) noexcept;
  [[nodiscard]] Status ReplaySnippet(MessageRouter* router, const XmlUrl* url, XmlSnippet* snippet,
                                     XmlTreeCompletion* completion) noexcept;
  [[nodiscard]] Status ProcessSnippet(MessageRouter* router, const XmlUrl* url, XmlSnippet* snippet,
                                      XmlTreeCompletion* completion) override {
    return ReplaySnippet(router, url, snippet, completion);
  }
  [[nodiscard]] Status ProcessNode(MessageRouter* router, const XmlUrl* url, Own<XmlTreeCursor> cursor,
                                   XmlTreeCompletion* completion) override {
    return ReplayNode(router, url, std::move(cursor), completion);
  }
  int32_t GetErrorCode() const noexcept override { return 0; }

  bool IsRunning() const noexcept { return cursor_ != nullptr; }
  bool IsWaiting() const noexcept { return waiting_; }

  // The sink's resume handle: 0 goes on through the message queue, 1 ends
  // the replay as failed, anything else as out of memory.
  void Continue(int32_t code) noexcept { Resume(code); }

 private:
  void Resume(int32_t code) override;
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;

  Status Run(bool resume) noexcept;
  void Walk(bool resume);
  // Tells the node's start; true when its children follow.
  bool ReportStart();
  void ReportEnd();
  void Finish(Status status) noexcept;

  XmlContentSink* sink_;
  Own<XmlTreeCursor> cursor_;
  Own<XmlDeclInfo> declaration_;
  MessageRouter* router_ = nullptr;
  bool subscribed_ = false;
  XmlUrl url_;
  XmlTreeCompletion* completion_ = nullptr;
  int32_t level_ = 0;
  bool wait_ = false;
  bool stop_ = false;
  bool complete_ = false;
  bool waiting_ = false;
  // A continue message is on its way.
  bool posted_ = false;
};
