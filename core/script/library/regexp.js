// RegExp and RegExp.prototype.

function RegExpConstruct$126(pattern, flags) {
  if (%TestType(1, pattern)) {
    if (flags !== void 0) throw %NewError(5, 14);
    return %NewRegExp(pattern, (pattern.global ? "g" : "") + (pattern.ignoreCase ? "i" : "") +
                               (pattern.multiline ? "m" : ""));
  }
  return %NewRegExp(pattern === void 0 ? "" : %ToPrimitiveString(0, pattern),
                    flags === void 0 ? "" : %ToPrimitiveString(0, flags));
}

function RegExp$127(pattern, flags) {
  var n = %PushArgCount();
  if (n < 1 || n > 2) throw %NewError(5, 12);
  if (%TestType(1, pattern)) {
    if (flags === void 0) return pattern;
    throw %NewError(5, 14);
  }
  return %NewRegExp(pattern === void 0 ? "" : %ToPrimitiveString(0, pattern),
                    flags === void 0 ? "" : %ToPrimitiveString(0, flags));
}

// Without arguments the pattern is this RegExp's own text.
function RegExp_compile$128(pattern) {
  if (!%TestType(1, this)) throw %NewError(5, 6);
  var p = %PushArgCount() == 0 ? this : pattern;
  p = p === void 0 ? "" : %ToPrimitiveString(0, p);
  var flags = %GetArgument(1);
  var f = flags === void 0 ? "" : %ToPrimitiveString(0, flags);
  %RegExpCompile(this, p, f);
  return this;
}

// The match reads lastIndex as a primitive; an object there is converted first.
function RegExp_exec$129(string) {
  if (!%TestType(1, this)) throw %NewError(5, 8);
  var last = this.lastIndex;
  if (%TestType(0, last)) this.lastIndex = %ToPrimitiveNumber(0, last);
  return %RegExpMatch(2, this, %PushArgCount() == 0 ? "" : %ToPrimitiveString(0, string));
}

function RegExp_test$130(string) {
  if (!%TestType(1, this)) throw %NewError(5, 9);
  if (%PushArgCount() != 1) throw %NewError(5, 10);
  var last = this.lastIndex;
  if (%TestType(0, last)) this.lastIndex = %ToPrimitiveNumber(0, last);
  return %RegExpMatch(0, this, %ToPrimitiveString(0, string)) !== null;
}

function RegExp_toString$131() {
  if (!%TestType(1, this)) throw %NewError(5, 11);
  var r = "/" + this.source + "/";
  if (this.global) r += "g";
  if (this.ignoreCase) r += "i";
  if (this.multiline) r += "m";
  return r;
}
