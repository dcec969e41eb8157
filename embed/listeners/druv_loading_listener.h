// DruvLoadingListener: a window's loading reports as host messages 6 to 9
// and 45, with the progress estimate a host shows while a page loads.
//
// Threads: the core thread.
#pragma once

#include <cstdint>

#include "embed/listeners/druv_host_sender.h"
#include "embed/window_control/window_listeners.h"

class EmbeddedWindowControl;

// The first report after a start and then every tenth sends a message; the
// estimate starts at 10 and approaches 90.
class DruvProgressEstimate {
 public:
  void Start() {
    counter_ = 9;
    estimate_ = 1.0f;
  }
  void Finish() { estimate_ = 0.0f; }
  // True when this report sends a message, with its percent.
  bool Report(int32_t* percent);

 private:
  int32_t counter_ = 0;
  float estimate_ = 1.0f;
};

class DruvLoadingListener final : public WindowLoadingListener {
 public:
  static constexpr int32_t CODE_ADDRESS = 6;
  static constexpr int32_t CODE_STARTED = 7;
  static constexpr int32_t CODE_FINISHED = 8;
  static constexpr int32_t CODE_PROGRESS = 9;
  static constexpr int32_t CODE_DOCUMENT_BEGAN = 10;
  static constexpr int32_t CODE_DOCUMENT_ENDED = 11;
  static constexpr int32_t CODE_HISTORY_COUNTS = 45;

  DruvLoadingListener(DruvInstance* instance, void* window, EmbeddedWindowControl* control) noexcept
      : sender_(instance), window_(window), control_(control) {}
  // A load still running gives its backlight user back.
  ~DruvLoadingListener() override;

  // w7 of a finished load for the core's result kind.
  static int32_t PhaseOfKind(int32_t kind);

  void OnUrlChanged(std::u16string_view name, bool new_document) override;
  void OnLoadingStarted() override;
  void OnProgress() override;
  void OnLoadingEnded(int32_t kind) override;
  bool OnUrlHandedOut(int32_t message_id, std::u16string_view url) override;
  // Kept as UTF-8 for the records that follow; a text that cannot be
  // converted leaves the empty one.
  void OnProgressText(std::u16string_view text) override;
  void OnDocumentLoadingBegan() override;
  void OnDocumentLoadingEnded() override;

 private:
  void FillRecord(DruvHostMessage* message) const;

  DruvHostSender sender_;
  void* window_;
  EmbeddedWindowControl* control_;
  DruvProgressEstimate progress_;
  ByteString progress_text_;
  // One backlight user while this window loads, however often it is told
  // a load started.
  bool keeps_backlight_ = false;
};
