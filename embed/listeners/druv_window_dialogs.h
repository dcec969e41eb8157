// The window's context menu (host message 25), its questions about secure
// connections (31, kind 7: a certificate decision, with the certificates and
// the store's remarks; kind 8: the security password) and its file choice
// (31, kind 9). At most one file request waits at a time; a second is
// refused at once.
//
// Threads: the core thread.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/security/tls/tls_question_windows.h"
#include "embed/druv_listener.h"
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

class DruvSecurityDialogListener final : public WindowSecurityDialogListener, public TlsQuestionListener {
 public:
  // The certificate text that tells the user what is asked.
  static constexpr int32_t STRING_CERTIFICATE_QUESTION = 0x0506D1F7;
  // Words of a record of the certificate list: the index, six texts, 0.
  static constexpr int RECORD_WORDS = 8;

  DruvSecurityDialogListener(DruvInstance* instance, void* window, EmbeddedWindowControl* control) noexcept
      : sender_(instance), window_(window), control_(control) {}
  ~DruvSecurityDialogListener() override;

  void AskSecurityPassword(WindowTextReply* reply) override;
  // False, with nothing sent, when the list of certificates cannot be made
  // whole: the question is refused then.
  bool AskSecurityQuestion(CertDialog& question, uint32_t choices) override;
  // The host's later answer finds nothing and changes nothing.
  void WithdrawSecurityQuestion(CertDialog& question) override;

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

// Finds the security listener of the window a question is asked in, or the
// instance-wide one; becomes the TLS client's way to its questions.
class DruvTlsQuestions final : public DruvListener, public TlsQuestionWindows {
 public:
  explicit DruvTlsQuestions(DruvInstance* instance) noexcept : instance_(instance), default_(instance, nullptr, nullptr) {}
  ~DruvTlsQuestions() override;
  void Install();

  TlsQuestionListener* WindowListener(MessageRouter* window) override;
  TlsQuestionListener* DefaultListener() override { return &default_; }

 private:
  DruvInstance* instance_;
  DruvSecurityDialogListener default_;
};
