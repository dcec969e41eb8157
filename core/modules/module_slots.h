// The slots of g_core's module table. The order is fixed: modules are
// initialised from 0 up and destroyed from 59 down, so a module comes after
// every module its Init uses and before every module its Destroy still needs.
// Slots not named here hold placeholder modules.
#pragma once

#include "core/base/module/core.h"

inline constexpr int MODULE_SLOT_MEMORY = Core::MEMORY_MODULE_SLOT;  // DocMemoryBudget
inline constexpr int MODULE_SLOT_FONT_ENGINE = 1;
// Queue, main router, condition flags, counters: before every module that
// posts or starts a timer, after every module that unsubscribes.
inline constexpr int MODULE_SLOT_MESSAGES = Core::MESSAGE_MODULE_SLOT;
inline constexpr int MODULE_SLOT_PORT_OBJECTS = 3;
inline constexpr int MODULE_SLOT_UTILITIES = 4;
// Preferences after the memory budget, whose limits they set.
inline constexpr int MODULE_SLOT_PREFERENCES = 5;
// The console reads its size from the preferences.
inline constexpr int MODULE_SLOT_CONSOLE = 6;
inline constexpr int MODULE_SLOT_CHARSETS = 7;
// The URL module's reserve pools subscribe on the main router.
inline constexpr int MODULE_SLOT_URL = 8;
inline constexpr int MODULE_SLOT_MARKUP = 9;
inline constexpr int MODULE_SLOT_LANGUAGE = 10;
inline constexpr int MODULE_SLOT_IMAGES = 11;
inline constexpr int MODULE_SLOT_DOCUMENT_SUPPORT = 12;
inline constexpr int MODULE_SLOT_CASCADE_POOLS = 13;
inline constexpr int MODULE_SLOT_EMBEDDING_LISTENER = 14;
inline constexpr int MODULE_SLOT_STYLE = 15;
inline constexpr int MODULE_SLOT_SECURITY = 16;
inline constexpr int MODULE_SLOT_STYLE_ITEM_POOL = 17;
inline constexpr int MODULE_SLOT_FONTS = 18;
// Before the plug-in module, whose plug-ins add handlers.
inline constexpr int MODULE_SLOT_MIME_HANDLERS = 19;
inline constexpr int MODULE_SLOT_HOST_INTERFACE = 20;
// Widgets before skins: the skins may reset the widgets' painter.
inline constexpr int MODULE_SLOT_WIDGETS = 21;
inline constexpr int MODULE_SLOT_SKINS = 22;
// The engine before the DOM, whose shared runtime it makes.
inline constexpr int MODULE_SLOT_SCRIPT_ENGINE = 23;
inline constexpr int MODULE_SLOT_DOM = 24;
inline constexpr int MODULE_SLOT_SCRIPT_PLUGINS = 25;
inline constexpr int MODULE_SLOT_STATELESS = 28;
inline constexpr int MODULE_SLOT_PLUGINS = 29;
inline constexpr int MODULE_SLOT_DEBUGGER_FLAG = 32;
inline constexpr int MODULE_SLOT_KIVA = 33;
inline constexpr int MODULE_SLOT_SVG = 37;
inline constexpr int MODULE_SLOT_FEEDS = 38;
inline constexpr int MODULE_SLOT_ORIGIN_CHECKER = 39;
inline constexpr int MODULE_SLOT_GLOBAL_HISTORY = 43;
inline constexpr int MODULE_SLOT_REMOTE_DEBUGGER = 48;
// After the URL module, with which it registers its internal pages.
inline constexpr int MODULE_SLOT_EMBEDDING = 52;
// Destroyed before the URL module: its Destroy ends the platform's network.
inline constexpr int MODULE_SLOT_NETWORK = 53;
inline constexpr int MODULE_SLOT_ACTIVEX = 54;
inline constexpr int MODULE_SLOT_SCREEN = 55;
inline constexpr int MODULE_SLOT_CONNECTIONS = 56;
inline constexpr int MODULE_SLOT_HOTLISTS = 57;
// The HTTP loaders' server entries: destroyed before the network and URL
// modules, so their connections close first.
inline constexpr int MODULE_SLOT_HTTP_LOADERS = 58;
// The browser windows: destroyed first, so their Destroy closes the windows
// while the embedding layer still stands.
inline constexpr int MODULE_SLOT_WINDOW_LIST = 59;
