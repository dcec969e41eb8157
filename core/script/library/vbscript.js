// The VBScript bridge. A page's VBScript block arrives as one text between
// the lines "NHVBS::BEGIN" and "NHVBS::END"; each recogniser matches it
// with its stored pattern and, on a match, sets the globals the block would
// have set from the page's navigator. A block none accepts fails with the
// string "NHVBS". The patterns are placeholders: no real block is known.

function __Nimbo_Internal_NHVBS$164(text) {
  // Flash of at least `version`: only the one digit before the first "."
  // of the plug-in's description is read.
  function hs(version) {
    var types = navigator.mimeTypes;
    if (!types) return false;
    var type = types["application/x-shockwave-flash"];
    if (!type) return false;
    var plugin = type.enabledPlugin;
    if (!plugin) return false;
    var description = %ToPrimitiveString(0, plugin.description);
    var dot = %IndexOf(description, ".", 0);
    if (dot < 0) return false;
    var from = dot > 0 ? dot - 1 : 0;
    return %ParseInt(%Substring(description, from, %StringLength(description)), 0) >= version;
  }

  function vb1() {
    var m = %RegExpMatch(2, %NewRegExp("VB1_STRING", "g"), text);
    if (m === null || m.length != 3) return false;
    window[m[1]] = hs(%ParseInt(%ToPrimitiveString(0, m[2]), 0));
    return true;
  }

  function vb2() {
    if (%RegExpMatch(2, %NewRegExp("VB2_STRING", "g"), text) === null) return false;
    flashActX = function (v) {
      if (hs(v)) return {};
    };
    return true;
  }

  function vb3() {
    return %RegExpMatch(2, %NewRegExp("VB3_STRING", "g"), text) !== null;
  }

  function vb4() {
    var m = %RegExpMatch(2, %NewRegExp("VB4_STRING", "g"), text);
    if (m === null || m.length != 3) return false;
    plugin = false;
    dcmaxversion = %ParseInt(%ToPrimitiveString(0, m[1]), 0);
    dcminversion = %ParseInt(%ToPrimitiveString(0, m[2]), 0);
    plugin = hs(dcmaxversion);
    while (!plugin) {
      dcmaxversion = dcmaxversion - 1;
      if (dcmaxversion < dcminversion) break;
      plugin = hs(dcmaxversion);
    }
    return true;
  }

  function vb5() {
    if (%RegExpMatch(2, %NewRegExp("VB5_STRING", "g"), text) === null) return false;
    flash2Installed = hs(2);
    flash3Installed = hs(3);
    flash4Installed = hs(4);
    flash5Installed = hs(5);
    flash6Installed = hs(6);
    flash7Installed = hs(7);
    return true;
  }

  function vb6() {
    if (%RegExpMatch(2, %NewRegExp("VB6_STRING", "g"), text) === null) return false;
    var plugins = navigator.plugins;
    for (var i = 0; i < plugins.length; i++) {
      if (%IndexOf(%ToPrimitiveString(0, plugins[i].name), "RealPlayer", 0) >= 0) ssit_RealPresent = 1;
    }
    return true;
  }

  function vb7() {
    if (%RegExpMatch(2, %NewRegExp("VB7_STRING", "g"), text) === null) return false;
    for (var v = 2; v <= 7; v++) {
      if (hs(v)) {
        flashed = 1;
        flashver = v;
      }
    }
    return true;
  }

  text = %ToPrimitiveString(0, text);
  if (vb1() || vb2() || vb3() || vb4() || vb5() || vb6() || vb7()) return;
  throw "NHVBS";
}
