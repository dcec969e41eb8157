/*
 * Keeps one counted reference to a compiled program and turns raises and result codes from the
 * regexp engine into Status values.
 */
#include "core/script/regexp/simple_regexp.h"

#include <vector>

#include "core/base/status/raise.h"
#include "core/script/regexp/regexp_program.h"

Status SimpleRegExp::Compile(std::u16string_view pattern, SimpleRegExpOptions options) {
  RegExpProgram* program = nullptr;
  int32_t outcome = 0;
  Status status = RecoveryFrame::Run([&] {
    program = RegExpProgram::Create();
    RegExpCompileFlags flags{options.ignore_case != 0 ? 1 : 0, options.multiline != 0 ? 1 : 0, options.extended};
    outcome = program->Compile(pattern, flags);
  });
  if (status == STATUS_OK && outcome != 0) status = STATUS_ERROR;
  if (status != STATUS_OK) {
    // `program` is declared outside the frame, so one created before a raise or a bad pattern can
    // still be released here.
    if (program != nullptr) program->Release();
    return status;
  }
  Release();
  program_ = program;
  return STATUS_OK;
}

Status SimpleRegExp::Match(std::u16string_view text, SimpleRegExpResult* result) const {
  if (program_ == nullptr) return STATUS_MISSING;
  std::vector<int32_t> pairs;
  int32_t count = 0;
  // Without a resume state and with budget 0 the match runs to its end, so `count` is never -1.
  Status status = RecoveryFrame::Run([&] { count = program_->Match(text, 0, &pairs, nullptr, 0, true); });
  if (status != STATUS_OK) return status;
  if (count > 0) {
    result->start = pairs[0];
    // The pair's end is inclusive: 2 and 4 give length 3.
    result->length = pairs[1] - pairs[0] + 1;
  } else {
    result->start = -1;
    result->length = -1;
  }
  return STATUS_OK;
}

void SimpleRegExp::Release() noexcept {
  if (program_ != nullptr) program_->Release();
  program_ = nullptr;
}
