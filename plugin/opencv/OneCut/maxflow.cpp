// The augmenting-path algorithm of the graph: search-tree growth, augmentation and adoption,
// after Boykov and Kolmogorov (PAMI 2004), with the tree reuse of Kohli and Torr (ICCV 2005).

#include <climits>
#include <cstdio>

#include "graph.h"

std::atomic<int> g_bStopFlagMaxflow{0};

namespace {
constexpr int kInfiniteDistance = INT_MAX;
constexpr int kOrphanBlockSize = 128;
}  // namespace

template <typename captype, typename tcaptype, typename flowtype>
typename Graph<captype, tcaptype, flowtype>::node* Graph<captype, tcaptype, flowtype>::next_active() {
  node* i;
  for (;;) {
    if (!(i = queue_first[0])) {
      queue_first[0] = i = queue_first[1];
      queue_last[0] = queue_last[1];
      queue_first[1] = nullptr;
      queue_last[1] = nullptr;
      if (!i) return nullptr;
    }
    if (i->next_queued == i)
      queue_first[0] = queue_last[0] = nullptr;
    else
      queue_first[0] = i->next_queued;
    i->next_queued = nullptr;
    // A queued node is active only while it is in a tree.
    if (i->parent) return i;
  }
}

// Augmentation puts orphans at the front; adoption appends at the rear. The main loop detaches
// the first cell before processing, so orphan_last is only kept for the rear.
template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::set_orphan_front(node* i) {
  i->parent = orphan();
  nodeptr* np = orphan_pool->New();
  np->target = i;
  np->next = orphan_first;
  orphan_first = np;
}

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::set_orphan_rear(node* i) {
  i->parent = orphan();
  nodeptr* np = orphan_pool->New();
  np->target = i;
  if (orphan_last)
    orphan_last->next = np;
  else
    orphan_first = np;
  orphan_last = np;
  np->next = nullptr;
}

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::maxflow_init() {
  queue_first[0] = queue_last[0] = nullptr;
  queue_first[1] = queue_last[1] = nullptr;
  orphan_first = orphan_last = nullptr;
  ts_counter = 0;
  for (node* i = nodes; i < node_last; ++i) {
    i->next_queued = nullptr;
    i->is_marked = 0;
    i->is_in_changed_list = 0;
    i->TS = ts_counter;
    if (i->tr_cap > 0) {
      i->is_sink = 0;
      i->parent = terminal();
      set_active(i);
      i->DIST = 1;
    } else if (i->tr_cap < 0) {
      i->is_sink = 1;
      i->parent = terminal();
      set_active(i);
      i->DIST = 1;
    } else {
      i->parent = nullptr;
    }
  }
}

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::maxflow_reuse_trees_init() {
  node* queue = queue_first[1];
  queue_first[0] = queue_last[0] = nullptr;
  queue_first[1] = queue_last[1] = nullptr;
  orphan_first = orphan_last = nullptr;
  ++ts_counter;

  node* i;
  while ((i = queue)) {
    queue = i->next_queued;
    if (queue == i) queue = nullptr;
    i->next_queued = nullptr;
    i->is_marked = 0;
    set_active(i);

    if (i->tr_cap == 0) {
      if (i->parent) set_orphan_rear(i);
      continue;
    }
    if (i->tr_cap > 0) {
      if (!i->parent || i->is_sink) {
        i->is_sink = 0;
        for (arc* a = i->first_out; a; a = a->next_out) {
          node* j = a->head;
          if (!j->is_marked) {
            if (j->parent == a->sister) set_orphan_rear(j);
            if (j->parent && j->is_sink && a->r_cap > 0) set_active(j);
          }
        }
        add_to_changed_list(i);
      }
    } else {
      if (!i->parent || !i->is_sink) {
        i->is_sink = 1;
        for (arc* a = i->first_out; a; a = a->next_out) {
          node* j = a->head;
          if (!j->is_marked) {
            if (j->parent == a->sister) set_orphan_rear(j);
            if (j->parent && !j->is_sink && a->sister->r_cap > 0) set_active(j);
          }
        }
        add_to_changed_list(i);
      }
    }
    i->parent = terminal();
    i->TS = ts_counter;
    i->DIST = 1;
  }

  nodeptr* np;
  while ((np = orphan_first)) {
    orphan_first = np->next;
    i = np->target;
    orphan_pool->Delete(np);
    if (!orphan_first) orphan_last = nullptr;
    if (i->is_sink)
      process_sink_orphan(i);
    else
      process_source_orphan(i);
  }
}

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::augment(arc* middle_arc) {
  node* i;
  arc* a;
  tcaptype bottleneck = middle_arc->r_cap;

  for (i = middle_arc->sister->head;; i = a->head) {
    a = i->parent;
    if (a == terminal()) break;
    if (bottleneck > a->sister->r_cap) bottleneck = a->sister->r_cap;
  }
  if (bottleneck > i->tr_cap) bottleneck = i->tr_cap;
  for (i = middle_arc->head;; i = a->head) {
    a = i->parent;
    if (a == terminal()) break;
    if (bottleneck > a->r_cap) bottleneck = a->r_cap;
  }
  if (bottleneck > -i->tr_cap) bottleneck = -i->tr_cap;

  middle_arc->sister->r_cap += bottleneck;
  middle_arc->r_cap -= bottleneck;

  for (i = middle_arc->sister->head;; i = a->head) {
    a = i->parent;
    if (a == terminal()) break;
    a->r_cap += bottleneck;
    a->sister->r_cap -= bottleneck;
    if (a->sister->r_cap == 0) set_orphan_front(i);
  }
  i->tr_cap -= bottleneck;
  if (i->tr_cap == 0) set_orphan_front(i);

  for (i = middle_arc->head;; i = a->head) {
    a = i->parent;
    if (a == terminal()) break;
    a->sister->r_cap += bottleneck;
    a->r_cap -= bottleneck;
    if (a->r_cap == 0) set_orphan_front(i);
  }
  i->tr_cap += bottleneck;
  if (i->tr_cap == 0) set_orphan_front(i);

  flow += bottleneck;
}

