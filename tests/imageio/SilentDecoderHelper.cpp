// tamlivo-silent-decoder: a decoder helper stuck in its start, for tests of how long the program
// waits for one. It never says it is ready and takes no launch; it ends when the program hangs up
// its control socket.
#include <poll.h>

#include <cerrno>
#include <cstdlib>

#include "DecoderChannel.h"

int main() {
  pollfd control{imageio::detail::kControlDescriptor, 0, 0};
  while (::poll(&control, 1, -1) < 0 && errno == EINTR) {
  }
  return EXIT_SUCCESS;
}
