/*
 * Checks the HTTP helper functions against tables of inputs and expected results: dates, URLs,
 * local paths, temporary names, content types, query strings, hex digits and Base64. A table row
 * pairs one input with its result, and the loop below the table feeds the rows to the function
 * under test. Cases that need their own buffer size or a null output stand outside the tables. The
 * tests share no state, since the buffers are locals, so they can run alone or in any order.
 */
#include "qx_private/qx_http/qx_http_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Zero is both the epoch and the refusal value, so a row expecting 0 cannot tell the two apart;
// the row for one second past the epoch shows that small times do parse.
TEST(HttpDate, ParseTable) {
    struct Case {
        const char* text;
        uint32_t seconds;
    };
    // The first row checks by hand: 9075 whole days are 784080000 seconds, and 08:49:37 adds 28800
    // + 2940 + 37 = 31777, giving 784111777.
    const Case cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777u},
        {"Thu, 01 Jan 1970 00:00:00 GMT", 0u},
        {"Thu, 01 Jan 1970 00:00:01 GMT", 1u},
        {"xxx, 29 feb 2000 12:00:00 UTC", 951825600u},  // weekday and zone unchecked, month any case
        {"Sun, 06 JUN 2021 00:00:00 GMT", 1622937600u},
        {"Sun, 06 Jul 2021 00:00:00 GMT", 1625529600u},
        {"Sun, 06 Jxl 2021 00:00:00 GMT", 1625529600u},  // J names: third letter decides
        {"Sun, 06 Foo 1994 08:49:37 GMT", 0u},
        {"Sun, 32 Nov 1994 08:49:37 GMT", 0u},
        {"Sun, 06 Nov 1994 24:00:00 GMT", 0u},
        {"Sun, 06 Nov 1994 08:60:00 GMT", 0u},
        {"Sun, 06 Nov 1994 08:49:60 GMT", 0u},
        {"Sun, 00 Nov 1994 08:49:37 GMT", 0u},
        {"Sun, 06 Nov 1994 -1:49:37 GMT", 0u},
        {"Wed, 31 Dec 1969 23:59:59 GMT", 0u},  // before 1970: refused, not wrapped
        {"Sun, 07 Feb 2106 06:28:15 GMT", 0u},  // 0xFFFFFFFF
        {"Sun, 07 Feb 2106 06:28:14 GMT", 0xFFFFFFFEu},
        {"Sun, 06 Nov 1994", 0u},
        {"", 0u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Qx_Http_ParseDate(c.text), c.seconds) << c.text;
    }
    EXPECT_EQ(Qx_Http_ParseDate(nullptr), 0u);
}

// The returned pointer is what callers must use: on failure it holds the fallback text, not the
// caller's buffer.
TEST(HttpDate, FormatAndFallback) {
    char buf[64];
    EXPECT_STREQ(Qx_Http_FormatDate(0, buf, sizeof(buf)), "Thu, 01 Jan 1970 00:00:00 GMT");
    EXPECT_STREQ(Qx_Http_FormatDate(784111777u, buf, sizeof(buf)), "Sun, 06 Nov 1994 08:49:37 GMT");
    // Formatting and parsing must be inverse; the formatter's return value goes straight into the
    // parser.
    EXPECT_EQ(Qx_Http_ParseDate(Qx_Http_FormatDate(1700000000u, buf, sizeof(buf))), 1700000000u);
    EXPECT_STREQ(Qx_Http_FormatDate(0, nullptr, 64), QX_HTTP_FALLBACK_DATE);
    EXPECT_STREQ(Qx_Http_FormatDate(0, buf, 0), QX_HTTP_FALLBACK_DATE);
    // A formatted date is 29 characters and needs 30 bytes with its terminator, so ten bytes must
    // give the fallback.
    char small[10] = "unchanged";
    EXPECT_STREQ(Qx_Http_FormatDate(0, small, sizeof(small)), QX_HTTP_FALLBACK_DATE);
}

// Expected outcome of splitting one URL. In rows that expect an error the last four fields are
// fillers and are not compared.
struct UrlCase {
    const char* url;
    eQxStatus status;
    const char* scheme;
    const char* host;
    uint16_t port;
    const char* path;
};

