// Expression trees of the parser, made in a code unit's expression arena and
// dropped with their statement. A kind is (sub-kind << 4) | class: the class
// picks the generator routine, the sub-kind the operation (for operators the
// token's binary or unary operator number).
#pragma once

#include <cstdint>

#include "core/script/interpreter/engine_value.h"

struct ScriptScope;

enum : uint32_t {
  NODE_CLASS_BINARY = 1,
  NODE_CLASS_LOGICAL = 2,
  NODE_CLASS_UNARY = 3,
  NODE_CLASS_WORD_UNARY = 4,
  NODE_CLASS_ASSIGN = 6,
  NODE_CLASS_PREFIX = 8,
  NODE_CLASS_POSTFIX = 9,

  NODE_COMMA = 18,
  NODE_BUILT_ASSIGN = 710,
  NODE_NEW = 567,
  NODE_CALL = 887,
  NODE_STRING = 613,
  NODE_REGEXP = 629,
  NODE_NULL = 645,
  NODE_TRUE = 661,
  NODE_FALSE = 677,
  NODE_NUMBER = 693,
  NODE_DECLARATORS = 720,
  NODE_IDENTIFIER = 736,
  NODE_MEMBER_NAME = 752,
  NODE_MEMBER_KEY = 768,
  NODE_HOLE = 784,
  NODE_ARRAY = 800,
  NODE_OBJECT = 816,
  NODE_PROPERTY_NAME = 832,
  NODE_PROPERTY_INDEX = 848,
  NODE_SETTER_NAME = 1072,
  NODE_SETTER_INDEX = 1088,
  NODE_GETTER_NAME = 1104,
  NODE_GETTER_INDEX = 1120,
  NODE_CONDITIONAL = 864,
  NODE_FUNCTION = 896,
  NODE_THIS = 912,
  NODE_HIDDEN_READ = 928,
  // A library intrinsic: index holds its instruction word, list its values.
  NODE_INTRINSIC = 944,
};

// Operator numbers the generator tests.
enum : uint32_t {
  OP_ADD = 3,
  OP_LOGICAL_OR = 14,
  OP_LOGICAL_AND = 15,
  OP_INSTANCEOF = 24,
  OP_IN = 25,
  OP_POSTFIX_INCREMENT = 26,
  OP_POSTFIX_DECREMENT = 27,
  OP_DELETE = 28,
  OP_VOID = 29,
  OP_TYPEOF = 30,
  OP_PREFIX_INCREMENT = 31,
  OP_PREFIX_DECREMENT = 32,
  OP_BIT_NOT = 33,
  OP_NOT = 34,
  OP_PLUS = 36,
  OP_MINUS = 37,
  OP_ASSIGN = 44,
};

struct ScriptNodeList;

struct ScriptNode {
  uint32_t kind;
  ScriptNode* a;
  ScriptNode* b;
  ScriptNode* c;
  ScriptNodeList* list;
  // A name, a number or a member name.
  EngineValue value;
  // A constant index, a hidden variable's number or an array index.
  uint32_t index;
  ScriptScope* scope;
  bool has_hole;
  // The line of a case expression.
  int line;

  uint32_t Class() const noexcept { return kind & 15; }
  uint32_t SubKind() const noexcept { return kind >> 4; }
};

struct ScriptNodeList {
  ScriptNode* node;
  ScriptNodeList* next;
};
