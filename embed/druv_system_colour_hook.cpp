/*
 * Keeps one borrowed pointer to the current hook, null until one is set.
 */
#include "embed/druv_system_colour_hook.h"

namespace {
DruvSystemColourHook* g_hook = nullptr;
}  // namespace

void SetDruvSystemColourHook(DruvSystemColourHook* hook) { g_hook = hook; }
DruvSystemColourHook* GetDruvSystemColourHook() { return g_hook; }
