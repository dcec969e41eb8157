// The preference groups by id, each a PrefGroup over its own table; those
// read per host keep host overrides. The folder group is in
// folder_pref_group.h.
#pragma once

#include "core/prefs/font_setting.h"
#include "core/prefs/host/home_url_check_listener.h"
#include "core/prefs/host/host_pref_group.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/pref_group.h"

class CorePrefGroup : public HostPrefGroup, public HomeUrlChecker {
 public:
  static constexpr int32_t HOME_URL = 17;
  CorePrefGroup() noexcept;

  // The stored "Home URL" put through the group's own check of a text:
  // its refusal, or STATUS_NO_MEMORY when the copy cannot be made.
  Status CheckHomeUrl() override;
};

class NetworkPrefGroup : public HostPrefGroup {
 public:
  NetworkPrefGroup() noexcept;
};

class DisplayPrefGroup : public HostPrefGroup {
 public:
  static constexpr int32_t FALLBACK_ENCODING = 5;
  static constexpr int32_t FORCE_ENCODING = 6;
  // Display modes of a document.
  static constexpr int32_t DISPLAY_MODE_USER = 0;
  static constexpr int32_t DISPLAY_MODE_AUTHOR = 1;
  DisplayPrefGroup() noexcept;

  // The index of a display-mode switch (0 "Author CSS" to 4 "User Link
  // Settings"): of "User Display Mode" in the user mode, of "Author Display
  // Mode" in the author mode, and "User Display Mode" / "Author CSS" for
  // any other mode. -1 for a switch outside 0-4.
  static int32_t DisplayModePrefIndex(int32_t mode, int32_t item) noexcept;
  // The index of a render-mode key: mode 0-3 for the sections "RM1" to
  // "RM4", kind 0-40. -1 outside them.
  static int32_t RenderModePrefIndex(int32_t mode, int32_t kind) noexcept;

 protected:
  // "Force Encoding" holds an autodetection name (upper case), a charset
  // name or nothing; any other text is stored empty. Charset names are
  // stored canonical while a canonicaliser is installed (an unknown one is
  // refused), else lower case.
  Status CheckString(int32_t index, UniString* value) const override;
};

// A charset label's canonical name, or null when it has none; installed by
// the charset subsystem. Null uninstalls.
using CharsetNameCanonicaliser = const char* (*)(const char* label);
void SetCharsetNameCanonicaliser(CharsetNameCanonicaliser canonicaliser) noexcept;

// How a trusted protocol is handled.
enum TrustedProtocolKind : int32_t {
  TRUSTED_PROTOCOL_SYSTEM = 1,       // the system's default application
  TRUSTED_PROTOCOL_APPLICATION = 2,  // the application the entry names
  TRUSTED_PROTOCOL_BROWSER = 3,      // the browser itself
};

class UiPrefGroup : public HostPrefGroup {
 public:
  // "Trusted Protocols" holds one entry per scheme, "kind,application"
  // (the application only for kind 2); entries past this many are not read.
  static constexpr const char* TRUSTED_PROTOCOLS = "Trusted Protocols";
  static constexpr int32_t TRUSTED_PROTOCOL_MAX = 32;
  UiPrefGroup() noexcept;

  // The index of the scheme's entry (case of ASCII letters ignored), or -1.
  // handler (may be null) gets the entry's application text, external (may
  // be null) whether the entry hands URLs to a program (kinds 1 and 2).
  // Raises -2.
  int32_t FindTrustedProtocol(const uni_char* scheme, UniString* handler = nullptr, bool* external = nullptr) const;
  // The entry's kind (0 when its value names none) and application text
  // (empty unless given). STATUS_OUT_OF_RANGE for an index with no entry.
  Status GetTrustedProtocol(int32_t index, int32_t* kind, UniString* application) const;
};

// Told of each preferred face per Unicode block of the preference file;
// the font registry answers it.
class PreferredFontSink {
 public:
  virtual ~PreferredFontSink();
  virtual Status SetPreferredFaceFromSettings(int32_t block, bool monospaced, const uni_char* face) = 0;
};

