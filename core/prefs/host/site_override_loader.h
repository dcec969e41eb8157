// SiteOverrideLoader: applies a downloaded site list ("override_downloaded.ini",
// the override file's format) to the downloaded layer of the host override
// store. Only keys harmless for a site to set are taken; everything else is
// refused and reported. The new list is written at the next commit step,
// which keeps trying while memory or disk space runs short.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class HostOverrideStore;

// Where refusals are told (the message console, once wired).
class SiteOverrideLog {
 public:
  virtual ~SiteOverrideLog();
  // host and entry as they stood in the list; reason is a short English text.
  virtual void Refused(const char* host, const char* entry, const char* reason) = 0;
};

class SiteOverrideLoader {
 public:
  // Not owned; log may be null.
  SiteOverrideLoader(HostOverrideStore* store, SiteOverrideLog* log) noexcept : store_(store), log_(log) {}

  // length -1: up to the terminator.
  // Replaces the downloaded overrides with the accepted entries of the text
  // and sets the pending flag. Answers the count of accepted entries, or -2
  // (the list may then be partly replaced: apply it again).
  Status Apply(const char* bytes, int32_t length = -1);
  // When pending: commits the store inside a recovery frame. A lack of
  // memory or disk space is recorded as an error condition and keeps the
  // flag set, so a later step tries again; anything else clears it. Answers
  // the commit's status.
  Status CommitStep();
  bool IsPending() const noexcept { return pending_; }

  // Whether a downloaded list may set the preference "Section|Key".
  static bool IsAllowedEntry(const char* entry) noexcept;

 private:
  HostOverrideStore* store_;
  SiteOverrideLog* log_;
  bool pending_ = false;
};
