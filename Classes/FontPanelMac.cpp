/*
 * Turns a font picked in the Qt font dialog into a font file path and point size posted on the
 * scene bus. The constructor raises the dialog and connects its live changes to changeFont.
 * fontFile builds a fontconfig query from the family without Qt's foundry suffix, the weight and
 * the slant, then substitutes and matches. fileOfMatch accepts only a first face of the asked
 * family that has a file; otherwise the path is empty and nothing is posted.
 */
#include "FontPanelMac.h"

#include <fontconfig/fontconfig.h>

#include <QDebug>
#include <QFont>
#include <QFontDialog>
#include <QFontInfo>
#include <QRegularExpression>

#include "Dictionary.h"
#include "Float.h"
#include "NotificationCenter.h"
#include "String.h"

namespace {

// Qt names a family that several foundries offer "Family [Foundry]"; fontconfig knows "Family".
QByteArray familyName(const QFont& font) {
  QString family = font.family();
  // A trailing bracket is removed, so "Sans [Foundry]" becomes "Sans"; a name without one is
  // unchanged.
  family.remove(QRegularExpression(QStringLiteral("\\s*\\[[^\\]]*\\]$")));
  return family.toUtf8();
}

int slant(QFont::Style style) {
  switch (style) {
    case QFont::StyleItalic: return FC_SLANT_ITALIC;
    case QFont::StyleOblique: return FC_SLANT_OBLIQUE;
    default: return FC_SLANT_ROMAN;
  }
}

// fontconfig compares family names without blanks and case.
QString familyKey(const QString& family) { return QString(family).remove(QLatin1Char(' ')).toCaseFolded(); }

bool hasFamily(const FcPattern* match, const QByteArray& family) {
  const QString wanted = familyKey(QString::fromUtf8(family));
  FcChar8* value = nullptr;
  // Every family value of the match is checked, since a match can carry several.
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
    if (familyKey(QString::fromUtf8(reinterpret_cast<const char*>(value))) == wanted) return true;
  }
  return false;
}

}  // namespace

FontPanelMac::FontPanelMac(QFontDialog& panel) {
  panel.show();
  panel.raise();
  panel.activateWindow();
  connect(&panel, &QFontDialog::currentFontChanged, this, &FontPanelMac::changeFont);
}

FontPanelMac::~FontPanelMac() = default;

void FontPanelMac::changeFont(const QFont& font) {
  const std::string file = fontFile(font);
  if (file.empty()) return;
  scene::Dictionary* dict = scene::Dictionary::create();
  dict->set("fontName", scene::String::create(file));
  // A font given in pixels reports no point size of its own.
  const double size = font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
  dict->set("fontSize", scene::Float::create(static_cast<float>(size)));
  scene::NotificationCenter::shared().post("notificationTextFontChanged", dict);
}

std::string FontPanelMac::fontFile(const QFont& font) {
  const QByteArray family = familyName(font);
  FcPattern* query = FcPatternCreate();
  if (!query) return {};
  FcPatternAddString(query, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
  // Qt's weights are OpenType's.
  FcPatternAddInteger(query, FC_WEIGHT, FcWeightFromOpenType(font.weight()));
  FcPatternAddInteger(query, FC_SLANT, slant(font.style()));
  // Configuration and default substitution fill the query before matching, as fontconfig expects.
  FcConfigSubstitute(nullptr, query, FcMatchPattern);
  FcDefaultSubstitute(query);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, query, &result);
  FcPatternDestroy(query);

  // The path points into match, so it is copied into a std::string before match is destroyed.
  std::string file = match ? fileOfMatch(match, family.toStdString()) : std::string();
  if (match) {
    FcPatternDestroy(match);
  } else {
    qWarning().noquote() << QStringLiteral("Font \"%1\": no match").arg(QString::fromUtf8(family));
  }
  return file;
}

std::string FontPanelMac::fileOfMatch(const FcPattern* match, const std::string& family) {
  FcChar8* path = nullptr;
  int index = 0;
  const char* refusal = nullptr;
  // fontconfig always answers: a stand-in family would set another font than the one chosen,
  // and a collection's later face would open as its first.
  if (!hasFamily(match, QByteArray::fromStdString(family))) {
    refusal = "only a stand-in family";
  } else if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch && index != 0) {
    refusal = "a face inside a collection";
  } else if (FcPatternGetString(match, FC_FILE, 0, &path) != FcResultMatch || !path || !*path) {
    refusal = "no font file";
  }
  if (refusal) {
    qWarning().noquote() << QStringLiteral("Font \"%1\": %2").arg(QString::fromStdString(family), refusal);
    return {};
  }
  return reinterpret_cast<const char*>(path);
}
