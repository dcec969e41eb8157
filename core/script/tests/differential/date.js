// Dates: run in UTC and an hour east; no line reads the clock.
function fields(d) {
  return [d.getFullYear(), d.getMonth(), d.getDate(), d.getDay(), d.getHours(), d.getMinutes(), d.getSeconds(), d.getMilliseconds(), d.getTimezoneOffset()].join(",") +
      " utc " + [d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate(), d.getUTCDay(), d.getUTCHours()].join(",");
}
var times = [0, -1, 951782400000, 1142424000123, -2208988800000, -62135596800000, 8.64e15, -8.64e15, 253402300799999];
for (var i = 0; i < times.length; i++) line("fields " + i, function () { return fields(new Date(times[i])); });
for (var i = 0; i < times.length; i++) line("utc text " + i, function () { return new Date(times[i]).toUTCString(); });
line("text", function () { return new Date(0).toString(); });
line("date text", function () { return new Date(0).toDateString() + " | " + new Date(0).toTimeString(); });
line("local parts", function () { return new Date(2000, 0, 31, 25, 61, 61, 1001).getTime() + " " + new Date(99, 0).getFullYear() + " " + new Date(2000, 12).getMonth() + " " + new Date(2000, 1, 29).getDate(); });
line("utc", function () { return Date.UTC(2000, 1, 29) + " " + Date.UTC(99, 11, 31, 23, 59, 59, 999) + " " + Date.UTC(1970, 0, 1, 0, 0, 0, 0.9) + " " + Date.UTC(275760, 8, 13, 0, 0, 0, 1); });
line("setters", function () { return (function () { var d = new Date(0); d.setMonth(13); d.setDate(0); d.setHours(-1); return d.getTime(); })(); });
line("set utc", function () { return (function () { var d = new Date(0); d.setUTCFullYear(2004, 1, 30); d.setUTCMinutes(90); return d.getTime(); })(); });
line("set nan", function () { return (function () { var d = new Date(NaN); d.setMonth(1); var e = new Date(NaN); e.setFullYear(2001); return d.getTime() + " " + e.getTime(); })(); });
line("parse utc text", function () { return Date.parse("Thu, 01 Jan 1970 00:00:00 GMT") + " " + Date.parse(new Date(1142424000000).toUTCString()); });
line("parse local", function () { return Date.parse("2006/03/15 12:30:00") + " " + Date.parse("March 15, 2006"); });
line("utc one argument", function () { return Date.UTC(2000); });
line("parse dotted", function () { return Date.parse("1.2.05"); });
line("invalid", function () { return new Date(NaN) + " " + new Date(8.64e15 + 1).getTime() + " " + isNaN(new Date("nonsense")); });
line("valueOf", function () { return new Date(12345).valueOf() + " " + (new Date(5) - new Date(2)) + " " + typeof (new Date(0) + 1); });
line("year", function () { return new Date(0).getYear() + " " + (function () { var d = new Date(0); d.setYear(95); return d.getFullYear(); })(); });
line("not a date", function () { return (function () { try { Date.prototype.getTime.call({}); return "no error"; } catch (e) { return e.name; } })(); });
