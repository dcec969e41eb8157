// The program's entry point: starts as a front end does, over the embedding
// interface. The core thread starts and makes its network window, the
// core's modules are built here in direct mode, the first wake hands the
// core to the core thread, one call crosses to it and back, and the
// shutdown takes it all down again and saves the preferences.
#include <cstdio>

#include "app/druv_core_startup.h"
#include "app/druv_device_platform.h"
#include "embed/druv_interface.h"
#include "platforms/winmob/tavik/start_core.h"

namespace {

// No front end listens yet: every host message is answered 0.
int32_t OnHostMessage(void*, void*, int32_t, DruvHostMessage*) { return 0; }

int RunNimbo(DruvCoreStartup* core) {
  if (DRUV_Start() != 0) return 1;
  void* instance = nullptr;
  if (DRUV_CreateInstance(&instance, &OnHostMessage, nullptr) != 0) {
    DRUV_Shutdown();
    DRUV_Cleanup();
    return 1;
  }
  DRUV_Wake(instance);
  // A round trip through the core thread: no window exists yet.
  const int32_t type = DRUV_GetWindowType(nullptr);
  DRUV_Shutdown();
  DRUV_Cleanup();
  if (core->CommitStatus().IsError()) {
    std::fprintf(stderr, "Nimbo could not save its preferences (%d)\n",
                 core->CommitStatus().Value());
  }
  return type == 20 ? 0 : 1;
}

}  // namespace

int main() {
  DruvDevicePlatform platform;
  DruvCoreStartup core(&PrepareDevice);
  DruvInstall(&platform, &core);
  int code = RunNimbo(&core);
  DruvInstall(nullptr, nullptr);
  if (code != 0) std::fprintf(stderr, "Could not initialize Nimbo\n");
  return code;
}
