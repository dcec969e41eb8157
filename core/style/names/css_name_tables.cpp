// The CSS name tables: rows in length order, each with the number a look-up
// answers, and the first row of each length. Written by tools/gen_css_names.py
// from css_names.txt; do not edit.
#include "core/style/names/css_name_tables.h"

#include "core/style/names/css_token_codes.h"

namespace {
constexpr CssNameRow kPropertyRows[] = {
    {"CUE", 0}, {"TOP", 1}, {"FILL", 2}, {"MASK", 3}, {"CLIP", 4}, {"FONT", 5}, {"LEFT", 6},
    {"MARK", 7}, {"PAGE", 8}, {"REST", 9}, {"SIZE", 10}, {"CLEAR", 11}, {"COLOR", 12},
    {"FLOAT", 13}, {"WIDTH", 14}, {"MARKS", 15}, {"RIGHT", 16}, {"PAUSE", 17}, {"SPEAK", 18},
    {"STROKE", 19}, {"FILTER", 20}, {"MARKER", 21}, {"MARGIN", 22}, {"WIDOWS", 23}, {"BORDER", 24},
    {"BOTTOM", 25}, {"CURSOR", 26}, {"HEIGHT", 27}, {"QUOTES", 28}, {"NAV-UP", 29},
    {"KERNING", 30}, {"CONTENT", 31}, {"DISPLAY", 32}, {"ORPHANS", 33}, {"PADDING", 34},
    {"Z-INDEX", 35}, {"OUTLINE", 36}, {"OPACITY", 37}, {"-N-LINK", 38}, {"OVERFLOW", 39},
    {"POSITION", 40}, {"ROW-SPAN", 41}, {"NAV-DOWN", 42}, {"NAV-LEFT", 43}, {"CLIP-PATH", 44},
    {"CLIP-RULE", 45}, {"FILL-RULE", 46}, {"DIRECTION", 47}, {"FONT-SIZE", 48}, {"MAX-WIDTH", 49},
    {"MIN-WIDTH", 50}, {"CUE-AFTER", 51}, {"NAV-INDEX", 52}, {"NAV-RIGHT", 53}, {"TEXT-ALIGN", 54},
    {"STOP-COLOR", 55}, {"MARKER-END", 56}, {"MARKER-MID", 57}, {"MAX-HEIGHT", 58},
    {"MIN-HEIGHT", 59}, {"MARGIN-TOP", 60}, {"FONT-STYLE", 61}, {"BACKGROUND", 62},
    {"BORDER-TOP", 63}, {"LIST-STYLE", 64}, {"VISIBILITY", 65}, {"BOX-SIZING", 66},
    {"CUE-BEFORE", 67}, {"MARK-AFTER", 68}, {"REST-AFTER", 69}, {"OVERFLOW-X", 70},
    {"OVERFLOW-Y", 71}, {"AUDIO-LEVEL", 72}, {"SOLID-COLOR", 73}, {"TEXT-ANCHOR", 74},
    {"FLOOD-COLOR", 75}, {"WHITE-SPACE", 76}, {"LINE-HEIGHT", 77}, {"COLUMN-SPAN", 78},
    {"FONT-FAMILY", 79}, {"FONT-WEIGHT", 80}, {"BORDER-LEFT", 81}, {"PADDING-TOP", 82},
    {"MARGIN-LEFT", 83}, {"TEXT-INDENT", 84}, {"TEXT-SHADOW", 85}, {"EMPTY-CELLS", 86},
    {"MARK-BEFORE", 87}, {"PAUSE-AFTER", 88}, {"REST-BEFORE", 89}, {"MARKER-START", 90},
    {"STROKE-WIDTH", 91}, {"FILL-OPACITY", 92}, {"STOP-OPACITY", 93}, {"WRITING-MODE", 94},
    {"MARGIN-RIGHT", 95}, {"PADDING-LEFT", 96}, {"TABLE-LAYOUT", 97}, {"BORDER-COLOR", 98},
    {"BORDER-RIGHT", 99}, {"BORDER-STYLE", 100}, {"BORDER-WIDTH", 101}, {"CAPTION-SIDE", 102},
    {"CELL-SPACING", 103}, {"FONT-VARIANT", 104}, {"WORD-SPACING", 105}, {"FONT-STRETCH", 106},
    {"UNICODE-BIDI", 107}, {"PAUSE-BEFORE", 108}, {"VOICE-FAMILY", 109}, {"-XV-PHONEMES", 110},
    {"DISPLAY-ALIGN", 111}, {"SOLID-OPACITY", 112}, {"VIEWPORT-FILL", 113}, {"COLOR-PROFILE", 114},
    {"FLOOD-OPACITY", 115}, {"BORDER-BOTTOM", 116}, {"MARGIN-BOTTOM", 117}, {"PADDING-RIGHT", 118},
    {"COUNTER-RESET", 119}, {"MARKER-OFFSET", 120}, {"OUTLINE-COLOR", 121}, {"OUTLINE-STYLE", 122},
    {"OUTLINE-WIDTH", 123}, {"VECTOR-EFFECT", 124}, {"LINE-INCREMENT", 125},
    {"LIGHTING-COLOR", 126}, {"STROKE-LINECAP", 127}, {"STROKE-OPACITY", 128},
    {"POINTER-EVENTS", 129}, {"TEXT-RENDERING", 130}, {"BORDER-SPACING", 131},
    {"PADDING-BOTTOM", 132}, {"LETTER-SPACING", 133}, {"TEXT-TRANSFORM", 134},
    {"VERTICAL-ALIGN", 135}, {"BASELINE-SHIFT", 136}, {"-N-LINK-SOURCE", 137},
    {"-WAP-ACCESSKEY", 138}, {"-XV-VOICE-RATE", 139}, {"OUTLINE-OFFSET", 140},
    {"STROKE-LINEJOIN", 141}, {"SHAPE-RENDERING", 142}, {"IMAGE-RENDERING", 143},
    {"COLOR-RENDERING", 144}, {"TEXT-DECORATION", 145}, {"BORDER-COLLAPSE", 146},
    {"LIST-STYLE-TYPE", 147}, {"-XV-VOICE-PITCH", 148}, {"STROKE-DASHARRAY", 149},
    {"BACKGROUND-COLOR", 150}, {"BACKGROUND-IMAGE", 151}, {"BORDER-TOP-COLOR", 152},
    {"BORDER-TOP-STYLE", 153}, {"BORDER-TOP-WIDTH", 154}, {"FONT-SIZE-ADJUST", 155},
    {"LIST-STYLE-IMAGE", 156}, {"PAGE-BREAK-AFTER", 157}, {"-WAP-MARQUEE-DIR", 158},
    {"-N-TEXT-OVERFLOW", 159}, {"-XV-VOICE-VOLUME", 160}, {"-XV-VOICE-STRESS", 161},
    {"-XV-INTERPRET-AS", 162}, {"STROKE-MITERLIMIT", 163}, {"STROKE-DASHOFFSET", 164},
    {"ENABLE-BACKGROUND", 165}, {"DOMINANT-BASELINE", 166}, {"BACKGROUND-REPEAT", 167},
    {"BORDER-LEFT-COLOR", 168}, {"BORDER-LEFT-STYLE", 169}, {"BORDER-LEFT-WIDTH", 170},
    {"PAGE-BREAK-BEFORE", 171}, {"PAGE-BREAK-INSIDE", 172}, {"COUNTER-INCREMENT", 173},
    {"-N-TABLE-BASELINE", 174}, {"-WAP-MARQUEE-LOOP", 175}, {"-WAP-INPUT-FORMAT", 176},
    {"-XV-VOICE-BALANCE", 177}, {"ALIGNMENT-BASELINE", 178}, {"BORDER-RIGHT-COLOR", 179},
    {"BORDER-RIGHT-STYLE", 180}, {"BORDER-RIGHT-WIDTH", 181}, {"-WAP-MARQUEE-STYLE", 182},
    {"-WAP-MARQUEE-SPEED", 183}, {"-N-BACKGROUND-SIZE", 184}, {"-XV-VOICE-DURATION", 185},
    {"COLOR-INTERPOLATION", 186}, {"BORDER-BOTTOM-COLOR", 187}, {"BORDER-BOTTOM-STYLE", 188},
    {"BORDER-BOTTOM-WIDTH", 189}, {"LIST-STYLE-POSITION", 190}, {"BACKGROUND-POSITION", 191},
    {"-WAP-INPUT-REQUIRED", 192}, {"SCROLLBAR-BASE-COLOR", 193}, {"SCROLLBAR-FACE-COLOR", 194},
    {"VIEWPORT-FILL-OPACITY", 195}, {"BACKGROUND-ATTACHMENT", 196}, {"SCROLLBAR-ARROW-COLOR", 197},
    {"SCROLLBAR-TRACK-COLOR", 198}, {"-XV-VOICE-PITCH-RANGE", 199},
    {"SCROLLBAR-SHADOW-COLOR", 200}, {"-APPLE-DASHBOARD-REGION", 201},
    {"SCROLLBAR-3DLIGHT-COLOR", 202}, {"SCROLLBAR-HIGHLIGHT-COLOR", 203},
    {"GLYPH-ORIENTATION-VERTICAL", 204}, {"SCROLLBAR-DARKSHADOW-COLOR", 205},
    {"COLOR-INTERPOLATION-FILTERS", 206}, {"GLYPH-ORIENTATION-HORIZONTAL", 207},
};
constexpr uint16_t kPropertyBuckets[] = {
    0, 0, 0, 0, 2, 11, 19, 30, 39, 44, 54, 72, 90, 111, 125, 141, 149, 163, 178, 186, 193, 195,
    200, 201, 203, 203, 204, 206, 207, 208,
};

constexpr CssWideNameRow kKeywordRows[] = {
    {u"z", 24}, {u"lr", 659}, {u"rl", 660}, {u"tb", 661}, {u"all", 617}, {u"box", 99},
    {u"end", 601}, {u"low", 547}, {u"ltr", 184}, {u"net", 558}, {u"new", 610}, {u"old", 541},
    {u"pre", 17}, {u"red", 4107}, {u"rtl", 185}, {u"sub", 81}, {u"top", 68}, {u"Menu", 4135},
    {u"aqua", 4096}, {u"auto", 12}, {u"blue", 4098}, {u"bold", 28}, {u"both", 11}, {u"butt", 595},
    {u"crop", 263}, {u"disc", 96}, {u"fast", 515}, {u"fill", 615}, {u"gray", 4100}, {u"help", 126},
    {u"hide", 7}, {u"high", 548}, {u"icon", 33}, {u"left", 65}, {u"lime", 4102}, {u"loud", 531},
    {u"male", 542}, {u"menu", 34}, {u"move", 115}, {u"name", 557}, {u"navy", 4104}, {u"next", 43},
    {u"none", 1}, {u"root", 520}, {u"sRGB", 624}, {u"show", 8}, {u"slow", 514}, {u"soft", 530},
    {u"teal", 4109}, {u"text", 124}, {u"thin", 16}, {u"true", 517}, {u"wait", 125}, {u"weak", 560},
    {u"after", 664}, {u"avoid", 38}, {u"bevel", 598}, {u"black", 4097}, {u"blink", 76},
    {u"block", 49}, {u"child", 539}, {u"cross", 264}, {u"embed", 261}, {u"false", 518},
    {u"fixed", 3}, {u"green", 4101}, {u"inset", 155}, {u"large", 132}, {u"lr-tb", 656},
    {u"miter", 597}, {u"olive", 4105}, {u"ridge", 154}, {u"right", 66}, {u"rl-tb", 657},
    {u"round", 596}, {u"serif", 19}, {u"slide", 512}, {u"small", 130}, {u"solid", 151},
    {u"start", 599}, {u"super", 82}, {u"table", 53}, {u"tb-rl", 658}, {u"thick", 18},
    {u"white", 4110}, {u"x-low", 546}, {u"young", 540}, {u"Window", 4149}, {u"always", 39},
    {u"before", 665}, {u"bolder", 29}, {u"bottom", 69}, {u"center", 67}, {u"circle", 97},
    {u"dashed", 150}, {u"docked", 667}, {u"dotted", 149}, {u"double", 152}, {u"female", 543},
    {u"groove", 153}, {u"hebrew", 362}, {u"hidden", 148}, {u"inline", 48}, {u"inside", 104},
    {u"invert", 168}, {u"italic", 25}, {u"larger", 135}, {u"maroon", 4103}, {u"medium", 131},
    {u"middle", 84}, {u"normal", 14}, {u"nowrap", 9}, {u"outset", 156}, {u"purple", 4106},
    {u"repeat", 140}, {u"run-in", 51}, {u"scroll", 2}, {u"silent", 528}, {u"silver", 4108},
    {u"square", 98}, {u"static", 31}, {u"stroke", 616}, {u"strong", 550}, {u"widget", 666},
    {u"x-fast", 545}, {u"x-high", 549}, {u"x-loud", 532}, {u"x-slow", 544}, {u"x-soft", 529},
    {u"x-weak", 559}, {u"yellow", 4111}, {u"-n-skin", 592}, {u"address", 556}, {u"caption", 32},
    {u"central", 640}, {u"compact", 52}, {u"control", 101}, {u"current", 42}, {u"cursive", 21},
    {u"decimal", 352}, {u"default", 113}, {u"evenodd", 594}, {u"fantasy", 22}, {u"fuchsia", 4099},
    {u"hanging", 645}, {u"inherit", 4}, {u"justify", 64}, {u"lighter", 30}, {u"measure", 554},
    {u"nonzero", 593}, {u"oblique", 26}, {u"outside", 105}, {u"painted", 614}, {u"pointer", 114},
    {u"reduced", 552}, {u"smaller", 136}, {u"visible", 260}, {u"x-large", 133}, {u"x-small", 129},
    {u"GrayText", 4121}, {u"InfoText", 4134}, {u"MenuText", 4136}, {u"absolute", 10},
    {u"armenian", 358}, {u"baseline", 80}, {u"collapse", 5}, {u"currency", 553},
    {u"e-resize", 116}, {u"ellipsis", 519}, {u"georgian", 359}, {u"hiragana", 365},
    {u"infinite", 516}, {u"katakana", 366}, {u"moderate", 551}, {u"n-resize", 119},
    {u"overline", 74}, {u"portrait", 40}, {u"pre-line", 159}, {u"pre-wrap", 158},
    {u"progress", 127}, {u"relative", 13}, {u"repeat-x", 141}, {u"repeat-y", 142},
    {u"s-resize", 121}, {u"separate", 6}, {u"text-top", 83}, {u"w-resize", 123},
    {u"x-strong", 561}, {u"xx-large", 134}, {u"xx-small", 128}, {u"Highlight", 4128},
    {u"Scrollbar", 4137}, {u"alternate", 513}, {u"crosshair", 112}, {u"landscape", 41},
    {u"leftwards", 533}, {u"linearRGB", 625}, {u"list-item", 50}, {u"lowercase", 72},
    {u"monospace", 23}, {u"ne-resize", 117}, {u"no-change", 648}, {u"no-repeat", 143},
    {u"nw-resize", 118}, {u"rectangle", 100}, {u"se-resize", 120}, {u"spell-out", 535},
    {u"sw-resize", 122}, {u"table-row", 59}, {u"telephone", 555}, {u"underline", 73},
    {u"uppercase", 71}, {u"-xv-digits", 536}, {u"Background", 4115}, {u"ButtonFace", 4116},
    {u"ButtonText", 4119}, {u"ThreeDFace", 4145}, {u"WindowText", 4151}, {u"accumulate", 609},
    {u"after-edge", 641}, {u"alphabetic", 644}, {u"border-box", 160}, {u"capitalize", 70},
    {u"crispEdges", 628}, {u"fullscreen", 669}, {u"open-quote", 144}, {u"reset-size", 649},
    {u"rightwards", 534}, {u"sans-serif", 20}, {u"small-caps", 27}, {u"status-bar", 37},
    {u"table-cell", 60}, {u"use-script", 647}, {u"-n-pre-wrap", 158}, {u"CaptionText", 4120},
    {u"WindowFrame", 4150}, {u"application", 668}, {u"before-edge", 632}, {u"boundingBox", 663},
    {u"close-quote", 145}, {u"content-box", 161}, {u"ideographic", 643}, {u"lower-alpha", 355},
    {u"lower-greek", 357}, {u"lower-latin", 360}, {u"lower-roman", 353}, {u"message-box", 35},
    {u"text-bottom", 85}, {u"transparent", 15}, {u"upper-alpha", 356}, {u"upper-latin", 361},
    {u"upper-roman", 354}, {u"visibleFill", 612}, {u"-wap-marquee", 47}, {u"ActiveBorder", 4112},
    {u"AppWorkspace", 4114}, {u"ButtonShadow", 4118}, {u"ThreeDShadow", 4148},
    {u"currentColor", 608}, {u"inline-block", 63}, {u"inline-table", 54}, {u"line-through", 75},
    {u"ltr-override", 186}, {u"mathematical", 646}, {u"rtl-override", 187}, {u"table-column", 62},
    {u"ActiveCaption", 4113}, {u"HighlightText", 4129}, {u"bidi-override", 262},
    {u"no-open-quote", 146}, {u"optimizeSpeed", 626}, {u"small-caption", 36},
    {u"table-caption", 61}, {u"visibleStroke", 613}, {u"InactiveBorder", 4130},
    {u"InfoBackground", 4133}, {u"hiragana-iroha", 367}, {u"katakana-iroha", 368},
    {u"no-close-quote", 147}, {u"visiblePainted", 611}, {u"-n-content-size", 672},
    {u"ButtonHighlight", 4117}, {u"InactiveCaption", 4131}, {u"ThreeDHighlight", 4146},
    {u"cjk-ideographic", 364}, {u"optimizeQuality", 627}, {u"table-row-group", 55},
    {u"text-after-edge", 642}, {u"ThreeDDarkShadow", 4144}, {u"text-before-edge", 633},
    {u"ThreeDLightShadow", 4147}, {u"-xv-no-punctuation", 538}, {u"geometricPrecision", 629},
    {u"non-scaling-stroke", 662}, {u"optimizeLegibility", 630}, {u"table-column-group", 56},
    {u"table-footer-group", 58}, {u"table-header-group", 57}, {u"-n-highlight-border", 157},
    {u"InactiveCaptionText", 4132}, {u"decimal-leading-zero", 363},
    {u"-xv-literal-punctuation", 537},
};
constexpr uint16_t kKeywordBuckets[] = {
    0, 0, 1, 4, 17, 54, 87, 131, 159, 190, 212, 233, 253, 266, 274, 280, 288, 290, 291, 298, 300,
    301, 301, 301, 302,
};

constexpr CssNameRow kPseudoClassRows[] = {
    {"LANG", 1}, {"LINK", 2}, {"ROOT", 3}, {"AFTER", 4}, {"EMPTY", 5}, {"FOCUS", 6}, {"HOVER", 7},
    {"VALID", 8}, {"ACTIVE", 9}, {"BEFORE", 10}, {"TARGET", 11}, {"CHECKED", 12}, {"DEFAULT", 13},
    {"ENABLED", 14}, {"INVALID", 15}, {"VISITED", 16}, {"DISABLED", 17}, {"IN-RANGE", 18},
    {"OPTIONAL", 19}, {"REQUIRED", 20}, {"READ-ONLY", 21}, {"SELECTION", 22}, {"FIRST-LINE", 23},
    {"LAST-CHILD", 24}, {"ONLY-CHILD", 25}, {"READ-WRITE", 26}, {"-N-PREFOCUS", 27},
    {"FIRST-CHILD", 28}, {"FIRST-LETTER", 29}, {"LAST-OF-TYPE", 30}, {"ONLY-OF-TYPE", 31},
    {"OUT-OF-RANGE", 32}, {"FIRST-OF-TYPE", 33}, {"INDETERMINATE", 34},
};
constexpr uint16_t kPseudoClassBuckets[] = {
    0, 0, 0, 0, 0, 3, 8, 11, 16, 20, 22, 26, 28, 32, 34,
};

constexpr CssNameRow kPageClassRows[] = {
    {"LEFT", 2}, {"RIGHT", 4}, {"FIRST", 1},
};
constexpr uint16_t kPageClassBuckets[] = {
    0, 0, 0, 0, 0, 1, 3,
};

constexpr CssNameRow kMediaTypeRows[] = {
    {"TV", 32}, {"ALL", 128}, {"PRINT", 1}, {"SCREEN", 2}, {"HANDHELD", 8}, {"PROJECTION", 4},
};
constexpr uint16_t kMediaTypeBuckets[] = {
    0, 0, 0, 1, 2, 2, 3, 4, 4, 5, 5, 6,
};

constexpr CssNameRow kMediaFeatureRows[] = {
    {"GRID", 0}, {"SCAN", 1}, {"COLOR", 2}, {"WIDTH", 3}, {"HEIGHT", 4}, {"UNKNOWN", 5},
    {"MAX-COLOR", 6}, {"MAX-WIDTH", 7}, {"MIN-COLOR", 8}, {"MIN-WIDTH", 9}, {"MAX-HEIGHT", 10},
    {"MIN-HEIGHT", 11}, {"MONOCHROME", 12}, {"RESOLUTION", 13}, {"COLOR-INDEX", 14},
    {"ASPECT-RATIO", 15}, {"DEVICE-WIDTH", 16}, {"DEVICE-HEIGHT", 17}, {"MAX-MONOCHROME", 18},
    {"MAX-RESOLUTION", 19}, {"MIN-MONOCHROME", 20}, {"MIN-RESOLUTION", 21}, {"-N-WIDGET-MODE", 22},
    {"MAX-COLOR-INDEX", 23}, {"MIN-COLOR-INDEX", 24}, {"MAX-ASPECT-RATIO", 25},
    {"MAX-DEVICE-WIDTH", 26}, {"MIN-ASPECT-RATIO", 27}, {"MIN-DEVICE-WIDTH", 28},
    {"MAX-DEVICE-HEIGHT", 29}, {"MIN-DEVICE-HEIGHT", 30}, {"DEVICE-ASPECT-RATIO", 31},
    {"MAX-DEVICE-ASPECT-RATIO", 32}, {"MIN-DEVICE-ASPECT-RATIO", 33},
};
constexpr uint16_t kMediaFeatureBuckets[] = {
    0, 0, 0, 0, 0, 2, 4, 5, 6, 6, 10, 14, 15, 17, 18, 23, 25, 29, 31, 31, 32, 32, 32, 32, 34,
};

constexpr CssWideNameRow kFunctionRows[] = {
    {u"rgb", CSS_TOKEN_RGB_FUNC}, {u"hsl", CSS_TOKEN_HSL_FUNC}, {u"not", CSS_TOKEN_NOT_FUNC},
    {u"rgba", CSS_TOKEN_RGBA_FUNC}, {u"hsla", CSS_TOKEN_HSLA_FUNC}, {u"attr", CSS_TOKEN_ATTR_FUNC},
    {u"rect", CSS_TOKEN_RECT_FUNC}, {u"lang", CSS_TOKEN_LANG_FUNC},
    {u"-n-skin", CSS_TOKEN_SKIN_FUNC}, {u"counter", CSS_TOKEN_COUNTER_FUNC},
    {u"counters", CSS_TOKEN_COUNTERS_FUNC}, {u"nth-child", CSS_TOKEN_NTH_CHILD_FUNC},
    {u"nth-of-type", CSS_TOKEN_NTH_OF_TYPE_FUNC},
    {u"nth-last-child", CSS_TOKEN_NTH_LAST_CHILD_FUNC},
    {u"nth-last-of-type", CSS_TOKEN_NTH_LAST_OF_TYPE_FUNC},
    {u"-n-language-string", CSS_TOKEN_LANGUAGE_STRING_FUNC},
};
constexpr uint16_t kFunctionBuckets[] = {
    0, 0, 0, 0, 3, 8, 8, 8, 10, 11, 12, 12, 13, 13, 13, 14, 14, 15, 15, 16,
};

}  // namespace

