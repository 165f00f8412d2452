#pragma once
// Text helpers of the HTTP and websocket endpoints: RFC 1123 dates, URLs, URL
// paths to local names, upload temporary names, MIME types, query strings, hex
// digits and base64.
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr size_t QX_HTTP_SCHEME_SIZE = 8;
constexpr size_t QX_HTTP_HOST_SIZE = 128;
constexpr size_t QX_HTTP_PATH_MAX = 2047;
// Returned by Qx_Http_FormatDate when it cannot format.
constexpr const char* QX_HTTP_FALLBACK_DATE = "Mon, 1 Jan 2015 00:00:00 GMT";

// Seconds since 1970 (UTC) of "Sun, 06 Nov 1994 08:49:37 GMT"; 0 on failure,
// including any date before 1970 or beyond the 32-bit count.
uint32_t Qx_Http_ParseDate(const char* text);
// buf holding "%a, %d %b %Y %H:%M:%S GMT", or QX_HTTP_FALLBACK_DATE when buf is
// null, size 0 or the text does not fit.
const char* Qx_Http_FormatDate(uint32_t seconds, char* buf, size_t size);
// Splits a URL; each output may be null. kqx_ok or kqx_error (3).
eQxStatus Qx_Http_ParseUrl(const char* url, char* scheme, char* host, uint16_t* port, char* path, size_t path_size);
// "scheme://host:port/path" ("file" gives "file://host/path"). kqx_ok or kqx_error.
eQxStatus Qx_Http_ComposeUrl(char* buf, size_t size, const char* scheme, const char* host, uint16_t port,
                             const char* path);
// base + separator + percent-decoded URL path. 0; 2 cut to size; 3 a null
// argument or size 0; 6 the result contains "..".
eQxStatus Qx_Http_UrlPathToLocal(const char* url_path, const char* base, char separator, char* out, size_t size);
bool Qx_Http_IsDavTempName(const char* name);
// Writes "folder/n.davtemp"; true when the text was cut or filled the buffer.
bool Qx_Http_MakeDavTempName(char* buf, size_t size, const char* folder, int n);
const char* Qx_Http_GetMimeType(const char* file_name);
// Appends "?param" or "&param"; false, changing nothing, when it does not fit.
bool Qx_Http_AppendQuery(char* buf, size_t size, const char* parameter);
// '0'..'9', 'A'..'F' for 0..15.
char Qx_Http_HexDigit(uint8_t value);
// 0..15 for a hex digit of either case, else -1.
int32_t Qx_Http_HexValue(char c);
// The byte of two hex digits, or -1 when either is not one.
int32_t Qx_Http_HexPairValue(char high, char low);
// Decoded byte count, or -1 when the decoder fails.
int32_t Qx_Http_DecodeBase64(uint8_t* dst, size_t dst_size, const char* text);
// Encoded length (without the terminator), or -1; flag also prints an assertion line.
int32_t Qx_Http_EncodeBase64(char* dst, size_t dst_size, const uint8_t* data, size_t length, bool flag);
