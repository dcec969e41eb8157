// UTF-8 and UTF-16 conversion and the simple case folding the stand-in uses
// for path, registry and collation comparisons.
#include <cerrno>

#include "platforms/wince/src/internal.h"

namespace wince {
namespace internal {

// Never fails: a surrogate without its partner becomes U+FFFD, so such text doesn't survive a
// round trip.
std::string ToUtf8(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the extra step of i then skips
      // the low half.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // 0x1F600 comes out as F0 9F 98 80.
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Null gives an empty string, so callers can't tell the two apart afterwards.
std::string ToUtf8(const char16_t* text) { return text ? ToUtf8(std::u16string(text)) : std::string(); }

std::u16string ToUtf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    uint32_t c = 0xFFFD;
    // The lead byte's top bits give the number of bytes to follow: E2 >> 4 is 14, so 2. The 9
    // marks a byte that can't start a character, such as a stray continuation byte.
    size_t extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : 9;
    if (extra == 0) {
      // Zero bytes pass through as characters, so the result may hold embedded zeros.
      c = b;
    } else if (extra < 4 && i + extra < text.size()) {
      // The shift leaves only the lead byte's payload: masks 1F, 0F and 07 for 1, 2 and 3 extra
      // bytes. E2 82 AC starts at 2, grows to 0x82 and ends as 0x20AC.
      c = b & (0x3F >> extra);
      bool ok = true;
      for (size_t k = 1; k <= extra; ++k) {
        unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) ok = false;
        c = (c << 6) | (next & 0x3F);
      }
      // Overlong forms (C0 80 is a hidden zero), surrogates and values past
      // the last plane are not characters.
      static constexpr uint32_t LEAST[] = {0, 0x80, 0x800, 0x10000};
      if (ok && (c < LEAST[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
      // With extra back at 0 only the lead byte is consumed and the rest is read afresh: C3 41
      // gives U+FFFD and then "A", so no valid character is swallowed.
      if (!ok) c = 0xFFFD, extra = 0;
    } else {
      extra = 0;
    }
    i += extra + 1;
    if (c >= 0x10000) {
      // The reverse of the pairing in ToUtf8: 0x1F600 leaves 0xF600, which splits into D83D and
      // DE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic: enough for file names
// and keys the device compares without case.
char16_t FoldCase(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  if (c < 0xC0) return c;
  // D7 is the multiplication sign, which has no lower case.
  if (c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  // The excluded codes don't follow the pairing of neighbours and fall through unchanged.
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x178) {
    // In these two runs capitals have odd codes, so 0x139 becomes 0x13A; elsewhere in the block
    // they are even, so 0x100 becomes 0x101.
    bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (odd_upper) return (c & 1) ? static_cast<char16_t>(c + 1) : c;
    return (c & 1) ? c : static_cast<char16_t>(c + 1);
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<char16_t>(c + 32);
  if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);
  // This row's small letters lie 80 further on: 0x401 becomes 0x451.
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
  return c;
}

bool EqualsIgnoringCase(const std::u16string& a, const std::u16string& b) {
  // Folding maps one unit to one unit, so texts of different length can't be equal.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

std::u16string Lowered(const std::u16string& text) {
  std::u16string out(text);
  for (char16_t& c : out) c = FoldCase(c);
  return out;
}

}  // namespace internal

// Takes the value as an argument and leaves errno alone. Several causes share one code, so the
// result can't be mapped back, and an errno not listed becomes ERROR_INVALID_FUNCTION.
DWORD ErrorFromErrno(int error) noexcept {
  switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENAMETOOLONG:
    case EINVAL: return ERROR_INVALID_NAME;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EIO: return ERROR_WRITE_FAULT;
    default: return ERROR_INVALID_FUNCTION;
  }
}

}  // namespace wince