// Looks for a new parent in the orphan's own tree: the usable neighbour nearest to the terminal,
// the first of equal distance winning. Distances found on the way are cached by time stamp.
template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::process_source_orphan(node* i) {
  arc* a0_min = nullptr;
  int d_min = kInfiniteDistance;

  for (arc* a0 = i->first_out; a0; a0 = a0->next_out) {
    if (a0->sister->r_cap == 0) continue;
    node* j = a0->head;
    arc* a = j->parent;
    if (j->is_sink || !a) continue;
    int d = 0;
    for (;;) {
      if (j->TS == ts_counter) {
        d += j->DIST;
        break;
      }
      a = j->parent;
      ++d;
      if (a == terminal()) {
        j->TS = ts_counter;
        j->DIST = 1;
        break;
      }
      if (a == orphan()) {
        d = kInfiniteDistance;
        break;
      }
      j = a->head;
    }
    if (d < kInfiniteDistance) {
      if (d < d_min) {
        a0_min = a0;
        d_min = d;
      }
      for (j = a0->head; j->TS != ts_counter; j = j->parent->head) {
        j->TS = ts_counter;
        j->DIST = d--;
      }
    }
  }

  if ((i->parent = a0_min)) {
    i->TS = ts_counter;
    i->DIST = d_min + 1;
    return;
  }
  add_to_changed_list(i);
  for (arc* a0 = i->first_out; a0; a0 = a0->next_out) {
    node* j = a0->head;
    arc* a = j->parent;
    if (j->is_sink || !a) continue;
    if (a0->sister->r_cap != 0) set_active(j);
    if (is_real_arc(a) && a->head == i) set_orphan_rear(j);
  }
}

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::process_sink_orphan(node* i) {
  arc* a0_min = nullptr;
  int d_min = kInfiniteDistance;

  for (arc* a0 = i->first_out; a0; a0 = a0->next_out) {
    if (a0->r_cap == 0) continue;
    node* j = a0->head;
    arc* a = j->parent;
    if (!j->is_sink || !a) continue;
    int d = 0;
    for (;;) {
      if (j->TS == ts_counter) {
        d += j->DIST;
        break;
      }
      a = j->parent;
      ++d;
      if (a == terminal()) {
        j->TS = ts_counter;
        j->DIST = 1;
        break;
      }
      if (a == orphan()) {
        d = kInfiniteDistance;
        break;
      }
      j = a->head;
    }
    if (d < kInfiniteDistance) {
      if (d < d_min) {
        a0_min = a0;
        d_min = d;
      }
      for (j = a0->head; j->TS != ts_counter; j = j->parent->head) {
        j->TS = ts_counter;
        j->DIST = d--;
      }
    }
  }

  if ((i->parent = a0_min)) {
    i->TS = ts_counter;
    i->DIST = d_min + 1;
    return;
  }
  add_to_changed_list(i);
  for (arc* a0 = i->first_out; a0; a0 = a0->next_out) {
    node* j = a0->head;
    arc* a = j->parent;
    if (!j->is_sink || !a) continue;
    if (a0->r_cap != 0) set_active(j);
    if (is_real_arc(a) && a->head == i) set_orphan_rear(j);
  }
}

