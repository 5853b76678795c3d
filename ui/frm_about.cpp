/*
 * Builds a modeless dialog of fixed size whose wording is written here, apart from the title and
 * version, which Form_Load takes from the constants of core/version.h. The constructor makes the
 * controls, names them, lays them out and calls Form_Load last. OK and the window's own ways of
 * closing all end in the finished signal, which schedules the deletion.
 */
#include "ui/frm_about.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "core/version.h"
#include "ui/look.h"

namespace zam::ui {

frmAbout::frmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName("frmAbout");
  setModal(false);
  // Texts passed through tr() are looked up once, during construction, so a translator has to be
  // installed before the window is made.
  setWindowTitle(tr("ﾊﾞｰｼﾞｮﾝ情報 ZAM"));
  setWindowIcon(QIcon(iconPath()));
  // Whatever way it is closed, a closed About window is gone; the next request makes a new one.
  connect(this, &QDialog::finished, this, &QObject::deleteLater);

  picIcon = new QLabel(this);
  picIcon->setPixmap(QIcon(iconPath()).pixmap(QSize(32, 32)));
  picIcon->setAlignment(Qt::AlignCenter);
  picIcon->setFixedSize(twips(this, 540), twips(this, 540));
  // The grey is painted only because the label fills its own background; otherwise the dialog's
  // would show through.
  picIcon->setAutoFillBackground(true);
  QPalette grey = picIcon->palette();
  grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  picIcon->setPalette(grey);

  // A copy of the dialog's palette with one role changed, for the title, description and
  // disclaimer. The other labels keep the inherited text colour.
  QPalette black = palette();
  black.setColor(QPalette::WindowText, Qt::black);
  lblTitle = new QLabel(this);
  QFont titleFont = font();
  // Scales the dialog's point size, 9 points giving 14.4; a font sized in pixels reports -1 and
  // cannot be scaled this way.
  titleFont.setPointSizeF(font().pointSizeF() * 1.6);
  lblTitle->setFont(titleFont);
  lblTitle->setPalette(black);
  lblVersion = new QLabel(this);
  lblDescription =
      new QLabel(tr("ROMライターに使用するソースファイルの形式を変更するソフトです．"), this);
  lblDescription->setWordWrap(true);
  lblDescription->setFixedWidth(twips(this, 3885));
  lblDescription->setPalette(black);
  Label1 = new QLabel(tr("変換可能な形式: "), this);
  Label2 = new QLabel(QStringLiteral("Binary, Intel HEX, Motorola S"), this);
  // An etched separator: a sunken line shows the grey and the white line of the etching.
  Line1 = new QFrame(this);
  Line1->setFrameShape(QFrame::HLine);
  Line1->setFrameShadow(QFrame::Sunken);
  // The adjacent literals form one string, so a translation must have the whole of it as its
  // source text, not the separate pieces.
  lblDisclaimer = new QLabel(
      tr("警告: ... "
         "このソフトは製作途上のβバージョンです．このソフトを使用して発生した損害について，"
         "作者はこれを保証しません．"),
      this);
  lblDisclaimer->setWordWrap(true);
  // Fixes where the wrapped lines break; the label's height follows from that.
  lblDisclaimer->setFixedWidth(twips(this, 3870));
  lblDisclaimer->setPalette(black);
  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setMinimumWidth(twips(this, 1140));
  // Enter presses OK as the default button; Esc closes the dialog as its cancel button.
  cmdOK->setDefault(true);
  cmdOK->setAutoDefault(true);
  connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
  const std::pair<QWidget*, const char*> names[] = {{picIcon, "picIcon"},
                                                    {lblTitle, "lblTitle"},
                                                    {lblVersion, "lblVersion"},
                                                    {lblDescription, "lblDescription"},
                                                    {Label1, "Label1"},
                                                    {Label2, "Label2"},
                                                    {Line1, "Line1"},
                                                    {lblDisclaimer, "lblDisclaimer"},
                                                    {cmdOK, "cmdOK"}};
  // Dereferences the pointers listed above, so a control added to the list must already have been
  // created.
  for (const auto& [widget, name] : names) widget->setObjectName(QLatin1String(name));

  auto* texts = new QVBoxLayout;
  texts->setSpacing(twips(this, 60));
  texts->addWidget(lblTitle);
  texts->addWidget(lblVersion);
  texts->addWidget(lblDescription);
  auto* head = new QHBoxLayout;
  head->setSpacing(twips(this, 270));
  head->addWidget(picIcon, 0, Qt::AlignTop);
  head->addLayout(texts);
  head->addStretch(1);

  auto* formats = new QVBoxLayout;
  // Measured from the same left edge as the head row, where the texts begin at 540 + 270 = 810;
  // these lines therefore sit 30 twips further in.
  formats->setContentsMargins(twips(this, 840), 0, 0, 0);
  formats->setSpacing(0);
  formats->addWidget(Label1);
  formats->addWidget(Label2);

  auto* foot = new QHBoxLayout;
  foot->addSpacing(twips(this, 15));
  foot->addWidget(lblDisclaimer, 0, Qt::AlignTop);
  foot->addStretch(1);
  foot->addWidget(cmdOK, 0, Qt::AlignBottom);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(twips(this, 240), twips(this, 240), twips(this, 150),
                             twips(this, 195));
  column->setSpacing(twips(this, 120));
  column->addLayout(head);
  column->addLayout(formats);
  column->addWidget(Line1);
  column->addLayout(foot);
  // The window follows the layout's size hint, so it also grows to hold the texts that Form_Load
  // sets afterwards.
  column->setSizeConstraint(QLayout::SetFixedSize);

  // Has to come after the labels exist, since it writes into two of them.
  Form_Load();
}

void frmAbout::Form_Load() {
  // Each arg() fills the lowest-numbered place left, so the order of the calls matters: 1, 2 and 3
  // give "Version 1.2.3".
  lblVersion->setText(
      QStringLiteral("Version %1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionPatch));
  lblTitle->setText(QString::fromLatin1(kAppTitle));
}

// On a visible dialog close() goes through reject(), which emits finished. The deletion waits for
// the event loop, so the object outlives this click.
void frmAbout::cmdOK_Click() { close(); }

}  // namespace zam::ui
