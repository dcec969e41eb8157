/*
 * Shrinks and speeds up compiled code by rewriting the instruction words of each scope's code
 * buffer in place. Optimise first tidies the buffers of the whole scope tree; OptimiseFunction
 * then takes one scope at a time, parents before children, sending jumps straight to their final
 * targets, running the peephole rules over each block and, at higher levels, threading the jumps
 * once more. PeepholeBlocks gives Run a block as one contiguous array, and Run matches windows of
 * up to four words against its rules. A rewrite never lengthens a block, so the result fits back
 * into the chunks the words came from.
 */
#include "core/script/compiler/script_peephole.h"

#include <cstring>
#include <initializer_list>

#include "core/base/memory/core_alloc.h"
#include "core/script/compiler/script_code_layout.h"

namespace {

// The resume offset that stays at the first word of the replacement, so the rules are tried on it
// next.
constexpr int kAgain = 0;

unsigned Code(InstructionWord word) { return InstructionOpcode(word); }
bool Is(InstructionWord word, Opcode op) { return Code(word) == static_cast<unsigned>(op); }
InstructionWord Word(Opcode op, uint32_t operand = 0) { return MakeInstruction(op, operand); }

// ToPrimitiveHint is part of every conversion test below: a value that is already primitive passes
// through it unchanged, whatever its type.
bool IsHint(InstructionWord word) { return Is(word, Opcode::ToPrimitiveHint); }
bool NumberOrHint(InstructionWord word) {
  return Is(word, Opcode::ToPrimitiveNumber) || IsHint(word);
}
bool BooleanOrHint(InstructionWord word) { return Is(word, Opcode::ToBoolean) || IsHint(word); }
bool StringOrHint(InstructionWord word) {
  return Is(word, Opcode::ToPrimitiveString) || IsHint(word);
}

// Takes 64 bits so that a caller can negate any 32-bit value before the test without overflow.
bool FitsOperand(int64_t value) { return value >= OPERAND_MIN && value <= OPERAND_MAX; }

// Both ends are inclusive and rest on the order of the Opcode enumerators. An opcode inserted
// between two ends used below silently joins that group and gets its rules.
bool InRange(unsigned code, Opcode low, Opcode high) {
  return code >= static_cast<unsigned>(low) && code <= static_cast<unsigned>(high);
}

bool AnyOf(unsigned code, std::initializer_list<Opcode> ops) {
  for (Opcode op : ops) {
    if (code == static_cast<unsigned>(op)) return true;
  }
  return false;
}

// Groups of the rule table that share their rules.
bool MakesObject(unsigned c) {
  return AnyOf(c, {Opcode::NewObject, Opcode::NewArray, Opcode::NewRegExp, Opcode::NewObjectOfClass,
                   Opcode::NewError, Opcode::NewClosure, Opcode::PushObjectConstant,
                   Opcode::PushRegExpLiteral, Opcode::PushThis, Opcode::RegExpCompile});
}
// Used only to drop a following number conversion. No Pop rule applies to this group, so its
// members may differ in how many operands they take.
bool MakesNumber(unsigned c) {
  return AnyOf(c, {Opcode::PushNumberConstant, Opcode::IndexOf, Opcode::LastIndexOf,
                   Opcode::CompareSubstrings, Opcode::Random, Opcode::PushCurrentTime,
                   Opcode::MakeDay, Opcode::MakeTime, Opcode::PushArgCount});
}
// The Binary groups promise exactly two stack operands and the Unary groups one, because
// value_rules replaces a discarded operation by that many Pops. An opcode in the wrong group would
// leave the stack unbalanced.
bool BinaryNumber(unsigned c) {
  return AnyOf(c, {Opcode::Multiply, Opcode::Divide, Opcode::Modulo, Opcode::ShiftLeft,
                   Opcode::ShiftRight, Opcode::ShiftRightUnsigned, Opcode::BitAnd, Opcode::BitOr,
                   Opcode::BitXor, Opcode::ParseInt, Opcode::CharCodeAt, Opcode::Max, Opcode::Min,
                   Opcode::Atan2, Opcode::Pow, Opcode::CopySign, Opcode::MakeDate});
}
bool UnaryNumber(unsigned c) {
  return AnyOf(c, {Opcode::BitNot,  Opcode::ParseFloat, Opcode::StringLength, Opcode::ToInteger,
                   Opcode::ToInt32, Opcode::ToUint32,   Opcode::Abs,          Opcode::Floor,
                   Opcode::Acos,    Opcode::Asin,       Opcode::Atan,         Opcode::Ceil,
                   Opcode::Cos,     Opcode::Exp,        Opcode::Log,          Opcode::Round,
                   Opcode::Sin,     Opcode::Sqrt,       Opcode::Tan,          Opcode::UtcTime}) ||
         InRange(c, Opcode::ParseDate, Opcode::TimeWithinDay);
}
// Less and its relatives have no rule that merges a following Not: with NaN both a < b and a >= b
// are false, so neither is the other's negation.
bool BinaryBoolean(unsigned c) {
  return AnyOf(c, {Opcode::HasOwnProperty, Opcode::In, Opcode::Less, Opcode::LessOrEqual,
                   Opcode::Greater, Opcode::GreaterOrEqual, Opcode::IsOwnGlobalOf});
}
bool Equality(unsigned c) { return InRange(c, Opcode::StrictEquals, Opcode::NotEquals); }
bool BinaryString(unsigned c) {
  return AnyOf(c,
               {Opcode::UriEncode, Opcode::UriDecode, Opcode::CharAt, Opcode::NumberToPrecision,
                Opcode::NumberToFixed, Opcode::NumberToExponential, Opcode::NumberToRadixString});
}
bool UnaryString(unsigned c) {
  return AnyOf(c, {Opcode::ToLowerCase, Opcode::ToUpperCase, Opcode::FromCharCode}) ||
         InRange(c, Opcode::DateToString, Opcode::DateToLocaleTimeString);
}

// Expects a code for which Equality() holds; the default case answers NotEquals.
Opcode OppositeComparison(unsigned c) {
  switch (static_cast<Opcode>(c)) {
    case Opcode::StrictEquals:
      return Opcode::StrictNotEquals;
    case Opcode::StrictNotEquals:
      return Opcode::StrictEquals;
    case Opcode::Equals:
      return Opcode::NotEquals;
    default:
      return Opcode::Equals;
  }
}

}  // namespace

