/*
 * Turns a pattern and flag letters into a compiled program, runs it against text, and converts the
 * raw index pairs into strings, legacy statics and named results. A RegExpObjectState holds one
 * counted reference to its program, so copies share the compiled form. RegExpExecCollect drives
 * RegExpExec, which picks the start from the last index and hands the match to the program. A
 * negative count travels up unchanged so that the caller can call again with the same resume state
 * and text. Pairs hold inclusive ends throughout, so a length is end - start + 1.
 */
#include "core/script/regexp/regexp_object.h"

#include "core/base/status/raise.h"

int32_t ParseRegExpFlags(std::u16string_view flags) {
  uint32_t word = 0;
  for (char16_t c : flags) {
    uint32_t bit = 0;
    switch (c) {
      case 'i': bit = REGEXP_FLAG_IGNORE_CASE; break;
      case 'm': bit = REGEXP_FLAG_MULTILINE; break;
      case 'g': bit = REGEXP_FLAG_GLOBAL; break;
      case 'x': bit = REGEXP_FLAG_EXTENDED; break;
      case 'y': bit = REGEXP_FLAG_NO_SEARCH; break;
      default: return -1;
    }
    // A repeated letter is an error, so "gg" gives -1, while an empty string gives 0.
    if ((word & bit) != 0) return -1;
    word |= bit;
  }
  return static_cast<int32_t>(word);
}

bool SplitRegExpLiteral(std::u16string_view literal, std::u16string_view* pattern, std::u16string_view* flags) {
  // Searching from the end lets the pattern hold slashes: /a\/b/gi splits into a\/b and gi. The
  // flags are not checked here, and both results are views into the literal.
  size_t last = literal.rfind(u'/');
  if (literal.empty() || literal[0] != u'/' || last == 0 || last == std::u16string_view::npos) return false;
  *pattern = literal.substr(1, last - 1);
  *flags = literal.substr(last + 1);
  return true;
}

std::u16string RegExpCompiledPattern(std::u16string_view source) {
  std::u16string out;
  out.reserve(source.size());
  for (char16_t c : source) {
    if (c == 0) {
      // One zero unit becomes six, so offsets after it in the compiled pattern are five higher
      // than in the source.
      out += u"\\u0000";
    } else {
      out += c;
    }
  }
  return out;
}

// Global and no-search are left out because RegExpExec applies them at match time.
RegExpCompileFlags RegExpCompileFlagsOf(uint32_t flag_word) {
  return {(flag_word & REGEXP_FLAG_IGNORE_CASE) != 0 ? 1 : 0, (flag_word & REGEXP_FLAG_MULTILINE) != 0 ? 1 : 0,
          (flag_word & REGEXP_FLAG_EXTENDED) != 0 ? 1 : 0};
}

RegExpObjectState::~RegExpObjectState() {
  if (program_ != nullptr) program_->Release();
}

// Returns 1 on success and 0 for bad flags or a pattern the compiler rejects; other failures are
// raised.
int32_t RegExpObjectState::Compile(std::u16string_view pattern, const std::u16string_view* flags) {
  int32_t word = flags != nullptr ? ParseRegExpFlags(*flags) : 0;
  if (word < 0) return 0;
  RegExpProgram* program = nullptr;
  std::u16string source;
  Status status = RecoveryFrame::Run([&] {
    program = RegExpProgram::Create();
    source.assign(pattern);
    return program->Compile(RegExpCompiledPattern(pattern), RegExpCompileFlagsOf(static_cast<uint32_t>(word)));
  });
  if (status != STATUS_OK) {
    if (program != nullptr) program->Release();
    if (status == STATUS_ERROR) return 0;
    RaiseFailure(status);
  }
  // The old program is given up only once the new one has compiled, so a failed recompile leaves
  // program, flags and source as they were.
  if (program_ != nullptr) program_->Release();
  program_ = program;
  flags_ = static_cast<uint32_t>(word);
  source_ = std::move(source);
  return 1;
}

void RegExpObjectState::CopyFrom(const RegExpObjectState& other, const std::u16string_view* flags) {
  source_ = other.source_;
  // Taking the new reference before releasing the old one keeps the program alive when both
  // objects already share it.
  other.program_->AddReference();
  if (program_ != nullptr) program_->Release();
  program_ = other.program_;
  flags_ = other.flags_;
  // Only the presence of g counts here: passing "i" clears global and does not add ignore-case,
  // since the shared program is not recompiled.
  if (flags != nullptr) {
    bool global = flags->find(u'g') != std::u16string_view::npos;
    flags_ = global ? (flags_ | REGEXP_FLAG_GLOBAL) : (flags_ & ~static_cast<uint32_t>(REGEXP_FLAG_GLOBAL));
  }
}

