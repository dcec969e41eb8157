// Array and Array.prototype. Lengths are read through ToUint32 unless a
// function says otherwise.

// One number argument is the length; otherwise the arguments are the elements.
function Array$0() {
  var n = %PushArgCount();
  var a = %NewObjectOfClass(7);
  if (n == 1 && %TestType(13, %GetArgument(0))) {
    a.length = %GetArgument(0);
    return a;
  }
  for (var i = 0; i < n; i++) a[i] = %GetArgument(i);
  return a;
}

function Array_toString$1() {
  var length = %ToUint32(%ToPrimitiveNumber(0, this.length));
  var r = "";
  for (var k = 0; k < length; k++) {
    if (k > 0) r += ",";
    var e = this[k];
    if (e != null) r += %ToPrimitiveString(0, e);
  }
  return r;
}

function Array_toLocaleString$2() {
  var length = this.length;
  if (!(length > 0)) return "";
  var r = "";
  for (var k = 0; k < length; k++) {
    if (k > 0) r += ",";
    var e = this[k];
    if (e != null) r += %ToPrimitiveString(0, e.toLocaleString());
  }
  return r;
}

// Arrays and arguments objects are spread, this first.
function Array_concat$3(item) {
  var a = %NewObjectOfClass(7);
  var n = 0;
  var count = %PushArgCount();
  var e = this;
  var i = -1;
  while (true) {
    if (%TestType(7, e)) {
      var length = %ToUint32(%ToPrimitiveNumber(0, e.length));
      for (var k = 0; k < length; k++, n++) {
        if (k in e) a[n] = e[k];
      }
    } else {
      a[n++] = e;
    }
    if (++i >= count) break;
    e = %GetArgument(i);
  }
  a.length = n;
  return a;
}

function Array_join$4(separator) {
  var length = %ToUint32(%ToPrimitiveNumber(0, this.length));
  var s = separator === void 0 ? "," : %ToPrimitiveString(0, separator);
  var r = "";
  for (var k = 0; k < length; k++) {
    if (k > 0) r += s;
    var e = this[k];
    if (e != null) r += %ToPrimitiveString(0, e);
  }
  return r;
}

function Array_pop$5() {
  var length = %ToUint32(%ToPrimitiveNumber(0, this.length));
  if (length == 0) {
    this.length = 0;
    return;
  }
  length--;
  var e = this[length];
  delete this[length];
  this.length = length;
  return e;
}

function Array_push$6(item) {
  var length = %ToUint32(%ToPrimitiveNumber(0, this.length));
  var count = %PushArgCount();
  for (var i = 0; i < count; i++) this[length + i] = %GetArgument(i);
  this.length = length + count;
  return length + count;
}

// An element equal to undefined counts as missing: where it would go is deleted.
function Array_reverse$7() {
  var length = %ToUint32(%ToPrimitiveNumber(0, this.length));
  var middle = %Floor(length / 2);
  for (var lower = 0; lower != middle; lower++) {
    var upper = length - lower - 1;
    var low = this[lower];
    var high = this[upper];
    if (high !== void 0) this[lower] = high; else delete this[lower];
    if (low !== void 0) this[upper] = low; else delete this[upper];
  }
  return this;
}

function Array_shift$8() {
  var length = %ToUint32(%ToPrimitiveNumber(0, this.length));
  if (length == 0) {
    this.length = 0;
    return;
  }
  var first = this[0];
  for (var k = 1; k < length; k++) {
    if (k in this) this[k - 1] = this[k]; else delete this[k - 1];
  }
  delete this[length - 1];
  this.length = length - 1;
  return first;
}

