// The renderer's context: its shader programs, the fixed geometry, the
// projection and the one path through which every draw reaches OpenGL.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_sdl.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/graphics/graphics_matrix.h"
#include "source/pelu/libpelu/graphics/graphics_text_contexts.h"
#include "source/pelu/libpelu/graphics/pelu_graphics.h"

namespace {

constexpr int32_t kAllocKindTemporary = 0;
constexpr int32_t kAllocKindCache = 5;
constexpr int32_t kAllocKindCanvas = 6;
constexpr const char* kSourcePath = "source/pelu/libpelu/graphics/create_graphics";
constexpr GLint kClampWrap = 0x2900;  // GL_CLAMP of the desktop context
constexpr double kPi = 3.14159265358979323846;

constexpr int32_t kRoundedRectVertices = 76;
constexpr int32_t kCircleVertices = 72;
constexpr int32_t kRingVertices = 720;
constexpr int32_t kRingIndices = 2160;
constexpr int32_t kSequenceIndices = 65536;
constexpr int32_t kMaxAttributeLocations = 16;

// What the shared GL context last received from any renderer (every renderer
// draws under the window shell's GL lock): the program in use and, per
// attribute location, the vertex buffer its pointer was set on.
uint32_t s_used_program = 0;
uint32_t s_attribute_buffers[kMaxAttributeLocations] = {};

void prv_forget_bound_state() {
    s_used_program = 0;
    for (uint32_t& buffer : s_attribute_buffers) {
        buffer = 0;
    }
}

// ---- the built-in GLSL sources ----

#define PELU_PRECISION           \
    "#ifdef GL_ES\n"             \
    "precision highp int;\n"     \
    "precision mediump float;\n" \
    "#endif\n"

#define PELU_CLIP_VARYINGS                                                 \
    "varying float v_clip_distance_0;\nvarying float v_clip_distance_1;\n" \
    "varying float v_clip_distance_2;\nvarying float v_clip_distance_3;\n"

// A variant of a program fixes the shader type and the clipping state as
// constants, so its compiler folds the branches that test them away.
#define PELU_TYPE_UNIFORMS                                          \
    "#ifdef PELU_FIXED_TYPE\n#define shader_type PELU_FIXED_TYPE\n" \
    "#define enable_clipping PELU_FIXED_CLIPPING\n#else\n"          \
    "uniform int shader_type;\nuniform int enable_clipping;\n#endif\n"

#define PELU_CLIP_UNIFORMS \
    PELU_TYPE_UNIFORMS     \
    "uniform vec4 clip_plane_0;\nuniform vec4 clip_plane_1;\nuniform vec4 clip_plane_2;\nuniform vec4 clip_plane_3;\n"

#define PELU_CLIP_DISTANCES                                        \
    "  if (enable_clipping != 0) {\n"                              \
    "    v_clip_distance_0 = dot(clip_plane_0, eye);\n"            \
    "    v_clip_distance_1 = dot(clip_plane_1, eye);\n"            \
    "    v_clip_distance_2 = dot(clip_plane_2, eye);\n"            \
    "    v_clip_distance_3 = dot(clip_plane_3, eye);\n"            \
    "  } else {\n"                                                 \
    "    v_clip_distance_0 = 1.0;\n    v_clip_distance_1 = 1.0;\n" \
    "    v_clip_distance_2 = 1.0;\n    v_clip_distance_3 = 1.0;\n" \
    "  }\n"

#define PELU_CLIP_DISCARD                                                                    \
    "  if (enable_clipping != 0 && (v_clip_distance_0 < 0.0 || v_clip_distance_1 < 0.0 ||\n" \
    "      v_clip_distance_2 < 0.0 || v_clip_distance_3 < 0.0)) {\n"                         \
    "    discard;\n"                                                                         \
    "  }\n"

#define PELU_IMAGE_DEFINES                                                                      \
    "#define SOLID_SHADER 0\n#define SOLID_SHAPING_SHADER 1\n#define TEXTURED_IMAGE_SHADER 2\n" \
    "#define TEXTURED_ALPHA_SHADER 3\n#define TEXTURED_SURFACE_SHADER 4\n#define EFFECT_COPY_SHADER 7\n"

// The vertex stage both shape programs share: the shaping type moves the
// position (and the texture coordinates) along the normal; the program's
// textured types then go through the texture transform.
#define PELU_SHAPE_VERTEX_HEAD                          \
    "uniform mat4 projection_matrix;\n"                 \
    "uniform mat4 modelview_matrix;\n"                  \
    "uniform mat4 pretransform_matrix;\n"               \
    "uniform vec2 shaping_weight;\n" PELU_CLIP_UNIFORMS \
    "attribute vec4 a_position;\n"                      \
    "attribute vec2 a_tex_coord;\n"                     \
    "attribute vec3 a_normal;\n"                        \
    "varying vec2 v_tex_coord;\n" PELU_CLIP_VARYINGS

#define PELU_SHAPE_VERTEX_MAIN(shaping_type, texture_step)                                                \
    "void main() {\n"                                                                                     \
    "  vec4 p = vec4(a_position.xy, 0.0, 1.0);\n"                                                         \
    "  vec2 tc = a_tex_coord;\n"                                                                          \
    "  if (shader_type == " shaping_type                                                                  \
    ") {\n"                                                                                               \
    "    p.xy += a_normal.xy * shaping_weight;\n"                                                         \
    "    tc += a_normal.xy * shaping_weight;\n"                                                           \
    "  }\n" texture_step "  vec4 eye = modelview_matrix * pretransform_matrix * p;\n" PELU_CLIP_DISTANCES \
    "  v_tex_coord = tc;\n"                                                                               \
    "  gl_Position = projection_matrix * eye;\n"                                                          \
    "}\n"

const char kImageVertex[] = PELU_IMAGE_DEFINES PELU_PRECISION
    "uniform mat3 textransform_matrix;\n" PELU_SHAPE_VERTEX_HEAD PELU_SHAPE_VERTEX_MAIN(
        "SOLID_SHAPING_SHADER",
        "  if (shader_type == TEXTURED_IMAGE_SHADER || shader_type == TEXTURED_ALPHA_SHADER ||\n"
        "      shader_type == TEXTURED_SURFACE_SHADER) {\n"
        "    tc = (textransform_matrix * vec3(tc, 1.0)).xy;\n"
        "  }\n");

const char kImageFragment[] = PELU_IMAGE_DEFINES PELU_PRECISION
    "uniform vec4 color;\n"
    "uniform float brightness;\n"
    "uniform sampler2D tex_sampler;\n" PELU_TYPE_UNIFORMS "varying vec2 v_tex_coord;\n" PELU_CLIP_VARYINGS
    "void main() {\n" PELU_CLIP_DISCARD
    "  if (shader_type == TEXTURED_IMAGE_SHADER) {\n"
    "    vec4 t = texture2D(tex_sampler, v_tex_coord);\n"
    "    gl_FragColor = vec4(brightness * t.rgb, color.a * t.a);\n"
    "  } else if (shader_type == TEXTURED_ALPHA_SHADER) {\n"
    "    vec4 t = texture2D(tex_sampler, v_tex_coord);\n"
    "    gl_FragColor = vec4(brightness * color.rgb, color.a * t.a);\n"
    "  } else if (shader_type == TEXTURED_SURFACE_SHADER) {\n"
    "    vec4 t = texture2D(tex_sampler, vec2(v_tex_coord.s, 1.0 - v_tex_coord.t));\n"
    "    gl_FragColor = vec4(brightness * t.rgb, t.a);\n"
    "  } else if (shader_type == EFFECT_COPY_SHADER) {\n"
    "    gl_FragColor = texture2D(tex_sampler, vec2(v_tex_coord.s, 1.0 - v_tex_coord.t));\n"
    "  } else {\n"
    "    gl_FragColor = vec4(brightness * color.rgb, color.a);\n"
    "  }\n"
    "}\n";

const char kGradientVertex[] =
    "#define GRADIENT_SHADER 5\n#define GRADIENT_SHAPING_SHADER 6\n" PELU_PRECISION PELU_SHAPE_VERTEX_HEAD
        PELU_SHAPE_VERTEX_MAIN("GRADIENT_SHAPING_SHADER", "");

const char kGradientFragment[] =
    "#define NO_GRADIENT 64\n#define RADIAL_GRADIENT (NO_GRADIENT + 1)\n"
    "#define LINEAR_GRADIENT (NO_GRADIENT + 2)\n#define BILINEAR_GRADIENT (NO_GRADIENT + 3)\n" PELU_PRECISION
    "uniform float brightness;\n"
    "uniform int gradient_type;\n"
    "uniform vec2 gradient_point1;\n"
    "uniform vec2 gradient_point2;\n"
    "uniform vec4 gradient_color1;\n"
    "uniform vec4 gradient_color2;\n"
    "uniform vec4 gradient_color3;\n"
    "uniform vec4 gradient_color4;\n" PELU_TYPE_UNIFORMS "varying vec2 v_tex_coord;\n" PELU_CLIP_VARYINGS
    "void main() {\n" PELU_CLIP_DISCARD
    "  vec2 pos = v_tex_coord + vec2(0.5, 0.5);\n"
    "  vec4 c = gradient_color1;\n"
    "  if (gradient_type == RADIAL_GRADIENT) {\n"
    "    vec2 r = abs(gradient_point2 - gradient_point1);\n"
    "    float a = clamp(length((pos - gradient_point1) / r), 0.0, 1.0);\n"
    "    c = mix(gradient_color1, gradient_color2, a);\n"
    "  } else if (gradient_type == LINEAR_GRADIENT) {\n"
    "    float d = distance(gradient_point1, gradient_point2);\n"
    "    float a = clamp(dot(gradient_point1 - pos, gradient_point1 - gradient_point2) / (d * d), 0.0, 1.0);\n"
    "    c = mix(gradient_color1, gradient_color2, a);\n"
    "  } else if (gradient_type == BILINEAR_GRADIENT) {\n"
    "    float ax = smoothstep(gradient_point1.x, gradient_point2.x, pos.x);\n"
    "    float ay = smoothstep(gradient_point1.y, gradient_point2.y, pos.y);\n"
    "    c = mix(mix(gradient_color1, gradient_color3, ax), mix(gradient_color4, gradient_color2, ax), ay);\n"
    "  }\n"
    "  gl_FragColor = vec4(brightness * c.rgb, c.a);\n"
    "}\n";

const char kEffectVertex[] = PELU_PRECISION
    "uniform mat4 projection_matrix;\n"
    "uniform mat4 modelview_matrix;\n"
    "uniform mat4 pretransform_matrix;\n"
    "attribute vec4 a_position;\n"
    "attribute vec2 a_tex_coord;\n"
    "varying vec2 v_tex_coord;\n"
    "void main() {\n"
    "  v_tex_coord = a_tex_coord;\n"
    "  gl_Position = projection_matrix * modelview_matrix * pretransform_matrix * vec4(a_position.xy, 0.0, 1.0);\n"
    "}\n";

// A directional blur: taps every sampling step out to the radius on both sides,
// weighted (1 - x / (radius + 1))^2, colour weighted by alpha.
const char kEffectFragment[] = PELU_PRECISION
    "uniform sampler2D tex_sampler;\n"
    "uniform vec2 effect_pixel_size;\n"
    "uniform vec4 effect_parameter;\n"
    "varying vec2 v_tex_coord;\n"
    "void main() {\n"
    "  vec2 c = vec2(v_tex_coord.s, 1.0 - v_tex_coord.t);\n"
    "  vec4 t = texture2D(tex_sampler, c);\n"
    "  vec3 colour_sum = t.rgb * t.a;\n"
    "  float alpha_sum = t.a;\n"
    "  float colour_div = t.a;\n"
    "  float alpha_div = 1.0;\n"
    "  float radius = effect_parameter.x;\n"
    "  float step = effect_parameter.y;\n"
    "  float rad_div = radius + 1.0;\n"
    "  vec2 dir = vec2(effect_pixel_size.x * effect_parameter.z, effect_pixel_size.y * effect_parameter.w);\n"
    "  for (int i = 1; i <= 256; i++) {\n"
    "    float x = float(i) * step;\n"
    "    if (step <= 0.0 || x > radius) break;\n"
    "    float w = (1.0 - x / rad_div) * (1.0 - x / rad_div);\n"
    "    vec4 t1 = texture2D(tex_sampler, c + dir * x);\n"
    "    vec4 t2 = texture2D(tex_sampler, c - dir * x);\n"
    "    colour_sum += t1.rgb * (w * t1.a) + t2.rgb * (w * t2.a);\n"
    "    alpha_sum += (t1.a + t2.a) * w;\n"
    "    colour_div += w * t1.a + w * t2.a;\n"
    "    alpha_div += 2.0 * w;\n"
    "  }\n"
    "  gl_FragColor = vec4(colour_div > 0.0 ? colour_sum / colour_div : vec3(0.0), alpha_sum / alpha_div);\n"
    "}\n";

const char* const kBuiltInSources[PELU_GRAPHICS_PROGRAMS][2] = {
    {kImageVertex, kImageFragment},
    {kGradientVertex, kGradientFragment},
    {kEffectVertex, kEffectFragment},
};
const char* s_source_override[PELU_GRAPHICS_PROGRAMS][2] = {};

// The batch program: the solid types' arithmetic, with each shape's uniforms
// read from the shape array by the vertex's shape number. The placement
// matrix is put together from the shape's scale and translation and, in its
// other places, the zero and one of batch_constants: uniforms, so the compiler
// keeps every product and sum the solid program works out, and the positions
// come out the same to the last bit. The colour is worked out once per vertex
// and reaches the fragments unchanged (flat), as the uniform did. Where the
// shapes have transforms of their own, the model-view matrix is read from the
// transform array the same way.
#define PELU_BATCH_HEAD \
    "#extension GL_EXT_gpu_shader4 : require\n" PELU_PRECISION "#define enable_clipping PELU_FIXED_CLIPPING\n"

const char kBatchVertex[] = PELU_BATCH_HEAD
    "uniform mat4 projection_matrix;\n"
    "#if PELU_SHAPE_TRANSFORMS\n"
    "uniform vec4 modelviews[PELU_BATCH_MODELVIEW_VECTORS];\n"
    "#else\n"
    "uniform mat4 modelview_matrix;\n"
    "#endif\n"
    "uniform vec4 clip_plane_0;\nuniform vec4 clip_plane_1;\nuniform vec4 clip_plane_2;\nuniform vec4 clip_plane_3;\n"
    "uniform vec2 batch_constants;\n"
    "uniform vec4 shapes[PELU_BATCH_VECTORS];\n"
    "attribute vec2 a_position;\n"
    "attribute vec2 a_normal;\n"
    "attribute float a_shape;\n"
    "flat varying vec4 v_colour;\n" PELU_CLIP_VARYINGS
    "void main() {\n"
    "  int i = int(a_shape) * 3;\n"
    "#if PELU_SHAPE_TRANSFORMS\n"
    "  int m = int(a_shape) * 4;\n"
    "  mat4 modelview_matrix = mat4(modelviews[m], modelviews[m + 1], modelviews[m + 2], modelviews[m + 3]);\n"
    "#endif\n"
    "  vec4 place = shapes[i];\n"
    "  float z = batch_constants.x;\n"
    "  float o = batch_constants.y;\n"
    "  mat4 pretransform_matrix = mat4(vec4(place.x, z, z, z), vec4(z, place.y, z, z), vec4(z, z, o, z),\n"
    "                                  vec4(place.z, place.w, z, o));\n"
    "  vec4 color = shapes[i + 1];\n"
    "  vec4 extra = shapes[i + 2];\n"
    "  vec4 p = vec4(a_position.xy, 0.0, 1.0);\n"
    "  p.xy += a_normal.xy * extra.yz;\n"
    "  vec4 eye = modelview_matrix * pretransform_matrix * p;\n" PELU_CLIP_DISTANCES
    "  v_colour = vec4(extra.x * color.rgb, color.a);\n"
    "  gl_Position = projection_matrix * eye;\n"
    "}\n";

const char kBatchFragment[] =
    PELU_BATCH_HEAD "flat varying vec4 v_colour;\n" PELU_CLIP_VARYINGS "void main() {\n" PELU_CLIP_DISCARD
                    "  gl_FragColor = v_colour;\n"
                    "}\n";

// Locations of the batch program, in lookup order; the first three are attributes.
enum : int32_t {
    kBatchPosition = 0,
    kBatchNormal,
    kBatchShape,
    kBatchProjection,
    kBatchModelview,  // modelview_matrix, or the transform array
    kBatchClipPlane0,
    kBatchConstants = kBatchClipPlane0 + 4,
    kBatchShapes,
};
static_assert(kBatchShapes + 1 == PELU_BATCH_LOCATIONS, "every batch location is looked up");
const char* const kBatchLocationNames[PELU_BATCH_KINDS][PELU_BATCH_LOCATIONS] = {
    {"a_position", "a_normal", "a_shape", "projection_matrix", "modelview_matrix", "clip_plane_0", "clip_plane_1",
     "clip_plane_2", "clip_plane_3", "batch_constants", "shapes"},
    {"a_position", "a_normal", "a_shape", "projection_matrix", "modelviews", "clip_plane_0", "clip_plane_1",
     "clip_plane_2", "clip_plane_3", "batch_constants", "shapes"},
};
constexpr int32_t kBatchAttributes = 3;

// Vertices drawn since the driver was last told to start on what it holds. The
// software driver only bins draws on the drawing thread and leaves them to its
// rasteriser threads until a flush, so without one a frame's whole
// rasterisation would wait behind its last draw; handed over in parts, the
// rasterisers work on the first part while the rest is still being binned.
// The driver rasterises what it is given in order, so no pixel changes. Kept
// under the window shell's GL lock, as every draw is.
int32_t s_vertices_held = 0;

// The renderer whose batch holds shapes not drawn yet (every renderer draws
// under the window shell's GL lock, which sends the batch out when it changes
// hands).
PELUgraphics* s_pending = nullptr;

const char* const kLocationNames[PELU_GRAPHICS_LOCATIONS] = {
    "a_position",
    "a_tex_coord",
    "a_normal",
    "projection_matrix",
    "modelview_matrix",
    "pretransform_matrix",
    "textransform_matrix",
    "shader_type",
    "enable_clipping",
    "clip_plane_0",
    "clip_plane_1",
    "clip_plane_2",
    "clip_plane_3",
    "color",
    "brightness",
    "tex_sampler",
    "gradient_type",
    "gradient_point1",
    "gradient_point2",
    "gradient_color1",
    "gradient_color2",
    "gradient_color3",
    "gradient_color4",
    "shaping_weight",
    "effect_pixel_size",
    "effect_parameter",
};
constexpr int32_t kAttributeCount = 3;

const tQxServiceSdlGlFunctions& prv_gl() { return Qx_ServiceSdl_GlFunctions; }

void prv_hand_off(int32_t vertices) {
    s_vertices_held += vertices;
    if (s_vertices_held >= PELU_HAND_OFF_VERTICES) {
        prv_gl().glFlush();
        s_vertices_held = 0;
    }
}

// Reports a compile or link info log, when there is one, as a document error.
void prv_report_info_log(PELUglueContext* glue, GLuint object, bool is_program) {
    const auto& gl = prv_gl();
    GLint length = 0;
    if (is_program) {
        gl.glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    } else {
        gl.glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    if (length <= 0) {
        return;
    }
    auto* log = static_cast<char*>(glueAllocMemory(glue, kAllocKindTemporary, static_cast<size_t>(length)));
    if (log == nullptr) {
        return;
    }
    log[0] = '\0';
    if (is_program) {
        gl.glGetProgramInfoLog(object, length, nullptr, log);
    } else {
        gl.glGetShaderInfoLog(object, length, nullptr, log);
    }
    glueReportDocumentError(kSourcePath, __LINE__, PELU_ERR_INVALID, log, nullptr, nullptr);
    glueFreeMemory(glue, log);
}

GLuint compile_shader(PELUglueContext* glue, GLenum type, const char* source) {
    const auto& gl = prv_gl();
    GLuint shader = gl.glCreateShader(type);
    if (shader == 0) {
        glueReportError(PELU_ERR_INVALID, "compile_shader", __LINE__);
        return 0;
    }
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    GLint compiled = GL_FALSE;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        glueReportDocumentError(kSourcePath, __LINE__, PELU_ERR_INVALID, "Cannot compile shader", nullptr, nullptr);
        prv_report_info_log(glue, shader, false);
        gl.glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint link_shader_program(PELUglueContext* glue, GLuint vertex, GLuint fragment) {
    const auto& gl = prv_gl();
    GLuint program = gl.glCreateProgram();
    if (program == 0) {
        glueReportError(PELU_ERR_INVALID, "link_shader_program", __LINE__);
        return 0;
    }
    gl.glAttachShader(program, vertex);
    gl.glAttachShader(program, fragment);
    gl.glLinkProgram(program);
    GLint linked = GL_FALSE;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        glueReportDocumentError(kSourcePath, __LINE__, PELU_ERR_INVALID, "Cannot link shader", nullptr, nullptr);
        prv_report_info_log(glue, program, true);
        gl.glDeleteProgram(program);
        return 0;
    }
    gl.glDetachShader(program, vertex);
    gl.glDetachShader(program, fragment);
    return program;
}

GLuint create_shader_program(PELUglueContext* glue, const char* vertex_source, const char* fragment_source) {
    const auto& gl = prv_gl();
    GLuint vertex = compile_shader(glue, GL_VERTEX_SHADER, vertex_source);
    if (vertex == 0) {
        return 0;
    }
    GLuint fragment = compile_shader(glue, GL_FRAGMENT_SHADER, fragment_source);
    if (fragment == 0) {
        gl.glDeleteShader(vertex);
        return 0;
    }
    GLuint program = link_shader_program(glue, vertex, fragment);
    gl.glDeleteShader(vertex);
    gl.glDeleteShader(fragment);
    return program;
}

// Builds program index and looks its locations up: 0, or 22 (reported).
int32_t load_shader_program(PELUgraphics* graphics, int32_t index) {
    const auto& gl = prv_gl();
    const char* vertex =
        s_source_override[index][0] != nullptr ? s_source_override[index][0] : kBuiltInSources[index][0];
    const char* fragment =
        s_source_override[index][1] != nullptr ? s_source_override[index][1] : kBuiltInSources[index][1];
    GLuint program = create_shader_program(graphics->glue, vertex, fragment);
    graphics->programs[index] = program;
    if (program == 0) {
        for (int32_t& location : graphics->locations[index]) {
            location = -1;
        }
        glueReportError(PELU_ERR_INVALID, "load_shader_program", __LINE__);
        return PELU_ERR_INVALID;
    }
    for (int32_t i = 0; i < PELU_GRAPHICS_LOCATIONS; ++i) {
        graphics->locations[index][i] = i < kAttributeCount ? gl.glGetAttribLocation(program, kLocationNames[i])
                                                            : gl.glGetUniformLocation(program, kLocationNames[i]);
    }
    return 0;
}

void prv_set_vertex(PELUvertex* v, float x, float y, float s, float t, float nx, float ny) {
    *v = {};
    v->x = x;
    v->y = y;
    v->s = s;
    v->t = t;
    v->nx = nx;
    v->ny = ny;
}

void prv_upload(PELUgraphics* graphics, PELUgeometry* geometry, const PELUvertex* vertices, int32_t vertex_count,
                const uint16_t* indices, int32_t index_count) {
    const auto& gl = prv_gl();
    // A copy that cannot be had only keeps the geometry's shapes out of batches.
    geometry->vertices = static_cast<PELUvertex*>(
        glueAllocMemory(graphics->glue, kAllocKindCache, static_cast<size_t>(vertex_count) * sizeof(PELUvertex)));
    geometry->indices = static_cast<uint16_t*>(
        glueAllocMemory(graphics->glue, kAllocKindCache, static_cast<size_t>(index_count) * sizeof(uint16_t)));
    if (geometry->vertices == nullptr || geometry->indices == nullptr) {
        glueFreeMemory(graphics->glue, geometry->vertices);
        glueFreeMemory(graphics->glue, geometry->indices);
        geometry->vertices = nullptr;
        geometry->indices = nullptr;
    } else {
        memcpy(geometry->vertices, vertices, static_cast<size_t>(vertex_count) * sizeof(PELUvertex));
        memcpy(geometry->indices, indices, static_cast<size_t>(index_count) * sizeof(uint16_t));
    }
    gl.glGenBuffers(1, &geometry->vertex_buffer);
    gl.glGenBuffers(1, &geometry->index_buffer);
    gl.glBindBuffer(GL_ARRAY_BUFFER, geometry->vertex_buffer);
    gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertex_count * sizeof(PELUvertex)), vertices,
                    GL_STATIC_DRAW);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, geometry->index_buffer);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(index_count * sizeof(uint16_t)), indices,
                    GL_STATIC_DRAW);
    geometry->index_count = index_count;
}

