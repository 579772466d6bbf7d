#pragma once
// The tests' decoder's orders, read from the picture's name, and how an attempt says it got
// through: shared by the files of its attempts (ConfinementProbe.cpp, ResourceProbe.cpp).
#include <atomic>
#include <functional>
#include <map>
#include <string>

namespace imageio::detail {

struct ProbeOrders {
  std::string attempt, folder;
  long long number = 0;
};
extern ProbeOrders g_orders;

// Set by escaped(): the decoder then exits with a failure instead of as undecodable.
extern std::atomic<bool> g_escaped;
void escaped(const std::string& what);

// A file of the picture's folder.
std::string inFolder(const char* name);

// By name, each run once the decoder is confined, on its memfd and job socket.
using ProbeAttempts = std::map<std::string, std::function<void(int pixels, int job)>>;

// The attempts on threads, limits and memory; those that measure set up their measures before
// the decoder is confined, when files may still be opened.
void addResourceAttempts(ProbeAttempts& all);
bool measuredAttempt(const std::string& attempt);
void prepareMeasures();

}  // namespace imageio::detail
