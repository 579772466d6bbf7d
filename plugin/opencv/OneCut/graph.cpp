/*
 * Holds the storage of a max-flow graph and its checked accessors: node records split into a hot
 * array and a cold one (first out-arc, terminal capacity, flags), and arcs added in pairs. Records
 * link by 32-bit index into arrays that keep one unused slot before the nodes and kFirstArc slots
 * before the arcs, so index 0 never names a real record and ends every out-list. The arrays start
 * zeroed, grow when full and survive reset, so a graph can be refilled without allocating. Lack of
 * memory calls the handler and exits.
 */
#include "graph.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <sys/mman.h>

// Only prints; each caller then returns early without changing the graph.
void graph_check_failed(const char* operation, const char* condition) {
  std::fprintf(stderr, "Graph::%s: check failed: %s\n", operation, condition);
}

namespace {

// Arrays from this size on are mapped on their own, in huge pages where the system allows. A cut
// of a whole photo touches some 170 MB once and then reads it in random order: 4 KB pages cost
// a fault for every page on the first touch and a TLB miss for nearly every arc afterwards.
constexpr std::size_t kMappedBytes = std::size_t(4) << 20;

// Zeroed memory for count records; null when the system has none.
template <typename T>
T* allocate_zeroed(std::size_t count) {
  const std::size_t bytes = count * sizeof(T);
  // kMappedBytes is 4 << 20 = 4,194,304 bytes: smaller arrays come from calloc, larger ones from
  // an anonymous mapping, whose pages the system hands out zeroed.
  if (bytes < kMappedBytes) return static_cast<T*>(std::calloc(count, sizeof(T)));
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  // Only a hint: without huge pages the array works the same.
  madvise(memory, bytes, MADV_HUGEPAGE);
  return static_cast<T*>(memory);
}

// Gives back what allocate_zeroed(count) returned.
template <typename T>
void release(T* records, std::size_t count) {
  // count must be the one allocated with: the byte size alone decides between free and munmap, and
  // munmap needs the mapping's length.
  const std::size_t bytes = count * sizeof(T);
  if (bytes < kMappedBytes)
    std::free(records);
  else if (records)
    munmap(records, bytes);
}

}  // namespace

template <typename captype, typename tcaptype, typename flowtype>
Graph<captype, tcaptype, flowtype>::Graph(int node_reserve, int edge_reserve,
                                          void (*handler)(const char*))
    : error_handler(handler) {
  int node_max = node_reserve < 16 ? 16 : node_reserve;
  int edge_max = edge_reserve < 16 ? 16 : edge_reserve;
  // One record more than node_max for the unused slot; nodes and colds point past it, so node id i
  // sits at ref i + 1.
  node_mem = allocate_zeroed<node>(std::size_t(node_max) + 1);
  cold_mem = allocate_zeroed<node_cold>(std::size_t(node_max) + 1);
  arc_mem = allocate_zeroed<arc>(2 * std::size_t(edge_max) + kFirstArc);
  if (!node_mem || !cold_mem || !arc_mem) fail("Not enough memory!");
  nodes = node_mem + 1;
  colds = cold_mem + 1;
  node_last = nodes;
  node_limit = nodes + node_max;
  arcs = arc_mem + kFirstArc;
  arc_last = arcs;
  arc_limit = arcs + 2 * std::size_t(edge_max);
}

template <typename captype, typename tcaptype, typename flowtype>
Graph<captype, tcaptype, flowtype>::~Graph() {
  delete orphan_pool;
  // The counts are rebuilt from the limits, which grow_nodes and grow_arcs keep equal to the sizes
  // allocated.
  release(node_mem, std::size_t(node_limit - nodes) + 1);
  release(cold_mem, std::size_t(node_limit - nodes) + 1);
  release(arc_mem, std::size_t(arc_limit - arcs) + kFirstArc);
}

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::fail(const char* message) {
  if (error_handler) error_handler(message);
  std::exit(1);
}

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::reset() {
  node_last = nodes;
  arc_last = arcs;
  node_num = 0;
  delete orphan_pool;
  orphan_pool = nullptr;
  flow = 0;
  maxflow_calls = 0;
}

// Records refer to each other by index, so both arrays move as a whole without rebasing. Indices
// are 32 bits wide: an array that would outgrow them counts as memory exhausted.
template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::grow_nodes(int num) {
  std::size_t capacity = std::size_t(node_limit - nodes);
  std::size_t grown = capacity + capacity / 2;
  // Example: capacity 16 with 16 nodes in use and num 100 gives 24, too few, so 116.
  if (grown < std::size_t(node_num) + std::size_t(num)) grown = std::size_t(node_num) + std::size_t(num);
  if (grown >= UINT32_MAX) fail("Not enough memory!");
  node* moved = allocate_zeroed<node>(grown + 1);
  node_cold* moved_cold = allocate_zeroed<node_cold>(grown + 1);
  if (!moved || !moved_cold) fail("Not enough memory!");
  // capacity + 1 records copy the reserved slot and every node; the rest of the new arrays is
  // already zero.
  std::memcpy(static_cast<void*>(moved), node_mem, (capacity + 1) * sizeof(node));
  std::memcpy(static_cast<void*>(moved_cold), cold_mem, (capacity + 1) * sizeof(node_cold));
  release(node_mem, capacity + 1);
  release(cold_mem, capacity + 1);
  node_mem = moved;
  cold_mem = moved_cold;
  nodes = node_mem + 1;
  colds = cold_mem + 1;
  node_last = nodes + node_num;
  node_limit = nodes + grown;
}

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::grow_arcs() {
  std::size_t capacity = std::size_t(arc_limit - arcs);
  std::size_t grown = capacity + capacity / 2;
  // Kept even because arc_last moves two at a time from arcs and growth waits for arc_last ==
  // arc_limit: an odd limit would be stepped over. Capacity 34 grows to 51, then 52.
  if (grown & 1) ++grown;
  if (grown + kFirstArc >= UINT32_MAX) fail("Not enough memory!");
  arc* moved = allocate_zeroed<arc>(grown + kFirstArc);
  if (!moved) fail("Not enough memory!");
  std::memcpy(static_cast<void*>(moved), arc_mem, (capacity + kFirstArc) * sizeof(arc));
  // Taken before release, while arc_last still points into the old array.
  std::size_t used = std::size_t(arc_last - arcs);
  release(arc_mem, capacity + kFirstArc);
  arc_mem = moved;
  arcs = arc_mem + kFirstArc;
  arc_last = arcs + used;
  arc_limit = arcs + grown;
}

