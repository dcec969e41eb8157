// The internal pages that need nothing but the URL layer: the empty page
// and the about page.
#pragma once

#include "core/base/status/status.h"

class UrlHandle;

// An empty document, finished.
Status WriteBlankPage(const UrlHandle& url);
// The program's name and what it is, finished.
Status WriteAboutPage(const UrlHandle& url);
// Every preference of the running groups by section and key with its value,
// read-only.
Status WriteConfigPage(const UrlHandle& url);
