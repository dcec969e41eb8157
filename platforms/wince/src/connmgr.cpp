// The scripted connection planner. Each establish gets a handle of its own
// (never reused) and queues the script's statuses as delayed posts to the
// window it named, so they arrive on that window's thread in order and a
// release drops those not yet due.
#include "wince/connmgr.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platforms/wince/src/internal.h"
#include "wince/kernel.h"

namespace wince {

using namespace internal;

namespace {

// Plays the part of the connection manager for tests. Code under test fetches functions by ordinal
// through GetCellcoreProc, while a test sets their behaviour through ConnectionPlanner; both sides
// meet in this one state, guarded by PlannerLock. Establish turns the script into delayed window
// messages tagged with the new handle, and Release or Reset cancels them by that tag. The log
// records establish, release and priority calls, and the live list decides which handles the later
// calls accept.
struct PlannerState {
  std::vector<PlannerStep> script{{CONNMGR_STATUS_CONNECTED, 0}};
  HRESULT establish_result = S_OK;
  PlannerProxy proxy;
  HRESULT provider_result = S_OK;
  std::map<std::u16string, GUID> hosts;  // by lowered name
  std::vector<CONNMGR_DESTINATION_INFO> destinations;
  bool api_withheld = false;
  std::vector<PlannerCall> log;
  std::vector<uintptr_t> live;
  uintptr_t next_handle = 0x5000;
};

// The mutex lives outside the state because Reset assigns a whole fresh PlannerState, which a
// mutex member would not allow.
std::mutex& PlannerLock() {
  static std::mutex lock;
  return lock;
}

PlannerState& Planner() {
  static PlannerState state;
  return state;
}

// Under PlannerLock.
bool IsLive(HANDLE connection) {
  auto& live = Planner().live;
  return std::find(live.begin(), live.end(), reinterpret_cast<uintptr_t>(connection)) != live.end();
}

template <size_t N>
void CopyText(WCHAR (&field)[N], const std::u16string& text) {
  // Text longer than the field is cut to leave room for the closing zero: a field of 4 given
  // "abcdef" holds "abc".
  size_t length = std::min(text.size(), N - 1);
  std::copy_n(text.data(), length, field);
  field[length] = 0;
}

// The host part of an address, with or without its scheme.
std::u16string HostOfUrl(std::u16string_view url) {
  size_t scheme_end = url.find(u"://");
  if (scheme_end != std::u16string_view::npos) url.remove_prefix(scheme_end + 3);
  url = url.substr(0, std::min(url.size(), url.find_first_of(u"/?#")));
  size_t at = url.rfind(u'@');
  if (at != std::u16string_view::npos) url.remove_prefix(at + 1);
  // Cut only after the user part is gone, as that may contain a colon of its own.
  url = url.substr(0, std::min(url.size(), url.find(u':')));
  return std::u16string(url);
}

HRESULT Establish(CONNMGR_CONNECTIONINFO* info, HANDLE* connection) {
  if (!info || !connection || info->cbSize != sizeof(CONNMGR_CONNECTIONINFO)) return E_INVALIDARG;
  return Guarded<HRESULT>(E_OUTOFMEMORY, [&]() -> HRESULT {
    std::lock_guard<std::mutex> guard(PlannerLock());
    PlannerState& state = Planner();
    // Logged before the scripted result is looked at, so a refused establish shows in the log too,
    // with a null connection.
    state.log.push_back(PlannerCall{PlannerCallKind::ESTABLISH, nullptr, info->dwPriority, info->guidDestNet,
                                    info->dwParams, info->dwFlags});
    if (state.establish_result < 0) return state.establish_result;
    uintptr_t handle = state.next_handle++;
    state.live.push_back(handle);
    state.log.back().connection = reinterpret_cast<HANDLE>(handle);
    // Delays add up from step to step: steps of 100 and 50 ms are posted to fall due after 100 and
    // 150 ms. A step's delay thus counts from the step before it, not from the call.
    DWORD delay = 0;
    for (const PlannerStep& step : state.script) {
      delay += step.delay_ms;
      PostMessageAfter(info->hWnd, info->uMsg, step.status, info->lParam, delay, handle);
    }
    *connection = reinterpret_cast<HANDLE>(handle);
    return S_OK;
  });
}

HRESULT EnumDestinations(int index, CONNMGR_DESTINATION_INFO* info) {
  if (!info) return E_INVALIDARG;
  std::lock_guard<std::mutex> guard(PlannerLock());
  const auto& destinations = Planner().destinations;
  // A caller lists destinations by counting up from 0 until this failure; an empty list fails at
  // once.
  if (index < 0 || static_cast<size_t>(index) >= destinations.size()) return E_FAIL;
  *info = destinations[static_cast<size_t>(index)];
  return S_OK;
}

HRESULT Release(HANDLE connection, LONG cache_seconds) {
  std::lock_guard<std::mutex> guard(PlannerLock());
  if (!IsLive(connection)) return E_INVALIDARG;
  auto& live = Planner().live;
  live.erase(std::find(live.begin(), live.end(), reinterpret_cast<uintptr_t>(connection)));
  // Cancelled under the same lock that took the handle off the live list. A second release of the
  // handle finds it gone and answers E_INVALIDARG.
  CancelDelayedPosts(reinterpret_cast<uintptr_t>(connection));
  return Guarded<HRESULT>(E_OUTOFMEMORY, [&]() -> HRESULT {
    // The third field holds whatever number the call carried: the cache seconds here, the priority
    // for the other two kinds.
    Planner().log.push_back(
        PlannerCall{PlannerCallKind::RELEASE, connection, static_cast<DWORD>(cache_seconds), {}, 0, 0});
    return S_OK;
  });
}

HRESULT SetPriority(HANDLE connection, DWORD priority) {
  std::lock_guard<std::mutex> guard(PlannerLock());
  if (!IsLive(connection)) return E_INVALIDARG;
  return Guarded<HRESULT>(E_OUTOFMEMORY, [&]() -> HRESULT {
    Planner().log.push_back(PlannerCall{PlannerCallKind::PRIORITY, connection, priority, {}, 0, 0});
    return S_OK;
  });
}

HRESULT ProviderMessage(HANDLE connection, const GUID* provider, BYTE* record, ULONG record_size) {
  if (!provider || !record || record_size != sizeof(PROXY_CONFIG)) return E_INVALIDARG;
  std::lock_guard<std::mutex> guard(PlannerLock());
  const PlannerState& state = Planner();
  if (!IsLive(connection) || !(*provider == CONNMGR_PROXY_PROVIDER)) return E_INVALIDARG;
  if (state.provider_result < 0) return state.provider_result;
  auto* config = reinterpret_cast<PROXY_CONFIG*>(record);
  // The caller passes the proxy types it accepts, and the answer keeps those that are also
  // configured. With no type in common the call fails and leaves the record as it was.
  DWORD type = config->dwType & state.proxy.type;
  if (type == 0) return E_FAIL;
  config->dwType = type;
  config->dwEnable = state.proxy.enable;
  CopyText(config->szProxyServer, state.proxy.server);
  CopyText(config->szUsername, state.proxy.user);
  CopyText(config->szPassword, state.proxy.password);
  return S_OK;
}

HRESULT MapUrl(LPCWSTR url, GUID* destination) {
  if (!url || !destination) return E_INVALIDARG;
  return Guarded<HRESULT>(E_OUTOFMEMORY, [&]() -> HRESULT {
    std::u16string host = Lowered(HostOfUrl(url));
    if (host.empty()) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(PlannerLock());
    auto found = Planner().hosts.find(host);
    if (found == Planner().hosts.end()) return E_FAIL;
    *destination = found->second;
    return S_OK;
  });
}

HANDLE ApiReadyEvent() {
  bool withheld;
  {
    std::lock_guard<std::mutex> guard(PlannerLock());
    withheld = Planner().api_withheld;
  }
  // Each call makes a new manual-reset event, signalled from the start unless withheld. A later
  // WithholdApiReady changes only the events made after it.
  return CreateEventW(nullptr, TRUE, withheld ? FALSE : TRUE, nullptr);
}

}  // namespace

FARPROC GetCellcoreProc(WORD ordinal) noexcept {
  // Each function is first cast to its declared pointer type. That cast stops compiling if a
  // signature drifts, which the cast to FARPROC alone would hide.
  switch (ordinal) {
    case CONNMGR_ORDINAL_ESTABLISH:
      return reinterpret_cast<FARPROC>(static_cast<ConnMgrEstablishConnectionProc>(&Establish));
    case CONNMGR_ORDINAL_ENUM_DESTINATIONS:
      return reinterpret_cast<FARPROC>(static_cast<ConnMgrEnumDestinationsProc>(&EnumDestinations));
    case CONNMGR_ORDINAL_RELEASE:
      return reinterpret_cast<FARPROC>(static_cast<ConnMgrReleaseConnectionProc>(&Release));
    case CONNMGR_ORDINAL_SET_PRIORITY:
      return reinterpret_cast<FARPROC>(static_cast<ConnMgrSetConnectionPriorityProc>(&SetPriority));
    case CONNMGR_ORDINAL_PROVIDER_MESSAGE:
      return reinterpret_cast<FARPROC>(static_cast<ConnMgrProviderMessageProc>(&ProviderMessage));
    case CONNMGR_ORDINAL_MAP_URL:
      return reinterpret_cast<FARPROC>(static_cast<ConnMgrMapURLProc>(&MapUrl));
    case CONNMGR_ORDINAL_API_READY_EVENT:
      return reinterpret_cast<FARPROC>(static_cast<ConnMgrApiReadyEventProc>(&ApiReadyEvent));
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

// Steps are read when a connection is established, so a new script leaves the messages already
// queued for older connections unchanged.
void ConnectionPlanner::SetScript(const std::vector<PlannerStep>& steps) {
  std::lock_guard<std::mutex> guard(PlannerLock());
  Planner().script = steps;
}

void ConnectionPlanner::SetEstablishResult(HRESULT result) {
  std::lock_guard<std::mutex> guard(PlannerLock());
  Planner().establish_result = result;
}

void ConnectionPlanner::SetProxy(const PlannerProxy& proxy, HRESULT provider_result) {
  std::lock_guard<std::mutex> guard(PlannerLock());
  Planner().proxy = proxy;
  Planner().provider_result = provider_result;
}

void ConnectionPlanner::MapHost(const std::u16string& host, const GUID& destination) {
  std::lock_guard<std::mutex> guard(PlannerLock());
  Planner().hosts[Lowered(host)] = destination;
}

void ConnectionPlanner::SetDestinations(const std::vector<CONNMGR_DESTINATION_INFO>& destinations) {
  std::lock_guard<std::mutex> guard(PlannerLock());
  Planner().destinations = destinations;
}

void ConnectionPlanner::WithholdApiReady(bool withheld) {
  std::lock_guard<std::mutex> guard(PlannerLock());
  Planner().api_withheld = withheld;
}

std::vector<PlannerCall> ConnectionPlanner::Log() {
  std::lock_guard<std::mutex> guard(PlannerLock());
  return Planner().log;
}

int ConnectionPlanner::LiveConnections() {
  std::lock_guard<std::mutex> guard(PlannerLock());
  return static_cast<int>(Planner().live.size());
}

void ConnectionPlanner::Reset() {
  std::lock_guard<std::mutex> guard(PlannerLock());
  // The posts must go before the state is replaced, as the live list holds the only record of
  // their handles here.
  for (uintptr_t handle : Planner().live) CancelDelayedPosts(handle);
  // The handle counter survives the reset, so a handle kept from before cannot match a connection
  // made later.
  uintptr_t next = Planner().next_handle;
  Planner() = PlannerState{};
  Planner().next_handle = next;
}

namespace internal {
void ResetConnectionPlanner() { ConnectionPlanner::Reset(); }
}  // namespace internal

}  // namespace wince
