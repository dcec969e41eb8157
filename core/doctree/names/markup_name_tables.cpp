// Made once from the name lists by a script; names in code order, which is
// also length order, with the start of each length and the code a look-up
// answers (the position's own but for the two aliases).
#include "core/doctree/names/name_table.h"

namespace {

// The code of a tag is 256 plus its position, so a is 256, p is 257 and li, at position 7, is 263.
// Names of one length are in no alphabetical order, which rules out a binary search. Inserting a
// name moves the code of each later one, and the buckets and codes below have to be made again
// with it.
constexpr const uni_char* kHtmlTagsNames[] = {
    u"a", u"p", u"i", u"b", u"u", u"s", u"q", u"li", u"ul", u"ol", u"dl", u"dt", u"dd", u"h1",
    u"h2", u"h3", u"h4", u"h5", u"h6", u"hr", u"br", u"em", u"tt", u"th", u"tr", u"td", u"bq",
    u"img", u"pre", u"dir", u"div", u"kbd", u"var", u"xmp", u"map", u"wbr", u"big", u"dfn", u"sub",
    u"sup", u"bdo", u"col", u"del", u"ins", u"xml", u"menu", u"font", u"area", u"meta", u"nobr",
    u"form", u"head", u"body", u"base", u"html", u"cite", u"code", u"samp", u"span", u"link",
    u"abbr", u"table", u"input", u"title", u"frame", u"small", u"style", u"image", u"embed",
    u"param", u"label", u"tbody", u"tfoot", u"thead", u"blink", u"object", u"canvas", u"applet",
    u"strike", u"strong", u"select", u"option", u"center", u"script", u"keygen", u"button",
    u"iframe", u"legend", u"output", u"caption", u"address", u"isindex", u"listing", u"bgsound",
    u"noembed", u"marquee", u"acronym", u"textarea", u"basefont", u"frameset", u"noframes",
    u"noscript", u"colgroup", u"optgroup", u"fieldset", u"datalist", u"plaintext", u"blockquote",
    u"event-source",
};
// Entry n is the first position of the names with n characters, and entry n + 1 is where they end.
// Length 2 goes from 7 up to but not including 27, which is li to bq, 20 names. Length 11 has
// none, so entries 11 and 12 are both 108, and event-source, with 12 characters, sits at 108. The
// last entry, 109, closes the range of the longest length.
constexpr uint16_t kHtmlTagsBuckets[] = {0, 0, 7, 27, 45, 61, 75, 89, 97, 106, 107, 108, 108, 109};
// Position 67 is image, which answers 283 and not 323. That is the code of img at position 27, so
// both spellings give one element type, and the position of 283 leads back to img. The name image
// still takes up its place in the list; without it the names from embed onward would each move
// down by one code.
constexpr uint16_t kHtmlTagsCodes[] = {
    256, 257, 258, 259, 260, 261, 262, 263, 264, 265, 266, 267, 268, 269, 270, 271, 272, 273, 274,
    275, 276, 277, 278, 279, 280, 281, 282, 283, 284, 285, 286, 287, 288, 289, 290, 291, 292, 293,
    294, 295, 296, 297, 298, 299, 300, 301, 302, 303, 304, 305, 306, 307, 308, 309, 310, 311, 312,
    313, 314, 315, 316, 317, 318, 319, 320, 321, 322, 283, 324, 325, 326, 327, 328, 329, 330, 331,
    332, 333, 334, 335, 336, 337, 338, 339, 340, 341, 342, 343, 344, 345, 346, 347, 348, 349, 350,
    351, 352, 353, 354, 355, 356, 357, 358, 359, 360, 361, 362, 363, 364,
};

// Attribute codes start at 8: id is 8, src is 9, and repeat-template, at position 169, is 177.
// This keeps them clear of 1, the answer for an unknown attribute name. A word can be both a tag
// and an attribute with unrelated codes: title is 319 as a tag and 49 here.
constexpr const uni_char* kHtmlAttributesNames[] = {
    u"id", u"src", u"alt", u"rel", u"rev", u"dir", u"for", u"min", u"max", u"href", u"name",
    u"type", u"size", u"rows", u"cols", u"data", u"text", u"link", u"loop", u"face", u"code",
    u"abbr", u"axis", u"char", u"cite", u"lang", u"span", u"wrap", u"help", u"form", u"step",
    u"list", u"role", u"class", u"style", u"width", u"align", u"value", u"ismap", u"vlink",
    u"color", u"title", u"clear", u"xmlns", u"media", u"label", u"start", u"shape", u"alink",
    u"defer", u"frame", u"rules", u"scope", u"event", u"height", u"nowrap", u"action", u"method",
    u"border", u"valign", u"vspace", u"hspace", u"coords", u"nohref", u"dynsrc", u"usemap",
    u"target", u"prompt", u"onload", u"onblur", u"hidden", u"accept", u"object", u"scheme",
    u"seqnum", u"repeat", u"colspan", u"rowspan", u"compact", u"checked", u"bgcolor", u"noshade",
    u"enctype", u"content", u"onclick", u"onabort", u"onerror", u"onfocus", u"onreset", u"archive",
    u"charoff", u"charset", u"classid", u"declare", u"headers", u"onkeyup", u"profile", u"standby",
    u"summary", u"version", u"pattern", u"replace", u"oninput", u"onevent", u"multiple",
    u"selected", u"disabled", u"language", u"noresize", u"onchange", u"onresize", u"onscroll",
    u"onsubmit", u"onunload", u"codebase", u"codetype", u"datetime", u"hreflang", u"longdesc",
    u"onselect", u"readonly", u"tabindex", u"behavior", u"template", u"required", u"maxlength",
    u"direction", u"topmargin", u"scrolling", u"challenge", u"accesskey", u"onkeydown",
    u"valuetype", u"onmouseup", u"oninvalid", u"inputmode", u"autofocus", u"precision",
    u"background", u"http-equiv", u"leftmargin", u"onmouseout", u"ondblclick", u"onkeypress",
    u"repeat-min", u"repeat-max", u"cellspacing", u"cellpadding", u"marginwidth", u"frameborder",
    u"onmouseover", u"pluginspace", u"onmousedown", u"onmousemove", u"scrolldelay", u"onforminput",
    u"rightmargin", u"bgproperties", u"marginheight", u"bottommargin", u"framespacing",
    u"scrollamount", u"unselectable", u"onformchange", u"autocomplete", u"onmousewheel",
    u"repeat-start", u"accept-charset", u"contenteditable", u"repeat-template",
};
// The longest names have 15 characters, yet the entries go on to length 21, with 170 as both start
// and end from length 16 upward. A name of 17 characters is therefore within the limit but meets
// an empty range. Length 13 is empty too: repeat-start at 166 is followed directly by
// accept-charset at 167.
constexpr uint16_t kHtmlAttributesBuckets[] = {0, 0, 0, 1, 9, 33, 54, 76, 104, 125, 138, 146, 157, 167, 167, 168, 170, 170, 170, 170, 170, 170, 170};
// Position 74 is seqnum, which answers 54 and not 82. That is the code of start at position 46, so
// a reader of start gets a value written as seqnum as well, and the code alone no longer tells
// which of the two was written.
constexpr uint16_t kHtmlAttributesCodes[] = {
    8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
    32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55,
    56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79,
    80, 81, 54, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102,
    103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121,
    122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140,
    141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159,
    160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177,
};

// Numbering starts at 256 again, so card, at position 3, has 259, which is b in the HTML list. A
// tag code has a meaning only together with its namespace. Names that WML has in common with HTML,
// such as p and br, are not in this list.
constexpr const uni_char* kWmlTagsNames[] = {
    u"do", u"go", u"wml", u"card", u"noop", u"prev", u"timer", u"access", u"anchor", u"setvar",
    u"widget", u"onevent", u"refresh", u"template", u"postfield",
};
// No name has a single character, so entries 0 to 2 are all 0 and the first range with names is
// length 2, holding do and go. Length 6 goes from 7 to 11: access, anchor, setvar and widget.
constexpr uint16_t kWmlTagsBuckets[] = {0, 0, 0, 2, 3, 6, 7, 11, 13, 14, 15};
// There is no alias here, so each code is plainly 256 plus the position, ending with 270 for
// postfield at position 14. The array is still needed, because MakeNameTable takes one for each
// table.
constexpr uint16_t kWmlTagsCodes[] = {
    256, 257, 258, 259, 260, 261, 262, 263, 264, 265, 266, 267, 268, 269, 270,
};

// These are upper case, unlike the WML tags and the HTML attributes, so a comparison with names as
// written in a document has to allow for case. The prefix and colon of XML:LANG and XML:SPACE are
// part of the name and of its length: XML:LANG has 8 characters and stands at position 25, among
// the names of length 8.
constexpr const uni_char* kWmlAttributesNames[] = {
    u"ID", u"HREF", u"TYPE", u"NAME", u"MODE", u"PATH", u"CLASS", u"TITLE", u"VALUE", u"LABEL",
    u"INAME", u"FORUA", u"METHOD", u"ONPICK", u"FORMAT", u"IVALUE", u"DOMAIN", u"EMPTYOK",
    u"ONTIMER", u"ENCTYPE", u"ORDERED", u"TABINDEX", u"MULTIPLE", u"LOCALSRC", u"OPTIONAL",
    u"XML:LANG", u"ACCESSKEY", u"XML:SPACE", u"NEWCONTEXT", u"SENDREFERER", u"CACHE-CONTROL",
    u"ONENTERFORWARD", u"ACCEPT-CHARSET", u"ONENTERBACKWARD",
};
// Lengths 3 and 12 are empty: entries 3 and 4 are both 1, and entries 12 and 13 are both 30.
// CACHE-CONTROL, with 13 characters, is at 30, and its range ends at 31.
constexpr uint16_t kWmlAttributesBuckets[] = {0, 0, 0, 1, 1, 6, 12, 17, 21, 26, 28, 29, 30, 30, 31, 33, 34};
// HREF is 9 here, while in the HTML list 9 is src and href is 17. A code obtained for one
// namespace must not be turned back into a name through the table of another.
constexpr uint16_t kWmlAttributesCodes[] = {
    8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
    32, 33, 34, 35, 36, 37, 38, 39, 40, 41,
};

// SVG names are case-sensitive, so spellings such as clipPath and feGaussianBlur must stay exactly
// as they are; the text here is also what a code is turned back into.
constexpr const uni_char* kSvgTagsNames[] = {
    u"a", u"g", u"set", u"svg", u"use", u"defs", u"desc", u"font", u"line", u"mask", u"path",
    u"rect", u"stop", u"text", u"tref", u"view", u"audio", u"style", u"glyph", u"hkern", u"image",
    u"mpath", u"title", u"tspan", u"vkern", u"video", u"circle", u"cursor", u"feTile", u"filter",
    u"marker", u"script", u"symbol", u"switch", u"tbreak", u"handler", u"animate", u"ellipse",
    u"feBlend", u"feFlood", u"feImage", u"feMerge", u"feFuncR", u"feFuncG", u"feFuncB", u"feFuncA",
    u"pattern", u"polygon", u"discard", u"clipPath", u"feOffset", u"metadata", u"textArea",
    u"textPath", u"polyline", u"altGlyph", u"prefetch", u"animation", u"font-face", u"solidColor",
    u"feMergeNode", u"feComposite", u"feSpotLight", u"animateColor", u"feMorphology",
    u"fePointLight", u"feTurbulence", u"font-face-src", u"font-face-uri", u"animateMotion",
    u"color-profile", u"feColorMatrix", u"foreignObject", u"missing-glyph", u"font-face-name",
    u"definition-src", u"feDistantLight", u"feGaussianBlur", u"linearGradient", u"radialGradient",
    u"animateTransform", u"feConvolveMatrix", u"font-face-format", u"feDiffuseLighting",
    u"feDisplacementMap", u"feSpecularLighting", u"feComponentTransfer",
};
// No tag has 2 or 15 characters: entries 2 and 3 are both 2, and entries 15 and 16 are both 80.
// Length 7 is the fullest, from 35 to 49, with the 14 names from handler to discard.
constexpr uint16_t kSvgTagsBuckets[] = {0, 0, 2, 2, 5, 16, 26, 35, 49, 57, 59, 60, 63, 67, 74, 80, 80, 83, 85, 86, 87};
// The 87 names take 256 to 342 without an alias. In particular image, at position 20, has its own
// code 276 here, whereas the HTML list gives that name the code of img.
constexpr uint16_t kSvgTagsCodes[] = {
    256, 257, 258, 259, 260, 261, 262, 263, 264, 265, 266, 267, 268, 269, 270, 271, 272, 273, 274,
    275, 276, 277, 278, 279, 280, 281, 282, 283, 284, 285, 286, 287, 288, 289, 290, 291, 292, 293,
    294, 295, 296, 297, 298, 299, 300, 301, 302, 303, 304, 305, 306, 307, 308, 309, 310, 311, 312,
    313, 314, 315, 316, 317, 318, 319, 320, 321, 322, 323, 324, 325, 326, 327, 328, 329, 330, 331,
    332, 333, 334, 335, 336, 337, 338, 339, 340, 341, 342,
};

// With 281 names the codes reach 288 and so run past 256, where tag codes begin: 256 is the
// attribute maskContentUnits as well as the tag a. A bare number does not show whether it stands
// for a tag or an attribute, so the two kinds must be kept apart by whoever stores them.
constexpr const uni_char* kSvgAttributesNames[] = {
    u"x", u"y", u"r", u"d", u"z", u"k", u"cx", u"cy", u"x1", u"x2", u"y1", u"y2", u"id", u"rx",
    u"ry", u"to", u"dy", u"dx", u"by", u"fx", u"fy", u"in", u"k1", u"k2", u"k3", u"k4", u"g1",
    u"g2", u"u1", u"u2", u"in2", u"dur", u"end", u"max", u"min", u"fill", u"name", u"font", u"from",
    u"type", u"path", u"bbox", u"clip", u"mask", u"mode", u"bias", u"refX", u"refY", u"lang",
    u"seed", u"color", u"width", u"scale", u"style", u"class", u"title", u"stemv", u"stemh",
    u"slope", u"media", u"begin", u"onend", u"order", u"nav-up", u"stroke", u"height", u"radius",
    u"rotate", u"filter", u"method", u"offset", u"origin", u"points", u"values", u"ascent",
    u"widths", u"target", u"onload", u"onzoom", u"result", u"cursor", u"orient", u"display",
    u"opacity", u"targetX", u"targetY", u"azimuth", u"onclick", u"onabort", u"onerror", u"onbegin",
    u"viewBox", u"version", u"descent", u"hanging", u"unicode", u"restart", u"spacing", u"divisor",
    u"kerning", u"overlay", u"nav-prev", u"nav-next", u"nav-left", u"nav-down", u"edgeMode",
    u"operator", u"overflow", u"onrepeat", u"onresize", u"onscroll", u"onunload", u"calcMode",
    u"keyTimes", u"additive", u"x-height", u"panose-1", u"exponent", u"editable", u"nav-right",
    u"transform", u"font-size", u"clip-path", u"direction", u"amplitude", u"intercept",
    u"elevation", u"clip-rule", u"fill-rule", u"repeatDur", u"keyPoints", u"onmouseup",
    u"onfocusin", u"maskUnits", u"filterRes", u"pointsAtX", u"pointsAtY", u"pointsAtZ",
    u"focusable", u"v-hanging", u"visibility", u"pathLength", u"stop-color", u"font-style",
    u"accumulate", u"keySplines", u"viewTarget", u"zoomAndPan", u"textLength", u"marker-mid",
    u"marker-end", u"onfocusout", u"onactivate", u"onmouseout", u"numOctaves", u"vert-adv-y",
    u"cap-height", u"alphabetic", u"glyph-name", u"text-align", u"syncMaster", u"nav-up-left",
    u"font-family", u"font-weight", u"startOffset", u"flood-color", u"filterUnits", u"stitchTiles",
    u"text-anchor", u"baseProfile", u"onmousedown", u"onmouseover", u"onmousemove", u"arabic-form",
    u"horiz-adv-x", u"ideographic", u"repeatCount", u"tableValues", u"markerWidth", u"markerUnits",
    u"solid-color", u"audio-level", u"nav-up-right", u"fill-opacity", u"stroke-width",
    u"font-variant", u"font-stretch", u"word-spacing", u"stop-opacity", u"writing-mode",
    u"unicode-bidi", u"kernelMatrix", u"spreadMethod", u"patternUnits", u"marker-start",
    u"lengthAdjust", u"mathematical", u"units-per-em", u"surfaceScale", u"stdDeviation",
    u"markerHeight", u"v-alphabetic", u"snapshotTime", u"syncBehavior", u"flood-opacity",
    u"baseFrequency", u"gradientUnits", u"attributeName", u"attributeType", u"unicode-range",
    u"accent-height", u"clipPathUnits", u"preserveAlpha", u"color-profile", u"v-ideographic",
    u"vector-effect", u"nav-down-left", u"viewport-fill", u"solid-opacity", u"display-align",
    u"requiredFonts", u"syncTolerance", u"nav-down-right", u"focusHighlight", u"stroke-opacity",
    u"baseline-shift", u"letter-spacing", u"text-rendering", u"pointer-events", u"systemLanguage",
    u"horiz-origin-x", u"stroke-linecap", u"primitiveUnits", u"lighting-color", u"v-mathematical",
    u"line-increment", u"text-decoration", u"color-rendering", u"shape-rendering",
    u"stroke-linejoin", u"image-rendering", u"diffuseConstant", u"requiredFormats",
    u"stroke-dasharray", u"font-size-adjust", u"kernelUnitLength", u"specularExponent",
    u"specularConstant", u"maskContentUnits", u"patternTransform", u"requiredFeatures",
    u"xChannelSelector", u"yChannelSelector", u"contentStyleType", u"stroke-dashoffset",
    u"stroke-miterlimit", u"dominant-baseline", u"limitingConeAngle", u"gradientTransform",
    u"overline-position", u"initialVisibility", u"contentScriptType", u"enable-background",
    u"transformBehavior", u"alignment-baseline", u"underline-position", u"overline-thickness",
    u"requiredExtensions", u"patternContentUnits", u"color-interpolation", u"underline-thickness",
    u"preserveAspectRatio", u"syncBehaviorDefault", u"syncToleranceDefault",
    u"viewport-fill-opacity", u"strikethrough-position", u"strikethrough-thickness",
    u"externalResourcesRequired", u"glyph-orientation-vertical", u"color-interpolation-filters",
    u"glyph-orientation-horizontal",
};
// Thirty entries serve lengths 0 to 28; the longest name, glyph-orientation-horizontal, is at
// position 280. Length 24 is empty, as entries 24 and 25 are both 277. Length 2 is the fullest,
// with the 24 names from position 6 up to 30.
constexpr uint16_t kSvgAttributesBuckets[] = {0, 0, 6, 30, 35, 50, 63, 82, 101, 119, 140, 161, 182, 204, 222, 236, 243, 254, 264, 268, 273, 274, 275, 276, 277, 277, 278, 279, 280, 281};
// Codes above 255 occur here, so an attribute code does not fit in one byte. The name id answers
// 20 in this list but 8 in the HTML one, where 8 in this list is x; a test for id needs the
// namespace as well.
constexpr uint16_t kSvgAttributesCodes[] = {
    8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
    32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55,
    56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79,
    80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102,
    103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121,
    122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140,
    141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159,
    160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178,
    179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195, 196, 197,
    198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215, 216,
    217, 218, 219, 220, 221, 222, 223, 224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235,
    236, 237, 238, 239, 240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254,
    255, 256, 257, 258, 259, 260, 261, 262, 263, 264, 265, 266, 267, 268, 269, 270, 271, 272, 273,
    274, 275, 276, 277, 278, 279, 280, 281, 282, 283, 284, 285, 286, 287, 288,
};

// Made at compile time from the names.
constexpr auto kHtmlTagsSlots = MakeNameSlots(kHtmlTagsNames);
// The size is deduced from the name array, so the slots follow a changed list with no further
// edit. The buckets and codes are separate literal lists and do not.
constexpr auto kHtmlAttributesSlots = MakeNameSlots(kHtmlAttributesNames);
constexpr auto kWmlTagsSlots = MakeNameSlots(kWmlTagsNames);
constexpr auto kWmlAttributesSlots = MakeNameSlots(kWmlAttributesNames);
constexpr auto kSvgTagsSlots = MakeNameSlots(kSvgTagsNames);
constexpr auto kSvgAttributesSlots = MakeNameSlots(kSvgAttributesNames);
// One list whose flag is false stops the build. A table added later needs its own flag in this
// condition, since nothing else here tests it.
static_assert(kHtmlTagsSlots.ascii && kHtmlAttributesSlots.ascii && kWmlTagsSlots.ascii &&
              kWmlAttributesSlots.ascii && kSvgTagsSlots.ascii && kSvgAttributesSlots.ascii);

// The count and the longest length follow from the arrays.
template <size_t N, size_t B>
constexpr NameTable MakeNameTable(const uni_char* const (&names)[N], const uint16_t (&buckets)[B],
                                  const uint16_t* codes, uint16_t first_code,
                                  const NameSlots<N>& slots) {
  // B counts one entry for each length from 0 to the longest and one closing entry, hence B - 2:
  // the 14 HTML tag buckets give 12, the length of event-source. The codes arrive as a bare
  // pointer, so the compiler cannot check that there are N of them. N and B - 2 are constants
  // inside braces, so one that does not fit its field is a compile error and not a silent cut.
  return {names, buckets, codes, first_code, N, B - 2, slots.slots, NameSlots<N>::kSize - 1};
}

}  // namespace

