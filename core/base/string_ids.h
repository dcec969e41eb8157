// String ids of the language file that the core asks for by name.
#pragma once

#include <cstdint>

// The mail display: the notice shown after a message that did not decode
// cleanly, and the shown names of well-known header fields.
inline constexpr int32_t STR_MAIL_DECODING_ERROR = 36100;
inline constexpr int32_t STR_MAIL_HEADER_BCC = 36101;
inline constexpr int32_t STR_MAIL_HEADER_CC = 36102;
inline constexpr int32_t STR_MAIL_HEADER_DATE = 36103;
inline constexpr int32_t STR_MAIL_HEADER_FOLLOWUP_TO = 36104;
inline constexpr int32_t STR_MAIL_HEADER_FROM = 36105;
inline constexpr int32_t STR_MAIL_HEADER_NEWSGROUPS = 36106;
inline constexpr int32_t STR_MAIL_HEADER_ORGANIZATION = 36107;
inline constexpr int32_t STR_MAIL_HEADER_REPLY_TO = 36108;
inline constexpr int32_t STR_MAIL_HEADER_RESENT_FROM = 36109;
inline constexpr int32_t STR_MAIL_HEADER_SUBJECT = 36110;
inline constexpr int32_t STR_MAIL_HEADER_TO = 36111;

// The page shown for a URL that cannot be parsed.
inline constexpr int32_t STR_ILLEGAL_URL_TITLE = 36200;
inline constexpr int32_t STR_ILLEGAL_URL_HEADING = 36201;
inline constexpr int32_t STR_ILLEGAL_URL_SENTENCE_START = 36202;
inline constexpr int32_t STR_ILLEGAL_URL_SENTENCE_END = 36203;
inline constexpr int32_t STR_ILLEGAL_URL_HINT = 36204;

// The month calendar: its two button captions, the week-number header, the
// weekday names from Monday and the month names from January.
inline constexpr int32_t STR_CALENDAR_TODAY = 36300;
inline constexpr int32_t STR_CALENDAR_CLEAR = 36301;
inline constexpr int32_t STR_CALENDAR_WEEK_HEADER = 36302;
inline constexpr int32_t STR_CALENDAR_MONDAY = 36310;  // to 36316, Sunday
inline constexpr int32_t STR_CALENDAR_JANUARY = 36320;  // to 36331, December
// The labels of button inputs without a value text.
inline constexpr int32_t STR_FORM_SUBMIT_LABEL = 0x50DEE934;
inline constexpr int32_t STR_FORM_RESET_LABEL = 0x0A1AB5A3;
inline constexpr int32_t STR_FORM_ADD_LABEL = 0x65673F2A;
inline constexpr int32_t STR_FORM_REMOVE_LABEL = 0x572C64CF;
inline constexpr int32_t STR_FORM_MOVE_UP_LABEL = 0x468CADFC;
inline constexpr int32_t STR_FORM_MOVE_DOWN_LABEL = 0x79AA62AF;

// The error box of a WML card whose input fails its format mask.
inline constexpr int32_t STR_WML_INPUT_FORMAT_ERROR = 44999632;

// The page a failed XML parse shows: its title, its heading (also the first
// word of the position line), the position line's term, the words before
// the line and column numbers, the link to the document read as HTML, and
// the labels of the message and of the reference it cites.
inline constexpr int32_t STR_XML_ERROR_TITLE = static_cast<int32_t>(0xBCEDC677u);
inline constexpr int32_t STR_XML_ERROR_HEADING = static_cast<int32_t>(0x877B0E8Cu);
inline constexpr int32_t STR_XML_ERROR_TERM = static_cast<int32_t>(0x8F271DE9u);
inline constexpr int32_t STR_XML_ERROR_LINE = 0x3B675E77;
inline constexpr int32_t STR_XML_ERROR_COLUMN = 0x040291FC;
inline constexpr int32_t STR_XML_ERROR_SHOW_AS_HTML = static_cast<int32_t>(0x89643FD0u);
inline constexpr int32_t STR_XML_ERROR_MESSAGE_LABEL = 0x7FEB5D71;
inline constexpr int32_t STR_XML_ERROR_REFERENCE_LABEL = static_cast<int32_t>(0xF00AC228u);
