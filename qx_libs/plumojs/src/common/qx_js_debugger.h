#pragma once
// Heap snapshots of the calling thread's JavaScript context: the engine's heap
// walk written as one CBOR document ("jerryscript-1" format) through a small
// buffer, so nothing of the heap is copied.
#include <cstdint>

// Type names of the document, in the order of their indexes: 0 to 7 node types,
// 8 to 22 edge types.
constexpr uint32_t kQxJsSnapshotTypeCount = 23;
extern const char* const kQxJsSnapshotTypeNames[kQxJsSnapshotTypeCount];

// Writes the whole snapshot to path (through the file port; the file is
// replaced). True when every write succeeded; a failed snapshot leaves a cut
// file behind, without the closing break byte. No script runs meanwhile.
bool Qx_JsDebugger_CaptureHeapSnapshot(const char* path);

// The document index of a node or edge type of the engine's walk. A type the
// table has no row for falls back to the hidden node or edge type.
uint32_t Qx_JsDebugger_NodeTypeIndex(uint32_t node_type);
uint32_t Qx_JsDebugger_EdgeTypeIndex(uint32_t edge_type);
// The longest prefix of text (UTF-8) of at most room bytes that ends on a
// character boundary.
uint32_t Qx_JsDebugger_CutUtf8(const char* text, uint32_t size, uint32_t room);
