#pragma once
// Run allocator: items handed out in consecutive runs from a chain of fixed-size blocks, kept
// until the allocator goes. Callers of the max-flow graph use a Block<int> as the changed list.

#include <cstddef>
#include <cstdlib>
#include <new>

template <class Type>
class Block {
 public:
  // size: items per block; a run longer than a block gets a block of its own length.
  explicit Block(int size, void (*err_function)(const char*) = nullptr)
      : block_size(size > 0 ? size : 1), error_function(err_function) {}
  ~Block() {
    while (first) {
      BlockItem* next = first->next;
      ::operator delete(first);
      first = next;
    }
  }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  // num consecutive items of the last block, or of the next block of the chain, or of a new one.
  Type* New(int num = 1) {
    if (!last || last->current + num > last->last) {
      if (last && last->next && last->next->current + num <= last->next->last) {
        last = last->next;
      } else {
        int count = num > block_size ? num : block_size;
        void* raw = ::operator new(sizeof(BlockItem) + sizeof(Type) * std::size_t(count), std::nothrow);
        if (!raw) {
          if (error_function) error_function("Not enough memory!");
          std::exit(1);
        }
        BlockItem* b = static_cast<BlockItem*>(raw);
        b->data = reinterpret_cast<Type*>(b + 1);
        b->current = b->data;
        b->last = b->data + count;
        b->next = last ? last->next : nullptr;
        if (last)
          last->next = b;
        else
          first = b;
        last = b;
      }
    }
    Type* t = last->current;
    last->current += num;
    return t;
  }

  // Walks the items handed out so far, block by block; null at the end.
  Type* ScanFirst() {
    for (scan_current_block = first; scan_current_block; scan_current_block = scan_current_block->next) {
      scan_current_data = scan_current_block->data;
      if (scan_current_data < scan_current_block->current) return scan_current_data++;
    }
    return nullptr;
  }
  Type* ScanNext() {
    while (scan_current_block) {
      if (scan_current_data < scan_current_block->current) return scan_current_data++;
      scan_current_block = scan_current_block->next;
      if (scan_current_block) scan_current_data = scan_current_block->data;
    }
    return nullptr;
  }

  // Forgets every item; the blocks are kept for reuse.
  void Reset() {
    for (BlockItem* b = first; b; b = b->next) b->current = b->data;
    last = first;
  }

 private:
  // The items follow the header.
  struct alignas(std::max_align_t) BlockItem {
    Type* current;
    Type* last;
    BlockItem* next;
    Type* data;
  };

  int block_size;
  BlockItem* first = nullptr;
  BlockItem* last = nullptr;
  BlockItem* scan_current_block = nullptr;
  Type* scan_current_data = nullptr;
  void (*error_function)(const char*);
};
