// PortEnvironment: what the port needs from the layers above it (the
// embedding layer's host callback and colour scheme, the folder table, the
// font manager, the connection manager, the content-handler list). Those
// layers install one; until then every answer is "none".
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/port/pixel_rect.h"

// The embedding layer's colour scheme as PortUiDefaults reads it.
struct UiColourScheme {
  static constexpr int ENTRY_COUNT = 68;
  int32_t entries[ENTRY_COUNT] = {};  // 57 scrollbar size, colour words at 51-53 and 59-67
  uint8_t base_colour[3] = {};
  uint8_t scrollbar_colour[3] = {};
};

// A connection's proxy configuration as the connection manager gives it.
struct PortProxyConfig {
  static constexpr int32_t TYPE_HTTP = 1;
  static constexpr int32_t TYPE_WAP = 2;
  int32_t type = 0;
  int32_t enable = 0;
  uni_char server[256] = {};
};

// Host message 43's data: the front end calls deliver with the clipboard
// text in UTF-8; it answers -1 when memory ran out, 1 for another failure, 0.
struct ClipboardTextRequest {
  int32_t (*deliver)(ClipboardTextRequest* request, const char* utf8);
  void* output;  // the caller's UniString
};

inline constexpr int32_t HOST_MESSAGE_CLIPBOARD_HAS_TEXT = 41;
inline constexpr int32_t HOST_MESSAGE_CLIPBOARD_SET_TEXT = 42;
inline constexpr int32_t HOST_MESSAGE_CLIPBOARD_GET_TEXT = 43;

class PortChildView;
struct CompositionText;

// What the host's editor is told of a field it is to edit (host message 28).
struct NativeEditRequest {
  PortChildView* view = nullptr;
  const void* widget = nullptr;
  PixelRect rect;
  CompositionText* text = nullptr;
  int32_t mode = 0;
  bool multiLine = false;
  int32_t maxLength = -1;
  const uni_char* extraText = nullptr;
};

class PortEnvironment {
 public:
  virtual ~PortEnvironment() = default;
  // The front end's answer to a host message; -1 without a host.
  virtual int32_t SendHostMessage(int32_t code, intptr_t* words, int word_count);
  virtual const UiColourScheme* ColourScheme();
  // The font manager's face for a generic family (0 serif, 1 sans-serif,
  // 4 monospace); null without one.
  virtual const uni_char* GenericFont(int32_t family);
  // The folder table's path for a folder id, ending with '\'; null for none.
  virtual const uni_char* FolderPath(int32_t folder_id);
  // The install preference "Plugin Path"; null or empty for none.
  virtual const uni_char* PluginPathPreference();

  virtual bool HasConnectionManager();
  virtual bool IsConnected();
  // For the HTTP and WAP types; false when none could be had.
  virtual bool GetProxyConfig(PortProxyConfig* config);
  // The connection settings' proxy port text, null for none.
  virtual const uni_char* ProxyPortText();

  // The embedding layer's input-mode byte; every pointer event clears it.
  virtual uint8_t InputModeByte();
  // The embedding layer's dialogs: the host's editor for a field (messages
  // 28, 29 and 30). Begin answers the native edit's handle, null when the
  // host refused or another native edit is active.
  virtual void* BeginNativeEdit(const NativeEditRequest& request);
  virtual int32_t MoveNativeEdit(void* edit, const PixelRect& rect);
  virtual void EndNativeEdit(void* edit, bool same_field);
};

// Not owned; null goes back to the environment that answers "none".
void SetPortEnvironment(PortEnvironment* environment);
PortEnvironment* GetPortEnvironment();

// The content-handler list as the plug-in scan fills it.
class PluginEntrySink {
 public:
  virtual ~PluginEntrySink() = default;
  virtual Status AddPlugin(const uni_char* name, const uni_char* mime_types, const uni_char* extensions,
                           const uni_char* open_name, const uni_char* description, const uni_char* path,
                           int32_t set_application, int32_t kept) = 0;
};
