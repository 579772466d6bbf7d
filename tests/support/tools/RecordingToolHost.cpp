/*
 * Records each ToolHost call as one text line in `lines`, with floats printed through %g. The
 * constructor installs this host and the destructor installs null, so the host must live for the
 * whole span of the test. Opening a panel logs the open line and returns a RecordingConnection.
 * That connection appends the matching close line when it is destroyed, so tests can check the
 * order of opening and closing. linesStartingWith filters the log by a prefix.
 */
#include "RecordingToolHost.h"

#include <cstdio>

namespace tooltest {

namespace {
// %g drops trailing zeros, so 10.0 prints as "10" and 2.5 as "2.5". It switches to exponent form
// for very small values, so 0.00001 prints as "1e-05".
std::string number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", double(v));
  return text;
}
}  // namespace

RecordingToolHost::RecordingToolHost() { tools::ToolHost::install(this); }

// Installing null on the way out leaves no host pointer to a destroyed object.
RecordingToolHost::~RecordingToolHost() { tools::ToolHost::install(nullptr); }

void RecordingToolHost::refreshToolTipArea(int key, bool enable, float x, float y, float width, float height,
                                           const std::string& text) {
  lines.push_back("refreshToolTipArea " + std::to_string(key) + " " + (enable ? "1" : "0") + " " + number(x) +
                  " " + number(y) + " " + number(width) + " " + number(height) + " " + text);
}

void RecordingToolHost::postAddMouseTrackingArea(const std::string& name, float x, float y, float width,
                                                 float height) {
  lines.push_back("postAddMouseTrackingArea " + name + " " + number(x) + " " + number(y) + " " + number(width) +
                  " " + number(height));
}

void RecordingToolHost::postRemoveMouseTrackingArea(const std::string& name) {
  lines.push_back("postRemoveMouseTrackingArea " + name);
}

void RecordingToolHost::postSetSketoraState(const std::string& state) { lines.push_back("postSetSketoraState " + state); }
void RecordingToolHost::postClearLayer() { lines.push_back("postClearLayer"); }
void RecordingToolHost::postImportBackgroundImage() { lines.push_back("postImportBackgroundImage"); }

void RecordingToolHost::postShowAlert(const std::string& message, const std::string& informative) {
  lines.push_back("postShowAlert " + message + " | " + informative);
}

namespace {

// Writes its closing line when dropped; the host outlives the connections it hands out.
class RecordingConnection : public tools::PanelConnection {
 public:
  RecordingConnection(std::vector<std::string>& lines, std::string closing)
      : lines_(lines), closing_(std::move(closing)) {}
  // The close line is written here, so dropping the unique_ptr is what logs it.
  ~RecordingConnection() override { lines_.push_back(closing_); }

 private:
  // This is a reference into the host's vector, so the host must outlive every connection it
  // returns.
  std::vector<std::string>& lines_;
  std::string closing_;
};

}  // namespace

std::unique_ptr<tools::PanelConnection> RecordingToolHost::openColorPanel(int tag) {
  lines.push_back("openColorPanel " + std::to_string(tag));
  return std::make_unique<RecordingConnection>(lines, "closeColorPanel " + std::to_string(tag));
}

std::unique_ptr<tools::PanelConnection> RecordingToolHost::openFontPanel() {
  lines.push_back("openFontPanel");
  return std::make_unique<RecordingConnection>(lines, "closeFontPanel");
}

std::vector<std::string> RecordingToolHost::linesStartingWith(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& line : lines) {
    // An empty prefix matches every line, so the result is then the whole log.
    if (line.starts_with(prefix)) found.push_back(line);
  }
  return found;
}

}  // namespace tooltest
