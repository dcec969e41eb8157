/*
 * Copies a URL's host at construction and empties it when the copy fails.
 */
#include "core/pages/document/url_host_source.h"

#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"

UrlHostSource::UrlHostSource(const UrlHandle& url) {
  if (url.IsEmpty() || url.CopyUniStringAttribute(URL_USTR_HOST, &host_) != STATUS_OK) host_.Free();
}
