/*
 * Builds a modeless dialog of fixed size from the strings in window::AboutTexts. The constructor
 * does all the work: window properties, controls, object names, then nested layouts. It reads the
 * strings only while it runs, so later changes to them do not reach an open window. From then on
 * Qt's signals drive the dialog: closing it emits finished, which schedules its deletion, so a
 * pointer to it must not be used much past the close.
 */
#include "ui/about_window.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "ui/look.h"

namespace zam::ui {

// CustomizeWindowHint drops the default decorations, so only the title, system menu and close
// button named here are asked for. The last flag matters on Windows alone.
AboutWindow::AboutWindow(const window::AboutTexts& texts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName("aboutWindow");
  setModal(false);
  setWindowTitle(fromUtf8(texts.caption));
  setWindowIcon(QIcon(iconPath()));
  // Whatever way it is closed, a closed About window is gone; the next request makes a new one.
  connect(this, &QDialog::finished, this, &QObject::deleteLater);

  icon_ = new QLabel(this);
  icon_->setPixmap(QIcon(iconPath()).pixmap(QSize(32, 32)));
  icon_->setAlignment(Qt::AlignCenter);
  icon_->setFixedSize(twips(this, 540), twips(this, 540));
  // A child label shows its parent's background unless told to fill its own; without this the grey
  // set below would not appear.
  icon_->setAutoFillBackground(true);
  QPalette grey = icon_->palette();
  grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  icon_->setPalette(grey);

  QPalette black = palette();
  black.setColor(QPalette::WindowText, Qt::black);
  title_ = new QLabel(fromUtf8(texts.title), this);
  QFont titleFont = font();
  // The dialog's font must be sized in points, as pointSizeF() is -1 for one sized in pixels. 10
  // points give a 16-point title.
  titleFont.setPointSizeF(font().pointSizeF() * 1.6);
  title_->setFont(titleFont);
  title_->setPalette(black);
  version_ = new QLabel(fromUtf8(texts.version), this);
  description_ = new QLabel(fromUtf8(texts.description), this);
  description_->setWordWrap(true);
  // The fixed width decides where the wrapped text breaks, and so how tall the label and the
  // window become.
  description_->setFixedWidth(twips(this, 3885));
  description_->setPalette(black);
  formatsLabel_ = new QLabel(fromUtf8(texts.formatsLabel), this);
  formats_ = new QLabel(fromUtf8(texts.formats), this);
  // An etched separator: a sunken line shows the grey and the white line of the etching.
  separator_ = new QFrame(this);
  separator_->setFrameShape(QFrame::HLine);
  separator_->setFrameShadow(QFrame::Sunken);
  disclaimer_ = new QLabel(fromUtf8(texts.disclaimer), this);
  disclaimer_->setWordWrap(true);
  disclaimer_->setFixedWidth(twips(this, 3870));
  disclaimer_->setPalette(black);
  okButton_ = new QPushButton(fromUtf8(texts.ok), this);
  okButton_->setMinimumWidth(twips(this, 1140));
  // Enter presses OK as the default button; Esc closes the dialog as its cancel button.
  okButton_->setDefault(true);
  okButton_->setAutoDefault(true);
  connect(okButton_, &QPushButton::clicked, this, &QDialog::close);
  // Must come after the last control is made: the members have no initial values and the loop
  // dereferences them.
  const std::pair<QWidget*, const char*> names[] = {{icon_, "icon"},
                                                    {title_, "title"},
                                                    {version_, "version"},
                                                    {description_, "description"},
                                                    {formatsLabel_, "formatsLabel"},
                                                    {formats_, "formats"},
                                                    {separator_, "separator"},
                                                    {disclaimer_, "disclaimer"},
                                                    {okButton_, "okButton"}};
  for (const auto& [widget, name] : names) widget->setObjectName(QLatin1String(name));

  auto* head = new QHBoxLayout;
  auto* textColumn = new QVBoxLayout;
  textColumn->setSpacing(twips(this, 60));
  textColumn->addWidget(title_);
  textColumn->addWidget(version_);
  textColumn->addWidget(description_);
  head->setSpacing(twips(this, 270));
  head->addWidget(icon_, 0, Qt::AlignTop);
  head->addLayout(textColumn);
  head->addStretch(1);

  auto* formatRows = new QVBoxLayout;
  // The icon's 540 and the 270 gap put the text column at 810, so these lines start 30 twips to
  // its right.
  formatRows->setContentsMargins(twips(this, 840), 0, 0, 0);
  formatRows->setSpacing(0);
  formatRows->addWidget(formatsLabel_);
  formatRows->addWidget(formats_);

  auto* foot = new QHBoxLayout;
  foot->addSpacing(twips(this, 15));
  foot->addWidget(disclaimer_, 0, Qt::AlignTop);
  foot->addStretch(1);
  foot->addWidget(okButton_, 0, Qt::AlignBottom);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(twips(this, 240), twips(this, 240), twips(this, 150),
                             twips(this, 195));
  column->setSpacing(twips(this, 120));
  column->addLayout(head);
  column->addLayout(formatRows);
  column->addWidget(separator_);
  column->addLayout(foot);
  // Keeps the dialog at the layout's size hint, so the user cannot resize it.
  column->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace zam::ui
