// The global functions.

function eval$78(x) {
  if (!%IsThisGlobal()) throw %NewError(1, 3);
  if (%PushArgCount() == 0) return;
  if (!%TestType(11, x)) return x;
  return %Eval(2, x);
}

// A radix of 0 (also absent) is left to the instruction, which reads it as 10.
function parseInt$79(string, radix) {
  var r = %ToInt32(%ToPrimitiveNumber(0, radix));
  if (r != 0 && (r < 2 || r > 36)) return 0 / 0;
  return %ParseInt(%ToPrimitiveString(0, string), r);
}

function parseFloat$80(string) {
  return %ParseFloat(%ToPrimitiveString(0, string));
}

function isNaN$81(number) {
  return %TestType(17, %ToPrimitiveNumber(0, number));
}

function isFinite$82(number) {
  return %TestType(16, %ToPrimitiveNumber(0, number));
}

// Safe characters are copied in runs; any other is %XX or %uXXXX.
function escape$83(string) {
  var s = %ToPrimitiveString(0, string);
  var n = %StringLength(s);
  var hex = "0123456789ABCDEF";
  var r = "";
  var start = 0;
  for (var i = 0; i < n; i++) {
    var c = %CharCodeAt(s, i);
    if (%IsEscapeSafe(c)) continue;
    if (i > start) r += %Substring(s, start, i);
    if (c < 16) {
      r += "%0" + %CharAt(hex, c);
    } else if (c < 256) {
      r += "%" + %CharAt(hex, c >> 4) + %CharAt(hex, c & 15);
    } else if (c < 4096) {
      r += "%u0" + %CharAt(hex, c >> 8) + %CharAt(hex, (c >> 4) & 15) + %CharAt(hex, c & 15);
    } else {
      r += "%u" + %CharAt(hex, c >> 12) + %CharAt(hex, (c >> 8) & 15) + %CharAt(hex, (c >> 4) & 15) +
           %CharAt(hex, c & 15);
    }
    start = i + 1;
  }
  if (start == 0) return s;
  return r + %Substring(s, start, n);
}

// %uXXXX needs five characters after the "%"; any other "%" stays.
function unescape$84(string) {
  var s = %ToPrimitiveString(0, string);
  var n = %StringLength(s);
  var hex = "0123456789abcdefABCDEF";
  var r = "";
  var start = 0;
  var i = 0;
  while (i < n) {
    if (%CharCodeAt(s, i) != 37) {
      i++;
      continue;
    }
    var code = -1;
    var length = 0;
    var digits = 0;
    var at = 0;
    if (i + 5 < n && %CharCodeAt(s, i + 1) == 117) {
      digits = 4;
      at = i + 2;
    } else if (i + 2 < n) {
      digits = 2;
      at = i + 1;
    }
    if (digits > 0) {
      code = 0;
      for (var k = 0; k < digits && code >= 0; k++) {
        var d = %IndexOf(hex, %CharAt(s, at + k), 0);
        code = d < 0 ? -1 : code * 16 + (d < 16 ? d : d - 6);
      }
      length = at + digits - i;
    }
    if (code < 0) {
      i++;
      continue;
    }
    r += %Substring(s, start, i) + %FromCharCode(code);
    i += length;
    start = i;
  }
  if (start == 0) return s;
  return r + %Substring(s, start, n);
}

function encodeURI$85(uri) {
  var r = %UriEncode(%ToPrimitiveString(0, uri), ";/?:@&=+$,-_.!~*'()#");
  if (r === null) throw %NewError(6, 45);
  return r;
}

function encodeURIComponent$86(component) {
  var r = %UriEncode(%ToPrimitiveString(0, component), "-_.!~*'()");
  if (r === null) throw %NewError(6, 45);
  return r;
}

function decodeURI$87(uri) {
  var r = %UriDecode(%ToPrimitiveString(0, uri), ";/?:@&=+$,#");
  if (r === null) throw %NewError(6, 46);
  return r;
}

function decodeURIComponent$88(component) {
  var r = %UriDecode(%ToPrimitiveString(0, component), "");
  if (r === null) throw %NewError(6, 46);
  return r;
}
