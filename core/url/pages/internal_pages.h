// The internal pages that need nothing but the URL layer: the empty page
// and the about page.
#pragma once

#include "core/base/status/status.h"

class UrlHandle;

// An empty document, finished.
Status WriteBlankPage(const UrlHandle& url);
// The program's name and what it is, finished.
Status WriteAboutPage(const UrlHandle& url);
// Every preference of the running groups by section and key with its value
// and a field whose change the page's script object stores. Only into an
// internal URL, which is marked 19; STATUS_NOT_ALLOWED for any other.
Status WriteConfigPage(const UrlHandle& url);
