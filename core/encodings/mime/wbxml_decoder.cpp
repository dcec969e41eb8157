/*
 * Turns WBXML, a tokenised binary form of XML, into UTF-16 markup piece by piece.
 * WBXML_Decoder::Read gathers input in its own buffer and passes it to WbxmlParser, which handles
 * one token at a time and commits after each step it can resume from. A token cut off by the end
 * of the input is withdrawn and read again once more bytes have come, while output that does not
 * fit is kept by the parser and delivered first in the next call. Read then drops the consumed
 * input, tells the source about WML, and reports whether more is waiting.
 */
#include "core/encodings/mime/wbxml_decoder.h"

#include <algorithm>
#include <cstring>

#include "core/base/strings/cstring8.h"
#include "core/base/strings/text_converter.h"
#include "core/encodings/mime/wbxml_tables.h"

// Passes every stop (need-more, output-full) as well as every failure up.
#define WBXML_STOP_UNLESS_OK(expr)                           \
  do {                                                       \
    if (const Status stop_ = (expr); !stop_.IsOk()) return stop_; \
  } while (0)

namespace {

// The URL layer's content code of WML.
constexpr int WML_CONTENT_CODE = 4;
// Names utf-16 whatever charset the document has, because the text is written as 16-bit units.
constexpr std::string_view XML_DECLARATION = "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<!DOCTYPE ";
constexpr std::string_view WML13_DOCTYPE =
    "wml PUBLIC \"-//WAPFORUM//DTD WML 1.3//EN\" \"http://www.wapforum.org/DTD/wml13.dtd\"";
// Used when a document gives charset 0 or one no decoder can be made for.
constexpr int MIB_UTF8 = 106;

// Decides whether the WML name tables apply. For any other number tags and attributes get generic
// names such as "tag5". The value 10 is the 0A in the second byte of a header.
bool IsWmlPublicId(uint32_t id) noexcept { return id == 2 || id == 4 || id == 9 || id == 10; }

// Takes exact matches only; another case or a trailing character makes the document one without
// tables.
bool IsWmlPublicText(const uint8_t* text, size_t length) noexcept {
  static constexpr std::string_view IDS[] = {"-//WAPFORUM//DTD WML 1.0//EN", "-//WAPFORUM//DTD WML 1.1//EN",
                                             "-//WAPFORUM//DTD WML 1.2//EN", "-//WAPFORUM//DTD WML 1.3//EN"};
  const std::string_view found(reinterpret_cast<const char*>(text), length);
  return std::find(std::begin(IDS), std::end(IDS), found) != std::end(IDS);
}

// One open element. Each node owns the one below it, so the top node holds the whole stack. The
// name is kept as it was written, already escaped, and can be copied into the end tag.
struct ElementNode {
  Own<ElementNode> below;
  Own<uni_char[]> name;
  size_t length = 0;
};

// Masks to the low four bits, so a caller can pass a whole byte for its lower digit.
char HexDigit(unsigned value) noexcept { return "0123456789ABCDEF"[value & 15]; }

// A byte in upper-case hexadecimal without leading zeros.
std::string_view FormatHex(char (&buffer)[2], unsigned value) noexcept {
  buffer[0] = HexDigit(value >> 4);
  buffer[1] = HexDigit(value);
  // The view points into the caller's buffer and lives no longer than that. 0x1C gives "1C" and
  // 0x04 gives "4", hence names like "tag4".
  return value < 16 ? std::string_view(buffer + 1, 1) : std::string_view(buffer, 2);
}

}  // namespace

// Keeps the document's state between calls, while the input and output pointers are set anew by
// each Parse. A token takes effect at Commit; a stop before that is undone by Withdraw, so the
// caller can offer the same bytes again with more behind them.
class WbxmlParser {
 public:
  // Runs over [*position, end); out has room for `room` characters.
  Status Parse(uni_char* out, size_t room, size_t* written, const uint8_t** position, const uint8_t* end, bool more);
  // Between calls this means that committed text is waiting and the caller must come back even
  // without new input.
  bool HasHeldOutput() const noexcept { return held_count_ > held_delivered_; }
  bool IsWml() const noexcept { return wml_; }
  // A tag's opening is cut after its last complete token.
  bool InsideTag() const noexcept { return tag_open_; }

 private:
  // All that Withdraw needs to return to the last complete step. State added to the parser that
  // changes in the middle of a token belongs here too, or a repeated token would change it twice.
  struct CommitPoint {
    const uint8_t* position = nullptr;
    size_t written = 0;
    size_t held = 0;
    size_t depth = 0;
    bool tag_open = false;
    bool in_attributes = false;
    bool value_open = false;
  };

