#include "ui/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include "core/texts.h"

namespace zam::ui {
namespace {

// The translators installed by the last call, so that another call can replace them.
QPointer<QTranslator> program;
QPointer<QTranslator> toolkit;

void replace(QPointer<QTranslator>& slot, QTranslator* translator) {
  if (slot) {
    QCoreApplication::removeTranslator(slot);
    delete slot;
  }
  slot = translator;
  if (translator) QCoreApplication::installTranslator(translator);
}

}  // namespace

void setLanguage(Language language) {
  text::setLanguage(language);
  const QLocale locale(language == Language::English ? QLocale::English : QLocale::Japanese);
  QLocale::setDefault(locale);

  // The window's texts are written in Japanese; English comes from the program's translation.
  QTranslator* own = nullptr;
  if (language == Language::English) {
    own = new QTranslator(QCoreApplication::instance());
    if (!own->load(QStringLiteral(":/i18n/zamverter_en.qm"))) {
      delete own;
      own = nullptr;
    }
  }
  replace(program, own);

  // Qt's own texts (the Open dialog, a text box's context menu) in the same language.
  auto* qt = new QTranslator(QCoreApplication::instance());
  if (!qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete qt;
    qt = nullptr;
  }
  replace(toolkit, qt);
}

}  // namespace zam::ui
