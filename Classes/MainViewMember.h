#pragma once
// How the main view's tool setters hold a member: retained, tagged for lookups among its children,
// the old one released.

template <class T>
void keepMainViewMember(T*& member, T* value, int tag) {
  if (value) {
    value->retain();
    value->setTag(tag);
  }
  if (member) member->release();
  member = value;
}
