// The library's max-flow against the reference kept beside this test: on every graph both must
// find the same flow and put every node in the same segment, also when trees are reused after
// terminal capacities changed, and when a stopped run is followed by a full one.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "graph.h"
#include "reference/ReferenceGraph.h"

namespace {

using NewGraph = Graph<int, int, int>;
using RefGraph = ReferenceGraph<int, int, int>;

struct Edge {
  int i, j, cap, rev;
};
struct Terminal {
  int i, source, sink;
};
struct GraphSpec {
  std::string kind;
  int nodes = 0;
  std::vector<Edge> edges;
  std::vector<Terminal> terminals;
};

// A sure link: no cut can afford it, and sums of them stay far from overflowing an int.
constexpr int kSure = 1 << 24;

// Terminal weights as a cut gives them: a marked rectangle of weak source links, sure background
// outside it, and scribbles of sure foreground and background; a few extra random links.
void cutTerminals(std::mt19937& rng, GraphSpec& g, int width, int height) {
  std::uniform_int_distribution<int> x(0, width - 1), y(0, height - 1);
  const int x0 = x(rng) / 2, y0 = y(rng) / 2;
  const int x1 = std::min(width - 1, x0 + 1 + x(rng)), y1 = std::min(height - 1, y0 + 1 + y(rng));
  const int scribbleRow = (y0 + y1) / 2, scribbleLength = std::max(1, (x1 - x0) / 3);
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      const int p = r * width + c;
      const bool inside = c >= x0 && c < x1 && r >= y0 && r < y1;
      if (!inside)
        g.terminals.push_back({p, 0, kSure});
      else if (r == scribbleRow && c < x0 + scribbleLength)
        g.terminals.push_back({p, kSure, 0});
      else if (r == y0 && c > x1 - scribbleLength)
        g.terminals.push_back({p, 0, kSure});
      else
        g.terminals.push_back({p, 1, 0});
    }
  std::uniform_int_distribution<int> node(0, width * height - 1), cap(0, 40);
  for (int k = 0; k < width * height / 20; ++k) g.terminals.push_back({node(rng), cap(rng), cap(rng)});
}

// A 4-connected grid with pair capacities like a cut's (0 to 20, some one-way) and random or
// cut-like terminal links.
GraphSpec gridGraph(std::mt19937& rng) {
  GraphSpec g;
  g.kind = "grid";
  std::uniform_int_distribution<int> side(3, 60), cap(0, 20), coin(0, 9);
  const int width = side(rng), height = side(rng);
  g.nodes = width * height;
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      const int p = r * width + c;
      if (c + 1 < width) g.edges.push_back({p, p + 1, cap(rng), coin(rng) == 0 ? 0 : cap(rng)});
      if (r + 1 < height) g.edges.push_back({p, p + width, cap(rng), coin(rng) == 0 ? 0 : cap(rng)});
    }
  if (coin(rng) < 5) {
    cutTerminals(rng, g, width, height);
  } else {
    std::uniform_int_distribution<int> terminal(-30, 30);
    for (int p = 0; p < g.nodes; ++p) {
      const int t = terminal(rng);
      if (t != 0) g.terminals.push_back({p, std::max(t, 0), std::max(-t, 0)});
    }
  }
  return g;
}

// A grid whose pixels are each joined to one of a few auxiliary nodes, as a cut joins them to
// their colour bins: up to 2,000 pixels an auxiliary node, in blobs of neighbouring pixels.
GraphSpec auxiliaryGraph(std::mt19937& rng) {
  GraphSpec g;
  g.kind = "auxiliary";
  std::uniform_int_distribution<int> side(20, 140), cap(0, 20), coin(0, 9);
  const int width = side(rng), height = side(rng), pixels = width * height;
  const int auxCount = std::uniform_int_distribution<int>((pixels + 1999) / 2000, std::max(1, pixels / 40))(rng);
  const int block = std::uniform_int_distribution<int>(1, 8)(rng);
  const int binCap = std::uniform_int_distribution<int>(0, 3)(rng);
  g.nodes = pixels + auxCount;
  std::vector<int> degree(static_cast<std::size_t>(auxCount), 0);
  std::uniform_int_distribution<int> pickAux(0, auxCount - 1);
  std::vector<int> blockAux;
  const int blocksPerRow = (width + block - 1) / block;
  for (int b = 0; b < blocksPerRow * ((height + block - 1) / block); ++b) blockAux.push_back(pickAux(rng));
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      const int p = r * width + c;
      if (c + 1 < width) g.edges.push_back({p, p + 1, cap(rng), cap(rng)});
      if (r + 1 < height) g.edges.push_back({p, p + width, cap(rng), cap(rng)});
      // Mostly the blob's node, sometimes another; never past 2,000 links.
      int aux = coin(rng) < 8 ? blockAux[std::size_t((r / block) * blocksPerRow + c / block)] : pickAux(rng);
      while (degree[std::size_t(aux)] == 2000) aux = (aux + 1) % auxCount;
      ++degree[std::size_t(aux)];
      g.edges.push_back({p, pixels + aux, binCap, binCap});
    }
  cutTerminals(rng, g, width, height);
  return g;
}

