/*
 * Turns the filter text into one minimum level per source and compares message severities with it.
 * Parse cuts the text at commas, splits each item at its first colon and looks the halves up in
 * the name tables; Passes then reads the stored levels through LevelOf. Parse overwrites only the
 * sources it names, so levels set by an earlier call on the same filter remain.
 */
#include "core/base/console/console_message_filter.h"

#include <cstddef>

namespace {

struct NamedValue {
  const char* name;
  int32_t value;
};

// Names here must be lower case, because SameName lowers only the text it compares with them.
constexpr NamedValue SOURCE_NAMES[] = {
    {"javascript", CONSOLE_SOURCE_SCRIPT}, {"ecmascript", CONSOLE_SOURCE_SCRIPT}, {"network", CONSOLE_SOURCE_NETWORK},
    {"xml", CONSOLE_SOURCE_XML},           {"html", CONSOLE_SOURCE_HTML},         {"css", CONSOLE_SOURCE_CSS},
    {"xslt", CONSOLE_SOURCE_XSLT},         {"svg", CONSOLE_SOURCE_SVG},           {"internal", CONSOLE_SOURCE_INTERNAL},
};

constexpr NamedValue LEVEL_NAMES[] = {
    {"verbose", CONSOLE_SEVERITY_VERBOSE}, {"information", CONSOLE_SEVERITY_INFORMATION},
    {"info", CONSOLE_SEVERITY_INFORMATION}, {"error", CONSOLE_SEVERITY_ERROR},
    {"critical", CONSOLE_SEVERITY_CRITICAL}, {"1", 1}, {"2", 2}, {"3", 3}, {"4", 4},
};

bool IsSpace(uni_char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

uni_char AsciiLower(uni_char c) { return c >= 'A' && c <= 'Z' ? static_cast<uni_char>(c + 32) : c; }

// Whether [begin, end) spells the ASCII name, ignoring case.
bool SameName(const uni_char* begin, const uni_char* end, const char* name) {
  for (; begin < end; ++begin, ++name) {
    if (!*name || AsciiLower(*begin) != static_cast<unsigned char>(*name)) return false;
  }
  // The text has run out, so the name must end here too: "info" does not match "information" and
  // needs its own row.
  return *name == 0;
}

void Trim(const uni_char** begin, const uni_char** end) {
  while (*begin < *end && IsSpace(**begin)) ++*begin;
  while (*end > *begin && IsSpace((*end)[-1])) --*end;
}

template <size_t N>
int32_t Lookup(const NamedValue (&table)[N], const uni_char* begin, const uni_char* end) {
  Trim(&begin, &end);
  for (const NamedValue& entry : table) {
    if (SameName(begin, end, entry.name)) return entry.value;
  }
  // No table value is negative, so -1 can stand for an unknown name.
  return -1;
}

}  // namespace

ConsoleMessageFilter::ConsoleMessageFilter(int32_t level) noexcept : level_(level) {
  for (int32_t& source_level : source_levels_) source_level = LEVEL_UNSET;
}

Status ConsoleMessageFilter::Parse(const uni_char* text, int32_t default_level) {
  if (!text) return STATUS_OK;
  Status result = STATUS_OK;
  const uni_char* item = text;
  for (;;) {
    const uni_char* end = item;
    while (*end && *end != ',') ++end;
    const uni_char* colon = item;
    while (colon < end && *colon != ':') ++colon;

    const uni_char* name_begin = item;
    const uni_char* name_end = colon;
    Trim(&name_begin, &name_end);
    // A blank item without a colon is skipped, so "css,,xml" is no error; ":error" goes on and
    // fails the source lookup.
    if (name_begin < name_end || colon < end) {
      const int32_t source = Lookup(SOURCE_NAMES, item, colon);
      // "css: 3" gives level 3 once Lookup has trimmed the space; "css:" leaves an empty name,
      // which matches nothing and yields -1, not the default.
      const int32_t level = colon < end ? Lookup(LEVEL_NAMES, colon + 1, end) : default_level;
      if (source < 0 || level < 0) {
        result = STATUS_BAD_FORMAT;
      } else {
        source_levels_[source] = level;
      }
    }
    if (!*end) return result;
    item = end + 1;
  }
}

int32_t ConsoleMessageFilter::LevelOf(int32_t source) const noexcept {
  // The range tests come first, since they guard the array index after them.
  if (source < 0 || source >= CONSOLE_SOURCE_COUNT || source_levels_[source] == LEVEL_UNSET) return level_;
  return source_levels_[source];
}

bool ConsoleMessageFilter::Passes(int32_t source, int32_t severity) const noexcept {
  return severity >= LevelOf(source);
}

const char* ConsoleSourceName(int32_t source) noexcept {
  static constexpr const char* NAMES[CONSOLE_SOURCE_COUNT] = {"javascript", "network", "xml", "html",
                                                              "css",        "xslt",    "svg", "internal"};
  return source >= 0 && source < CONSOLE_SOURCE_COUNT ? NAMES[source] : "unknown";
}

const char* ConsoleSeverityName(int32_t severity) noexcept {
  static constexpr const char* NAMES[] = {"verbose", "information", "error", "critical"};
  return severity >= 1 && severity <= 4 ? NAMES[severity - 1] : "unknown";
}