// Gives the TestType operand that matches a typeof result compared with this constant, or -1 when
// the constant is out of range, not a string or not a listed type name. The caller then keeps the
// comparison as it is.
int ScriptPeephole::TypeTest(uint32_t constant) const {
  if (constant >= buffer_->ConstantCount()) return -1;
  const ScriptConstant& entry = buffer_->Constant(constant);
  if (entry.kind != ConstantKind::VALUE || !entry.value.IsString()) return -1;
  std::u16string_view name = strings_->StringText(entry.value);
  struct Type {
    std::u16string_view name;
    int test;
  };
  // "function" has a test of its own: the callable test 6 also passes a
  // regular expression, which typeof calls "object".
  static constexpr Type kTypes[] = {{u"object", 31},    {u"function", 20}, {u"string", 11},
                                    {u"undefined", 15}, {u"boolean", 12},  {u"number", 13}};
  for (const Type& type : kTypes) {
    if (type.name == name) return type.test;
  }
  return -1;
}

// Returns the new end of the block; the words kept are [first, result). The caller's array is
// changed in place and needs no spare room.
InstructionWord* ScriptPeephole::Run(InstructionWord* first, InstructionWord* end) {
  // The block as a gap buffer: the words passed over are [first, out), the
  // rest [at, end), and the position is the gap, so a rewrite or a step back
  // moves only the words of its window.
  InstructionWord* out = first;
  InstructionWord* at = first;
  auto pass = [&](size_t count) {
    for (size_t i = 0; i < count && at < end; ++i) *out++ = *at++;
  };
  // The window at the position becomes the replacement; the position then
  // moves by the resume offset (never before the first word).
  auto apply = [&](uint32_t window, std::initializer_list<InstructionWord> replacement,
                   int resume) {
    uint32_t kept = static_cast<uint32_t>(replacement.size());
    // The replacement is set against the end of the window, so the words after it stay put and the
    // freed ones join the gap. With a window of 4 and one word kept, it goes to at + 3. A
    // replacement longer than its window would make this offset wrap. The list holds copies, so
    // overwriting the words it was built from does no harm.
    InstructionWord* to = at + (window - kept);
    uint32_t i = 0;
    for (InstructionWord word : replacement) to[i++] = word;
    at = to;
    if (resume > 0) {
      pass(static_cast<size_t>(resume));
    } else if (resume < 0) {
      // Stepping back lets earlier words form a new match with the replacement. The step is cut to
      // what lies before the gap: an offset of -5 with two words passed goes back 2. The ranges
      // can overlap when the gap is narrower than the step, hence memmove.
      size_t back = static_cast<size_t>(-resume);
      if (back > static_cast<size_t>(out - first)) back = static_cast<size_t>(out - first);
      std::memmove(at - back, out - back, back * sizeof(InstructionWord));
      at -= back;
      out -= back;
    }
  };
  // The two rules of an instruction that makes a value: dropped with a
  // following Pop (its operands then popped in turn), and kept alone before
  // a conversion its value needs no more.
  auto value_rules = [&](uint32_t operands, bool (*conversion)(InstructionWord), int resume) {
    if (end - at < 2) return false;
    InstructionWord next = at[1];
    if (Is(next, Opcode::Pop)) {
      // Two operands need two Pops, which fill the window exactly. With one operand a single Pop
      // remains, and going back five words lets it meet the instruction that produced that
      // operand.
      if (operands == 2) {
        apply(2, {next, next}, kAgain);
      } else {
        apply(2, {next}, -5);
      }
      return true;
    }
    if (!conversion(next)) return false;
    apply(2, {at[0]}, resume);
    return true;
  };
  // The rules are tried in order and the first match wins, restarting the loop at the resume
  // position. Where no rule matches, the pass at the bottom moves on by one word.
  while (at < end) {
    size_t left = static_cast<size_t>(end - at);
    InstructionWord word = *at;
    unsigned c = Code(word);
    // A missing word reads as 0xff, which keeps the reads inside the block; the rules also check
    // the has flags before they trust n1 to n3.
    InstructionWord n1 = left > 1 ? at[1] : 0xff;
    InstructionWord n2 = left > 2 ? at[2] : 0xff;
    InstructionWord n3 = left > 3 ? at[3] : 0xff;
    bool has1 = left > 1;
    bool has2 = left > 2;
    bool has3 = left > 3;

    if (Is(word, Opcode::PushDouble)) {
      // The two words after PushDouble belong to it as data and must not be matched as
      // instructions.
      pass(3);
      continue;
    }
    if (Is(word, Opcode::Nop)) {
      apply(1, {}, -5);
      continue;
    }
    if (Is(word, Opcode::PushWithScope) && has3 && Is(n1, Opcode::EnterTryFar) &&
        Is(n2, Opcode::LeaveTry) && Is(n3, Opcode::PopScope)) {
      // A with statement whose body is empty: the object that would have become the scope only has
      // to leave the stack.
      apply(4, {Word(Opcode::Pop)}, -5);
      continue;
    }
    if (Is(word, Opcode::Dup)) {
      // The Dup and the sink keep a copy of the assigned value below the reference as the
      // expression's result. When that result is popped at once, the plain store is enough.
      if (has3 && Is(n1, Opcode::SinkTop3) && Is(n2, Opcode::PutProperty) && Is(n3, Opcode::Pop)) {
        apply(4, {n2}, -4);
        continue;
      }
      if (has3 && Is(n1, Opcode::SinkTop4) && Is(n2, Opcode::PutElement) && Is(n3, Opcode::Pop)) {
        apply(4, {n2}, -2);
        continue;
      }
      // The old value of a postfix increment is kept by Dup; once nobody wants it, only the
      // addition and the store remain.
      if (has3 && Is(n1, Opcode::AddInt) && Is(n2, Opcode::PutName) && Is(n3, Opcode::Pop)) {
        apply(4, {n1, n2}, -1);
        continue;
      }
      if (has2 && Is(n1, Opcode::PutName) && Is(n2, Opcode::Pop)) {
        apply(3, {n1}, -2);
        continue;
      }
    }
    // CheckType is compared as a whole word, so a check with any other operand is kept.
    if (MakesObject(c) && has1 && (Is(n1, Opcode::ToObject) || n1 == Word(Opcode::CheckType, 0))) {
      apply(2, {word}, 0);
      continue;
    }
    if ((Is(word, Opcode::PushStringConstant) || Is(word, Opcode::ToPrimitiveString)) && has1 &&
        StringOrHint(n1)) {
      apply(2, {word}, -1);
      continue;
    }
    if (Is(word, Opcode::PushBoolean) && has1) {
      uint32_t value = UnsignedOperand(word);
      // True when an unconditional jump is the very last word of the block. A conditional jump
      // that is sure to be taken can then replace it, and the block still ends in one JumpFar.
      bool closing = has2 && left == 3 && Is(n2, Opcode::JumpFar);
      if (BooleanOrHint(n1)) {
        apply(2, {word}, 0);
        continue;
      }
      if (Is(n1, Opcode::Not)) {
        apply(2, {Word(Opcode::PushBoolean, value == 0 ? 1 : 0)}, 0);
        continue;
      }
      // A constant true never takes JumpFarIfFalse, so both words go. For example PushBoolean 0,
      // Not, JumpFarIfFalse first becomes PushBoolean 1, JumpFarIfFalse and then nothing.
      if (value == 1 && Is(n1, Opcode::JumpFarIfFalse)) {
        apply(2, {}, 1);
        continue;
      }
      // The branch is certain here, so its target moves into the closing jump and the old target
      // of that jump is dropped.
      if (value == 0 && Is(n1, Opcode::JumpFarIfFalse) && closing) {
        apply(3, {Word(Opcode::JumpFar, UnsignedOperand(n1))}, 1);
        continue;
      }
      if (value == 1 && Is(n1, Opcode::JumpFarIfTrue) && closing) {
        apply(3, {Word(Opcode::JumpFar, UnsignedOperand(n1))}, 1);
        continue;
      }
      if (value == 0 && Is(n1, Opcode::JumpFarIfTrue)) {
        apply(2, {}, -5);
        continue;
      }
    }
    if (Is(word, Opcode::PushInt) && has1) {
      int32_t value = SignedOperand(word);
      if (NumberOrHint(n1)) {
        apply(2, {word}, 0);
        continue;
      }
      // A negative number is left to ToPropertyKey; only zero and above pass as a key unchanged.
      if (value >= 0 && Is(n1, Opcode::ToPropertyKey)) {
        apply(2, {word}, 0);
        continue;
      }
      // Only where the negated value still fits the operand.
      if (value != 0 && FitsOperand(-static_cast<int64_t>(value)) && Is(n1, Opcode::Negate)) {
        apply(2, {MakeSignedInstruction(Opcode::PushInt, -value)}, 0);
        continue;
      }
      // Zero is excluded here too: -0 - 0 is -0, but -0 + 0 is +0. Together with the rule above,
      // PushInt 5, Negate, Subtract turns into PushInt -5, Subtract and then AddInt 5.
      if (value != 0 && FitsOperand(-static_cast<int64_t>(value)) && Is(n1, Opcode::Subtract)) {
        apply(2, {MakeSignedInstruction(Opcode::AddInt, -value)}, -1);
        continue;
      }
    }
    if (MakesNumber(c) && has1 && NumberOrHint(n1)) {
      apply(2, {word}, 0);
      continue;
    }
    if (AnyOf(c, {Opcode::ForInStart, Opcode::GetObjectMeta, Opcode::GetArgument}) && has1 &&
        Is(n1, Opcode::Pop)) {
      apply(2, {n1}, -5);
      continue;
    }
    // These leave one value in place of two operands, so a discarded result turns into two Pops.
    if (AnyOf(c, {Opcode::ForInNext, Opcode::FindNameBaseDynamic, Opcode::LookupGetter,
                  Opcode::LookupSetter}) &&
        has1 && Is(n1, Opcode::Pop)) {
      apply(2, {n1, n1}, kAgain);
      continue;
    }
    if (Is(word, Opcode::ToPrimitiveNumber) && has1 && NumberOrHint(n1)) {
      apply(2, {word}, -1);
      continue;
    }
    if (Is(word, Opcode::ToBoolean) && value_rules(1, BooleanOrHint, -1)) continue;
    if ((Is(word, Opcode::ToPrimitiveHint) || Is(word, Opcode::ToPropertyKey)) && has1 &&
        IsHint(n1)) {
      apply(2, {word}, -1);
      continue;
    }
    if (Is(word, Opcode::ToObject) && has1 &&
        (Is(n1, Opcode::ToObject) || n1 == Word(Opcode::CheckType, 0))) {
      apply(2, {word}, -1);
      continue;
    }
    if (AnyOf(c, {Opcode::TestType, Opcode::HasPropertyNamed, Opcode::IsEscapeSafe}) &&
        value_rules(1, BooleanOrHint, 0)) {
      continue;
    }
    if (Is(word, Opcode::Not) && value_rules(1, BooleanOrHint, -1)) continue;
    if (Is(word, Opcode::Not) && has1) {
      // Two negations cancel out, and the step back lets the operand's own instruction meet
      // whatever follows.
      if (Is(n1, Opcode::Not)) {
        apply(2, {}, -5);
        continue;
      }
      // Instead of negating the value, the jump tests for the opposite and keeps its target.
      if (Is(n1, Opcode::JumpFarIfFalse)) {
        apply(2, {Word(Opcode::JumpFarIfTrue, UnsignedOperand(n1))}, -1);
        continue;
      }
      if (Is(n1, Opcode::JumpFarIfTrue)) {
        apply(2, {Word(Opcode::JumpFarIfFalse, UnsignedOperand(n1))}, -1);
        continue;
      }
    }
    if ((Is(word, Opcode::Negate) || Is(word, Opcode::AddInt)) && value_rules(1, NumberOrHint, -1))
      continue;
    if (Is(word, Opcode::Add) && has1) {
      if (Is(n1, Opcode::Pop)) {
        apply(2, {n1, n1}, kAgain);
        continue;
      }
      // Add can give a string or a number, so only the neutral hint is surely superfluous; a
      // number conversion after it must stay.
      if (IsHint(n1)) {
        apply(2, {word}, 0);
        continue;
      }
    }
    if (Is(word, Opcode::Subtract) && value_rules(2, NumberOrHint, -1)) continue;
    if (BinaryNumber(c) && value_rules(2, NumberOrHint, 0)) continue;
    if (UnaryNumber(c) && value_rules(1, NumberOrHint, 0)) continue;
    if (AnyOf(c, {Opcode::InstanceOf, Opcode::DeleteElement, Opcode::IsThisGlobal,
                  Opcode::DeleteName}) &&
        has1 && BooleanOrHint(n1)) {
      apply(2, {word}, 0);
      continue;
    }
    if (BinaryBoolean(c) && value_rules(2, BooleanOrHint, 0)) continue;
    if (Equality(c) && value_rules(2, BooleanOrHint, -2)) continue;
    if (Equality(c) && has1) {
      // Unlike the ordering comparisons, equality has an exact opposite even for NaN, so the Not
      // can be folded in.
      if (Is(n1, Opcode::Not)) {
        apply(2, {Word(OppositeComparison(c))}, -2);
        continue;
      }
    }
    if (Is(word, Opcode::TypeOf) && value_rules(1, BooleanOrHint, 0)) continue;
    if (Is(word, Opcode::TypeOf) && has1) {
      if (has2 && Is(n1, Opcode::PushStringConstant)) {
        int test = TypeTest(UnsignedOperand(n1));
        // Loose and strict equality agree here because both sides are strings. typeof x ==
        // "string" becomes TestType 11; with != it becomes TestType 11, Not, and a JumpFarIfFalse
        // behind that later turns into JumpFarIfTrue with the Not gone.
        if (test >= 0 && (Is(n2, Opcode::StrictEquals) || Is(n2, Opcode::Equals))) {
          apply(3, {Word(Opcode::TestType, static_cast<uint32_t>(test))}, 0);
          continue;
        }
        if (test >= 0 && (Is(n2, Opcode::StrictNotEquals) || Is(n2, Opcode::NotEquals))) {
          apply(3, {Word(Opcode::TestType, static_cast<uint32_t>(test)), Word(Opcode::Not)}, 0);
          continue;
        }
      }
    }
    if (BinaryString(c) && value_rules(2, StringOrHint, 0)) continue;
    if (UnaryString(c) && value_rules(1, StringOrHint, 0)) continue;
    if (AnyOf(c, {Opcode::Substring, Opcode::PushNativeCodeText, Opcode::Nop197, Opcode::Nop198}) &&
        has1 && StringOrHint(n1)) {
      apply(2, {word}, 0);
      continue;
    }
    // Deleting the variable is pointless when the very next instruction returns.
    if (Is(word, Opcode::DeleteActivationVar) && has1 && Is(n1, Opcode::Return)) {
      apply(2, {n1}, -1);
      continue;
    }
    pass(1);
  }
  return out;
}