template <typename G>
void build(G& graph, const GraphSpec& g) {
  graph.add_node(g.nodes);
  for (const Edge& e : g.edges) graph.add_edge(e.i, e.j, e.cap, e.rev);
  for (const Terminal& t : g.terminals) graph.add_tweights(t.i, t.source, t.sink);
}

// Flow, and every node's segment under both defaults (a free node answers the default).
void expectSameCut(NewGraph& fresh, RefGraph& reference, int freshFlow, int referenceFlow, int nodes,
                   const std::string& what) {
  ASSERT_EQ(freshFlow, referenceFlow) << what;
  for (int i = 0; i < nodes; ++i) {
    ASSERT_EQ(int(fresh.what_segment(i, NewGraph::SOURCE)), int(reference.what_segment(i, RefGraph::SOURCE)))
        << what << " node " << i;
    ASSERT_EQ(int(fresh.what_segment(i, NewGraph::SINK)), int(reference.what_segment(i, RefGraph::SINK)))
        << what << " node " << i;
  }
  ASSERT_TRUE(fresh.test_consistency()) << what;
}

// New terminal weights on about one node in twenty, marked for the reused trees.
std::vector<Terminal> changedTerminals(std::mt19937& rng, int nodes) {
  std::uniform_int_distribution<int> node(0, nodes - 1), cap(0, 50);
  std::vector<Terminal> changes;
  for (int k = 0; k < std::max(1, nodes / 20); ++k) changes.push_back({node(rng), cap(rng), cap(rng)});
  return changes;
}

template <typename G>
void apply(G& graph, const std::vector<Terminal>& changes) {
  for (const Terminal& t : changes) {
    graph.add_tweights(t.i, t.source, t.sink);
    graph.mark_node(t.i);
  }
}

struct StopFlagGuard {
  ~StopFlagGuard() { g_bStopFlagMaxflow.store(0); }
};

}  // namespace

TEST(Maxflow, SameCutOnGridsAndAuxiliaryNodesWithReuseAndStop) {
  StopFlagGuard guard;
  std::mt19937 rng(2024);
  for (int n = 0; n < 200; ++n) {
    const GraphSpec spec = n % 2 == 0 ? gridGraph(rng) : auxiliaryGraph(rng);
    const std::string what = spec.kind + " graph " + std::to_string(n);
    const int edges = int(spec.edges.size());

    NewGraph fresh(spec.nodes, edges);
    RefGraph reference(spec.nodes, edges);
    build(fresh, spec);
    build(reference, spec);
    const int freshFlow = fresh.maxflow();
    expectSameCut(fresh, reference, freshFlow, reference.maxflow(), spec.nodes, what);

    const std::vector<Terminal> changes = changedTerminals(rng, spec.nodes);
    apply(fresh, changes);
    apply(reference, changes);
    const int reusedFlow = fresh.maxflow(true);
    const int referenceReusedFlow = reference.maxflow(true);
    expectSameCut(fresh, reference, reusedFlow, referenceReusedFlow, spec.nodes, what + " reused");

    // Stopped at once, then run again reusing the trees or from scratch: the graph after the
    // changes as the reference cut it.
    GraphSpec changed = spec;
    changed.terminals.insert(changed.terminals.end(), changes.begin(), changes.end());
    NewGraph stopped(spec.nodes, edges);
    build(stopped, changed);
    g_bStopFlagMaxflow.store(1);
    stopped.maxflow();
    g_bStopFlagMaxflow.store(0);
    const int afterStop = n % 4 < 2 ? stopped.maxflow(true) : stopped.maxflow();
    expectSameCut(stopped, reference, afterStop, referenceReusedFlow, spec.nodes, what + " after a stop");
  }
}

// A stop that comes while the flow is being pushed leaves trees and active nodes behind; the
// next run, reusing the trees or not, must still end at the reference's cut.
TEST(Maxflow, SameCutAfterAStopMidRun) {
  StopFlagGuard guard;
  std::mt19937 rng(7);
  GraphSpec spec;
  while (spec.nodes < 15000) spec = auxiliaryGraph(rng);
  RefGraph reference(spec.nodes, int(spec.edges.size()));
  build(reference, spec);
  const int referenceFlow = reference.maxflow();

  for (int delayMs : {1, 3, 10}) {
    for (bool reuse : {true, false}) {
      NewGraph g(spec.nodes, int(spec.edges.size()));
      build(g, spec);
      std::atomic<bool> started{false};
      std::thread stopper([&] {
        while (!started.load()) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        g_bStopFlagMaxflow.store(1);
      });
      started.store(true);
      g.maxflow();
      stopper.join();
      g_bStopFlagMaxflow.store(0);
      const int flow = reuse ? g.maxflow(true) : g.maxflow();
      expectSameCut(g, reference, flow, referenceFlow, spec.nodes,
                    "stop after " + std::to_string(delayMs) + " ms, reuse " + std::to_string(reuse));
    }
  }
}
