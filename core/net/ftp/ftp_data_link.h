// FtpDataLink: the data connection of one FTP transfer, from the server's
// passive port up to the control link. In stream mode the bytes pass
// through; in block mode the block headers are taken off, restart markers
// skipped and the end of the file found in a descriptor, so the connection
// can stay open for the next file. Every message the link gets is posted
// again under its own id, so the control link listens for one id only.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/net/net_node.h"

class FtpDataLink : public NetLayer {
 public:
  // Descriptor bits of a block header.
  static constexpr uint8_t BLOCK_END_OF_FILE = 0x40;
  static constexpr uint8_t BLOCK_RESTART_MARKER = 0x10;
  static constexpr uint32_t BLOCK_HEADER_SIZE = 3;

  explicit FtpDataLink(MessageRouter* target) noexcept;
  ~FtpDataLink() override;

  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;
  void OnSendReady() override;
  // Stores at most capacity - 1 bytes and a NUL after them.
  uint32_t ReadRaw(uint8_t* buffer, uint32_t capacity) override;
  void Stop() override;

  // Set by the control link before the connection starts.
  void SetBlockMode(bool block_mode) noexcept { block_mode_ = block_mode; }
  bool BlockMode() const noexcept { return block_mode_; }
  bool Ended() const noexcept { return ended_; }
  // The control link the data goes up to, or none once it lets go.
  void SetParentLink(NetNode* parent) noexcept { SetParent(parent); }

 private:
  uint32_t ReadBlocks(uint8_t* buffer, uint32_t capacity);
  // Takes held bytes as headers and block data; answers the bytes stored.
  uint32_t ConsumeHeld(uint8_t* out, uint32_t room);
  void SetEnded();

  bool block_mode_ = false;
  bool ended_ = false;
  Own<uint8_t[]> receive_;
  uint32_t receive_size_ = 0;
  uint32_t held_ = 0;
  uint8_t header_[BLOCK_HEADER_SIZE] = {};
  uint32_t header_count_ = 0;
  uint32_t block_count_ = 0;
  uint32_t block_consumed_ = 0;
  bool skip_block_ = false;
};
