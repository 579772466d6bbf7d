#pragma once
// The max-flow graph as it was before adoption changed, kept unchanged but for its name as the
// reference the library's graph must match: the same flow and the same segment for every node.
// It reads the library's stop flag. Known fault, kept: a run stopped by the flag loses the
// active nodes of list 0, so a following maxflow(true) can end short of the maximum flow.
//
// captype: edge capacities; tcaptype: terminal capacities; flowtype: the flow total.

#include <atomic>
#include <cstdint>
#include <cstring>

#include "Block.h"
#include "DBlock.h"

// One stop flag for every graph of the process: 0 run, 1 stop. Each maxflow reads it before every
// pass of its main loop and, once raised, returns the flow pushed so far.
extern std::atomic<int> g_bStopFlagMaxflow;

// Prints one line naming the operation and the argument check that failed.
void reference_graph_check_failed(const char* operation, const char* condition);

template <typename captype, typename tcaptype, typename flowtype>
class ReferenceGraph {
 public:
  enum termtype { SOURCE = 0, SINK = 1 };
  typedef int node_id;

  // Nodes and arcs refer to each other by 32-bit index, so that the records stay small and the
  // arrays can move as a whole. Index 0 means none: a node's index is its id + 1, and real arcs
  // start at index kFirstArc. An arc and its sister share a pair of indices differing in bit 0.
  typedef std::uint32_t ref;
  // What the tree searches read for every neighbour they look at, kept apart from the rest so
  // that more of it stays in cache.
  struct node {
    ref parent;       // 0: free; kTerminal, kOrphan, or the arc to the parent
    int TS;           // time stamp of DIST
    int DIST;         // distance to the terminal along the tree
    unsigned char is_sink;
  };
  struct node_cold {
    ref first_out;    // first arc leaving the node; the rest through next_out
    ref next_queued;  // next active node; itself when last; 0 when not queued
    tcaptype tr_cap;  // > 0 from the source, < 0 to the sink
    unsigned char is_marked;
    unsigned char is_in_changed_list;
  };
  struct arc {
    ref head;
    ref next_out;
    captype r_cap;
  };
  typedef arc* arc_id;

  // Reserves max(node_reserve, 16) nodes and 2 * max(edge_reserve, 16) arcs. error_handler hears
  // of memory exhaustion and misuse of maxflow before the process ends with status 1.
  ReferenceGraph(int node_reserve, int edge_reserve, void (*error_handler)(const char*) = nullptr);
  ~ReferenceGraph();
  ReferenceGraph(const ReferenceGraph&) = delete;
  ReferenceGraph& operator=(const ReferenceGraph&) = delete;

  // Appends num nodes without arcs or terminal capacity; the id of the first, -1 when num <= 0.
  node_id add_node(int num = 1);
  void add_edge(node_id _i, node_id _j, captype cap, captype rev_cap);
  void add_tweights(node_id i, tcaptype cap_source, tcaptype cap_sink) {
    if (!(i >= 0 && i < node_num)) {
      reference_graph_check_failed("add_tweights", "i >= 0 && i < node_num");
      return;
    }
    tcaptype delta = colds[i].tr_cap;
    if (delta > 0)
      cap_source += delta;
    else
      cap_sink -= delta;
    flow += (cap_source < cap_sink) ? cap_source : cap_sink;
    colds[i].tr_cap = cap_source - cap_sink;
  }

  // Runs to the maximum flow (or to a raised stop flag) and returns the total. With reuse_trees
  // the search trees of the previous call are repaired around the marked nodes; changed_list then
  // receives the ids of nodes whose segment may have changed.
  flowtype maxflow(bool reuse_trees = false, Block<node_id>* changed_list = nullptr);

  // SOURCE or SINK by the tree that reached the node; default_segment for a free node.
  termtype what_segment(node_id i, termtype default_segment = SOURCE) const {
    if (nodes[i].parent) return nodes[i].is_sink ? SINK : SOURCE;
    return default_segment;
  }

  // Forgets nodes, arcs and flow; the arrays stay allocated.
  void reset();

  arc_id get_first_arc() { return arcs; }
  arc_id get_next_arc(arc_id a) { return a + 1; }
  int get_node_num() const { return node_num; }
  int get_arc_num() const { return int(arc_last - arcs); }
  void get_arc_ends(arc_id a, node_id& i, node_id& j);
  tcaptype get_trcap(node_id i);
  void set_trcap(node_id i, tcaptype value);
  captype get_rcap(arc_id a);
  void set_rcap(arc_id a, captype value);

  // Queues a node whose terminal capacities changed, for the next maxflow with reuse_trees.
  void mark_node(node_id i) {
    set_active(ref(i) + 1);
    colds[i].is_marked = 1;
  }
  void remove_from_changed_list(node_id i);

  int get_maxflow_calls() const { return maxflow_calls; }
  bool has_orphan_pool() const { return orphan_pool != nullptr; }

  // Checks the search-tree invariants; prints the first that fails and returns false.
  bool test_consistency(node* current_node = nullptr);

 private:
  static constexpr ref kTerminal = 1;
  static constexpr ref kOrphan = 2;
  static constexpr ref kFirstArc = 4;

  struct nodeptr {
    ref target;
    nodeptr* next;
  };

  static bool is_real_arc(ref a) { return a >= kFirstArc; }
  static ref sister(ref a) { return a ^ 1; }

  // node_mem[0], cold_mem[0] and arc_mem[0 .. kFirstArc - 1] are never used, so that index 0 can
  // mean none.
  node *node_mem, *nodes, *node_last, *node_limit;
  node_cold *cold_mem, *colds;
  arc *arc_mem, *arcs, *arc_last, *arc_limit;
  int node_num = 0;
  DBlock<nodeptr>* orphan_pool = nullptr;
  void (*error_handler)(const char*);
  flowtype flow = 0;
  int maxflow_calls = 0;
  Block<node_id>* changed_list = nullptr;
  ref queue_first[2] = {0, 0};
  ref queue_last[2] = {0, 0};
  nodeptr* orphan_first = nullptr;
  nodeptr* orphan_last = nullptr;
  int ts_counter = 0;

  [[noreturn]] void fail(const char* message);
  void grow_nodes(int num);
  void grow_arcs();

  void set_active(ref i) {
    node_cold& n = cold_mem[i];
    if (!n.next_queued) {
      if (queue_last[1])
        cold_mem[queue_last[1]].next_queued = i;
      else
        queue_first[1] = i;
      queue_last[1] = i;
      n.next_queued = i;
    }
  }
  ref next_active();
  void set_orphan_front(ref i);
  void set_orphan_rear(ref i);
  void add_to_changed_list(ref i) {
    if (changed_list && !cold_mem[i].is_in_changed_list) {
      node_id* id = changed_list->New();
      *id = node_id(i - 1);
      cold_mem[i].is_in_changed_list = 1;
    }
  }
  void maxflow_init();
  void maxflow_reuse_trees_init();
  void augment(ref middle_arc);
  void process_source_orphan(ref i);
  void process_sink_orphan(ref i);
  void adopt_orphans();
};
