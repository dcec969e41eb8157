// VisitedLinks: when each URL was last visited, by its name without
// credentials and its relative part (empty for none). Times are whole
// seconds since 1970 given by the caller. Kept in "vlink4.dat".
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/ptr_vector.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"

class PrefGroup;
class RecordFileIo;
class UrlHandle;

struct VisitedLink {
  ByteString name;
  ByteString fragment;
  int64_t visited = 0;
};

// The age past which a visit is forgotten: "Link" "Expiry" days plus
// "Expiry (Hours)" hours. Negative counts read as none.
int64_t VisitExpirySeconds(int32_t days, int32_t hours) noexcept;
// The same from the network group's "Link" section (10 days and 10 hours
// without one).
inline constexpr int32_t PREF_LINK_EXPIRY_DAYS = 20;
inline constexpr int32_t PREF_LINK_EXPIRY_HOURS = 21;
int64_t VisitExpirySeconds(const PrefGroup* network) noexcept;

class VisitedLinks {
 public:
  VisitedLinks() noexcept = default;
  VisitedLinks(const VisitedLinks&) = delete;
  VisitedLinks& operator=(const VisitedLinks&) = delete;

  // Records the visit, or moves an earlier one to now.
  Status Mark(std::string_view name, std::string_view fragment, int64_t now);
  // 0 when never visited.
  int64_t VisitedAt(std::string_view name, std::string_view fragment) const noexcept;
  // The handle's name, and with its anchor when it has one; the record's
  // visited time (pointer 4) becomes now.
  Status MarkUrl(const UrlHandle& url, int64_t now);
  // Sets the visited mark and time of the handle's record when its name
  // was visited.
  Status ApplyTo(UrlHandle* url) const;
  int32_t GetCount() const noexcept { return links_.GetCount(); }
  // Drops the visits made max_age seconds or more before now.
  void RemoveExpired(int64_t now, int64_t max_age) noexcept;
  void Clear() noexcept { links_.Destroy(); }

  // Load adds what the file holds up to any damage, which the console is
  // told about; an expired visit is left out. STATUS_BAD_FORMAT for
  // damage, else STATUS_OK or the file's error.
  static constexpr uint32_t FILE_APP_VERSION = 0x00010001;
  Status Save(RecordFileIo* io, int64_t now, int64_t max_age) const;
  Status Load(RecordFileIo* io, int64_t now, int64_t max_age);

 private:
  // The first link not ordered before the key.
  int32_t LowerBound(std::string_view name, std::string_view fragment) const noexcept;

  // In name order, then fragment order.
  OwningPtrVector<VisitedLink> links_;
};
