// Date and Date.prototype in script; the getters are native. A time value
// lives in the private slot "65538". Local setters work on the local time
// and store its UTC; an argument left out keeps its field.

function DateConstruct$24(year, month, date, hours, minutes, seconds, ms) {
  var n = %PushArgCount();
  var t;
  if (n == 0) {
    t = %PushCurrentTime();
  } else if (n == 1) {
    var v = %ToPrimitiveHint(0, year);
    t = %TimeClip(%TestType(11, v) ? %ParseDate(v) : %ToPrimitiveNumber(0, v));
  } else {
    var y = %ToPrimitiveNumber(0, year);
    var whole = %ToInteger(y);
    if (y == y && whole >= 0 && whole <= 99) y = 1900 + whole;
    t = %TimeClip(%UtcTime(%MakeDate(
        %MakeDay(y, %ToPrimitiveNumber(0, month), n > 2 ? %ToPrimitiveNumber(0, date) : 1),
        %MakeTime(n > 3 ? %ToPrimitiveNumber(0, hours) : 0, n > 4 ? %ToPrimitiveNumber(0, minutes) : 0,
                  n > 5 ? %ToPrimitiveNumber(0, seconds) : 0, n > 6 ? %ToPrimitiveNumber(0, ms) : 0))));
  }
  var d = %NewObjectOfClass(8);
  d."65538" = t;
  return d;
}

function Date$25() {
  return %DateToString(%PushCurrentTime());
}

function Date_parse$26(string) {
  if (%PushArgCount() < 1) throw %NewError(5, 28);
  return %ParseDate(%ToPrimitiveString(0, string));
}

function Date_UTC$27(year, month, date, hours, minutes, seconds, ms) {
  var n = %PushArgCount();
  if (n < 2) throw %NewError(5, 29);
  var y = %ToPrimitiveNumber(0, year);
  var whole = %ToInteger(y);
  if (y == y && whole >= 0 && whole <= 99) y = 1900 + whole;
  return %TimeClip(%MakeDate(
      %MakeDay(y, %ToPrimitiveNumber(0, month), n > 2 ? %ToPrimitiveNumber(0, date) : 1),
      %MakeTime(n > 3 ? %ToPrimitiveNumber(0, hours) : 0, n > 4 ? %ToPrimitiveNumber(0, minutes) : 0,
                n > 5 ? %ToPrimitiveNumber(0, seconds) : 0, n > 6 ? %ToPrimitiveNumber(0, ms) : 0)));
}

function Date_toString$28() {
  if (!%TestType(8, this)) throw %NewError(5, 24);
  var t = this."65538";
  if (t != t) return "NaN";
  return %DateToString(t);
}

function Date_toDateString$29() {
  if (!%TestType(8, this)) throw %NewError(5, 24);
  var t = this."65538";
  if (t != t) return "NaN";
  return %DateToDateString(t);
}

function Date_toTimeString$30() {
  if (!%TestType(8, this)) throw %NewError(5, 24);
  var t = this."65538";
  if (t != t) return "NaN";
  return %DateToTimeString(t);
}

function Date_toLocaleString$31() {
  if (!%TestType(8, this)) throw %NewError(5, 24);
  var t = this."65538";
  if (t != t) return "NaN";
  return %DateToLocaleString(t);
}

function Date_toLocaleDateString$32() {
  if (!%TestType(8, this)) throw %NewError(5, 24);
  var t = this."65538";
  if (t != t) return "NaN";
  return %DateToLocaleDateString(t);
}

function Date_toLocaleTimeString$33() {
  if (!%TestType(8, this)) throw %NewError(5, 24);
  var t = this."65538";
  if (t != t) return "NaN";
  return %DateToLocaleTimeString(t);
}

function Date_setTime$53(time) {
  if (!%TestType(8, this)) throw %NewError(5, 27);
  var v = %TimeClip(%ToPrimitiveNumber(0, time));
  this."65538" = v;
  return v;
}

function Date_setMilliseconds$54(ms) {
  if (!%TestType(8, this)) throw %NewError(5, 27);
  var t = %LocalTime(this."65538");
  var n = %PushArgCount();
  var v = %TimeClip(%UtcTime(%MakeDate(%Day(t), %MakeTime(%HourFromTime(t), %MinFromTime(t), %SecFromTime(t),
      n > 0 ? %ToPrimitiveNumber(0, ms) : %MsFromTime(t)))));
  this."65538" = v;
  return v;
}

