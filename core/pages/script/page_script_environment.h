// What decides whether a page may have a script environment before the
// environment itself is asked: the window's kind and its script switch, and
// the process-wide word with which the remote debugger makes every page
// build one. Core thread only.
#pragma once

#include "core/base/memory/own.h"
#include "core/base/status/status.h"

class BrowserWindow;
class PageDocument;
class PageScripts;

// Set, and the window is of a kind whose pages run scripts (not a
// download, source, dialog or other utility window); false without one.
bool WindowAllowsScripts(const BrowserWindow* window) noexcept;

// Makes the script environment of a page that has none set: STATUS_OK with
// the environment, or the failure (STATUS_NO_MEMORY) with none. The
// program installs one; without it pages run no scripts.
using PageScriptsMaker = Status (*)(PageDocument* page, Own<PageScripts>* out);
void SetPageScriptsMaker(PageScriptsMaker maker) noexcept;
PageScriptsMaker CurrentPageScriptsMaker() noexcept;