// Rounded rectangle: steps steps per quarter (18 for the 5-degree one); each
// vertex sits on a box corner and its normal leads it onto the corner's
// quarter ellipse. The strip runs left-right across the shape from the bottom
// edge to the top edge.
void prv_fill_rounded_rect(int32_t steps, PELUvertex* vertices) {
    const double half_pi = kPi / 2;
    const int32_t pairs = steps + 1;
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps * half_pi;
        PELUvertex* bottom = &vertices[2 * i];
        prv_set_vertex(&bottom[0], 0.5f, -0.5f, 0, 0, static_cast<float>(0.5 * cos(t + 3 * half_pi) - 0.5),
                       static_cast<float>(0.5 * sin(t + 3 * half_pi) + 0.5));
        prv_set_vertex(&bottom[1], -0.5f, -0.5f, 0, 0, static_cast<float>(0.5 * cos(3 * half_pi - t) + 0.5),
                       static_cast<float>(0.5 * sin(3 * half_pi - t) + 0.5));
        PELUvertex* top = &vertices[2 * pairs + 2 * i];
        prv_set_vertex(&top[0], 0.5f, 0.5f, 0, 0, static_cast<float>(0.5 * cos(t) - 0.5),
                       static_cast<float>(0.5 * sin(t) - 0.5));
        prv_set_vertex(&top[1], -0.5f, 0.5f, 0, 0, static_cast<float>(0.5 * cos(kPi - t) + 0.5),
                       static_cast<float>(0.5 * sin(kPi - t) - 0.5));
    }
}