TEST(HttpUrl, ParseTable) {
    // Without a scheme the port decides: 443 gives https, anything else here gives http. A written
    // port 0 is kept and not replaced by a default, a query directly after the host keeps its "?"
    // as the start of the path, and a line break ends the URL.
    const UrlCase cases[] = {
        {"wss://relay.example.net/bridge", kqx_ok, "wss", "relay.example.net", 443, "/bridge"},
        {"https://h", kqx_ok, "https", "h", 443, "/"},
        {"http://h:8080?x=1", kqx_ok, "http", "h", 8080, "?x=1"},
        {"  \tws://h:0/a\r\nHost: x", kqx_ok, "ws", "h", 0, "/a"},
        {"host:443/x", kqx_ok, "https", "host", 443, "/x"},
        {"host/x", kqx_ok, "http", "host", 80, "/x"},
        {"host:80/x", kqx_ok, "http", "host", 80, "/x"},
        {"http://h:65535/", kqx_ok, "http", "h", 65535, "/"},
        {"http://h:70000/", kqx_error, "", "", 0, ""},
        {"http://h:/", kqx_error, "", "", 0, ""},
        {"http://h:80x", kqx_error, "", "", 0, ""},   // the rest must start a path
        {"abcdefgh://h/", kqx_error, "", "", 0, ""},  // 8-letter scheme
        {"://h/", kqx_error, "", "", 0, ""},
        {"http:/x://h/", kqx_error, "", "", 0, ""},
    };
    for (const UrlCase& c : cases) {
        // Fresh outputs per row, so that a row cannot pass on what an earlier one left behind.
        char scheme[QX_HTTP_SCHEME_SIZE] = "";
        char host[QX_HTTP_HOST_SIZE] = "";
        uint16_t port = 0;
        char path[64] = "";
        // A wrong status ends the whole test here, because the outputs would then mean nothing.
        ASSERT_EQ(Qx_Http_ParseUrl(c.url, scheme, host, &port, path, sizeof(path)), c.status) << c.url;
        if (c.status == kqx_ok) {
            EXPECT_STREQ(scheme, c.scheme) << c.url;
            EXPECT_STREQ(host, c.host) << c.url;
            EXPECT_EQ(port, c.port) << c.url;
            EXPECT_STREQ(path, c.path) << c.url;
        }
    }
}

TEST(HttpUrl, ParseLimitsAndOptionalOutputs) {
    uint16_t port = 0;
    // Any output may be null; with a null path the size of 0 is no error even though the URL has a
    // path.
    EXPECT_EQ(Qx_Http_ParseUrl("wss://h/p", nullptr, nullptr, &port, nullptr, 0), kqx_ok);
    EXPECT_EQ(port, 443);
    // Eight bytes hold "/123456", seven characters and the terminator, exactly; one more digit
    // must fail.
    char path[8];
    EXPECT_EQ(Qx_Http_ParseUrl("http://h/123456", nullptr, nullptr, nullptr, path, sizeof(path)), kqx_ok);
    EXPECT_STREQ(path, "/123456");
    // A path cut by the buffer is refused rather than handed on shortened.
    EXPECT_EQ(Qx_Http_ParseUrl("http://h/1234567", nullptr, nullptr, nullptr, path, sizeof(path)), kqx_error);
    // With the leading slash this path is 2048 characters. It is refused although the buffer has
    // room for it, so there is a limit apart from the buffer; 2047 characters pass.
    std::string long_path = "http://h/" + std::string(2047, 'p');
    char big[4096];
    EXPECT_EQ(Qx_Http_ParseUrl(long_path.c_str(), nullptr, nullptr, nullptr, big, sizeof(big)), kqx_error);
    long_path.pop_back();
    EXPECT_EQ(Qx_Http_ParseUrl(long_path.c_str(), nullptr, nullptr, nullptr, big, sizeof(big)), kqx_ok);
    EXPECT_EQ(strlen(big), 2047u);

    // The parser gets no size for the host, so a caller's array must have QX_HTTP_HOST_SIZE bytes.
    char host[QX_HTTP_HOST_SIZE];
    std::string host127 = "http://" + std::string(127, 'h') + "/";
    EXPECT_EQ(Qx_Http_ParseUrl(host127.c_str(), nullptr, host, nullptr, nullptr, 0), kqx_ok);
    EXPECT_EQ(strlen(host), 127u);
    // A cut host would connect somewhere else.
    std::string host128 = "http://" + std::string(128, 'h') + "/";
    EXPECT_EQ(Qx_Http_ParseUrl(host128.c_str(), nullptr, host, nullptr, nullptr, 0), kqx_error);
}

