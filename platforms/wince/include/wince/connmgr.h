// The device's connection planner (cellcore): it brings up a data connection
// for a destination network and reports its progress as window messages. Its
// functions are reached only by ordinal, through GetCellcoreProc. Here the
// planner follows a script that tests set through ConnectionPlanner.
#pragma once

#include <string>
#include <vector>

#include "wince/types.h"

namespace wince {

inline constexpr WORD CONNMGR_ORDINAL_ESTABLISH = 120;
inline constexpr WORD CONNMGR_ORDINAL_ENUM_DESTINATIONS = 121;
inline constexpr WORD CONNMGR_ORDINAL_RELEASE = 122;
inline constexpr WORD CONNMGR_ORDINAL_SET_PRIORITY = 123;
inline constexpr WORD CONNMGR_ORDINAL_PROVIDER_MESSAGE = 124;
inline constexpr WORD CONNMGR_ORDINAL_MAP_URL = 128;
inline constexpr WORD CONNMGR_ORDINAL_API_READY_EVENT = 129;

// Connection statuses, as the planner posts them.
inline constexpr DWORD CONNMGR_STATUS_UNKNOWN = 0;
inline constexpr DWORD CONNMGR_STATUS_CONNECTED = 16;
inline constexpr DWORD CONNMGR_STATUS_DISCONNECTED = 32;
inline constexpr DWORD CONNMGR_STATUS_CONNECTIONFAILED = 33;
inline constexpr DWORD CONNMGR_STATUS_CONNECTIONCANCELED = 34;
inline constexpr DWORD CONNMGR_STATUS_NOPATHTODESTINATION = 36;
inline constexpr DWORD CONNMGR_STATUS_WAITINGFORPHONE = 38;
inline constexpr DWORD CONNMGR_STATUS_PHONEOFF = 39;
inline constexpr DWORD CONNMGR_STATUS_EXCLUSIVECONFLICT = 40;
inline constexpr DWORD CONNMGR_STATUS_CONNECTIONLINKFAILED = 42;
inline constexpr DWORD CONNMGR_STATUS_WAITINGCONNECTION = 64;
inline constexpr DWORD CONNMGR_STATUS_WAITINGFORRESOURCE = 65;

// Connection-info parameters and flags.
inline constexpr DWORD CONNMGR_PARAM_GUIDDESTNET = 0x1;
inline constexpr DWORD CONNMGR_FLAG_PROXY_HTTP = 0x1;
inline constexpr DWORD CONNMGR_FLAG_PROXY_WAP = 0x2;

struct CONNMGR_CONNECTIONINFO {
  DWORD cbSize;  // sizeof: 64
  DWORD dwParams;
  DWORD dwFlags;
  DWORD dwPriority;
  BOOL bExclusive;
  BOOL bDisabled;
  GUID guidDestNet;
  HWND hWnd;  // receives uMsg with the status in wParam and lParam as given
  UINT uMsg;
  LPARAM lParam;
};
static_assert(sizeof(CONNMGR_CONNECTIONINFO) == 64);

struct CONNMGR_DESTINATION_INFO {
  GUID guid;
  WCHAR szDescription[128];
};

// The proxy record the proxy provider fills; dwType asks for (and answers)
// the proxy types, the CONNMGR_FLAG_PROXY_* bits.
struct PROXY_CONFIG {
  DWORD dwType;
  DWORD dwEnable;
  WCHAR szProxyServer[256];
  WCHAR szUsername[32];
  WCHAR szPassword[32];
  WCHAR reserved[320];
};
static_assert(sizeof(PROXY_CONFIG) == 1288);

// {AF96B0BD-A481-482C-A094-A8448767A0C0}
inline constexpr GUID CONNMGR_PROXY_PROVIDER = {0xAF96B0BD, 0xA481, 0x482C,
                                                {0xA0, 0x94, 0xA8, 0x44, 0x87, 0x67, 0xA0, 0xC0}};

using ConnMgrEstablishConnectionProc = HRESULT (*)(CONNMGR_CONNECTIONINFO* info, HANDLE* connection);
// S_OK with the destination at the index, E_FAIL past the last one.
using ConnMgrEnumDestinationsProc = HRESULT (*)(int index, CONNMGR_DESTINATION_INFO* info);
using ConnMgrReleaseConnectionProc = HRESULT (*)(HANDLE connection, LONG cache_seconds);
using ConnMgrSetConnectionPriorityProc = HRESULT (*)(HANDLE connection, DWORD priority);
using ConnMgrProviderMessageProc = HRESULT (*)(HANDLE connection, const GUID* provider, BYTE* record,
                                               ULONG record_size);
using ConnMgrMapURLProc = HRESULT (*)(LPCWSTR url, GUID* destination);
// A new manual-reset event, set once the planner takes requests; the caller closes it.
using ConnMgrApiReadyEventProc = HANDLE (*)();

using FARPROC = void (*)();
// The planner library's export for the ordinal, null for one it lacks.
FARPROC GetCellcoreProc(WORD ordinal) noexcept;

// Test control of the planner.
struct PlannerStep {
  DWORD status;
  DWORD delay_ms;  // on the stand-in clock, after the previous step
};

struct PlannerProxy {
  DWORD type = 0;  // CONNMGR_FLAG_PROXY_* bits; 0: no proxy, the provider fails
  DWORD enable = 0;
  std::u16string server;
  std::u16string user;
  std::u16string password;
};

enum class PlannerCallKind { ESTABLISH, RELEASE, PRIORITY };

struct PlannerCall {
  PlannerCallKind kind;
  HANDLE connection;
  DWORD value;  // establish: the priority; release: the cache time; priority: the priority
  GUID destination;  // establish only, with its parameters and flags
  DWORD params;
  DWORD flags;
};

class ConnectionPlanner {
 public:
  // What each establish reports, in order; the default is connected at once.
  // An empty script reports nothing.
  static void SetScript(const std::vector<PlannerStep>& steps);
  // A failure answer makes every establish fail with it.
  static void SetEstablishResult(HRESULT result);
  // The record the proxy provider answers; provider_result fails it instead.
  static void SetProxy(const PlannerProxy& proxy, HRESULT provider_result = S_OK);
  // Hosts to destination networks, for mapping URLs; an unmapped host fails.
  static void MapHost(const std::u16string& host, const GUID& destination);
  static void SetDestinations(const std::vector<CONNMGR_DESTINATION_INFO>& destinations);
  // Events made while withheld stay unset.
  static void WithholdApiReady(bool withheld);
  static std::vector<PlannerCall> Log();
  static int LiveConnections();
  // Back to the defaults, the log emptied and the live connections dropped.
  static void Reset();
};

}  // namespace wince
