// What the fuzz harnesses share: a private working folder, and control over
// the streams the library opens, since a caught exit leaves them open and a
// fuzzed file name must never reach outside the folder.
#pragma once
#include <cstddef>

// Creates a fresh temporary folder, makes it the working directory and
// removes it when the process ends. Returns its absolute path.
const char* sandbox_enter();
// Closes every stream the library opened and left open.
void sandbox_close_streams();
// Removes every file of the folder whose name is not in keep[0..n-1].
void sandbox_remove_files_except(const char* const* keep, size_t n);
// Writes bytes to a file of the folder (replacing it).
void sandbox_write_file(const char* name, const unsigned char* bytes, size_t size);
