#include "platforms/winmob/port/port_environment.h"

namespace {
PortEnvironment g_none;
PortEnvironment* g_environment = &g_none;
}  // namespace

int32_t PortEnvironment::SendHostMessage(int32_t, intptr_t*, int) { return -1; }
const UiColourScheme* PortEnvironment::ColourScheme() { return nullptr; }
const uni_char* PortEnvironment::GenericFont(int32_t) { return nullptr; }
const uni_char* PortEnvironment::FolderPath(int32_t) { return nullptr; }
const uni_char* PortEnvironment::PluginPathPreference() { return nullptr; }
bool PortEnvironment::HasConnectionManager() { return false; }
bool PortEnvironment::IsConnected() { return false; }
bool PortEnvironment::GetProxyConfig(PortProxyConfig*) { return false; }
const uni_char* PortEnvironment::ProxyPortText() { return nullptr; }

void SetPortEnvironment(PortEnvironment* environment) { g_environment = environment ? environment : &g_none; }
PortEnvironment* GetPortEnvironment() { return g_environment; }
