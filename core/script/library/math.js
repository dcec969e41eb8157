// The Math functions in script; max and min are native.

function Math_abs$89(x) { return %Abs(%ToPrimitiveNumber(0, x)); }
function Math_acos$90(x) { return %Acos(%ToPrimitiveNumber(0, x)); }
function Math_asin$91(x) { return %Asin(%ToPrimitiveNumber(0, x)); }
function Math_atan$92(x) { return %Atan(%ToPrimitiveNumber(0, x)); }

function Math_atan2$93(y, x) {
  y = %ToPrimitiveNumber(0, y);
  x = %ToPrimitiveNumber(0, x);
  if (y != y || x != x) return 0 / 0;
  return %Atan2(y, x);
}

function Math_ceil$94(x) { return %Ceil(%ToPrimitiveNumber(0, x)); }
function Math_cos$95(x) { return %Cos(%ToPrimitiveNumber(0, x)); }
function Math_exp$96(x) { return %Exp(%ToPrimitiveNumber(0, x)); }
function Math_floor$97(x) { return %Floor(%ToPrimitiveNumber(0, x)); }
function Math_log$98(x) { return %Log(%ToPrimitiveNumber(0, x)); }

// A NaN exponent gives NaN and a zero one 1; 1 and -1 to an infinite power
// are NaN.
function Math_pow$101(x, y) {
  x = %ToPrimitiveNumber(0, x);
  y = %ToPrimitiveNumber(0, y);
  if (y != y) return 0 / 0;
  if (y == 0) return 1;
  if ((x == 1 || x == -1) && !%TestType(16, y)) return 0 / 0;
  return %Pow(x, y);
}

function Math_random$102(a, b) { return %Random(); }
function Math_round$103(x) { return %Round(%ToPrimitiveNumber(0, x)); }
function Math_sin$104(x) { return %Sin(%ToPrimitiveNumber(0, x)); }
function Math_sqrt$105(x) { return %Sqrt(%ToPrimitiveNumber(0, x)); }
function Math_tan$106(x) { return %Tan(%ToPrimitiveNumber(0, x)); }
