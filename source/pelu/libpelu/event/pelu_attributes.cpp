// Public interface: attributes as text and in the fixed binary forms.
#include <cmath>
#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/pelu.h"
#include "source/pelu/libpelu/event/pelu_internal.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"

namespace {

// The bits of PELU_UNDEFINED_VALUE as an unsigned number, so that raw attribute words compare with
// it without a sign conversion.
constexpr uint32_t k_undef32 = 0x80000000u;

// Returns the error it reports, so a refusal is a single return statement. The line is passed in
// so that the report points at the check that refused and not at this helper.
int32_t prv_bad(const char* name, int32_t line) {
    glueReportError(PELU_ERR_INVALID, name, line);
    return PELU_ERR_INVALID;
}

// The element handle of an attribute call: a real element of this view.
bool prv_element(PELUview* view, PELUelementHandle element, PELUattributeHandle attribute, const char* name,
                 int32_t line) {
    // The caller's name and line go along to the check, and the typed accessors just return
    // PELU_ERR_INVALID on false without another report.
    if (pelu_api_element(view, element, name, line) == PELU_REF_UNDEFINED) return false;
    // The comma runs the report and then yields false. Returning the error number itself would
    // convert to true and let the call go on with a zero handle.
    if (attribute == 0) return prv_bad(name, line), false;
    return true;
}

// The stored bytes of the attribute (copied); its status.
int32_t prv_read(PELUview* view, PELUelementHandle element, PELUattributeHandle attribute, void* out, uint32_t size,
                 const char* name) {
    // The pointer starts as null so that a lookup that succeeds without providing a value can be
    // told apart below.
    const uint8_t* value = nullptr;
    uint32_t length = 0, type = 0;
    int32_t status = get_xml_elem_attribute(view, element, attribute, &value, &length, &type);
    if (status != 0 || value == nullptr) {
        // Success without a value becomes an error, so callers can rely on status 0 meaning that
        // bytes were copied from a value.
        if (status == 0) status = PELU_ERR_INVALID;
        glueReportError(status, name, __LINE__);
        return status;
    }
    // Copies the shorter of the two lengths: a longer value can't run past the output, and a
    // shorter one leaves the remaining bytes as the caller set them. Callers therefore initialise
    // the output first.
    std::memcpy(out, value, length < size ? length : size);
    return 0;
}

// Stores the bytes as they are, so the caller must pass the width that belongs to the type: 2 for
// short and shortfixed, 4 for the others. Null data with size 0 is the request to make the
// attribute undefined.
int32_t prv_write(PELUview* view, PELUelementHandle element, PELUattributeHandle attribute, const void* data,
                  uint32_t size, const char* name) {
    int32_t status = set_xml_elem_attribute(view, element, attribute, data, size);
    if (status != 0) glueReportError(status, name, __LINE__);
    return status;
}

// A float times a scale as a 32-bit integer; undefined outside its range.
uint32_t prv_scaled32(float value, double scale) {
    // Worked out in double, where a float times 65536 is exact, so the range test sees the true
    // product.
    double v = static_cast<double>(value) * scale;
    // The test is negated so that NaN, for which both comparisons are false, also ends up
    // undefined. With a scale of 65536, 32768.0 gives 2147483648, one too many, and is undefined
    // as well.
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) return k_undef32;
    // The cast drops the fraction towards zero: 1.5 becomes 98304, and 0.1 gives 6553 from about
    // 6553.6.
    return static_cast<uint32_t>(static_cast<int32_t>(v));
}

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t prv_round_away(float v) { return static_cast<int32_t>(std::lround(v)); }

}  // namespace

