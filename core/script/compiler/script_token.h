// Token codes of the script lexer. Bits 0-6 of a code hold its kind; an
// operator also carries its binary precedence in bits 7-13, its binary
// operator number in bits 14-20 and its unary operator number in bits 21-27.
// The parser tests whole codes and the operator numbers become node kinds.
#pragma once

#include <cstdint>

using TokenCode = uint32_t;

enum : TokenCode {
#define PLAIN_TOKEN(name, kind, text) TOKEN_##name = kind,
#define OPERATOR_TOKEN(name, text, kind, precedence, binary, unary, code) TOKEN_##name = code,
#include "core/script/compiler/tokens.def"
#undef PLAIN_TOKEN
#undef OPERATOR_TOKEN
};

constexpr uint32_t TokenKind(TokenCode code) noexcept { return code & 0x7f; }
constexpr uint32_t TokenPrecedence(TokenCode code) noexcept { return (code >> 7) & 0x7f; }
constexpr uint32_t TokenBinaryOperator(TokenCode code) noexcept { return (code >> 14) & 0x7f; }
constexpr uint32_t TokenUnaryOperator(TokenCode code) noexcept { return (code >> 21) & 0x7f; }
constexpr TokenCode MakeOperatorToken(uint32_t kind, uint32_t precedence, uint32_t binary, uint32_t unary) noexcept {
  return kind | (precedence << 7) | (binary << 14) | (unary << 21);
}
