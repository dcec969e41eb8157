/*
 * Splits a data: URL at its first comma into a media type and its data, and decodes the data into
 * bytes. DecodeDataUrl checks the scheme, takes the base64 marker off the type, then runs
 * PercentDecode and, where the marker was found, Base64DecodeInPlace over the same string. The
 * steps that may raise run inside a RecoveryFrame, so failures reach the caller as a Status.
 */
#include "core/url/data/data_url.h"

#include <cstdint>

#include "core/base/status/raise.h"
#include "core/base/strings/integer_text.h"

namespace {

constexpr std::string_view kScheme = "data:";
constexpr std::string_view kBase64Marker = ";base64";

void PercentDecode(std::string_view text, std::string* out) {
  out->clear();
  out->reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: "%41" gives "A", while a final "%4" is copied as it
    // stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      int byte = HexPairValue(text[i + 1], text[i + 2]);
      if (byte >= 0) {
        out->push_back(static_cast<char>(byte));
        i += 2;
        continue;
      }
    }
    out->push_back(text[i]);
  }
}

int Base64Value(unsigned char c) noexcept {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Decodes in place; the result is never longer. Answers null or the error.
const char* Base64DecodeInPlace(std::string* text) noexcept {
  // Output never overtakes input, since four characters yield at most three bytes; writing into
  // the string being read is therefore possible.
  size_t write = 0;
  int quad = 0;
  int pads = 0;
  unsigned left = 0;
  for (size_t i = 0; i < text->size(); ++i) {
    unsigned char c = static_cast<unsigned char>((*text)[i]);
    if (c == '=') {
      // Padding counts only after two characters of a group: "QQ==" ends at the second "=", "QUI="
      // at the first. An earlier "=" is passed over.
      if (quad >= 2 && quad + ++pads >= 4) {
        text->resize(write);
        return nullptr;
      }
      continue;
    }
    int value = Base64Value(c);
    if (value < 0) continue;
    // A further alphabet character cancels padding that had not completed its group.
    pads = 0;
    unsigned bits = static_cast<unsigned>(value);
    // quad counts the characters taken from the current group and left holds their unwritten bits.
    // "TWFu" has the values 19, 22, 5, 46 and gives 77, 97, 110: "Man".
    switch (quad) {
      case 0:
        left = bits;
        quad = 1;
        break;
      case 1:
        (*text)[write++] = static_cast<char>(((left << 2) | (bits >> 4)) & 0xFF);
        left = bits & 0x0F;
        quad = 2;
        break;
      case 2:
        (*text)[write++] = static_cast<char>(((left << 4) | (bits >> 2)) & 0xFF);
        left = bits & 0x03;
        quad = 3;
        break;
      default:
        (*text)[write++] = static_cast<char>(((left << 6) | bits) & 0xFF);
        quad = 0;
        break;
    }
  }
  text->resize(write);
  if (quad == 1) return "the base64 data ends with a single character of a group";
  if (quad != 0) return "the base64 data ends without its padding";
  return nullptr;
}

bool IsSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

Status DecodeDataUrl(std::string_view url, DataUrlContent* out) noexcept {
  out->error = nullptr;
  if (url.size() < kScheme.size() || NameCompareNoCase(url.substr(0, kScheme.size()), kScheme) != 0) {
    out->error = "not a data: URL";
    return STATUS_BAD_FORMAT;
  }
  std::string_view rest = url.substr(kScheme.size());
  size_t comma = rest.find(',');
  if (comma == std::string_view::npos) {
    out->error = "the data: URL has no \",\" before its data";
    return STATUS_BAD_FORMAT;
  }
  std::string_view type = rest.substr(0, comma);
  std::string_view data = rest.substr(comma + 1);
  out->base64 = type.size() >= kBase64Marker.size() &&
                type.substr(type.size() - kBase64Marker.size()) == kBase64Marker;
  if (out->base64) type.remove_suffix(kBase64Marker.size());
  while (!type.empty() && IsSpace(type.front())) type.remove_prefix(1);
  while (!type.empty() && IsSpace(type.back())) type.remove_suffix(1);
  if (type.empty()) type = DATA_URL_DEFAULT_TYPE;

  const char* error = nullptr;
  Status status = RecoveryFrame::Run([&] {
    out->media_type.assign(type);
    out->parameters.Clear();
    out->parameters.ParseOrRaise(out->media_type, NV_PARSE_MIME_TYPE);
    PercentDecode(data, &out->data);
    // Unescaping comes first, so "%3D" already counts as padding here.
    if (out->base64) error = Base64DecodeInPlace(&out->data);
  });
  // out->error stays null on this path; only the status tells what failed.
  if (status.IsError()) return status;
  if (error) {
    out->error = error;
    out->data.clear();
    return STATUS_BAD_FORMAT;
  }
  return STATUS_OK;
}