namespace {

uint32_t WordCount(const ScriptCodeBlock* block) {
  uint32_t count = 0;
  for (const ScriptCodeChunk* chunk = block->first; chunk != nullptr; chunk = chunk->next)
    count += chunk->used;
  return count;
}

// The last word of the block and the one before it, null where absent.
void LastTwo(ScriptCodeBlock* block, InstructionWord** before, InstructionWord** last) {
  *before = nullptr;
  *last = nullptr;
  // The last two words may lie in different chunks, so the pair is tracked across the chunk
  // borders. The pointers lead into the chunks, which lets the caller rewrite the words in place.
  for (ScriptCodeChunk* chunk = block->first; chunk != nullptr; chunk = chunk->next) {
    for (uint32_t i = 0; i < chunk->used; ++i) {
      *before = *last;
      *last = &chunk->words[i];
    }
  }
}

// A jump's operand is its block number less one, modulo 24 bits: operand 4 leads to block 5 and
// 0xffffff to block 0.
uint32_t Target(InstructionWord word) { return (UnsignedOperand(word) + 1) & 0xffffff; }

// The single instruction of a block that holds only its placeholder and
// that, or null.
const InstructionWord* JumpOnly(const ScriptCodeBuffer* buffer, uint32_t number) {
  if (number >= buffer->BlockCount()) return nullptr;
  const ScriptCodeBlock* block = buffer->Block(number);
  if (WordCount(block) != 2) return nullptr;
  const ScriptCodeChunk* chunk = block->first;
  // The second word is either in the first chunk or the first word of the next.
  return chunk->used == 2 ? &chunk->words[1] : &chunk->next->words[0];
}

// Follows a word through jump-only blocks while step() changes it; a word
// seen again (remembered at steps 0, 1, 3, 7, ...) ends a cycle.
template <class Step>
InstructionWord Thread(InstructionWord word, Step&& step) {
  InstructionWord remembered = word;
  for (uint32_t n = 0;; ++n) {
    // n & (n + 1) is zero only for 0, 1, 3, 7 and so on, so the distance to the remembered word
    // keeps growing until it covers a cycle of any length. For A to B to A, B is remembered at
    // step 1 and met again at step 2, where the walk stops. Any word of the cycle is a valid
    // answer, since all of them loop alike.
    if ((n & (n + 1)) == 0) remembered = word;
    InstructionWord next = step(word);
    if (next == word) return word;
    word = next;
    if (word == remembered) return word;
  }
}

}  // namespace

