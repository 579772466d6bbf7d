#pragma once
// The cap on a decoder's tasks (its threads, the first included), which the kernel keeps through
// RLIMIT_NPROC. That limit counts every task of a user in a user namespace and binds every user
// but the machine's root. So the decoder, before it starts a thread, leaves root for the
// unprivileged user nobody (and keeps no memory that nobody's other processes could read), then
// makes a user namespace of its own, in which its own tasks are the only ones counted, and holds
// no capability in it. Where no user namespace can be made (turned off, or a container that
// refuses it), the limit is the tasks its user runs now and the cap: the decoder then takes at
// most that many more tasks than its user has, and fewer when the user's other programs start
// threads meanwhile.

#include <sys/resource.h>

namespace imageio::detail {

// The most tasks a decoder runs: the main thread, the codecs' two thread pools (the one OpenCV
// parallelises on and LibRaw's OpenMP pool) of one thread a processor it may run on beside the
// main thread, and a few spare.
rlim_t decoderTaskCap();

// Caps the calling process, which must run no other thread, at cap tasks as described above.
// False when it could not be capped: it is still root, or a limit could not be set.
bool capTasks(rlim_t cap);

}  // namespace imageio::detail
