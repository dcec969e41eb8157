// String and String.prototype; split and substring are native.

function StringConstruct$132(value) {
  return %ToObject(%PushArgCount() == 0 ? "" : %ToPrimitiveString(0, value));
}

function String$133(value) {
  if (%PushArgCount() == 0) return "";
  return %ToPrimitiveString(0, value);
}

function String_valueOf$134() {
  if (!%TestType(2, this)) throw %NewError(5, 15);
  return this."65538";
}

function String_charAt$135(pos) {
  return %CharAt(%ToPrimitiveString(0, this), %ToInteger(%ToPrimitiveNumber(0, pos)));
}

function String_charCodeAt$136(pos) {
  return %CharCodeAt(%ToPrimitiveString(0, this), %ToInteger(%ToPrimitiveNumber(0, pos)));
}

function String_concat$137(string) {
  var r = %ToPrimitiveString(0, this);
  var n = %PushArgCount();
  for (var i = 0; i < n; i++) r += %ToPrimitiveString(0, %GetArgument(i));
  return r;
}

function String_indexOf$138(search) {
  var position = %PushArgCount() > 1 ? %GetArgument(1) : 0;
  return %IndexOf(%ToPrimitiveString(0, this), %ToPrimitiveString(0, search), %ToPrimitiveNumber(0, position));
}

function String_lastIndexOf$139(search) {
  var position = %PushArgCount() > 1 ? %GetArgument(1) : 0 / 0;
  return %LastIndexOf(%ToPrimitiveString(0, this), %ToPrimitiveString(0, search), %ToPrimitiveNumber(0, position));
}

// The difference of the first differing code units, else of the lengths.
function String_localeCompare$140(that) {
  var s = %ToPrimitiveString(0, this);
  var t = %ToPrimitiveString(0, that);
  var ls = %StringLength(s);
  var lt = %StringLength(t);
  var n = ls < lt ? ls : lt;
  for (var i = 0; i < n; i++) {
    var d = %CharCodeAt(s, i) - %CharCodeAt(t, i);
    if (d != 0) return d;
  }
  return ls - lt;
}

function String_match$141(regexp) {
  var s = %ToPrimitiveString(0, this);
  var re = %TestType(1, regexp) ? regexp : %NewRegExp(%ToPrimitiveString(0, regexp), "");
  if (!re.global) return %RegExpMatch(2, re, s);
  re.lastIndex = 0;
  var a = %NewObjectOfClass(7);
  var n = 0;
  var text;
  // Storing a new element runs no script unless a page defined an
  // accessor by index, so the statics wait for the last match (mode 5).
  while ((text = %RegExpMatch(5, re, s)) !== null) {
    a[n++] = text;
    if (%StringLength(text) == 0) re.lastIndex = re.lastIndex + 1;
  }
  return n == 0 ? null : a;
}

