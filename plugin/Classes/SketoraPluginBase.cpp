#include "SketoraPluginBase.h"

SketoraPluginBase::SketoraPluginBase() = default;
SketoraPluginBase::~SketoraPluginBase() = default;

void SketoraPluginBase::run() { m_bActive = true; }
void SketoraPluginBase::stop() { m_bActive = false; }

// Nothing logs plug-in events of their own yet; the base passes them by.
void SketoraPluginBase::undo(myeventinfo*) {}
void SketoraPluginBase::redo(myeventinfo*) {}
void SketoraPluginBase::play(myeventinfo*) {}
