// BoundedText: the writer the number formatters fill. It keeps room for the
// terminator and drops what does not fit, so a formatter never checks sizes
// itself; the text is terminated when the writer goes (and by Finish).
#pragma once

class BoundedText {
 public:
  BoundedText(char* buffer, int bound) noexcept : buffer_(buffer), bound_(bound) {}
  BoundedText(const BoundedText&) = delete;
  BoundedText& operator=(const BoundedText&) = delete;
  ~BoundedText() { Finish(); }

  void Put(char c) noexcept {
    if (length_ + 1 < bound_) buffer_[length_++] = c;
  }
  void Put(const char* text, int count) noexcept {
    for (int i = 0; i < count; ++i) Put(text[i]);
  }
  void Zeros(int count) noexcept {
    for (int i = 0; i < count; ++i) Put('0');
  }
  // The letter, the sign and at least min_digits decimal digits.
  void PutExponent(char letter, int exponent, int min_digits) noexcept {
    Put(letter);
    Put(exponent < 0 ? '-' : '+');
    unsigned magnitude = exponent < 0 ? 0u - static_cast<unsigned>(exponent) : static_cast<unsigned>(exponent);
    char digits[12];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude);
    while (n < min_digits) digits[n++] = '0';
    while (n) Put(digits[--n]);
  }
  // Terminates the text and answers its length.
  int Finish() noexcept {
    if (bound_ > 0) buffer_[length_] = '\0';
    return length_;
  }

 private:
  char* buffer_;
  int bound_;
  int length_ = 0;
};
