#pragma once
// Shared by the CDatabase source files only.

#include <string_view>

namespace dbinternal {

// Calls the process-wide test hook, when one is set, at a named point.
void callHook(std::string_view point);

}  // namespace dbinternal