void prv_build_rounded_rect(PELUgraphics* graphics, PELUgeometry* geometry, int32_t steps, PELUvertex* vertices,
                            uint16_t* indices) {
    prv_fill_rounded_rect(steps, vertices);
    const int32_t pairs = steps + 1;
    for (int i = 0; i < 4 * pairs; ++i) {
        indices[i] = static_cast<uint16_t>(i);
    }
    prv_upload(graphics, geometry, vertices, 4 * pairs, indices, 4 * pairs);
}

// Twice the signed area of a strip triangle of the rounded rectangle, its
// vertices moved along their normals by half their reach.
float prv_rounded_area(const PELUvertex* vertices, uint16_t a, uint16_t b, uint16_t c) {
    auto x = [vertices](uint16_t i) { return vertices[i].x + 0.5f * vertices[i].nx; };
    auto y = [vertices](uint16_t i) { return vertices[i].y + 0.5f * vertices[i].ny; };
    return (x(b) - x(a)) * (y(c) - y(a)) - (x(c) - x(a)) * (y(b) - y(a));
}

// The same rounded rectangle (the same vertices, so the same outline and the
// same pixels) cut another way: an octagon between the corners' ends and a
// cap per corner between its chord and its arc, joined by repeated vertices
// into one strip. The slabs of the left-right strip each cross the whole
// width, so near the corners a software rasteriser shades every block of the
// shape's rows several times over; here no triangle reaches outside its part.
void prv_build_corner_pieces(PELUgraphics* graphics, PELUgeometry* geometry, int32_t steps, PELUvertex* vertices,
                             uint16_t* indices) {
    prv_fill_rounded_rect(steps, vertices);
    const int32_t pairs = steps + 1;
    auto bottom_right = [](int32_t i) { return static_cast<uint16_t>(2 * i); };
    auto bottom_left = [](int32_t i) { return static_cast<uint16_t>(2 * i + 1); };
    auto top_right = [pairs](int32_t i) { return static_cast<uint16_t>(2 * pairs + 2 * i); };
    auto top_left = [pairs](int32_t i) { return static_cast<uint16_t>(2 * pairs + 2 * i + 1); };
    // Winding of the left-right strip's first triangle, which every piece keeps.
    const bool reference = prv_rounded_area(vertices, bottom_right(0), bottom_left(0), bottom_right(1)) > 0.0f;
    uint16_t* out = indices;
    int32_t n = 0;
    auto add_piece = [&](const uint16_t* piece, int32_t count) {
        // A piece starting on an even vertex keeps its own winding; one
        // starting on an odd vertex is turned over.
        const int32_t parity = (prv_rounded_area(vertices, piece[0], piece[1], piece[2]) > 0.0f) == reference ? 0 : 1;
        if (n > 0) {
            // Repeat the last vertex, then the piece's first one.
            const uint16_t last = out[n - 1];
            out[n++] = last;
            out[n++] = piece[0];
        }
        if (n % 2 != parity) {
            out[n++] = piece[0];
        }
        for (int32_t k = 0; k < count; ++k) {
            out[n++] = piece[k];
        }
    };
    const uint16_t octagon[8] = {bottom_left(0), bottom_right(0), bottom_left(steps), bottom_right(steps),
                                 top_left(0),    top_right(0),    top_left(steps),    top_right(steps)};
    add_piece(octagon, 8);
    for (int32_t corner = 0; corner < 4; ++corner) {
        uint16_t cap[kRoundedRectVertices];
        // Zigzag in from both ends of the arc.
        for (int32_t k = 0; k <= steps; ++k) {
            const int32_t i = k % 2 == 0 ? k / 2 : steps - k / 2;
            switch (corner) {
                case 0: cap[k] = bottom_right(i); break;
                case 1: cap[k] = bottom_left(i); break;
                case 2: cap[k] = top_right(i); break;
                default: cap[k] = top_left(i); break;
            }
        }
        add_piece(cap, steps + 1);
    }
    prv_upload(graphics, geometry, vertices, 4 * pairs, indices, n);
}

