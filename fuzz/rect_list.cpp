// Rectangle lists under random adds, moves and merges: no two items overlap,
// and the pixels they cover are those of a bitmap kept alongside. A single
// subtraction leaves exactly the pixels of a outside b.
#include <bitset>
#include <cstdint>
#include <cstring>

#include "core/port/rect_list.h"
#include "fuzz/fuzz_support.h"

namespace {

// Applies up to 200 byte-chosen operations to a rectangle list and mirrors its adds and offsets in
// a bitset with one bit per pixel. Merging leaves the bitset alone, since it must not change the
// covered pixels. Subtraction is tried on two rectangles of its own, touching neither. After each
// operation the list is redrawn into a fresh bitset and compared.
constexpr int FIELD = 256;  // pixels -128 to 127 in both directions
using Field = std::bitset<FIELD * FIELD>;

// Pixel (0, 0) is bit 128 * 256 + 128 = 32896. An x outside the field could land in a neighbouring
// row, so callers must stay within -128 to 127.
void Mark(Field* field, const PixelRect& r) {
  for (int64_t y = r.y; y < r.Bottom(); ++y)
    for (int64_t x = r.x; x < r.Right(); ++x) field->set(size_t((y + 128) * FIELD + (x + 128)));
}

bool InField(const PixelRect& r) { return r.x >= -128 && r.y >= -128 && r.Right() <= 128 && r.Bottom() <= 128; }

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool More() const { return at < size; }
  int Next() { return at < size ? data[at++] : 0; }
  int Signed(int range) { return Next() % (2 * range) - range; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  RectList list;
  Field expected;
  for (int op = 0; in.More() && op < 200; ++op) {
    switch (in.Next() % 4) {
      case 0: {
        // Sizes run from -2 to 37, so empty and negative ones are offered; the right edge reaches
        // 76 at most.
        PixelRect r{in.Signed(40), in.Signed(40), in.Next() % 40 - 2, in.Next() % 40 - 2};
        if (!list.AddWithoutOverlap(r.x, r.y, r.width, r.height)) return 0;
        if (!r.IsEmpty()) Mark(&expected, r);
        break;
      }
      case 1: {
        int dx = in.Signed(8), dy = in.Signed(8);
        bool fits = true;
        for (int i = 0; i < list.Count(); ++i) {
          PixelRect moved = list[i];
          moved.x += dx;
          moved.y += dy;
          if (!moved.IsEmpty() && !InField(moved)) fits = false;
        }
        // Leaves the switch without moving anything; the checks below still run.
        if (!fits) break;
        list.Offset(dx, dy);
        // Built separately, since shifting in place could overwrite bits not yet read.
        Field shifted;
        for (int y = 0; y < FIELD; ++y) {
          for (int x = 0; x < FIELD; ++x) {
            if (!expected.test(size_t(y * FIELD + x))) continue;
            fuzz::Check(x + dx >= 0 && x + dx < FIELD && y + dy >= 0 && y + dy < FIELD);
            shifted.set(size_t((y + dy) * FIELD + x + dx));
          }
        }
        expected = shifted;
        break;
      }
      case 2:
        list.MergeVertical();
        break;
      case 3: {
        PixelRect a{in.Signed(40), in.Signed(40), in.Next() % 40, in.Next() % 40};
        PixelRect b{in.Signed(50), in.Signed(50), in.Next() % 60 - 2, in.Next() % 60 - 2};
        PixelRect result = a;
        int32_t answer = PixelRect::SubtractIfSingle(&result, b);
        // A zero answer, or rectangles that do not meet, must leave the result equal to a.
        if (answer == 0 || !PixelRect::Intersects(a, b)) {
          fuzz::Check(std::memcmp(&result, &a, sizeof a) == 0);
          break;
        }
        Field left, minus;
        Mark(&left, a);
        if (!b.IsEmpty()) Mark(&minus, b);
        left &= ~minus;
        Field got;
        if (!result.IsEmpty()) Mark(&got, result);
        // With a = 0,0,10,10 and b = 5,0,10,10 the result must cover 0,0,5,10. A remainder that is
        // no single rectangle would fail here, so it has to be answered with zero.
        fuzz::Check(got == left);
        break;
      }
    }
    Field covered;
    size_t area = 0;
    for (int i = 0; i < list.Count(); ++i) {
      const PixelRect& r = list[i];
      if (r.IsEmpty()) continue;
      for (int j = i + 1; j < list.Count(); ++j) fuzz::Check(!PixelRect::Intersects(r, list[j]));
      Mark(&covered, r);
      area += size_t(r.width) * r.height;
    }
    fuzz::Check(covered == expected);
    // Overlap would count pixels twice: two 4 by 4 squares sharing 2 by 2 have area 32 but cover
    // 28.
    fuzz::Check(area == covered.count());
  }
  return 0;
}