class FontColorPrefGroup : public HostPrefGroup {
 public:
  static constexpr int32_t COLOR_BACKGROUND = 28;
  static constexpr int32_t COLOR_LINK = 30;
  static constexpr int32_t COLOR_VISITED_LINK = 31;
  // Longest face name a font record keeps.
  static constexpr int32_t FACE_NAME_MAX = 63;
  FontColorPrefGroup() noexcept;

  // The colour 0x00BBGGRR, the host's own first; 0 for an unknown id.
  int32_t GetColor(int32_t id, const uni_char* host = nullptr, bool* overridden = nullptr) const;
  // STATUS_OUT_OF_RANGE for an unknown id or a value that is no colour
  // word; otherwise as WriteInt.
  Status SetColor(int32_t id, int32_t color);
  // The canvas colour of a document without a background of its own.
  int32_t DocumentDefaultBackground(const uni_char* host = nullptr) const { return GetColor(COLOR_BACKGROUND, host); }

  // The font record by font id; its face resolved through the font
  // database (none without one), changed set when the record is not the
  // default. STATUS_OUT_OF_RANGE for an unknown id.
  Status GetFont(int32_t index, FontSetting* out) const noexcept;
  // The face name of a font record ("" for none); STATUS_OUT_OF_RANGE for
  // an unknown id, -2 when the copy cannot be made.
  Status GetFontFaceName(int32_t index, UniString* out) const;

  // Hands every entry of "Preferred fonts" (proportional) and then of
  // "Preferred fonts monospace" to the sink: key a block number, value a
  // face name. Keys that are no block number and empty faces are skipped;
  // a -2 from the sink or a copy is raised, other refusals are passed by.
  void ReadPreferredFonts(PreferredFontSink* sink) const;

 protected:
  // A font record is stored in its canonical form; one that does not parse
  // is refused.
  Status CheckString(int32_t index, UniString* value) const override;
};

class InstallPrefGroup : public PrefGroup {
 public:
  static constexpr const uni_char* PLUGIN_IGNORE_FILE = u"plugin-ignore.ini";
  // The section of "plugin-ignore.ini": a key is a plug-in's file name or
  // full path, a value other than 0 ignores it.
  static constexpr const char* PLUGIN_IGNORE_SECTION = "Plugins";
  InstallPrefGroup() noexcept;

  // Takes over the source of the ignore list in place of "plugin-ignore.ini"
  // in its folder; the list is read again on the next question. Null
  // refuses with STATUS_ERROR.
  Status SetPluginIgnoreSource(IniFileSource* source);
  // true when the plug-in file is listed as ignored, by its full path or
  // its file name (case of ASCII letters ignored). The list is read on the
  // first question; a list that cannot be read ignores nothing. Raises -2.
  bool IsPluginIgnored(const uni_char* path);

 private:
  // false when there is no list to read.
  bool LoadPluginIgnoreList();

  IniFile ignore_list_;
  bool has_ignore_source_ = false;
  bool ignore_list_read_ = false;
};

class ScriptPrefGroup : public HostPrefGroup {
 public:
  ScriptPrefGroup() noexcept;
};

// Told when the debugger's proxy is set to a host other than this device.
class DebuggerProxyWarning {
 public:
  virtual ~DebuggerProxyWarning();
  virtual void ProxyHostNotLoopback(const uni_char* host) = 0;
};

class DebuggerPrefGroup : public PrefGroup {
 public:
  static constexpr int32_t PROXY_HOST = 0;
  DebuggerPrefGroup() noexcept;
  // Not owned; null: no warning.
  void SetProxyWarning(DebuggerProxyWarning* warning) noexcept { warning_ = warning; }
  static bool IsLoopbackHost(const uni_char* host) noexcept;

 protected:
  // "Proxy Host" must be a host name; one off the device is taken with a
  // warning, since it hands control of every page to that host.
  Status CheckString(int32_t index, UniString* value) const override;
  void OnStringChanged(int32_t index, const uni_char* value) override;

 private:
  DebuggerProxyWarning* warning_ = nullptr;
};