// Ring: an outer and an inner vertex per step; the inner one's normal leads it
// to the centre, so the shaping weight sets the band's width. Three turns of
// indices let any arc of up to 720 degrees be one contiguous range. Every ring
// computes a degree's vertices the same way, so rings of different steps meet
// without cracks.
void prv_build_ring(PELUgraphics* graphics, PELUgeometry* geometry, int32_t step, PELUvertex* vertices,
                    uint16_t* indices) {
    const int32_t steps = 360 / step;
    for (int k = 0; k < steps; ++k) {
        const double a = 2 * kPi * (k * step) / 360;
        const float x = static_cast<float>(0.5 * cos(a));
        const float y = static_cast<float>(0.5 * sin(a));
        prv_set_vertex(&vertices[2 * k], x, y, x, y, 0, 0);
        prv_set_vertex(&vertices[2 * k + 1], x, y, x, y, -x, -y);
    }
    for (int i = 0; i < 3 * steps; ++i) {
        indices[2 * i] = static_cast<uint16_t>(2 * (i % steps));
        indices[2 * i + 1] = static_cast<uint16_t>(2 * (i % steps) + 1);
    }
    prv_upload(graphics, geometry, vertices, 2 * steps, indices, 6 * steps);
}

// Geometry 0 to 4, built once; the per-shape placement is the pretransform.
int32_t prv_build_geometry(PELUgraphics* graphics) {
    auto* vertices = static_cast<PELUvertex*>(
        glueAllocMemory(graphics->glue, kAllocKindTemporary, kRingVertices * sizeof(PELUvertex)));
    auto* indices =
        static_cast<uint16_t*>(glueAllocMemory(graphics->glue, kAllocKindTemporary, kRingIndices * sizeof(uint16_t)));
    if (vertices == nullptr || indices == nullptr) {
        glueFreeMemory(graphics->glue, vertices);
        glueFreeMemory(graphics->glue, indices);
        return PELU_ERR_NO_MEMORY;
    }
    const uint16_t quad_indices[4] = {0, 2, 1, 3};
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        prv_set_vertex(&vertices[i], corners[i][0], corners[i][1], corners[i][0], corners[i][1], 0, 0);
    }
    prv_upload(graphics, &graphics->geometry[PELU_GEOMETRY_QUAD], vertices, 4, quad_indices, 4);
    for (int i = 0; i < 4; ++i) {
        prv_set_vertex(&vertices[i], corners[i][0], corners[i][1], corners[i][0] + 0.5f, corners[i][1] + 0.5f, 0, 0);
    }
    prv_upload(graphics, &graphics->geometry[PELU_GEOMETRY_TEXTURED_QUAD], vertices, 4, quad_indices, 4);

    prv_build_rounded_rect(graphics, &graphics->geometry[PELU_GEOMETRY_ROUNDED_RECT], 18, vertices, indices);
    for (int32_t r = 0; r < PELU_GRAPHICS_COARSE_CORNERS; ++r) {
        prv_build_corner_pieces(graphics, &graphics->coarse_corners[r], PELU_COARSE_CORNER_STEPS[r], vertices, indices);
    }

    for (int k = 0; k < kCircleVertices; ++k) {
        const double a = 2 * kPi * k / kCircleVertices;
        const float x = static_cast<float>(0.5 * cos(a));
        const float y = static_cast<float>(0.5 * sin(a));
        prv_set_vertex(&vertices[k], x, y, x, y, 0, 0);
    }
    for (int j = 0; j < kCircleVertices / 2; ++j) {
        indices[2 * j] = static_cast<uint16_t>(j);
        indices[2 * j + 1] = static_cast<uint16_t>(kCircleVertices - 1 - j);
    }
    prv_upload(graphics, &graphics->geometry[PELU_GEOMETRY_CIRCLE], vertices, kCircleVertices, indices,
               kCircleVertices);

    prv_build_ring(graphics, &graphics->geometry[PELU_GEOMETRY_RING], 1, vertices, indices);
    for (int32_t r = 0; r < PELU_GRAPHICS_COARSE_RINGS; ++r) {
        prv_build_ring(graphics, &graphics->coarse_rings[r], PELU_COARSE_RING_STEPS[r], vertices, indices);
    }

    const auto& gl = prv_gl();
    for (int g = PELU_GEOMETRY_GLYPHS_A; g <= PELU_GEOMETRY_STROKE_B; ++g) {
        gl.glGenBuffers(1, &graphics->geometry[g].vertex_buffer);
        gl.glGenBuffers(1, &graphics->geometry[g].index_buffer);
        graphics->geometry[g].index_count = 0;
    }
    glueFreeMemory(graphics->glue, vertices);
    glueFreeMemory(graphics->glue, indices);
    return 0;
}

void prv_set_texture_params(GLint min_filter, GLint mag_filter) {
    const auto& gl = prv_gl();
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_filter);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, kClampWrap);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, kClampWrap);
}

void prv_colour_uniform(GLint location, uint32_t colour) {
    const float rgba[4] = {(colour & 0xFFu) / 255.0f, ((colour >> 8) & 0xFFu) / 255.0f,
                           ((colour >> 16) & 0xFFu) / 255.0f, ((colour >> 24) & 0xFFu) / 255.0f};
    prv_gl().glUniform4fv(location, 1, rgba);
}

int32_t prv_program_of(int32_t shader_type) {
    if (shader_type == GRADIENT_SHADER || shader_type == GRADIENT_SHAPING_SHADER) {
        return 1;
    }
    return shader_type == EFFECT_BLUR_SHADER ? 2 : 0;
}

struct tProgramSlot {
    uint32_t program;
    const int32_t* locations;
    PELUuniformCache* cache;
};

// Compiles the vertex and fragment stages, each as prefix then its source, and
// links them: the program, or 0 when a stage does not compile or the link
// fails. The stages are deleted either way; nothing is reported, the callers
// fall back on programs of their own.
GLuint prv_build_program(const char* prefix, const char* const sources[2]) {
    const auto& gl = prv_gl();
    GLuint shaders[2] = {0, 0};
    const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    bool compiled = true;
    for (int32_t stage = 0; stage < 2 && compiled; ++stage) {
        shaders[stage] = gl.glCreateShader(kinds[stage]);
        if (shaders[stage] == 0) {
            compiled = false;
            break;
        }
        const char* parts[2] = {prefix, sources[stage]};
        gl.glShaderSource(shaders[stage], 2, parts, nullptr);
        gl.glCompileShader(shaders[stage]);
        GLint ok = GL_FALSE;
        gl.glGetShaderiv(shaders[stage], GL_COMPILE_STATUS, &ok);
        compiled = ok == GL_TRUE;
    }
    GLuint program = compiled ? gl.glCreateProgram() : 0;
    if (program != 0) {
        gl.glAttachShader(program, shaders[0]);
        gl.glAttachShader(program, shaders[1]);
        gl.glLinkProgram(program);
        GLint linked = GL_FALSE;
        gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
        gl.glDetachShader(program, shaders[0]);
        gl.glDetachShader(program, shaders[1]);
        if (linked != GL_TRUE) {
            gl.glDeleteProgram(program);
            program = 0;
        }
    }
    for (GLuint shader : shaders) {
        if (shader != 0) {
            gl.glDeleteShader(shader);
        }
    }
    return program;
}

