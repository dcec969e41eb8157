// The URL module's visited links: "vlink4.dat" in the user's preference
// folder, read at start-up and written (beside its ".old") at shut-down,
// visits past the "Link" expiry dropped.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/prefs/folder_table.h"
#include "core/url/visited/visited_links.h"

inline constexpr const uni_char* VISITED_LINKS_FILE = u"vlink4.dat";
inline constexpr int32_t VISITED_LINKS_FOLDER = FOLDER_USER_PREFS;

// A missing or unreadable file gives no visits; raises when memory runs out.
Own<VisitedLinks> StartVisitedLinksOrRaise();
void StopVisitedLinks(Own<VisitedLinks>* links) noexcept;
// The visits that are not expired now, by the network group's "Link" section.
void RemoveExpiredVisits(VisitedLinks* links) noexcept;
// Every visit and the file with its ".old".
Status ClearVisitedLinks(VisitedLinks* links) noexcept;
