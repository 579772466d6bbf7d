// The shipped decoder attempts nothing (DecoderProbe.h).
#include "DecoderProbe.h"

namespace imageio::detail {

void readProbeOrders(int) {}
void runProbe(int, int) {}

}  // namespace imageio::detail
