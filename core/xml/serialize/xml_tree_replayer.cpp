/*
 * Feeds a tree in memory to a content sink as the events of a parse, and can pause when the sink
 * asks for it. ReplaySnippet and ReplayNode set up the cursor and call Run, which runs Walk and
 * then either finishes or waits. Resume posts a message to the router, and HandleMessage runs the
 * walk again from where it stood. A set cursor_ marks a replay in progress; waiting_ and posted_
 * tell whether it is paused and whether its message is on the way. Finish ends the run and tells
 * the completion.
 */
#include "core/xml/serialize/xml_tree_replayer.h"

#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/xml/serialize/snippet_tree_cursor.h"
#include "core/xml/xml_char_classes.h"

Status XmlTreeReplayer::Create(Own<XmlTreeReplayer>* result, XmlContentSink* sink) noexcept {
  *result = MakeOwn<XmlTreeReplayer>(sink);
  return *result ? STATUS_OK : STATUS_NO_MEMORY;
}

XmlTreeReplayer::~XmlTreeReplayer() {
  // The router must not keep a listener that is gone.
  if (subscribed_) RouterUnsubscribe(router_, static_cast<MessageListener*>(this), MSG_XML_CONTINUE,
                                     reinterpret_cast<MessageParam>(this));
}

// Of the options only the declaration is used, as a copy handed to the sink with the start of the
// document. Configuring without one removes the earlier copy.
Status XmlTreeReplayer::Configure(const XmlSerializerOptions& options) {
  declaration_.reset();
  if (!options.declaration) return STATUS_OK;
  declaration_ = MakeOwn<XmlDeclInfo>();
  if (!declaration_) return STATUS_NO_MEMORY;
  return declaration_->Copy(*options.declaration);
}

Status XmlTreeReplayer::ReplayNode(MessageRouter* router, const XmlUrl* url, Own<XmlTreeCursor> cursor,
                                   XmlTreeCompletion* completion) noexcept {
  // One replay at a time. The refused call's completion is not told; the status alone reports it.
  if (cursor_) return STATUS_ERROR;
  // A null cursor is taken as one that could not be allocated.
  if (!cursor) {
    if (completion) completion->TreeProcessed(XmlTreeCompletion::RESULT_NO_MEMORY);
    return STATUS_NO_MEMORY;
  }
  // A subscription outlives a run and serves the next one on the same router; for another router
  // it has to be made again.
  if (subscribed_ && router != router_) {
    RouterUnsubscribe(router_, static_cast<MessageListener*>(this), MSG_XML_CONTINUE,
                      reinterpret_cast<MessageParam>(this));
    subscribed_ = false;
  }
  cursor_ = std::move(cursor);
  router_ = router;
  url_ = url ? *url : XmlUrl();
  completion_ = completion;
  // The replay starts at once, so the completion may be told before this returns.
  return Run(false);
}

Status XmlTreeReplayer::ReplaySnippet(MessageRouter* router, const XmlUrl* url, XmlSnippet* snippet,
                                      XmlTreeCompletion* completion) noexcept {
  // Tested here as well, so that no cursor is built for a call that will be refused.
  if (cursor_) return STATUS_ERROR;
  Own<SnippetTreeCursor> cursor;
  const Status made = SnippetTreeCursor::Create(&cursor, snippet);
  if (made != STATUS_OK) {
    if (completion) completion->TreeProcessed(XmlTreeCompletion::RESULT_NO_MEMORY);
    return made;
  }
  return ReplayNode(router, url, std::move(cursor), completion);
}

Status XmlTreeReplayer::Run(bool resume) noexcept {
  waiting_ = false;
  // What the sink's or the cursor's failures raise inside the walk comes back here as a status.
  const Status status = RecoveryFrame::Run([&] { Walk(resume); });
  if (status != STATUS_OK || complete_ || stop_ || !wait_) {
    Finish(status);
    return status;
  }
  if (!subscribed_) {
    // Without the message there is no way back: the replay ends here
    // rather than wait for ever.
    const Status subscribed = RouterSubscribe(router_, static_cast<MessageListener*>(this), MSG_XML_CONTINUE,
                                              reinterpret_cast<MessageParam>(this));
    if (subscribed != STATUS_OK) {
      const Status failed = subscribed == STATUS_NO_MEMORY ? STATUS_NO_MEMORY : STATUS_ERROR;
      Finish(failed);
      return failed;
    }
    subscribed_ = true;
  }
  // Set before the sink gets its handle, since Resume ignores calls while waiting_ is false.
  waiting_ = true;
  sink_->SetResumeHandle(this);
  return STATUS_OK;
}

void XmlTreeReplayer::Finish(Status status) noexcept {
  // All state is settled before the completion is called, and no member is used after it, so the
  // completion can start another replay from inside the call.
  cursor_.reset();
  waiting_ = posted_ = false;
  XmlTreeCompletion* completion = completion_;
  completion_ = nullptr;
  if (!completion) return;
  completion->TreeProcessed(status == STATUS_OK          ? XmlTreeCompletion::RESULT_DONE
                            : status == STATUS_NO_MEMORY ? XmlTreeCompletion::RESULT_NO_MEMORY
                                                         : XmlTreeCompletion::RESULT_FAILED);
}

