// The window's context menu (host message 25), its security password
// question (31, kind 8) and its file choice (31, kind 9). At most one file
// request waits at a time; a second is refused at once.
//
// Threads: the core thread.
#pragma once

#include <cstdint>

#include "embed/listeners/druv_host_sender.h"
#include "embed/window_control/window_listeners.h"

class EmbeddedWindowControl;

class DruvContextMenuListener final : public WindowContextMenuListener {
 public:
  static constexpr int32_t CODE_CONTEXT_MENU = 25;
  // w2 when the document set no flag.
  static constexpr uint32_t NO_FLAGS = 0x8000;

  DruvContextMenuListener(DruvInstance* instance, void* window) noexcept : sender_(instance), window_(window) {}

  // Absent texts are null words.
  void ShowMenu(int32_t x, int32_t y, uint32_t flags, const uni_char* link, const uni_char* image,
                const uni_char* selection) override;
  void WithdrawMenu() override { sender_.Send(window_, CODE_CONTEXT_MENU, nullptr); }

 private:
  DruvHostSender sender_;
  void* window_;
};

class DruvSecurityDialogListener final : public WindowSecurityDialogListener {
 public:
  DruvSecurityDialogListener(DruvInstance* instance, void* window, EmbeddedWindowControl* control) noexcept
      : sender_(instance), window_(window), control_(control) {}

  void AskSecurityPassword(WindowTextReply* reply) override;

 private:
  DruvHostSender sender_;
  void* window_;
  EmbeddedWindowControl* control_;
};

class DruvFileChooserListener final : public WindowFileChooserListener {
 public:
  DruvFileChooserListener(DruvInstance* instance, void* window, EmbeddedWindowControl* control) noexcept
      : sender_(instance), window_(window), control_(control) {}

  bool IsIdle() override { return !pending_; }
  void ChooseFile(std::u16string_view initial, bool multiple, WindowTextReply* reply) override;
  void Forget() override { pending_ = false; }
  void Answered() { pending_ = false; }

 private:
  DruvHostSender sender_;
  void* window_;
  EmbeddedWindowControl* control_;
  bool pending_ = false;
};
