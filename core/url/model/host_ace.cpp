/*
 * Turns a host name into lower-case ASCII. A pure ASCII host is finished in one pass; any other is
 * decoded to code points, cut at the label stops and passed label by label to AppendLabel, which
 * normalises if a normaliser is set and encodes what is still not ASCII. The result is built aside
 * and handed over at the end, so a failing label cannot leave half a host with the caller.
 */
#include "core/url/model/host_ace.h"

#include "core/base/strings/cstring8.h"
#include "core/base/strings/utf_convert.h"
#include "core/url/model/punycode.h"

namespace {

// Shared by all calls and not owned, so the object must live for as long as it is set here.
HostLabelNormaliser* g_normaliser = nullptr;

constexpr size_t kMaxLabelBytes = 63;
// A host of 255 bytes holds at most 255 code points.
constexpr size_t kMaxPoints = URL_MAX_HOST_BYTES;

bool IsLabelStop(uint32_t c) noexcept { return c == '.' || c == 0x3002 || c == 0xFF0E || c == 0xFF61; }

// Strict UTF-8: a bad or cut sequence refuses the whole host.
bool DecodeUtf8(std::string_view text, uint32_t* out, size_t* count) noexcept {
  size_t n = 0;
  for (size_t i = 0; i < text.size();) {
    const Utf8Lead lead = ClassifyUtf8Lead(static_cast<unsigned char>(text[i]));
    // A sequence takes trail + 1 bytes, so the bytes left must outnumber trail: a lone C3 at the
    // end has 1 left and a trail of 1, and is refused.
    if (lead.trail < 0 || text.size() - i <= static_cast<size_t>(lead.trail)) return false;
    uint32_t c = lead.bits;
    for (int k = 0; k < lead.trail; ++k) {
      const unsigned char b = static_cast<unsigned char>(text[i + 1 + k]);
      if (!IsUtf8Trail(lead, k, b)) return false;
      c = (c << 6) | (b & 0x3F);
    }
    // Needs no bound check, since a code point takes at least one byte and HostToAce admits at
    // most 255.
    out[n++] = c;
    i += static_cast<size_t>(lead.trail) + 1;
  }
  *count = n;
  return true;
}

Status AppendLabel(const uint32_t* label, size_t length, ByteString* out) {
  uint32_t mapped[kMaxPoints];
  size_t mapped_length = length;
  bool ascii = true;
  for (size_t i = 0; i < length; ++i) ascii = ascii && label[i] < 0x80;
  if (!ascii && g_normaliser) {
    RETURN_IF_ERROR(g_normaliser->Normalise(label, length, mapped, kMaxPoints, &mapped_length));
    if (mapped_length == 0) return STATUS_BAD_FORMAT;
    label = mapped;
    // Normalising can leave pure ASCII, which must be written plainly without the "xn--" lead, so
    // the test is made again.
    ascii = true;
    for (size_t i = 0; i < mapped_length; ++i) ascii = ascii && label[i] < 0x80;
  }
  if (ascii) {
    for (size_t i = 0; i < mapped_length; ++i) {
      RETURN_IF_ERROR(out->AppendChar(AsciiToLower(static_cast<char>(label[i]))));
    }
    return STATUS_OK;
  }
  // ASCII letters of a mixed label are folded like those of an ASCII one.
  uint32_t folded[kMaxPoints];
  for (size_t i = 0; i < mapped_length; ++i) {
    folded[i] = label[i] >= 'A' && label[i] <= 'Z' ? label[i] + 32 : label[i];
  }
  // out already holds the earlier labels; this one, lead included, is measured from here.
  const int start = out->Length();
  RETURN_IF_ERROR(out->Append("xn--"));
  RETURN_IF_ERROR(PunycodeEncode(std::span<const uint32_t>(folded, mapped_length), out));
  if (static_cast<size_t>(out->Length() - start) > kMaxLabelBytes) return STATUS_OUT_OF_RANGE;
  return STATUS_OK;
}

}  // namespace

void SetHostLabelNormaliser(HostLabelNormaliser* normaliser) noexcept { g_normaliser = normaliser; }

Status HostToAce(std::string_view host, ByteString* out) {
  if (host.size() > URL_MAX_HOST_BYTES) return STATUS_OUT_OF_RANGE;
  // ASCII hosts, nearly all of them, only lose their upper case.
  char lower[URL_MAX_HOST_BYTES];
  size_t n = 0;
  for (; n < host.size(); ++n) {
    const char c = host[n];
    if (static_cast<unsigned char>(c) >= 0x80) break;
    lower[n] = AsciiToLower(c);
  }
  if (n == host.size()) {
    if (n == 0) {
      out->Clear();
      return STATUS_OK;
    }
    return out->Set(lower, static_cast<int>(n));
  }
  uint32_t points[kMaxPoints];
  size_t count = 0;
  if (!DecodeUtf8(host, points, &count)) return STATUS_BAD_FORMAT;
  ByteString result;
  size_t start = 0;
  // Runs one step past the last point so that the final label is written too. A stop at the very
  // end gives an empty label, which appends nothing and keeps the trailing dot.
  for (size_t i = 0; i <= count; ++i) {
    if (i < count && !IsLabelStop(points[i])) continue;
    RETURN_IF_ERROR(AppendLabel(points + start, i - start, &result));
    if (i < count) RETURN_IF_ERROR(result.AppendChar('.'));
    start = i + 1;
  }
  if (static_cast<size_t>(result.Length()) > URL_MAX_HOST_BYTES) return STATUS_OUT_OF_RANGE;
  out->StealFrom(result);
  return STATUS_OK;
}
