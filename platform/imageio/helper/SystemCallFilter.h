#pragma once
// The decoder's system-call filter (seccomp): what decoding needs of the system and no more.

namespace imageio::detail {

// Compiles the filter's two forms: with files opened for reading by path, for a decoder that
// Landlock confines, and without. Compiling costs a decoder's start more than the rest of it: it
// is done once, in the launcher, before the first fork.
bool compileSystemCallFilters();

// Installs a compiled form on every thread of the process; needs no_new_privs set. Allowed: the
// descriptors it holds (read, written, closed, stat'ed, sealed), memory the data limit counts
// (private and anonymous: no file or memfd is mapped once it is installed), threads of its own
// (as the C library makes them: no vfork), reading its own limits and robust list, time and
// ending; with pathOpening, opening by path for reading (O_RDONLY, nothing that writes, creates,
// truncates or gives a bare path). A stat by path fails with EPERM whatever the flags: the C
// library's fstat asks by an empty path, so that call is caught and done by descriptor. Anything
// else fails with EPERM (an abort then ends the process by a fault instead), other system-call
// ABIs end it. False when it could not be installed.
bool installSystemCallFilter(bool pathOpening);

}  // namespace imageio::detail
