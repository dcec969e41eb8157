/*
 * Folds any number of Request calls into one posted message, whose arrival runs a single
 * DecodePending on the manager.
 */
#include "core/graphics/images/image_decode_scheduler.h"

#include "core/base/messages/message_ids.h"
#include "core/graphics/images/image_manager.h"

Own<ImageDecodeScheduler> ImageDecodeScheduler::Create(MessageRouter* router) {
  Own<ImageDecodeScheduler> scheduler = MakeOwn<ImageDecodeScheduler>(router);
  if (!scheduler || router->Subscribe(scheduler.get(), MSG_IMAGE_DECODE, 0).IsError()) return nullptr;
  return scheduler;
}

ImageDecodeScheduler::~ImageDecodeScheduler() {
  if (router_) router_->Unsubscribe(this, MSG_IMAGE_DECODE, 0);
}

void ImageDecodeScheduler::Request() {
  if (pending_) return;
  // A post that fails leaves pending_ false, so the next Request tries again.
  pending_ = router_->Post(MSG_IMAGE_DECODE, 0, 0) == 1;
}

void ImageDecodeScheduler::HandleMessage(MessageId id, MessageParam, MessageParam) {
  // Cleared before the decode step, so a Request made during it can post the next message.
  pending_ = false;
  if (id == MSG_IMAGE_DECODE && manager_) manager_->DecodePending();
}
