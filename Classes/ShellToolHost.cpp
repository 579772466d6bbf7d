/*
 * Adapts the painting tools' host interface to the shell. Each tool tip, tracking, state, clear,
 * import and alert call passes its strings as C strings to the global bridge function of the same
 * name, and the folder and clock calls forward to the path helpers. The colour panel is one Qt
 * dialog made on first use, and so is the font panel. Every connection that openColorPanel() or
 * openFontPanel() returns works on that same dialog.
 */
#include "ShellToolHost.h"

#include <QColorDialog>
#include <QFontDatabase>
#include <QFontDialog>

#include "Bridges.h"
#include "ColorPanelMac.h"
#include "FontPanelMac.h"
#include "PathHelpers.h"

// Defaulted here, where QColorDialog and QFontDialog are complete types, because the unique_ptr
// members must be able to destroy them.
ShellToolHost::ShellToolHost() = default;
ShellToolHost::~ShellToolHost() = default;

// The :: prefix picks the global bridge, not this member of the same name.
void ShellToolHost::refreshToolTipArea(int key, bool enable, float x, float y, float width, float height,
                                       const std::string& text) {
  ::refreshToolTipArea(key, enable, x, y, width, height, text.c_str());
}

void ShellToolHost::postAddMouseTrackingArea(const std::string& name, float x, float y, float width, float height) {
  ::postAddMouseTrackingArea(name.c_str(), x, y, width, height);
}

void ShellToolHost::postRemoveMouseTrackingArea(const std::string& name) {
  ::postRemoveMouseTrackingArea(name.c_str());
}

void ShellToolHost::postSetSketoraState(const std::string& state) { ::postSetSketoraState(state.c_str()); }
void ShellToolHost::postClearLayer() { ::postClearLayer(); }
void ShellToolHost::postImportBackgroundImage() { ::postImportBackgroundImage(); }

void ShellToolHost::postShowAlert(const std::string& message, const std::string& informative) {
  ::postShowAlert(message.c_str(), informative.c_str());
}

std::string ShellToolHost::getFavouriteBrushConfigPath() { return ::getFavouriteBrushConfigPath(); }
std::string ShellToolHost::getTemporaryDirectory() { return ::getTemporaryDirectory(); }
double ShellToolHost::getTimeIntervalSince1970() { return ::getTimeIntervalSince1970(); }

// Qt's own dialogs: a native one may be modal and send no live changes. No buttons, as the
// changes apply at once and the user closes the dialog.
QColorDialog& ShellToolHost::colorDialog() {
  // Made once; later calls return the same dialog with whatever the user last left in it.
  if (!m_colorDialog) {
    m_colorDialog = std::make_unique<QColorDialog>();
    m_colorDialog->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
    m_colorDialog->setModal(false);
  }
  return *m_colorDialog;
}

QFontDialog& ShellToolHost::fontDialog() {
  if (!m_fontDialog) {
    m_fontDialog = std::make_unique<QFontDialog>();
    m_fontDialog->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    m_fontDialog->setModal(false);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(72);
    m_fontDialog->setCurrentFont(font);
  }
  return *m_fontDialog;
}

// A new connection on each call, all over the one dialog; the tag is passed on unchanged.
std::unique_ptr<tools::PanelConnection> ShellToolHost::openColorPanel(int tag) {
  return std::make_unique<ColorPanelMac>(colorDialog(), tag);
}

std::unique_ptr<tools::PanelConnection> ShellToolHost::openFontPanel() {
  return std::make_unique<FontPanelMac>(fontDialog());
}