void ScriptCompiler::ThreadJumps(ScriptCodeBuffer* buffer) {
  for (uint32_t number = 0; number < buffer->BlockCount(); ++number) {
    ScriptCodeBlock* block = buffer->Block(number);
    // Skips the jump-only blocks themselves. As they are never rewritten here, the chains stay the
    // same throughout the pass and the order in which blocks are visited does not matter.
    if (WordCount(block) <= 2) continue;
    InstructionWord* before = nullptr;
    InstructionWord* last = nullptr;
    LastTwo(block, &before, &last);
    if (Is(*last, Opcode::JumpFar)) {
      *last = Thread(*last, [&](InstructionWord word) {
        const InstructionWord* target = JumpOnly(buffer, Target(word));
        // The target's whole word is taken over, since both are JumpFar and only the operand can
        // differ.
        return target != nullptr && Is(*target, Opcode::JumpFar) ? *target : word;
      });
    }
    if (before == nullptr) continue;
    if (Is(*before, Opcode::CallFinallyFar)) {
      const InstructionWord* target = JumpOnly(buffer, Target(*before));
      // An empty finally block is not called.
      if (target != nullptr && Is(*target, Opcode::ReturnFromFinally)) *before = Word(Opcode::Nop);
    } else if (Is(*before, Opcode::JumpFarIfFalse) || Is(*before, Opcode::JumpFarIfTrue)) {
      *before = Thread(*before, [&](InstructionWord word) {
        const InstructionWord* target = JumpOnly(buffer, Target(word));
        if (target == nullptr || !Is(*target, Opcode::JumpFar)) return word;
        // Only the operand comes from the target block; the condition stays that of the original
        // jump.
        return MakeInstruction(static_cast<Opcode>(Code(word)), UnsignedOperand(*target));
      });
    }
  }
}

