/*
 * Builds the playback bar and turns its buttons into bus posts. init subscribes to the progress
 * notification and the destructor unsubscribes. setContentSize creates the controls once and lays
 * them out again on every call. Speed goes by halving and doubling between 1 and 32. The
 * play/pause image follows the bar's own playing flag, which it flips on each press.
 */
#include "PlayBar.h"

#include <string>

#include "InterfaceImages.h"
#include "Integer.h"
#include "NotificationCenter.h"
#include "ToolHost.h"

namespace {

constexpr const char* kPlayImage = "property_play_play.png";
constexpr const char* kPauseImage = "property_play_pause.png";
constexpr int kButtonPriority = -10;

// A button's picture: the whole image stretched, as the button's own size.
scene::Scale9Sprite* wholeImage(const char* name) {
  // The rect covers the texture's full pixel size, so the stretched sprite shows the whole image.
  scene::Texture2D* texture = tools::interfaceTexture(name);
  return tools::interfaceScale9(name,
                                scene::Rect(0, 0, float(texture->pixelsWide()), float(texture->pixelsHigh())));
}

}  // namespace

PlayBar* PlayBar::create() {
  auto* bar = new PlayBar;
  if (!bar->init()) {
    bar->release();
    return nullptr;
  }
  return scene::autoreleased(bar);
}

bool PlayBar::init() {
  if (!tools::CIBar::init()) return false;
  scene::NotificationCenter::shared().addObserver(this, &PlayBar::progressChanged, "notificationPlayProgressValue");
  return true;
}

PlayBar::~PlayBar() {
  scene::NotificationCenter::shared().removeObserver(this, "notificationPlayProgressValue");
  removeAllChildren(true);
}

void PlayBar::setContentSize(scene::Size size) {
  tools::CIBar::setContentSize(size);
  createControls(size.width, size.height);
}

scene::ControlButton* PlayBar::makeButton(const char* image, void (PlayBar::*action)(scene::Ref*)) {
  scene::ControlButton* button = scene::ControlButton::create(wholeImage(image));
  button->addTarget(this, action, scene::Control::kEventTouchUpInside);
  button->setTouchPriority(kButtonPriority);
  addChild(button, 1);
  return button;
}

void PlayBar::createControls(float width, float height) {
  if (!m_pIcon) {
    m_pIcon = tools::interfaceSprite("tool_play.png");
    addChild(m_pIcon, 1);
    m_pSpeedDown = makeButton("property_play_speeddown.png", &PlayBar::speedDown);
    m_pReplay = makeButton("property_play_again.png", &PlayBar::playAgain);
    m_pPlayPause = makeButton(kPlayImage, &PlayBar::playOrPause);
    // Starts as playing, which playPauseImage pairs with the play image the button was just made
    // with.
    m_bPlaying = true;
    m_pSpeedUp = makeButton("property_play_speedup.png", &PlayBar::speedUp);
    m_pEdit = makeButton("property_play_edit.png", &PlayBar::editPlayback);
    m_pExit = makeButton("property_play_exit.png", &PlayBar::exitPlayback);
    // Null when no font matches: the bar then goes without its speed label.
    m_pSpeedLabel = scene::Label::create("X32", "Arial", 15);
    if (m_pSpeedLabel) addChild(m_pSpeedLabel, 1);
    m_pTrack = tools::interfaceSprite("property_play_track.png");
    addChild(m_pTrack, 0);
    // Bar type, midpoint (0,0) and change rate (1,0) make the progress fill horizontally from the
    // left.
    m_pProgress = scene::ProgressTimer::create(tools::interfaceSprite("property_play_process.png"));
    m_pProgress->setType(scene::ProgressTimer::Type::Bar);
    m_pProgress->setMidpoint({0, 0});
    m_pProgress->setBarChangeRate({1, 0});
    addChild(m_pProgress, 1);
    showSpeed();
  }

  // Every button is sized like the "again" image (b by c). d is the track width and f the label
  // width, measured at size 14. a is what the six buttons leave after the separator, and it is
  // shared by the track, the label and five equal gaps.
  const double W = width, H = height, s = getSeparatorX();
  const double y = H / 2;
  scene::Texture2D* again = tools::interfaceTexture("property_play_again.png");
  const double b = again->pixelsWide(), c = again->pixelsHigh();
  const double trackWidth = tools::interfaceTexture("property_play_track.png")->pixelsWide();
  double d = trackWidth;
  scene::Label* measure = scene::Label::create("X32", "Arial", 14);
  const double f = measure ? measure->contentSize().width : 0;

  const double a = W - s - 6 * b;
  // Example: W = 1000, s = 60, b = 40, d = 400, f = 30 gives a = 700 and g = (700 - 400 - 30) / 5
  // = 54.
  double g = (a - d - f) / 5;
  double trackScale = 1;
  if (g < kMinGap) {
    // Too narrow for the groups and their gaps: the track gives way.
    d = a - f - 5 * kMinGap;
    trackScale = trackWidth > 0 ? d / trackWidth : 1;
    g = kMinGap;
  }

  const auto place = [y](scene::Node* node, double x) { node->setPosition(float(x), float(y)); };
  m_pIcon->setPosition(float(s / 2), float(H / 2 + 1));
  for (scene::ControlButton* button : {m_pSpeedDown, m_pReplay, m_pPlayPause, m_pSpeedUp, m_pEdit, m_pExit})
    button->setPreferredSize({float(b), float(c)});
  // Left to right: a gap, four buttons edge to edge, a gap, the label, a gap, the track, a gap,
  // then edit and exit. The fifth gap is left at the right end: with the numbers above, exit ends
  // at 946 = 1000 - 54.
  place(m_pSpeedDown, s + g + b / 2);
  place(m_pReplay, s + g + 3 * b / 2);
  place(m_pPlayPause, s + g + 5 * b / 2);
  place(m_pSpeedUp, s + g + 7 * b / 2);
  if (m_pSpeedLabel) place(m_pSpeedLabel, s + 2 * g + 4 * b + f / 2);
  place(m_pTrack, s + 3 * g + 4 * b + f + d / 2);
  place(m_pProgress, s + 3 * g + 4 * b + f + d / 2);
  // Track and progress share one position and one scale, so the fill lies over the track.
  m_pTrack->setScaleX(float(trackScale));
  m_pProgress->setScaleX(float(trackScale));
  place(m_pEdit, s + 4 * g + 4.5 * b + f + d);
  place(m_pExit, s + 4 * g + 5.5 * b + f + d);
}