const LengthBucketTable<CssNameRow, uint16_t> kCssPropertyTable = {
    kPropertyRows, kPropertyBuckets, 208, 28};
const LengthBucketTable<CssWideNameRow, uint16_t> kCssKeywordTable = {
    kKeywordRows, kKeywordBuckets, 302, 23};
const LengthBucketTable<CssNameRow, uint16_t> kCssPseudoClassTable = {
    kPseudoClassRows, kPseudoClassBuckets, 34, 13};
const LengthBucketTable<CssNameRow, uint16_t> kCssPageClassTable = {
    kPageClassRows, kPageClassBuckets, 3, 5};
const LengthBucketTable<CssNameRow, uint16_t> kCssMediaTypeTable = {
    kMediaTypeRows, kMediaTypeBuckets, 6, 10};
const LengthBucketTable<CssNameRow, uint16_t> kCssMediaFeatureTable = {
    kMediaFeatureRows, kMediaFeatureBuckets, 34, 23};
const LengthBucketTable<CssWideNameRow, uint16_t> kCssFunctionTable = {
    kFunctionRows, kFunctionBuckets, 16, 18};

// Keyword rows by id, the first row of a shared id only.
const uint16_t kCssKeywordRowsById[301] = {
    42, 116, 64, 145, 165, 184, 30, 45, 111, 162, 22, 19, 180, 110, 248, 50, 12, 83, 75, 228, 138,
    142, 199, 0, 105, 150, 229, 21, 90, 147, 120, 133, 32, 37, 246, 271, 230, 55, 88, 176, 194,
    137, 41, 253, 102, 59, 197, 115, 135, 81, 260, 286, 295, 297, 296, 208, 231, 272, 265, 259,
    146, 33, 72, 92, 16, 91, 222, 211, 198, 210, 175, 261, 58, 164, 15, 80, 185, 109, 247, 25, 93,
    119, 5, 204, 136, 103, 151, 193, 140, 153, 38, 167, 200, 203, 174, 205, 183, 207, 186, 49, 52,
    29, 179, 189, 158, 77, 108, 67, 157, 188, 106, 155, 114, 181, 182, 202, 225, 239, 269, 278,
    101, 96, 94, 78, 97, 99, 71, 66, 112, 298, 178, 177, 221, 240, 104, 8, 14, 262, 264, 156, 62,
    268, 24, 61, 139, 245, 251, 242, 249, 243, 163, 169, 244, 250, 100, 300, 284, 170, 172, 276,
    277, 76, 192, 46, 26, 171, 51, 63, 168, 43, 117, 128, 47, 35, 126, 195, 227, 206, 212, 301,
    291, 60, 86, 11, 36, 98, 127, 124, 85, 7, 31, 125, 122, 173, 154, 166, 148, 209, 132, 39, 9,
    129, 53, 187, 131, 149, 141, 23, 74, 69, 56, 79, 6, 258, 218, 10, 279, 252, 273, 152, 27, 121,
    4, 44, 196, 270, 285, 223, 292, 294, 237, 289, 134, 219, 287, 241, 220, 144, 263, 232, 201,
    226, 68, 73, 82, 1, 2, 3, 293, 238, 54, 89, 123, 95, 236, 224, 280, 18, 57, 20, 143, 28, 65,
    34, 107, 40, 70, 113, 13, 118, 48, 84, 130, 254, 266, 255, 213, 214, 281, 256, 215, 234, 159,
    190, 267, 274, 282, 299, 275, 160, 17, 161, 191, 288, 216, 283, 290, 257, 87, 235, 217,
};
const int32_t kCssKeywordIdCount = 301;
