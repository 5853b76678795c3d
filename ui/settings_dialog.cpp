/*
 * Builds the settings form in code and carries values between its controls and a
 * window::SettingsEntry, which holds them as text, flags and choice numbers. The constructor
 * creates the controls, connects the buttons, lays everything out and fills the fields last. The
 * opening values and the restored defaults both reach the fields through showEntry, and entry()
 * reads the fields back. OK passes that entry to window::checkEntry, and only an accepted result
 * replaces settings_, so after Cancel settings() still gives what the caller passed in.
 */
#include "ui/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "core/texts.h"
#include "ui/look.h"
#include "window/texts.h"

namespace zam::ui {
namespace {

std::string utf8Of(const QString& text) { return text.toStdString(); }

}  // namespace

// CustomizeWindowHint switches off the default title bar hints, so the title, system menu and
// close button have to be named one by one. The controls get the dialog as their parent, which
// deletes them with itself; the raw member pointers own nothing.
SettingsDialog::SettingsDialog(const ConversionSettings& settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      settings_(settings) {
  namespace text = window::text;
  setObjectName("settingsDialog");
  setModal(true);
  setWindowTitle(fromUtf8(text::kSettings));
  setWindowIcon(QIcon(iconPath()));

  allRecordsCheck_ = new QCheckBox(fromUtf8(text::kReadAllRecordsItem), this);
  allRecordsCheck_->setToolTip(fromUtf8(text::kReadAllRecordsHint));
  baseEdit_ = new QLineEdit(this);
  baseEdit_->setToolTip(fromUtf8(text::kBaseAddressHint));
  baseLabel_ = new QLabel(fromUtf8(text::kBaseAddressItem), this);
  romSizeCombo_ = new QComboBox(this);
  romSizeCombo_->setEditable(true);
  // A typed size must not become a new item of the list when Enter is pressed; it stays in the
  // edit field, where entry() reads it.
  romSizeCombo_->setInsertPolicy(QComboBox::NoInsert);
  for (const std::string& size : window::romSizeChoices()) romSizeCombo_->addItem(fromUtf8(size));
  romSizeCombo_->setToolTip(fromUtf8(text::kRomSizeHint));
  romSizeLabel_ = new QLabel(fromUtf8(text::kRomSizeItem), this);
  fillEdit_ = new QLineEdit(this);
  fillEdit_->setToolTip(fromUtf8(text::kFillHint));
  fillLabel_ = new QLabel(fromUtf8(text::kFillItem), this);
  // A text field like the others, so that a wrong value gets OK's Error box instead of being cut
  // to what fits as it is typed.
  recordLengthEdit_ = new QLineEdit(this);
  recordLengthEdit_->setToolTip(fromUtf8(text::kRecordLengthHint));
  recordLengthUnit_ = new QLabel(fromUtf8(text::kBytesAfterLength), this);
  recordLengthLabel_ = new QLabel(fromUtf8(text::kRecordLengthItem), this);
  linearCheck_ = new QCheckBox(fromUtf8(text::kLinearItem), this);
  linearCheck_->setToolTip(fromUtf8(text::kLinearHint));
  chipsCombo_ = new QComboBox(this);
  // The choice's number goes in as the item's data. showEntry and entry() work with that data and
  // not with the position, so the choices can be reordered without changing what a setting means.
  for (const window::Choice& c : window::kChipChoices)
    chipsCombo_->addItem(fromUtf8(*c.text), c.value);
  chipsCombo_->setToolTip(fromUtf8(text::kRomSetHint));
  chipsLabel_ = new QLabel(fromUtf8(text::kRomSetItem), this);
  swapCombo_ = new QComboBox(this);
  for (const window::Choice& c : window::kSwapChoices)
    swapCombo_->addItem(fromUtf8(*c.text), c.value);
  swapCombo_->setToolTip(fromUtf8(text::kByteSwapHint));
  swapLabel_ = new QLabel(fromUtf8(text::kByteSwapItem), this);
  defaultsButton_ = new QPushButton(fromUtf8(text::kRestoreDefaults), this);
  okButton_ = new QPushButton(fromUtf8(text::kOk), this);
  cancelButton_ = new QPushButton(fromUtf8(text::kCancel), this);
  // addRow sets a buddy only for a label that it makes itself from a string. These labels are made
  // by hand, so without these calls a mnemonic in a label would not move the focus to its field.
  baseLabel_->setBuddy(baseEdit_);
  romSizeLabel_->setBuddy(romSizeCombo_);
  fillLabel_->setBuddy(fillEdit_);
  recordLengthLabel_->setBuddy(recordLengthEdit_);
  chipsLabel_->setBuddy(chipsCombo_);
  swapLabel_->setBuddy(swapCombo_);
  // A control added to the class needs a line here too, or findChild will not find it by name.
  const std::pair<QWidget*, const char*> names[] = {{allRecordsCheck_, "allRecordsCheck"},
                                                    {baseLabel_, "baseLabel"},
                                                    {baseEdit_, "baseEdit"},
                                                    {romSizeLabel_, "romSizeLabel"},
                                                    {romSizeCombo_, "romSizeCombo"},
                                                    {fillLabel_, "fillLabel"},
                                                    {fillEdit_, "fillEdit"},
                                                    {recordLengthLabel_, "recordLengthLabel"},
                                                    {recordLengthEdit_, "recordLengthEdit"},
                                                    {recordLengthUnit_, "recordLengthUnit"},
                                                    {linearCheck_, "linearCheck"},
                                                    {chipsLabel_, "chipsLabel"},
                                                    {chipsCombo_, "chipsCombo"},
                                                    {swapLabel_, "swapLabel"},
                                                    {swapCombo_, "swapCombo"},
                                                    {defaultsButton_, "defaultsButton"},
                                                    {okButton_, "okButton"},
                                                    {cancelButton_, "cancelButton"}};
  for (const auto& [widget, name] : names) widget->setObjectName(QLatin1String(name));

  // Enter presses OK; Esc and Cancel close the dialog and change nothing.
  okButton_->setDefault(true);
  // A minimum and not a fixed width: short texts give buttons of equal width, and a longer text
  // can still widen its own.
  for (QPushButton* b : {defaultsButton_, okButton_, cancelButton_})
    b->setMinimumWidth(twips(this, 1140));
  connect(okButton_, &QPushButton::clicked, this, &SettingsDialog::ok);
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
  // Only the fields change here. settings_ keeps its values until OK, so Cancel after this button
  // drops the defaults again.
  connect(defaultsButton_, &QPushButton::clicked, this,
          [this] { showEntry(window::entryOf(ConversionSettings{})); });

  auto* form = new QFormLayout;
  form->setHorizontalSpacing(twips(this, 120));
  form->setVerticalSpacing(twips(this, 90));
  form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // A check box's label ends well inside the dialog: its row keeps a margin after it, so that the
  // widest label does not run to the fields' edge.
  auto checkRow = [this](QCheckBox* box) {
    // Made without a parent; addRow takes the row over.
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(box);
    row->addSpacing(twips(this, 240));
    return row;
  };
  // A row added without a label spans both columns, so the check box starts at the labels' left
  // edge.
  form->addRow(checkRow(allRecordsCheck_));
  form->addRow(baseLabel_, baseEdit_);
  form->addRow(romSizeLabel_, romSizeCombo_);
  form->addRow(fillLabel_, fillEdit_);
  auto* recordLength = new QHBoxLayout;
  // No spacing, so that the unit follows its field directly. The stretch at the end takes the
  // spare width and keeps the two together at the left.
  recordLength->setSpacing(0);
  recordLength->addWidget(recordLengthEdit_);
  recordLength->addWidget(recordLengthUnit_);
  recordLength->addStretch(1);
  form->addRow(recordLengthLabel_, recordLength);
  form->addRow(checkRow(linearCheck_));
  form->addRow(chipsLabel_, chipsCombo_);
  form->addRow(swapLabel_, swapCombo_);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(defaultsButton_);
  buttons->addStretch(1);
  // The stretch before it can shrink to nothing when the buttons set the dialog's width; this
  // spacing still holds the defaults button apart from OK and Cancel.
  buttons->addSpacing(twips(this, 240));
  buttons->addWidget(okButton_);
  buttons->addWidget(cancelButton_);

  // Given the dialog as parent, this layout becomes the dialog's own; the form and the button row
  // come under it through addLayout.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(twips(this, 240), twips(this, 240), twips(this, 240),
                             twips(this, 195));
  column->setSpacing(twips(this, 240));
  column->addLayout(form);
  column->addLayout(buttons);
  // The dialog keeps to its layout's size hint and cannot be resized by hand.
  column->setSizeConstraint(QLayout::SetFixedSize);

  // Comes last because showEntry looks its values up among the combo boxes' items, which must be
  // there by then.
  showEntry(window::entryOf(settings));
}

void SettingsDialog::showEntry(const window::SettingsEntry& e) {
  allRecordsCheck_->setChecked(e.allRecords);
  baseEdit_->setText(fromUtf8(e.base));
  const QString size = fromUtf8(e.romSize);
  // findText gives -1 for a size that is not in the list; such a size goes into the edit field as
  // plain text, so that it is shown all the same.
  if (const int choice = romSizeCombo_->findText(size); choice >= 0)
    romSizeCombo_->setCurrentIndex(choice);
  else
    romSizeCombo_->setEditText(size);
  fillEdit_->setText(fromUtf8(e.fill));
  recordLengthEdit_->setText(fromUtf8(e.recordLength));
  linearCheck_->setChecked(e.linear);
  // findData gives -1 for a number that no item has, and max turns it into 0: the first choice is
  // shown instead of an empty box. entry() then returns the first choice's number, not the one
  // that was passed in.
  chipsCombo_->setCurrentIndex(std::max(0, chipsCombo_->findData(e.chips)));
  swapCombo_->setCurrentIndex(std::max(0, swapCombo_->findData(e.swap)));
}

// Takes the texts just as they were typed, without trimming or checking; judging them is left to
// window::checkEntry.
window::SettingsEntry SettingsDialog::entry() const {
  window::SettingsEntry e;
  e.allRecords = allRecordsCheck_->isChecked();
  e.base = utf8Of(baseEdit_->text());
  // The text and not the current index: setEditText leaves the index where it was, so after a
  // typed size the index may still point at another item.
  e.romSize = utf8Of(romSizeCombo_->currentText());
  e.fill = utf8Of(fillEdit_->text());
  e.recordLength = utf8Of(recordLengthEdit_->text());
  e.linear = linearCheck_->isChecked();
  // Without a current item the data would be invalid and toUInt would give 0; showEntry leaves an
  // item selected as long as the list has one.
  e.chips = chipsCombo_->currentData().toUInt();
  e.swap = swapCombo_->currentData().toUInt();
  return e;
}

void SettingsDialog::ok() {
  const window::SettingsCheck check = window::checkEntry(entry());
  if (check.refused == window::SettingsField::None) {
    // Stored before accept(), so that whatever runs on the dialog's acceptance already reads the
    // new values from settings().
    settings_ = check.settings;
    accept();
    return;
  }
  showBox(this, check.message, Icon::Error, zam::text::kTitleError);
  // The faulty field gets the focus, its text selected.
  QLineEdit* field = fillEdit_;
  // The fill field is the starting value, so Fill needs no assignment; None has already returned
  // above.
  switch (check.refused) {
    case window::SettingsField::Base:
      field = baseEdit_;
      break;
    case window::SettingsField::RomSize:
      // The focus and the selection go to the line edit inside the combo box. It exists only
      // because the constructor made the box editable; otherwise lineEdit() would be null.
      field = romSizeCombo_->lineEdit();
      break;
    case window::SettingsField::RecordLength:
      field = recordLengthEdit_;
      break;
    case window::SettingsField::Fill:
    case window::SettingsField::None:
      break;
  }
  field->setFocus();
  field->selectAll();
}

}  // namespace zam::ui