// Each orphan that augmentation made is handled with all the orphans its handling makes before
// the next one is taken.
template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::adopt_orphans() {
  nodeptr* np;
  while ((np = orphan_first)) {
    nodeptr* rest = np->next;
    np->next = nullptr;
    while ((np = orphan_first)) {
      orphan_first = np->next;
      node* i = np->target;
      orphan_pool->Delete(np);
      if (!orphan_first) orphan_last = nullptr;
      if (i->is_sink)
        process_sink_orphan(i);
      else
        process_source_orphan(i);
    }
    orphan_first = rest;
  }
}

template <typename captype, typename tcaptype, typename flowtype>
flowtype Graph<captype, tcaptype, flowtype>::maxflow(bool reuse_trees, Block<node_id>* _changed_list) {
  if (!orphan_pool) orphan_pool = new DBlock<nodeptr>(kOrphanBlockSize, error_handler);
  changed_list = _changed_list;
  if (reuse_trees && maxflow_calls == 0) fail("reuse_trees cannot be used in the first call to maxflow()!");
  if (changed_list && !reuse_trees) fail("changed_list cannot be used without reuse_trees!");

  if (reuse_trees)
    maxflow_reuse_trees_init();
  else
    maxflow_init();

  node* current_node = nullptr;
  while (g_bStopFlagMaxflow.load(std::memory_order_relaxed) == 0) {
    node* i = current_node;
    if (i) {
      i->next_queued = nullptr;
      if (!i->parent) i = nullptr;
    }
    if (!i && !(i = next_active())) break;

    arc* a;
    if (!i->is_sink) {
      for (a = i->first_out; a; a = a->next_out) {
        if (a->r_cap == 0) continue;
        node* j = a->head;
        if (!j->parent) {
          j->is_sink = 0;
          j->parent = a->sister;
          j->TS = i->TS;
          j->DIST = i->DIST + 1;
          set_active(j);
          add_to_changed_list(j);
        } else if (j->is_sink) {
          break;
        } else if (j->TS <= i->TS && j->DIST > i->DIST) {
          j->parent = a->sister;
          j->TS = i->TS;
          j->DIST = i->DIST + 1;
        }
      }
    } else {
      for (a = i->first_out; a; a = a->next_out) {
        if (a->sister->r_cap == 0) continue;
        node* j = a->head;
        if (!j->parent) {
          j->is_sink = 1;
          j->parent = a->sister;
          j->TS = i->TS;
          j->DIST = i->DIST + 1;
          set_active(j);
          add_to_changed_list(j);
        } else if (!j->is_sink) {
          a = a->sister;
          break;
        } else if (j->TS <= i->TS && j->DIST > i->DIST) {
          j->parent = a->sister;
          j->TS = i->TS;
          j->DIST = i->DIST + 1;
        }
      }
    }

    ++ts_counter;

    if (a) {
      // The node stays current: it may meet the other tree again through its later arcs.
      i->next_queued = i;
      current_node = i;
      augment(a);
      adopt_orphans();
    } else {
      current_node = nullptr;
    }
  }

  // A stop can leave the current node marked queued outside both lists: queue it properly so
  // that the trees stay consistent.
  if (current_node) {
    current_node->next_queued = nullptr;
    if (current_node->parent) set_active(current_node);
  }

  if (!reuse_trees || maxflow_calls % 64 == 0) {
    delete orphan_pool;
    orphan_pool = nullptr;
  }
  ++maxflow_calls;
  return flow;
}

