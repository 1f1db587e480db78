#pragma once

// A test executable that compiles support/counting_allocator.cpp replaces the global
// allocation functions with counting ones (a loaded module's calls come there too).
// Compile it into that executable directly: from a library the linker might not take it.
namespace testalloc {

long allocationCount();

}  // namespace testalloc
