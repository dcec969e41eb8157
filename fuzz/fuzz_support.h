// What the fuzz targets share: a failed expectation stops the program where
// the fuzzer sees it; the input read a byte at a time; a record source
// whose bytes arrive in two parts; text cut at seams the input picks; and
// the device of a fuzz program is a root folder of its own, made on first
// use in memory-backed storage where there is some (the parsers under test
// save with fsync), removed when the program ends normally.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include <wince/stand_in.h>

#include "core/base/records/record_element.h"

namespace fuzz {

// Says which check failed: a crash report alone shows only the target.
inline void Check(bool condition, std::source_location where = std::source_location::current()) {
  if (condition) return;
  std::fprintf(stderr, "check failed: %s:%u\n", where.file_name(), static_cast<unsigned>(where.line()));
  std::abort();
}

// The input read a byte at a time; 0 once it is used up.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  bool Done() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // A choice of n by the next byte.
  int Pick(int n) { return at_ < size_ ? data_[at_++] % n : 0; }
  size_t At() const { return at_; }
  // The bytes not read yet, as text.
  std::string Rest() const {
    return std::string(reinterpret_cast<const char*>(data_ + at_), size_ - at_);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// One entry of the list, chosen by the next byte.
template <class Input, class T, size_t N>
T PickOf(Input* bytes, const T (&list)[N]) {
  return list[bytes->Pick(static_cast<int>(N))];
}

// The first `split` bytes, then the rest once ArriveAll is called.
class SplitSource : public RecordSource {
 public:
  SplitSource(const uint8_t* data, size_t size, size_t split)
      : data_(data), size_(size), arrived_(split < size ? split : size) {}
  size_t Read(uint8_t* out, size_t n) override {
    size_t left = arrived_ - position_;
    if (n > left) n = left;
    if (n) std::memcpy(out, data_ + position_, n);
    position_ += n;
    return n;
  }
  bool MoreToCome() const override { return arrived_ < size_; }
  void ArriveAll() { arrived_ = size_; }
  size_t Position() const { return position_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t arrived_;
  size_t position_ = 0;
};

// The bytes from `first` on as UTF-16: one unit a byte, or, when `pairs`,
// a unit a little-endian byte pair (a last odd byte alone).
inline std::u16string Utf16FromBytes(const uint8_t* data, size_t size, size_t first, bool pairs) {
  std::u16string text;
  for (size_t i = first; i < size; i += pairs ? 2 : 1) {
    if (pairs) text += static_cast<char16_t>(data[i] | (i + 1 < size ? data[i + 1] << 8 : 0));
    else text += static_cast<char16_t>(data[i]);
  }
  return text;
}

// For seam tests on at least four bytes: the first picks how the bytes from
// the fifth on become UTF-16.
inline std::u16string SeamTestText(const uint8_t* data, size_t size) {
  return Utf16FromBytes(data, size, 4, data[0] & 1);
}

// The text in segments {start, length} cut at up to three seams, in order,
// that the second to fourth bytes pick; empty segments are allowed.
template <class Segment>
std::vector<Segment> CutAtSeams(const std::u16string& text, const uint8_t* data) {
  std::vector<size_t> cuts;
  for (int i = 1; i < 4; ++i) cuts.push_back(text.empty() ? 0 : data[i] % (text.size() + 1));
  std::sort(cuts.begin(), cuts.end());
  std::vector<Segment> segments;
  size_t from = 0;
  for (size_t cut : cuts) {
    segments.push_back({text.data() + from, static_cast<uint32_t>(cut - from)});
    from = cut;
  }
  segments.push_back({text.data() + from, static_cast<uint32_t>(text.size() - from)});
  return segments;
}

// Whether the test holds for a line of the text (split at "\n", a "\r"
// before it dropped).
template <class Test>
bool AnyLine(std::string_view text, Test&& test) {
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (test(line)) return true;
  }
  return false;
}

// Never destroyed: the removal at exit runs after the static destructors.
inline const std::string& DeviceRoot() {
  static const std::string* const root = [] {
    std::string base = "/tmp";
    if (const char* set = getenv("TMPDIR"); set && *set) base = set;
    if (access("/dev/shm", W_OK) == 0) base = "/dev/shm";
    auto* made = new std::string(base + "/nimbo-fuzz-XXXXXX");
    if (!mkdtemp(made->data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    wince::StandIn::SetDeviceRoot(*made);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(DeviceRoot(), ignored);
    });
    return made;
  }();
  return *root;
}

// Replaces the host file for the device path with the bytes.
inline void PutDeviceFile(const std::u16string& device_path, std::string_view bytes) {
  DeviceRoot();
  std::filesystem::path host = wince::StandIn::HostPath(device_path);
  std::error_code ignored;
  std::filesystem::create_directories(host.parent_path(), ignored);
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) std::abort();
}

}  // namespace fuzz
