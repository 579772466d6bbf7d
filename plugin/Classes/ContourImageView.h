#pragma once
// The outlines view: a child of the scribble view that shows the watershed lines of the blur-level
// regions over the photo's rectangle in blur-level mode. It draws the shared outlines picture
// scaled into its frame and lets every mouse event through to the scribble view beneath.

#include <QWidget>

#include "FocusImage.h"

class ContourImageView : public QWidget {
  Q_OBJECT

 public:
  explicit ContourImageView(QWidget* parent = nullptr);

  // Null shows nothing.
  void setImage(SharedFocusImage image);
  const SharedFocusImage& image() const { return m_image; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SharedFocusImage m_image;
};
