// Compiles an arbitrary pattern and matches it against an arbitrary text:
// the compile ends with a program or an error code, and a match run in
// slices of a few steps, resumed from its kept state, gives the same pairs
// as one unlimited run, and a search finds what anchored attempts at each
// position find first; SimpleRegExp agrees with all. The first byte holds
// the flags (bit 0 i, 1 m, 2 x, 3 y) and whether the rest becomes UTF-16 a
// byte pair at a time (bit 4); the second the budget, the third the start.
// The pattern ends at the first unit 1, the text follows it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/status/raise.h"
#include "core/script/regexp/regexp_matcher.h"
#include "core/script/regexp/regexp_program.h"
#include "core/script/regexp/simple_regexp.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

// Enough for every short pattern; the rest are cut off and not compared.
constexpr int64_t kStepLimit = 200000;

void CheckPairs(const RegExpProgram& program, std::u16string_view text, int32_t count,
                const std::vector<int32_t>& pairs) {
  if (count == 0) return;
  Check(count == program.GroupCount() + 1);
  Check(pairs.size() == static_cast<size_t>(count) * 2);
  for (int32_t i = 0; i < count; ++i) {
    int32_t start = pairs[static_cast<size_t>(i) * 2], end = pairs[static_cast<size_t>(i) * 2 + 1];
    if (start == -1) {
      Check(i > 0 && end == -1);
      continue;
    }
    Check(start >= 0 && end >= start - 1 && end < static_cast<int32_t>(text.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t flags_byte = data[0];
  const int32_t budget = 1 + data[1] % 40;
  const std::u16string all = fuzz::Utf16FromBytes(data, size, 3, (flags_byte & 0x10) != 0);
  const size_t cut = all.find(u'\x01');
  const std::u16string pattern = all.substr(0, cut);
  const std::u16string text = cut == std::u16string::npos ? std::u16string() : all.substr(cut + 1);
  const int32_t start = data[2] % (static_cast<int32_t>(text.size()) + 2);
  const RegExpCompileFlags flags{flags_byte & 1, (flags_byte >> 1) & 1, (flags_byte >> 2) & 1};
  const bool search = (flags_byte & 8) == 0;

  RegExpProgram* program = RegExpProgram::Create();
  const int32_t compiled = program->Compile(pattern, flags);
  Check(compiled == 0 || compiled == -1);
  Check((compiled == 0) == (program->ErrorCode() == 0));
  Check((compiled == 0) == (program->Root() != nullptr));

  SimpleRegExp simple;
  Status simple_status = simple.Compile(pattern, {flags.multiline, flags.case_mode, flags.extended});
  Check(simple_status == (compiled == 0 ? STATUS_OK : STATUS_ERROR));

  if (compiled == 0) {
    for (int32_t i = 0; i < program->NamedGroupCount(); ++i) {
      const RegExpGroupName* name = program->NamedGroupAt(i);
      Check(name->group >= 0 && name->group < program->GroupCount());
    }
    std::vector<int32_t> sliced_pairs;
    RegExpResumeState resume;
    int32_t sliced = -1;
    const int64_t slice_limit = kStepLimit / (budget > 2 ? budget - 1 : 1);
    for (int64_t slice = 0; slice < slice_limit && sliced < 0; ++slice)
      sliced = program->Match(text, start, &sliced_pairs, &resume, budget, search);
    if (sliced >= 0) {
      Check(!resume.Suspended());
      CheckPairs(*program, text, sliced, sliced_pairs);
      std::vector<int32_t> whole_pairs;
      const int32_t whole = program->Match(text, start, &whole_pairs, nullptr, 0, search);
      Check(whole == sliced);
      if (whole > 0) Check(whole_pairs == sliced_pairs);
      if (search && text.size() <= 64) {
        // The search skips positions where no match can begin: it must
        // find what the first anchored attempt that matches finds. The
        // attempts share the search's state, as a script's matches do.
        std::vector<int32_t> attempt_pairs;
        int32_t found = 0;
        bool bounded = true;
        for (int32_t at = start; at <= static_cast<int32_t>(text.size()) && found == 0 && bounded; ++at) {
          int32_t got = -1;
          for (int64_t slice = 0; slice < slice_limit && got < 0; ++slice)
            got = program->Match(text, at, &attempt_pairs, &resume, budget, false);
          if (got < 0) resume.Clear();
          bounded = got >= 0;
          found = bounded ? got : 0;
        }
        if (bounded) {
          Check(found == sliced);
          if (found > 0) Check(attempt_pairs == sliced_pairs);
        }
      }
      if (start == 0 && search) {
        SimpleRegExpResult result;
        Check(simple.Match(text, &result) == STATUS_OK);
        if (whole > 0) {
          Check(result.start == whole_pairs[0] && result.length == whole_pairs[1] - whole_pairs[0] + 1);
        } else {
          Check(result.start == -1 && result.length == -1);
        }
      }
    }
  }
  program->Release();
  return 0;
}
