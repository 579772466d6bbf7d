#pragma once
// The fixture of the FastPathSame suite, whose tables live in several files: GoogleTest wants one
// fixture class for a suite, so it is declared here, once, outside the files' own namespaces.

#include "LayerGLTest.h"

// Every table runs with a GL context and a document of its own.
class FastPathSame : public LayerGL {};