  // The same cut is a pause while more input can come and a failure once the input has ended.
  Status Cut() const noexcept { return more_ ? STATUS_WBXML_NEED_MORE : STATUS_WBXML_TRUNCATED; }
  Status ReadByte(uint8_t* value) noexcept;
  Status ReadInteger(uint32_t* value) noexcept;
  Status ReadInline(const uint8_t** start, size_t* length) noexcept;
  // The string of the table at index: up to the next 0 byte or its end.
  bool TableString(uint32_t index, const uint8_t** start, size_t* length) const noexcept;

  Status Write(const uni_char* text, size_t length);
  Status WriteAscii(std::string_view text);
  Status WriteNumber(const char* prefix, uint32_t value, const char* suffix);
  // Decoded with the document's charset and escaped for markup.
  Status WriteText(const uint8_t* bytes, size_t length, bool double_dollars);
  Status WriteTableText(uint32_t index);
  Status GrowScratch(size_t capacity);
  Status Decode(const uint8_t* bytes, size_t length, size_t* units);
  Status Escape(const uni_char* text, size_t length, bool double_dollars);
  Status Commit() noexcept;
  void Withdraw() noexcept;

  Status ParseHeader();
  Status ParseBody();
  Status ParseTag(uint8_t token);
  Status ParseAttributes();
  Status FinishTag();
  Status Extension(uint8_t token);
  Status SkipOpaque();

  void Push(Own<ElementNode> node) noexcept;

  bool header_parsed_ = false;
  bool more_ = false;
  uint8_t code_page_ = 0;
  uint8_t version_ = 0;
  bool wml_ = false;
  // A copy, because the caller's input buffer is shifted after each call while tokens refer to the
  // table throughout the document.
  Own<uint8_t[]> string_table_;
  size_t string_table_length_ = 0;
  const uint8_t* cursor_ = nullptr;
  const uint8_t* end_ = nullptr;
  CommitPoint commit_;
  Own<uni_char[]> scratch_;
  size_t scratch_capacity_ = 0;
  uni_char* out_ = nullptr;
  size_t room_ = 0;
  size_t written_ = 0;
  // Output with no room in out_. Units from held_delivered_ up to held_count_ are still to be
  // delivered.
  Own<uni_char[]> held_;
  size_t held_count_ = 0;
  size_t held_capacity_ = 0;
  size_t held_delivered_ = 0;
  Own<ElementNode> stack_;
  size_t depth_ = 0;
  // The tag whose opening is not closed yet, whether its attribute list is
  // being read, and whether a value is open.
  bool tag_open_ = false;
  bool in_attributes_ = false;
  // The token of the open tag, kept so that FinishTag can choose the right ending in a later call.
  uint8_t attribute_tag_ = 0;
  bool value_open_ = false;
  // Set by ParseHeader before any text is decoded, and reset for each string.
  Own<CharsetDecoder> decoder_;
};

Status WbxmlParser::ReadByte(uint8_t* value) noexcept {
  if (cursor_ == end_) return Cut();
  *value = *cursor_++;
  return STATUS_OK;
}

Status WbxmlParser::ReadInteger(uint32_t* value) noexcept {
  // Seven bits per byte, highest first, with the top bit meaning that another byte follows: 81 00
  // gives 128. The result is at most 32 bits before each shift, so 64 bits cannot overflow.
  uint64_t result = 0;
  for (;;) {
    uint8_t byte;
    WBXML_STOP_UNLESS_OK(ReadByte(&byte));
    result = (result << 7) | (byte & 0x7F);
    // A value over 32 bits is no size or index a document can mean.
    if (result > UINT32_MAX) return STATUS_ERROR;
    if (!(byte & 0x80)) break;
  }
  *value = static_cast<uint32_t>(result);
  return STATUS_OK;
}

// Gives a view into the input without its closing zero and moves past that zero. The view is good
// for the current Parse call only.
Status WbxmlParser::ReadInline(const uint8_t** start, size_t* length) noexcept {
  const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(cursor_, 0, end_ - cursor_));
  if (!zero) return Cut();
  *start = cursor_;
  *length = zero - cursor_;
  cursor_ = zero + 1;
  return STATUS_OK;
}

// The index may point into the middle of a string. An index beyond the table gives false, and the
// callers go on with an empty text or a generic name instead of failing.
bool WbxmlParser::TableString(uint32_t index, const uint8_t** start, size_t* length) const noexcept {
  if (index >= string_table_length_) return false;
  *start = string_table_.get() + index;
  const void* zero = std::memchr(*start, 0, string_table_length_ - index);
  *length = zero ? static_cast<const uint8_t*>(zero) - *start : string_table_length_ - index;
  return true;
}

