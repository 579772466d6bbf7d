#pragma once
// One finger or pointer from press to release. Locations are window points, origin bottom-left;
// the view location is as the host gave it (y down).
//
// No GL header here: a Qt host includes this file.

#include "Geometry.h"
#include "Ref.h"

namespace scene {

class Touch : public Ref {
 public:
  static Touch* create(int id, Point viewPoint, Point location) {
    return autoreleased(new Touch(id, viewPoint, location));
  }
  Touch(int id, Point viewPoint, Point location)
      : m_id(id), m_view(viewPoint), m_location(location), m_previous(location), m_start(location) {}

  int id() const { return m_id; }
  Point location() const { return m_location; }
  Point previousLocation() const { return m_previous; }
  Point startLocation() const { return m_start; }
  Point locationInView() const { return m_view; }

  void moveTo(Point viewPoint, Point location) {
    m_previous = m_location;
    m_view = viewPoint;
    m_location = location;
  }

 private:
  int m_id;
  Point m_view, m_location, m_previous, m_start;
};

}  // namespace scene
