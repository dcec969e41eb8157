#include "core/base/format/substitute_args.h"

#include <climits>

namespace {

class BoundedText {
 public:
  BoundedText(uni_char* out, int size) : out_(out), size_(out ? size : 0) {}
  void Put(uni_char c) {
    if (length_ + 1 < size_) out_[length_] = c;
    // Saturates: a text repeated through placeholders can pass INT_MAX.
    if (length_ < INT_MAX) ++length_;
  }
  void Put(const uni_char* text) {
    for (; text && *text; ++text) Put(*text);
  }
  int Finish() {
    if (size_ > 0) out_[length_ < size_ ? length_ : size_ - 1] = 0;
    return length_;
  }

 private:
  uni_char* out_;
  int size_;
  int length_ = 0;
};

int Substitute(uni_char* out, int size, const uni_char* text, const uni_char* const* args, int count,
               bool percent_escape) {
  BoundedText result(out, size);
  for (const uni_char* p = text; p && *p; ++p) {
    if (*p == '%' && p[1] >= '1' && p[1] < '1' + count) {
      result.Put(args[p[1] - '1']);
      ++p;
    } else if (*p == '%' && p[1] == '%' && percent_escape) {
      result.Put('%');
      ++p;
    } else {
      result.Put(*p);
    }
  }
  return result.Finish();
}

}  // namespace

int SubstituteTwoArgs(uni_char* out, int size, const uni_char* text, const uni_char* first,
                      const uni_char* second) noexcept {
  const uni_char* args[] = {first, second};
  return Substitute(out, size, text, args, 2, false);
}

int SubstitutePercentArgs(uni_char* out, int size, const uni_char* text, const uni_char* first,
                          const uni_char* second, const uni_char* third) noexcept {
  const uni_char* args[] = {first, second, third};
  return Substitute(out, size, text, args, 3, true);
}
