/*
 * Decides whether a URL may load by matching its name against wildcard patterns read from an INI
 * file. LoadUrlFilterOrRaise makes the filter, LoadFile opens the file, and Load fills the exclude
 * and include lists that the matching calls then only read. A name is blocked when an exclude
 * pattern matches it and no include pattern does, so an include pattern does nothing but make
 * exceptions. IsBlockedByUrlFilter puts the question to the URL module's filter and reports a
 * block on the console.
 */
#include "core/url/filter/url_filter.h"

#include "core/base/console/console_entry.h"
#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/memory/own.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/cstring8.h"
#include "core/file/core_file.h"
#include "core/prefs/ini_file.h"
#include "core/url/service/url_module.h"
#include "core/url/model/url_authority.h"
#include "core/url/model/url_parts.h"

namespace {

// The message is built inside a RecoveryFrame because the OrRaise calls can fail while this
// function is noexcept; a failure is recorded and loading goes on.
void TellBadLine(const char* section, const char* key, const char* why) noexcept {
  MessageConsole* console = GetCoreConsole();
  if (!console) return;
  const Status status = RecoveryFrame::Run([&] {
    ConsoleEntry entry;
    entry.source = CONSOLE_SOURCE_INTERNAL;
    entry.severity = CONSOLE_SEVERITY_ERROR;
    entry.url.SetFrom8OrRaise(UrlFilter::FILE_NAME);
    entry.context.SetFrom8OrRaise("URL filter");
    entry.message.SetFrom8OrRaise("Skipped the line \"");
    entry.message.Append8OrRaise(key);
    entry.message.Append8OrRaise("\" of [");
    entry.message.Append8OrRaise(section);
    entry.message.Append8OrRaise("]: ");
    entry.message.Append8OrRaise(why);
    (void)console->AddMessage(entry);
  });
  if (status.IsError()) RecordErrorCondition(status).Ignore();
}

void TellBlocked(const ByteString& name) noexcept {
  MessageConsole* console = GetCoreConsole();
  if (!console) return;
  const Status status = RecoveryFrame::Run([&] {
    ConsoleEntry entry;
    entry.source = CONSOLE_SOURCE_NETWORK;
    entry.severity = CONSOLE_SEVERITY_INFORMATION;
    entry.url.SetFromUtf8OrRaise(name.CStr());
    entry.context.SetFrom8OrRaise("URL filter");
    entry.message.SetFrom8OrRaise("The load was blocked by the content filter");
    (void)console->AddMessage(entry);
  });
  if (status.IsError()) RecordErrorCondition(status).Ignore();
}

// Why a value cannot be a pattern, or null.
const char* PatternProblem(std::string_view pattern) {
  if (pattern.empty()) return "the pattern is empty";
  if (pattern.size() > static_cast<size_t>(UrlFilter::MAX_PATTERN_BYTES)) return "the pattern is too long";
  for (char c : pattern) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
    // refused as control characters.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u <= ' ' || u == 0x7F) return "the pattern holds a blank or a control character";
  }
  return nullptr;
}

}  // namespace

// The pattern must cover the whole text, not just a part of it: "ab" does not match "xab", but
// "*ab" does. ASCII case is ignored, and "*" stands for any run of characters, even an empty one.
bool UrlPatternMatches(std::string_view pattern, std::string_view text) noexcept {
  // Greedy with one step back to the last "*": linear unless stars are
  // many and the text long.
  size_t p = 0, t = 0;
  size_t star = std::string_view::npos, star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_text = t;
    } else if (p < pattern.size() && AsciiToLower(pattern[p]) == AsciiToLower(text[t])) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // After a mismatch the last star takes in one more character and matching resumes behind it.
      // For "*ab" on "aab", "b" fails against the second "a", so the star takes the first "a" and
      // "ab" then matches. star_text grows with each retry, which guarantees an end.
      p = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Text is used up here, so whatever remains of the pattern after trailing stars means no match.
  return p == pattern.size();
}

