/*
 * Decides from a script element's attributes whether its text runs as ECMAScript, as VBScript or
 * not at all, and wraps VBScript text in a call that ordinary script can run. A non-empty type
 * alone decides; the language counts only without one, and with neither the answer is ECMAScript.
 * Both paths compare names without regard to ASCII case and send version numbers through
 * ParseScriptVersion and AcceptedVersion. Wrapping is separate from detection: it escapes the
 * source segments into one string literal and reports failed appends as a status.
 */
#include "core/script/host/script_type.h"

#include <cstdint>
#include <initializer_list>

#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/script/compiler/script_lexer.h"
#include "core/script/host/script_engine_service.h"

namespace {

// Only a to z change, independent of locale, so a non-ASCII letter can never match a literal.
char16_t FoldAscii(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

// The literal is upper-case ASCII.
bool HasPrefix(std::u16string_view text, std::string_view literal) {
  if (text.size() < literal.size()) return false;
  for (size_t i = 0; i < literal.size(); ++i) {
    if (FoldAscii(text[i]) != char16_t(literal[i])) return false;
  }
  return true;
}

bool IsExactly(std::u16string_view text, std::string_view literal) {
  return text.size() == literal.size() && HasPrefix(text, literal);
}

// Moves past the first of the names that begins the rest; false for none.
bool SkipName(std::u16string_view text, size_t* pos, std::initializer_list<std::string_view> names) {
  // The first match in list order wins, and the position moves only on a match. It must not lie
  // beyond the text's end, which holds as long as it advances only over matched text.
  for (std::string_view name : names) {
    if (HasPrefix(text.substr(*pos), name)) {
      *pos += name.size();
      return true;
    }
  }
  return false;
}

// Accepts 1.0 to 1.5. A version given as plain "1" arrives with minor 0 and passes.
bool AcceptedVersion(int major, int minor) { return major == 1 && minor <= 5; }

// Walks the type with one position and demands that everything is consumed.
// "text/javascript;version=1.5" moves it to 5, 15, 16, 24 and then 27, the length, so the answer
// stands. "text/javascript1.5" stops at 15 with text left and is ignored.
int DetectFromType(std::u16string_view type, bool* internal_type) {
  size_t pos = 0;
  int answer = SCRIPT_TYPE_IGNORED;
  if (HasPrefix(type, "TEXT/")) {
    pos = 5;
    SkipName(type, &pos, {"X-"});
    if (SkipName(type, &pos, {"JSCRIPT", "JAVASCRIPT", "ECMASCRIPT"})) {
      answer = SCRIPT_TYPE_ECMASCRIPT;
    } else if (SkipName(type, &pos, {"VBSCRIPT"})) {
      answer = SCRIPT_TYPE_VBSCRIPT;
    }
  } else if (HasPrefix(type, "APPLICATION/")) {
    pos = 12;
    if (SkipName(type, &pos, {"VND.NIMBO.JSOBJ"})) {
      answer = SCRIPT_TYPE_ECMASCRIPT;
      *internal_type = true;
    } else {
      SkipName(type, &pos, {"X-"});
      if (SkipName(type, &pos, {"JAVASCRIPT", "ECMASCRIPT"})) answer = SCRIPT_TYPE_ECMASCRIPT;
    }
  }
  // Each parameter must be a version directly after its semicolon; any other parameter, or a space
  // before it, leaves the end null and the type ignored.
  while (answer != SCRIPT_TYPE_IGNORED && pos < type.size() && type[pos] == u';') {
    ++pos;
    int major = 0;
    int minor = 0;
    const uni_char* end = nullptr;
    if (HasPrefix(type.substr(pos), "VERSION=")) {
      pos += 8;
      end = ParseScriptVersion(type.substr(pos), &major, &minor);
    }
    if (end == nullptr) return SCRIPT_TYPE_IGNORED;
    // The range applies only to ordinary ECMAScript types. VBScript and the internal type may
    // carry any version, but it must still be well formed.
    if (answer != SCRIPT_TYPE_VBSCRIPT && !*internal_type && !AcceptedVersion(major, minor)) {
      return SCRIPT_TYPE_IGNORED;
    }
    // The substring shares the type's storage, so the returned pointer converts back to a position
    // in the whole text.
    pos = static_cast<size_t>(end - type.data());
  }
  return pos < type.size() ? SCRIPT_TYPE_IGNORED : answer;
}

int DetectFromLanguage(std::u16string_view language) {
  if (HasPrefix(language, "LIVESCRIPT") || IsExactly(language, "JSCRIPT") || IsExactly(language, "JAVASCRIPT") ||
      IsExactly(language, "ECMASCRIPT")) {
    return SCRIPT_TYPE_ECMASCRIPT;
  }
  if (!HasPrefix(language, "JAVASCRIPT")) {
    return IsExactly(language, "VBSCRIPT") ? SCRIPT_TYPE_VBSCRIPT : SCRIPT_TYPE_IGNORED;
  }
  // The search starts behind the ten letters of the name. "JavaScript1.2" parses "1.2" and is
  // accepted, "JavaScript1.6" is not; without a "1" no version is checked.
  const size_t one = language.find(u'1', 10);
  if (one == std::u16string_view::npos) return SCRIPT_TYPE_ECMASCRIPT;
  int major = 0;
  int minor = 0;
  const std::u16string_view rest = language.substr(one);
  const uni_char* end = ParseScriptVersion(rest, &major, &minor);
  // The parser also stops at a semicolon, which a language may not contain, so the end must be the
  // end of the text. A null result fails this test too.
  const bool complete = end == rest.data() + rest.size();
  return complete && AcceptedVersion(major, minor) ? SCRIPT_TYPE_ECMASCRIPT : SCRIPT_TYPE_IGNORED;
}

// Digits from pos; false when there is none.
bool ReadNumber(std::u16string_view text, size_t* pos, int* out) {
  const size_t start = *pos;
  int64_t value = 0;
  while (*pos < text.size() && text[*pos] >= u'0' && text[*pos] <= u'9') {
    value = value * 10 + (text[*pos] - u'0');
    // Clamped after each digit, so the product stays well inside 64 bits however many digits
    // follow.
    if (value > INT32_MAX) value = INT32_MAX;
    ++*pos;
  }
  *out = static_cast<int>(value);
  return *pos > start;
}

// Copies unescaped stretches in one piece: run marks where the pending stretch begins. For a"b the
// quote at 1 flushes a, appends the escape and sets run to 2, and the last line appends b.
void AppendEscaped(TextBuffer* buffer, const uni_char* text, uint32_t count) {
  static const char HEX[] = "0123456789abcdef";
  uint32_t run = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uni_char c = text[i];
    const char* escape = nullptr;
    // Declared outside the switch because the escape pointer may still refer to it after the
    // switch. Seven places hold the backslash, the u, four digits and the terminator.
    char unit_escape[7];
    switch (c) {
      case u'"': escape = "\\\""; break;
      case u'\\': escape = "\\\\"; break;
      case u'\n': escape = "\\n"; break;
      case u'\r': escape = "\\r"; break;
      // A terminator would end the buffer's text, and the two separators
      // would end the string literal.
      case 0:
      case 0x2028:
      case 0x2029:
        unit_escape[0] = '\\';
        unit_escape[1] = 'u';
        for (int k = 0; k < 4; ++k) unit_escape[2 + k] = HEX[(c >> (12 - 4 * k)) & 0xF];
        unit_escape[6] = 0;
        escape = unit_escape;
        break;
      default: continue;
    }
    if (i > run) buffer->AppendOrRaise(text + run, static_cast<int>(i - run));
    buffer->AppendNarrowOrRaise(escape);
    run = i + 1;
  }
  if (count > run) buffer->AppendOrRaise(text + run, static_cast<int>(count - run));
}

}  // namespace

