#pragma once
// The GL driver's shader cache on a disk that is full or fills. Mesa keeps the cache's index in a
// file it makes sparse and writes through a shared memory mapping: the disk gives a page of it
// only when the page is first written, and where it has none left the write kills the program
// with SIGBUS (at the first frame of a start on a nearly full disk, or later when the disk fills).
// Called once, at the start of main, before anything loads GL: QApplication does (the shared
// context of Qt::AA_ShareOpenGLContexts is made there). Qt-free; touches the environment.

#include <string>

struct GlShaderCacheIndex {
  // Gives the index its whole space on disk now, so that no write through the mapping can fault;
  // where the disk cannot give it, turns the driver's disk cache off for this run
  // (MESA_SHADER_CACHE_DISABLE). Nothing where the cache is off or is not Mesa's kind with an index.
  static void reserveOrTurnOff();

  // The folder Mesa keeps its cache in for this environment; "" when it would find none.
  static std::string folder();
  // The index's size in the Mesa this program is built for: a 64-bit total, then 2^16 keys of 20
  // bytes.
  static constexpr long long kIndexBytes = 8 + (1 << 16) * 20;
};
