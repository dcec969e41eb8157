// The test control surface of the Windows CE stand-in: the device root, the
// settable clock and time zone, locale settings, fault injection, the
// registry fixture and the shell's record.
#pragma once

#include <string>
#include <vector>

#include "wince/time.h"
#include "wince/types.h"

namespace wince {

enum class Fault {
  FILE_OPEN,
  FILE_READ,
  FILE_WRITE,
  FILE_COPY,
  EVENT_CREATE,
  THREAD_CREATE,
  WINDOW_CREATE,
  CLASS_REGISTER,
  POST_MESSAGE,
  SOCKET_CREATE,
  SOCKET_CONNECT,  // any code: its outcome comes as the connect event
  SOCKET_SEND,
  SOCKET_RECEIVE,
  HOST_LOOKUP,
  DC_CREATE,
  SECTION_CREATE,
  FONT_CREATE,
  WAIT,  // a wait on objects (with or without messages) answers WAIT_FAILED
  POWER_REQUIREMENT,
  DRM_STORE,
  DISK_SPACE,
  COUNT
};

struct LocaleSettings {
  UINT ansi_code_page = 1252;
  LANGID user_language = 1033;
  LANGID ui_language = 1033;
  std::u16string iso_language = u"en";  // empty: the system has no ISO name
  std::u16string iso_country = u"US";
  std::u16string decimal = u".";
  std::u16string thousand = u",";
  std::u16string grouping = u"3;0";
  std::u16string digits = u"2";
  UINT negative_order = 1;
};

// A power requirement the program holds.
struct PowerRequirement {
  std::u16string device;
  int state;
  ULONG flags;
};

struct MessageBoxRecord {
  HWND owner;
  std::u16string text;
  std::u16string caption;
  UINT type;
};

struct ShellRecord {
  std::u16string verb;
  std::u16string file;
  std::u16string parameters;
  int show;
};

// Makes an object of a class the test registered, answering iid.
using ComClassMaker = HRESULT (*)(const GUID& iid, void** object);

class StandIn {
 public:
  // The folder that holds the device's file system (UTF-8 host path). The
  // default is "$XDG_DATA_HOME/nimbo/device" or "~/.local/share/nimbo/device",
  // overridden by NIMBO_DEVICE_ROOT. Setting it reloads the registry.
  static void SetDeviceRoot(const std::string& host_path);
  static std::string DeviceRoot();
  // The host path for a device path (whether it exists or not).
  static std::string HostPath(const std::u16string& device_path);
  // Caps the free bytes every volume reports (a nearly full store); negative
  // gives the host's own figures again.
  static void SetFreeDiskBytes(int64_t bytes);
  // A folder at the top of the device that shows a host folder, as a
  // storage card shows its own files (the name compares without case). An
  // empty host path takes the mount away.
  static void MountHostFolder(const std::u16string& device_folder, const std::string& host_folder);

  // Clock. Manual mode freezes the tick count and the wall clock until a test
  // advances them; timed waits, Sleep and timers follow the manual clock.
  static void UseManualClock(uint64_t tick_ms, int64_t wall_ms_since_1970);
  // Fixed mode, for runs that must repeat exactly: the manual clock at the
  // given time, and a timed wait (a timer's, a Sleep's, an object's with a
  // time-out) that would block moves the clock to its end at once, so every
  // wait ends in order without real time passing. Waits without a time-out
  // still block. UseRealClock and UseManualClock leave the mode.
  static void UseFixedClock(uint64_t tick_ms, int64_t wall_ms_since_1970);
  static void UseRealClock();
  static bool IsManualClock();
  static void AdvanceClock(uint64_t ms);
  // Adds to the real tick count too, so tests can cross the 32-bit wrap.
  static void SetTickOffset(uint64_t offset_ms);
  static void SetTimeZone(const TIME_ZONE_INFORMATION& zone, DWORD state);
  static void UseHostTimeZone();

  static void SetLocale(const LocaleSettings& settings);
  static LocaleSettings Locale();

  // The next count calls at the point fail with the error, after skip calls succeed.
  static void InjectFault(Fault point, DWORD error, int count = 1, int skip = 0);
  static void ClearFaults();

  // Registry fixture: replaces the whole registry by the text (the format of
  // "registry.txt") and saves it; false when the save fails or a line cannot
  // be read (the other lines are loaded). Reload drops memory and reads the
  // file again, as a restart of the device would.
  static bool LoadRegistryText(const std::string& text);
  static std::string RegistryText();
  static void ReloadRegistry();

  static void SetFileTypeName(const std::u16string& extension, const std::u16string& name);
  static std::vector<ShellRecord> ShellLog();
  static void SetShellExecuteResult(bool succeeds);
  static std::vector<MessageBoxRecord> MessageBoxLog();
  static void SetMessageBoxAnswer(int answer);
  // Power: the requirements held now, and the idle-timer resets since the
  // last Reset.
  static std::vector<PowerRequirement> PowerRequirements();
  static int IdleTimerResets();

  // COM: a class made without the registry (null takes it away), and the
  // monikers and bind contexts alive.
  static void RegisterComClass(const GUID& clsid, ComClassMaker maker);
  static int LiveComObjects();

  // The stack reservation asked for the thread, and the priority last set.
  static DWORD ThreadStackRequest(HANDLE thread);
  // Host threads parked after their device thread ended, each waiting to
  // run the next one made.
  static int IdleHostThreads();

  // Winsock. Look-ups read only this table (and dotted text) unless system
  // look-ups are switched on, so no test look-up leaves the machine. An empty
  // address list removes the name.
  static void SetHostAddresses(const std::string& name, const std::vector<std::string>& dotted);
  static void UseSystemLookups(bool on);
  // The most bytes one send takes (0: no cap); a send cut short reports the
  // next room as a write event.
  static void SetSendCap(size_t bytes);
  // While held, look-ups wait at the gate; HeldLookups counts those waiting.
  static void HoldLookups(bool held);
  static int HeldLookups();
  static int LiveSockets();
  static int WinsockStartups();

  // Drawing. The screen behind a null context: its size and depth (16, 24 or
  // 32 bits), kept until changed; Reset restores 240 x 320 at 16 bits.
  static bool SetScreen(int width, int height, int bits);
  // GDI objects alive (contexts, bitmaps, brushes, fonts, regions).
  static int LiveGdiObjects();
  // Glyphs rendered since the last reset.
  static int RasterizerCalls();
  // The X display windows appear on: the name (":N"), or empty for none
  // (headless). Until set, DISPLAY's value; a display that cannot be opened
  // or is lost leaves the stand-in headless.
  static void SetDisplay(const std::string& name);
  // The window's X window (0 when headless or not shown) and the pixels of
  // its surface, 0x00RRGGBB rows top-down (false when it has none).
  static unsigned long WindowXId(HWND window);
  static bool WindowPixels(HWND window, std::vector<uint32_t>* pixels, int* width, int* height);

  // Back to defaults between tests: real clock, host time zone, default
  // locale, no faults, empty shell record, empty hosts table, no send cap,
  // look-ups not held, the connection planner at its defaults, the
  // default screen, no power requirements, no registered COM classes.
  static void Reset();
};

}  // namespace wince