PELUattributeHandle peluGetAttribute(PELUview* view, PELUelementHandle element, const char* name) {
    check_pelu_api_entry(view, "peluGetAttribute");
    // The comma drops the error number, because this function returns a handle and a nonzero
    // result would look like a valid one.
    if (name == nullptr || name[0] == '\0') return prv_bad("peluGetAttribute", __LINE__), 0;
    if (pelu_api_element(view, element, "peluGetAttribute", __LINE__) == PELU_REF_UNDEFINED) return 0;
    return create_xml_elem_attribute_handle_by_name(view, element, name, std::strlen(name));
}

int32_t peluGetAttributeValue(PELUview* view, PELUelementHandle element, PELUattributeHandle attribute, char* buffer,
                              int32_t size) {
    check_pelu_api_entry(view, "peluGetAttributeValue");
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    // A negative size has to stop here, since the cast to unsigned below would turn -1 into
    // 4294967295.
    if (buffer == nullptr || size < 0) return prv_bad("peluGetAttributeValue", __LINE__);
    if (!prv_element(view, element, attribute, "peluGetAttributeValue", __LINE__)) return PELU_ERR_INVALID;
    int32_t status = get_xml_elem_attribute_string(view, element, attribute, buffer, static_cast<uint32_t>(size));
    if (status != 0) glueReportError(status, "peluGetAttributeValue", __LINE__);
    return status;
}

int32_t peluGetElementAttributeValue(PELUview* view, PELUelementHandle element, const char* name, char* buffer,
                                     int32_t size) {
    check_pelu_api_entry(view, "peluGetElementAttributeValue");
    // Done here as well, because a failed name lookup returns before peluGetAttributeValue gets to
    // empty the buffer.
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    PELUattributeHandle a = peluGetAttribute(view, element, name);
    // A null or empty name is reported twice, first by peluGetAttribute and then under the name of
    // the function the application called.
    if (a == 0) return prv_bad("peluGetElementAttributeValue", __LINE__);
    return peluGetAttributeValue(view, element, a, buffer, size);
}

int32_t peluSetAttributeValue(PELUview* view, PELUelementHandle element, PELUattributeHandle attribute,
                              const char* text) {
    check_pelu_api_entry(view, "peluSetAttributeValue");
    if (!prv_element(view, element, attribute, "peluSetAttributeValue", __LINE__)) return PELU_ERR_INVALID;
    // Must come before strcmp and strlen, which can't take a null pointer.
    if (text == nullptr) return prv_bad("peluSetAttributeValue", __LINE__);
    // Case matters: "Undefined" isn't caught here and goes to the parser like other text.
    if (std::strcmp(text, "undefined") == 0) return peluSetAttributeUndefined(view, element, attribute);
    int32_t status = parse_and_set_xml_elem_attribute(view, element, attribute, text, std::strlen(text));
    if (status != 0) glueReportError(status, "peluSetAttributeValue", __LINE__);
    return status;
}

int32_t peluSetElementAttributeValue(PELUview* view, PELUelementHandle element, const char* name, const char* text) {
    check_pelu_api_entry(view, "peluSetElementAttributeValue");
    PELUattributeHandle a = peluGetAttribute(view, element, name);
    if (a == 0) return prv_bad("peluSetElementAttributeValue", __LINE__);
    return peluSetAttributeValue(view, element, a, text);
}

int32_t peluSetAttributeUndefined(PELUview* view, PELUelementHandle element, PELUattributeHandle attribute) {
    check_pelu_api_entry(view, "peluSetAttributeUndefined");
    if (!prv_element(view, element, attribute, "peluSetAttributeUndefined", __LINE__)) return PELU_ERR_INVALID;
    return prv_write(view, element, attribute, nullptr, 0, "peluSetAttributeUndefined");
}