int DetectScriptType(std::u16string_view type, std::u16string_view language, bool* internal_type) {
  bool internal = false;
  int answer = SCRIPT_TYPE_ECMASCRIPT;
  if (!type.empty()) {
    answer = DetectFromType(type, &internal);
  } else if (!language.empty()) {
    answer = DetectFromLanguage(language);
  }
  if (answer == SCRIPT_TYPE_ECMASCRIPT && internal_type != nullptr) *internal_type = internal;
  return answer;
}

const uni_char* ParseScriptVersion(std::u16string_view text, int* major, int* minor) {
  size_t pos = 0;
  int value = 0;
  if (!ReadNumber(text, &pos, &value)) return nullptr;
  *major = value;
  // A dot promises a minor number, so "1." is refused. The major may already have been written
  // when null is returned.
  if (pos < text.size() && text[pos] == u'.') {
    ++pos;
    if (minor == nullptr || !ReadNumber(text, &pos, &value)) return nullptr;
    *minor = value;
  } else if (minor != nullptr) {
    *minor = 0;
  }
  // The returned pointer stands on the semicolon itself, which lets DetectFromType go on to the
  // next parameter.
  if (pos < text.size() && text[pos] != u';') return nullptr;
  return text.data() + pos;
}

Status ScriptEngineService::WrapVbScript(const ScriptSourceSegment* segments, int count, TextBuffer* buffer) {
  buffer->Clear();
  buffer->SetDoublingGrowth(true);
  return RecoveryFrame::Run([&] {
    buffer->AppendNarrowOrRaise("__Nimbo_Internal_NHVBS(\"NHVBS::BEGIN\\n");
    // Escaping looks at single units and keeps nothing between calls, so the places where the
    // source is split do not change the result.
    for (int i = 0; i < count; ++i) AppendEscaped(buffer, segments[i].characters, segments[i].count);
    buffer->AppendNarrowOrRaise("\\nNHVBS::END\");");
  });
}