// Builds a variant without reports: on failure the general program serves.
void prv_build_variant(PELUgraphics* graphics, int32_t index, int32_t shader_type, int32_t clipping,
                       PELUprogramVariant* variant) {
    const auto& gl = prv_gl();
    variant->state = -1;
    char prefix[96];
    snprintf(prefix, sizeof(prefix), "#define PELU_FIXED_TYPE %d\n#define PELU_FIXED_CLIPPING %d\n",
             static_cast<int>(shader_type), static_cast<int>(clipping));
    const GLuint program = prv_build_program(prefix, kBuiltInSources[index]);
    if (program == 0) {
        return;
    }
    variant->program = program;
    for (int32_t i = 0; i < PELU_GRAPHICS_LOCATIONS; ++i) {
        variant->locations[i] = i < kAttributeCount ? gl.glGetAttribLocation(program, kLocationNames[i])
                                                    : gl.glGetUniformLocation(program, kLocationNames[i]);
    }
    variant->state = 1;
}

tProgramSlot prv_select_program(PELUgraphics* graphics, int32_t shader_type) {
    const int32_t index = prv_program_of(shader_type);
    if (index != 2 && graphics->variants_allowed[index] != 0 && shader_type >= 0 &&
        shader_type < PELU_GRAPHICS_VARIANTS / 2) {
        const int32_t clipping = graphics->clipping_enabled != 0 ? 1 : 0;
        PELUprogramVariant* variant = &graphics->variants[2 * shader_type + clipping];
        if (variant->state == 0) {
            prv_build_variant(graphics, index, shader_type, clipping, variant);
        }
        if (variant->state == 1) {
            return {variant->program, variant->locations, &variant->cache};
        }
    }
    return {graphics->programs[index], graphics->locations[index], &graphics->caches[index]};
}

void prv_matrix_uniform(GLint location, bool known, float* cached, const float* value, int32_t size) {
    if (known && memcmp(cached, value, static_cast<size_t>(size) * sizeof(float)) == 0) {
        return;
    }
    if (size == 16) {
        prv_gl().glUniformMatrix4fv(location, 1, GL_FALSE, value);
    } else {
        prv_gl().glUniformMatrix3fv(location, 1, GL_FALSE, value);
    }
    memcpy(cached, value, static_cast<size_t>(size) * sizeof(float));
}

// Every strip's indices are 0, 1, ... n - 1: one buffer of them, filled on
// first use, serves every strip and every batch.
int32_t prv_sequence_indices(PELUgraphics* graphics) {
    if (graphics->sequence_indices != 0) {
        return 0;
    }
    auto* indices = static_cast<uint16_t*>(
        glueAllocMemory(graphics->glue, kAllocKindTemporary, static_cast<size_t>(kSequenceIndices) * sizeof(uint16_t)));
    if (indices == nullptr) {
        return PELU_ERR_NO_MEMORY;
    }
    for (int32_t i = 0; i < kSequenceIndices; ++i) {
        indices[i] = static_cast<uint16_t>(i);
    }
    const auto& gl = prv_gl();
    gl.glGenBuffers(1, &graphics->sequence_indices);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, graphics->sequence_indices);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(kSequenceIndices * sizeof(uint16_t)), indices,
                    GL_STATIC_DRAW);
    glueFreeMemory(graphics->glue, indices);
    return 0;
}

// Builds one batch program (kind 0: one transform, 1: one per shape) with or
// without clipping and looks its locations up: false on any failure.
bool prv_build_batch_program(PELUbatch* batch, int32_t kind, int32_t clipping) {
    const auto& gl = prv_gl();
    const char* const sources[2] = {kBatchVertex, kBatchFragment};
    char prefix[160];
    snprintf(prefix, sizeof(prefix),
             "#define PELU_FIXED_CLIPPING %d\n#define PELU_SHAPE_TRANSFORMS %d\n#define PELU_BATCH_VECTORS %d\n"
             "#define PELU_BATCH_MODELVIEW_VECTORS %d\n",
             static_cast<int>(clipping), static_cast<int>(kind),
             static_cast<int>(PELU_BATCH_SHAPES * PELU_BATCH_SHAPE_VECTORS), static_cast<int>(PELU_BATCH_SHAPES * 4));
    const GLuint program = prv_build_program(prefix, sources);
    if (program == 0) {
        return false;
    }
    batch->programs[kind][clipping] = program;
    int32_t* loc = batch->locations[kind][clipping];
    for (int32_t i = 0; i < PELU_BATCH_LOCATIONS; ++i) {
        loc[i] = i < kBatchAttributes ? gl.glGetAttribLocation(program, kBatchLocationNames[kind][i])
                                      : gl.glGetUniformLocation(program, kBatchLocationNames[kind][i]);
    }
    for (int32_t i = 0; i < kBatchAttributes; ++i) {
        if (loc[i] < 0 || loc[i] >= kMaxAttributeLocations) {
            return false;
        }
    }
    return loc[kBatchShapes] != -1 && loc[kBatchModelview] != -1 && loc[kBatchConstants] != -1;
}

// Builds the batch programs and the stream buffers on first use, without
// reports: on any failure shapes keep being drawn one by one. A driver with
// too few uniforms for the transform array gets the one-transform programs
// only, and a change of transform ends the draw.
bool prv_batch_ready(PELUgraphics* graphics) {
    PELUbatch* batch = graphics->batch;
    // A replaced shader source is what its caller wants to see drawing.
    if (batch == nullptr || batch->state == -1 || graphics->variants_allowed[0] == 0) {
        return false;
    }
    if (batch->state == 1) {
        return true;
    }
    batch->state = -1;
    const auto& gl = prv_gl();
    GLint components = 0;
    gl.glGetIntegerv(GL_MAX_VERTEX_UNIFORM_COMPONENTS, &components);
    // The shape array and the matrices and planes besides it.
    constexpr int32_t kOneTransform = 4 * (PELU_BATCH_SHAPES * PELU_BATCH_SHAPE_VECTORS + 16);
    constexpr int32_t kShapeTransforms = kOneTransform + 4 * 4 * PELU_BATCH_SHAPES;
    if (components < kOneTransform) {
        return false;
    }
    batch->kinds = components >= kShapeTransforms ? 2 : 1;
    for (int32_t kind = 0; kind < batch->kinds; ++kind) {
        for (int32_t clipping = 0; clipping < 2; ++clipping) {
            if (!prv_build_batch_program(batch, kind, clipping)) {
                if (kind == 0) {
                    return false;
                }
                batch->kinds = 1;
            }
        }
    }
    gl.glGenBuffers(1, &batch->vertex_buffer);
    gl.glGenBuffers(1, &batch->index_buffer);
    if (batch->vertex_buffer == 0 || batch->index_buffer == 0) {
        return false;
    }
    batch->remap_serial = 0;
    memset(batch->remap_stamp, 0, sizeof(batch->remap_stamp));
    batch->state = 1;
    return true;
}

// How many elements to give a stream buffer that was last given capacity:
// as many again while the draw fits and fills at least half of them, else
// what the draw needs.
int32_t prv_upload_count(int32_t capacity, int32_t needed) {
    if (needed <= capacity && 2 * needed >= capacity) {
        return capacity;
    }
    return needed;
}

// True when a placement matrix only scales x and y and then translates them:
// the batch keeps the four numbers (bit for bit; the batch program puts the
// zeros and ones back).
bool prv_plain_placement(const float* m) {
    static const float kPattern[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    constexpr uint32_t kFree = (1u << 0) | (1u << 5) | (1u << 12) | (1u << 13);
    for (int32_t i = 0; i < 16; ++i) {
        if ((kFree & (1u << i)) == 0 && memcmp(&m[i], &kPattern[i], sizeof(float)) != 0) {
            return false;
        }
    }
    return true;
}

// Draws the batch's triangles in one draw and empties it.
void prv_flush_batch(PELUgraphics* graphics) {
    PELUbatch* batch = graphics->batch;
    if (s_pending == graphics) {
        s_pending = nullptr;
    }
    if (batch == nullptr || batch->shape_count == 0) {
        return;
    }
    const auto& gl = prv_gl();
    const int32_t kind = batch->transforms_differ != 0 ? 1 : 0;
    const int32_t* loc = batch->locations[kind][batch->clipping];
    const uint32_t program = batch->programs[kind][batch->clipping];
    const int32_t shapes = batch->shape_count;
    const int32_t vertices = batch->vertex_count;
    const int32_t indices = batch->index_count;
    batch->vertex_count = 0;
    batch->index_count = 0;
    batch->shape_count = 0;
    batch->transforms_differ = 0;
    if (indices == 0) {
        return;  // shapes whose triangles are all empty
    }
    gl.glBindBuffer(GL_ARRAY_BUFFER, batch->vertex_buffer);
    batch->vertex_capacity = prv_upload_count(batch->vertex_capacity, vertices);
    gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch->vertex_capacity * sizeof(PELUbatchVertex)),
                    batch->vertices, GL_STREAM_DRAW);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch->index_buffer);
    batch->index_capacity = prv_upload_count(batch->index_capacity, indices);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch->index_capacity * sizeof(uint16_t)),
                    batch->indices, GL_STREAM_DRAW);
    GLint current = 0;
    gl.glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    if (static_cast<uint32_t>(current) != s_used_program) {
        prv_forget_bound_state();
    }
    if (static_cast<uint32_t>(current) != program) {
        gl.glUseProgram(program);
    }
    s_used_program = program;
    constexpr int32_t kSizes[kBatchAttributes] = {2, 2, 1};
    constexpr uintptr_t kOffsets[kBatchAttributes] = {offsetof(PELUbatchVertex, x), offsetof(PELUbatchVertex, nx),
                                                      offsetof(PELUbatchVertex, shape)};
    for (int32_t a = 0; a < kBatchAttributes; ++a) {
        const auto index = static_cast<GLuint>(loc[a]);
        gl.glEnableVertexAttribArray(index);
        gl.glVertexAttribPointer(index, kSizes[a], GL_FLOAT, GL_FALSE, sizeof(PELUbatchVertex),
                                 reinterpret_cast<const void*>(kOffsets[a]));
        // The next draw of another program sets its own pointers again.
        s_attribute_buffers[index] = 0;
    }
    gl.glUniformMatrix4fv(loc[kBatchProjection], 1, GL_FALSE, graphics->projection);
    if (kind == 0) {
        gl.glUniformMatrix4fv(loc[kBatchModelview], 1, GL_FALSE, batch->modelview);
    } else {
        gl.glUniform4fv(loc[kBatchModelview], shapes * 4, batch->modelviews[0]);
    }
    if (batch->clipping != 0) {
        for (int32_t i = 0; i < 4; ++i) {
            gl.glUniform4fv(loc[kBatchClipPlane0 + i], 1, batch->clip_planes[i]);
        }
    }
    const float constants[2] = {0.0f, 1.0f};
    gl.glUniform2f(loc[kBatchConstants], constants[0], constants[1]);
    gl.glUniform4fv(loc[kBatchShapes], shapes * PELU_BATCH_SHAPE_VECTORS, batch->shapes[0]);
    gl.glDrawElements(GL_TRIANGLE_STRIP, indices, GL_UNSIGNED_SHORT, nullptr);
    prv_hand_off(indices);
}

