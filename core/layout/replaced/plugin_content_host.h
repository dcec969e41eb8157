// What plug-in and ActiveX contents ask of the layers around them: the
// plug-in host that loads libraries and makes instances and control hosts,
// the ActiveX permission list, the MIME handler list, the sound output, and
// the document with its view and window. The plug-in area and the page
// install them; each one left out answers "none": no instance, no control,
// no handler, no sound, no window.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"

class MarkupNode;
class NativeChildWindow;
class PluginListener;

// MimeHandlerList::DetermineAction answers the content reads.
inline constexpr int32_t PLUGIN_ACTION_NONE = 0;
inline constexpr int32_t PLUGIN_ACTION_SAVE = 2;
inline constexpr int32_t PLUGIN_ACTION_PLUGIN = 6;
inline constexpr int32_t PLUGIN_ACTION_UNKNOWN = 99;

// Load states of a data URL.
inline constexpr int32_t PLUGIN_URL_UNLOADED = 1;
inline constexpr int32_t PLUGIN_URL_LOADED = 2;
inline constexpr int32_t PLUGIN_URL_LOADING = 3;
inline constexpr int32_t PLUGIN_URL_FAILED = 5;

// Content codes of sound files.
inline constexpr int32_t PLUGIN_CONTENT_WAVE = 15;
inline constexpr int32_t PLUGIN_CONTENT_MIDI = 16;

// Translation strings of the missing-plug-in messages and its box.
inline constexpr int32_t PLUGIN_MISSING_STRING_ID = static_cast<int32_t>(0xB5A9D0F8u);
inline constexpr int32_t PLUGIN_ELSEWHERE_STRING_ID = static_cast<int32_t>(0xF15A1AEFu);
inline constexpr int32_t PLUGIN_BOX_STRING_ID = static_cast<int32_t>(0x377F272Eu);

// The document's pointer events (mouseover and mousemove) that make a
// placeholder speak.
inline constexpr int32_t PLUGIN_EVENT_POINTER_OVER = 10;
inline constexpr int32_t PLUGIN_EVENT_POINTER_MOVE = 11;

// A running plug-in instance. Destroyed through PluginHost::DestroyInstance.
class PluginInstance {
 public:
  virtual ~PluginInstance();
  [[nodiscard]] virtual Status StartStream(std::u16string_view url) = 0;
  [[nodiscard]] virtual Status SetStreamInfo(std::u16string_view url,
                                             std::u16string_view mime_type) = 0;
  // In screen units relative to the view.
  virtual void SetWindowRect(int32_t x, int32_t y, int32_t width, int32_t height, bool visible) = 0;
  virtual void Move(int32_t x, int32_t y) = 0;
  virtual void RequestRepaint(int32_t how) = 0;
};

// What an instance is made from.
struct PluginInstanceRequest {
  std::u16string_view library;
  NativeChildWindow* window = nullptr;
  // 1 embedded in a page, 2 a full-page plug-in document.
  int32_t embedding_mode = 1;
  std::u16string_view mime_type;
  int32_t count = 0;
  const uni_char* const* names = nullptr;
  const uni_char* const* values = nullptr;
  MarkupNode* element = nullptr;
  std::u16string_view data_url;
  bool url_from_object = false;
};

// The host of one ActiveX control: its parameter set, class and control.
class ActiveXHost {
 public:
  virtual ~ActiveXHost();
  [[nodiscard]] virtual Status AddParameter(std::u16string_view name,
                                            std::u16string_view value) = 0;
  [[nodiscard]] virtual Status SetClassId(std::u16string_view class_id) = 0;
  [[nodiscard]] virtual Status SetBaseUrl(std::u16string_view url) = 0;
  // The class the control will be made of, braced; empty for none.
  virtual std::u16string_view GetClassId() = 0;
  // 0 made, negative the host's failure.
  virtual int32_t CreateControl() = 0;
  virtual bool HasControlWindow() = 0;
  virtual int32_t CreateControlInWindow(NativeChildWindow* window, int32_t width, int32_t height,
                                        int32_t mode) = 0;
  virtual void DestroyControl() = 0;
};

// Loads plug-in libraries and makes instances and control hosts.
class PluginHost {
 public:
  virtual ~PluginHost();
  // *out stays null when the library makes no instance; STATUS_NO_MEMORY.
  [[nodiscard]] virtual Status CreateInstance(const PluginInstanceRequest& request,
                                              PluginListener* listener,
                                              Own<PluginInstance>* out) = 0;
  virtual void DestroyInstance(Own<PluginInstance> instance) = 0;
  [[nodiscard]] virtual Status CreateActiveXHost(Own<ActiveXHost>* out) = 0;
};

// The controls a page may run, and in which modes.
class ActiveXPermissionList {
 public:
  virtual ~ActiveXPermissionList();
  // The entry for the braced class id: its mode bits (1, 2, 4); false when
  // the list does not name the class.
  virtual bool FindClass(std::u16string_view class_id, uint32_t* modes) = 0;
  // The class id of the entry of a name (a MIME type or a handler's name),
  // braced; empty for none.
  virtual std::u16string_view ClassForName(std::u16string_view name) = 0;
};

