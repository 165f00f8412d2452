#pragma once
// The "sprite-image" widget: a frame animation from numbered image files.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

// The frame-number field of an image path, with its terminator.
constexpr uint32_t PELU_SPRITE_PATH_SIZE = 96;

// Rewrites the frame number of `path` (a PELU_SPRITE_PATH_SIZE field: the last
// digit run between "_" and ".") to n, padded to the old width. Returns 1, or
// 0 when the path has no frame number. A number that would not fit leaves the
// path as it was.
int32_t make_sprite_frame_path(char* path, int32_t n);
int32_t sprite_image_widget_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code,
                                  int64_t value, int64_t first, int64_t second);
