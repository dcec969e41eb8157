/*
 * Carries the embedding layer's events, threads and message waits to the system's kernel and
 * window calls, and lends it the device's backlight, DRM store and free-space query. The three
 * services are members of the platform object, and the layer is handed only their addresses. They
 * are therefore set as the core thread starts and taken back as it ends, so the platform must
 * outlive that span. The core message window comes separately, because it needs the port objects
 * module to be there already.
 */
#include "app/druv_device_platform.h"

#include <wince/file.h>
#include <wince/kernel.h>
#include <wince/window.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/core_composition.h"
#include "core/port/port_main_thread.h"
#include "platforms/winmob/port/download/drm_store.h"
#include "platforms/winmob/port/port_objects_module.h"
#include "platforms/winmob/port/power/power_manager.h"
#include "platforms/winmob/port/win_network.h"

namespace {
// Keys, pointer moves and buttons, posted messages, timers and paint.
constexpr wince::DWORD WAKE_MASK = wince::QS_KEY | wince::QS_MOUSEMOVE | wince::QS_MOUSEBUTTON |
                                   wince::QS_POSTMESSAGE | wince::QS_TIMER | wince::QS_PAINT;
}  // namespace

void* DruvDevicePlatform::CreateEvent(const char16_t* name) {
  // Auto-reset and unsignalled at first: each signal lets one wait through and is used up by it.
  // If an event of this name exists already, the system opens that one.
  return wince::CreateEventW(nullptr, wince::FALSE, wince::FALSE, name);
}

void DruvDevicePlatform::SetEvent(void* event) { wince::SetEvent(event); }

bool DruvDevicePlatform::WaitForEvent(void* event) {
  return wince::WaitForSingleObject(event, wince::INFINITE) == wince::WAIT_OBJECT_0;
}

void DruvDevicePlatform::CloseHandle(void* handle) { wince::CloseHandle(handle); }

void* DruvDevicePlatform::StartThread(ThreadEntry entry, void* parameter, uint32_t* thread_id) {
  wince::DWORD id = 0;
  wince::HANDLE thread = wince::CreateThread(nullptr, 0, entry, parameter, 0, &id);
  if (thread_id) *thread_id = id;
  return thread;
}

// GetCurrentThread gives only a pseudo handle, which means the calling thread wherever it is used.
// The duplicate is a real handle that another thread can wait on; whoever receives it must close
// it.
void* DruvDevicePlatform::DuplicateCurrentThread() {
  wince::HANDLE handle = nullptr;
  if (!wince::DuplicateHandle(wince::GetCurrentProcess(), wince::GetCurrentThread(),
                              wince::GetCurrentProcess(), &handle, 0, wince::FALSE,
                              wince::DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return handle;
}

void DruvDevicePlatform::WaitForThread(void* thread) {
  wince::WaitForSingleObject(thread, wince::INFINITE);
}

uint32_t DruvDevicePlatform::CurrentThreadId() { return wince::GetCurrentThreadId(); }

void DruvDevicePlatform::SetThreadPriority(void* thread, int priority) {
  if (thread) wince::SetThreadPriority(thread, priority);
}

uint32_t DruvDevicePlatform::TickCount() { return wince::GetTickCount(); }

// Handles at most one message per call; false means that the queue was empty, so a caller can
// drain it in a loop.
bool DruvDevicePlatform::DispatchWindowMessage() {
  wince::MSG message;
  if (!wince::PeekMessageW(&message, nullptr, 0, 0, wince::PM_REMOVE)) return false;
  wince::TranslateMessage(&message);
  wince::DispatchMessageW(&message);
  return true;
}

void DruvDevicePlatform::WaitForEventOrInput(void* event, int32_t timeout_ms) {
  wince::HANDLE handles[] = {event};
  // Any negative timeout waits without end, while 0 only polls.
  const wince::DWORD timeout =
      timeout_ms < 0 ? wince::INFINITE : static_cast<wince::DWORD>(timeout_ms);
  // MWMO_INPUTAVAILABLE also wakes for input that was seen earlier but is still in the queue;
  // without it the wait could sleep on while such a message is pending.
  wince::MsgWaitForMultipleObjectsEx(1, handles, timeout, WAKE_MASK, wince::MWMO_INPUTAVAILABLE);
}

void DruvDeviceBacklight::AddUser(int32_t power_state) { PowerManager::Get()->Acquire(power_state); }

void DruvDeviceBacklight::Release(bool all) { PowerManager::Get()->Release(all); }

void DruvDeviceBacklight::ResetIdleTimer() { PowerManager::Get()->NoteActivity(); }

bool DruvDeviceDrmStore::Store(std::u16string_view file, std::string_view mime_type, bool force) {
  std::u16string stored;
  return StoreLocalDrmFile(file, &stored, mime_type, force) == 0;
}

int64_t DruvDeviceStoreSpace::FreeBytes(std::u16string_view path) {
  // The volume is asked through the folder: the file need not exist yet.
  const size_t end = path.find_last_of(u"\\/");
  // "\Storage\a.bin" asks about "\Storage"; "\a.bin" and a bare "a.bin" both leave an empty
  // folder, which becomes the root below.
  std::u16string folder(end == std::u16string_view::npos ? std::u16string_view()
                                                         : path.substr(0, end));
  if (folder.empty()) folder = u"\\";
  wince::ULARGE_INTEGER free_bytes{};
  if (!wince::GetDiskFreeSpaceExW(folder.c_str(), &free_bytes, nullptr, nullptr)) return -1;
  // The count is unsigned, so it is capped before the cast; a huge volume could otherwise look
  // like the -1 that reports failure.
  return static_cast<int64_t>(std::min<uint64_t>(free_bytes.QuadPart, INT64_MAX));
}

Status DruvDevicePlatform::StartCoreThreadServices() {
  // If this fails, none of the three services has been set.
  RETURN_IF_ERROR(CreateNetworkWindow());
  // Made here, so the manager's timers belong to the core thread.
  PowerManager::Get();
  DruvSetBacklight(&backlight_);
  DruvSetLocalDrmStore(&drm_store_);
  DruvSetStoreSpace(&store_space_);
  return STATUS_OK;
}

Status DruvDevicePlatform::CreateCoreMessageWindow() {
  PortObjectsModule* port = CorePortObjects();
  if (!port || !port->MainThread()) return STATUS_ERROR;
  return port->MainThread()->CreateWindow();
}

void DruvDevicePlatform::EndCoreThreadServices() {
  // Each service is withdrawn only while it is still this object's own, so a replacement set by
  // someone else stays in place.
  if (DruvLocalDrmStoreService() == &drm_store_) DruvSetLocalDrmStore(nullptr);
  if (DruvStoreSpaceService() == &store_space_) DruvSetStoreSpace(nullptr);
  // Nothing loads once the core thread ends: the device may dim and sleep.
  if (DruvBacklightService() == &backlight_) {
    DruvSetBacklight(nullptr);
    PowerManager::Get()->Release(true);
  }
  // The network module takes the window down with the modules; an instance
  // that never started leaves it here.
  DestroyNetworkWindow();
}
