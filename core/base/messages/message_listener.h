// MessageListener: what a MessageRouter hands its messages to. A listener may
// unsubscribe or delete itself (or other listeners) inside HandleMessage.
#pragma once

#include "core/base/messages/message_ids.h"

class MessageListener {
 public:
  virtual ~MessageListener();
  virtual void HandleMessage(MessageId id, MessageParam first, MessageParam second) = 0;
};