void PlayBar::progressChanged(scene::Ref* percent) {
  auto* p = dynamic_cast<scene::Integer*>(percent);
  // Anything other than an Integer is ignored, as is any value while the bar is not yet built.
  if (p && m_pProgress) m_pProgress->setPercentage(float(p->value()));
}

void PlayBar::showSpeed() {
  // Shows the current speed, for example "X8".
  if (m_pSpeedLabel) m_pSpeedLabel->setString("X" + std::to_string(m_nSpeed));
}

const char* PlayBar::playPauseImage() const { return m_bPlaying ? kPlayImage : kPauseImage; }

void PlayBar::showPlayState() {
  if (m_pPlayPause)
    m_pPlayPause->setBackgroundSpriteForState(wholeImage(playPauseImage()), scene::Control::kStateNormal);
}

void PlayBar::speedDown(scene::Ref*) {
  // Halving stops at 1 (32, 16, 8, 4, 2, 1). The speed is posted even when it did not change.
  if (m_nSpeed > 1) m_nSpeed /= 2;
  showSpeed();
  scene::NotificationCenter::shared().post("notificationPlaySpeedValue", scene::Integer::create(m_nSpeed));
}

void PlayBar::speedUp(scene::Ref*) {
  // Starting from 32, doubling a power of two never passes kMaxSpeed. At the limit the unchanged
  // speed is still posted.
  if (m_nSpeed < kMaxSpeed) m_nSpeed *= 2;
  showSpeed();
  scene::NotificationCenter::shared().post("notificationPlaySpeedValue", scene::Integer::create(m_nSpeed));
}

// The bar empties at once, before the playback view posts again.
void PlayBar::playAgain(scene::Ref*) {
  if (m_pProgress) m_pProgress->setPercentage(0);
  scene::NotificationCenter::shared().post("notificationPlayAgain");
}

void PlayBar::playOrPause(scene::Ref*) {
  // The post carries no state, so the bar's flag and the playback agree only while every toggle
  // reaches both.
  m_bPlaying = !m_bPlaying;
  showPlayState();
  scene::NotificationCenter::shared().post("notificationPlayOrPause");
}

// The alert does not wait for its answer.
void PlayBar::editPlayback(scene::Ref*) {
  tools::ToolHost::current().postShowAlert("", "Edit the playing Layer!");
  scene::NotificationCenter::shared().post("notificationPlayEdit");
}

void PlayBar::exitPlayback(scene::Ref*) { scene::NotificationCenter::shared().post("notificationPlayExit"); }

void PlayBar::resetSpeed() {
  // Only the bar's own state is reset; nothing is posted to the playback.
  m_nSpeed = kMaxSpeed;
  showSpeed();
  if (m_pProgress) m_pProgress->setPercentage(0);
  m_bPlaying = true;
  showPlayState();
}
