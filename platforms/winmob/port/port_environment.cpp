#include "platforms/winmob/port/port_environment.h"

#include "platforms/winmob/port/win_connection_manager.h"

namespace {
PortEnvironment g_none;
PortEnvironment* g_environment = &g_none;
}  // namespace

int32_t PortEnvironment::SendHostMessage(int32_t, intptr_t*, int) { return -1; }
const UiColourScheme* PortEnvironment::ColourScheme() { return nullptr; }
const uni_char* PortEnvironment::GenericFont(int32_t) { return nullptr; }
const uni_char* PortEnvironment::FolderPath(int32_t) { return nullptr; }
const uni_char* PortEnvironment::PluginPathPreference() { return nullptr; }
// The port's own connection manager answers these unless a layer above
// has one of its own.
bool PortEnvironment::HasConnectionManager() { return CurrentConnectionManager() != nullptr; }
bool PortEnvironment::IsConnected() {
  WinConnectionManager* manager = CurrentConnectionManager();
  return manager && manager->IsConnected();
}
bool PortEnvironment::GetProxyConfig(PortProxyConfig* config) {
  WinConnectionManager* manager = CurrentConnectionManager();
  return manager && manager->ReadProxyRecord(config);
}
const uni_char* PortEnvironment::ProxyPortText() {
  WinConnectionManager* manager = CurrentConnectionManager();
  if (!manager || manager->Settings()->proxy_port.IsEmpty()) return nullptr;
  return manager->Settings()->proxy_port.CStr();
}

void SetPortEnvironment(PortEnvironment* environment) { g_environment = environment ? environment : &g_none; }
PortEnvironment* GetPortEnvironment() { return g_environment; }

uint8_t PortEnvironment::InputModeByte() { return 0; }
void* PortEnvironment::BeginNativeEdit(const NativeEditRequest&) { return nullptr; }
int32_t PortEnvironment::MoveNativeEdit(void*, const PixelRect&) { return 0; }
void PortEnvironment::EndNativeEdit(void*, bool) {}