int32_t RegExpExec(const RegExpObjectState& regexp, RegExpLastIndex& last_index, std::u16string_view text,
                   std::vector<int32_t>* pairs, RegExpResumeState* resume) {
  const uint32_t flags = regexp.Flags();
  const bool moves = (flags & (REGEXP_FLAG_GLOBAL | REGEXP_FLAG_NO_SEARCH)) != 0;
  int32_t start = 0;
  // A resumed match does not read the last index again.
  if (resume == nullptr || !resume->Suspended()) {
    int32_t read = last_index.Read();
    start = moves ? read : 0;
    // A start equal to the text size is allowed, so an empty match at the very end can still
    // succeed.
    if (start < 0 || static_cast<size_t>(start) > text.size()) {
      last_index.Write(0);
      return 0;
    }
  }
  int32_t count = regexp.Program()->Match(text, start, pairs, resume, REGEXP_EXEC_BUDGET,
                                          (flags & REGEXP_FLAG_NO_SEARCH) == 0);
  if (count < 0) return count;
  if (count == 0) {
    last_index.Write(0);
  } else if (moves) {
    // The end is inclusive, so the next start is one past it; an empty match at 3 has the pair 3,
    // 2 and writes 3.
    last_index.Write((*pairs)[1] + 1);
  }
  return count;
}

void RegExpCollectPairs(std::u16string_view text, const int32_t* pairs, int32_t count, int32_t wanted,
                        RegExpCollected* collected) {
  const int32_t kept = wanted < count ? wanted : count;
  collected->strings.clear();
  collected->starts.clear();
  collected->strings.reserve(static_cast<size_t>(kept));
  collected->starts.reserve(static_cast<size_t>(kept));
  for (int32_t i = 0; i < kept; ++i) {
    // A negative start marks a group that took no part, kept as nullopt to stay distinct from an
    // empty match. The strings are views, so the text must outlive them.
    const int32_t start = pairs[2 * i];
    collected->strings.push_back(start < 0 ? std::nullopt
                                           : std::optional<std::u16string_view>(text.substr(
                                                 static_cast<size_t>(start), static_cast<size_t>(pairs[2 * i + 1] - start + 1))));
    collected->starts.push_back(start);
  }
  collected->match_start = pairs[0];
}

int32_t RegExpExecCollect(const RegExpObjectState& regexp, RegExpLastIndex& last_index, std::u16string_view text,
                          int32_t wanted, RegExpResumeState* resume, RegExpCollected* collected,
                          RegExpStatics* statics) {
  // Built only when the caller passes no state; the loop below then runs the match to its end, as
  // this state dies on return.
  std::optional<RegExpResumeState> local;
  RegExpResumeState& state = resume != nullptr ? *resume : local.emplace();
  std::vector<int32_t>& pairs = state.pairs;
  int32_t count = RegExpExec(regexp, last_index, text, &pairs, &state);
  // Without a context to keep it in, a match cannot pause.
  while (count < 0 && resume == nullptr) count = RegExpExec(regexp, last_index, text, &pairs, &state);
  if (count <= 0) return count;
  RegExpCollectPairs(text, pairs.data(), count, wanted, collected);
  if (statics != nullptr) {
    auto substring = [&](int32_t pair) -> std::u16string_view {
      int32_t start = pairs[static_cast<size_t>(pair) * 2], end = pairs[static_cast<size_t>(pair) * 2 + 1];
      if (start < 0) return {};
      return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start + 1));
    };
    // Read from the pairs rather than from collected, which wanted may have cut short. Groups past
    // count are set to empty so that none linger from an earlier match.
    for (int32_t group = 1; group <= 9; ++group)
      statics->groups[group - 1] = group < count ? substring(group) : std::u16string_view();
    statics->left_context.assign(text.substr(0, static_cast<size_t>(pairs[0])));
    statics->right_context.assign(text.substr(static_cast<size_t>(pairs[1] + 1)));
  }
  return count;
}

std::vector<RegExpNamedResult> RegExpNamedResults(const RegExpProgram& program, const RegExpCollected& collected) {
  std::vector<RegExpNamedResult> results;
  for (int32_t i = 0; i < program.NamedGroupCount(); ++i) {
    const RegExpGroupName* name = program.NamedGroupAt(i);
    // Element 0 is the whole match, so group 0 is found at element 1. A group beyond the collected
    // strings still gets an entry, without a value.
    size_t element = static_cast<size_t>(name->group) + 1;
    results.push_back({name->Name(), element < collected.strings.size() ? collected.strings[element] : std::nullopt});
  }
  return results;
}
