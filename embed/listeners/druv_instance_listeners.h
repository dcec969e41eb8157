// The instance's own listeners: the site-patch updater's notices (59, 60),
// the core's host-drawn element area (38 to 40) and the native text edit
// of a form control (28 to 30, answered by calls 36 and 37).
//
// Threads: the core thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/low_memory_manager.h"
#include "core/prefs/host/site_patch_updater.h"
#include "core/url/auth/url_auth_queue.h"
#include "embed/druv_listener.h"
#include "embed/listeners/druv_host_sender.h"

class DruvUpdateListener final : public SitePatchUpdateListener {
 public:
  static constexpr int32_t CODE_CHECK_STARTED = 59;
  static constexpr int32_t CODE_CHECK_RESULT = 60;
  static constexpr int32_t RESULT_UPDATED = 1;
  static constexpr int32_t RESULT_FAILED = 2;

  explicit DruvUpdateListener(DruvInstance* instance) noexcept : sender_(instance) {}
  void UpdateCheckStarted() override { sender_.Send(nullptr, CODE_CHECK_STARTED, nullptr); }
  void UpdateCheckFinished(Status status) override;

 private:
  DruvHostSender sender_;
};

// The URL layer's credential questions as code 5. The host answers with
// the context word (w0, again in w7): credentials through Supply, a refusal
// through Cancel or the answer function (w1); a question the host does not
// take (a non-zero result) is cancelled at once.
class DruvAuthenticationListener final : public DruvListener, public AuthQuestionListener {
 public:
  static constexpr int32_t CODE_AUTHENTICATION = 5;

  explicit DruvAuthenticationListener(DruvInstance* instance) noexcept : sender_(instance) {}
  // Becomes the listener of the queue, which must outlive it until Uninstall.
  void Install(UrlAuthQueue* queue);
  void Uninstall();

  Status AskCredentials(AuthenticationRequest* request) override;
  // False for an id that is not pending.
  static bool Supply(DruvInstance* instance, uintptr_t id, const char* user, const char* password);
  static bool Cancel(DruvInstance* instance, uintptr_t id);

 private:
  DruvHostSender sender_;
  UrlAuthQueue* queue_ = nullptr;
};

// The core's memory reports: out of memory (36) and memory low (37), with
// the host's answer handed back.
class DruvNoticeListener final : public DruvListener, public LowMemoryReportHook {
 public:
  static constexpr int32_t CODE_OUT_OF_MEMORY = 36;
  static constexpr int32_t CODE_MEMORY_LOW = 37;

  explicit DruvNoticeListener(DruvInstance* instance) noexcept : sender_(instance) {}
  ~DruvNoticeListener() override;
  // Becomes the core's report hook while it lives.
  void Install();
  Status ReportLowMemoryStatus(Status status) override;

 private:
  DruvHostSender sender_;
  bool installed_ = false;
};

class DruvHostForwarder final : public DruvListener {
 public:
  static constexpr int32_t CODE_SHOWN = 38;
  static constexpr int32_t CODE_HIDDEN = 39;
  static constexpr int32_t CODE_AREA = 40;

  explicit DruvHostForwarder(DruvInstance* instance) noexcept : sender_(instance) {}
  // View coordinates; a gone element is sent as {0, 0x80000000, 0, 0}.
  void AreaRect(int32_t x, int32_t y, int32_t width, int32_t height);
  void AreaGone();
  // Sent only when it changes.
  void AreaShown(bool shown);

 private:
  DruvHostSender sender_;
  bool shown_ = false;
};

// What asked for a native edit and hears its text.
class NativeEditRequester {
 public:
  virtual ~NativeEditRequester() = default;
  virtual void OnEditText(const uni_char* text) = 0;
  virtual void OnEditComposition(const uni_char* text, int32_t first, int32_t second) = 0;
};

struct DruvNativeEditRequest {
  NativeEditRequester* requester = nullptr;
  void* context = nullptr;
  std::u16string_view text;
  int32_t x = 0, y = 0, width = 0, height = 0;
  uint8_t control_kind = 0;
  bool multi_line = false;
  int32_t max_length = -1;
  std::u16string_view second_text;
};

// At most one edit is open: {its requester, its window}.
class NativeEditBridge final : public DruvListener {
 public:
  static constexpr int32_t CODE_BEGIN = 28;
  static constexpr int32_t CODE_MOVE = 29;
  static constexpr int32_t CODE_END = 30;

  explicit NativeEditBridge(DruvInstance* instance) noexcept : sender_(instance) {}

  // False when an edit is open already or the host refused it.
  bool Begin(void* window, const DruvNativeEditRequest& request);
  void Move(int32_t x, int32_t y, int32_t width, int32_t height);
  void End(bool kept);
  bool IsOpen() const { return requester_ != nullptr; }
  // The window of the open edit; null when none is open.
  const void* Window() const { return requester_ ? window_ : nullptr; }
  // The host's calls 36 and 37: only for the open edit's window.
  bool AnswerText(const void* window, const uni_char* text);
  bool AnswerComposition(const void* window, const uni_char* text, int32_t first, int32_t second);

 private:
  void SendRect(int32_t code, int32_t x, int32_t y, int32_t width, int32_t height, intptr_t last);

  DruvHostSender sender_;
  NativeEditRequester* requester_ = nullptr;
  void* context_ = nullptr;
  void* window_ = nullptr;
};
