// The core message ids: one number for each message posted on a MessageRouter,
// so that no two meanings share an id. Other numberings (host message codes,
// window messages, call types) are separate and never mixed with these.
#pragma once

#include <cstdint>

using MessageId = int32_t;
// Pointer-sized, because message parameters often carry an object.
using MessageParam = intptr_t;

// the URL's load has ended
inline constexpr MessageId MSG_URL_LOADED = 1;
// next frame of a shared image animation
inline constexpr MessageId MSG_IMAGE_ANIMATION_STEP = 2;
// host look-up for the URL finished: retry through host-name expansion or fail ...
inline constexpr MessageId MSG_URL_LOOKUP_DONE = 3;
// expiry of a CoreTimer
inline constexpr MessageId MSG_CORE_TIMER = 4;
// deferred show, hide or close of a widget's pop-up
inline constexpr MessageId MSG_WIDGET_POPUP = 6;
// network housekeeping: run the deferred-connection and deferred-deletion ...
inline constexpr MessageId MSG_NET_HOUSEKEEPING = 7;
// the socket connected (report option only)
inline constexpr MessageId MSG_NODE_CONNECTED = 8;
// data can be read
inline constexpr MessageId MSG_NODE_DATA_READY = 9;
// the node failed
inline constexpr MessageId MSG_NODE_FAILED = 11;
inline constexpr MessageId MSG_COMM_FAILED = 11;
// the node finished or was closed cleanly
inline constexpr MessageId MSG_NODE_FINISHED = 12;
inline constexpr MessageId MSG_COMM_CLOSED = 12;
// the headers of an OPTIONS request arrived: the transaction unsubscribes from ...
inline constexpr MessageId MSG_NODE_OPTIONS_RESTART = 13;
// look-up only: the host has an address
inline constexpr MessageId MSG_NODE_HOST_RESOLVED = 14;
// the response ended during decoding
inline constexpr MessageId MSG_NODE_NEXT_RESPONSE = 15;
// to itself, 5000 ms after a failed connect that is retried
inline constexpr MessageId MSG_NODE_RETRY = 18;
// time-out of a feed request, posted with 60000 ms
inline constexpr MessageId MSG_FEED_LOAD_TIMEOUT = 19;
// deferred deletion of detached widgets
inline constexpr MessageId MSG_WIDGET_DELETE = 21;
// an embedded object asks to open its URL
inline constexpr MessageId MSG_OBJECT_OPEN_URL = 22;
// drain the navigation manager's queued URL messages
inline constexpr MessageId MSG_NAV_DRAIN = 24;
// the page document's deferred work (deletes removed elements)
inline constexpr MessageId MSG_DOC_DEFERRED_WORK = 25;
// reconnect now
inline constexpr MessageId MSG_TLS_RECONNECT = 34;
// the drop-down's deferred change notification (its flag is never set in this ...
inline constexpr MessageId MSG_DROPDOWN_CHANGED = 35;
// an FTP request's data begins (value: the listing flag)
inline constexpr MessageId MSG_FTP_DATA_BEGINS = 39;
// answer of the user-name question: p2 6 yes, 7 no, 2 other
inline constexpr MessageId MSG_URL_USERNAME_ANSWER = 44;
// answer of the 307 redirect question (UI listener method 46)
inline constexpr MessageId MSG_URL_REDIRECT_ANSWER = 45;
// show the content after a waiting script task let go
inline constexpr MessageId MSG_NAV_SHOW_CONTENT = 46;
// the headers are known
inline constexpr MessageId MSG_URL_HEADERS_READY = 47;
// step back in the window's history (element default actions, WML prev, scripts)
inline constexpr MessageId MSG_WINDOW_BACK = 48;
// merge history entries that share a position
inline constexpr MessageId MSG_NAV_MERGE_HISTORY = 49;
// idle check of an HTTP link (3000 ms) or of an FTP server entry (60000 ms)
inline constexpr MessageId MSG_NODE_IDLE_CHECK = 50;
// timer of an unrequested "100 Continue", 40000 ms
inline constexpr MessageId MSG_HTTP_CONTINUE_TIMER = 51;
// the cookie store has read its file
inline constexpr MessageId MSG_COOKIES_READY = 52;
// wait of a request sent with "Expect: 100-continue" (only its cancelling is ...
inline constexpr MessageId MSG_HTTP_EXPECT_WAIT = 53;
// loading-delayed timer of a transaction
inline constexpr MessageId MSG_HTTP_LOAD_DELAYED = 55;
// check of a response of unknown length that closes, 1000 ms
inline constexpr MessageId MSG_HTTP_CLOSE_CHECK = 56;
// one decoder pass of the image manager
inline constexpr MessageId MSG_IMAGE_DECODE = 58;
// a URL's data restarts: decoded image data kept for it are dropped
inline constexpr MessageId MSG_URL_DATA_RESET = 59;
// an inline (icon) URL timed out, 3000 ms
inline constexpr MessageId MSG_DOC_INLINE_TIMEOUT = 60;
// marquee tick
inline constexpr MessageId MSG_MARQUEE_TICK = 78;
// the URL's data (re)starts from its beginning: after a loader restart, a ...
inline constexpr MessageId MSG_URL_DATA_STARTED = 83;
inline constexpr MessageId MSG_URL_PART_ENDED = 83;
inline constexpr MessageId MSG_URL_RESTART = 83;
// drop the loader and create it again for the same URL
inline constexpr MessageId MSG_LOADER_RESTART = 84;
// the server confirmed the stored copy
inline constexpr MessageId MSG_URL_NOT_MODIFIED = 85;
// refill a reserve item pool, 100 ms
inline constexpr MessageId MSG_RESERVE_REFILL = 88;
// deferred window open
inline constexpr MessageId MSG_WINDOW_OPEN = 90;
// start-up check of "Home URL"
inline constexpr MessageId MSG_HOME_URL_CHECK = 94;
// late layout, 5000 ms
inline constexpr MessageId MSG_DOC_LATE_LAYOUT = 95;
// BrowserWindow::EndLoading
inline constexpr MessageId MSG_WINDOW_END_LOADING = 96;
// clear the status-14-posted flag
inline constexpr MessageId MSG_WINDOW_STATUS_POSTED = 97;
// BrowserWindow::StartLoading
inline constexpr MessageId MSG_WINDOW_START_LOADING = 98;
// reflow
inline constexpr MessageId MSG_DOC_REFLOW = 99;
// ask the loader to repeat its last progress report
inline constexpr MessageId MSG_URL_REPEAT_PROGRESS = 101;
// show a frame
inline constexpr MessageId MSG_DOC_FRAME_DISPLAY = 102;
// deferred start of the document's loading
inline constexpr MessageId MSG_DOC_START_LOADING = 107;
// a dispatched pointer event has finished
inline constexpr MessageId MSG_DOC_POINTER_DONE = 108;
// auto-scroll during a drag, re-posted every 75 ms
inline constexpr MessageId MSG_WINDOW_AUTOSCROLL = 116;
// refresh timer
inline constexpr MessageId MSG_NAV_REFRESH = 119;
// mark the loading URL visited
inline constexpr MessageId MSG_WINDOW_MARK_VISITED = 123;
// posted title update
inline constexpr MessageId MSG_WINDOW_UPDATE_TITLE = 124;
// more or all data is available
inline constexpr MessageId MSG_URL_DATA_ARRIVED = 128;
// result of a javascript: URL load, posted instead of the selected URL message
inline constexpr MessageId MSG_SCRIPT_URL_DONE = 130;
// progress kind 31: the resource tells its listeners
inline constexpr MessageId MSG_URL_SCRIPT_RELEASED = 131;
// loading failed
inline constexpr MessageId MSG_URL_LOAD_ERROR = 132;
// open the pending URL
inline constexpr MessageId MSG_NAV_OPEN_PENDING = 133;
// the load followed a redirect
inline constexpr MessageId MSG_URL_REDIRECTED = 134;
inline constexpr MessageId MSG_URL_MOVED = 134;
// re-deliver the pointer 200 ms after a scroll
inline constexpr MessageId MSG_VIEW_POINTER_RECHECK = 139;
// end of the view's update delay
inline constexpr MessageId MSG_VIEW_UPDATE_DELAY = 140;
// end of a layout suspension, 500 ms
inline constexpr MessageId MSG_DOC_SUSPENSION_END = 141;
// WML refresh: show the loaded URL again
inline constexpr MessageId MSG_WML_REFRESH = 143;
// resume a sliced XML parse or tree replay
inline constexpr MessageId MSG_XML_CONTINUE = 144;
// delayed socket close check, 100 ms
inline constexpr MessageId MSG_SOCKET_CLOSE_CHECK = 145;
// zoom step
inline constexpr MessageId MSG_WINDOW_ZOOM = 147;
// disconnect the remote debugger
inline constexpr MessageId MSG_DEBUGGER_DISCONNECT = 148;
// result of a connect
inline constexpr MessageId MSG_DEBUGGER_CONNECT_RESULT = 149;
// the cookie waiter
inline constexpr MessageId MSG_DOM_COOKIE_WAIT = 150;
// close a window after the outermost call
inline constexpr MessageId MSG_WINDOW_CLOSE = 151;
// the script engine's garbage-collection request
inline constexpr MessageId MSG_SCRIPT_COLLECT = 152;
// run a scheduler slice, no delay
inline constexpr MessageId MSG_SCHEDULER_SLICE = 153;
// a script timeout is due
inline constexpr MessageId MSG_SCHEDULER_TIMEOUT = 154;
// posted before a refused reconnect
inline constexpr MessageId MSG_TLS_RECONNECT_REFUSED = 155;
// run the next queued call into an NPAPI plug-in
inline constexpr MessageId MSG_PLUGIN_CALL = 156;
// the window must close (deferred while the window is busy)
inline constexpr MessageId MSG_NAV_CLOSE_WINDOW = 157;
// run a blocked script operation on a plug-in or COM object
inline constexpr MessageId MSG_PLUGIN_SCRIPT_CALL = 158;
// connect the remote debugger
inline constexpr MessageId MSG_DEBUGGER_CONNECT = 160;
// tell the layer above that the delivered queue is not empty
inline constexpr MessageId MSG_TLS_MORE_DATA = 170;
// run TlsLink::Pump
inline constexpr MessageId MSG_TLS_PUMP = 172;
// retry the ClientHello
inline constexpr MessageId MSG_TLS_RETRY_HELLO = 174;
// finish closing
inline constexpr MessageId MSG_TLS_FINISH_CLOSE = 182;
// the user answered a certificate question (1 accept, 6 as 1, else refuse)
inline constexpr MessageId MSG_TLS_CERT_ANSWER = 183;
// continue a sliced SVG paint
inline constexpr MessageId MSG_SVG_PAINT_SLICE = 186;
// the hidden loader frame of an SVG unlinks and deletes itself
inline constexpr MessageId MSG_SVG_LOADER_DONE = 187;
// the hidden loader frame of an SVG continues its start (id, 0, no delay)
inline constexpr MessageId MSG_SVG_LOADER_START = 188;
// an SvgService's deferred removals, restructures and reflow
inline constexpr MessageId MSG_SVG_DEFERRED_WORK = 189;
// run FeedManager::UpdateFeeds (never posted by this system)
inline constexpr MessageId MSG_FEED_UPDATE = 191;
// a WML card's timer
inline constexpr MessageId MSG_WML_TIMER = 192;
// start or continue a transformation step
inline constexpr MessageId MSG_XSLT_CONTINUE = 194;
// hand new console messages to the listeners
inline constexpr MessageId MSG_CONSOLE_NOTIFY = 199;
// rebuild the error-log settings (retried after 2000 ms)
inline constexpr MessageId MSG_ERROR_LOG_SETTINGS = 200;