function Array_slice$9(start, end) {
  var a = %NewObjectOfClass(7);
  var length = %ToUint32(%ToPrimitiveNumber(0, this.length));
  var from = %ToInteger(%ToPrimitiveNumber(0, start));
  from = from < 0 ? %Max(length + from, 0) : %Min(from, length);
  var to = end === void 0 ? length : %ToInteger(%ToPrimitiveNumber(0, end));
  to = to < 0 ? %Max(length + to, 0) : %Min(to, length);
  var n = 0;
  for (; from < to; from++, n++) {
    if (from in this) a[n] = this[from];
  }
  a.length = n;
  return a;
}

// Holes go to the end and are deleted; the rest is sorted by a stable
// merge sort: runs of 8 sorted by insertion, then merged pairwise, in two
// arrays of its own, so the array is written once at the end and a compare
// function that throws or changes it loses no element. Without a compare
// function the elements compare as texts.
function Array_sort$10(comparefn) {
  var length = %ToUint32(%ToPrimitiveNumber(0, this.length));
  var raw = comparefn === void 0;
  var holes = 0;
  var end = length;
  var v;
  var i = 0;
  while (true) {
    while (end > i && this[end - 1] === void 0) {
      if (!((end - 1) in this)) holes++;
      end--;
    }
    if (i >= end) break;
    if (this[i] !== void 0) {
      i++;
      continue;
    }
    if (!(i in this)) holes++;
    this[i] = this[end - 1];
    this[end - 1] = void 0;
    end--;
  }
  // A hole left in the sorted range stands for a present undefined moved
  // past it, which is deleted: make it present, so no element is lost.
  for (var k = end; k < length - holes; k++) {
    if (!(k in this)) this[k] = void 0;
  }
  for (k = length - holes; k < length; k++) delete this[k];
  var n = length - holes;
  if (n < 2) return this;
  var from = %NewObjectOfClass(7);
  for (k = 0; k < n; k++) from[k] = this[k];
  var left, right, lo, hi, j;
  for (lo = 0; lo < n; lo += 8) {
    hi = %Min(lo + 8, n);
    for (i = lo + 1; i < hi; i++) {
      for (j = i; j > lo; j--) {
        left = from[j - 1];
        right = from[j];
        if (raw ? !(%ToPrimitiveString(0, left) > %ToPrimitiveString(0, right)) : !(comparefn(right, left) < 0)) break;
        from[j - 1] = right;
        from[j] = left;
      }
    }
  }
  var to = %NewObjectOfClass(7);
  for (var width = 8; width < n; width *= 2) {
    for (lo = 0; lo < n; lo = hi) {
      var middle = %Min(lo + width, n);
      hi = %Min(middle + width, n);
      i = lo;
      j = middle;
      k = lo;
      while (i < middle && j < hi) {
        left = from[i];
        right = from[j];
        if (raw ? %ToPrimitiveString(0, left) > %ToPrimitiveString(0, right) : comparefn(right, left) < 0) {
          to[k++] = right;
          j++;
        } else {
          to[k++] = left;
          i++;
        }
      }
      while (i < middle) to[k++] = from[i++];
      while (j < hi) to[k++] = from[j++];
    }
    v = from;
    from = to;
    to = v;
  }
  for (k = 0; k < n; k++) this[k] = from[k];
  return this;
}

// An undefined deleteCount deletes nothing; fewer than two arguments change nothing.
function Array_splice$11(start, deleteCount) {
  var a = %NewObjectOfClass(7);
  var count = %PushArgCount();
  if (count < 2) return a;
  var length = %ToUint32(%ToPrimitiveNumber(0, this.length));
  var from = %ToInteger(%ToPrimitiveNumber(0, start));
  from = from < 0 ? %Max(length + from, 0) : %Min(from, length);
  var removed = deleteCount === void 0 ? 0 : %Min(%Max(%ToInteger(%ToPrimitiveNumber(0, deleteCount)), 0), length - from);
  var k;
  for (k = 0; k < removed; k++) {
    if ((from + k) in this) a[k] = this[from + k];
  }
  a.length = removed;
  var items = count - 2;
  if (items < removed) {
    for (k = from; k < length - removed; k++) {
      if ((k + removed) in this) this[k + items] = this[k + removed]; else delete this[k + items];
    }
    for (k = length; k > length - removed + items; k--) delete this[k - 1];
  } else if (items > removed) {
    for (k = length - removed; k > from; k--) {
      if ((k + removed - 1) in this) this[k + items - 1] = this[k + removed - 1]; else delete this[k + items - 1];
    }
  }
  for (k = 0; k < items; k++) this[from + k] = %GetArgument(k + 2);
  this.length = length - removed + items;
  return a;
}

