// A copy of a shown page written as a page of its own into a new internal
// address, for the host's page information and its copy of a page.
//
// Core thread only.
#pragma once

#include "core/base/status/status.h"
#include "core/url/resource/url_handle.h"

class PageDocument;

// The page's tree as markup with nothing that runs: no script elements, no
// event handler attributes, no "javascript:" or "vbscript:" addresses, no
// inline frame page given as an attribute ("srcdoc"), no refresh and no
// comments. A
// base element names the page's address (escaped), so its relative links
// and images resolve as on the page. *out is the new address, loaded;
// empty on failure.
Status DruvWritePageSnapshot(PageDocument* page, UrlHandle* out);