function String_replace$142(searchValue, replaceValue) {
  var callable = %TestType(6, replaceValue);
  var replacement = callable ? null : %ToPrimitiveString(0, replaceValue);
  var subject = %ToPrimitiveString(0, this);
  var size = %StringLength(subject);

  // The replacement string read once: literal texts at the even places and,
  // between them, what each `$` form inserts: a group number (0 the whole
  // match), -1 the subject before the match, -2 the subject after it.
  // `count` is the length of the match arrays, the same for every match.
  function parse_replacement(count) {
    var n = %StringLength(replacement);
    var parts = %NewObjectOfClass(7);
    var k = 0;
    var text = "";
    var from = 0;
    var i = 0;
    while (i < n) {
      if (%CharCodeAt(replacement, i) != 36 || i + 1 >= n) {
        i++;
        continue;
      }
      var c = %CharCodeAt(replacement, i + 1);
      var next = i + 2;
      var ref = null;
      if (c == 36) {
        text += %Substring(replacement, from, i) + "$";
        i = next;
        from = next;
        continue;
      }
      if (c == 38) {
        ref = 0;
      } else if (c == 96) {
        ref = -1;
      } else if (c == 39) {
        ref = -2;
      } else if (c >= 49 && c <= 57 && c - 48 < count) {
        var number = c - 48;
        while (next < n) {
          var d = %CharCodeAt(replacement, next) - 48;
          if (d < 0 || d > 9 || number * 10 + d >= count) break;
          number = number * 10 + d;
          next++;
        }
        ref = number;
      }
      if (ref === null) {
        i++;
        continue;
      }
      parts[k++] = text + %Substring(replacement, from, i);
      parts[k++] = ref;
      text = "";
      i = next;
      from = next;
    }
    parts[k] = text + %Substring(replacement, from, n);
    return parts;
  }

  var regexp = %TestType(1, searchValue);
  var global = regexp && searchValue.global;
  var match;
  var index;
  var result = "";
  var end = 0;
  if (global) {
    searchValue.lastIndex = 0;
    if (!callable && %IndexOf(replacement, "$", 0) < 0) {
      // The same text for every match: the start and lastIndex are all
      // it needs, and no script runs between the matches, so lastIndex
      // past a match that is not empty is already what it must become,
      // and only the last match's statics can be seen (held: mode 4).
      while (true) {
        index = %RegExpMatch(4, searchValue, subject);
        if (index === null) return result + %Substring(subject, end, size);
        var after = searchValue.lastIndex;
        result += %Substring(subject, end, index);
        result += replacement;
        end = after;
        if (after == index) searchValue.lastIndex = index + 1;
      }
    }
  }
  var length;
  if (global && callable) {
    // Each match's arguments are its exec array with the position and the
    // subject after it; lastIndex is written after each call, which may
    // have moved it. Up to two groups the arguments are passed as they
    // stand, without appending to the array.
    while (true) {
      match = %RegExpMatch(2, searchValue, subject);
      if (match === null) return result + %Substring(subject, end, size);
      index = match.index;
      var whole = match[0];
      length = %StringLength(whole);
      result += %Substring(subject, end, index);
      var n = match.length;
      var value;
      if (n == 1) {
        value = %Call(replaceValue, null, whole, index, subject);
      } else if (n == 2) {
        value = %Call(replaceValue, null, whole, match[1], index, subject);
      } else if (n == 3) {
        value = %Call(replaceValue, null, whole, match[1], match[2], index, subject);
      } else {
        match[n] = index;
        match[n + 1] = subject;
        value = %CallWithArrayArgs(replaceValue, null, match);
      }
      result += %ToPrimitiveString(0, value);
      end = index + length;
      searchValue.lastIndex = index + (length > 1 ? length : 1);
    }
  }
  var search = regexp ? null : %ToPrimitiveString(0, searchValue);
  while (true) {
    if (regexp) {
      match = %RegExpMatch(2, searchValue, subject);
      if (match === null) return global ? result + %Substring(subject, end, size) : subject;
      index = match.index;
    } else {
      index = %IndexOf(subject, search, 0);
      if (index < 0) return subject;
      match = %NewObjectOfClass(7);
      match[0] = search;
    }
    length = %StringLength(match[0]);
    result += %Substring(subject, end, index);
    // A text replacement goes on in the loop below.
    if (!callable) break;
    // The function's arguments: the match, its captures, its position and
    // the subject.
    var k = match.length;
    match[k] = index;
    match[k + 1] = subject;
    result += %ToPrimitiveString(0, %CallWithArrayArgs(replaceValue, null, match));
    end = index + length;
    if (!global) return result + %Substring(subject, end, size);
    searchValue.lastIndex = index + (length > 1 ? length : 1);
  }
  // The replacement parsed once, for the first match, and expanded for it
  // and every later one. No script runs between the later matches, so
  // lastIndex past one that is not empty is already right, and their
  // statics are held (mode 6).
  var parts = parse_replacement(match.length);
  var count = parts.length;
  var text = parts[0];
  while (true) {
    result += text;
    for (var i = 1; i < count; i += 2) {
      var ref = parts[i];
      if (ref >= 0) {
        var group = match[ref];
        if (group !== void 0) result += group;
      } else if (ref == -1) {
        result += %Substring(subject, 0, index);
      } else {
        result += %Substring(subject, index + length, size);
      }
      result += parts[i + 1];
    }
    end = index + length;
    if (!global) return result + %Substring(subject, end, size);
    if (length == 0) searchValue.lastIndex = index + 1;
    match = %RegExpMatch(6, searchValue, subject);
    if (match === null) return result + %Substring(subject, end, size);
    index = match.index;
    length = %StringLength(match[0]);
    result += %Substring(subject, end, index);
  }
}

