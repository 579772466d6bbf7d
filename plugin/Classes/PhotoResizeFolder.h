#pragma once
// The plug-in's working folder "PhotoImage_Resize": downscaled copies of imported photos and the
// pasted image. It lives inside the shell's private per-process temporary folder, so nothing the
// plug-in writes there outlives the process or is readable by other users.

#include <string>

// The folder, made with mode 0700 on first use; "" when it cannot be made. Any thread.
std::string photoResizeFolder();
// Removes the folder and its contents, and nothing else; the next photoResizeFolder() makes it
// again.
void removePhotoResizeFolder();
