// Reading and rewriting whole files.
//
// Every rewrite of a file in the library goes through here, so that a reader never finds a half-written
// file: the new content goes to a temporary file beside the target, is flushed to the disk, and then
// replaces the target in one rename (MoveFileEx with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH).
// When anything fails, the temporary file is removed and the target keeps its old content.
#pragma once

#include <wan/wan_export.h>

#include <windows.h>

#include <functional>
#include <vector>

// Writes the whole content to the open temporary file; false abandons the rewrite.
using ATOMIC_FILE_WRITER = std::function<bool(HANDLE file)>;

bool WriteFileAtomically(const wchar_t* path, const ATOMIC_FILE_WRITER& writer);
bool WriteFileAtomically(const char* path, const ATOMIC_FILE_WRITER& writer);
bool WriteFileAtomically(const char* path, const void* data, DWORD size);

// The whole file; false when it cannot be read.
bool ReadFileBytes(const wchar_t* path, std::vector<BYTE>& bytes);
bool FileExists(const wchar_t* path);

// Writes all size bytes; false when the file takes fewer.
bool WriteAll(HANDLE file, const void* data, DWORD size);
