/*
 * Reaches through the connections module on each call, so a missing watcher gives a null list and
 * a missing manager makes Disconnect do nothing.
 */
#include "app/druv_system_connections.h"

#include "core/prefs/connection_settings_watcher.h"
#include "platforms/winmob/port/win_connection_manager.h"

ConnectionDestinationList* DruvSystemConnections::Destinations() {
  ConnectionSettingsWatcher* watcher = module_->Watcher();
  return watcher ? &watcher->Settings()->destinations : nullptr;
}

void DruvSystemConnections::Disconnect(int status) {
  if (WinConnectionManager* manager = module_->Manager()) manager->Disconnect(status);
}
