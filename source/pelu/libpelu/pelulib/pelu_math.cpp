#include "source/pelu/libpelu/pelulib/pelu_math.h"

#include <cmath>
#include <cstring>

namespace {
constexpr float kHalfPi = 1.5707964f;
constexpr float kDegreesPerRadian = 57.2957795f;
constexpr float kRadiansPerDegree = 0.0174532925f;

// sin of 0..90 whole degrees.
constexpr float kSinDegrees[91] = {
    0.000000000f, 0.017452406f, 0.034899497f, 0.052335956f, 0.069756474f, 0.087155743f, 0.104528463f, 0.121869343f,
    0.139173101f, 0.156434465f, 0.173648178f, 0.190808995f, 0.207911691f, 0.224951054f, 0.241921896f, 0.258819045f,
    0.275637356f, 0.292371705f, 0.309016994f, 0.325568154f, 0.342020143f, 0.358367950f, 0.374606593f, 0.390731128f,
    0.406736643f, 0.422618262f, 0.438371147f, 0.453990500f, 0.469471563f, 0.484809620f, 0.500000000f, 0.515038075f,
    0.529919264f, 0.544639035f, 0.559192903f, 0.573576436f, 0.587785252f, 0.601815023f, 0.615661475f, 0.629320391f,
    0.642787610f, 0.656059029f, 0.669130606f, 0.681998360f, 0.694658370f, 0.707106781f, 0.719339800f, 0.731353702f,
    0.743144825f, 0.754709580f, 0.766044443f, 0.777145961f, 0.788010754f, 0.798635510f, 0.809016994f, 0.819152044f,
    0.829037573f, 0.838670568f, 0.848048096f, 0.857167301f, 0.866025404f, 0.874619707f, 0.882947593f, 0.891006524f,
    0.898794046f, 0.906307787f, 0.913545458f, 0.920504853f, 0.927183855f, 0.933580426f, 0.939692621f, 0.945518576f,
    0.951056516f, 0.956304756f, 0.961261696f, 0.965925826f, 0.970295726f, 0.974370065f, 0.978147601f, 0.981627183f,
    0.984807753f, 0.987688341f, 0.990268069f, 0.992546152f, 0.994521895f, 0.996194698f, 0.997564050f, 0.998629535f,
    0.999390827f, 0.999847695f, 1.000000000f,
};

uint32_t prv_bits(float x) {
    uint32_t bits;
    memcpy(&bits, &x, sizeof bits);
    return bits;
}

float prv_float(uint32_t bits) {
    float x;
    memcpy(&x, &bits, sizeof x);
    return x;
}

// sin of whole degrees 0..359, the quarter table mirrored into the four quadrants.
float prv_sin_degrees(int32_t d) {
    if (d <= 90) {
        return kSinDegrees[d];
    }
    if (d <= 180) {
        return kSinDegrees[180 - d];
    }
    if (d <= 270) {
        return -kSinDegrees[d - 180];
    }
    return -kSinDegrees[360 - d];
}
}  // namespace

float pelu_floorf(float x) {
    int64_t i = static_cast<int64_t>(x);
    if (static_cast<float>(i) > x) {
        --i;
    }
    return static_cast<float>(i);
}

double pelu_floor(double x) {
    int64_t i = static_cast<int64_t>(x);
    if (static_cast<double>(i) > x) {
        --i;
    }
    return static_cast<double>(i);
}

float pelu_ceilf(float x) {
    int64_t i = static_cast<int64_t>(x);
    if (static_cast<float>(i) < x) {
        ++i;
    }
    return static_cast<float>(i);
}

float pelu_roundf(float x) { return x >= 0.0f ? pelu_floorf(x + 0.5f) : -pelu_floorf(-x + 0.5f); }

int32_t pelu_div_round(int32_t a, int32_t b) {
    if (b <= 1) {
        return a;
    }
    int64_t magnitude = a < 0 ? -static_cast<int64_t>(a) : a;
    int64_t q = (magnitude + b / 2) / b;
    return static_cast<int32_t>(a < 0 ? -q : q);
}

float pelu_fast_expf(float x) {
    float t = x * 1.442695f;
    float n = pelu_floorf(t);
    float f = t - n;
    float p = (0.33718944f * f + 0.6576363f) * f + 1.0017247f;
    return prv_float(prv_bits(p) + (static_cast<uint32_t>(static_cast<int32_t>(n)) << 23));
}

float pelu_fast_sqrtf(float x) {
    if (pelu_fabsf(x - 1.0f) < 0.0001f) {
        return 1.0f;
    }
    float y = prv_float(0x5F3759DFu - (prv_bits(x) >> 1));
    for (int i = 0; i < 3; ++i) {
        y = y * (1.5f - 0.5f * x * y * y);
    }
    return 1.0f / y;
}

float pelu_fast_sinf(float x) {
    float degrees = pelu_roundf(x * kDegreesPerRadian);
    float step = x - degrees * kRadiansPerDegree;
    int64_t d = static_cast<int64_t>(degrees) % 360;
    if (d < 0) {
        d += 360;
    }
    int32_t whole = static_cast<int32_t>(d);
    return prv_sin_degrees(whole) + step * prv_sin_degrees((whole + 90) % 360);
}

float pelu_fast_cosf(float x) { return pelu_fast_sinf(kHalfPi - x); }

float pelu_fast_asinf(float x) {
    float a = pelu_fabsf(x);
    float r = kHalfPi - std::sqrt(1.0f - a) * (((-0.0187293f * a + 0.074261f) * a - 0.2121144f) * a + 1.5707288f);
    return x < 0.0f ? -r : r;
}

float pelu_fmodf(float x, float y) {
    if (x < 0.0f) {
        return -pelu_fmodf(-x, y);
    }
    return x - pelu_floorf(x / y) * y;
}

float pelu_fabsf(float x) { return x < 0.0f ? -x : x; }