TEST(HttpUrl, ComposeTable) {
    struct Case {
        const char* scheme;
        const char* host;
        uint16_t port;
        const char* path;
        eQxStatus status;
        const char* text;
    };
    // Port 0 asks for a default: 443 for https, 80 for wss and for a null scheme, while a file URL
    // carries no port. A null path becomes "/", and a path must start with "/" or "?".
    const Case cases[] = {
        {nullptr, "h", 0, nullptr, kqx_ok, "http://h:80/"},
        {"https", "h", 0, "/a?b", kqx_ok, "https://h:443/a?b"},
        {"wss", "h", 0, "/", kqx_ok, "wss://h:80/"},
        {"ws", "h", 9000, "?q", kqx_ok, "ws://h:9000?q"},
        {"file", "h", 0, "/x/y", kqx_ok, "file://h/x/y"},
        {"http", nullptr, 0, "/", kqx_error, nullptr},
        {"http", "h", 0, "x", kqx_error, nullptr},
        {"http", "a-very-long-host-name.example", 80, "/", kqx_error, nullptr},  // no room
    };
    for (const Case& c : cases) {
        // The last row would need 40 characters, more than the 31 that fit beside the terminator.
        char buf[32] = "";
        EXPECT_EQ(Qx_Http_ComposeUrl(buf, sizeof(buf), c.scheme, c.host, c.port, c.path), c.status);
        // A null text marks the rows whose buffer content is left unchecked after the refusal.
        if (c.text != nullptr) {
            EXPECT_STREQ(buf, c.text);
        }
    }
}

TEST(HttpUrlPathToLocal, DecodesMapsAndRefusesClimbing) {
    struct Case {
        const char* url_path;
        const char* base;
        char separator;
        size_t size;
        eQxStatus status;
        const char* out;
    };
    // Escapes are decoded before climbing is looked for, so "%2e%2e" is refused just as ".." is. A
    // broken escape stays as written. When room runs out the output is still a terminated prefix:
    // size 6 leaves "d/abc".
    const Case cases[] = {
        {"/a%20b/c", "d", '/', 64, kqx_ok, "d/a b/c"},
        {"/a/b/?x=1", "d", '\\', 64, kqx_ok, "d\\a\\b"},  // query dropped, one trailing separator too
        {"/50%", "d", '/', 64, kqx_ok, "d/50%"},
        {"/%4", "d", '/', 64, kqx_ok, "d/%4"},
        {"/%zz", "d", '/', 64, kqx_ok, "d/%zz"},
        {"", "d", '/', 64, kqx_ok, "d"},
        {nullptr, "d", '/', 64, kqx_ok, "d"},
        {"/../etc/passwd", "d", '/', 64, kqx_cluster_no_cluster, nullptr},
        {"/%2e%2e/etc", "d", '/', 64, kqx_cluster_no_cluster, nullptr},
        {"/abcdef", "d", '/', 6, kqx_no_resources, "d/abc"},
        {"/x", "longbase", '/', 4, kqx_no_resources, "lon"},
        {"/x", nullptr, '/', 64, kqx_error, nullptr},
        {"/x", "d", '/', 0, kqx_error, nullptr},
    };
    for (const Case& c : cases) {
        // The size handed over comes from the row and may be smaller than this array, but must not
        // exceed its 64 bytes.
        char out[64] = "";
        EXPECT_EQ(Qx_Http_UrlPathToLocal(c.url_path, c.base, c.separator, out, c.size), c.status)
            << (c.url_path ? c.url_path : "(null)");
        if (c.out != nullptr) {
            EXPECT_STREQ(out, c.out);
        }
    }
    EXPECT_EQ(Qx_Http_UrlPathToLocal("/x", "d", '/', nullptr, 8), kqx_error);
}

TEST(HttpDavTemp, NamesTable) {
    // The suffix alone counts as such a name; it must stand at the very end, dot included.
    EXPECT_TRUE(Qx_Http_IsDavTempName(".davtemp"));
    EXPECT_TRUE(Qx_Http_IsDavTempName("up/12.davtemp"));
    EXPECT_FALSE(Qx_Http_IsDavTempName("davtemp"));
    EXPECT_FALSE(Qx_Http_IsDavTempName("a.davtemp.txt"));
    EXPECT_FALSE(Qx_Http_IsDavTempName(nullptr));

    char buf[32];
    // The result is inverted: true reports too little room, false is success.
    EXPECT_FALSE(Qx_Http_MakeDavTempName(buf, sizeof(buf), "up", 12));
    EXPECT_STREQ(buf, "up/12.davtemp");
    // "up/12.davtemp" is 13 characters: true once it needs size - 1 or more.
    EXPECT_TRUE(Qx_Http_MakeDavTempName(buf, 14, "up", 12));
    EXPECT_FALSE(Qx_Http_MakeDavTempName(buf, 15, "up", 12));
    EXPECT_TRUE(Qx_Http_MakeDavTempName(buf, 5, "up", 12));
}

