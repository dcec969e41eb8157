// What decides whether a page may have a script environment before the
// environment itself is asked: the window's kind and its script switch, and
// the process-wide word with which the remote debugger makes every page
// build one. Core thread only.
#pragma once

class BrowserWindow;

// Set, and the window is of a kind whose pages run scripts (not a
// download, source, dialog or other utility window); false without one.
bool WindowAllowsScripts(const BrowserWindow* window) noexcept;
