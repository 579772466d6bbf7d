/*
 * Checks the templated max-flow Graph against an Edmonds–Karp reference and against its own cut.
 * It also covers array growth, terminal weights, refused arguments, the error handler, the orphan
 * pool, tree reuse with marked nodes, and the shared stop flag g_bStopFlagMaxflow. A GraphSpec
 * records a graph as a list of calls. build replays those calls into the graph under test,
 * referenceMaxflow solves the same list on a matrix, and cutCapacity checks that the segments
 * reported after maxflow cut exactly the flow. StopFlagGuard lowers the global flag when a test
 * ends, so later tests run unstopped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "graph.h"

namespace {

// A graph as a list of calls, replayed into the graph under test and into the reference.
struct Edge {
  int i, j;
  // cap runs from i to j and rev from j to i; a rev of 0 gives a one-way edge.
  double cap, rev;
};
struct Terminal {
  int i;
  // Added to node i's terminal links; a node may appear several times, and its weights then
  // accumulate.
  double source, sink;
};
struct GraphSpec {
  int nodes = 0;
  std::vector<Edge> edges;
  std::vector<Terminal> terminals;
};

// Draws up to 4·nodes edges but skips self-loops, so fewer may remain. About a third of the edges
// are one-way. There are 1 to 2·nodes terminal calls, with repeats allowed. Without fractional,
// capacities are floored to whole numbers in 0..99.
GraphSpec randomGraph(std::mt19937& rng, int minNodes, int maxNodes, bool fractional) {
  GraphSpec g;
  g.nodes = std::uniform_int_distribution<int>(minNodes, maxNodes)(rng);
  auto capacity = [&] {
    double c = std::uniform_real_distribution<double>(0.0, 100.0)(rng);
    return fractional ? c : std::floor(c);
  };
  // Needs at least one node; every caller asks for two or more.
  std::uniform_int_distribution<int> node(0, g.nodes - 1);
  const int edgeCount = std::uniform_int_distribution<int>(0, 4 * g.nodes)(rng);
  for (int e = 0; e < edgeCount; ++e) {
    int i = node(rng), j = node(rng);
    if (i == j) continue;
    g.edges.push_back({i, j, capacity(), rng() % 3 == 0 ? 0.0 : capacity()});
  }
  const int terminalCount = std::uniform_int_distribution<int>(1, 2 * g.nodes)(rng);
  for (int t = 0; t < terminalCount; ++t) g.terminals.push_back({node(rng), capacity(), capacity()});
  return g;
}

// Edmonds–Karp over a capacity matrix, searching along the pairs that have an edge; node n is the
// source, n + 1 the sink.
double referenceMaxflow(const GraphSpec& g) {
  // Two extra nodes stand for the terminals; with 3 nodes, s = 3, t = 4 and the matrix is 5×5.
  const int n = g.nodes + 2, s = g.nodes, t = g.nodes + 1;
  std::vector<double> cap(std::size_t(n * n), 0.0);
  std::vector<std::vector<int>> neighbours(static_cast<std::size_t>(n));
  auto at = [&](int a, int b) -> double& { return cap[std::size_t(a * n + b)]; };
  auto link = [&](int a, int b, double forward, double backward) {
    // A pair enters both adjacency lists when it first gets capacity. Parallel and opposite edges
    // then only add to the same matrix cells.
    if (at(a, b) == 0.0 && at(b, a) == 0.0) {
      neighbours[std::size_t(a)].push_back(b);
      neighbours[std::size_t(b)].push_back(a);
    }
    at(a, b) += forward;
    at(b, a) += backward;
  };
  for (const Edge& e : g.edges) link(e.i, e.j, e.cap, e.rev);
  for (const Terminal& term : g.terminals) {
    // Terminal links are one-way: the source feeds i, and i drains to the sink.
    link(s, term.i, term.source, 0.0);
    link(term.i, t, term.sink, 0.0);
  }
  double flow = 0.0;
  std::vector<int> parent(static_cast<std::size_t>(n));
  for (;;) {
    std::fill(parent.begin(), parent.end(), -1);
    parent[std::size_t(s)] = s;
    std::deque<int> queue{s};
    // The breadth-first search stops once the sink is labelled, so each augmenting path is a
    // shortest one.
    while (!queue.empty() && parent[std::size_t(t)] < 0) {
      const int u = queue.front();
      queue.pop_front();
      for (int v : neighbours[std::size_t(u)])
        if (parent[std::size_t(v)] < 0 && at(u, v) > 1e-12) {
          parent[std::size_t(v)] = u;
          queue.push_back(v);
        }
    }
    if (parent[std::size_t(t)] < 0) return flow;
    double bottleneck = 1e300;
    // The first walk back from the sink finds the path's smallest residual; the second walk moves
    // that amount onto the reverse direction.
    for (int v = t; v != s; v = parent[std::size_t(v)]) bottleneck = std::min(bottleneck, at(parent[std::size_t(v)], v));
    for (int v = t; v != s; v = parent[std::size_t(v)]) {
      at(parent[std::size_t(v)], v) -= bottleneck;
      at(v, parent[std::size_t(v)]) += bottleneck;
    }
    flow += bottleneck;
  }
}

template <typename G>
void build(G& graph, const GraphSpec& g) {
  graph.add_node(g.nodes);
  // decltype of the getters' return types gives the graph's capacity types C and T. The casts
  // therefore round each value as the graph itself would, for example to short.
  for (const Edge& e : g.edges) graph.add_edge(e.i, e.j, decltype(graph.get_rcap(nullptr))(e.cap), decltype(graph.get_rcap(nullptr))(e.rev));
  for (const Terminal& t : g.terminals) graph.add_tweights(t.i, decltype(graph.get_trcap(0))(t.source), decltype(graph.get_trcap(0))(t.sink));
}

// The capacity of the cut that what_segment gives, counted on the original capacities.
template <typename G>
double cutCapacity(G& graph, const GraphSpec& g) {
  using C = decltype(graph.get_rcap(nullptr));
  using T = decltype(graph.get_trcap(0));
  // Every node not reported as SINK counts on the source side.
  auto sink = [&](int i) { return graph.what_segment(i) == G::SINK; };
  double cut = 0.0;
  for (const Edge& e : g.edges) {
    // An edge is cut forward when i lies on the source side and j on the sink side, and by its
    // reverse capacity in the opposite case. The casts through C and T make the sum use the
    // capacities the graph actually received.
    if (!sink(e.i) && sink(e.j)) cut += double(C(e.cap));
    if (sink(e.i) && !sink(e.j)) cut += double(C(e.rev));
  }
  // A sink-side node cuts its source link, and a source-side node cuts its sink link.
  for (const Terminal& t : g.terminals) cut += sink(t.i) ? double(T(t.source)) : double(T(t.sink));
  return cut;
}

template <typename C, typename T, typename F>
void checkRandomGraphs(bool fractional) {
  // One generator runs through all 1000 graphs; seed only labels a failure.
  std::mt19937 rng(12345);
  for (int seed = 0; seed < 1000; ++seed) {
    const GraphSpec spec = randomGraph(rng, 2, 60, fractional);
    Graph<C, T, F> graph(spec.nodes, int(spec.edges.size()));
    build(graph, spec);
    const double flow = double(graph.maxflow());
    const double expected = referenceMaxflow(spec);
    // Integer capacities must match exactly. Fractional ones get a relative tolerance: an expected
    // flow of 500 allows 0.05.
    const double tolerance = fractional ? 1e-4 * std::max(1.0, expected) : 0.0;
    ASSERT_NEAR(flow, expected, tolerance) << "graph " << seed;
    // By max-flow/min-cut, the segments must cut exactly the computed flow.
    ASSERT_NEAR(cutCapacity(graph, spec), flow, tolerance) << "graph " << seed;
  }
}

struct StopFlagGuard {
  // Runs on scope exit, including after a failed ASSERT, so the raised flag never leaks into
  // another test.
  ~StopFlagGuard() { g_bStopFlagMaxflow.store(0); }
};

}  // namespace

TEST(Maxflow, ReferenceRandomGraphsAllInstantiations) {
  checkRandomGraphs<int, int, int>(false);
  checkRandomGraphs<short, int, int>(false);
  checkRandomGraphs<float, float, float>(true);
  checkRandomGraphs<double, double, double>(true);
}

// Growth moves both arrays: every pointer into them must follow. Nodes are added one by one with
// the edges that close on them in between, so both arrays grow many times with arcs in place.
TEST(Maxflow, ReferenceGrownArraysMatchFullReserve) {
  // Each edge is filed under its larger endpoint, so it is added only once both of its nodes
  // exist.
  std::mt19937 rng(7);
  const int nodeCount = 20000;
  std::uniform_int_distribution<int> node(0, nodeCount - 1), cap(0, 100);
  std::vector<std::vector<Edge>> closingAt(static_cast<std::size_t>(nodeCount));
  for (int e = 0; e < 100000;) {
    int i = node(rng), j = node(rng);
    if (i == j) continue;
    closingAt[std::size_t(std::max(i, j))].push_back({i, j, double(cap(rng)), double(cap(rng))});
    ++e;
  }
  GraphSpec spec;
  spec.nodes = nodeCount;
  for (const auto& edges : closingAt) spec.edges.insert(spec.edges.end(), edges.begin(), edges.end());
  for (int i = 0; i < nodeCount; i += 3) spec.terminals.push_back({i, double(cap(rng)), double(cap(rng))});

  // Built with no reserve, so every node and arc added forces growth.
  Graph<int, int, int> grown(0, 0);
  for (int n = 0; n < nodeCount; ++n) {
    ASSERT_EQ(grown.add_node(), n);
    for (const Edge& e : closingAt[std::size_t(n)]) grown.add_edge(e.i, e.j, int(e.cap), int(e.rev));
  }
  for (const Terminal& t : spec.terminals) grown.add_tweights(t.i, int(t.source), int(t.sink));
  Graph<int, int, int> full(nodeCount, int(spec.edges.size()));
  build(full, spec);

  // 100000 edges with two arcs each.
  ASSERT_EQ(grown.get_arc_num(), 200000);
  const int flow = grown.maxflow();
  EXPECT_EQ(flow, full.maxflow());
  // The grown graph and the reserved graph must agree node by node, not only in flow value.
  for (int i = 0; i < nodeCount; ++i) ASSERT_EQ(grown.what_segment(i), full.what_segment(i)) << i;
  EXPECT_EQ(cutCapacity(grown, spec), double(flow));
}

TEST(Maxflow, TerminalWeightsAndEmptyGraphs) {
  using G = Graph<int, int, int>;
  {
    // Two calls on one node give 7 source and 7 sink. The shared 7 is taken as flow at once, which
    // leaves tr_cap at 0.
    G g(1, 0);
    g.add_node();
    g.add_tweights(0, 5, 3);
    g.add_tweights(0, 2, 4);
    EXPECT_EQ(g.get_trcap(0), 0);
    EXPECT_EQ(g.maxflow(), 7);
    // Free after the flow: the caller's default decides.
    EXPECT_EQ(g.what_segment(0, G::SINK), G::SINK);
    // With no terminal capacity left, what_segment returns whichever default it is given.
    EXPECT_EQ(g.what_segment(0, G::SOURCE), G::SOURCE);
    // Unchanged graph: nothing more to push.
    EXPECT_EQ(g.maxflow(), 7);
  }
  {
    // An empty graph still counts the call.
    G g(0, 0);
    EXPECT_EQ(g.maxflow(), 0);
    EXPECT_EQ(g.get_maxflow_calls(), 1);
  }
}

// Each bad add_edge must print "add_edge" and the failing condition, and must add no arc.
// add_node(0) must print "num > 0" and return -1.
TEST(Maxflow, RefusedArgumentsLeaveTheGraphUnchanged) {
  Graph<int, int, int> g(2, 1);
  // add_node returns the id of the first node it adds.
  ASSERT_EQ(g.add_node(2), 0);
  const struct {
    int i, j, cap, rev;
    const char* message;
  } cases[] = {
      {0, 0, 1, 1, "_i != _j"},
      {-1, 1, 1, 1, "_i >= 0 && _i < node_num"},
      {0, 2, 1, 1, "_j >= 0 && _j < node_num"},
      {0, 1, -1, 1, "cap >= 0"},
      {0, 1, 1, -1, "rev_cap >= 0"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    g.add_edge(c.i, c.j, c.cap, c.rev);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("add_edge"), std::string::npos) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(g.add_node(0), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("num > 0"), std::string::npos);
  EXPECT_EQ(g.get_arc_num(), 0);
  EXPECT_EQ(g.get_node_num(), 2);
}

// Passed to the constructor as the error handler; the death tests match its output and expect exit
// code 1.
void reportToStderr(const char* message) { std::fprintf(stderr, "handler: %s\n", message); }

void reuseInFirstCall() {
  Graph<int, int, int> g(1, 1, reportToStderr);
  g.add_node();
  g.maxflow(true);
}

void changedListWithoutReuse() {
  Graph<int, int, int> g(1, 1, reportToStderr);
  Block<int> changed(16);
  g.add_node();
  g.maxflow(false, &changed);
}

TEST(Maxflow, MisusedOptionsEndTheProcess) {
  // The threadsafe style runs each death test in a fresh run of the test binary instead of forking
  // the current process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(reuseInFirstCall(), testing::ExitedWithCode(1),
              "handler: reuse_trees cannot be used in the first call to maxflow\\(\\)!");
  EXPECT_EXIT(changedListWithoutReuse(), testing::ExitedWithCode(1),
              "handler: changed_list cannot be used without reuse_trees!");
}

// The first call leaves no pool. Reused calls 2 through 64 keep one, and the 65th call frees it.
TEST(Maxflow, OrphanPoolLivesAcrossReusedCallsUntilEvery64th) {
  Graph<int, int, int> g(2, 1);
  g.add_node(2);
  g.add_edge(0, 1, 3, 3);
  g.add_tweights(0, 5, 0);
  g.add_tweights(1, 0, 5);
  g.maxflow();
  EXPECT_FALSE(g.has_orphan_pool());
  for (int call = 2; call <= 64; ++call) {
    g.maxflow(true);
    ASSERT_TRUE(g.has_orphan_pool()) << call;
  }
  EXPECT_EQ(g.get_maxflow_calls(), 64);
  g.maxflow(true);
  EXPECT_FALSE(g.has_orphan_pool());
}

// After changes to a tenth of the terminal weights, the repaired trees give a minimum cut of the
// changed graph, and every node whose side changed is reported.
TEST(Maxflow, ReuseAndStopTreeReuseMatchesAFreshCut) {
  using G = Graph<int, int, int>;
  for (unsigned seed = 0; seed < 100; ++seed) {
    std::mt19937 rng(seed);
    GraphSpec spec = randomGraph(rng, 20, 200, false);
    G g(spec.nodes, int(spec.edges.size()));
    build(g, spec);
    g.maxflow();
    std::vector<int> before(std::size_t(spec.nodes));
    for (int i = 0; i < spec.nodes; ++i) before[std::size_t(i)] = g.what_segment(i);

    std::uniform_int_distribution<int> node(0, spec.nodes - 1), cap(0, 100);
    // A tenth of the nodes get extra terminal weights, at least one; 57 nodes give 5.
    for (int k = 0; k < std::max(1, spec.nodes / 10); ++k) {
      Terminal t{node(rng), double(cap(rng)), double(cap(rng))};
      spec.terminals.push_back(t);
      g.add_tweights(t.i, int(t.source), int(t.sink));
      // mark_node tells the reused trees which nodes changed.
      g.mark_node(t.i);
    }
    Block<int> changed(64);
    const int flow = g.maxflow(true, &changed);
    ASSERT_TRUE(g.test_consistency()) << seed;

    // Solves from scratch on the spec, which now holds every terminal call, so the reused flow
    // must equal this total.
    G fresh(spec.nodes, int(spec.edges.size()));
    build(fresh, spec);
    const int expected = fresh.maxflow();
    ASSERT_EQ(flow, expected) << seed;
    ASSERT_EQ(cutCapacity(g, spec), double(expected)) << seed;

    std::set<int> reported;
    for (int* id = changed.ScanFirst(); id; id = changed.ScanNext()) reported.insert(*id);
    for (int i = 0; i < spec.nodes; ++i)
      if (g.what_segment(i) != before[std::size_t(i)]) {
        // Only checks that every changed node was reported; extra reports pass.
        ASSERT_TRUE(reported.count(i)) << seed << " node " << i;
      }
  }
}

TEST(Maxflow, ReuseAndStopRaisedBeforeTheCall) {
  StopFlagGuard guard;
  using G = Graph<float, float, float>;
  std::mt19937 rng(3);
  GraphSpec spec = randomGraph(rng, 50, 50, true);
  // One call a node, so that each call's minimum is what it adds to the flow.
  spec.terminals.clear();
  std::uniform_real_distribution<double> cap(0.0, 100.0);
  // Every fifth node gets no sink weight, so it adds nothing to the flow.
  for (int i = 0; i < spec.nodes; ++i) spec.terminals.push_back({i, cap(rng), i % 5 == 0 ? 0.0 : cap(rng)});
  G g(spec.nodes, int(spec.edges.size()));
  build(g, spec);
  double expected = 0.0;
  // Each node contributes min(source, sink) in float: source 30 and sink 12 add 12.
  for (const Terminal& t : spec.terminals) expected += std::min(float(t.source), float(t.sink));
  std::vector<float> trcap(std::size_t(spec.nodes));
  // Read before the call: a positive value is source excess, and a negative one is sink excess.
  for (int i = 0; i < spec.nodes; ++i) trcap[std::size_t(i)] = g.get_trcap(i);

  // Raised before the call: the flow must be only the terminal minima, with nothing pushed along
  // edges.
  g_bStopFlagMaxflow.store(1);
  EXPECT_NEAR(g.maxflow(), expected, 1e-3);
  EXPECT_EQ(g.get_maxflow_calls(), 1);
  for (int i = 0; i < spec.nodes; ++i) {
    const float t = trcap[std::size_t(i)];
    // Roots by the sign of tr_cap; nodes without terminal capacity stay free.
    const G::termtype ifFree = t > 0 ? G::SOURCE : G::SINK;
    // A node with tr_cap 0 gives SINK under default SINK and SOURCE under default SOURCE. Only a
    // signed tr_cap fixes the answer.
    const G::termtype ifFreeOther = t < 0 ? G::SINK : G::SOURCE;
    EXPECT_EQ(g.what_segment(i, G::SINK), ifFree) << i;
    EXPECT_EQ(g.what_segment(i, G::SOURCE), ifFreeOther) << i;
  }
  EXPECT_TRUE(g.test_consistency());
}

TEST(Maxflow, ReuseAndStopFromAnotherThreadDuringALargeCut) {
  StopFlagGuard guard;
  using G = Graph<int, int, int>;
  const int side = 1024;
  // A 1024×1024 grid with right and down neighbours, so 2·side² edges are reserved.
  G g(side * side, 2 * side * side);
  g.add_node(side * side);
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> cap(1, 50), terminal(-60, 60);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const int p = y * side + x;
      if (x + 1 < side) g.add_edge(p, p + 1, cap(rng), cap(rng));
      if (y + 1 < side) g.add_edge(p, p + side, cap(rng), cap(rng));
      const int t = terminal(rng);
      // A draw in -60..60 becomes either a source weight or a sink weight, never both.
      g.add_tweights(p, t > 0 ? t : 0, t < 0 ? -t : 0);
    }

  std::atomic<bool> started{false};
  // Waits until the main thread is about to solve, then raises the flag 20 ms later.
  std::thread stopper([&] {
    while (!started.load()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    g_bStopFlagMaxflow.store(1);
  });
  started.store(true);
  const int stoppedFlow = g.maxflow();
  stopper.join();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(g.test_consistency());
  // test_consistency must pass without printing anything.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(g.get_maxflow_calls(), 1);

  // The stop came before the end: a second run from the residual graph still finds flow.
  g_bStopFlagMaxflow.store(0);
  EXPECT_GT(g.maxflow(), stoppedFlow);
}
