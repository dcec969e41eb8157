// The one constructor of every error class, and Error.prototype.toString.

function Error$70(message) {
  var e = %NewObjectOfClass(9);
  %SetObjectMeta(1, e, arguments.callee.prototype);
  if (%PushArgCount() > 0) e.message = %ToPrimitiveString(0, message);
  return e;
}

function Error_toString$71() {
  var r = "[" + %GetObjectMeta(0, this) + ":\r\n";
  var name = this.name;
  if (%TestType(11, name)) r += "name: " + name + "\r\n";
  var message = this.message;
  if (%TestType(11, message)) r += "message: " + message + "\r\n";
  return r + "]";
}