function Date_setUTCMilliseconds$55(ms) {
  if (!%TestType(8, this)) throw %NewError(5, 27);
  var t = this."65538";
  var n = %PushArgCount();
  var v = %TimeClip(%MakeDate(%Day(t), %MakeTime(%HourFromTime(t), %MinFromTime(t), %SecFromTime(t),
      n > 0 ? %ToPrimitiveNumber(0, ms) : %MsFromTime(t))));
  this."65538" = v;
  return v;
}

function Date_setSeconds$56(sec, ms) {
  if (!%TestType(8, this)) throw %NewError(5, 27);
  var t = %LocalTime(this."65538");
  var n = %PushArgCount();
  var v = %TimeClip(%UtcTime(%MakeDate(%Day(t), %MakeTime(%HourFromTime(t), %MinFromTime(t),
      n > 0 ? %ToPrimitiveNumber(0, sec) : %SecFromTime(t), n > 1 ? %ToPrimitiveNumber(0, ms) : %MsFromTime(t)))));
  this."65538" = v;
  return v;
}

function Date_setUTCSeconds$57(sec, ms) {
  if (!%TestType(8, this)) throw %NewError(5, 27);
  var t = this."65538";
  var n = %PushArgCount();
  var v = %TimeClip(%MakeDate(%Day(t), %MakeTime(%HourFromTime(t), %MinFromTime(t),
      n > 0 ? %ToPrimitiveNumber(0, sec) : %SecFromTime(t), n > 1 ? %ToPrimitiveNumber(0, ms) : %MsFromTime(t))));
  this."65538" = v;
  return v;
}

function Date_setMinutes$58(min, sec, ms) {
  if (!%TestType(8, this)) throw %NewError(5, 27);
  var t = %LocalTime(this."65538");
  var n = %PushArgCount();
  var v = %TimeClip(%UtcTime(%MakeDate(%Day(t), %MakeTime(%HourFromTime(t),
      n > 0 ? %ToPrimitiveNumber(0, min) : %MinFromTime(t), n > 1 ? %ToPrimitiveNumber(0, sec) : %SecFromTime(t),
      n > 2 ? %ToPrimitiveNumber(0, ms) : %MsFromTime(t)))));
  this."65538" = v;
  return v;
}

function Date_setUTCMinutes$59(min, sec, ms) {
  if (!%TestType(8, this)) throw %NewError(5, 27);
  var t = this."65538";
  var n = %PushArgCount();
  var v = %TimeClip(%MakeDate(%Day(t), %MakeTime(%HourFromTime(t),
      n > 0 ? %ToPrimitiveNumber(0, min) : %MinFromTime(t), n > 1 ? %ToPrimitiveNumber(0, sec) : %SecFromTime(t),
      n > 2 ? %ToPrimitiveNumber(0, ms) : %MsFromTime(t))));
  this."65538" = v;
  return v;
}

function Date_setHours$60(hour, min, sec, ms) {
  if (!%TestType(8, this)) throw %NewError(5, 27);
  var t = %LocalTime(this."65538");
  var n = %PushArgCount();
  var v = %TimeClip(%UtcTime(%MakeDate(%Day(t), %MakeTime(
      n > 0 ? %ToPrimitiveNumber(0, hour) : %HourFromTime(t), n > 1 ? %ToPrimitiveNumber(0, min) : %MinFromTime(t),
      n > 2 ? %ToPrimitiveNumber(0, sec) : %SecFromTime(t), n > 3 ? %ToPrimitiveNumber(0, ms) : %MsFromTime(t)))));
  this."65538" = v;
  return v;
}

function Date_setUTCHours$61(hour, min, sec, ms) {
  if (!%TestType(8, this)) throw %NewError(5, 27);
  var t = this."65538";
  var n = %PushArgCount();
  var v = %TimeClip(%MakeDate(%Day(t), %MakeTime(
      n > 0 ? %ToPrimitiveNumber(0, hour) : %HourFromTime(t), n > 1 ? %ToPrimitiveNumber(0, min) : %MinFromTime(t),
      n > 2 ? %ToPrimitiveNumber(0, sec) : %SecFromTime(t), n > 3 ? %ToPrimitiveNumber(0, ms) : %MsFromTime(t))));
  this."65538" = v;
  return v;
}