TEST(HttpMime, ByExtensionTable) {
    struct Case {
        const char* name;
        const char* type;
    };
    // The text after the last dot decides, in any letter case, so "archive.tar.gz" is looked up as
    // "gz". Unknown, empty and missing extensions share the HTML default.
    const Case cases[] = {
        {"photo.JPG", "image/jpeg"},
        {"a.jpeg", "image/jpeg"},
        {"clip.sbc", "audio/vnd.octel.sbc"},
        {"s.Mp3", "audio/mpeg3"},
        {"x.aac", "audio/x-aac"},
        {"x.wav", "audio/wav"},
        {"d.xml", "text/xml"},
        {"g.gif", "image/gif"},
        {"app.js", "application/javascript"},
        {"s.css", "text/css"},
        {"archive.tar.gz", "text/html;charset=UTF-8"},
        {"noext", "text/html;charset=UTF-8"},
        {"trailing.", "text/html;charset=UTF-8"},
        {"", "text/html;charset=UTF-8"},
        {nullptr, "text/html;charset=UTF-8"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(Qx_Http_GetMimeType(c.name), c.type) << (c.name ? c.name : "(null)");
    }
}

TEST(HttpQuery, AppendsOrRefusesWholly) {
    char buf[16] = "/p";
    // The first parameter is joined with "?", later ones with "&".
    EXPECT_TRUE(Qx_Http_AppendQuery(buf, sizeof(buf), "a=1"));
    EXPECT_STREQ(buf, "/p?a=1");
    EXPECT_TRUE(Qx_Http_AppendQuery(buf, sizeof(buf), "b=2"));
    EXPECT_STREQ(buf, "/p?a=1&b=2");
    // Fits while both lengths plus 2 stay within size.
    EXPECT_TRUE(Qx_Http_AppendQuery(buf, sizeof(buf), "c=3"));
    EXPECT_STREQ(buf, "/p?a=1&b=2&c=3");
    // 14 characters, a separator, "d" and the terminator need 17 bytes, one more than there are;
    // the text must then stay untouched.
    EXPECT_FALSE(Qx_Http_AppendQuery(buf, sizeof(buf), "d"));
    EXPECT_STREQ(buf, "/p?a=1&b=2&c=3");
    // A buffer with no terminator within size is measured as full, never read past.
    char raw[4] = {'a', 'b', 'c', 'd'};
    EXPECT_FALSE(Qx_Http_AppendQuery(raw, sizeof(raw), "x"));
    EXPECT_EQ(raw[3], 'd');
}

// Digits are written in upper case but read in both cases.
TEST(HttpHex, DigitsAndValues) {
    const char* digits = "0123456789ABCDEF";
    for (uint8_t v = 0; v < 16; ++v) {
        EXPECT_EQ(Qx_Http_HexDigit(v), digits[v]);
        EXPECT_EQ(Qx_Http_HexValue(digits[v]), v);
    }
    EXPECT_EQ(Qx_Http_HexValue('f'), 15);
    EXPECT_EQ(Qx_Http_HexValue('g'), -1);
    // '/' and ':' are the neighbours of '0' and '9' in ASCII and 'g' follows 'f', so these catch a
    // range that is off by one.
    EXPECT_EQ(Qx_Http_HexValue('/'), -1);
    EXPECT_EQ(Qx_Http_HexPairValue('7', 'f'), 0x7F);
    // 255 is a valid pair, so failure has to be -1 and the result type wider than a byte.
    EXPECT_EQ(Qx_Http_HexPairValue('F', 'F'), 255);
    EXPECT_EQ(Qx_Http_HexPairValue('F', 'x'), -1);
    EXPECT_EQ(Qx_Http_HexPairValue(':', '0'), -1);
}

TEST(HttpBase64, WrappersRoundTripAndFail) {
    const uint8_t data[] = "any carnal pleas";
    char text[64];
    // The 16 bytes leave out the literal's terminator. Five full groups give 20 characters and the
    // last byte gives four more, two of them padding: 24.
    int32_t n = Qx_Http_EncodeBase64(text, sizeof(text), data, 16, false);
    EXPECT_EQ(n, 24);
    EXPECT_STREQ(text, "YW55IGNhcm5hbCBwbGVhcw==");
    uint8_t back[32];
    EXPECT_EQ(Qx_Http_DecodeBase64(back, sizeof(back), text), 16);
    EXPECT_EQ(memcmp(back, data, 16), 0);
    EXPECT_EQ(Qx_Http_DecodeBase64(back, sizeof(back), "YW*5"), -1);
    EXPECT_EQ(Qx_Http_DecodeBase64(back, 4, text), -1);              // no room
    EXPECT_EQ(Qx_Http_EncodeBase64(text, 24, data, 16, false), -1);  // no room for the terminator
    // The flag records an assertion line and still encodes as usual.
    EXPECT_EQ(Qx_Http_EncodeBase64(text, sizeof(text), data, 3, true), 4);
    EXPECT_STREQ(text, "YW55");
}

}  // namespace
