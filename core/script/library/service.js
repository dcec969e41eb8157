// The run loop's three service functions. Each library function's slot is
// the number after the last "$" of its name; the name itself is not kept.
// %Name(...) is an instruction of the library build; `o."65538"` reads or
// writes the private slot of that name.

// ToPrimitive with the hint: 1 string, 2 number, 0 default (a Date prefers
// the string).
function ToPrimitive$165(value, hint) {
  var o = %ToObject(value);
  var r;
  if (hint == 1 || (hint == 0 && %TestType(8, value))) {
    r = o.toString();
    if (%TestType(0, r)) r = o.valueOf();
  } else {
    r = o.valueOf();
    if (%TestType(0, r)) r = o.toString();
  }
  if (%TestType(0, r)) throw %NewError(5, 20);
  return r;
}

function CallGetter$166(object, getter) {
  return %Call(getter, object);
}

function CallSetter$167(object, setter, value) {
  %Call(setter, object, value);
  return value;
}