// The MIME handler list of the pages (MimeHandlerList::DetermineAction) as
// plug-in contents ask it.
class MimeActionSource {
 public:
  virtual ~MimeActionSource();
  // The action for the data and its type; *handler the handling plug-in's
  // name, left empty when none handles it.
  virtual int32_t DetermineAction(std::u16string_view url, std::u16string_view mime_type,
                                  UniString* handler) = 0;
  // The type registered for the URL's file extension; empty for none.
  [[nodiscard]] virtual Status TypeForExtension(std::u16string_view url, UniString* type) = 0;
};

// The view's sound output: a file played repeat times (the largest count
// plays endlessly).
class BackgroundSoundPlayer {
 public:
  virtual ~BackgroundSoundPlayer();
  virtual void PlayWave(std::u16string_view file, int32_t repeat) = 0;
  virtual void PlayMidi(std::u16string_view file, int32_t repeat) = 0;
};

// Told when the view scrolls; linked into the view's scroll listeners.
class PluginScrollListener {
 public:
  virtual ~PluginScrollListener();
  virtual void OnViewScrolled() = 0;
};

// A rectangle in document units, or in screen units where said.
struct PluginBox {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// What is known of a data URL.
struct PluginUrlFacts {
  // PLUGIN_URL_...; 0 when the URL is unknown.
  int32_t load_state = 0;
  // The data is complete even when the state says otherwise.
  bool complete = false;
  // The type the server or the file gave; empty for none.
  UniString mime_type;
  // The content code of its data.
  int32_t content_type = 0;
};

// The document a plug-in or control is shown in, its view and its window.
class PluginDocumentHost {
 public:
  virtual ~PluginDocumentHost();

  // The display preference "Plugins" for the document.
  virtual bool PluginsEnabled() = 0;
  // The script preference "Scripting" for the document.
  virtual bool ScriptingEnabled() = 0;
  // The window runs no plug-ins (its type or its suppression flag).
  virtual bool WindowBarsPlugins() = 0;
  // Any of the document's teardown flags.
  virtual bool IsBeingDiscarded() = 0;
  virtual bool IsFullPagePluginDocument() = 0;
  // "Play Background Sound" and the sounds' "Enabled" for the document.
  virtual bool BackgroundSoundsEnabled() = 0;

  // The text resolved against the document's base URL; as it is without one.
  [[nodiscard]] virtual Status ResolveUrl(std::u16string_view text, UniString* out) = 0;
  [[nodiscard]] virtual Status GetBaseUrl(UniString* out) = 0;
  // The element's resolved data: src for an embed (also through its
  // wrappers), data for an object; empty for none.
  [[nodiscard]] virtual Status GetDataUrl(MarkupNode* element, UniString* out) = 0;
  [[nodiscard]] virtual Status GetUrlFacts(std::u16string_view url, PluginUrlFacts* out) = 0;
  // Where the URL leads after redirects.
  [[nodiscard]] virtual Status GetFinalTarget(std::u16string_view url, UniString* out) = 0;
  // The loaded data in a disk-cache file; *file empty when it has no name.
  [[nodiscard]] virtual Status MoveToDiskCache(std::u16string_view url, UniString* file) = 0;
  // The element's inline load of embed data goes.
  virtual void RemoveInlineLoad(MarkupNode* element) = 0;
  // The script environment exists and knows the element's plug-in.
  [[nodiscard]] virtual Status RegisterScriptablePlugin(MarkupNode* element) = 0;
  // The built-in address of the plug-in installation page.
  virtual std::u16string_view GetPluginInstallPage() { return {}; }
  virtual void SetStatusMessage(std::u16string_view text) = 0;
  // An ancestor of the element is drawn with opacity.
  virtual bool IsUnderOpacity(MarkupNode* /*element*/) { return false; }

  // The view: false when the document has none yet.
  virtual bool HasView() = 0;
  // Document units to screen units.
  virtual int32_t ToScreen(int32_t value) { return value; }
  virtual void GetScrollPosition(int32_t* x, int32_t* y) = 0;
  // DocumentView's plug-in windows; 0 made, negative when not.
  virtual int32_t CreatePluginWindow(NativeChildWindow** out, int32_t x, int32_t y, int32_t width,
                                     int32_t height, bool windowless) = 0;
  virtual void ShowPluginWindow(NativeChildWindow* window, bool show) = 0;
  virtual void MovePluginWindow(NativeChildWindow* window, int32_t x, int32_t y, int32_t width,
                                int32_t height, bool set_position) = 0;
  virtual void SetPluginWindowDetached(NativeChildWindow* window, bool detached) = 0;
  virtual void DestroyPluginWindow(NativeChildWindow* window) = 0;
  virtual void AddScrollListener(PluginScrollListener* listener) = 0;
  virtual void RemoveScrollListener(PluginScrollListener* listener) = 0;
  virtual void Invalidate(const PluginBox& box) = 0;
  virtual void ClearRect(const PluginBox& box) = 0;
  // A one-pixel outline.
  virtual void DrawRect(const PluginBox& box) = 0;
  // The framed replacement box with the text.
  virtual void DrawAltTextBox(const PluginBox& box, std::u16string_view text) = 0;
};

// Installed by the plug-in area and the page; a null member is "none".
struct PluginServices {
  PluginHost* plugins = nullptr;
  ActiveXPermissionList* permissions = nullptr;
  MimeActionSource* handlers = nullptr;
  BackgroundSoundPlayer* sounds = nullptr;
  PluginDocumentHost* document = nullptr;
};

void SetPluginServices(const PluginServices& services) noexcept;
const PluginServices& GetPluginServices() noexcept;