int32_t peluGetIntAttributeValue(PELUview* view, PELUelementHandle element, PELUattributeHandle attribute,
                                 int32_t* value) {
    check_pelu_api_entry(view, "peluGetIntAttributeValue");
    if (value == nullptr) return prv_bad("peluGetIntAttributeValue", __LINE__);
    *value = PELU_UNDEFINED_VALUE;
    uint32_t type = pelu_attr_type(attribute);
    // The type is read from the handle alone, so a mismatch is refused before the element is
    // looked at. It also settles whether 2 or 4 bytes are read below.
    if (type != kpelu_type_short && type != kpelu_type_int) return prv_bad("peluGetIntAttributeValue", __LINE__);
    if (!prv_element(view, element, attribute, "peluGetIntAttributeValue", __LINE__)) return PELU_ERR_INVALID;
    // A 4-byte value needs no translation, as a stored 0x80000000 already is PELU_UNDEFINED_VALUE.
    if (type == kpelu_type_int) return prv_read(view, element, attribute, value, 4, "peluGetIntAttributeValue");
    uint16_t s = 0;
    int32_t status = prv_read(view, element, attribute, &s, 2, "peluGetIntAttributeValue");
    if (status != 0) return status;
    // Three 16-bit patterns are reserved and move to the upper half of the result: 0x8000 becomes
    // 0x80000000, the undefined value. Other patterns are sign-extended, so 0xFFFE becomes -2.
    if (s == 0x8000 || s == 0xC000 || s == 0xE000) {
        *value = static_cast<int32_t>(static_cast<uint32_t>(s) << 16);
    } else {
        *value = static_cast<int16_t>(s);
    }
    return 0;
}

int32_t peluSetIntAttributeValue(PELUview* view, PELUelementHandle element, PELUattributeHandle attribute,
                                 int32_t value) {
    check_pelu_api_entry(view, "peluSetIntAttributeValue");
    uint32_t type = pelu_attr_type(attribute);
    if (type != kpelu_type_short && type != kpelu_type_int) return prv_bad("peluSetIntAttributeValue", __LINE__);
    if (!prv_element(view, element, attribute, "peluSetIntAttributeValue", __LINE__)) return PELU_ERR_INVALID;
    if (type == kpelu_type_int) return prv_write(view, element, attribute, &value, 4, "peluSetIntAttributeValue");
    auto u = static_cast<uint32_t>(value);
    // Reverses the getter's mapping: the three reserved 32-bit values keep their upper half, and
    // 0x80000000 is stored as 0x8000. Other values keep their low 16 bits, so -2 is stored as
    // 0xFFFE.
    uint16_t s = (u == 0x80000000u || u == 0xC0000000u || u == 0xE0000000u) ? static_cast<uint16_t>(u >> 16)
                                                                            : static_cast<uint16_t>(u);
    return prv_write(view, element, attribute, &s, 2, "peluSetIntAttributeValue");
}

int32_t peluGetFloatAttributeValue(PELUview* view, PELUelementHandle element, PELUattributeHandle attribute,
                                   float* value) {
    check_pelu_api_entry(view, "peluGetFloatAttributeValue");
    if (value == nullptr) return prv_bad("peluGetFloatAttributeValue", __LINE__);
    *value = NAN;
    uint32_t type = pelu_attr_type(attribute);
    if (type != kpelu_type_shortfixed && type != kpelu_type_duration && type != kpelu_type_fixed) {
        return prv_bad("peluGetFloatAttributeValue", __LINE__);
    }
    if (!prv_element(view, element, attribute, "peluGetFloatAttributeValue", __LINE__)) return PELU_ERR_INVALID;
    if (type == kpelu_type_shortfixed) {
        int16_t s = 0;
        int32_t status = prv_read(view, element, attribute, &s, 2, "peluGetFloatAttributeValue");
        // The stored number counts 256ths, so 384 gives 1.5. On a failed read the NaN set above
        // remains.
        if (status == 0) *value = static_cast<float>(s) / 256.0f;
        return status;
    }
    int32_t w = 0;
    // One 4-byte read serves both remaining types; they differ only in the divisor, 1000 for a
    // duration and 65536 for fixed. The division is in double because a float can't hold every
    // 32-bit integer exactly.
    int32_t status = prv_read(view, element, attribute, &w, 4, "peluGetFloatAttributeValue");
    if (status == 0) {
        *value = type == kpelu_type_duration ? static_cast<float>(static_cast<double>(w) / 1000.0)
                                             : static_cast<float>(static_cast<double>(w) / 65536.0);
    }
    return status;
}