function Date_setDate$62(date) {
  if (!%TestType(8, this)) throw %NewError(5, 27);
  var t = %LocalTime(this."65538");
  var n = %PushArgCount();
  var v = %TimeClip(%UtcTime(%MakeDate(%MakeDay(%YearFromTime(t), %MonthFromTime(t),
      n > 0 ? %ToPrimitiveNumber(0, date) : %DateFromTime(t)), %TimeWithinDay(t))));
  this."65538" = v;
  return v;
}

function Date_setUTCDate$63(date) {
  if (!%TestType(8, this)) throw %NewError(5, 27);
  var t = this."65538";
  var n = %PushArgCount();
  var v = %TimeClip(%MakeDate(%MakeDay(%YearFromTime(t), %MonthFromTime(t),
      n > 0 ? %ToPrimitiveNumber(0, date) : %DateFromTime(t)), %TimeWithinDay(t)));
  this."65538" = v;
  return v;
}

function Date_setMonth$64(month, date) {
  if (!%TestType(8, this)) throw %NewError(5, 27);
  var t = %LocalTime(this."65538");
  var n = %PushArgCount();
  var v = %TimeClip(%UtcTime(%MakeDate(%MakeDay(%YearFromTime(t),
      n > 0 ? %ToPrimitiveNumber(0, month) : %MonthFromTime(t), n > 1 ? %ToPrimitiveNumber(0, date) : %DateFromTime(t)),
      %TimeWithinDay(t))));
  this."65538" = v;
  return v;
}

function Date_setUTCMonth$65(month, date) {
  if (!%TestType(8, this)) throw %NewError(5, 27);
  var t = this."65538";
  var n = %PushArgCount();
  var v = %TimeClip(%MakeDate(%MakeDay(%YearFromTime(t),
      n > 0 ? %ToPrimitiveNumber(0, month) : %MonthFromTime(t), n > 1 ? %ToPrimitiveNumber(0, date) : %DateFromTime(t)),
      %TimeWithinDay(t)));
  this."65538" = v;
  return v;
}

// Two-digit years are years of the 1900s; a NaN time value counts as +0.
function Date_setYear$66(year) {
  if (!%TestType(8, this)) throw %NewError(5, 27);
  var time = this."65538";
  var t = time != time ? 0 : %LocalTime(time);
  var y = %ToPrimitiveNumber(0, year);
  var whole = %ToInteger(y);
  if (y == y && whole >= 0 && whole <= 99) y = 1900 + whole;
  var v = %TimeClip(%UtcTime(%MakeDate(%MakeDay(y, %MonthFromTime(t), %DateFromTime(t)), %TimeWithinDay(t))));
  this."65538" = v;
  return v;
}

// A NaN time value counts as +0, taken without the local conversion.
function Date_setFullYear$67(year, month, date) {
  if (!%TestType(8, this)) throw %NewError(5, 27);
  var time = this."65538";
  var t = time != time ? 0 : %LocalTime(time);
  var n = %PushArgCount();
  var v = %TimeClip(%UtcTime(%MakeDate(%MakeDay(n > 0 ? %ToPrimitiveNumber(0, year) : %YearFromTime(t),
      n > 1 ? %ToPrimitiveNumber(0, month) : %MonthFromTime(t), n > 2 ? %ToPrimitiveNumber(0, date) : %DateFromTime(t)),
      %TimeWithinDay(t))));
  this."65538" = v;
  return v;
}

function Date_setUTCFullYear$68(year, month, date) {
  if (!%TestType(8, this)) throw %NewError(5, 27);
  var time = this."65538";
  var t = time != time ? 0 : time;
  var n = %PushArgCount();
  var v = %TimeClip(%MakeDate(%MakeDay(n > 0 ? %ToPrimitiveNumber(0, year) : %YearFromTime(t),
      n > 1 ? %ToPrimitiveNumber(0, month) : %MonthFromTime(t), n > 2 ? %ToPrimitiveNumber(0, date) : %DateFromTime(t)),
      %TimeWithinDay(t)));
  this."65538" = v;
  return v;
}

function Date_toUTCString$69() {
  if (!%TestType(8, this)) throw %NewError(5, 24);
  var t = this."65538";
  if (t != t) return "NaN";
  return %DateToUtcString(t);
}
