/*
 * Holds the one installed device pointer in an atomic, without owning it, for both threads to
 * read.
 */
#include "embed/screen/druv_screen_device.h"

#include <atomic>

namespace {
// Read on both threads.
std::atomic<DruvScreenDevice*> g_device{nullptr};
}  // namespace

void DruvScreenDevice::Install(DruvScreenDevice* device) noexcept { g_device.store(device); }

DruvScreenDevice* DruvScreenDevice::Installed() noexcept { return g_device.load(); }
