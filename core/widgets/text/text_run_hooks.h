// The hooks text runs are built through. Cutting text into runs and font
// fallback belong to the layout area, and embedding levels to the
// bidirectional resolver; each installs itself here at start-up. Until
// then a splitter of one font and a resolver of strong classes stand in.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

struct TextRun;

// GetBidiClass, with the Latin range looked up once for all.
int RunBidiClass(uni_char c);

inline constexpr int32_t WHITE_SPACE_NOWRAP = 9;
inline constexpr int32_t WHITE_SPACE_PRE_WRAP = 158;

class TextRunSplitter {
 public:
  virtual ~TextRunSplitter() = default;
  // Fills run->length (1 to max_length) and its flag bits for the run that
  // begins at text[offset]; the font bits are already set to the current
  // font and may be changed by fallback.
  virtual void SplitNextTextRun(const uni_char* text, int32_t length, int32_t offset, int32_t max_length,
                                int32_t white_space_mode, bool previous_trailing_space, int32_t fallback_hint,
                                TextRun* run) = 0;
  // The font that draws text (count characters) best in font_number.
  virtual int32_t FindFontForText(const uni_char* text, int32_t count, int32_t font_number,
                                  int32_t fallback_hint) = 0;
};

// One input run: the class of its first character and its length.
struct RunLevelInput {
  int32_t bidi_class = 0;
  int32_t length = 0;
  int32_t start = 0;
};

class RunLevelSource {
 public:
  virtual ~RunLevelSource() = default;
  // levels[i] receives the embedding level of runs[i]; -2 when out of memory.
  [[nodiscard]] virtual Status ResolveRunLevels(const RunLevelInput* runs, int32_t count, bool right_to_left,
                                                bool override_direction, uint8_t* levels) = 0;
};

class TextRunHooks {
 public:
  // Null puts the stand-in back.
  static void InstallSplitter(TextRunSplitter* splitter);
  static void InstallLevelSource(RunLevelSource* source);
  static TextRunSplitter* Splitter();
  static RunLevelSource* LevelSource();
};

// Cuts at class changes (marks stay with their base), embedding controls,
// separators, tabs, line breaks, soft hyphens and the CJK boundary; white
// space forms runs of its own that hang at a line end and mark the next
// run as a break opportunity. One font: fallback keeps the font asked.
class OneFontRunSplitter : public TextRunSplitter {
 public:
  void SplitNextTextRun(const uni_char* text, int32_t length, int32_t offset, int32_t max_length,
                        int32_t white_space_mode, bool previous_trailing_space, int32_t fallback_hint,
                        TextRun* run) override;
  int32_t FindFontForText(const uni_char*, int32_t, int32_t font_number, int32_t) override { return font_number; }
};

// Levels from strong classes alone: right-to-left letters rise to the next
// odd level, left-to-right letters and numbers in a right-to-left paragraph
// to the next even one, and neutrals between two runs of one level take
// it, else the paragraph's.
class StrongClassLevelSource : public RunLevelSource {
 public:
  Status ResolveRunLevels(const RunLevelInput* runs, int32_t count, bool right_to_left, bool override_direction,
                          uint8_t* levels) override;
};
