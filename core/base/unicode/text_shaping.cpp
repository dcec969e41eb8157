#include "core/base/unicode/text_shaping.h"

#include "core/base/module/utilities_module.h"
#include "core/base/unicode/arabic_forms.h"
#include "core/base/unicode/unicode_tables.h"

namespace {

constexpr uni_char LAM = 0x0644;
constexpr uni_char ZWNJ = 0x200C;
constexpr uni_char ZWJ = 0x200D;
constexpr uni_char DEVANAGARI_NUKTA = 0x093C;
constexpr uni_char DEVANAGARI_VIRAMA = 0x094D;
constexpr size_t NO_CLUSTER = static_cast<size_t>(-1);

bool JoinsToNext(int type) { return type == JOINING_D || type == JOINING_L || type == JOINING_C; }
bool JoinsToPrevious(int type) {
  return type == JOINING_D || type == JOINING_R || type == JOINING_C;
}

bool IsDevanagariConsonant(uni_char c) {
  return (c >= 0x0915 && c <= 0x0939) || (c >= 0x0958 && c <= 0x095F) ||
         (c >= 0x0978 && c <= 0x097F);
}

// Written after the consonants they follow in speech, drawn before them.
bool IsDevanagariPreBaseVowel(uni_char c) { return c == 0x093F || c == 0x094E; }

// Index of the first non-transparent unit after 0, or remaining.
size_t NextJoiningIndex(const uni_char* text, size_t remaining) {
  size_t j = 1;
  while (j < remaining && ArabicJoiningType(text[j]) == JOINING_T) ++j;
  return j;
}

// Reads the run once, keeping what the next letter needs to know about the
// letters before it.
class RunShaper {
 public:
  RunShaper(TextShapingBuffer& out, const uni_char* text, size_t length)
      : out_(out), text_(text), length_(length) {}

  Status Run() {
    for (size_t i = 0; i < length_;) {
      size_t next = i + 1;
      RETURN_IF_ERROR(ShapeAt(i, &next));
      i = next;
    }
    return STATUS_OK;
  }

 private:
  Status ShapeAt(size_t i, size_t* next) {
    uni_char c = text_[i];
    bool moved = false;
    Status status = TrackDevanagari(c, &moved);
    if (status.IsError() || moved) return status;

    size_t consumed = 1;
    const uni_char shaped = ShapeArabicText(context_, text_ + i, length_ - i, &consumed);
    if (consumed == 1) return out_.Append(shaped);
    // The marks between lam and alef follow the ligature.
    status = out_.Append(shaped);
    for (size_t j = i + 1; j + 1 < i + consumed && status.IsOk(); ++j)
      status = out_.Append(text_[j]);
    *next = i + consumed;
    return status;
  }

  // Sets *moved when it has written c itself, before its cluster.
  Status TrackDevanagari(uni_char c, bool* moved) {
    if (IsDevanagariConsonant(c)) {
      if (!after_virama_ || cluster_start_ == NO_CLUSTER) cluster_start_ = out_.Length();
      after_virama_ = false;
      return STATUS_OK;
    }
    if (cluster_start_ == NO_CLUSTER) return STATUS_OK;
    if (c == DEVANAGARI_NUKTA) return STATUS_OK;
    if (c == DEVANAGARI_VIRAMA) {
      after_virama_ = true;
      return STATUS_OK;
    }
    if ((c == ZWJ || c == ZWNJ) && after_virama_) return STATUS_OK;
    size_t start = cluster_start_;
    cluster_start_ = NO_CLUSTER;
    after_virama_ = false;
    if (!IsDevanagariPreBaseVowel(c)) return STATUS_OK;
    *moved = true;
    return out_.Insert(start, c);
  }

  TextShapingBuffer& out_;
  const uni_char* text_;
  size_t length_;
  ArabicShapingContext context_;
  size_t cluster_start_ = NO_CLUSTER;
  bool after_virama_ = false;
};

}  // namespace

uni_char ShapeArabicText(ArabicShapingContext& context, const uni_char* text, size_t remaining,
                         size_t* consumed) noexcept {
  *consumed = 1;
  const uni_char c = text[0];
  const int type = ArabicJoiningType(c);
  if (type == JOINING_T) return c;
  if (type == JOINING_U) {
    context.previous_joins = false;
    return c;
  }
  const size_t after = NextJoiningIndex(text, remaining);
  const int after_type = after < remaining ? ArabicJoiningType(text[after]) : JOINING_U;
  const bool joined_before = context.previous_joins && JoinsToPrevious(type);
  if (c == LAM && after < remaining) {
    const uni_char ligature =
        LamAlefLigature(text[after], joined_before ? ARABIC_FINAL : ARABIC_ISOLATED);
    if (ligature != 0) {
      context.previous_joins = false;  // alef never joins the letter after it
      *consumed = after + 1;
      return ligature;
    }
  }
  const bool joined_after = JoinsToNext(type) && JoinsToPrevious(after_type);
  context.previous_joins = JoinsToNext(type);
  const int position = joined_before ? (joined_after ? ARABIC_MEDIAL : ARABIC_FINAL)
                                     : (joined_after ? ARABIC_INITIAL : ARABIC_ISOLATED);
  return ArabicPresentationForm(c, position);
}

bool NeedsTextShaping(const uni_char* text, size_t length) {
  if (!text) return false;
  for (size_t i = 0; i < length; ++i) {
    if (unicode_tables::InAnyRange(unicode_tables::SHAPING_RANGES, text[i])) return true;
  }
  return false;
}

Status ShapeTextRun(TextShapingBuffer& buffer, const uni_char* text, size_t length,
                    const uni_char** shaped, size_t* shaped_length) {
  if (!shaped || !shaped_length) return STATUS_ERROR;
  *shaped = nullptr;
  *shaped_length = 0;
  buffer.Clear();
  if (!text && length > 0) return STATUS_ERROR;

  // At least one unit, so even an empty result points at storage.
  Status status = buffer.Reserve(length > 0 ? length : 1);
  if (status.IsOk()) status = RunShaper(buffer, text, length).Run();
  if (status.IsError()) {
    buffer.Clear();
    return status;
  }
  *shaped = buffer.Data();
  *shaped_length = buffer.Length();
  return STATUS_OK;
}

Status ShapeTextRun(const uni_char* text, size_t length, const uni_char** shaped,
                    size_t* shaped_length) {
  if (UtilitiesModule* module = UtilitiesModule::Active()) {
    return ShapeTextRun(module->ShapingBuffer(), text, length, shaped, shaped_length);
  }
  if (shaped) *shaped = nullptr;
  if (shaped_length) *shaped_length = 0;
  return STATUS_ERROR;
}