// The 256 is written by hand and has to equal the first entry of kHtmlTagsCodes; a different
// number would still compile, but positions worked out from codes would be wrong.
const NameTable HtmlTags =
    MakeNameTable(kHtmlTagsNames, kHtmlTagsBuckets, kHtmlTagsCodes, 256, kHtmlTagsSlots);
// The 23 buckets make the longest length 21, although no name here has more than 15 characters.
// The first code is 8, as in the other attribute tables.
const NameTable HtmlAttributes = MakeNameTable(kHtmlAttributesNames, kHtmlAttributesBuckets,
                                               kHtmlAttributesCodes, 8, kHtmlAttributesSlots);
// The type of the slots carries the name count, 15 here, so the slots of the 109 HTML tags would
// not compile in their place. Buckets or codes of another table would, so these must be matched by
// eye.
const NameTable WmlTags =
    MakeNameTable(kWmlTagsNames, kWmlTagsBuckets, kWmlTagsCodes, 256, kWmlTagsSlots);
// The 17 buckets give a longest length of 15, that of ONENTERBACKWARD, for 34 names.
const NameTable WmlAttributes = MakeNameTable(kWmlAttributesNames, kWmlAttributesBuckets,
                                              kWmlAttributesCodes, 8, kWmlAttributesSlots);
// The 21 buckets give a longest length of 19, that of feComponentTransfer.
const NameTable SvgTags =
    MakeNameTable(kSvgTagsNames, kSvgTagsBuckets, kSvgTagsCodes, 256, kSvgTagsSlots);
// First code and count must agree with the code list: 8 + 281 - 1 is 288, its last entry.
const NameTable SvgAttributes = MakeNameTable(kSvgAttributesNames, kSvgAttributesBuckets,
                                              kSvgAttributesCodes, 8, kSvgAttributesSlots);
