#pragma once
// The matcher a death test gives for one fatal assertion: the source and line
// that QX_Assert_Fatal prints on standard error ("  file: ...", "  line: ...").
// An empty matcher would pass any death, a segfault included.
#define QX_TEST_FATAL_AT(source, line) "file: " source "[[:space:]]+line: " #line "[[:space:]]"
