// Object and Object.prototype.

function Object$115(value) {
  if (value == null) return %NewObjectOfClass(5);
  return %ToObject(value);
}

function ObjectConstruct$114(value) {
  if (value == null) return %NewObjectOfClass(5);
  return %ToObject(value);
}

function Object_toString$116() {
  return "[object " + %GetObjectMeta(0, this) + "]";
}

function Object_toLocaleString$117() {
  return this.toString();
}

function Object_valueOf$118() {
  return this;
}

function Object_hasOwnProperty$119(name) {
  return %HasOwnProperty(0, this, %ToPrimitiveString(0, name));
}

function Object_isPrototypeOf$120(value) {
  if (!%TestType(0, value) && value !== null) return false;
  var o = %ToObject(value);
  while (true) {
    o = %GetObjectMeta(1, o);
    if (o === null) return false;
    if (o === this) return true;
  }
}

function Object_propertyIsEnumerable$121(name) {
  return %HasOwnProperty(1, this, %ToPrimitiveString(0, name));
}

function Object_defineGetter$122(name, getter) {
  if (!%TestType(6, getter)) throw %NewError(4, 56);
  %DefineGetter(this, %ToPrimitiveString(0, name), getter);
  return;
}

function Object_defineSetter$123(name, setter) {
  if (!%TestType(6, setter)) throw %NewError(4, 56);
  %DefineSetter(this, %ToPrimitiveString(0, name), setter);
  return;
}

function Object_lookupGetter$124(name) {
  return %LookupGetter(this, %ToPrimitiveString(0, name));
}

function Object_lookupSetter$125(name) {
  return %LookupSetter(this, %ToPrimitiveString(0, name));
}