Status WbxmlParser::Write(const uni_char* text, size_t length) {
  // Text goes straight to the output only while nothing is held. Otherwise it would overtake the
  // units waiting in held_.
  const size_t direct = held_count_ == held_delivered_ ? std::min(length, room_ - written_) : 0;
  if (direct) std::memcpy(out_ + written_, text, direct * sizeof(uni_char));
  written_ += direct;
  text += direct;
  length -= direct;
  if (length == 0) return STATUS_OK;
  const size_t needed = held_count_ + length;
  if (needed > held_capacity_) {
    // Limits what one token can pile up behind a small output room; the caller sees it as running
    // out of memory.
    if (needed > WBXML_HELD_OUTPUT_LIMIT) return STATUS_NO_MEMORY;
    // A fifth more than needed, so that many small writes do not each allocate: 1000 units get
    // room for 1201.
    const size_t capacity = std::max<size_t>(256, 1 + static_cast<size_t>(needed * 1.2));
    Own<uni_char[]> grown = MakeOwnArray<uni_char>(capacity);
    if (!grown) return STATUS_NO_MEMORY;
    if (held_count_ > held_delivered_)
      std::memcpy(grown.get(), held_.get() + held_delivered_, (held_count_ - held_delivered_) * sizeof(uni_char));
    held_count_ -= held_delivered_;
    // The commit mark counts from the start of the buffer, so it moves along when the delivered
    // part is dropped.
    commit_.held -= std::min(commit_.held, held_delivered_);
    held_delivered_ = 0;
    held_ = std::move(grown);
    held_capacity_ = capacity;
  }
  std::memcpy(held_.get() + held_count_, text, length * sizeof(uni_char));
  held_count_ += length;
  return STATUS_OK;
}

Status WbxmlParser::WriteAscii(std::string_view text) {
  // Widens through a small array on the stack, so a long constant is passed on in pieces of 64
  // units.
  uni_char units[64];
  while (!text.empty()) {
    const size_t count = std::min(text.size(), std::size(units));
    for (size_t i = 0; i < count; ++i) units[i] = static_cast<unsigned char>(text[i]);
    WBXML_STOP_UNLESS_OK(Write(units, count));
    text.remove_prefix(count);
  }
  return STATUS_OK;
}

