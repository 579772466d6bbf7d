// The augmenting-path algorithm of the graph: search-tree growth, augmentation and adoption,
// after Boykov and Kolmogorov (PAMI 2004), with the tree reuse of Kohli and Torr (ICCV 2005).
//
// Adoption takes the first usable parent, searching the orphan's arcs from the one to the parent
// it lost. A node joined to thousands of others (a colour bin of a cut) loses its parent about
// once for every unit of flow through it; looking at all its arcs for the nearest parent each
// time made a cut's time grow with the square of its size.

#include <climits>
#include <cstdio>

#include "graph.h"

std::atomic<int> g_bStopFlagMaxflow{0};

namespace {
constexpr int kInfiniteDistance = INT_MAX;
constexpr int kOrphanBlockSize = 128;
}  // namespace

template <typename captype, typename tcaptype, typename flowtype>
typename Graph<captype, tcaptype, flowtype>::ref Graph<captype, tcaptype, flowtype>::next_active() {
  ref i;
  for (;;) {
    if (!(i = queue_first[0])) {
      queue_first[0] = i = queue_first[1];
      queue_last[0] = queue_last[1];
      queue_first[1] = 0;
      queue_last[1] = 0;
      if (!i) return 0;
    }
    node_cold& n = cold_mem[i];
    if (n.next_queued == i)
      queue_first[0] = queue_last[0] = 0;
    else
      queue_first[0] = n.next_queued;
    n.next_queued = 0;
    // A queued node is active only while it is in a tree.
    if (node_mem[i].parent) return i;
  }
}

