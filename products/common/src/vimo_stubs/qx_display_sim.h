#pragma once
// The raw screenshot file "bridge_screenshot.dat" that the developer bridge
// streams to the host, and the screen clear the window manager draws on.
#include <cstdint>
#include <cstdio>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t QX_RAW_SCREENSHOT_MAGIC = 0xFACEFEEDu;
constexpr uint16_t QX_RAW_SCREENSHOT_BPP = 24;
constexpr uint32_t QX_RAW_SCREENSHOT_HEADER_SIZE = 10;

// Little-endian on disk, followed by width x height pixels of red, green, blue.
struct tQxRawScreenshotHeader {
    uint32_t magic;
    uint16_t width;
    uint16_t height;
    uint16_t bits_per_pixel;
};

// Clears colour and depth to opaque black under the GL context.
void Qx_Display_ClearScreen();
// Writes the next presented frame to path; with reopened given, hands the file
// back opened "rb" at its start. 0; 1 the file does not open; 2 no memory;
// 3 a write or the reopen failed (the file is removed).
eQxStatus Qx_Display_WriteRawScreenshot(const char* path, FILE** reopened);
// 0 and the size, with the stream at the first pixel; 1 when the header is
// missing, of another magic, not 24 bits per pixel, or of zero size.
eQxStatus Qx_Display_ReadRawScreenshotHeader(FILE* file, uint16_t* width, uint16_t* height);
