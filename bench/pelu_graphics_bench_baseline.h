#pragma once
// The minimal GL program the drawing benchmarks measure the renderer against:
// plain triangles in one buffer, two plain shaders (one colour per vertex, or a
// texture times it), handed to the driver as the renderer hands its own work:
// a flush once PELU_HAND_OFF_VERTICES vertices have been drawn since the last.
// Also the drawing thread's processor time, which both sides print.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_sdl.h"
#include "source/pelu/libpelu/graphics/pelu_graphics.h"

struct tQxBenchVertex {
    float x, y;
    float s, t;
    float r, g, b, a;
};

// How the baseline gives its vertices to the driver.
enum class eQxBenchHandOff {
    kLikeTheRenderer,  // draws of at most PELU_HAND_OFF_VERTICES, a flush after each
    kOneDraw,          // each range in one draw, no flush
};

inline const char* QxBench_HandOffWords(eQxBenchHandOff hand_off) {
    return hand_off == eQxBenchHandOff::kLikeTheRenderer ? "a flush every 4096 vertices, as the renderer"
                                                         : "each range in one draw, no flush";
}

inline void QxBench_Colour(uint32_t colour, tQxBenchVertex* v) {
    v->r = (colour & 0xFF) / 255.0f;
    v->g = ((colour >> 8) & 0xFF) / 255.0f;
    v->b = ((colour >> 16) & 0xFF) / 255.0f;
    v->a = ((colour >> 24) & 0xFF) / 255.0f;
}

inline void QxBench_Triangle(std::vector<tQxBenchVertex>* out, const float (&p)[6], uint32_t colour) {
    for (int i = 0; i < 3; ++i) {
        tQxBenchVertex v = {p[2 * i], p[2 * i + 1], 0, 0, 0, 0, 0, 0};
        QxBench_Colour(colour, &v);
        out->push_back(v);
    }
}

inline void QxBench_Quad(std::vector<tQxBenchVertex>* out, float x0, float y0, float x1, float y1, uint32_t colour) {
    QxBench_Triangle(out, {x0, y0, x1, y0, x1, y1}, colour);
    QxBench_Triangle(out, {x0, y0, x1, y1, x0, y1}, colour);
}

// A pie slice of steps triangles from angle from to angle to (radians).
inline void QxBench_Fan(std::vector<tQxBenchVertex>* out, float cx, float cy, float r, float from, float to, int steps,
                        uint32_t colour) {
    for (int k = 0; k < steps; ++k) {
        const float a0 = from + (to - from) * k / steps, a1 = from + (to - from) * (k + 1) / steps;
        QxBench_Triangle(
            out, {cx, cy, cx + r * std::cos(a0), cy + r * std::sin(a0), cx + r * std::cos(a1), cy + r * std::sin(a1)},
            colour);
    }
}

struct tQxBenchBaseline {
    GLuint solid_program = 0;
    GLuint textured_program = 0;
    GLuint buffer = 0;
    int32_t held = 0;  // vertices drawn since the last flush
};

inline GLuint QxBench_Program(const char* vertex, const char* fragment) {
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    GLuint shaders[2] = {gl.glCreateShader(GL_VERTEX_SHADER), gl.glCreateShader(GL_FRAGMENT_SHADER)};
    const char* sources[2] = {vertex, fragment};
    GLuint program = gl.glCreateProgram();
    for (int i = 0; i < 2; ++i) {
        gl.glShaderSource(shaders[i], 1, &sources[i], nullptr);
        gl.glCompileShader(shaders[i]);
        gl.glAttachShader(program, shaders[i]);
    }
    gl.glLinkProgram(program);
    GLint linked = GL_FALSE;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked == GL_TRUE ? program : 0;
}