void ScriptCompiler::PeepholeBlocks(ScriptCodeBuffer* buffer, ScriptCompileStrings* strings,
                                    ScriptPeepholeScratch* scratch) {
  ScriptPeephole peephole(buffer, strings);
  for (uint32_t number = 0; number < buffer->BlockCount(); ++number) {
    ScriptCodeBlock* block = buffer->Block(number);
    uint32_t count = WordCount(block);
    if (count <= 2) continue;
    ScriptCodeChunk* chunk = block->first;
    if (chunk->next == nullptr) {
      // A block in a single chunk is rewritten where it lies, and only its length changes.
      chunk->used = static_cast<uint32_t>(peephole.Run(chunk->words, chunk->words + chunk->used) -
                                          chunk->words);
      continue;
    }
    InstructionWord* words = scratch->Reserve(count);
    // Without scratch memory the block simply keeps its unoptimised words, which are still correct
    // code.
    if (words == nullptr) continue;
    uint32_t at = 0;
    for (ScriptCodeChunk* part = chunk; part != nullptr; part = part->next) {
      // The rules look at neighbouring words by pointer, so a window that crosses a chunk border
      // is only visible once the chunks are joined.
      std::memcpy(words + at, part->words, part->used * sizeof(InstructionWord));
      at += part->used;
    }
    uint32_t left = static_cast<uint32_t>(peephole.Run(words, words + count) - words);
    // Back into the chunks in order, none taking more than it held.
    uint32_t from = 0;
    ScriptCodeChunk* last = chunk;
    for (ScriptCodeChunk* part = chunk; part != nullptr && from < left; part = part->next) {
      // Chunks are refilled from the front. Three chunks of 64, 64 and 10 words with 100 left take
      // 64 and 36, and the third is cut off below.
      uint32_t take = part->used < left - from ? part->used : left - from;
      std::memcpy(part->words, words + from, take * sizeof(InstructionWord));
      part->used = take;
      from += take;
      last = part;
    }
    // Chunks past the last one filled still hold old words and must leave the list, or they would
    // be taken for code. The block's own last pointer has to follow.
    last->next = nullptr;
    block->last = last;
  }
}