Status UrlFilter::LoadSection(const IniFile& file, const char* section, OwningPtrVector<ByteString>* into) {
  IniSection lines;
  const Status read = file.ReadSection(section, &lines);
  // A section that is absent is an empty list, not an error.
  if (read == STATUS_MISSING) return STATUS_OK;
  RETURN_IF_ERROR(read);
  for (int32_t i = 0; i < lines.EntryCount(); ++i) {
    const IniEntry* entry = lines.Entry(i);
    if (entry->IsComment()) continue;
    // The entry's value is the pattern; its key serves only to name the line on the console.
    const std::string_view pattern(entry->value.CStr(), static_cast<size_t>(entry->value.Length()));
    if (const char* why = PatternProblem(pattern)) {
      TellBadLine(section, entry->key.CStr(), why);
      continue;
    }
    // The list needs its own copy, as the entries belong to lines, which ends with this call.
    Own<ByteString> copy = MakeOwn<ByteString>();
    if (!copy) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(copy->Set(entry->value));
    RETURN_IF_ERROR(into->Add(std::move(copy)));
  }
  return STATUS_OK;
}

Status UrlFilter::Load(const IniFile& file) {
  // Loading replaces the earlier patterns instead of adding to them.
  Clear();
  Status status = LoadSection(file, EXCLUDE_SECTION, &exclude_);
  if (status.IsOk()) status = LoadSection(file, INCLUDE_SECTION, &include_);
  // Half a list could let through what the user blocked, or block what
  // they let through.
  if (status.IsError()) Clear();
  return status;
}

void UrlFilter::Clear() noexcept {
  exclude_.Destroy();
  include_.Destroy();
}

bool UrlFilter::IsBlockedName(std::string_view name) const noexcept {
  bool excluded = false;
  for (const ByteString* pattern : exclude_) {
    if (UrlPatternMatches({pattern->CStr(), static_cast<size_t>(pattern->Length())}, name)) {
      excluded = true;
      break;
    }
  }
  if (!excluded) return false;
  for (const ByteString* pattern : include_)
    if (UrlPatternMatches({pattern->CStr(), static_cast<size_t>(pattern->Length())}, name)) return false;
  return true;
}

bool UrlFilter::IsBlocked(const UrlParts& url) const {
  // Include patterns alone can't block anything, so the name need not be built.
  if (exclude_.GetCount() == 0) return false;
  ByteString name;
  // Without memory for the name nothing can be loaded either; the load
  // fails on its own.
  if (BuildUrlName(url, URL_FORM_NO_CREDENTIALS, false, &name).IsError()) return false;
  return IsBlockedName({name.CStr(), static_cast<size_t>(name.Length())});
}

// Only running out of memory is passed on from the file and its sections; a missing file, or one
// that can't be read, gives STATUS_OK, and with no patterns loaded nothing is blocked.
Status UrlFilter::LoadFile(int32_t folder_id) {
  Clear();
  CoreFile file;
  const Status named = file.Construct(u"urlfilter.ini", folder_id);
  if (named == STATUS_NO_MEMORY) return named;
  if (named.IsError() || !file.Exists()) return STATUS_OK;
  IniFile ini;
  RETURN_IF_ERROR(RecoveryFrame::Run([&] {
    ini.CreateParts();
    ini.SetFile(file);
  }));
  const Status loaded = ini.Load();
  if (loaded == STATUS_NO_MEMORY) return loaded;
  // Reached even when ini.Load reported some other error; Load then works with whatever ini holds.
  const Status status = Load(ini);
  return status == STATUS_NO_MEMORY ? status : STATUS_OK;
}

Own<UrlFilter> LoadUrlFilterOrRaise() {
  Own<UrlFilter> filter = MakeOwn<UrlFilter>();
  if (!filter) RaiseNoMemory();
  RaiseIfError(filter->LoadFile());
  return filter;
}

// Without a module or a filter nothing is blocked.
bool IsBlockedByUrlFilter(const UrlParts& url) {
  UrlModule* module = UrlModule::Current();
  const UrlFilter* filter = module ? module->Filter() : nullptr;
  if (!filter || !filter->IsBlocked(url)) return false;
  ByteString name;
  // The name is built again just for the message; if that fails, the message is lost but the load
  // stays blocked.
  if (BuildUrlName(url, URL_FORM_NO_CREDENTIALS, false, &name).IsOk()) TellBlocked(name);
  return true;
}
