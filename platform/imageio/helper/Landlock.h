#pragma once
// The kernel's confinement of paths and signals (Landlock) for a decoder: a domain that handles
// every right the kernel knows of and grants none.

namespace imageio::detail {

// Confines the calling thread and the threads it starts from then on: it opens no file by path
// (its own memfds, reopened through /proc/self/fd, are on no filesystem Landlock confines), makes
// no TCP connection or abstract socket, signals no process outside the domain. Needs no_new_privs
// set. False when the kernel has no Landlock or it could not be entered: nothing was restricted.
bool enterLandlock();

}  // namespace imageio::detail
