/*
 * Edits one ConversionSettings value in a modal dialog, turns such values into text for the
 * per-user store and back, and describes those that differ from the defaults. The dialog works on
 * a copy: showValues fills the controls from a value, cmdOK_Click parses the controls into a fresh
 * value, and only a fully accepted one replaces the copy that settings() returns. The store
 * functions use the same text and parse helpers as the dialog, so both accept the same notation
 * for the base, the ROM size and the fill byte. The two descriptive functions at the end share one
 * table of wording, describe.
 */
#include "ui/frm_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStringList>
#include <QVBoxLayout>
#include <utility>

#include "core/texts.h"
#include "ui/look.h"

namespace zam::ui {
namespace {

// The store's keys, beside MainLeft and MainTop.
const char kAllRecordsKey[] = "AllRecords";
// storeSettings and storedSettings share these names. A renamed key reads as missing, so the value
// a user had saved under the old name falls back to the default.
const char kBaseKey[] = "BaseAddress";
const char kRomSizeKey[] = "RomSize";
const char kFillKey[] = "FillByte";
const char kRecordLengthKey[] = "RecordLength";
const char kLinearKey[] = "LinearAddress";

// The ROM size choice: automatic first, then the sizes of the usual EPROMs and flash parts.
QString automaticText() { return frmSettings::tr("自動"); }
// These are suggestions only, since the box is editable and other sizes can be typed. A text added
// here must be one that parseRomSize accepts, because a picked entry goes through the same check
// as a typed one.
const char* const kRomSizes[] = {"2K",   "4K", "8K", "16K", "32K", "64K", "128K", "256K",
                                 "512K", "1M", "2M", "4M",  "8M",  "16M", "32M",  "64M"};

std::string bytesOf(const QString& text) { return text.trimmed().toStdString(); }

// A missing key yields an invalid QVariant, whose string is empty, so callers see missing and
// empty alike.
QString stored(const QSettings& store, const char* key) {
  return store.value(QLatin1String(key)).toString().trimmed();
}

}  // namespace

// CustomizeWindowHint switches off the default window decorations, leaving only the hints listed
// here. The control pointers have no value until the body creates them, so nothing may call
// showValues before that.
frmSettings::frmSettings(const ConversionSettings& settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      settings_(settings) {
  setObjectName("frmSettings");
  setModal(true);
  setWindowTitle(tr("設定"));
  setWindowIcon(QIcon(iconPath()));

  chkAllRecords = new QCheckBox(tr("開始アドレス・レコード数のレコードも読み込む(&A)"), this);
  chkAllRecords->setToolTip(
      tr("Intel HEXのタイプ03・05レコードとMotorola SのS5・S6レコードも読み込みます．"
         "Binaryへの変換で使用します．"));
  txtBase = new QLineEdit(this);
  txtBase->setToolTip(
      tr("イメージの先頭バイトのアドレスです．0x10000の倍数で指定します．"
         "すべての変換で使用します．"));
  lblBase = new QLabel(tr("ベースアドレス(&B):"), this);
  cboRomSize = new QComboBox(this);
  cboRomSize->setEditable(true);
  // Without NoInsert, pressing Enter on a typed size would add it to the list.
  cboRomSize->setInsertPolicy(QComboBox::NoInsert);
  // The automatic entry must stay first, as showValues selects it by index 0.
  cboRomSize->addItem(automaticText());
  for (const char* size : kRomSizes) cboRomSize->addItem(QLatin1String(size));
  cboRomSize->setToolTip(
      tr("Binaryに変換するときのイメージのサイズです．自動ではデータに合わせて64K，128K，256K，512K"
         "またはM単位のサイズにします．"));
  lblRomSize = new QLabel(tr("ROMサイズ(&R):"), this);
  txtFill = new QLineEdit(this);
  txtFill->setToolTip(tr("Binaryに変換するとき，レコードで指定されないバイトに入れる値です．"));
  lblFill = new QLabel(tr("空き領域の値(&F):"), this);
  spnRecordLength = new QSpinBox(this);
  // The range keeps an invalid length from being entered, which is why cmdOK_Click takes this
  // value without a check.
  spnRecordLength->setRange(1, kMaxHexRecordLength);
  spnRecordLength->setSuffix(tr(" バイト"));
  spnRecordLength->setToolTip(
      tr("Intel HEXとMotorola Sに変換するときの1レコードのデータバイト数です．"
         "Intel HEXは255まで，Motorola Sは250までです．"));
  lblRecordLength = new QLabel(tr("レコード長(&L):"), this);
  chkLinear = new QCheckBox(tr("Intel HEXのアドレスを04レコードだけで指定する(&I)"), this);
  chkLinear->setToolTip(
      tr("Intel HEXに変換するとき，64Kごとに04レコードを出力し，02レコードを使用しません．"));
  cmdDefaults = new QPushButton(tr("既定値に戻す(&D)"), this);
  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdCancel = new QPushButton(tr("キャンセル"), this);
  // The buddy makes the label's Alt+letter shortcut move the focus to its field.
  lblBase->setBuddy(txtBase);
  lblRomSize->setBuddy(cboRomSize);
  lblFill->setBuddy(txtFill);
  lblRecordLength->setBuddy(spnRecordLength);
  const std::pair<QWidget*, const char*> names[] = {{chkAllRecords, "chkAllRecords"},
                                                    {lblBase, "lblBase"},
                                                    {txtBase, "txtBase"},
                                                    {lblRomSize, "lblRomSize"},
                                                    {cboRomSize, "cboRomSize"},
                                                    {lblFill, "lblFill"},
                                                    {txtFill, "txtFill"},
                                                    {lblRecordLength, "lblRecordLength"},
                                                    {spnRecordLength, "spnRecordLength"},
                                                    {chkLinear, "chkLinear"},
                                                    {cmdDefaults, "cmdDefaults"},
                                                    {cmdOK, "cmdOK"},
                                                    {cmdCancel, "cmdCancel"}};
  for (const auto& [widget, name] : names) widget->setObjectName(QLatin1String(name));

  // Enter presses OK; Esc and Cancel close the dialog and change nothing.
  cmdOK->setDefault(true);
  for (QPushButton* b : {cmdDefaults, cmdOK, cmdCancel}) b->setMinimumWidth(twips(this, 1140));
  connect(cmdOK, &QPushButton::clicked, this, &frmSettings::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(cmdDefaults, &QPushButton::clicked, this, &frmSettings::cmdDefaults_Click);

  auto* form = new QFormLayout;
  form->setHorizontalSpacing(twips(this, 120));
  form->setVerticalSpacing(twips(this, 90));
  form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  form->addRow(chkAllRecords);
  form->addRow(lblBase, txtBase);
  form->addRow(lblRomSize, cboRomSize);
  form->addRow(lblFill, txtFill);
  form->addRow(lblRecordLength, spnRecordLength);
  form->addRow(chkLinear);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdDefaults);
  buttons->addStretch(1);
  // The dialog is held at its size hint, where the stretch may shrink to nothing; this spacing
  // still keeps the defaults button apart from OK.
  buttons->addSpacing(twips(this, 240));
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(twips(this, 240), twips(this, 240), twips(this, 240),
                             twips(this, 195));
  column->setSpacing(twips(this, 240));
  column->addLayout(form);
  column->addLayout(buttons);
  // Keeps the dialog at the layout's size hint, so it follows the length of the texts and the user
  // cannot resize it.
  column->setSizeConstraint(QLayout::SetFixedSize);

  showValues(settings);
}

void frmSettings::showValues(const ConversionSettings& s) {
  chkAllRecords->setChecked(s.allRecords);
  txtBase->setText(QString::fromStdString(baseText(s.base)));
  // Size 0 stands for automatic. setEditText changes the text but not the current index, so the
  // choice must be read back with currentText, never by index.
  if (s.romSize == 0)
    cboRomSize->setCurrentIndex(0);
  else
    cboRomSize->setEditText(QString::fromStdString(romSizeText(s.romSize)));
  txtFill->setText(QString::fromStdString(fillText(s.fill)));
  spnRecordLength->setValue(s.recordLength);
  chkLinear->setChecked(s.linear);
}

// Only the controls change here; settings_ keeps its value until OK, so Cancel still undoes this.
void frmSettings::cmdDefaults_Click() { showValues(ConversionSettings{}); }

void frmSettings::refuse(QWidget* field, const QString& text) {
  QMessageBox box(QMessageBox::Critical, QString::fromUtf8(text::kTitleError), text,
                  QMessageBox::Ok, this);
  // Plain text stops Qt from guessing whether the message is rich text.
  box.setTextFormat(Qt::PlainText);
  box.exec();
  // This runs after exec returns, once the box is closed, so the user can type the replacement at
  // once.
  field->setFocus();
  if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
  // A combo box is not a QLineEdit, so its inner editor has to be selected separately.
  if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
    combo->lineEdit()->selectAll();
}

void frmSettings::cmdOK_Click() {
  // The values gather in a local, so a refusal halfway leaves settings_ untouched.
  ConversionSettings s;
  s.allRecords = chkAllRecords->isChecked();
  if (parseBase(bytesOf(txtBase->text()), s.base) != ValueError::None) {
    refuse(txtBase, tr("ベースアドレスが正しくありません．\n"
                       "0x10000の倍数を0～0xFFFF0000の範囲で指定してください．"));
    return;
  }
  const QString size = cboRomSize->currentText().trimmed();
  // The automatic word is no size and skips the parser. romSize then keeps the value of a fresh
  // ConversionSettings, so this relies on that default being 0.
  if (size != automaticText() && parseRomSize(bytesOf(size), s.romSize) != ValueError::None) {
    refuse(cboRomSize, tr("ROMサイズが正しくありません．\n"
                          "1～4096Mの範囲で指定してください (例: 32K，2M)．"));
    return;
  }
  if (parseFill(bytesOf(txtFill->text()), s.fill) != ValueError::None) {
    refuse(txtFill, tr("空き領域の値が正しくありません．\n"
                       "0～0xFFの範囲で指定してください．"));
    return;
  }
  s.recordLength = spnRecordLength->value();
  s.linear = chkLinear->isChecked();
  // The only assignment to settings_ after construction. It comes before accept so that a caller
  // woken by the closing dialog reads the new values.
  settings_ = s;
  accept();
}

// Each key is judged alone, so one bad entry does not discard the others. Defaults are put back
// explicitly after a failed parse, so the result does not depend on what the parser left in the
// field.
ConversionSettings storedSettings(const QSettings& store) {
  ConversionSettings s;
  const ConversionSettings d;
  // Only the exact texts 1 and 0 count; "true", for example, gives the fallback.
  auto flag = [&](const char* key, bool fallback) {
    const QString v = stored(store, key);
    return v == QLatin1String("1") ? true : v == QLatin1String("0") ? false : fallback;
  };
  s.allRecords = flag(kAllRecordsKey, d.allRecords);
  s.linear = flag(kLinearKey, d.linear);
  if (parseBase(bytesOf(stored(store, kBaseKey)), s.base) != ValueError::None) s.base = d.base;
  const QString size = stored(store, kRomSizeKey);
  // "0" is what storeSettings writes for automatic. It bypasses the parser and leaves romSize at
  // its initial value.
  if (size != QLatin1String("0") && parseRomSize(bytesOf(size), s.romSize) != ValueError::None)
    s.romSize = d.romSize;
  if (parseFill(bytesOf(stored(store, kFillKey)), s.fill) != ValueError::None) s.fill = d.fill;
  if (parseRecordLength(bytesOf(stored(store, kRecordLengthKey)), s.recordLength) !=
      ValueError::None)
    s.recordLength = d.recordLength;
  return s;
}

void storeSettings(QSettings& store, const ConversionSettings& s) {
  auto put = [&](const char* key, const std::string& value) {
    store.setValue(QLatin1String(key), QString::fromStdString(value));
  };
  put(kAllRecordsKey, s.allRecords ? "1" : "0");
  put(kBaseKey, baseText(s.base));
  // Automatic is stored as "0" rather than as the dialog's word, which is translated and would not
  // be recognised after a change of language.
  put(kRomSizeKey, s.romSize == 0 ? "0" : romSizeText(s.romSize));
  put(kFillKey, fillText(s.fill));
  put(kRecordLengthKey, std::to_string(s.recordLength));
  put(kLinearKey, s.linear ? "1" : "0");
}

namespace {

struct Described {
  QString word;  // for the toolbar, with its value
  QString name;  // for the toolbar, without it
  QString line;  // for the hover text
};

// The value texts are built before the switch whatever the setting, so romSizeText is also called
// with 0 when the size is automatic.
Described describe(Setting setting, const ConversionSettings& s) {
  const QString base = QString::fromStdString(baseText(s.base));
  const QString size = QString::fromStdString(romSizeText(s.romSize));
  const QString fill = QString::fromStdString(fillText(s.fill));
  const QString length = QString::number(s.recordLength);
  switch (setting) {
    case Setting::AllRecords:
      // An on/off setting has no value to show, so the long and short toolbar forms are the same.
      return {frmSettings::tr("全レコード"), frmSettings::tr("全レコード"),
              frmSettings::tr("開始アドレス・レコード数のレコードも読み込む")};
    case Setting::Base:
      return {frmSettings::tr("ベース%1").arg(base), frmSettings::tr("ベース"),
              frmSettings::tr("ベースアドレス: %1").arg(base)};
    case Setting::RomSize:
      return {frmSettings::tr("ROM%1").arg(size), QStringLiteral("ROM"),
              frmSettings::tr("ROMサイズ: %1").arg(size)};
    case Setting::Fill:
      return {frmSettings::tr("空き%1").arg(fill), frmSettings::tr("空き"),
              frmSettings::tr("空き領域の値: %1").arg(fill)};
    case Setting::RecordLength:
      return {frmSettings::tr("長さ%1").arg(length), frmSettings::tr("長さ"),
              frmSettings::tr("レコード長: %1バイト").arg(length)};
    case Setting::Linear:
      return {frmSettings::tr("04のみ"), frmSettings::tr("04のみ"),
              frmSettings::tr("Intel HEXのアドレスを04レコードだけで指定する")};
  }
  return {};
}

}  // namespace

// The result is either empty or exactly two strings, the long form first. With a record length of
// 32 and linear addressing both differing from the defaults, and listed in that order, it is "長さ32
// 04のみ" and "長さ 04のみ".
QStringList settingsInForce(const ConversionSettings& settings) {
  QStringList words, names;
  for (Setting s : changedSettings(settings)) {
    const Described d = describe(s, settings);
    words << d.word;
    names << d.name;
  }
  // Without this return the list would hold two empty strings and would not count as empty.
  if (words.isEmpty()) return {};
  return {words.join(QLatin1Char(' ')), names.join(QLatin1Char(' '))};
}

QString settingsInForceDetails(const ConversionSettings& settings) {
  QStringList lines;
  for (Setting s : changedSettings(settings)) lines << describe(s, settings).line;
  // Returns before the heading is added, so unchanged settings give no hover text at all.
  if (lines.isEmpty()) return QString();
  return frmSettings::tr("設定:\n") + lines.join(QLatin1Char('\n'));
}

}  // namespace zam::ui