void ScriptCompiler::Tidy(ScriptScope* top) {
  // Every scope of the tree, without recursion: down the first child, on to
  // the next sibling, up through the parents.
  ScriptScope* scope = top;
  while (scope != nullptr) {
    scope->unit->Buffer()->Tidy();
    // Declarations come before expressions, and the climb below relies on that order.
    ScriptScope* next = scope->declarations != nullptr ? scope->declarations : scope->expressions;
    while (next == nullptr && scope != top) {
      if (scope->sibling != nullptr) {
        next = scope->sibling;
      } else if (scope->attached_kind == SCOPE_KIND_DECLARATION &&
                 scope->parent->expressions != nullptr) {
        // The end of a declaration list leads on to the parent's expression list. Climbing from an
        // expression must not do this, or that list would be walked again without end.
        next = scope->parent->expressions;
      } else {
        // The climb stops at top, so siblings and parents of the starting scope are left alone.
        scope = scope->parent;
      }
    }
    scope = next;
  }
}

void ScriptCompiler::OptimiseFunction(ScriptScope* scope, ScriptPeepholeScratch* scratch) {
  ScriptCodeBuffer* buffer = scope->unit->Buffer();
  // The level is each scope's own, so a nested function may be optimised differently from the one
  // around it.
  if (scope->optimisation_level > 0) {
    ThreadJumps(buffer);
    PeepholeBlocks(buffer, scope->unit->Strings(), scratch);
    // The peephole rules may have reduced blocks to a lone jump or changed the jumps at their
    // ends, which opens new chains to follow.
    if (scope->optimisation_level > 1) ThreadJumps(buffer);
  }
  // Depends on slot mode alone, not on the level, and runs after the rewrites so that it works on
  // the final instructions.
  if (scope->InSlotMode()) UseSlots(scope);
  for (ScriptScope* list : {scope->declarations, scope->expressions}) {
    for (ScriptScope* child = list; child != nullptr; child = child->sibling)
      OptimiseFunction(child, scratch);
  }
}

void ScriptCompiler::Optimise(ScriptScope* top, ScriptPeepholeScratch* scratch) {
  // Covers the whole tree before any scope is optimised, and at level 0 as well.
  Tidy(top);
  OptimiseFunction(top, scratch);
}