Status WbxmlParser::WriteNumber(const char* prefix, uint32_t value, const char* suffix) {
  // Ten digits are enough for the largest value, 4294967295. They are filled in from the end, and
  // the do loop gives "0" for zero.
  char digits[10];
  size_t count = 0;
  do {
    digits[sizeof(digits) - ++count] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  WBXML_STOP_UNLESS_OK(WriteAscii(prefix));
  WBXML_STOP_UNLESS_OK(WriteAscii(std::string_view(digits + sizeof(digits) - count, count)));
  return WriteAscii(suffix);
}

Status WbxmlParser::GrowScratch(size_t capacity) {
  // Rounded up to a multiple of 64, so 164 becomes 192. The old contents are not carried over, so
  // a caller that still needs them must save them first.
  capacity = (capacity + 63) / 64 * 64;
  Own<uni_char[]> grown = MakeOwnArray<uni_char>(capacity);
  if (!grown) return STATUS_NO_MEMORY;
  scratch_ = std::move(grown);
  scratch_capacity_ = capacity;
  return STATUS_OK;
}

Status WbxmlParser::Decode(const uint8_t* bytes, size_t length, size_t* units) {
  // Strings are separate, so a shift state or half a character left by one must not reach the
  // next.
  decoder_->Reset();
  *units = 0;
  // One unit per byte and a step to spare fit every charset but a few.
  if (scratch_capacity_ < length + 64) WBXML_STOP_UNLESS_OK(GrowScratch(length + 64));
  while (length > 0) {
    // Convert counts in int, so the input is passed in steps of at most 2 to the power 20 bytes.
    const int chunk = static_cast<int>(std::min<size_t>(length, 1 << 20));
    int consumed = 0;
    // The room given and the result are in bytes, while units and the scratch capacity count
    // 16-bit units.
    const int produced = decoder_->Convert(bytes, chunk, scratch_.get() + *units,
                                           static_cast<int>((scratch_capacity_ - *units) * sizeof(uni_char)), &consumed);
    if (produced < 0) return STATUS_NO_MEMORY;
    *units += static_cast<size_t>(produced) / sizeof(uni_char);
    bytes += consumed;
    length -= static_cast<size_t>(consumed);
    if (length > 0 && scratch_capacity_ - *units < length + 64) {
      // Holds the old buffer while GrowScratch replaces it, so that the units converted so far can
      // be copied over.
      Own<uni_char[]> kept = std::move(scratch_);
      WBXML_STOP_UNLESS_OK(GrowScratch(*units + length + 64));
      std::memcpy(scratch_.get(), kept.get(), *units * sizeof(uni_char));
    } else if (produced == 0 && consumed == 0) {
      break;  // a decoder that takes nothing with room to spare: the rest is dropped
    }
  }
  return STATUS_OK;
}

Status WbxmlParser::Escape(const uni_char* text, size_t length, bool double_dollars) {
  // Start of the plain text not written yet. It goes out in one piece before a replacement: "a$b"
  // with doubling is written as "a", "$$" and "b".
  size_t run = 0;
  for (size_t i = 0; i < length; ++i) {
    const uni_char c = text[i];
    const char* replacement = nullptr;
    // The last element stays 0 and ends the string, since WriteAscii finds the length from it.
    char control[4] = {'\\', 0, 0, 0};
    switch (c) {
      case '"': replacement = "&quot;"; break;
      case '&': replacement = "&amp;"; break;
      case '<': replacement = "&lt;"; break;
      case '>': replacement = "&gt;"; break;
      // In WML a single dollar starts a variable such as "$(n:escape)", so one that is plain text
      // is doubled.
      case '$': if (double_dollars) replacement = "$$"; break;
      default:
        // Tab to carriage return, 9 to 13, pass through. Other controls become a backslash and two
        // digits, so 0x01 is written as "\01".
        if ((c < 0x20 && !(c >= '\t' && c <= '\r')) || c == 0x7F) {
          control[1] = HexDigit(c >> 4);
          control[2] = HexDigit(c);
          replacement = control;
        }
    }
    if (!replacement) continue;
    WBXML_STOP_UNLESS_OK(Write(text + run, i - run));
    WBXML_STOP_UNLESS_OK(WriteAscii(replacement));
    run = i + 1;
  }
  return Write(text + run, length - run);
}

Status WbxmlParser::WriteText(const uint8_t* bytes, size_t length, bool double_dollars) {
  size_t units = 0;
  WBXML_STOP_UNLESS_OK(Decode(bytes, length, &units));
  // The scratch buffer is overwritten by the next Decode, so nothing may keep a pointer into it.
  return Escape(scratch_.get(), units, double_dollars);
}

Status WbxmlParser::WriteTableText(uint32_t index) {
  const uint8_t* start;
  size_t length;
  // An index outside the table writes nothing and the document goes on.
  if (!TableString(index, &start, &length)) return STATUS_OK;
  return WriteText(start, length, wml_);
}

Status WbxmlParser::Commit() noexcept {
  commit_ = {cursor_, written_, held_count_, depth_, tag_open_, in_attributes_, value_open_};
  // The stop comes after the token has been recorded, so a full output is not a reason to read the
  // token again. No new token starts while output is held.
  return HasHeldOutput() ? STATUS_WBXML_OUTPUT_FULL : STATUS_OK;
}

void WbxmlParser::Withdraw() noexcept {
  // Characters already copied to out_ past the committed count are simply not reported, and the
  // next write covers them.
  cursor_ = commit_.position;
  written_ = commit_.written;
  held_count_ = commit_.held;
  // Undoes pushes but cannot bring back a popped node, so an element may be popped only once
  // nothing before the next Commit can fail.
  while (depth_ > commit_.depth) {
    Own<ElementNode> top = std::move(stack_);
    stack_ = std::move(top->below);
    --depth_;
  }
  tag_open_ = commit_.tag_open;
  in_attributes_ = commit_.in_attributes;
  value_open_ = commit_.value_open;
}

void WbxmlParser::Push(Own<ElementNode> node) noexcept {
  node->below = std::move(stack_);
  stack_ = std::move(node);
  ++depth_;
}

Status WbxmlParser::ParseHeader() {
  WBXML_STOP_UNLESS_OK(ReadByte(&version_));
  // Accepts a byte whose upper half is zero: 0x03 passes and 0x13 is refused.
  if (version_ > 15) return STATUS_WBXML_BAD_VERSION;
  uint32_t public_id;
  WBXML_STOP_UNLESS_OK(ReadInteger(&public_id));
  uint32_t public_index = 0;
  // The index is present only after a public identifier of 0, and skipping this read would shift
  // every later field.
  if (public_id == 0) WBXML_STOP_UNLESS_OK(ReadInteger(&public_index));
  uint32_t mib;
  WBXML_STOP_UNLESS_OK(ReadInteger(&mib));
  uint32_t table_length;
  WBXML_STOP_UNLESS_OK(ReadInteger(&table_length));
  // Checked before the cut below, so that an oversized table fails at once instead of being
  // buffered first.
  if (table_length > WBXML_STRING_TABLE_LIMIT) return STATUS_NO_MEMORY;
  // The table must be there as a whole. Until then the entire header is withdrawn and read again
  // from its first byte.
  if (static_cast<size_t>(end_ - cursor_) < table_length) return Cut();

  Own<CharsetDecoder> decoder;
  Status made = mib != 0 ? CharsetDecoder::CreateFromMib(static_cast<int>(mib), &decoder) : STATUS_ERROR;
  if (!made.IsOk()) {
    made = CharsetDecoder::CreateFromMib(MIB_UTF8, &decoder);
    // Returns a real error in any case, because Read takes other statuses as a pause.
    if (!made.IsOk()) return made.IsError() ? made : STATUS_ERROR;
  }
  Own<uint8_t[]> table;
  if (table_length > 0) {
    table = MakeOwnArray<uint8_t>(table_length);
    if (!table) return STATUS_NO_MEMORY;
    std::memcpy(table.get(), cursor_, table_length);
    cursor_ += table_length;
  }
  // Moved into the members before the lines below, since TableString and Decode work on them.
  decoder_ = std::move(decoder);
  string_table_ = std::move(table);
  string_table_length_ = table_length;

  const uint8_t* public_text = nullptr;
  size_t public_length = 0;
  const bool by_string = public_id == 0 && TableString(public_index, &public_text, &public_length);
  // If the index lies outside the table, by_string is false and the identifier is 0, so the
  // document counts as one without WML tables.
  wml_ = by_string ? IsWmlPublicText(public_text, public_length) : IsWmlPublicId(public_id);

  WBXML_STOP_UNLESS_OK(WriteAscii(XML_DECLARATION));
  size_t units = 0;
  if (by_string) WBXML_STOP_UNLESS_OK(Decode(public_text, public_length, &units));
  // A DOCTYPE that could close itself or the declaration is not taken.
  const bool usable = by_string && units > 0 && std::none_of(scratch_.get(), scratch_.get() + units, [](uni_char c) {
                        return c == '<' || c == '>' || c == '"';
                      });
  if (usable) {
    // Written without Escape, which is why the test above turns down any text with angle brackets
    // or quotes.
    WBXML_STOP_UNLESS_OK(Write(scratch_.get(), units));
  } else {
    WBXML_STOP_UNLESS_OK(WriteAscii(WML13_DOCTYPE));
  }
  WBXML_STOP_UNLESS_OK(WriteAscii(">\n\n"));
  header_parsed_ = true;
  return Commit();
}

Status WbxmlParser::Extension(uint8_t token) {
  const uint8_t* start = nullptr;
  size_t length = 0;
  // Gives 0 to 2 for the six tokens the callers pass, 40 to 42 and 80 to 82, and so picks the
  // suffix: 0x41 with "y" becomes "$(y:unesc)".
  const uint8_t kind = token & 0x3F;
  if (token < 0x80) {
    WBXML_STOP_UNLESS_OK(ReadInline(&start, &length));
  } else {
    uint32_t index;
    WBXML_STOP_UNLESS_OK(ReadInteger(&index));
    // A variable whose name is not in the table is still written, with an empty name.
    if (wml_ && !TableString(index, &start, &length)) length = 0;
  }
  // Returns after the operand has been read, so that its bytes are not taken for tokens in a
  // document without variables.
  if (!wml_) return STATUS_OK;
  static constexpr const char* SUFFIXES[] = {":escape)", ":unesc)", ":noesc)"};
  WBXML_STOP_UNLESS_OK(WriteAscii("$("));
  // Variable names are taken byte for byte, never decoded.
  uni_char units[64];
  while (length > 0) {
    const size_t count = std::min(length, std::size(units));
    for (size_t i = 0; i < count; ++i) units[i] = start[i];
    // Dollars are not doubled here, because the text is the name inside a variable reference.
    WBXML_STOP_UNLESS_OK(Escape(units, count, false));
    start += count;
    length -= count;
  }
  return WriteAscii(SUFFIXES[kind]);
}

Status WbxmlParser::SkipOpaque() {
  uint32_t length;
  WBXML_STOP_UNLESS_OK(ReadInteger(&length));
  // The whole block must be buffered before it can be skipped, so a long one makes Read enlarge
  // its buffer.
  if (static_cast<size_t>(end_ - cursor_) < length) return Cut();
  cursor_ += length;
  return STATUS_OK;
}

Status WbxmlParser::ParseTag(uint8_t token) {
  // Code 4 in the low six bits means that the tag's name is in the string table. The two top bits
  // are ignored here, so C4 is literal as well.
  const bool literal = (token & 0x3F) == 0x04;
  Own<ElementNode> node = MakeOwn<ElementNode>();
  if (!node) return STATUS_NO_MEMORY;
  const uint8_t* name_bytes = nullptr;
  size_t name_length = 0;
  bool named = false;
  if (literal) {
    uint32_t index;
    WBXML_STOP_UNLESS_OK(ReadInteger(&index));
    // If the index is outside the table the name falls back to the hexadecimal form, "tag4".
    named = TableString(index, &name_bytes, &name_length);
  }
  WBXML_STOP_UNLESS_OK(WriteAscii("<"));
  // Counts out_ and held_ as one sequence, so that the name can be found again wherever it was
  // written.
  const size_t start = written_ + held_count_;
  if (named) {
    WBXML_STOP_UNLESS_OK(WriteText(name_bytes, name_length, wml_));
  } else if (const char* name = !literal && wml_ ? WmlTagName(token & 0x3F) : nullptr) {
    WBXML_STOP_UNLESS_OK(WriteAscii(name));
  } else {
    char hex[2];
    WBXML_STOP_UNLESS_OK(WriteAscii("tag"));
    WBXML_STOP_UNLESS_OK(WriteAscii(FormatHex(hex, token & 0x3F)));
  }
  // A tag without content gets no end token, so it must not go on the stack.
  if (token & 0x40) {
    // The name just written is kept for the end tag.
    const size_t length = written_ + held_count_ - start;
    // At least one unit, so that a null pointer can only mean a failed allocation, even for an
    // empty name.
    node->name = MakeOwnArray<uni_char>(length ? length : 1);
    if (!node->name) return STATUS_NO_MEMORY;
    for (size_t i = 0; i < length; ++i) {
      const size_t at = start + i;
      // With room 12 and a name "card" starting at 10, "ca" is in out_ and "rd" begins at
      // held_[0], since 12 minus written_ is 0.
      node->name[i] = at < written_ ? out_[at] : held_[at - written_];
    }
    node->length = length;
    Push(std::move(node));
  }
  attribute_tag_ = token;
  // Set before the commit, so that a later call finds the tag open and goes on with its attributes
  // instead of reading the tag again.
  tag_open_ = true;
  in_attributes_ = (token & 0x80) != 0;
  value_open_ = false;
  WBXML_STOP_UNLESS_OK(Commit());
  // Not reached when the commit reports a full output. ParseBody then calls FinishTag at the start
  // of the next call.
  return FinishTag();
}

Status WbxmlParser::FinishTag() {
  if (in_attributes_) {
    WBXML_STOP_UNLESS_OK(ParseAttributes());
    in_attributes_ = false;
  }
  // Must be tested first, because 0x43 also has the content bit and would otherwise end with ">".
  if (attribute_tag_ == 0x43) {
    WBXML_STOP_UNLESS_OK(WriteAscii("?>"));
  } else {
    // The self-closing form is for tags without the content bit; those with it stay open until
    // their end token.
    WBXML_STOP_UNLESS_OK(WriteAscii(attribute_tag_ & 0x40 ? ">" : " />"));
  }
  tag_open_ = false;
  return Commit();
}

Status WbxmlParser::ParseAttributes() {
  for (;;) {
    uint8_t token;
    WBXML_STOP_UNLESS_OK(ReadByte(&token));
    if (token == 0x00) {
      WBXML_STOP_UNLESS_OK(ReadByte(&code_page_));
    } else if (token == 0x01) {
      if (value_open_) WBXML_STOP_UNLESS_OK(WriteAscii("\""));
      value_open_ = false;
      // Returns without a commit. FinishTag writes the end of the tag and commits both together,
      // so the list's end token is not consumed on its own.
      return STATUS_OK;
    } else if (token == 0x02) {
      uint32_t number;
      WBXML_STOP_UNLESS_OK(ReadInteger(&number));
      WBXML_STOP_UNLESS_OK(WriteNumber("&#", number, ";"));
    } else if (token == 0x04) {
      uint32_t index;
      WBXML_STOP_UNLESS_OK(ReadInteger(&index));
      // A new attribute also ends the value before it, as the format has no token for the end of a
      // single value.
      WBXML_STOP_UNLESS_OK(WriteAscii(value_open_ ? "\" " : " "));
      WBXML_STOP_UNLESS_OK(WriteTableText(index));
      WBXML_STOP_UNLESS_OK(WriteAscii("=\""));
      value_open_ = true;
    } else if ((token >= 0x05 && token < 0x40) || (token >= 0x43 && token < 0x80)) {
      if (value_open_) WBXML_STOP_UNLESS_OK(WriteAscii("\""));
      if (const char* entry = wml_ ? WmlAttributeStart(token) : nullptr) {
        WBXML_STOP_UNLESS_OK(WriteAscii(" "));
        // The entry has to bring its own equals sign and opening quote, which the generic branch
        // writes itself. It may also hold the start of the value.
        WBXML_STOP_UNLESS_OK(WriteAscii(entry));
      } else {
        char hex[2];
        WBXML_STOP_UNLESS_OK(WriteAscii(" attr"));
        WBXML_STOP_UNLESS_OK(WriteAscii(FormatHex(hex, token)));
        WBXML_STOP_UNLESS_OK(WriteAscii("=\""));
      }
      value_open_ = true;
    } else {
      // The tokens left here are parts of a value and have no place before the first attribute.
      if (!value_open_) return STATUS_WBXML_MISPLACED;
      if (token == 0x03) {
        const uint8_t* start;
        size_t length;
        WBXML_STOP_UNLESS_OK(ReadInline(&start, &length));
        WBXML_STOP_UNLESS_OK(WriteText(start, length, wml_));
      } else if (token == 0x83) {
        uint32_t index;
        WBXML_STOP_UNLESS_OK(ReadInteger(&index));
        WBXML_STOP_UNLESS_OK(WriteTableText(index));
      } else if (token <= 0x42 || (token >= 0x80 && token <= 0x82)) {
        // The branches before this one leave just 40 to 42 below 0x80, so the range test takes in
        // exactly the six variable tokens.
        WBXML_STOP_UNLESS_OK(Extension(token));
      } else if (token == 0xC3) {
        WBXML_STOP_UNLESS_OK(SkipOpaque());
      } else if (token < 0xC0 || token > 0xC2) {
        // A value token with no table entry is passed over without output. C0 to C2 are kept out
        // of the lookup.
        if (const char* entry = wml_ ? WmlAttributeValue(token) : nullptr) WBXML_STOP_UNLESS_OK(WriteAscii(entry));
      }
    }
    // Each token is a resting point, so a long attribute list need not fit into one input buffer.
    WBXML_STOP_UNLESS_OK(Commit());
  }
}

Status WbxmlParser::ParseBody() {
  // Finishes a tag left open by an earlier call before its remaining bytes could be taken for body
  // tokens.
  if (tag_open_) WBXML_STOP_UNLESS_OK(FinishTag());
  while (cursor_ < end_) {
    const uint8_t token = *cursor_++;
    switch (token) {
      case 0x00:
        WBXML_STOP_UNLESS_OK(ReadByte(&code_page_));
        break;
      case 0x01:
        // An end token with no open element is consumed and writes nothing.
        if (stack_) {
          WBXML_STOP_UNLESS_OK(WriteAscii("</"));
          WBXML_STOP_UNLESS_OK(Write(stack_->name.get(), stack_->length));
          WBXML_STOP_UNLESS_OK(WriteAscii(">"));
          // Popped after the writes, since Withdraw could not restore the node if one of them
          // failed.
          Own<ElementNode> top = std::move(stack_);
          stack_ = std::move(top->below);
          --depth_;
        }
        break;
      case 0x02: {
        uint32_t number;
        WBXML_STOP_UNLESS_OK(ReadInteger(&number));
        WBXML_STOP_UNLESS_OK(WriteNumber("&#", number, ";"));
        break;
      }
      case 0x03: {
        const uint8_t* start;
        size_t length;
        WBXML_STOP_UNLESS_OK(ReadInline(&start, &length));
        WBXML_STOP_UNLESS_OK(WriteText(start, length, wml_));
        break;
      }
      case 0x83: {
        uint32_t index;
        WBXML_STOP_UNLESS_OK(ReadInteger(&index));
        WBXML_STOP_UNLESS_OK(WriteTableText(index));
        break;
      }
      case 0x40: case 0x41: case 0x42: case 0x80: case 0x81: case 0x82:
        WBXML_STOP_UNLESS_OK(Extension(token));
        break;
      case 0xC0: case 0xC1: case 0xC2:
        // These tokens have no operand, so there is nothing to read past.
        break;
      case 0xC3:
        WBXML_STOP_UNLESS_OK(SkipOpaque());
        break;
      case 0x43:
        WBXML_STOP_UNLESS_OK(WriteAscii("<?"));
        attribute_tag_ = token;
        tag_open_ = true;
        // A processing instruction is read as an attribute list. Its end token belongs to that
        // list, so no node is pushed.
        in_attributes_ = true;
        value_open_ = false;
        WBXML_STOP_UNLESS_OK(FinishTag());
        continue;
      default:
        WBXML_STOP_UNLESS_OK(ParseTag(token));
        // ParseTag has made its own commits, so the one after the switch is left out.
        continue;
    }
    WBXML_STOP_UNLESS_OK(Commit());
  }
  // Input that stops between two tokens is no error, even with elements still open; they get no
  // end tags.
  return STATUS_OK;
}

Status WbxmlParser::Parse(uni_char* out, size_t room, size_t* written, const uint8_t** position, const uint8_t* end,
                          bool more) {
  out_ = out;
  room_ = room;
  written_ = 0;
  more_ = more;
  cursor_ = *position;
  end_ = end;
  // Output held back by the last call goes first.
  const size_t pending = held_count_ - held_delivered_;
  const size_t given = std::min(pending, room);
  if (given) std::memcpy(out, held_.get() + held_delivered_, given * sizeof(uni_char));
  written_ = given;
  held_delivered_ += given;
  // With everything delivered the counts return to 0, which lets Write use the output directly
  // again.
  if (held_delivered_ == held_count_) held_count_ = held_delivered_ = 0;
  *written = written_;
  // No token is read while older text still waits, and *position stays where the caller put it.
  if (given < pending) return STATUS_WBXML_OUTPUT_FULL;
  commit_ = {cursor_, written_, held_count_, depth_, tag_open_, in_attributes_, value_open_};

  Status status = header_parsed_ ? STATUS_OK : ParseHeader();
  if (status.IsOk()) status = ParseBody();
  // A full output comes from Commit, where the state is already recorded. Any other stop may lie
  // in the middle of a token and is undone.
  if (!status.IsOk() && status != STATUS_WBXML_OUTPUT_FULL) Withdraw();
  *position = commit_.position;
  *written = commit_.written;
  return status;
}

WBXML_Decoder::WBXML_Decoder() noexcept = default;

WBXML_Decoder::~WBXML_Decoder() = default;

bool WBXML_Decoder::IsWml() const noexcept { return parser_ && parser_->IsWml(); }

void WBXML_Decoder::Fail(Status status) noexcept {
  failure_ = status;
  SetFailed();
}

// Takes in as much input as the buffer has room for, parses it and returns the number of bytes
// written to out. A return of 0 can also mean that a token is still incomplete, so callers must
// look at IsFinished and HasFailed.
size_t WBXML_Decoder::Read(uint8_t* out, size_t room, DataDecoderSource* source, bool* source_reached, bool* more) {
  if (HasFailed() || IsFinished()) return 0;
  if (!held_) {
    // At least 64 bytes, so that a tiny output room does not also make the input buffer tiny.
    held_capacity_ = std::max<size_t>(room, 64);
    held_ = MakeOwnArray<uint8_t>(held_capacity_);
    if (!held_) {
      Fail(STATUS_NO_MEMORY);
      return 0;
    }
  }
  bool pulled_more = false;
  if (held_count_ < held_capacity_) {
    held_count_ += Data_Decoder::Read(held_.get() + held_count_, held_capacity_ - held_count_, source, source_reached,
                                      &pulled_more);
  }
  size_t written = 0;
  Status status = STATUS_OK;
  // Input that ends inside a tag must still be seen to end there.
  if (held_count_ > 0 || (parser_ && (parser_->HasHeldOutput() || (InputEnded() && parser_->InsideTag())))) {
    if (!parser_) {
      parser_ = MakeOwn<WbxmlParser>();
      if (!parser_) {
        Fail(STATUS_NO_MEMORY);
        return 0;
      }
    }
    const uint8_t* position = held_.get();
    // Passing the end of the input on lets the parser report a cut token as truncated instead of
    // asking for bytes that cannot come.
    status = parser_->Parse(reinterpret_cast<uni_char*>(out), room / sizeof(uni_char), &written, &position,
                            held_.get() + held_count_, !InputEnded());
    // Need-more and output-full are not errors and go on below. After an error 0 is returned, even
    // if some text was written in this call.
    if (status.IsError()) {
      Fail(status);
      *more = false;
      return 0;
    }
    const size_t consumed = static_cast<size_t>(position - held_.get());
    // The remaining bytes start an unfinished token and move to the front. The two ranges can
    // overlap, so memcpy would not do.
    std::memmove(held_.get(), position, held_count_ - consumed);
    held_count_ -= consumed;
    // The buffer is full and still holds no complete token. Without more room the next call could
    // read nothing and would never get further.
    if (status == STATUS_WBXML_NEED_MORE && held_count_ == held_capacity_) {
      // Doubling keeps a long token from being copied once per pull.
      const size_t capacity = held_capacity_ + std::max(room, held_capacity_);
      Own<uint8_t[]> grown = MakeOwnArray<uint8_t>(capacity);
      if (!grown) {
        Fail(STATUS_NO_MEMORY);
        *more = false;
        return 0;
      }
      std::memcpy(grown.get(), held_.get(), held_count_);
      held_ = std::move(grown);
      held_capacity_ = capacity;
    }
  }
  if (!wml_reported_ && IsWml()) {
    // Set before the source is told, so that this happens once per document.
    wml_reported_ = true;
    Status told = source ? source->SetUrlContentCode(WML_CONTENT_CODE) : STATUS_OK;
    if (told == STATUS_OK && source) told = source->SetUrlText(DataDecoderSource::UrlText::CHARSET, "utf-16");
    // Other failures to inform the source do not stop the decoding.
    if (told == STATUS_NO_MEMORY) {
      Fail(STATUS_NO_MEMORY);
      *more = false;
      return 0;
    }
  }
  const bool output_waits = status == STATUS_WBXML_OUTPUT_FULL || (parser_ && parser_->HasHeldOutput());
  if (output_waits || pulled_more) *more = true;
  // All three must hold: no input to come, no bytes left to parse and no text waiting. Otherwise
  // the last characters would be lost, since Read returns 0 once finished.
  if (InputEnded() && held_count_ == 0 && !output_waits) SetFinished();
  return written * sizeof(uni_char);
}

bool WBXML_Decoder::IsA(std::string_view class_name) const {
  static constexpr std::string_view NAME = "WBXML_Decoder";
  // The lengths are compared first, so that neither a shorter nor a longer name can match by its
  // beginning.
  return (class_name.size() == NAME.size() && StrNCompareNoCase(class_name.data(), NAME.data(), NAME.size()) == 0) ||
         Data_Decoder::IsA(class_name);
}

// Gives null when there is no memory for the decoder, so callers have to check.
Own<WBXML_Decoder> CreateWbxmlDecoder() { return MakeOwn<WBXML_Decoder>(); }
