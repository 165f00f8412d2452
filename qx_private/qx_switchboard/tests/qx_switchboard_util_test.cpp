/*
 * Checks the rules of the record format on bytes built with the wire helpers, with no record store
 * or fixture involved. Validate wraps a byte string in a protobuf stream for the validator, and a
 * table of records feeds it, followed by direct checks of the version parser and the section
 * classes. The refused records still consist of well-formed pieces for the most part, so a row
 * points at the rule it breaks.
 */
#include <gtest/gtest.h>

#include <pb_decode.h>

#include "qx_private/qx_switchboard/qx_switchboard_util.h"
#include "qx_private/qx_switchboard/tests/qx_switchboard_fixture.h"

using namespace swbtest;

namespace {
eQxStatus Validate(uint32_t ns, const std::string& bytes, uint32_t* id = nullptr) {
    pb_istream_t s = pb_istream_from_buffer(reinterpret_cast<const pb_byte_t*>(bytes.data()), bytes.size());
    // Starts at 0 so that a caller gets a defined value even if the validator refuses the record
    // before it has read an id.
    uint32_t out = 0;
    eQxStatus rc = Qx_Switchboard_Util_ValidateRecord(ns, &s, &out);
    if (id != nullptr) {
        *id = out;
    }
    return rc;
}

// R lies in namespace 2, which is why the rows that should pass ask for 2 and asking for 1 with
// the same record must fail.
const uint32_t R = kPhone | 10;
const std::string kTtl = Section(R + 1, 33, Ttl(0));
const std::string kCommon = Section(R + 2, 36, LenField(5, "title"));
}  // namespace

TEST(SwbRecordFormat, ValidationMatrix) {
    struct Case {
        const char* what;
        // The namespace the caller asks for, which can differ from the one inside the record id.
        // Asking for 0 or 3 is a bad argument and gives kqx_invalid_param, while a faulty record
        // gives kqx_object_unavailable.
        uint32_t ns;
        std::string bytes;
        eQxStatus want;
    };
    // The version rows put the limit between 0.4.99 and 0.5.0, so the last number does not matter.
    // The truncated row keeps 20 bytes: 12 for the id and version, then 8 that end inside the
    // first section. A section of unknown type 41 passes as long as it has one id and one body.
    const Case cases[] = {
        {"well formed", 2, Record(R, {kTtl}, {kCommon}), kqx_ok},
        {"version 0.4.99", 2, Record(R, {kTtl}, {}, "0.4.99"), kqx_ok},
        {"version 0.0.0", 2, Record(R, {}, {}, "0.0.0"), kqx_ok},
        {"version 0.5.0", 2, Record(R, {}, {}, "0.5.0"), kqx_object_unavailable},
        {"version 1.0.0", 2, Record(R, {}, {}, "1.0.0"), kqx_object_unavailable},
        {"version 0.4", 2, Record(R, {}, {}, "0.4"), kqx_object_unavailable},
        {"version of letters", 2, Record(R, {}, {}, "a.b.c"), kqx_object_unavailable},
        {"version 0.4.7 with 9 more bytes", 2, Record(R, {}, {}, "0.4.7abcdefgh"), kqx_object_unavailable},
        {"no version", 2, Fixed32Field(1, R) + LenField(3, kTtl), kqx_object_unavailable},
        {"no record id", 2, LenField(2, "0.4.7"), kqx_object_unavailable},
        {"namespace 0 asked", 0, Record(R, {}, {}), kqx_invalid_param},
        {"namespace 3 asked", 3, Record(R, {}, {}), kqx_invalid_param},
        {"record id outside the namespace", 1, Record(R, {}, {}), kqx_object_unavailable},
        {"section id of namespace 2 in namespace 1", 1, Record(kLocal | 5, {Section(kPhone | 6, 33, Ttl(0))}, {}),
         kqx_object_unavailable},
        {"two section ids", 2, Record(R, {Fixed32Field(1, R + 1) + Fixed32Field(1, R + 2) + LenField(33, Ttl(0))}, {}),
         kqx_object_unavailable},
        {"two bodies", 2,
         Record(R, {Fixed32Field(1, R + 1) + LenField(33, Ttl(0)) + LenField(32, Scheduler(0, {}))}, {}),
         kqx_object_unavailable},
        {"body with wire type 0", 2, Record(R, {Fixed32Field(1, R + 1) + VarintField(33, 4)}, {}),
         kqx_object_unavailable},
        {"section id with wire type 0", 2, Record(R, {VarintField(1, R + 1) + LenField(33, Ttl(0))}, {}),
         kqx_object_unavailable},
        {"extra field after id and body", 2, Record(R, {Section(R + 1, 33, Ttl(0)) + VarintField(5, 1)}, {}),
         kqx_object_unavailable},
        {"section without a body", 2, Record(R, {Fixed32Field(1, R + 1)}, {}), kqx_object_unavailable},
        {"unknown section type 41", 2, Record(R, {}, {Section(R + 1, 41, "")}), kqx_ok},
        {"truncated", 2, Record(R, {kTtl}, {kCommon}).substr(0, 20), kqx_object_unavailable},
    };
    for (const Case& c : cases) {
        uint32_t id = 0;
        EXPECT_EQ(c.want, Validate(c.ns, c.bytes, &id)) << c.what;
        // The id is promised only for an accepted record, and the accepted rows all use R.
        if (c.want == kqx_ok) {
            EXPECT_EQ(R, id) << c.what;
        }
    }
}

TEST(SwbRecordFormat, ParseVersionNeedsThreeNumbers) {
    uint32_t a = 0, b = 0, c = 0;
    EXPECT_EQ(kqx_ok, Qx_Switchboard_Util_ParseVersion("0.4.99", &a, &b, &c));
    EXPECT_EQ(0u, a);
    EXPECT_EQ(4u, b);
    EXPECT_EQ(99u, c);
    // The bad versions cover a missing number, an empty one between dots, a dot too many at the
    // end, a letter and a minus sign, so a parser that stops quietly at the first odd character
    // would be caught.
    for (const char* bad : {"0.4", "0..1", "1.2.3.", "x.1.2", "1.2.-3", ""}) {
        EXPECT_EQ(kqx_object_unavailable, Qx_Switchboard_Util_ParseVersion(bad, &a, &b, &c)) << bad;
    }
}

// Checks the edges of the ranges: 32 and 33 are class 1, 34 up to 40 are class 2, and the
// neighbours 31 and 41 have class 0.
TEST(SwbRecordFormat, SectionClasses) {
    EXPECT_EQ(1u, Qx_Switchboard_Util_SectionClass(32));
    EXPECT_EQ(1u, Qx_Switchboard_Util_SectionClass(33));
    EXPECT_EQ(2u, Qx_Switchboard_Util_SectionClass(34));
    EXPECT_EQ(2u, Qx_Switchboard_Util_SectionClass(40));
    EXPECT_EQ(0u, Qx_Switchboard_Util_SectionClass(31));
    EXPECT_EQ(0u, Qx_Switchboard_Util_SectionClass(41));
}
