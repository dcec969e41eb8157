/*
 * Feeds the host's key and pointer events to the current input router, and owns a router only when
 * no other was current. Create must come before LoadShortcuts, which fills the owned router from
 * two preference files and leaves the file objects with the embedding module. The static event
 * calls look up the globals and InputRouter::Current() on each event instead of using the owned
 * pointer, so they also serve a router made elsewhere. The modifier bits live in the globals: key
 * events set them and a taken pointer event clears them.
 */
#include "app/druv_host_input.h"

#include "core/base/status/raise.h"
#include "core/file/core_file.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/ini_file.h"
#include "embed/druv_embedding_module.h"
#include "embed/druv_globals.h"

namespace {

constexpr uint32_t FIRST_REFUSED_KEY = 0xE05F;
constexpr uint32_t LAST_REFUSED_KEY = 0xF8FF;
constexpr intptr_t KEY_PRESS = 0;
constexpr intptr_t KEY_RELEASE = 1;
constexpr intptr_t POINTER_BUTTON_REFUSED = 4;

// The host's three modifier keys and the state bit each holds.
struct ModifierKey {
  uint32_t host_key;
  uint8_t bit;
};
constexpr ModifierKey MODIFIER_KEYS[] = {{0xE038, 0x04}, {0xE039, 0x02}, {0xE03A, 0x01}};

// Zero means refused, which KeyEvent answers with -3. Codes below HOST_KEY_BASE or above 0xF8FF
// pass unchanged: 0xF000 gives 0, 0xF900 stays 0xF900.
uint32_t MapKey(const DruvGlobals& globals, uint32_t host_key) {
  if (host_key >= FIRST_REFUSED_KEY && host_key <= LAST_REFUSED_KEY) return 0;
  if (host_key >= DruvGlobals::HOST_KEY_BASE && host_key < FIRST_REFUSED_KEY)
    return globals.MapHostKey(host_key);
  return host_key;
}

uint8_t ModifierBit(uint32_t host_key) {
  for (const ModifierKey& key : MODIFIER_KEYS) {
    if (key.host_key == host_key) return key.bit;
  }
  return 0;
}

}  // namespace

Status DruvHostInput::Create() {
  if (router_ || InputRouter::Current()) return STATUS_OK;
  router_ = MakeOwn<InputRouter>();
  return router_ ? STATUS_OK : STATUS_NO_MEMORY;
}

Status DruvHostInput::LoadShortcuts(const FolderTable& folders) {
  // Without a router of its own the object loads nothing and still succeeds; another owner's
  // router keeps the shortcuts it has.
  if (!router_) return STATUS_OK;
  DruvEmbeddingModule& module = DruvEmbeddingModule::Get();
  Own<CoreFile> user = MakeOwn<CoreFile>();
  Own<IniFile> ini = MakeOwn<IniFile>();
  if (!user || !ini) return STATUS_NO_MEMORY;
  UniString name;
  UniString path;
  RETURN_IF_ERROR(name.SetFrom8(INPUT_INI_FILE_NAME));
  RETURN_IF_ERROR(folders.MakePath(FOLDER_USER_PREFS, name.CStr(), &path));
  RETURN_IF_ERROR(user->Construct(path.CStr(), FOLDER_ID_FULL_PATH));
  RETURN_IF_ERROR(folders.MakePath(FOLDER_GLOBAL_PREFS, name.CStr(), &path));
  CoreFile global;
  RETURN_IF_ERROR(global.Construct(path.CStr(), FOLDER_ID_FULL_PATH));
  RETURN_IF_ERROR(RecoveryFrame::Run([&] {
    ini->CreateParts();
    ini->SetFile(*user);
    ini->SetGlobalFile(global);
  }));
  // A file that cannot be read leaves the program without shortcuts, not
  // without a start.
  const Status loaded = ini->Load();
  // Only lack of memory ends the call here, before the module is given anything. After another
  // load failure the router is left alone, but the files are still handed over and the answer is
  // OK.
  if (loaded == STATUS_NO_MEMORY) return loaded;
  if (loaded.IsOk()) RETURN_IF_ERROR(router_->LoadShortcuts(*ini));
  // The embedding module keeps them until the instance's teardown.
  module.input_file = std::move(user);
  module.input_ini = std::move(ini);
  return STATUS_OK;
}

void DruvHostInput::Destroy() noexcept { router_.reset(); }

int32_t DruvHostInput::KeyEvent(intptr_t direction, intptr_t host_key, intptr_t state) {
  DruvGlobals* globals = DruvGlobals::Get();
  if (!globals) return -2;
  uint8_t modifiers = static_cast<uint8_t>(state);
  // Stored before the key is checked, so even a refused key updates the modifiers.
  globals->SetKeyModifiers(modifiers);
  const auto host = static_cast<uint32_t>(host_key);
  const uint32_t key = MapKey(*globals, host);
  if (key == 0 || (direction != KEY_PRESS && direction != KEY_RELEASE)) return -3;
  // Looked up by the host's code, not the mapped key. The event's own key corrects the state:
  // pressing 0xE039 with state 0x04 stores 0x06, and releasing it with 0x06 stores 0x04.
  if (const uint8_t bit = ModifierBit(host)) {
    modifiers = direction == KEY_PRESS ? modifiers | bit : modifiers & ~bit;
    globals->SetKeyModifiers(modifiers);
  }
  InputRouter* router = InputRouter::Current();
  if (!router) return 0;
  const auto held = static_cast<uint32_t>(state);
  if (direction == KEY_RELEASE) {
    (void)router->HandleKeyUp(key, held);
    return 0;
  }
  // Asked before HandleKeyDown sees this press, so the answer is about an earlier one.
  const int repeat = router->IsKeyHeld(key) ? 1 : 0;
  // What no shortcut or target took as a key down is typed.
  if (!router->HandleKeyDown(key, held, repeat)) (void)router->HandleKeyPress(key, held, repeat);
  return 0;
}

// The host's pointer kinds are the router's: 0 move, 1 press, 2 release.
int32_t DruvHostInput::CheckPointerEvent(intptr_t kind, intptr_t button) {
  if (kind != INPUT_POINTER_MOVE && kind != INPUT_POINTER_PRESS && kind != INPUT_POINTER_RELEASE)
    return -3;
  if (kind != INPUT_POINTER_MOVE && button == POINTER_BUTTON_REFUSED) return -3;
  return 0;
}

void DruvHostInput::PointerEventTaken(intptr_t kind, intptr_t x, intptr_t y) {
  if (DruvGlobals* globals = DruvGlobals::Get()) globals->SetKeyModifiers(0);
  if (InputRouter* router = InputRouter::Current()) {
    (void)router->TrackGesture(static_cast<int>(kind), static_cast<int32_t>(x),
                               static_cast<int32_t>(y));
  }
}