template <typename captype, typename tcaptype, typename flowtype>
bool Graph<captype, tcaptype, flowtype>::test_consistency(node* current_node) {
  auto failed = [](const char* condition) {
    graph_check_failed("test_consistency", condition);
    return false;
  };

  int num1 = 0, num2 = 0;
  for (node* i = nodes; i < node_last; ++i)
    if (i->next_queued || i == current_node) ++num1;
  for (int r = 0; r < 3; ++r) {
    node* i = (r == 2) ? current_node : queue_first[r];
    if (!i) continue;
    for (;; i = i->next_queued) {
      ++num2;
      if (i->next_queued == i) {
        if (r < 2 && i != queue_last[r]) return failed("i == queue_last[r]");
        if (r == 2 && i != current_node) return failed("i == current_node");
        break;
      }
    }
  }
  if (num1 != num2) return failed("num1 == num2");

  for (node* i = nodes; i < node_last; ++i) {
    if (i->parent == terminal()) {
      if (!i->is_sink && !(i->tr_cap > 0)) return failed("i->tr_cap > 0");
      if (i->is_sink && !(i->tr_cap < 0)) return failed("i->tr_cap < 0");
    } else if (is_real_arc(i->parent)) {
      if (!i->is_sink && !(i->parent->sister->r_cap > 0)) return failed("i->parent->sister->r_cap > 0");
      if (i->is_sink && !(i->parent->r_cap > 0)) return failed("i->parent->r_cap > 0");
    }
    if (i->parent && !i->next_queued) {
      if (!i->is_sink) {
        if (!(i->tr_cap >= 0)) return failed("i->tr_cap >= 0");
        for (arc* a = i->first_out; a; a = a->next_out)
          if (a->r_cap > 0 && !(a->head->parent && !a->head->is_sink))
            return failed("a->head->parent && !a->head->is_sink");
      } else {
        if (!(i->tr_cap <= 0)) return failed("i->tr_cap <= 0");
        for (arc* a = i->first_out; a; a = a->next_out)
          if (a->sister->r_cap > 0 && !(a->head->parent && a->head->is_sink))
            return failed("a->head->parent && a->head->is_sink");
      }
    }
    if (is_real_arc(i->parent)) {
      if (!(i->TS <= i->parent->head->TS)) return failed("i->TS <= i->parent->head->TS");
      if (i->TS == i->parent->head->TS && !(i->DIST > i->parent->head->DIST))
        return failed("i->DIST > i->parent->head->DIST");
    }
  }
  return true;
}

#define INSTANTIATE_GRAPH_ALGORITHM(C, T, F)                                         \
  template F Graph<C, T, F>::maxflow(bool, Block<Graph<C, T, F>::node_id>*); \
  template bool Graph<C, T, F>::test_consistency(Graph<C, T, F>::node*);

INSTANTIATE_GRAPH_ALGORITHM(int, int, int)
INSTANTIATE_GRAPH_ALGORITHM(short, int, int)
INSTANTIATE_GRAPH_ALGORITHM(float, float, float)
INSTANTIATE_GRAPH_ALGORITHM(double, double, double)
