// Function and Function.prototype.

// The parameter texts joined after "\n,", the body last; evaluated in the
// global scope.
function Function$74() {
  var n = %PushArgCount();
  var parameters = "";
  var body = "";
  if (n > 1) {
    parameters = %ToPrimitiveString(0, %GetArgument(0));
    for (var i = 1; i < n - 1; i++) parameters += "\n," + %ToPrimitiveString(0, %GetArgument(i));
  }
  if (n > 0) body = %ToPrimitiveString(0, %GetArgument(n - 1));
  return %Eval(1, "(function (" + parameters + "\n)" + "{" + body + "\n});");
}

function Function_toString$75() {
  if (!%TestType(6, this)) throw %NewError(5, 30);
  return %PushNativeCodeText(this);
}

function Function_apply$76(thisArg, argArray) {
  var self = thisArg == null ? null : %ToObject(thisArg);
  var list;
  if (argArray == null) {
    list = %NewObjectOfClass(7);
  } else {
    if (!%TestType(0, argArray)) throw %NewError(5, 31);
    list = argArray;
  }
  return %CallWithArrayArgs(this, self, list);
}

function Function_call$77(thisArg) {
  var self = thisArg == null ? null : %ToObject(thisArg);
  var n = %PushArgCount();
  var list = %NewObjectOfClass(7);
  for (var i = 1; i < n; i++) list[i - 1] = %GetArgument(i);
  return %CallWithArrayArgs(this, self, list);
}
