// Network and load error codes: each is also the language file's string id
// of its error text, and is passed on unchanged with the load-error message.
#pragma once


inline constexpr int NETERR_FILE_TYPE               = 21002;  // the file type cannot be derived
inline constexpr int NETERR_BAD_ADDRESS             = 32832;  // a host name of digits and dots that is no valid address; no internal page or handler of that name
inline constexpr int NETERR_NETWORK                 = 32864;  // socket failure kind 5 (network down, reset, not connected); a connection broken while a request may not be repeated; 0x8060 a TLS record half read at the end
inline constexpr int NETERR_GENERIC                 = 32865;  // any other socket or look-up failure
inline constexpr int NETERR_WOULD_BLOCK             = 32866;  // socket kind 3; never reported as an error
inline constexpr int NETERR_NO_SOCKET               = 32867;  // a resolver or socket could not be created
inline constexpr int NETERR_NO_MEMORY               = 32868;  // out of memory; also the general failure (nothing to load, a redirect that could not be followed, a start result outside 1 to 4)
inline constexpr int NETERR_TIMEOUT                 = 32869;  // socket kinds 7 to 9, look-up kind 6, a layer above that refuses the new connection
inline constexpr int NETERR_HOST_NOT_FOUND          = 32871;  // look-up kinds 4 and 5; a host without a name
inline constexpr int NETERR_NO_HOST_CANDIDATE       = 32872;  // host-name expansion found no name that answers
inline constexpr int NETERR_REFUSED                 = 32873;  // socket kind 4 (refused); a request tried more than 4 times before any connection
inline constexpr int NETERR_CONNECTION_BROKEN       = 32874;  // a never-resend request broken after more than one write
inline constexpr int NETERR_ADDRESS_REJECTED        = 32881;  // the host's address kind is below the required kind; look-up kind 2
inline constexpr int NETERR_PROXY_TIMEOUT           = 32897;  // 32869, 32871, 32872 and 32873 through a proxy; 32897 also a CONNECT written 5 times without a header
inline constexpr int NETERR_PROXY_HOST_NOT_FOUND    = 32898;  // 32869, 32871, 32872 and 32873 through a proxy; 32897 also a CONNECT written 5 times without a header
inline constexpr int NETERR_PROXY_NO_HOST_CANDIDATE = 32899;  // 32869, 32871, 32872 and 32873 through a proxy; 32897 also a CONNECT written 5 times without a header
inline constexpr int NETERR_PROXY_REFUSED           = 32900;  // 32869, 32871, 32872 and 32873 through a proxy; 32897 also a CONNECT written 5 times without a header
inline constexpr int NETERR_SERVER_AUTH_FAILED      = 32901;  // server authentication failed (also used for status 401)
inline constexpr int NETERR_PROXY_AUTH_FAILED       = 32902;  // proxy authentication failed (also status 407)
inline constexpr int NETERR_AUTH_FAILED             = 32907;  // another authentication failure
inline constexpr int NETERR_33044                   = 33044;  // not reported further by the navigation manager (meaning the URL layer's, not given)
// The user said no to a question about the load: nothing to report further.
inline constexpr int NETERR_DECLINED                = NETERR_33044;
inline constexpr int NETERR_NO_FINAL_ANSWER         = 33045;  // no final answer after an unrequested "100 Continue"; asked of the window of the URL's first listener unless integer 62 is set
inline constexpr int NETERR_UNDECODABLE             = 33046;  // the content could not be decoded
inline constexpr int NETERR_SERVER_AUTH_INFO        = 33047;  // the server's "Authentication-Info" did not verify
inline constexpr int NETERR_PROXY_AUTH_INFO         = 33048;  // the proxy's "Proxy-Authentication-Info" did not verify
inline constexpr int NETERR_33049                   = 33049;  // makes the current document submit its form number 1 (meaning the URL layer's, not given)
inline constexpr int FTPERR_SERVICE_UNAVAILABLE     = 33056;  // FTP reply 421
inline constexpr int FTPERR_GENERIC                 = 33057;  // any other failing FTP reply
inline constexpr int FTPERR_NOT_LOGGED_IN           = 33058;  // 332 or 530 outside login; the connection ended before the greeting
inline constexpr int FTPERR_LOGIN_FAILED            = 33059;  // login failed
inline constexpr int FTPERR_PASSWORD_REQUIRED       = 33060;  // 331 when no password can be sent
inline constexpr int FTPERR_NOT_FOUND               = 33062;  // 450, 501, 550, 553 in states 3, 4, 7, 12, 13
inline constexpr int FTPERR_TRANSFER_ABORTED        = 33063;  // 426, 451
inline constexpr int FTPERR_DATA_CONNECTION         = 33064;  // 425; an unusable PASV or EPSV reply
inline constexpr int NETERR_LOCAL_FILES_OFF         = 33067;  // local files are switched off ("No Local File")
inline constexpr int NETERR_FILE_UNREADABLE         = 33120;  // a local file or folder cannot be opened; no cache object
inline constexpr int NETERR_NO_NETWORK              = 33366;  // kind 1; a refused connect, network failure or rejected address at the loopback address of a non-local host; 0x8256 a failed TLS link
inline constexpr int NETERR_BLOCKED_BY_FILTER      = 33368;  // the URL filter ("urlfilter.ini") blocks the URL
inline constexpr int NETERR_LOAD_TIMEOUT            = 33426;  // a time-out: the 7000 ms TLS handshake watchdog (0x8292), the 15000 ms security fetch, the 30000 ms feed prefetch
