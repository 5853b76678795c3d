#include "ui/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include "window/texts.h"

namespace zam::ui {
namespace {

// The translator installed by the last call, so that another call can replace it.
QPointer<QTranslator> toolkit;

}  // namespace

void setLanguage(Language language) {
  window::text::setLanguage(language);
  const QLocale locale(language == Language::English ? QLocale::English : QLocale::Japanese);
  QLocale::setDefault(locale);

  // Qt's own texts (the Open dialog, a text box's context menu) in the same language.
  if (toolkit) {
    QCoreApplication::removeTranslator(toolkit);
    delete toolkit;
  }
  auto* qt = new QTranslator(QCoreApplication::instance());
  if (!qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete qt;
    qt = nullptr;
  }
  toolkit = qt;
  if (qt) QCoreApplication::installTranslator(qt);
}

}  // namespace zam::ui
