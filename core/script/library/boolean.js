// Boolean and Boolean.prototype.

function BooleanConstruct$20(value) {
  return %ToObject(!!value);
}

function Boolean$21(value) {
  return !!value;
}

function Boolean_toString$22() {
  if (!%TestType(3, this)) throw %NewError(5, 1);
  return this."65538" ? "true" : "false";
}

function Boolean_valueOf$23() {
  if (!%TestType(3, this)) throw %NewError(5, 2);
  return this."65538";
}
