#pragma once
// The result view's three foreground filter controls and what they do: the filter list ("Null",
// then the catalogue's filters), the parameter list of the chosen filter and the slider of the
// chosen parameter. The chosen filter runs over the cut-out and its picture, rendered at the
// photo's working size, becomes the shown foreground (foregroundRendered), which the view draws,
// saves and copies.
//
// Choosing one filter after another applies it to the filtered foreground (the filters
// accumulate); "Null" returns to the plain cut-out. Slider moves are coalesced: however many come
// in one turn of the event loop, one render follows with the newest value.
//
// Main thread only. The controls are children of the area they are built in; the object owns
// the applied filter handle.

#include <QImage>
#include <QObject>
#include <QSize>

#include <memory>

struct IMAGE_FILTER_HANDLE;
class QComboBox;
class QSlider;
class QWidget;

namespace fx {
class RgbaImage;
}

class ForegroundFilterControls : public QObject {
  Q_OBJECT

 public:
  // Slider positions a parameter's range is divided into.
  static constexpr int kSliderSteps = 1000;

  // Builds the controls inside area (laid out left to right), filled and disabled as an empty
  // view has them.
  explicit ForegroundFilterControls(QWidget* area, QObject* parent = nullptr);
  ~ForegroundFilterControls() override;

  // The size every rendered foreground has; empty renders at the cut-out's own size.
  void setImageSize(QSize size) { m_imageSize = size; }
  // A new cut-out (premultiplied RGBA): the plain cut-out becomes the filters' input and
  // refreshFilterUI applies the first filter. A null image leaves everything as it is.
  void setCutOut(const QImage& cutOut);

  // The controls' behaviour, under the names the view's actions have.
  void refreshFilterUI();
  void dealFilterForegroundImage();
  void setForegroundFilter(int index);
  void setForegroundFilterPara(int index);
  void setForegroundFilterSlider(float value);
  void onForegroundFilter();
  void onForegroundFilterPara();
  void onForegroundFilterSlider();

  // ---- state, for the view and tests --------------------------------------------------------------
  QComboBox* filterList() const { return m_filterPopBtnForeground; }
  QComboBox* parameterList() const { return m_filterParaPopBtnForeground; }
  QSlider* slider() const { return m_sliderFilterForeground; }
  float sliderValue() const;
  float sliderMinimum() const { return m_sliderMinimum; }
  float sliderMaximum() const { return m_sliderMaximum; }
  int currentFilterIndex() const { return m_nCurrentForegroundFilterIndex; }
  QImage shownForeground() const { return m_shownForeground; }

 signals:
  // The foreground to show now: the plain cut-out or its filtered form.
  void foregroundRendered(const QImage& foreground);

 private:
  void setSliderRange(float minimum, float maximum, float value);
  void showForeground(const QImage& image);
  // The picture at the working size; a picture of that size is shown as it is.
  QImage render(const std::shared_ptr<const fx::RgbaImage>& image) const;
  void scheduleSliderRender();

  QComboBox* m_filterPopBtnForeground = nullptr;
  QComboBox* m_filterParaPopBtnForeground = nullptr;
  QSlider* m_sliderFilterForeground = nullptr;
  float m_sliderMinimum = 0, m_sliderMaximum = 1;
  bool m_sliderRenderQueued = false;

  QSize m_imageSize;
  QImage m_showImage;  // the cut-out as delivered
  std::shared_ptr<const fx::RgbaImage> m_cutOut;  // the same, as the filters take it
  std::shared_ptr<const fx::RgbaImage> m_filterCIImageForeground;
  IMAGE_FILTER_HANDLE* m_imageFilterHandleForeground = nullptr;
  int m_nCurrentForegroundFilterIndex = -1;
  QImage m_shownForeground;
};
