// Number and Number.prototype. The range checks come before the value is read.

function NumberConstruct$107(value) {
  return %ToObject(%PushArgCount() == 0 ? 0 : %ToPrimitiveNumber(0, value));
}

function Number$108(value) {
  if (%PushArgCount() == 0) return 0;
  return %ToPrimitiveNumber(0, value);
}

function Number_toFixed$109(fractionDigits) {
  if (!%TestType(4, this)) throw %NewError(5, 36);
  // The range is tested before truncation, which would take an infinity for 0.
  var n = fractionDigits === void 0 ? 0 : %ToPrimitiveNumber(0, fractionDigits);
  if (n <= -1 || n >= 21) throw %NewError(2, 37);
  var f = %ToInteger(n);
  var x = this."65538";
  if (%TestType(16, x) && (x >= 1e21 || x <= -1e21)) return this.toString();
  return %NumberToFixed(x, f);
}

function Number_toPrecision$110(precision) {
  if (!%TestType(4, this)) throw %NewError(5, 40);
  if (precision === void 0) return this.toString();
  var n = %ToPrimitiveNumber(0, precision);
  if (!(n >= 1 && n < 22)) throw %NewError(2, 41);
  var p = %ToInteger(n);
  return %NumberToPrecision(this."65538", p);
}

function Number_toExponential$111(fractionDigits) {
  if (!%TestType(4, this)) throw %NewError(5, 38);
  var f = -1;
  if (fractionDigits !== void 0) {
    var n = %ToPrimitiveNumber(0, fractionDigits);
    if (n <= -1 || n >= 21) throw %NewError(2, 39);
    f = %ToInteger(n);
  }
  return %NumberToExponential(this."65538", f);
}

// A radix outside 2 to 36 is 10.
function Number_toString$112(radix) {
  if (!%TestType(4, this)) throw %NewError(5, 34);
  var r = 10;
  if (radix !== void 0) {
    if (%TestType(4, radix) || %TestType(2, radix) || %TestType(11, radix)) radix = %ToPrimitiveNumber(0, radix);
    if (%TestType(13, radix)) {
      r = %ToInt32(radix);
      if (r < 2 || r > 36) r = 10;
    }
  }
  var x = this."65538";
  if (r == 10 || !%TestType(16, x) || !%TestType(19, x)) return %ToPrimitiveString(0, x);
  return %NumberToRadixString(x, r);
}

function Number_valueOf$113() {
  if (!%TestType(4, this)) throw %NewError(5, 35);
  return this."65538";
}
