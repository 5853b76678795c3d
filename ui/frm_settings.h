#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include "core/settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class QSpinBox;

namespace zam::ui {

// The settings dialog: the six settings of the conversions, OK, Cancel and a button that puts the
// defaults into the controls. Modal; OK checks the typed values first and keeps the dialog open,
// with the faulty field selected, while one of them is wrong.
class frmSettings : public QDialog {
  Q_OBJECT

 public:
  frmSettings(const ConversionSettings& settings, QWidget* parent);

  // What the controls hold; after OK, the values that were checked.
  ConversionSettings settings() const { return settings_; }

 private:
  // The controls, under their design names, which are their object names too.
  QCheckBox* chkAllRecords;
  QLabel* lblBase;
  QLineEdit* txtBase;
  QLabel* lblRomSize;
  QComboBox* cboRomSize;
  QLabel* lblFill;
  QLineEdit* txtFill;
  QLabel* lblRecordLength;
  QSpinBox* spnRecordLength;
  QCheckBox* chkLinear;
  QPushButton* cmdDefaults;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

  void showValues(const ConversionSettings& settings);
  void cmdDefaults_Click();
  void cmdOK_Click();
  // The error box for a faulty field, which then gets the focus with its text selected.
  void refuse(QWidget* field, const QString& text);

  ConversionSettings settings_;
};

// The settings as the per-user store keeps them, in section "Settings" beside the window's
// position (the group must already be entered). A key that is missing or holds no valid value
// gives that setting's default.
ConversionSettings storedSettings(const QSettings& store);
void storeSettings(QSettings& store, const ConversionSettings& settings);

// What the main window shows of the settings that differ from the defaults: for the toolbar, a
// short word for each with its value, then the words alone (for when there is no room for the
// values); for its hover text one line per setting. Empty for the defaults.
QStringList settingsInForce(const ConversionSettings& settings);
QString settingsInForceDetails(const ConversionSettings& settings);

}  // namespace zam::ui
