#pragma once
// One connection of the system font dialog to the scene bus: a chosen font is posted as
// "notificationTextFontChanged" with "fontName", the full path of the font's file as fontconfig
// finds it for the font's family, weight and slant, and "fontSize", its point size as a float.
// A font whose file fontconfig cannot name exactly (no file, a face inside a collection, or a
// stand-in of another family) posts nothing and logs one line. The dialog belongs to the shell's
// tool host; the connection never sets or closes it, and deleting it disconnects it. Main thread only.

#include <QObject>
#include <string>

#include "ToolHost.h"

class QFont;
class QFontDialog;
struct _FcPattern;  // fontconfig's FcPattern

class FontPanelMac : public QObject, public tools::PanelConnection {
  Q_OBJECT

 public:
  // Brings the dialog to the front and starts listening to its live changes.
  explicit FontPanelMac(QFontDialog& panel);
  ~FontPanelMac() override;

  void changeFont(const QFont& font);

  // The file of the face fontconfig matches for the font; empty, with one line logged, when the
  // match is a collection's later face or another family, or has no file.
  static std::string fontFile(const QFont& font);
  // The file of a fontconfig match when it is a first face of the family asked for; empty, with
  // one line logged, otherwise.
  static std::string fileOfMatch(const _FcPattern* match, const std::string& family);
};