// The walk follows the cursor's links, so no depth is recursed; a resumed
// walk goes on after the element whose end was told last.
void XmlTreeReplayer::Walk(bool resume) {
  wait_ = stop_ = complete_ = false;
  // ended means the current node's end has been dealt with; open means its children may be
  // visited. For an element a holding one text, the text is reached at level 2 and has no end to
  // report. The walk then climbs to a at level 1 with open false, which reports its end instead of
  // going down again, and climbs on to level 0, where the document's end completes it.
  bool ended = resume;
  bool open = false;
  if (!resume) {
    level_ = 0;
    cursor_->Move(XmlTreeCursor::MOVE_RESET, false);
    open = ReportStart();
  }
  for (;;) {
    if (!ended) {
      if (open && cursor_->Move(XmlTreeCursor::MOVE_FIRST_CHILD, false)) {
        ++level_;
        open = ReportStart();
        continue;
      }
      // An element whose content the sink skipped still gets its end, as does an empty one.
      if (cursor_->IsElement() || cursor_->kind == XmlTreeCursor::KIND_DOCUMENT) ReportEnd();
      // Leaves the cursor on the element just ended, which is where a resumed walk picks up.
      if (wait_ || stop_) return;
    }
    ended = false;
    // At the start of the tree there is no sibling to look for: the walk stays inside the subtree
    // it was given.
    if (level_ == 0) {
      complete_ = true;
      return;
    }
    if (cursor_->Move(XmlTreeCursor::MOVE_NEXT_SIBLING, false)) {
      open = ReportStart();
      continue;
    }
    // Only the parent's end is still to be told, so its text need not be worked out.
    cursor_->Move(XmlTreeCursor::MOVE_PARENT, true);
    --level_;
    open = false;
  }
}

// Tells the sink of the current node and returns whether the walk may go down into it. Comments
// and doctypes fall to the default and are not reported.
bool XmlTreeReplayer::ReportStart() {
  XmlTreeCursor* cursor = cursor_.get();
  switch (cursor->kind) {
    case XmlTreeCursor::KIND_DOCUMENT:
      RaiseIfError(sink_->StartEntity(url_, declaration_.get(), false));
      return true;
    case XmlTreeCursor::KIND_ELEMENT:
    case XmlTreeCursor::KIND_TOP_ELEMENT: {
      XmlQName name;
      name.InitWithPrefix(cursor->element_name);
      bool skip = false;
      RaiseIfError(sink_->StartElement(name, cursor->kind == XmlTreeCursor::KIND_TOP_ELEMENT, &skip));
      // A skipped element gets neither its attributes nor EndAttributes.
      if (skip) return false;
      XmlPrefixedName attribute_name;
      const uni_char* value = nullptr;
      bool specified = true;
      bool id = false;
      while (cursor->NextAttribute(&attribute_name, &value, &specified, &id)) {
        XmlTokenAttribute attribute;
        attribute.name.InitWithPrefix(attribute_name);
        attribute.value = value ? value : u"";
        attribute.value_length = value ? static_cast<int32_t>(UniStrLen(value)) : 0;
        attribute.flags = (specified ? XmlTokenAttribute::FLAG_SPECIFIED : 0u) | (id ? XmlTokenAttribute::FLAG_ID : 0u);
        RaiseIfError(sink_->Attribute(attribute, attribute.value, attribute.value_length, specified, id));
      }
      RaiseIfError(sink_->EndAttributes());
      return true;
    }
    case XmlTreeCursor::KIND_TEXT:
    case XmlTreeCursor::KIND_CDATA: {
      XmlContentSink::CharactersKind kind = XmlContentSink::CHARACTERS_TEXT;
      if (cursor->kind == XmlTreeCursor::KIND_CDATA) {
        kind = XmlContentSink::CHARACTERS_CDATA;
      } else if (XmlIsAllWhitespace(cursor->text, cursor->text_length)) {
        kind = XmlContentSink::CHARACTERS_WHITESPACE;
      }
      RaiseIfError(sink_->Characters(kind, cursor->text, cursor->text_length));
      return false;
    }
    case XmlTreeCursor::KIND_PROCESSING_INSTRUCTION: {
      const uni_char* target = cursor->pi_target ? cursor->pi_target : u"";
      RaiseIfError(sink_->ProcessingInstruction(target, static_cast<int32_t>(UniStrLen(target)), cursor->text,
                                                cursor->text_length));
      return false;
    }
    default:
      return false;
  }
}

void XmlTreeReplayer::ReportEnd() {
  if (cursor_->kind == XmlTreeCursor::KIND_DOCUMENT) {
    RaiseIfError(sink_->EndEntity());
    return;
  }
  // The sink's answers land in wait_ and stop_, which Walk tests right after; only an element's
  // end can pause or stop the replay.
  RaiseIfError(sink_->EndElement(&wait_, &stop_));
}

void XmlTreeReplayer::Resume(int32_t code) {
  if (!waiting_) return;
  if (code == XmlReaderResume::RESUME_CONTINUE) {
    // A second call before the message arrives adds no second message.
    if (posted_) return;
    posted_ = true;
    // Never from inside the sink's call: the walk goes on from the queue.
    if (RouterPostWithDelay(router_, MSG_XML_CONTINUE, reinterpret_cast<MessageParam>(this), 0, 0) == 0)
      Finish(STATUS_NO_MEMORY);
    return;
  }
  // This also ends a replay whose message is already queued: Finish clears waiting_ and posted_,
  // so HandleMessage ignores the message when it comes.
  Finish(code == XmlReaderResume::RESUME_FAILED ? STATUS_ERROR : STATUS_NO_MEMORY);
}

void XmlTreeReplayer::HandleMessage(MessageId id, MessageParam first, MessageParam) {
  if (id != MSG_XML_CONTINUE || first != reinterpret_cast<MessageParam>(this) || !waiting_ || !posted_) return;
  // Cleared before the walk goes on, so that the next pause can post again.
  posted_ = false;
  (void)Run(true);
}