void prv_flush_pending() {
    if (s_pending != nullptr) {
        prv_flush_batch(s_pending);
    }
}

// Adds one solid strip to the batch: count vertices, taken through indices
// from first on (or in order when indices is null). Its vertices are copied
// once each and its triangles listed in the order and winding the strip gives
// them, so the driver draws the very same triangles; those with a repeated
// vertex cover nothing and are left out. False when the shape cannot join a
// batch; the caller then draws it itself.
bool prv_queue_strip(PELUgraphics* graphics, int32_t shader_type, const PELUdrawState* state, const float* modelview,
                     const float* pretransform, const PELUvertex* vertices, const uint16_t* indices, int32_t first,
                     int32_t count) {
    if ((shader_type != SOLID_SHADER && shader_type != SOLID_SHAPING_SHADER) || state->gradient_type != NO_GRADIENT ||
        vertices == nullptr || count > PELU_BATCH_VERTICES || !prv_plain_placement(pretransform) ||
        !prv_batch_ready(graphics)) {
        return false;
    }
    if (count < 3) {
        return true;  // no triangle
    }
    PELUbatch* batch = graphics->batch;
    if (indices != nullptr) {
        for (int32_t k = 0; k < count; ++k) {
            if (indices[first + k] >= PELU_BATCH_REMAP) {
                return false;
            }
        }
    }
    if (s_pending != nullptr && s_pending != graphics) {
        prv_flush_batch(s_pending);
    }
    const int32_t clipping = graphics->clipping_enabled != 0 ? 1 : 0;
    const bool same_transform =
        batch->shape_count == 0 || memcmp(batch->modelview, modelview, sizeof(batch->modelview)) == 0;
    if (batch->shape_count > 0 &&
        (batch->shape_count == PELU_BATCH_SHAPES || batch->vertex_count + count > PELU_BATCH_VERTICES ||
         batch->index_count + count + 3 > PELU_BATCH_INDICES || batch->clipping != clipping ||
         (!same_transform && batch->kinds < 2) ||
         (clipping != 0 && memcmp(batch->clip_planes, graphics->clip_planes, sizeof(batch->clip_planes)) != 0))) {
        prv_flush_batch(graphics);
    }
    if (batch->shape_count == 0) {
        batch->clipping = clipping;
        memcpy(batch->modelview, modelview, sizeof(batch->modelview));
        memcpy(batch->clip_planes, graphics->clip_planes, sizeof(batch->clip_planes));
    } else if (!same_transform) {
        batch->transforms_differ = 1;
    }
    const int32_t shape = batch->shape_count++;
    memcpy(batch->modelviews[shape], modelview, sizeof(batch->modelviews[shape]));
    float* data = batch->shapes[shape];
    data[0] = pretransform[0];
    data[1] = pretransform[5];
    data[2] = pretransform[12];
    data[3] = pretransform[13];
    const uint32_t colour = state->colour;
    data[4] = (colour & 0xFFu) / 255.0f;
    data[5] = ((colour >> 8) & 0xFFu) / 255.0f;
    data[6] = ((colour >> 16) & 0xFFu) / 255.0f;
    data[7] = ((colour >> 24) & 0xFFu) / 255.0f;
    data[8] = state->brightness / 65536.0f;
    // Without shaping the normals add nothing.
    const bool shaping = shader_type == SOLID_SHAPING_SHADER;
    data[9] = shaping ? state->shaping_weight[0] : 0.0f;
    data[10] = shaping ? state->shaping_weight[1] : 0.0f;
    data[11] = 0.0f;
    const auto spare = static_cast<float>(shape);
    // Where each of the strip's vertices went in the batch.
    uint16_t* placed = batch->placed;
    if (indices == nullptr) {
        for (int32_t k = 0; k < count; ++k) {
            // A vertex repeated to join strips is the same copy.
            const PELUvertex* source = &vertices[first + k];
            if (k > 0 && memcmp(source, source - 1, sizeof(PELUvertex)) == 0) {
                placed[k] = placed[k - 1];
                continue;
            }
            batch->vertices[batch->vertex_count] = {source->x, source->y, spare, source->nx, source->ny};
            placed[k] = static_cast<uint16_t>(batch->vertex_count++);
        }
    } else {
        const uint32_t serial = ++batch->remap_serial;
        for (int32_t k = 0; k < count; ++k) {
            const uint16_t g = indices[first + k];
            if (batch->remap_stamp[g] != serial) {
                batch->remap_stamp[g] = serial;
                batch->remap[g] = static_cast<uint16_t>(batch->vertex_count);
                const PELUvertex& source = vertices[g];
                batch->vertices[batch->vertex_count++] = {source.x, source.y, spare, source.nx, source.ny};
            }
            placed[k] = batch->remap[g];
        }
    }
    uint16_t* out = batch->indices;
    int32_t n = batch->index_count;
    if (n > 0) {
        // Repeat the last index (twice when needed, so the new strip starts on
        // an even index and keeps its winding), then the new first one.
        const uint16_t last = out[n - 1];
        out[n++] = last;
        if (n % 2 == 0) {
            out[n++] = last;
        }
        out[n++] = placed[0];
    }
    for (int32_t k = 0; k < count; ++k) {
        out[n++] = placed[k];
    }
    batch->index_count = n;
    s_pending = graphics;
    return true;
}

// Frees what creation made so far and reports the failure.
PELUgraphics* prv_fail(PELUgraphics* graphics, int32_t code, int32_t line) {
    if (graphics != nullptr) {
        delete_graphics(graphics);
    }
    glueReportError(code, "create_graphics", line);
    return nullptr;
}

}  // namespace

void set_graphics_shader_source(int32_t program, int32_t stage, const char* source) {
    if (program >= 0 && program < PELU_GRAPHICS_PROGRAMS && (stage == 0 || stage == 1)) {
        s_source_override[program][stage] = source;
    }
}

void init_graphics_draw_state(PELUdrawState* state, uint32_t colour, int32_t brightness) {
    *state = {};
    state->texture_transform[0] = state->texture_transform[4] = state->texture_transform[8] = 1.0f;
    state->colour = colour;
    state->brightness = brightness;
    state->gradient_type = NO_GRADIENT;
}

