// Code in the style of page scripts of the time: browser sniffing, DOM
// walking, string building and timers.
var Util = {
  isIE: navigator.userAgent.indexOf("MSIE") != -1,
  byId: function (id) { return document.getElementById ? document.getElementById(id) : document.all[id]; },
  trim: function (s) { return s.replace(/^\s+|\s+$/g, ""); },
  each: function (list, fn) { for (var i = 0, n = list.length; i < n; i++) if (fn(list[i], i) === false) break; },
  escape: function (s) {
    return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
  }
};
function addEvent(el, type, fn) {
  if (el.addEventListener) el.addEventListener(type, fn, false);
  else if (el.attachEvent) el.attachEvent("on" + type, fn);
  else el["on" + type] = fn;
}
function build(rows) {
  var html = ["<table>"];
  for (var r = 0; r < rows.length; r++) {
    html[html.length] = "<tr><td>" + Util.escape(String(rows[r])) + "</td></tr>";
  }
  html.push("</table>");
  return html.join("");
}
var timer = setTimeout(function () { window.status = "done"; }, 100);
document.write("<p>" + new Date().getFullYear() + "</p>");