// An element equal to undefined counts as missing.
function Array_unshift$12() {
  var length = %ToUint32(%ToPrimitiveNumber(0, this.length));
  var count = %PushArgCount();
  for (var k = length; k > 0; k--) {
    var v = this[k - 1];
    if (v !== void 0) this[k + count - 1] = v; else delete this[k + count - 1];
  }
  for (var j = 0; j < count; j++) this[j] = %GetArgument(j);
  this.length = length + count;
  return length + count;
}

// The search starts at no index below 0.
function Array_indexOf$13(element) {
  var length = this.length;
  var from = %ToPrimitiveNumber(0, %GetArgument(1));
  if (from != from) {
    from = 0;
  } else if (from < 0) {
    from = %Ceil(from);
    if (from < 0) from += length;
    if (from < 0) from = 0;
  } else {
    from = %Floor(from);
  }
  for (; from < length; from++) {
    if (from in this && this[from] === element) return from;
  }
  return -1;
}

function Array_lastIndexOf$14(element) {
  var length = this.length;
  var from = %PushArgCount() > 1 ? %ToPrimitiveNumber(0, %GetArgument(1)) : 0 / 0;
  if (from != from) {
    from = length - 1;
  } else if (from < 0) {
    from = %Ceil(from);
    if (from < 0) from += length;
  } else {
    from = %Floor(from);
    if (from >= length) from = length - 1;
  }
  for (; from >= 0; from--) {
    if (from in this && this[from] === element) return from;
  }
  return -1;
}

function Array_map$15(callback) {
  var length = this.length;
  if (!%TestType(6, callback)) throw new TypeError("Function object required for 'map'");
  var self = %PushArgCount() > 1 ? %GetArgument(1) : null;
  var result = new Array(length);
  for (var i = 0; i < length; i++) {
    if (i in this) result[i] = callback.call(self, this[i], i, this);
  }
  return result;
}

function Array_every$16(callback) {
  var length = this.length;
  if (!%TestType(6, callback)) throw new TypeError("Function object required for 'every'");
  var self = %PushArgCount() > 1 ? %GetArgument(1) : null;
  for (var i = 0; i < length; i++) {
    if (i in this && !callback.call(self, this[i], i, this)) return false;
  }
  return true;
}

function Array_some$17(callback) {
  var length = this.length;
  if (!%TestType(6, callback)) throw new TypeError("Function object required for 'some'");
  var self = %PushArgCount() > 1 ? %GetArgument(1) : null;
  for (var i = 0; i < length; i++) {
    if (i in this && callback.call(self, this[i], i, this)) return true;
  }
  return false;
}

function Array_filter$18(callback) {
  var length = this.length;
  if (!%TestType(6, callback)) throw new TypeError("Function object required for 'filter'");
  var self = %PushArgCount() > 1 ? %GetArgument(1) : null;
  var result = %NewObjectOfClass(7);
  for (var i = 0; i < length; i++) {
    if (i in this) {
      var v = this[i];
      if (callback.call(self, v, i, this)) result.push(v);
    }
  }
  return result;
}

function Array_forEach$19(callback) {
  var length = this.length;
  if (!%TestType(6, callback)) throw new TypeError("Function object required for 'forEach'");
  var self = %PushArgCount() > 1 ? %GetArgument(1) : null;
  for (var i = 0; i < length; i++) {
    if (i in this) callback.call(self, this[i], i, this);
  }
}
