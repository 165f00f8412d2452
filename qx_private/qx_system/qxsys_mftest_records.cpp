#include "qx_private/qx_system/qxsys_mftest_records.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_mftest_cli.h"
#include "qx_private/qx_util/qxutil_string.h"

// Reads one field's description off the argument list without printing.
struct tQxMftestField {
    const char* name;
    uint32_t kind;
    bool hex;
    bool array;
    uint64_t count;
    int32_t value;
    const char* text;
    const void* elements;
};

static void prv_take_field(va_list* args, tQxMftestField* f) {
    f->name = va_arg(*args, const char*);
    uint32_t word = va_arg(*args, uint32_t);
    f->kind = word & QX_MFTEST_KIND_MASK;
    f->hex = (word & QX_MFTEST_HEX) != 0;
    f->array = (word & QX_MFTEST_ARRAY) != 0;
    f->count = 1;
    f->value = 0;
    f->text = nullptr;
    f->elements = nullptr;
    if (f->array) {
        f->count = va_arg(*args, uint64_t);
        f->elements = va_arg(*args, const void*);
    } else if (f->kind == kqx_mftest_text) {
        f->text = va_arg(*args, const char*);
    } else {
        f->value = va_arg(*args, int32_t);
    }
}

static bool prv_field_ok(const tQxMftestField& f) {
    if (f.kind > kqx_mftest_text) {
        return false;
    }
    if (f.hex && (f.kind <= kqx_mftest_s32 || f.kind == kqx_mftest_text)) {
        return false;
    }
    return !f.array || (f.count >= 1 && f.count <= QX_MFTEST_ARRAY_MAX);
}

// The text as a CSV field; false for a null text or a quoting failure (code set).
static bool prv_append_csv(std::string* line, const char* text, int32_t* code) {
    if (text == nullptr) {
        *code = 1;
        return false;
    }
    if (!Qxutil_Csv_NeedsQuoting(text)) {
        line->append(text);
        *code = 0;
        return true;
    }
    size_t size = Qxutil_Csv_QuotedSize(text);
    char* quoted = static_cast<char*>(malloc(size));
    if (quoted == nullptr) {
        *code = 2;
        return false;
    }
    eQxStatus rc = Qxutil_Csv_Quote(text, quoted, size);
    if (rc == kqx_ok) {
        line->append(quoted);
    }
    free(quoted);
    *code = rc;
    return rc == kqx_ok;
}

static void prv_append_number(std::string* line, uint32_t kind, bool hex, uint32_t bits) {
    char digits[24];
    if (kind <= kqx_mftest_s32) {
        snprintf(digits, sizeof(digits), ",%" PRId32, static_cast<int32_t>(bits));
    } else if (hex) {
        snprintf(digits, sizeof(digits), ",0x%" PRIX32, bits);
    } else {
        snprintf(digits, sizeof(digits), ",%" PRIu32, bits);
    }
    line->append(digits);
}

static uint32_t prv_element_bits(const tQxMftestField& f, uint64_t i) {
    switch (f.kind) {
        case kqx_mftest_s8: return static_cast<uint32_t>(static_cast<const int8_t*>(f.elements)[i]);
        case kqx_mftest_s16: return static_cast<uint32_t>(static_cast<const int16_t*>(f.elements)[i]);
        case kqx_mftest_s32: return static_cast<uint32_t>(static_cast<const int32_t*>(f.elements)[i]);
        case kqx_mftest_u8: return static_cast<const uint8_t*>(f.elements)[i];
        case kqx_mftest_u16: return static_cast<const uint16_t*>(f.elements)[i];
        default: return static_cast<const uint32_t*>(f.elements)[i];
    }
}

static void prv_flush_line(const std::string& line) { Qx_Print_String(line.c_str()); }