PELUgraphics* create_graphics(PELUglueContext* glue, int32_t width, int32_t height, int32_t depth, int32_t dx,
                              int32_t dy, int32_t reserved) {
    if (reserved != 0) {
        glueReportError(PELU_ERR_INVALID, "create_graphics", __LINE__);
        return nullptr;
    }
    auto* graphics = static_cast<PELUgraphics*>(glueAllocMemory(glue, kAllocKindCanvas, sizeof(PELUgraphics)));
    if (graphics == nullptr) {
        glueReportError(PELU_ERR_NO_MEMORY, "create_graphics", __LINE__);
        return nullptr;
    }
    memset(graphics, 0, sizeof(*graphics));
    graphics->glue = glue;
    graphics->width = static_cast<int16_t>(width);
    graphics->height = static_cast<int16_t>(height);
    graphics->depth = static_cast<int16_t>(depth);
    graphics->vanishing_dx = static_cast<int16_t>(dx);
    graphics->vanishing_dy = static_cast<int16_t>(dy);
    graphics->last_surface_handle = 0;
    graphics->glyph_buffer = PELU_GEOMETRY_GLYPHS_A;
    graphics->stroke_buffer = PELU_GEOMETRY_STROKE_A;
    glueSetGraphicsContext(glue, graphics);

    if (create_graphics_text_contexts(glue) != 0) {
        return prv_fail(graphics, PELU_ERR_NO_MEMORY, __LINE__);
    }
    graphics->textures = static_cast<PELUtextureSlot*>(
        glueCallocMemory(glue, kAllocKindCache, PELU_GRAPHICS_TEXTURE_SLOTS, sizeof(PELUtextureSlot)));
    if (graphics->textures == nullptr) {
        return prv_fail(graphics, PELU_ERR_NO_MEMORY, __LINE__);
    }
    graphics->texture_count = PELU_GRAPHICS_TEXTURE_SLOTS;

    const auto& gl = prv_gl();
    for (PELUsurface& surface : graphics->surfaces) {
        surface.handle = PELU_UNDEFINED;
        surface.use_count = 0;
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glGenTextures(1, &surface.texture);
        gl.glBindTexture(GL_TEXTURE_2D, surface.texture);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        prv_set_texture_params(GL_LINEAR, GL_LINEAR);
    }
    gl.glGenFramebuffers(1, &graphics->frame_buffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, graphics->frame_buffer);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, graphics->surfaces[0].texture, 0);
    const GLenum complete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, Qx_ServiceSdl_DisplayFramebuffer());
    if (complete != GL_FRAMEBUFFER_COMPLETE) {
        return prv_fail(graphics, PELU_ERR_INVALID, __LINE__);
    }

    if (prv_build_geometry(graphics) != 0) {
        return prv_fail(graphics, PELU_ERR_NO_MEMORY, __LINE__);
    }
    // Without room for a batch every shape is drawn on its own.
    graphics->batch = static_cast<PELUbatch*>(glueAllocMemory(glue, kAllocKindCanvas, sizeof(PELUbatch)));
    if (graphics->batch != nullptr) {
        memset(graphics->batch, 0, sizeof(PELUbatch));
    }
    Qx_ServiceSdl_SetDrawFlushHook(prv_flush_pending);
    // Every program is tried, so one report lists all that fail.
    int32_t failed = 0;
    for (int32_t i = 0; i < PELU_GRAPHICS_PROGRAMS; ++i) {
        failed |= load_shader_program(graphics, i);
        graphics->variants_allowed[i] =
            s_source_override[i][0] == nullptr && s_source_override[i][1] == nullptr ? 1 : 0;
    }
    prv_forget_bound_state();
    if (failed != 0) {
        return prv_fail(graphics, PELU_ERR_INVALID, __LINE__);
    }
    set_graphics_viewport(graphics, width, height, depth, dx, dy);

    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_DITHER);
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glDisable(GL_STENCIL_TEST);
    // Every geometry runs counter-clockwise on the display; mirrored transforms
    // flip the front face instead.
    gl.glEnable(GL_CULL_FACE);
    gl.glFrontFace(GL_CCW);
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.glEnable(GL_MULTISAMPLE);
    const GLfloat identity_map[2] = {0.0f, 1.0f};
    gl.glPixelMapfv(GL_PIXEL_MAP_I_TO_R, 2, identity_map);
    gl.glPixelMapfv(GL_PIXEL_MAP_I_TO_G, 2, identity_map);
    gl.glPixelMapfv(GL_PIXEL_MAP_I_TO_B, 2, identity_map);
    gl.glPixelMapfv(GL_PIXEL_MAP_I_TO_A, 2, identity_map);
    const GLenum error = gl.glGetError();
    if (error != GL_NO_ERROR) {
        return prv_fail(graphics, static_cast<int32_t>(error), __LINE__);
    }
    const int32_t fonts = create_graphics_fonts(glue);
    if (fonts != 0) {
        return prv_fail(graphics, fonts, __LINE__);
    }
    return graphics;
}

int32_t delete_graphics(PELUgraphics* graphics) {
    if (graphics == nullptr) {
        glueReportError(PELU_ERR_INVALID, "delete_graphics", __LINE__);
        return PELU_ERR_INVALID;
    }
    PELUglueContext* glue = graphics->glue;
    delete_graphics_text_contexts(glue);
    const auto& gl = prv_gl();
    if (s_pending == graphics) {
        prv_flush_batch(graphics);
    }
    if (graphics->batch != nullptr) {
        for (const auto& programs : graphics->batch->programs) {
            for (uint32_t program : programs) {
                if (program != 0) {
                    gl.glDeleteProgram(program);
                }
            }
        }
        for (uint32_t* buffer : {&graphics->batch->vertex_buffer, &graphics->batch->index_buffer}) {
            if (*buffer != 0) {
                gl.glDeleteBuffers(1, buffer);
            }
        }
        glueFreeMemory(glue, graphics->batch);
        graphics->batch = nullptr;
    }
    gl.glBindFramebuffer(GL_FRAMEBUFFER, Qx_ServiceSdl_DisplayFramebuffer());
    for (uint32_t program : graphics->programs) {
        if (program != 0) {
            gl.glDeleteProgram(program);
        }
    }
    if (graphics->frame_buffer != 0) {
        gl.glDeleteFramebuffers(1, &graphics->frame_buffer);
    }
    for (PELUsurface& surface : graphics->surfaces) {
        if (surface.texture != 0) {
            gl.glDeleteTextures(1, &surface.texture);
        }
    }
    for (const PELUprogramVariant& variant : graphics->variants) {
        if (variant.program != 0) {
            gl.glDeleteProgram(variant.program);
        }
    }
    auto delete_buffers = [&gl, glue](PELUgeometry& geometry) {
        if (geometry.vertex_buffer != 0) {
            gl.glDeleteBuffers(1, &geometry.vertex_buffer);
        }
        if (geometry.index_buffer != 0) {
            gl.glDeleteBuffers(1, &geometry.index_buffer);
        }
        glueFreeMemory(glue, geometry.vertices);
        glueFreeMemory(glue, geometry.indices);
        geometry.vertices = nullptr;
        geometry.indices = nullptr;
    };
    for (PELUgeometry& geometry : graphics->geometry) {
        delete_buffers(geometry);
    }
    for (PELUgeometry& geometry : graphics->coarse_rings) {
        delete_buffers(geometry);
    }
    for (PELUgeometry& geometry : graphics->coarse_corners) {
        delete_buffers(geometry);
    }
    if (graphics->sequence_indices != 0) {
        gl.glDeleteBuffers(1, &graphics->sequence_indices);
    }
    // Names freed here may come back for another renderer's objects.
    prv_forget_bound_state();
    if (graphics->textures != nullptr) {
        for (int32_t i = 1; i < graphics->texture_count; ++i) {
            if (graphics->textures[i].texture != 0) {
                gl.glDeleteTextures(1, &graphics->textures[i].texture);
            }
        }
        // The scratch slot's texture goes too: it lives in the shared context.
        if (graphics->textures[0].texture != 0) {
            gl.glDeleteTextures(1, &graphics->textures[0].texture);
        }
        glueFreeMemory(glue, graphics->textures);
    }
    if (glueGetGraphicsContext(glue) == graphics) {
        glueSetGraphicsContext(glue, nullptr);
    }
    glueFreeMemory(glue, graphics);
    return 0;
}

int32_t set_graphics_viewport(PELUgraphics* graphics, int32_t width, int32_t height, int32_t depth, int32_t dx,
                              int32_t dy) {
    // Queued shapes keep the projection they were drawn under.
    prv_flush_pending();
    graphics->width = static_cast<int16_t>(width);
    graphics->height = static_cast<int16_t>(height);
    graphics->depth = static_cast<int16_t>(depth);
    graphics->vanishing_dx = static_cast<int16_t>(dx);
    graphics->vanishing_dy = static_cast<int16_t>(dy);
    float* p = graphics->projection;
    load_identity_matrix(p);
    if (depth == 0) {
        translate_matrix(p, -1.0f, 1.0f, 0.0f);
        scale_matrix(p, 2.0f / width, -2.0f / height, 0.0f);
    } else {
        // The eye sits 1.5 depth in front of the display plane, which then maps
        // exactly onto the viewport.
        const float l = static_cast<float>(width / 2 + dx);
        const float m = static_cast<float>(height / 2 - dy);
        const float d = static_cast<float>(depth);
        frustum_matrix(p, -l / 1.5f, l / 1.5f, -m / 1.5f, m / 1.5f, d, 2 * d);
        translate_matrix(p, -l, m, -1.5f * d);
        scale_matrix(p, 1.0f, -1.0f, -1.0f);
    }
    graphics->matrix_dirty = 0;
    graphics->stack_index = 0;
    float* base = graphics->modelview[0];
    load_identity_matrix(base);
    if (glueGetFlag(graphics->glue, kpelu_option_rotated) != 0) {
        translate_matrix(base, static_cast<float>(width), static_cast<float>(height), 0.0f);
        rotate_matrix(base, 180.0f, 0.0f, 0.0f, 1.0f);
    }
    memcpy(graphics->cached_mvp, p, sizeof(graphics->cached_mvp));
    prv_gl().glViewport(0, 0, PELU_DISPLAY_SCALE * width, PELU_DISPLAY_SCALE * height);
    return 0;
}

int32_t get_graphics_error(PELUgraphics* graphics) {
    (void)graphics;
    return static_cast<int32_t>(prv_gl().glGetError());
}

int32_t finish_graphics_frame(PELUgraphics* graphics) {
    // The window shell presents frames, which sends the driver everything;
    // only the batch is left to send.
    (void)graphics;
    prv_flush_pending();
    s_vertices_held = 0;
    return 0;
}

int32_t set_graphics_front_face(PELUgraphics* graphics, int32_t mode) {
    (void)graphics;
    prv_flush_pending();
    prv_gl().glFrontFace(mode == 1 ? GL_CCW : GL_CW);
    return 0;
}

