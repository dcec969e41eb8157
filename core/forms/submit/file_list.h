// The file list a file input's text holds: paths separated by white space,
// "," or ";", each possibly in double quotes. Submission and validation
// read it alike.
#pragma once

#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/strings/uni_char.h"

// Splits at white space and the extra separators; quotes around a token
// are dropped. An accept-charset list is read the same way.
template <class Token>
Status ForEachToken(std::u16string_view list, std::u16string_view separators, Token&& token) {
  size_t at = 0;
  auto separates = [&](uni_char c) { return UniIsWhiteSpace(c) || separators.find(c) != std::u16string_view::npos; };
  while (at < list.size()) {
    while (at < list.size() && separates(list[at])) ++at;
    if (at >= list.size()) break;
    size_t end = at;
    if (list[at] == '"') {
      end = list.find('"', at + 1);
      if (end == std::u16string_view::npos) end = list.size();
      RETURN_IF_ERROR(token(list.substr(at + 1, end - at - 1)));
      at = end + 1;
      continue;
    }
    while (end < list.size() && !separates(list[end])) ++end;
    RETURN_IF_ERROR(token(list.substr(at, end - at)));
    at = end;
  }
  return STATUS_OK;
}

// Each path of a file input's list.
template <class Path>
Status ForEachFileListPath(std::u16string_view list, Path&& path) {
  return ForEachToken(list, u",;", path);
}