// Augmentation puts orphans at the front; adoption appends at the rear. The main loop detaches
// the first cell before processing, so orphan_last is only kept for the rear.
template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::set_orphan_front(ref i) {
  nodeptr* np = orphan_pool->New();
  np->target = i;
  np->from = is_real_arc(node_mem[i].parent) ? node_mem[i].parent : 0;
  node_mem[i].parent = kOrphan;
  np->next = orphan_first;
  orphan_first = np;
}

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::set_orphan_rear(ref i) {
  nodeptr* np = orphan_pool->New();
  np->target = i;
  np->from = is_real_arc(node_mem[i].parent) ? node_mem[i].parent : 0;
  node_mem[i].parent = kOrphan;
  if (orphan_last)
    orphan_last->next = np;
  else
    orphan_first = np;
  orphan_last = np;
  np->next = nullptr;
}

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::maxflow_init() {
  queue_first[0] = queue_last[0] = 0;
  queue_first[1] = queue_last[1] = 0;
  orphan_first = orphan_last = nullptr;
  ts_counter = 0;
  const ref end = ref(node_num) + 1;
  for (ref r = 1; r < end; ++r) {
    node* i = node_mem + r;
    node_cold* c = cold_mem + r;
    c->next_queued = 0;
    c->is_marked = 0;
    c->is_in_changed_list = 0;
    i->TS = ts_counter;
    if (c->tr_cap > 0) {
      i->is_sink = 0;
      i->parent = kTerminal;
      set_active(r);
      i->DIST = 1;
    } else if (c->tr_cap < 0) {
      i->is_sink = 1;
      i->parent = kTerminal;
      set_active(r);
      i->DIST = 1;
    } else {
      i->parent = 0;
    }
  }
}

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::maxflow_reuse_trees_init() {
  node* const N = node_mem;
  node_cold* const C = cold_mem;
  arc* const A = arc_mem;
  ref queue = queue_first[1];
  queue_first[0] = queue_last[0] = 0;
  queue_first[1] = queue_last[1] = 0;
  orphan_first = orphan_last = nullptr;
  ++ts_counter;

  ref i;
  while ((i = queue)) {
    queue = C[i].next_queued;
    if (queue == i) queue = 0;
    C[i].next_queued = 0;
    C[i].is_marked = 0;
    set_active(i);

    if (C[i].tr_cap == 0) {
      if (N[i].parent) set_orphan_rear(i);
      continue;
    }
    if (C[i].tr_cap > 0) {
      if (!N[i].parent || N[i].is_sink) {
        N[i].is_sink = 0;
        for (ref a = C[i].first_out; a; a = A[a].next_out) {
          ref j = A[a].head;
          if (!C[j].is_marked) {
            if (N[j].parent == sister(a)) set_orphan_rear(j);
            if (N[j].parent && N[j].is_sink && A[a].r_cap > 0) set_active(j);
          }
        }
        add_to_changed_list(i);
      }
    } else {
      if (!N[i].parent || !N[i].is_sink) {
        N[i].is_sink = 1;
        for (ref a = C[i].first_out; a; a = A[a].next_out) {
          ref j = A[a].head;
          if (!C[j].is_marked) {
            if (N[j].parent == sister(a)) set_orphan_rear(j);
            if (N[j].parent && !N[j].is_sink && A[sister(a)].r_cap > 0) set_active(j);
          }
        }
        add_to_changed_list(i);
      }
    }
    N[i].parent = kTerminal;
    N[i].TS = ts_counter;
    N[i].DIST = 1;
  }

  nodeptr* np;
  while ((np = orphan_first)) {
    orphan_first = np->next;
    i = np->target;
    const ref from = np->from;
    orphan_pool->Delete(np);
    if (!orphan_first) orphan_last = nullptr;
    if (N[i].is_sink)
      process_sink_orphan(i, from);
    else
      process_source_orphan(i, from);
  }
}

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::augment(ref middle_arc) {
  node* const N = node_mem;
  node_cold* const C = cold_mem;
  arc* const A = arc_mem;
  ref i, a;
  tcaptype bottleneck = A[middle_arc].r_cap;

  for (i = A[sister(middle_arc)].head;; i = A[a].head) {
    a = N[i].parent;
    if (a == kTerminal) break;
    if (bottleneck > A[sister(a)].r_cap) bottleneck = A[sister(a)].r_cap;
  }
  if (bottleneck > C[i].tr_cap) bottleneck = C[i].tr_cap;
  for (i = A[middle_arc].head;; i = A[a].head) {
    a = N[i].parent;
    if (a == kTerminal) break;
    if (bottleneck > A[a].r_cap) bottleneck = A[a].r_cap;
  }
  if (bottleneck > -C[i].tr_cap) bottleneck = -C[i].tr_cap;

  A[sister(middle_arc)].r_cap += bottleneck;
  A[middle_arc].r_cap -= bottleneck;

  for (i = A[sister(middle_arc)].head;; i = A[a].head) {
    a = N[i].parent;
    if (a == kTerminal) break;
    A[a].r_cap += bottleneck;
    A[sister(a)].r_cap -= bottleneck;
    if (A[sister(a)].r_cap == 0) set_orphan_front(i);
  }
  C[i].tr_cap -= bottleneck;
  if (C[i].tr_cap == 0) set_orphan_front(i);

  for (i = A[middle_arc].head;; i = A[a].head) {
    a = N[i].parent;
    if (a == kTerminal) break;
    A[sister(a)].r_cap += bottleneck;
    A[a].r_cap -= bottleneck;
    if (A[a].r_cap == 0) set_orphan_front(i);
  }
  C[i].tr_cap += bottleneck;
  if (C[i].tr_cap == 0) set_orphan_front(i);

  flow += bottleneck;
}