template <typename captype, typename tcaptype, typename flowtype>
typename Graph<captype, tcaptype, flowtype>::node_id Graph<captype, tcaptype, flowtype>::add_node(int num) {
  if (!(num > 0)) {
    graph_check_failed("add_node", "num > 0");
    return -1;
  }
  // Growing moves nodes and colds, so both are used only after this line.
  if (node_last + num > node_limit) grow_nodes(num);
  node_id first = node_num;
  node_num += num;
  // A single node has only its cold fields cleared, one by one; several have hot and cold records
  // both cleared by memset.
  if (num == 1) {
    node_cold* c = colds + first;
    c->first_out = 0;
    c->tr_cap = 0;
    c->is_marked = 0;
    c->is_in_changed_list = 0;
  } else {
    std::memset(static_cast<void*>(node_last), 0, std::size_t(num) * sizeof(node));
    std::memset(static_cast<void*>(colds + first), 0, std::size_t(num) * sizeof(node_cold));
  }
  node_last += num;
  return first;
}

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::add_edge(node_id _i, node_id _j, captype cap, captype rev_cap) {
  const char* failed = nullptr;
  // Checked in this order; only the first failing condition is reported.
  if (!(_i >= 0 && _i < node_num))
    failed = "_i >= 0 && _i < node_num";
  else if (!(_j >= 0 && _j < node_num))
    failed = "_j >= 0 && _j < node_num";
  else if (!(_i != _j))
    failed = "_i != _j";
  else if (!(cap >= 0))
    failed = "cap >= 0";
  else if (!(rev_cap >= 0))
    failed = "rev_cap >= 0";
  if (failed) {
    graph_check_failed("add_edge", failed);
    return;
  }
  // Grown before the index is taken, since growing moves arc_mem.
  if (arc_last == arc_limit) grow_arcs();

  // Example: the first edge of an empty graph takes refs kFirstArc and kFirstArc + 1, and node id
  // 0 becomes ref 1.
  const ref a = ref(arc_last - arc_mem);
  const ref a_rev = a + 1;
  arc_last += 2;
  const ref i = ref(_i) + 1;
  const ref j = ref(_j) + 1;
  // Each arc is pushed onto the front of its tail's out-list, so a node lists its arcs newest
  // first.
  arc_mem[a].next_out = cold_mem[i].first_out;
  cold_mem[i].first_out = a;
  arc_mem[a_rev].next_out = cold_mem[j].first_out;
  cold_mem[j].first_out = a_rev;
  arc_mem[a].head = j;
  arc_mem[a_rev].head = i;
  arc_mem[a].r_cap = cap;
  arc_mem[a_rev].r_cap = rev_cap;
}

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::get_arc_ends(arc_id a, node_id& i, node_id& j) {
  if (!(a >= arcs && a < arc_last)) {
    graph_check_failed("get_arc_ends", "a >= arcs && a < arc_last");
    return;
  }
  // The tail of a is the head of its sister; subtracting 1 turns a ref back into a node id. After
  // a failed check i and j keep their values.
  i = node_id(arc_mem[sister(ref(a - arc_mem))].head) - 1;
  j = node_id(a->head) - 1;
}

template <typename captype, typename tcaptype, typename flowtype>
tcaptype Graph<captype, tcaptype, flowtype>::get_trcap(node_id i) {
  if (!(i >= 0 && i < node_num)) {
    graph_check_failed("get_trcap", "i>=0 && i<node_num");
    return 0;
  }
  return colds[i].tr_cap;
}

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::set_trcap(node_id i, tcaptype value) {
  if (!(i >= 0 && i < node_num)) {
    graph_check_failed("set_trcap", "i>=0 && i<node_num");
    return;
  }
  colds[i].tr_cap = value;
}

template <typename captype, typename tcaptype, typename flowtype>
captype Graph<captype, tcaptype, flowtype>::get_rcap(arc_id a) {
  if (!(a >= arcs && a < arc_last)) {
    graph_check_failed("get_rcap", "a >= arcs && a < arc_last");
    return 0;
  }
  return a->r_cap;
}

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::set_rcap(arc_id a, captype value) {
  if (!(a >= arcs && a < arc_last)) {
    graph_check_failed("set_rcap", "a >= arcs && a < arc_last");
    return;
  }
  a->r_cap = value;
}

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::remove_from_changed_list(node_id i) {
  if (!(i >= 0 && i < node_num && colds[i].is_in_changed_list)) {
    graph_check_failed("remove_from_changed_list", "i>=0 && i<node_num && nodes[i].is_in_changed_list");
    return;
  }
  colds[i].is_in_changed_list = 0;
}

// The algorithm's members are defined and instantiated in maxflow.cpp.
template class Graph<int, int, int>;
template class Graph<short, int, int>;
template class Graph<float, float, float>;
template class Graph<double, double, double>;
