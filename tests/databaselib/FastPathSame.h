#pragma once
// The one fixture of the FastPathSame suite: its tables live in several files, and a suite's
// tests must share one fixture class.

#include "LayerGLTest.h"

// Every table runs with a GL context and a document of its own.
class FastPathSame : public LayerGL {};