// Looks for a new parent in the orphan's own tree: the first neighbour whose path to the terminal
// is whole, from the arc to the lost parent onwards. Distances found on the way are cached by
// time stamp.
template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::process_source_orphan(ref i, ref from) {
  node* const N = node_mem;
  node_cold* const C = cold_mem;
  arc* const A = arc_mem;
  // A local copy: the compiler cannot tell the node stores below from a store to the counter.
  const int ts = ts_counter;
  ref a0_found = 0;
  int d_found = kInfiniteDistance;

  const ref start = from ? from : C[i].first_out;
  for (ref a0 = start; a0; a0 = ring_next(a0, i, start)) {
    __builtin_prefetch(A + A[a0].next_out);
    if (A[sister(a0)].r_cap == 0) continue;
    ref j = A[a0].head;
    ref a = N[j].parent;
    if (N[j].is_sink || !a) continue;
    int d = 0;
    for (;;) {
      if (N[j].TS == ts) {
        d += N[j].DIST;
        break;
      }
      a = N[j].parent;
      ++d;
      if (a == kTerminal) {
        N[j].TS = ts;
        N[j].DIST = 1;
        break;
      }
      if (a == kOrphan) {
        d = kInfiniteDistance;
        break;
      }
      j = A[a].head;
    }
    if (d < kInfiniteDistance) {
      a0_found = a0;
      d_found = d;
      for (j = A[a0].head; N[j].TS != ts; j = A[N[j].parent].head) {
        N[j].TS = ts;
        N[j].DIST = d--;
      }
      break;
    }
  }

  if ((N[i].parent = a0_found)) {
    N[i].TS = ts;
    N[i].DIST = d_found + 1;
    return;
  }
  add_to_changed_list(i);
  for (ref a0 = C[i].first_out; a0; a0 = A[a0].next_out) {
    ref j = A[a0].head;
    ref a = N[j].parent;
    if (N[j].is_sink || !a) continue;
    if (A[sister(a0)].r_cap != 0) set_active(j);
    if (is_real_arc(a) && A[a].head == i) set_orphan_rear(j);
  }
}

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::process_sink_orphan(ref i, ref from) {
  node* const N = node_mem;
  node_cold* const C = cold_mem;
  arc* const A = arc_mem;
  // A local copy: the compiler cannot tell the node stores below from a store to the counter.
  const int ts = ts_counter;
  ref a0_found = 0;
  int d_found = kInfiniteDistance;

  const ref start = from ? from : C[i].first_out;
  for (ref a0 = start; a0; a0 = ring_next(a0, i, start)) {
    __builtin_prefetch(A + A[a0].next_out);
    if (A[a0].r_cap == 0) continue;
    ref j = A[a0].head;
    ref a = N[j].parent;
    if (!N[j].is_sink || !a) continue;
    int d = 0;
    for (;;) {
      if (N[j].TS == ts) {
        d += N[j].DIST;
        break;
      }
      a = N[j].parent;
      ++d;
      if (a == kTerminal) {
        N[j].TS = ts;
        N[j].DIST = 1;
        break;
      }
      if (a == kOrphan) {
        d = kInfiniteDistance;
        break;
      }
      j = A[a].head;
    }
    if (d < kInfiniteDistance) {
      a0_found = a0;
      d_found = d;
      for (j = A[a0].head; N[j].TS != ts; j = A[N[j].parent].head) {
        N[j].TS = ts;
        N[j].DIST = d--;
      }
      break;
    }
  }

  if ((N[i].parent = a0_found)) {
    N[i].TS = ts;
    N[i].DIST = d_found + 1;
    return;
  }
  add_to_changed_list(i);
  for (ref a0 = C[i].first_out; a0; a0 = A[a0].next_out) {
    ref j = A[a0].head;
    ref a = N[j].parent;
    if (!N[j].is_sink || !a) continue;
    if (A[a0].r_cap != 0) set_active(j);
    if (is_real_arc(a) && A[a].head == i) set_orphan_rear(j);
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
      const ref i = np->target;
      const ref from = np->from;
      orphan_pool->Delete(np);
      if (!orphan_first) orphan_last = nullptr;
      if (node_mem[i].is_sink)
        process_sink_orphan(i, from);
      else
        process_source_orphan(i, from);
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

  node* const N = node_mem;
  node_cold* const C = cold_mem;
  arc* const A = arc_mem;
  ref current_node = 0;
  while (g_bStopFlagMaxflow.load(std::memory_order_relaxed) == 0) {
    ref i = current_node;
    if (i) {
      C[i].next_queued = 0;
      if (!N[i].parent) i = 0;
    }
    if (!i && !(i = next_active())) break;

    // Arcs never loop, so nothing below writes node i: its stamp and distance can stay in registers.
    const node& ni = N[i];
    const int ts = ni.TS;
    const int dist = ni.DIST;
    ref a;
    if (!ni.is_sink) {
      for (a = C[i].first_out; a; a = A[a].next_out) {
        __builtin_prefetch(A + A[a].next_out);
        if (A[a].r_cap == 0) continue;
        ref j = A[a].head;
        node& nj = N[j];
        if (!nj.parent) {
          nj.is_sink = 0;
          nj.parent = sister(a);
          nj.TS = ts;
          nj.DIST = dist + 1;
          set_active(j);
          add_to_changed_list(j);
        } else if (nj.is_sink) {
          break;
        } else if (nj.TS <= ts && nj.DIST > dist) {
          nj.parent = sister(a);
          nj.TS = ts;
          nj.DIST = dist + 1;
        }
      }
    } else {
      for (a = C[i].first_out; a; a = A[a].next_out) {
        __builtin_prefetch(A + A[a].next_out);
        if (A[sister(a)].r_cap == 0) continue;
        ref j = A[a].head;
        node& nj = N[j];
        if (!nj.parent) {
          nj.is_sink = 1;
          nj.parent = sister(a);
          nj.TS = ts;
          nj.DIST = dist + 1;
          set_active(j);
          add_to_changed_list(j);
        } else if (!nj.is_sink) {
          a = sister(a);
          break;
        } else if (nj.TS <= ts && nj.DIST > dist) {
          nj.parent = sister(a);
          nj.TS = ts;
          nj.DIST = dist + 1;
        }
      }
    }

    ++ts_counter;

    if (a) {
      // The node stays current: it may meet the other tree again through its later arcs.
      C[i].next_queued = i;
      current_node = i;
      augment(a);
      adopt_orphans();
    } else {
      current_node = 0;
    }
  }

  // A stop can leave the current node marked queued outside both lists: queue it properly so
  // that the trees stay consistent.
  if (current_node) {
    C[current_node].next_queued = 0;
    if (N[current_node].parent) set_active(current_node);
  }
  // The next call with reuse_trees takes list 1 alone as its work list: put what is left of
  // list 0 in front of it, or its nodes would stay marked queued, never to grow again.
  if (queue_first[0]) {
    if (queue_first[1])
      C[queue_last[0]].next_queued = queue_first[1];
    else
      queue_last[1] = queue_last[0];
    queue_first[1] = queue_first[0];
    queue_first[0] = queue_last[0] = 0;
  }

  if (!reuse_trees || maxflow_calls % 64 == 0) {
    delete orphan_pool;
    orphan_pool = nullptr;
  }
  ++maxflow_calls;
  return flow;
}

template <typename captype, typename tcaptype, typename flowtype>
bool Graph<captype, tcaptype, flowtype>::test_consistency(node* current) {
  auto failed = [](const char* condition) {
    graph_check_failed("test_consistency", condition);
    return false;
  };
  node* const N = node_mem;
  node_cold* const C = cold_mem;
  arc* const A = arc_mem;
  const ref current_node = current ? ref(current - node_mem) : 0;
  const ref end = ref(node_num) + 1;

  int num1 = 0, num2 = 0;
  for (ref i = 1; i < end; ++i)
    if (C[i].next_queued || i == current_node) ++num1;
  for (int r = 0; r < 3; ++r) {
    ref i = (r == 2) ? current_node : queue_first[r];
    if (!i) continue;
    for (;; i = C[i].next_queued) {
      ++num2;
      if (C[i].next_queued == i) {
        if (r < 2 && i != queue_last[r]) return failed("i == queue_last[r]");
        if (r == 2 && i != current_node) return failed("i == current_node");
        break;
      }
    }
  }
  if (num1 != num2) return failed("num1 == num2");

  for (ref r = 1; r < end; ++r) {
    const node* i = N + r;
    const node_cold* c = C + r;
    if (i->parent == kTerminal) {
      if (!i->is_sink && !(c->tr_cap > 0)) return failed("i->tr_cap > 0");
      if (i->is_sink && !(c->tr_cap < 0)) return failed("i->tr_cap < 0");
    } else if (is_real_arc(i->parent)) {
      if (!i->is_sink && !(A[sister(i->parent)].r_cap > 0)) return failed("i->parent->sister->r_cap > 0");
      if (i->is_sink && !(A[i->parent].r_cap > 0)) return failed("i->parent->r_cap > 0");
    }
    if (i->parent && !c->next_queued) {
      if (!i->is_sink) {
        if (!(c->tr_cap >= 0)) return failed("i->tr_cap >= 0");
        for (ref a = c->first_out; a; a = A[a].next_out)
          if (A[a].r_cap > 0 && !(N[A[a].head].parent && !N[A[a].head].is_sink))
            return failed("a->head->parent && !a->head->is_sink");
      } else {
        if (!(c->tr_cap <= 0)) return failed("i->tr_cap <= 0");
        for (ref a = c->first_out; a; a = A[a].next_out)
          if (A[sister(a)].r_cap > 0 && !(N[A[a].head].parent && N[A[a].head].is_sink))
            return failed("a->head->parent && a->head->is_sink");
      }
    }
    if (is_real_arc(i->parent)) {
      const node* p = N + A[i->parent].head;
      if (!(i->TS <= p->TS)) return failed("i->TS <= i->parent->head->TS");
      if (i->TS == p->TS && !(i->DIST > p->DIST)) return failed("i->DIST > i->parent->head->DIST");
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
