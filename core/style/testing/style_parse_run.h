// Test support: one parse of a text into a RecordingParseTarget, with the
// console messages it posted, as the lines the data files hold.
#pragma once

#include <string>
#include <vector>

#include "core/base/status/status.h"
#include "core/style/testing/recording_parse_target.h"

class MarkupDocState;

inline constexpr const char* CSS_OBJECTS_LEFT_BEHIND = "objects left behind\n";

// Mode: "sheet", "attribute", "value NAME" (a property's value) or the name
// of a start code ("CSS_START_MEDIA_LIST" ...). Parses text cut at the offsets (ascending), records the trace, then
// "! severity text (line N)" for each message and "status N"; a parse that
// left objects outside the sheet's rules starts with
// CSS_OBJECTS_LEFT_BEHIND.
std::string RunStyleParse(const std::u16string& text, const std::vector<size_t>& cuts, const std::string& mode,
                          MarkupDocState* doc_state, bool xml = false);