int32_t peluSetFloatAttributeValue(PELUview* view, PELUelementHandle element, PELUattributeHandle attribute,
                                   float value) {
    check_pelu_api_entry(view, "peluSetFloatAttributeValue");
    uint32_t type = pelu_attr_type(attribute);
    if (type != kpelu_type_shortfixed && type != kpelu_type_duration && type != kpelu_type_fixed) {
        return prv_bad("peluSetFloatAttributeValue", __LINE__);
    }
    if (!prv_element(view, element, attribute, "peluSetFloatAttributeValue", __LINE__)) return PELU_ERR_INVALID;
    if (type == kpelu_type_shortfixed) {
        // Scaled to 65536ths first, although 256ths are stored, so that the undefined result and
        // the reserved pattern can be recognised at full width before narrowing.
        uint32_t fixed = prv_scaled32(value, 65536.0);
        uint16_t s;
        if (fixed == k_undef32) {
            // Needs its own branch: 0x80000000 divided by 256 has only zeros in its low 16 bits
            // and would be stored as 0.
            s = 0x8000;
        } else if (fixed == 0xC0000000u) {
            // Reached for -16384.0, which scales to 0xC0000000; the division would turn this one
            // into 0 too.
            s = 0xC000;
        } else {
            // Signed division cuts towards zero, where a right shift would round down: 98304 gives
            // 384, and -65 gives 0 instead of -1.
            s = static_cast<uint16_t>(static_cast<int32_t>(fixed) / 256);
        }
        return prv_write(view, element, attribute, &s, 2, "peluSetFloatAttributeValue");
    }
    uint32_t w;
    if (type == kpelu_type_duration) {
        double ms = static_cast<double>(value) * 1000.0;
        // The range is tested first because casting a double that doesn't fit is undefined
        // behaviour. The upper bound is exclusive, as 2 to the power 63 itself no longer fits.
        int64_t wide = (ms >= -9223372036854775808.0 && ms < 9223372036854775808.0)
                           ? static_cast<int64_t>(ms)
                           : static_cast<int64_t>(0x8000000000000000ull);
        // Keeps the low 32 bits of the whole milliseconds: 2.5 is stored as 2500.
        w = static_cast<uint32_t>(static_cast<uint64_t>(wide));
    } else {
        w = prv_scaled32(value, 65536.0);
    }
    return prv_write(view, element, attribute, &w, 4, "peluSetFloatAttributeValue");
}

int32_t peluGetColorAttributeValue(PELUview* view, PELUelementHandle element, PELUattributeHandle attribute,
                                   int32_t* value) {
    check_pelu_api_entry(view, "peluGetColorAttributeValue");
    if (value == nullptr) return prv_bad("peluGetColorAttributeValue", __LINE__);
    *value = PELU_UNDEFINED_VALUE;
    if (pelu_attr_type(attribute) != kpelu_type_color) return prv_bad("peluGetColorAttributeValue", __LINE__);
    if (!prv_element(view, element, attribute, "peluGetColorAttributeValue", __LINE__)) return PELU_ERR_INVALID;
    // The colour is read straight into the caller's integer, so a stored 0x80000000 can't be told
    // from the undefined preset except by the status.
    return prv_read(view, element, attribute, value, 4, "peluGetColorAttributeValue");
}

int32_t peluSetColorAttributeValue(PELUview* view, PELUelementHandle element, PELUattributeHandle attribute,
                                   int32_t value) {
    check_pelu_api_entry(view, "peluSetColorAttributeValue");
    if (pelu_attr_type(attribute) != kpelu_type_color) return prv_bad("peluSetColorAttributeValue", __LINE__);
    if (!prv_element(view, element, attribute, "peluSetColorAttributeValue", __LINE__)) return PELU_ERR_INVALID;
    return prv_write(view, element, attribute, &value, 4, "peluSetColorAttributeValue");
}