int32_t bind_shader_program(PELUgraphics* graphics, int32_t shader_type, const PELUdrawState* state,
                            const float* modelview, const float* pretransform) {
    const auto& gl = prv_gl();
    const tProgramSlot slot = prv_select_program(graphics, shader_type);
    const int32_t* loc = slot.locations;
    PELUuniformCache* cache = slot.cache;
    GLint current = 0;
    gl.glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    if (static_cast<uint32_t>(current) != s_used_program) {
        // Someone else drew on the context since: nothing bound can be trusted.
        prv_forget_bound_state();
    }
    if (static_cast<uint32_t>(current) != slot.program) {
        gl.glUseProgram(slot.program);
    }
    s_used_program = slot.program;
    GLint array_buffer = 0;
    gl.glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &array_buffer);
    constexpr int32_t kAttributeSizes[kAttributeCount] = {3, 2, 3};
    constexpr uintptr_t kAttributeOffsets[kAttributeCount] = {0, 16, 24};
    for (int32_t a = 0; a < kAttributeCount; ++a) {
        if (loc[a] == -1) {
            continue;
        }
        const auto index = static_cast<GLuint>(loc[a]);
        if (index < kMaxAttributeLocations && s_attribute_buffers[index] == static_cast<uint32_t>(array_buffer) &&
            array_buffer != 0) {
            continue;
        }
        gl.glEnableVertexAttribArray(index);
        gl.glVertexAttribPointer(index, kAttributeSizes[a], GL_FLOAT, GL_FALSE, sizeof(PELUvertex),
                                 reinterpret_cast<const void*>(kAttributeOffsets[a]));
        if (index < kMaxAttributeLocations) {
            s_attribute_buffers[index] = static_cast<uint32_t>(array_buffer);
        }
    }
    const bool known = cache->known != 0;
    cache->known = 1;
    prv_matrix_uniform(loc[PELU_LOC_PROJECTION], known, cache->projection, graphics->projection, 16);
    prv_matrix_uniform(loc[PELU_LOC_MODELVIEW], known, cache->modelview, modelview, 16);
    prv_matrix_uniform(loc[PELU_LOC_PRETRANSFORM], known, cache->pretransform, pretransform, 16);
    if (loc[PELU_LOC_TEXTRANSFORM] != -1) {
        prv_matrix_uniform(loc[PELU_LOC_TEXTRANSFORM], known, cache->texture_transform, state->texture_transform, 9);
    }
    if (loc[PELU_LOC_SHADER_TYPE] != -1 && (!known || cache->shader_type != shader_type)) {
        gl.glUniform1i(loc[PELU_LOC_SHADER_TYPE], shader_type);
        cache->shader_type = shader_type;
    }
    if (loc[PELU_LOC_ENABLE_CLIPPING] != -1 && (!known || cache->clipping != graphics->clipping_enabled)) {
        gl.glUniform1i(loc[PELU_LOC_ENABLE_CLIPPING], graphics->clipping_enabled);
        cache->clipping = graphics->clipping_enabled;
    }
    if (loc[PELU_LOC_CLIP_PLANE_0] != -1 &&
        (!known || memcmp(cache->clip_planes, graphics->clip_planes, sizeof(cache->clip_planes)) != 0)) {
        for (int i = 0; i < 4; ++i) {
            gl.glUniform4fv(loc[PELU_LOC_CLIP_PLANE_0 + i], 1, graphics->clip_planes[i]);
        }
        memcpy(cache->clip_planes, graphics->clip_planes, sizeof(cache->clip_planes));
    }
    if (loc[PELU_LOC_COLOR] != -1 && (!known || cache->colour != state->colour)) {
        prv_colour_uniform(loc[PELU_LOC_COLOR], state->colour);
        cache->colour = state->colour;
    }
    if (loc[PELU_LOC_BRIGHTNESS] != -1 && (!known || cache->brightness != state->brightness)) {
        gl.glUniform1f(loc[PELU_LOC_BRIGHTNESS], state->brightness / 65536.0f);
        cache->brightness = state->brightness;
    }
    if (loc[PELU_LOC_TEX_SAMPLER] != -1 && !known) {
        gl.glUniform1i(loc[PELU_LOC_TEX_SAMPLER], 0);
    }
    if (state->gradient_type != NO_GRADIENT) {
        gl.glUniform1i(loc[PELU_LOC_GRADIENT_TYPE], state->gradient_type);
        gl.glUniform2f(loc[PELU_LOC_GRADIENT_POINT1], state->gradient_x1, state->gradient_y1);
        gl.glUniform2f(loc[PELU_LOC_GRADIENT_POINT2], state->gradient_x2, state->gradient_y2);
        for (int i = 0; i < 4; ++i) {
            prv_colour_uniform(loc[PELU_LOC_GRADIENT_COLOR1 + i], state->gradient_colours[i]);
        }
    }
    if (loc[PELU_LOC_SHAPING_WEIGHT] != -1 &&
        (!known || memcmp(cache->shaping_weight, state->shaping_weight, sizeof(cache->shaping_weight)) != 0)) {
        gl.glUniform2f(loc[PELU_LOC_SHAPING_WEIGHT], state->shaping_weight[0], state->shaping_weight[1]);
        memcpy(cache->shaping_weight, state->shaping_weight, sizeof(cache->shaping_weight));
    }
    if (loc[PELU_LOC_EFFECT_PARAMETER] != -1) {
        gl.glUniform4fv(loc[PELU_LOC_EFFECT_PARAMETER], 1, state->effect_parameter);
        gl.glUniform2f(loc[PELU_LOC_EFFECT_PIXEL_SIZE], state->effect_pixel_size[0], state->effect_pixel_size[1]);
    }
    return 0;
}

int32_t draw_geometry(PELUgraphics* graphics, int32_t shader_type, const PELUdrawState* state, const float* modelview,
                      const float* pretransform, const PELUgeometry* geometry) {
    return draw_geometry_range(graphics, shader_type, state, modelview, pretransform, geometry, 0,
                               geometry->index_count);
}

int32_t queue_geometry_range(PELUgraphics* graphics, int32_t shader_type, const PELUdrawState* state,
                             const float* modelview, const float* pretransform, const PELUgeometry* geometry,
                             int32_t first, int32_t count) {
    if (first < 0 || count < 0 || static_cast<int64_t>(first) + count > geometry->index_count) {
        return 0;
    }
    if (geometry->indices != nullptr && prv_queue_strip(graphics, shader_type, state, modelview, pretransform,
                                                        geometry->vertices, geometry->indices, first, count)) {
        return 0;
    }
    return draw_geometry_range(graphics, shader_type, state, modelview, pretransform, geometry, first, count);
}

void flush_graphics_batch() { prv_flush_pending(); }

int32_t draw_geometry_range(PELUgraphics* graphics, int32_t shader_type, const PELUdrawState* state,
                            const float* modelview, const float* pretransform, const PELUgeometry* geometry,
                            int32_t first, int32_t count) {
    if (first < 0 || count < 0 || static_cast<int64_t>(first) + count > geometry->index_count) {
        return 0;
    }
    // What was queued before lies under this draw.
    prv_flush_pending();
    const auto& gl = prv_gl();
    gl.glBindBuffer(GL_ARRAY_BUFFER, geometry->vertex_buffer);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, geometry->index_buffer);
    bind_shader_program(graphics, shader_type, state, modelview, pretransform);
    gl.glDrawElements(GL_TRIANGLE_STRIP, count, GL_UNSIGNED_SHORT,
                      reinterpret_cast<const void*>(static_cast<uintptr_t>(first) * sizeof(uint16_t)));
    prv_hand_off(count);
    return 0;
}

int32_t draw_graphics_strip(PELUgraphics* graphics, const PELUvertex* vertices, int32_t count, uint32_t colour,
                            int32_t brightness) {
    if (count < 3) {
        return 0;
    }
    const auto& gl = prv_gl();
    constexpr int32_t kMaxPiece = kSequenceIndices;
    PELUdrawState state;
    init_graphics_draw_state(&state, colour, brightness);
    float identity[16];
    load_identity_matrix(identity);
    if (prv_queue_strip(graphics, SOLID_SHADER, &state, graphics_modelview(graphics), identity, vertices, nullptr, 0,
                        count)) {
        return 0;
    }
    flush_graphics_batch();
    if (prv_sequence_indices(graphics) != 0) {
        return PELU_ERR_NO_MEMORY;
    }
    // Strips past the 16-bit index range go out in pieces; each piece starts on
    // an even vertex and repeats the last two, so the winding stays the same.
    for (int32_t start = 0; start + 2 < count; start += kMaxPiece - 2) {
        const int32_t n = count - start < kMaxPiece ? count - start : kMaxPiece;
        PELUgeometry* geometry = &graphics->geometry[graphics->stroke_buffer];
        graphics->stroke_buffer =
            graphics->stroke_buffer == PELU_GEOMETRY_STROKE_A ? PELU_GEOMETRY_STROKE_B : PELU_GEOMETRY_STROKE_A;
        gl.glBindBuffer(GL_ARRAY_BUFFER, geometry->vertex_buffer);
        gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(PELUvertex)), vertices + start,
                        GL_STATIC_DRAW);
        geometry->index_count = n;
        const PELUgeometry piece = {geometry->vertex_buffer, graphics->sequence_indices, n, nullptr, nullptr};
        draw_geometry(graphics, SOLID_SHADER, &state, graphics_modelview(graphics), identity, &piece);
        if (n < kMaxPiece) {
            break;
        }
    }
    return 0;
}
