#include "source/pelu/libpelu/pelulib/pelu_error.h"

#include "source/pelu/libpelu/pelulib/pelu_log.h"

// Build trees put "../../" or "source/" in front of a path; the first eight
// characters are where that noise lives.
static const char* prv_trim(const char* file) {
    const char* shown = file;
    for (int i = 0; i < 8 && file[i] != '\0'; ++i) {
        if (file[i] == '/' || file[i] == '\\') {
            shown = file + i + 1;
        }
    }
    return shown;
}

int32_t pelu_report_error(const char* file, int32_t line, int32_t code, const char* message, const char* text,
                          const char* where, int32_t result) {
    if (file == nullptr) {
        return 22;
    }
    const char* f = prv_trim(file);
    const int l = line;
    const int c = code;
    if (message != nullptr && text != nullptr && where != nullptr) {
        pelu_log("PELU: %s:%d: Error %d %s '%s' in %s", f, l, c, message, text, where);
    } else if (message != nullptr && text != nullptr) {
        pelu_log("PELU: %s:%d: Error %d %s '%s'", f, l, c, message, text);
    } else if (message != nullptr && where != nullptr) {
        pelu_log("PELU: %s:%d: Error %d %s in %s", f, l, c, message, where);
    } else if (message != nullptr) {
        pelu_log("PELU: %s:%d: Error %d %s", f, l, c, message);
    } else if (text != nullptr && where != nullptr) {
        // Not one of the library's own forms: the text and the place both count.
        pelu_log("PELU: %s:%d: Error %d '%s' in %s", f, l, c, text, where);
    } else if (text != nullptr) {
        pelu_log("PELU: %s:%d: Error %d '%s'", f, l, c, text);
    } else if (where != nullptr) {
        pelu_log("PELU: %s:%d: Error %d in %s", f, l, c, where);
    } else {
        pelu_log("PELU: %s:%d: Error %d", f, l, c);
    }
    return result;
}