int32_t peluGetLengthAttributeValue(PELUview* view, PELUelementHandle element, PELUattributeHandle attribute,
                                    PELUlengthValue* value) {
    check_pelu_api_entry(view, "peluGetLengthAttributeValue");
    if (value == nullptr) return prv_bad("peluGetLengthAttributeValue", __LINE__);
    *value = {PELU_LENGTH_FLAG_UNDEFINED, 0.0f, 0.0f};
    if (pelu_attr_type(attribute) != kpelu_type_length) return prv_bad("peluGetLengthAttributeValue", __LINE__);
    if (!prv_element(view, element, attribute, "peluGetLengthAttributeValue", __LINE__)) return PELU_ERR_INVALID;
    uint32_t w = 0;
    int32_t status = prv_read(view, element, attribute, &w, 4, "peluGetLengthAttributeValue");
    // For an undefined word the preset result, flag set and both numbers 0, is already the answer,
    // so nothing is unpacked.
    if (status != 0 || w == k_undef32) return status;
    // The top four bits must be exactly 2, which means bit 29 set and bits 28, 30 and 31 clear.
    value->flags = (w >> 28) == 2 ? PELU_LENGTH_FLAG_SPECIAL : 0;
    int32_t pct = static_cast<int32_t>((w >> 16) & 0xFFF);
    // Bit 11 is the sign of the 12-bit field, so it is extended by hand: 0xFCE is 4046, and 4046 -
    // 4096 gives -50.
    if (pct & 0x800) pct -= 0x1000;
    value->percentage = static_cast<float>(pct);
    // The cast to 16 bits brings back the sign: 0xFFF6 becomes -10. The whole word 0x0032FFF6 thus
    // reads as 50 percent and -10 pixels.
    value->pixels = static_cast<float>(static_cast<int16_t>(w & 0xFFFF));
    return 0;
}

int32_t peluSetLengthAttributeValue(PELUview* view, PELUelementHandle element, PELUattributeHandle attribute,
                                    const PELUlengthValue* value) {
    check_pelu_api_entry(view, "peluSetLengthAttributeValue");
    // Null is tested first here because the flags and both numbers are read from the structure
    // below.
    if (value == nullptr || pelu_attr_type(attribute) != kpelu_type_length) {
        return prv_bad("peluSetLengthAttributeValue", __LINE__);
    }
    if (!prv_element(view, element, attribute, "peluSetLengthAttributeValue", __LINE__)) return PELU_ERR_INVALID;
    uint32_t w = 0;
    if (value->flags & PELU_LENGTH_FLAG_UNDEFINED) w |= 0x80000000u;
    if (value->flags & PELU_LENGTH_FLAG_SPECIAL) w |= 1u << 29;
    // Masked before the shift, since the sign bits of a negative percentage would otherwise spill
    // into the flag bits above: -50 becomes 0xFCE and lands as 0x0FCE0000.
    w |= (static_cast<uint32_t>(prv_round_away(value->percentage)) & 0xFFFu) << 16;
    // Without this mask a negative pixel count would set all the percentage and flag bits. For 50
    // percent and -10 pixels the finished word is 0x0032FFF6.
    w |= static_cast<uint32_t>(prv_round_away(value->pixels)) & 0xFFFFu;
    return prv_write(view, element, attribute, &w, 4, "peluSetLengthAttributeValue");
}

int32_t peluIsUndefinedValue(int32_t value) { return value == PELU_UNDEFINED_VALUE ? 1 : 0; }

// Written as a 64-bit literal so that the comparison is with the negative number and not with the
// unsigned 0x80000000.
int32_t peluIsUndefinedValue64(int64_t value) { return value == -2147483648LL ? 1 : 0; }
