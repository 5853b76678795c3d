#pragma once

#include <QDialog>

#include "core/settings.h"
#include "window/settings_form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zam::ui {

// The settings dialog: the six settings of the conversions and the ROM set (chips, byte swap),
// OK, Cancel and a button that puts the defaults into the fields. Modal; OK checks the typed values
// (window/settings_form.h) and keeps the dialog open, with the faulty field selected, while one of
// them is wrong.
class SettingsDialog : public QDialog {
  Q_OBJECT

 public:
  SettingsDialog(const ConversionSettings& settings, QWidget* parent);

  // After OK, the values that were checked; before, those the dialog was given.
  ConversionSettings settings() const { return settings_; }

 private:
  // The controls, named for their roles, which are their object names too.
  QCheckBox* allRecordsCheck_;
  QLabel* baseLabel_;
  QLineEdit* baseEdit_;
  QLabel* romSizeLabel_;
  QComboBox* romSizeCombo_;
  QLabel* fillLabel_;
  QLineEdit* fillEdit_;
  QLabel* recordLengthLabel_;
  QLineEdit* recordLengthEdit_;
  QLabel* recordLengthUnit_;
  QCheckBox* linearCheck_;
  QLabel* chipsLabel_;
  QComboBox* chipsCombo_;
  QLabel* swapLabel_;
  QComboBox* swapCombo_;
  QPushButton* defaultsButton_;
  QPushButton* okButton_;
  QPushButton* cancelButton_;

  void showEntry(const window::SettingsEntry& entry);
  window::SettingsEntry entry() const;
  void ok();

  ConversionSettings settings_;
};

}  // namespace zam::ui
