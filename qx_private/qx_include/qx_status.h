#pragma once
// The status every operation of the system returns. Bits 8 to 12 of a value name
// its group (queues and waits, key-value store, settings, application manager,
// files, application bundles); the low values are shared by every module. Each
// value has exactly one name here; modules do not add names of their own.
#include <cstdint>

enum eQxStatus : int32_t {
    // The JSON and CBOR field readers.
    kqx_json_not_terminated = -5,  // text not terminated at its length; malformed CBOR
    kqx_json_key_not_found = -4,
    kqx_json_index_past_end = -3,  // array index past the end (or end of text)
    kqx_json_malformed = -2,       // malformed or unterminated JSON
    kqx_json_no_room = -1,         // no destination, size 0, or value too long

    kqx_ok = 0,
    kqx_invalid_param = 1,
    kqx_no_resources = 2,  // no free slot or no memory
    kqx_error = 3,
    kqx_not_found_handle = 4,    // unknown thread handle, no such name
    kqx_nothing_there = 5,       // an empty list or the end of a walk
    kqx_cluster_no_cluster = 6,  // not permitted; the application has no cluster
    kqx_object_unavailable = 7,
    kqx_msg_handled = 8,  // a message hook consumed the message; the end of a walk
    kqx_not_implemented = 9,
    kqx_wifi_connect_failed = 10,
    kqx_pending = 11,          // queued, or nothing to report yet
    kqx_msg_not_handled = 12,  // a message hook left the message to the next handler
    kqx_nothing_to_do = 13,
    kqx_not_found = 14,
    kqx_wm_hidden = 15,            // hidden or not initialised, or already in that state
    kqx_no_registered_queue = 16,  // broken list head or no registered queue
    kqx_busy = 17,                 // already taken, full, or a request still in flight
    kqx_not_available = 18,        // nothing left to subscribe to after filtering
    kqx_swb_cache_changed = 20,    // the cache changed under a walk; an out-of-date id
    kqx_insufficient_space = 22,

    // Queues and waits.
    kqx_queue_full = 256,
    kqx_queue_empty = 257,
    kqx_timeout = 259,
    kqx_semaphore_unavailable = 261,

    // Key-value store.
    kqx_kv_key_not_found = 768,
    kqx_kv_invalid_length = 769,
    kqx_kv_more_data_than_allocated = 770,

    // Settings.
    kqx_settings_not_newer = 832,
    kqx_settings_unchanged = 833,

    // Application manager.
    kqx_appmgr_not_installed = 1280,
    kqx_appmgr_no_room = 1281,
    kqx_appmgr_busy = 1283,

    // Files.
    kqx_file_copy_source_failed = 2849,       // the copy's source did not open
    kqx_file_copy_destination_failed = 2850,  // destination did not open, short write or read error
    kqx_file_write_incomplete = 2851,         // a file or record could not be written whole
    kqx_file_create_failed = 2854,            // a folder or file could not be created
    kqx_file_destination_open_failed = 2857,  // a copy's destination could not be opened

    // Application bundles.
    kqx_bundle_malformed_value = 3106,  // a package value (UUID, build id, JSON text) does not parse

    // Sensors.
    kqx_ecg_config_changed = 3152,
};

// A status known only by its number: keeps call sites honest about
// returning a status rather than a bare int.
constexpr eQxStatus QxStatus(int32_t value) { return static_cast<eQxStatus>(value); }
