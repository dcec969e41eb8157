#include "core/net/ftp/ftp_data_link.h"

#include <algorithm>
#include <cstring>

#include "core/base/messages/message_ids.h"
#include "core/base/module/core.h"
#include "core/url/service/net_errors.h"
#include "core/url/service/url_module_state.h"

FtpDataLink::FtpDataLink(MessageRouter* target) noexcept : NetLayer(nullptr, target, nullptr) {}

FtpDataLink::~FtpDataLink() = default;

void FtpDataLink::HandleMessage(MessageId id, MessageParam /*first*/, MessageParam second) { Post(id, second); }

void FtpDataLink::OnSendReady() {
  if (Sink()) Sink()->SetNoRetry(1, 0);
}

void FtpDataLink::Stop() { ended_ = true; }

uint32_t FtpDataLink::ReadRaw(uint8_t* buffer, uint32_t capacity) {
  if (capacity == 0) return 0;
  uint32_t stored = 0;
  if (block_mode_) {
    stored = ReadBlocks(buffer, capacity);
  } else if (capacity >= 2) {
    stored = NetLayer::ReadRaw(buffer, capacity - 1);
  }
  buffer[stored] = 0;
  // One finished notice per transfer, however often the reader asks again;
  // held block bytes are still to be read by then.
  if (!ended_ && held_ == 0 && Sink() && Sink()->AtEnd()) SetEnded();
  return stored;
}

uint32_t FtpDataLink::ReadBlocks(uint8_t* buffer, uint32_t capacity) {
  if (!receive_) {
    const size_t size = UrlModuleState::NetworkBufferBytes();
    receive_ = MakeOwnArray<uint8_t>(size);
    if (!receive_) {
      (void)RecordErrorCondition(STATUS_NO_MEMORY);
      Post(MSG_NODE_FAILED, NETERR_NO_MEMORY);
      return 0;
    }
    receive_size_ = static_cast<uint32_t>(size);
  }
  const bool was_ended = ended_;
  uint32_t stored = 0;
  // Headers and restart markers alone give the reader nothing: read on, so
  // that 0 means nothing has come yet.
  for (;;) {
    const uint32_t got =
        held_ < receive_size_ ? NetLayer::ReadRaw(receive_.get() + held_, receive_size_ - held_) : 0;
    held_ += got;
    stored = ConsumeHeld(buffer, capacity - 1);
    if (stored > 0 || ended_ || got == 0 || capacity < 2) break;
  }
  if (ended_ && !was_ended) SetEnded();
  return stored;
}

uint32_t FtpDataLink::ConsumeHeld(uint8_t* out, uint32_t room) {
  uint32_t at = 0;
  uint32_t stored = 0;
  while (!ended_ && at < held_) {
    if (header_count_ < BLOCK_HEADER_SIZE) {
      header_[header_count_++] = receive_[at++];
      if (header_count_ < BLOCK_HEADER_SIZE) continue;
      block_count_ = (static_cast<uint32_t>(header_[1]) << 8) | header_[2];
      block_consumed_ = 0;
      skip_block_ = (header_[0] & BLOCK_RESTART_MARKER) != 0;
    } else {
      const uint32_t left = block_count_ - block_consumed_;
      uint32_t take = std::min(left, held_ - at);
      if (!skip_block_) {
        take = std::min(take, room - stored);
        if (take == 0) break;
        std::memcpy(out + stored, receive_.get() + at, take);
        stored += take;
      }
      at += take;
      block_consumed_ += take;
    }
    if (block_consumed_ == block_count_) {
      header_count_ = 0;
      if (header_[0] & BLOCK_END_OF_FILE) ended_ = true;
    }
  }
  std::memmove(receive_.get(), receive_.get() + at, held_ - at);
  held_ -= at;
  return stored;
}

void FtpDataLink::SetEnded() {
  ended_ = true;
  Post(MSG_NODE_FINISHED, 0);
}
