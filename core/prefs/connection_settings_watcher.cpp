/*
 * Copies the connection rows of the network group into one ConnectionSettings and tells a listener
 * about later changes. Start registers with the group and does the first read without calling the
 * listener. After that a changed row comes in through PrefStringChanged or PrefIntChanged, which
 * run Read over the whole set of rows before they notify, so the listener finds the new values in
 * place.
 */
#include "core/prefs/connection_settings_watcher.h"

namespace {
// The rows FIRST_INT to LAST_INT in table order.
enum : int32_t {
  CACHE_TIMEOUT = 24,
  ATTEMPT_TIMEOUT = 25,
  DISCONNECT_TIMEOUT = 27,
  STEP_DOWN_PRIORITY = 28,
  STEP_UP_PRIORITY = 29,
  SETTINGS_SOURCE = 30,
};

// A plain cast would turn -1 into 4294967295, a huge timeout or priority; 0 is used instead.
uint32_t Unsigned(int32_t value) { return value < 0 ? 0 : static_cast<uint32_t>(value); }
}  // namespace

const ConnectionGuid ConnectionSettings::INTERNET = {
    {0x44, 0xF1, 0x6E, 0x43, 0xFB, 0xB4, 0x63, 0x48, 0xA0, 0x41, 0x8F, 0x90, 0x5A, 0x62, 0xC5, 0x72}};

ConnectionSettingsWatcher::~ConnectionSettingsWatcher() {
  if (group_) group_->RemoveListener(this);
}

Status ConnectionSettingsWatcher::Start(PrefGroup* network, ConnectionSettingsListener* listener) {
  if (group_) group_->RemoveListener(this);
  // Stays null until AddListener succeeds: after a failed Start the destructor has nothing to
  // remove and the change callbacks return at once.
  group_ = nullptr;
  listener_ = listener;
  RETURN_IF_ERROR(network->AddListener(this));
  group_ = network;
  Read();
  return STATUS_OK;
}

void ConnectionSettingsWatcher::Read() {
  settings_.cache_seconds = group_->IntValue(CACHE_TIMEOUT);
  settings_.attempt_timeout_ms = Unsigned(group_->IntValue(ATTEMPT_TIMEOUT));
  settings_.disconnect_timeout_ms = Unsigned(group_->IntValue(DISCONNECT_TIMEOUT));
  settings_.step_down_priority = Unsigned(group_->IntValue(STEP_DOWN_PRIORITY));
  settings_.step_up_priority = Unsigned(group_->IntValue(STEP_UP_PRIORITY));
  // A source of 0 gives mode 2; other values, negative ones included, give mode 1.
  settings_.settings_mode = group_->IntValue(SETTINGS_SOURCE) == 0 ? 2 : 1;
  // Mode 1 lets each URL choose its destination; mode 2 keeps the stored one.
  settings_.map_urls = settings_.settings_mode == 1;
  // A text that is no GUID selects the Internet destination again.
  const uni_char* text = group_->StringValue(DESTINATION_STRING);
  // A null text becomes an empty view, which fails the length check and so takes the fallback too.
  // The fallback must assign, since a failed parse leaves the previous destination in place.
  if (!ParseConnectionGuid(text ? std::u16string_view(text) : std::u16string_view(), &settings_.destination)) {
    settings_.destination = ConnectionSettings::INTERNET;
  }
  // The list keeps its own copy of the selected GUID for SelectedIndex, so it is set after the
  // fallback has been decided.
  settings_.destinations.SetSelected(settings_.destination);
}

void ConnectionSettingsWatcher::PrefStringChanged(int32_t group_id, int32_t index, const uni_char*) {
  if (!group_ || group_id != group_->Id() || index != DESTINATION_STRING) return;
  Read();
  if (listener_) listener_->OnConnectionSettingsChanged();
}

void ConnectionSettingsWatcher::PrefIntChanged(int32_t group_id, int32_t index, int32_t) {
  if (!group_ || group_id != group_->Id() || index < FIRST_INT || index > LAST_INT) return;
  Read();
  if (listener_) listener_->OnConnectionSettingsChanged();
}
