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
class UrlHandle;

// Set, and the window is of a kind whose pages run scripts (not a
// download, source, dialog or other utility window); false without one.
bool WindowAllowsScripts(const BrowserWindow* window) noexcept;

// Whether scripts may run in the page itself: never in pages the URL layer
// generated, always in the host's own interface window and the configuration
// page, never while the host has switched the window's scripts off,
// otherwise as the "Scripting" preference says for the page's host
// (for a javascript: page the host its frame shows, for a blank page its
// parent's). STATUS_NO_MEMORY, not allowed, when that could not be read.
Status PageScriptingAllowed(const PageDocument* page, bool* allowed);

// Whether the "Scripting" preference is on for the URL's host (without a
// host for an empty URL); STATUS_NO_MEMORY when the host could not be read.
Status ScriptingPrefOnFor(const UrlHandle& url, bool* on);

// Scheme, host and port alike; false when either is empty.
bool SameOriginUrls(const UrlHandle& a, const UrlHandle& b);

// A document of the requester's origin may run scripts in the page (as the
// page's host is judged for its scripts); *may is true for no requester,
// the user's own. STATUS_NO_MEMORY when the page's URL could not be read.
Status RequesterMayRunScripts(const PageDocument* page, const UrlHandle& requester, bool* may);

// A javascript: URL opened in the frame that shows the page, typed by the
// user or asked for by a document: the page makes its environment and runs
// the URL's text when its scripts are on and the document that asked, when
// one did, is of the page's origin. STATUS_OK also when nothing runs;
// STATUS_NO_MEMORY when the environment or the thread could not be made.
Status RunScriptUrlInShownPage(PageDocument* page, const UrlHandle& url,
                               const UrlHandle& requester);

// Makes the script environment of a page that has none set: STATUS_OK with
// the environment, or the failure (STATUS_NO_MEMORY) with none. The
// program installs one; without it pages run no scripts.
using PageScriptsMaker = Status (*)(PageDocument* page, Own<PageScripts>* out);
void SetPageScriptsMaker(PageScriptsMaker maker) noexcept;
PageScriptsMaker CurrentPageScriptsMaker() noexcept;
