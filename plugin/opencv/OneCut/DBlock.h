#pragma once
// Free-list allocator of single items kept in fixed-size blocks; memory goes back to the system
// only when the allocator goes. The max-flow graph draws its orphan cells from one.

#include <cstddef>
#include <cstdlib>
#include <new>

template <class Type>
class DBlock {
 public:
  explicit DBlock(int size, void (*err_function)(const char*) = nullptr)
      : block_size(size > 0 ? size : 1), error_function(err_function) {}
  ~DBlock() {
    while (first) {
      BlockItem* next = first->next;
      ::operator delete(first);
      first = next;
    }
  }
  DBlock(const DBlock&) = delete;
  DBlock& operator=(const DBlock&) = delete;

  Type* New() {
    if (!first_free) {
      void* raw = ::operator new(sizeof(BlockItem) + sizeof(Item) * std::size_t(block_size), std::nothrow);
      if (!raw) {
        if (error_function) error_function("Not enough memory!");
        std::exit(1);
      }
      BlockItem* b = static_cast<BlockItem*>(raw);
      b->next = first;
      first = b;
      Item* items = reinterpret_cast<Item*>(b + 1);
      for (int k = 0; k < block_size - 1; ++k) items[k].next_free = &items[k + 1];
      items[block_size - 1].next_free = nullptr;
      first_free = items;
    }
    Item* item = first_free;
    first_free = item->next_free;
    return &item->t;
  }

  void Delete(Type* t) {
    Item* item = reinterpret_cast<Item*>(t);
    item->next_free = first_free;
    first_free = item;
  }

 private:
  union Item {
    Type t;
    Item* next_free;
  };
  // The items follow the header.
  struct alignas(std::max_align_t) BlockItem {
    BlockItem* next;
  };

  int block_size;
  BlockItem* first = nullptr;
  Item* first_free = nullptr;
  void (*error_function)(const char*);
};