bool Qx_Mftest_DataV(uint32_t field_count, va_list fields) {
    if (field_count == 0) {
        return true;
    }
    va_list check;
    va_copy(check, fields);
    bool ok = true;
    for (uint32_t i = 0; i < field_count && ok; ++i) {
        tQxMftestField f;
        prv_take_field(&check, &f);
        ok = prv_field_ok(f);
    }
    va_end(check);
    if (!ok) {
        return false;
    }

    std::string header = "*hdr";
    std::string values;
    va_list walk;
    va_copy(walk, fields);
    bool whole = true;
    for (uint32_t i = 0; i < field_count; ++i) {
        tQxMftestField f;
        prv_take_field(&walk, &f);
        if (f.array) {
            for (uint64_t k = 0; k < f.count; ++k) {
                header += ",";
                header += f.name != nullptr ? f.name : "";
                header += "_" + std::to_string(k);
            }
        } else {
            header += ",";
            header += f.name != nullptr ? f.name : "";
        }
        if (!whole) {
            continue;
        }
        for (uint64_t k = 0; k < f.count && whole; ++k) {
            if (f.kind == kqx_mftest_text) {
                const char* text = f.array ? static_cast<const char* const*>(f.elements)[k] : f.text;
                values += ",";
                int32_t code = 0;
                whole = prv_append_csv(&values, text, &code);
            } else {
                uint32_t bits = f.array ? prv_element_bits(f, k) : static_cast<uint32_t>(f.value);
                prv_append_number(&values, f.kind, f.hex, bits);
            }
        }
    }
    va_end(walk);
    std::string line = header + "|*dat" + values;
    if (whole) {
        line += "\r\n";
    }
    prv_flush_line(line);
    return whole;
}

bool Qx_Mftest_Data(uint32_t field_count, ...) {
    va_list args;
    va_start(args, field_count);
    bool ok = Qx_Mftest_DataV(field_count, args);
    va_end(args);
    return ok;
}

bool Qx_Mftest_DataResult(int32_t status, uint32_t field_count, ...) {
    if (status == 0) {
        va_list args;
        va_start(args, field_count);
        bool ok = Qx_Mftest_DataV(field_count, args);
        va_end(args);
        if (ok) {
            Qx_Mftest_Pass();
            return true;
        }
    }
    Qx_Mftest_Fail(static_cast<int16_t>(status & 0xFFFF));
    return false;
}

eQxStatus Qx_Mftest_Result(int32_t status) {
    if (status == 0) {
        Qx_Mftest_Pass();
    } else {
        Qx_Mftest_Fail(static_cast<int16_t>(status & 0xFFFF));
    }
    return static_cast<eQxStatus>(status);
}

eQxStatus Qx_Mftest_Pass() {
    Qx_Mftest_Data(1, "result", static_cast<uint32_t>(kqx_mftest_text), "PASS");
    Qx_Mftest_SetLastResult(0);
    return kqx_ok;
}

eQxStatus Qx_Mftest_Fail(int32_t code) {
    Qx_Mftest_Data(2, "result", static_cast<uint32_t>(kqx_mftest_text), "FAIL", "error_code",
                   static_cast<uint32_t>(kqx_mftest_s16), code);
    Qx_Mftest_SetLastResult(1);
    return kqx_error;
}

void Qx_Mftest_FailWithDescription(int32_t code, const char* text) {
    Qx_Mftest_Data(3, "result", static_cast<uint32_t>(kqx_mftest_text), "FAIL", "description",
                   static_cast<uint32_t>(kqx_mftest_text), text, "error_code", static_cast<uint32_t>(kqx_mftest_s16),
                   code);
    Qx_Mftest_SetLastResult(1);
}

void Qx_Mftest_UnknownCommand() {
    Qx_Mftest_Data(1, "result", static_cast<uint32_t>(kqx_mftest_text), "UNKNOWN COMMAND");
    Qx_Mftest_SetLastResult(1);
}

void Qx_Mftest_Value(uint32_t value) {
    Qx_Mftest_Data(1, "value", static_cast<uint32_t>(kqx_mftest_u16), static_cast<int32_t>(value));
}

void Qx_Mftest_Usage(const char* usage, int32_t code) {
    Qx_Mftest_Data(1, "USAGE", static_cast<uint32_t>(kqx_mftest_text), usage);
    Qx_Mftest_Fail(code);
}

int32_t Qx_Mftest_PrintCsvText(const char* text) {
    std::string out;
    int32_t code = 0;
    prv_append_csv(&out, text, &code);
    if (!out.empty()) {
        Qx_Print_String(out.c_str());
    }
    return code;
}
