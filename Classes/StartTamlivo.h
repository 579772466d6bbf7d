#pragma once
// Starting Tamlivo: the hand-over of a later start, before any window system, then the start
// inside a QApplication, which tests and the plug-in's road test also do in their own process.

#include <QApplication>
#include <QByteArrayList>
#include <memory>

#include "AppController.h"
#include "InstanceLock.h"

// Gives the application its name, organisation ("Tamlivo", so settings live in
// ~/.config/Tamlivo/Tamlivo.conf) and version; startTamlivo calls it first.
void setTamlivoIdentity();

// Before QApplication, in main: a later start hands its files to the running Tamlivo without
// building the window system, which takes seconds on a loaded machine, long enough for a start
// asked later to hand over first. True when it did: the program ends with 0. Otherwise *lock
// holds the lock for startTamlivo: taken, unguarded, or held by a running Tamlivo that could
// not be reached. A command line with options ("-" first) leaves it null: only QApplication
// tells its options from files.
bool handOverFiles(int argc, char** argv, std::unique_ptr<InstanceLock>* lock);

// Ignores SIGXFSZ for the process, asks InstanceLock whether to run (or takes over the lock
// handOverFiles took), makes the working document, then makes and launches the controller,
// which quits with the application. files are the paths the program was started with, as the
// system's bytes (relative ones are taken from the current folder); they reach the plug-in as
// "openImage", asked when the process started.
//
// Null when the program is to end at once; *exitCode then says how: 0 another instance took the
// files, 1 another instance runs but cannot be reached, or the working document cannot be
// created (the user has been told, with the system's reason; nothing of it is left behind), or a
// termination signal ended an alert of the start.
std::unique_ptr<AppController> startTamlivo(QApplication& app, const QByteArrayList& files, ModuleProvider provider,
                                            int* exitCode = nullptr, std::unique_ptr<InstanceLock> lock = nullptr);

// Creates the working document in the Caches folder, a stale one removed first; false after a
// modal alert with its path and the reason when it cannot be created or written.
bool workingDocumentCanBeCreated();

// The file arguments of main's argc and argv, once QApplication has taken its own options out.
QByteArrayList commandLineFiles(int argc, char** argv);
