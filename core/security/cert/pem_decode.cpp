/*
 * Walks the text line by line to the first acceptable PEM block and decodes its body straight into
 * the output record. LineAt cuts the lines, Accepted judges the BEGIN label, and
 * PemDecodeCertificate matches the END line before it decodes anything. A block that fails a check
 * is passed over and the search goes on behind it.
 */
#include "core/security/cert/pem_decode.h"

#include <cstring>
#include <string_view>

#include "core/base/encoding/base64_decode.h"

namespace {

constexpr std::string_view BEGIN = "-----BEGIN ";
constexpr std::string_view END = "-----END ";
constexpr std::string_view DASHES = "-----";

// One line: its text and its terminator ("\r", "\n", "\r\n" or none at the end).
struct Line {
  std::string_view text;
  size_t terminator = 0;
  size_t Next(size_t at) const { return at + text.size() + terminator; }
};

// "\r\n" counts as one terminator of length 2. Taken as two, it would show an empty line after
// each line, and an empty line ends the headers.
Line LineAt(std::string_view all, size_t at) {
  Line line;
  size_t end = all.find_first_of("\r\n", at);
  if (end == std::string_view::npos) end = all.size();
  line.text = all.substr(at, end - at);
  if (end < all.size()) line.terminator = all[end] == '\r' && end + 1 < all.size() && all[end + 1] == '\n' ? 2 : 1;
  return line;
}

// The line lengths make the label exact: 11 for BEGIN, 11 for "CERTIFICATE" and 5 dashes give 27,
// so "CERTIFICATE REQUEST" is refused. A PKCS12 label may go on after its prefix.
bool Accepted(size_t line_length, std::string_view label) {
  return (line_length == 27 && label.starts_with("CERTIFICATE")) ||
         (line_length == 32 && label.starts_with("X509 CERTIFICATE")) ||
         (label.size() > 5 && label.starts_with("PKCS12"));
}

}  // namespace

int PemDecodeCertificate(const ByteArrayRecord& input, ByteArrayRecord& output) {
  output.Free();
  std::string_view all(reinterpret_cast<const char*>(input.Data()), input.Length());
  all = all.substr(0, all.find('\0'));
  size_t at = 0;
  while (at < all.size()) {
    Line begin = LineAt(all, at);
    at = begin.Next(at);
    const std::string_view& head = begin.text;
    if (head.size() < BEGIN.size() + DASHES.size() || !head.starts_with(BEGIN) || !head.ends_with(DASHES)) continue;
    std::string_view label = head.substr(BEGIN.size(), head.size() - BEGIN.size() - DASHES.size());
    if (!Accepted(head.size(), label)) continue;

    // Encapsulated headers end at an empty line; without one the body
    // starts right after the BEGIN line.
    size_t body = at;
    for (size_t scan = at; scan < all.size();) {
      Line line = LineAt(all, scan);
      scan = line.Next(scan);
      if (line.text.starts_with(END)) break;
      if (line.text.empty()) {
        body = scan;
        break;
      }
    }
    size_t total = 0;
    size_t scan = body;
    Line end;
    bool ended = false;
    while (scan < all.size()) {
      Line line = LineAt(all, scan);
      scan = line.Next(scan);
      if (line.text.starts_with(END)) {
        end = line;
        ended = true;
        break;
      }
      total += line.text.size() + line.terminator;
    }
    at = scan;
    // The 14 is the 9 characters of END plus 5 dashes, so nothing may stand between label and
    // dashes.
    if (!ended || end.text.size() != label.size() + 14 || end.text.substr(END.size(), label.size()) != label ||
        !end.text.ends_with(DASHES)) {
      continue;
    }
    // Terminators are part of total, so this is room and not the final length: 64 characters and
    // "\n" count 65, which gives 48 bytes. The record is cut to the decoded count below.
    size_t size = total / 4 * 3;
    if (size != 0) {
      output.ResizeTrapped(size);
      if (output.IsPending() || output.Length() != size) return 0;
    }
    size_t decoded = size != 0 ? Base64DecodeBuffer(all.data() + body, total, nullptr, output.MutableData(),
                                                    nullptr, size)
                               : 0;
    output.ResizeTrapped(decoded);
    return output.IsPending() ? 0 : 1;
  }
  return 0;
}
