#pragma once
// The application manifest reader: one read of the JSON text fills the
// destinations of the wanted keys.
#include <cstdint>

enum eQxManifestKey : uint32_t {
    kqx_manifest_name = 0,
    kqx_manifest_svg_widgets = 1,
    kqx_manifest_svg_main = 2,
    kqx_manifest_main = 3,
    kqx_manifest_app_type = 4,
    kqx_manifest_i18n = 5,
    kqx_manifest_api_version = 7,
    kqx_manifest_supports = 8,
    kqx_manifest_app_clusters = 12,
};

constexpr uint32_t kQxManifestMaxBytes = 2048;
constexpr uint32_t MAX_LOCALE_ENTRY_BYTES = 128;

struct tQxManifestKeyVal {
    uint32_t kind;
    void* value;  // kinds 0 to 3: where the new string goes; others: the field
};

struct tQxManifestLocaleEntry {
    char* key;  // 6 bytes: "en-us"
    uint64_t file_size;
    char* path;
};

struct tQxManifestLocaleTable {
    uint64_t largest;
    uint64_t reserved;
    uint64_t count;
    tQxManifestLocaleEntry* entries;
};

struct sQxRunjsSupportedCapabilities {
    uint16_t width;
    uint16_t height;
    uint8_t flags;  // bit 0 "supports" read, bit 1 a screen size given
};

// 0 on success, 1 on failure (printed).
uint32_t Qx_Manifest_Parse(const char* path, tQxManifestKeyVal* key_val_pairs, uint32_t count);
void Qx_Manifest_Release(tQxManifestKeyVal* key_val_pairs, uint32_t count);
