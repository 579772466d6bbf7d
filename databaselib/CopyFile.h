#pragma once
// Small file helpers of the document library and its hosts: resource paths, text files, copying
// and removing files, sleeping and UTF-8 to 32-bit text. They keep no state.

#include <string>
#include <string_view>

// The path of a bundled resource given as "name.type" (split at the last '.'); empty when the
// name has no '.', is not a bare file name, is too long, or there is no such resource.
std::string ResourcePath(std::string_view fileName);

// The path of resource "name.type" in the resource folder or one of its direct subfolders;
// empty when there is none.
std::string PathForResource(std::string_view name, std::string_view type);

// The whole file as UTF-8 text; empty when it cannot be read or is not valid UTF-8.
std::string ReadTextFile(const std::string& path);

// C callers have char* forms of CopyFile and RemoveFile in docapi.h.

// Replaces target with a copy of source (a file or a folder tree). False when the copy failed
// (the old target is gone then) and when both name the same file (nothing is touched).
bool CopyFile(const std::string& source, const std::string& target);

// Removes a file or a folder tree; errors are ignored.
void RemoveFile(const std::string& path);

// Blocks the calling thread.
void SleepSeconds(double seconds);

// The text as 32-bit characters; empty when it is not valid UTF-8 (overlong forms, surrogates
// and values above U+10FFFF are not).
std::wstring Utf8ToWide(std::string_view text);
