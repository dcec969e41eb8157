/*
 * Fills in the parties of an origin check from a document, a window or plain URLs. Documents hand
 * out their URL by value, so it is kept in held_url_ and url_ points there; URLs given by the
 * caller are only pointed at.
 */
#include "core/security/origin/origin_info.h"

OriginInfo::OriginInfo(const OriginInfo& other) { *this = other; }

OriginInfo& OriginInfo::operator=(const OriginInfo& other) {
  if (this == &other) return *this;
  charset_ = other.charset_;
  second_url_ = other.second_url_;
  script_text_ = other.script_text_;
  runtime_ = other.runtime_;
  held_url_ = other.held_url_;
  // A pointer to the other object's held URL must be turned to this object's copy, or it would
  // dangle once the other is gone. A caller's URL stays shared.
  url_ = other.url_ == &other.held_url_ ? &held_url_ : other.url_;
  return *this;
}

OriginInfo OriginInfo::FromDocument(OriginDocument* document) {
  OriginInfo info;
  if (document == nullptr) return info;
  info.held_url_ = document->Url();
  info.url_ = &info.held_url_;
  info.runtime_ = document->Runtime();
  return info;
}

OriginInfo OriginInfo::FromWindow(OriginRuntime* runtime) {
  OriginInfo info;
  info.runtime_ = runtime;
  if (runtime && runtime->Document()) {
    info.held_url_ = runtime->Document()->Url();
    info.url_ = &info.held_url_;
  }
  return info;
}

OriginInfo OriginInfo::FromUrl(const UrlHandle* url) {
  OriginInfo info;
  info.url_ = url;
  return info;
}

OriginInfo OriginInfo::FromUrlPair(const UrlHandle* url, const UrlHandle* second_url) {
  OriginInfo info;
  info.url_ = url;
  info.second_url_ = second_url;
  return info;
}

OriginInfo OriginInfo::FromUrlAndContext(const UrlHandle* url, const char* charset) {
  OriginInfo info;
  info.url_ = url;
  info.charset_ = charset;
  return info;
}
