#pragma once
// Folders, clock, bundle resources and web addresses for the scene-side classes (main view,
// document view, painting tools) and the focus plug-in, which keep no platform code of their own.
// Paths are UTF-8 byte strings; "" means the folder or resource is not there.
//
// Documents and Caches are the user's XDG folders (Caches is ~/.cache/Tamlivo/Tamlivo), made when
// missing. The temporary folder is private to the process: made on first use, mode 0700, locked
// while the process has it, and removed with its contents by removeTemporaryDirectory() at
// shutdown. Every function may be
// called from any thread once the QCoreApplication has its names.

#include <QUrl>
#include <functional>
#include <string>
#include <string_view>

std::string getDocumentsDirectory();
std::string getCachesDirectory();

// "tamlivo-XXXXXX" in $XDG_RUNTIME_DIR when that is a folder of this user with mode 0700, else in
// Caches; the process holds a lock on it until removeTemporaryDirectory(). One that is gone from
// its path (a cache cleaner removed it) is replaced by a new one. "" (and one line on stderr) when
// it cannot be made.
std::string getTemporaryDirectory();
// Removes the folder made by getTemporaryDirectory(); the next call makes a new one.
void removeTemporaryDirectory();
// Removes the other "tamlivo-XXXXXX" folders of this user (mode 0700, not links) in the private
// runtime folder and in Caches whose lock no running program holds: what killed instances left.
// One runtime folder may serve programs of other single-instance locks (another HOME or cache
// folder); their folders stay. Only the holder of the single-instance lock calls it.
void removeLeftoverTemporaryDirectories();
// For tests: called by removeLeftoverTemporaryDirectories() with each folder it chose, between its
// look at the folder and the removal, where another program may put a new folder in its place.
// Empty (the default) for none.
void setSweepPauseForTesting(std::function<void(const std::string& folder)> pause);

// Seconds since 1970-01-01 00:00 UTC, to the microsecond.
double getTimeIntervalSince1970();

// The bundle file "name.type"; "" when the bundle lacks it or the name is not a bare file name.
std::string getBundleResourcePath(const char* name, const char* type);

// Documents/favouritebrushconfig.txt, first copied from the bundle when it is not there.
std::string getFavouriteBrushConfigPath();

// The tutorial page: the build's tutorial address when it is http, https or file, else the
// bundle's tutorial.html.
QUrl getTutorialUrl();
// The store's rating page: the build's rating address when it is http or https, else empty.
QUrl getRatingUrl();
