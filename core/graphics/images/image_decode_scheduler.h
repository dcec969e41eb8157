// ImageDecodeScheduler: posts one background decode message at a time and
// runs the manager's next pending decode step when it arrives, so other
// core messages run between two steps.
//
// Core thread only.
#pragma once

#include "core/base/memory/own.h"
#include "core/base/messages/message_listener.h"
#include "core/base/messages/message_router.h"

class ImageManager;

class ImageDecodeScheduler final : public MessageListener {
 public:
  // Subscribed to the decode message on the router; null when it cannot be.
  static Own<ImageDecodeScheduler> Create(MessageRouter* router);
  ~ImageDecodeScheduler() override;

  void SetManager(ImageManager* manager) { manager_ = manager; }
  // Posts the decode message unless one is on its way.
  void Request();
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;
  bool IsPending() const { return pending_; }

  explicit ImageDecodeScheduler(MessageRouter* router) : router_(router) {}

 private:
  MessageRouter* router_;
  ImageManager* manager_ = nullptr;
  bool pending_ = false;
};