// The two programs and one buffer holding all the vertices, in display
// coordinates of side by side logical pixels.
inline bool QxBench_BaselineCreate(tQxBenchBaseline* base, const std::vector<tQxBenchVertex>& all, int32_t side) {
    char vertex[512];
    snprintf(vertex, sizeof(vertex),
             "attribute vec2 a_p;\nattribute vec2 a_t;\nattribute vec4 a_c;\n"
             "varying vec2 v_t;\nvarying vec4 v_c;\n"
             "void main() { v_t = a_t; v_c = a_c; gl_Position = vec4(a_p.x / %.1f - 1.0, 1.0 - a_p.y / %.1f, 0.0, "
             "1.0); }\n",
             side / 2.0, side / 2.0);
    static const char kSolid[] = "varying vec2 v_t;\nvarying vec4 v_c;\nvoid main() { gl_FragColor = v_c; }\n";
    static const char kTextured[] =
        "uniform sampler2D s;\nvarying vec2 v_t;\nvarying vec4 v_c;\n"
        "void main() { gl_FragColor = texture2D(s, v_t) * v_c; }\n";
    base->solid_program = QxBench_Program(vertex, kSolid);
    base->textured_program = QxBench_Program(vertex, kTextured);
    if (base->solid_program == 0 || base->textured_program == 0) {
        return false;
    }
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    gl.glGenBuffers(1, &base->buffer);
    gl.glBindBuffer(GL_ARRAY_BUFFER, base->buffer);
    gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * sizeof(tQxBenchVertex)), all.data(),
                    GL_STATIC_DRAW);
    return true;
}

// Makes program the one the next draws use, reading the buffer.
inline void QxBench_BaselineUse(tQxBenchBaseline* base, GLuint program) {
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    gl.glBindBuffer(GL_ARRAY_BUFFER, base->buffer);
    gl.glUseProgram(program);
    const char* names[3] = {"a_p", "a_t", "a_c"};
    const int sizes[3] = {2, 2, 4};
    const size_t offsets[3] = {0, 8, 16};
    for (int a = 0; a < 3; ++a) {
        const GLint location = gl.glGetAttribLocation(program, names[a]);
        if (location >= 0) {
            gl.glEnableVertexAttribArray(static_cast<GLuint>(location));
            gl.glVertexAttribPointer(static_cast<GLuint>(location), sizes[a], GL_FLOAT, GL_FALSE,
                                     sizeof(tQxBenchVertex), reinterpret_cast<const void*>(offsets[a]));
        }
    }
}

// Draws count vertices of the buffer from first with the program in use.
inline void QxBench_BaselineDrawRange(tQxBenchBaseline* base, GLint first, GLsizei count, eQxBenchHandOff hand_off) {
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    if (hand_off == eQxBenchHandOff::kOneDraw) {
        gl.glDrawArrays(GL_TRIANGLES, first, count);
        return;
    }
    // Whole triangles, at least the hand-off's worth in each draw.
    constexpr GLsizei kPiece = (PELU_HAND_OFF_VERTICES + 2) / 3 * 3;
    for (GLsizei done = 0; done < count; done += kPiece) {
        const GLsizei n = std::min(kPiece, count - done);
        gl.glDrawArrays(GL_TRIANGLES, first + done, n);
        base->held += n;
        if (base->held >= PELU_HAND_OFF_VERTICES) {
            gl.glFlush();
            base->held = 0;
        }
    }
}

// Draws count vertices of the buffer from first with program.
inline void QxBench_BaselineDraw(tQxBenchBaseline* base, GLuint program, GLint first, GLsizei count,
                                 eQxBenchHandOff hand_off) {
    QxBench_BaselineUse(base, program);
    QxBench_BaselineDrawRange(base, first, count, hand_off);
}

// When the environment variable named by variable gives a file, writes the
// display's frame buffer (side device pixels square, RGBA) to it, for
// comparing two builds of the renderer byte for byte; false when it cannot.
inline bool QxBench_WriteFrameIfAsked(const char* variable, int32_t side) {
    const char* out = getenv(variable);
    if (out == nullptr) {
        return true;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(side) * side * 4);
    Qx_ServiceSdl_GlFunctions.glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    FILE* f = fopen(out, "wb");
    const bool written = f != nullptr && fwrite(pixels.data(), 1, pixels.size(), f) == pixels.size();
    if (f != nullptr) {
        fclose(f);
    }
    if (!written) {
        fprintf(stderr, "the frame could not be written to %s\n", out);
    }
    return written;
}

// Processor time of the calling thread: the driver runs the vertex stage,
// triangle setup and binning here before its rasteriser threads take the
// frame, so this part of a frame does not spread over the cores.
inline double QxBench_ThreadCpuMs() {
    timespec t = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

inline double QxBench_Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}
