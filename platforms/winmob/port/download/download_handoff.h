// DownloadHandoff: gives content the browser does not show to the device.
// Application descriptors are saved and opened through the shell, download
// descriptors and DRM rights go to the device's download agent, DRM messages
// and content to the device's DRM client, and any other type the system
// knows to the COM component registered for it. Nothing is opened, installed
// or run before the user agrees through the host's message box, which names
// the file and the host it came from.
//
// Threads: the core thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/messages/message_listener.h"
#include "core/base/strings/uni_string.h"
#include "core/port/port_download_handoff.h"
#include "core/url/resource/url_handle.h"
#include "platforms/winmob/port/download/drm_message.h"

inline constexpr int32_t HOST_MESSAGE_DOWNLOAD_AGENT = 72;
inline constexpr char16_t DOWNLOAD_AGENT_PATH[] = u"\\Windows\\DownloadAgent.exe";
// The folder of the folder table that downloads are saved in.
inline constexpr int32_t DOWNLOAD_FOLDER_ID = 12;
inline constexpr int32_t STRING_DRM_NO_HANDLER = static_cast<int32_t>(0xdd8f3b01u);
inline constexpr int32_t STRING_DRM_STORE_FAILED = static_cast<int32_t>(0x857c603cu);
// The DRM client's libraries, loaded from "\Windows" only, and their entries:
// the client stores content (221); the user interface library (6) must be
// there too, as the client shows its questions through it.
inline constexpr char16_t DRM_CLIENT_LIBRARY[] = u"\\Windows\\LsOmaClient.dll";
inline constexpr char16_t DRM_UI_LIBRARY[] = u"\\Windows\\LsOmaUi.dll";
inline constexpr uint16_t DRM_CLIENT_STORE_ORDINAL = 221;
inline constexpr uint16_t DRM_UI_ORDINAL = 6;
// The stored path's buffer, in characters (1040 bytes).
inline constexpr uint32_t DRM_STORED_PATH_CHARS = 520;

// The client's storing function: 0 when stored, the stored path and the
// client's flag written back.
using DrmClientStoreProc = int32_t (*)(void* owner, const char16_t* file_name,
                                       const char* const* mime_types, int32_t part_count,
                                       uint64_t content_size, int32_t reserved1, int32_t reserved2,
                                       char16_t* stored_path, uint32_t* flag);

class DownloadHandoff final : public MessageListener, public PortDownloadHandoff {
 public:
  // The port's maker of hand-offs.
  static Status Make(const UrlHandle& url, DownloadHandoffWindow* window,
                     Own<PortDownloadHandoff>* out);

  explicit DownloadHandoff(const UrlHandle& url);
  ~DownloadHandoff() override;
  DownloadHandoff(const DownloadHandoff&) = delete;
  DownloadHandoff& operator=(const DownloadHandoff&) = delete;

  // Reads the URL text, content type and cache file name.
  Status Init();
  Status Prepare() override { return Init(); }
  int32_t Run() override { return HandOff(); }
  void SetWindow(DownloadHandoffWindow* window) { window_ = window; }

  // By content type: 0, -1 on a failure or refusal, -2 out of memory.
  int32_t HandOff();
  // 1 when the content is DRM content handled now or when its data comes
  // (the hand-off then owns itself and goes once it is done or the load
  // fails), 0 when the MIME handler took it.
  int32_t HandleDrmContent(DownloadHandoffWindow* window);
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;
  void OnDataArrived();
  // Registered for the data, owning itself until it comes.
  bool IsWaitingForData() const { return router_ != nullptr; }

 private:
  int32_t HandOffByType();
  int32_t HandleDrmContentNow();
  // Only for content types 42 and 43 (else 0).
  int32_t LaunchDownloadAgent();
  int32_t OpenWithMimeHandler();
  // 1 when stored and a handler exists for what was stored, else 0.
  int32_t StoreDrmContent(const DrmContentInfo& info);
  int32_t SaveDescriptor();
  Status ParseDrm(DrmContentInfo* info, ByteString* first_block);
  void StopWindow();
  void StopListening();
  void ShowInformation(int32_t string_id);

  UrlHandle url_;
  UniString url_text_;
  int32_t content_type_ = 0;
  UniString cache_file_;
  DownloadHandoffWindow* window_ = nullptr;
  MessageRouter* router_ = nullptr;
  MessageParam url_id_ = 0;
};

// Frees the DRM client's libraries; the next store loads them again.
void UnloadDrmClient();
