#pragma once
// Tests only. A decoder built for them (tamlivo-decode-probe, tests/imageio/ConfinementProbe.cpp)
// reads from its picture's name, before it is confined, what an exploited codec would attempt,
// and attempts it once it is, before the picture is parsed; it tells by its exit status whether
// the confinement held. The shipped decoder's hooks (NoProbe.cpp) do nothing.

namespace imageio::detail {

// Before confinement: source is the picture's file, still open.
void readProbeOrders(int source);
// Once confined; pixels and job are the decoder's memfd and job socket.
void runProbe(int pixels, int job);

}  // namespace imageio::detail
