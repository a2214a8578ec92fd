// What the fuzz harnesses share: a private working folder, and control over
// the streams the library opens, since a caught exit leaves them open.
#pragma once
#include <cstddef>

// Creates a fresh temporary folder, makes it the working directory and
// removes it when the process ends. Returns its absolute path.
const char* sandbox_enter();
// Every stream opened between these two calls is tracked; the second call
// closes those left open.
void sandbox_begin();
void sandbox_end();
// Removes every file of the folder whose name is not in keep[0..n-1].
void sandbox_remove_files_except(const char* const* keep, size_t n);
// Writes bytes to a file of the folder (replacing it).
void sandbox_write_file(const char* name, const unsigned char* bytes, size_t size);