function String_search$143(regexp) {
  var re = %NewRegExp(%TestType(1, regexp) ? regexp : %ToPrimitiveString(0, regexp), "g");
  var at = %RegExpMatch(0, re, %ToPrimitiveString(0, this));
  return at === null ? -1 : at;
}

function String_slice$144(start, end) {
  var s = %ToPrimitiveString(0, this);
  var n = %StringLength(s);
  var from = %ToInteger(%ToPrimitiveNumber(0, start));
  var to = end === void 0 ? n : %ToInteger(%ToPrimitiveNumber(0, end));
  from = from < 0 ? (n + from > 0 ? n + from : 0) : (from < n ? from : n);
  to = to < 0 ? (n + to > 0 ? n + to : 0) : (to < n ? to : n);
  if (to <= from) return "";
  return %Substring(s, from, to);
}

function String_toLowerCase$147() {
  return %ToLowerCase(%ToPrimitiveString(0, this));
}

function String_toUpperCase$148() {
  return %ToUpperCase(%ToPrimitiveString(0, this));
}

function String_fromCharCode$149(code) {
  var n = %PushArgCount();
  if (n == 1) return %FromCharCode(%ToPrimitiveNumber(0, code));
  var r = "";
  for (var i = 0; i < n; i++) r += %FromCharCode(%ToPrimitiveNumber(0, %GetArgument(i)));
  return r;
}

// A negative length swaps the two ends.
function String_substr$150(start, length) {
  var s = %ToPrimitiveString(0, this);
  var n = %StringLength(s);
  var from = %ToInteger(%ToPrimitiveNumber(0, start));
  if (from >= n) return "";
  if (from < 0) {
    from += n;
    if (from < 0) from = 0;
  }
  var count = length === void 0 ? n - from : %ToInteger(%ToPrimitiveNumber(0, length));
  return %Substring(s, from, from + count);
}

function String_big$151() { return "<BIG>" + %ToPrimitiveString(0, this) + "</BIG>"; }
function String_blink$152() { return "<BLINK>" + %ToPrimitiveString(0, this) + "</BLINK>"; }
function String_bold$153() { return "<B>" + %ToPrimitiveString(0, this) + "</B>"; }
function String_fixed$154() { return "<TT>" + %ToPrimitiveString(0, this) + "</TT>"; }
function String_italics$155() { return "<I>" + %ToPrimitiveString(0, this) + "</I>"; }
function String_small$156() { return "<SMALL>" + %ToPrimitiveString(0, this) + "</SMALL>"; }
function String_strike$157() { return "<STRIKE>" + %ToPrimitiveString(0, this) + "</STRIKE>"; }
function String_sub$158() { return "<SUB>" + %ToPrimitiveString(0, this) + "</SUB>"; }
function String_sup$159() { return "<SUP>" + %ToPrimitiveString(0, this) + "</SUP>"; }

// The argument goes in with the conversion of "+", unescaped.
function String_anchor$160(name) {
  return "<A NAME=\"" + name + "\">" + %ToPrimitiveString(0, this) + "</A>";
}

function String_fontcolor$161(color) {
  return "<FONT COLOR=\"" + color + "\">" + %ToPrimitiveString(0, this) + "</FONT>";
}

function String_fontsize$162(size) {
  return "<FONT SIZE=\"" + size + "\">" + %ToPrimitiveString(0, this) + "</FONT>";
}

function String_link$163(url) {
  return "<A HREF=\"" + url + "\">" + %ToPrimitiveString(0, this) + "</A>";
}
