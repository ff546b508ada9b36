/*
 * A dialog page that edits an entry's server settings (host, encryption level, optional user name,
 * and optional password with confirmation) in an EncryptedConfig it shares with the other pages.
 * onInitDialog wraps the controls and fills them from the working config. onCommand keeps each
 * edit enabled only while its checkbox is ticked. validate refuses two passwords that differ.
 * apply writes the controls back into the working config and records in protect_ whether the
 * password is to be protected. When protection is asked for, canSign must accept the config before
 * the base class's apply runs.
 */
#include "ledrow/app/win/ServerPage.h"
#include "ledrow/app/NewEntryName.h"
#include "ledrow/app/Parameters.h"
#include "ledrow/app/win/Resources.h"
#include "ledrow/app/win/SecretText.h"
#include "ledrow/data/PasswordObfuscation.h"
#include "plat/win/Unicode.h"
#include "ui/win/MsgBox.h"

#include <cstring>

namespace addrbook {

namespace {

const int TipWidth = 300;

// Only two states are produced, so no box is ever set to a third state.
ui::CheckboxWidget::State checkedIf(bool on) {
  return on ? ui::CheckboxWidget::Checked : ui::CheckboxWidget::Unchecked;
}

bool isChecked(ui::Checkbox& box) { return box.getState() == ui::CheckboxWidget::Checked; }

// A password into an edit without a copy that outlives the call.
void setSecretText(HWND edit, const char* text) {
  // The converted copy is overwritten once SetWindowTextW has copied it into the control. wcslen
  // stops at the first NUL, so the length cleared is the length that was shown.
  plat::WString wide(text);
  SetWindowTextW(edit, wide.c_str());
  SecureZeroMemory((void*)wide.c_str(), wcslen(wide.c_str()) * sizeof(wchar_t));
}

} // namespace

// The position of each text is the setting's value: onInitDialog selects index getValue() and
// apply stores getNames()[index], so this order must match the setting's names.
const char* const ServerPage::encryptionTexts[] = {"Let Kiv Server choose", "Always maximum",
                                                   "Always on", "Prefer on", "Prefer off"};

// protect_ stays false until apply has run.
ServerPage::ServerPage(EncryptedConfig* working, bool wasProtected, const char* entryName)
    : ui::ConfigDialog(working, IDD_SERVER_PAGE), working_(working), wasProtected_(wasProtected),
      entryName_(entryName), protect_(false) {}

bool ServerPage::onInitDialog() {
  host_.wrap(getDlgItem(IDC_HOST));
  encryption_.wrap(getDlgItem(IDC_ENCRYPTION_LEVEL));
  useUserName_.wrap(getDlgItem(IDC_USE_USER_NAME));
  userName_.wrap(getDlgItem(IDC_USER_NAME));
  usePassword_.wrap(getDlgItem(IDC_USE_PASSWORD));
  password_.wrap(getDlgItem(IDC_ENTRY_PASSWORD));
  confirm_.wrap(getDlgItem(IDC_ENTRY_CONFIRM));
  protectPassword_.wrap(getDlgItem(IDC_PROTECT_PASSWORD));

  // A config with no host shows an empty field.
  host_.setText(working_->getHost() ? working_->getHost() : "");
  for (const char* text : encryptionTexts)
    encryption_.addString(text);
  // The setting's value is used directly as the list index.
  SendMessageW(encryption_.getHandle(), CB_SETCURSEL, working_->encryption.getValue(), 0);
  plat::String user = working_->userName.getValueStr();
  // An empty stored name leaves the box unticked, but the empty text is still put in the edit.
  useUserName_.setState(checkedIf(user.length() > 0));
  userName_.setText(user.c_str());
  bool hasPassword = working_->getPassword().length() > 0;
  usePassword_.setState(checkedIf(hasPassword));
  if (hasPassword) {
    ZeroingBuffer plain = deobfuscatePassword(working_->getPassword());
    setSecretText(password_.getHandle(), plain.c_str());
    setSecretText(confirm_.getHandle(), plain.c_str());
  }
  // A protected entry stays protected unless the user says otherwise: OK
  // alone must never store its password in the open.
  protectPassword_.setState(
      checkedIf(wasProtected_ || encryptPassword == 2));
  // This must follow the checkbox states set above, because each field's enabled state is read
  // from them.
  enableFields();

  setToolTip(IDC_HOST,
             "Enter the name or IP address of the host system. You may also include the port or "
             "desktop number.",
             TipWidth);
  setToolTip(IDC_ENCRYPTION_LEVEL,
             "Configure encryption settings:\n  Let Kiv Server choose: Use Kiv Server's "
             "encryption preference;\n  Always maximum: Support only maximum-strength "
             "encryption;\n  Always on: Do not support unencrypted connections;\n  Prefer on: "
             "Use an encrypted connection if possible;\n  Prefer off: Use an unencrypted "
             "connection if possible.",
             TipWidth);
  setToolTip(IDC_USE_USER_NAME,
             "Check this option to include a user name for the entry. If a user name is "
             "required but not included, you will be prompted to enter one when the entry is "
             "opened.",
             TipWidth);
  setToolTip(IDC_USE_PASSWORD,
             "Check this option to include a password for the entry. If a password is required "
             "but not included, you will be prompted to enter one when the entry is opened. You "
             "will have the option of encrypting the password later.",
             TipWidth);
  setToolTip(IDC_PROTECT_PASSWORD,
             "Check this option to protect your password. Protected passwords need a master "
             "password to be set.",
             TipWidth);
  return false;
}

// The protect box is disabled, but keeps its state, while no password is used.
void ServerPage::enableFields() {
  userName_.setEnabled(isChecked(useUserName_));
  bool password = isChecked(usePassword_);
  password_.setEnabled(password);
  confirm_.setEnabled(password);
  EnableWindow(getDlgItem(IDC_CONFIRM_LABEL), password);
  protectPassword_.setEnabled(password);
}

bool ServerPage::onCommand(int id, int code) {
  // Only clicks on the two checkboxes are handled here; everything else goes to the base class.
  if ((id == IDC_USE_USER_NAME || id == IDC_USE_PASSWORD) && code == BN_CLICKED) {
    enableFields();
    return true;
  }
  return ui::ConfigDialog::onCommand(id, code);
}

// With no password ticked, the two edits are not compared, because apply will not read them.
// strcmp compares byte for byte, so "abc" and "abc " do not match.
bool ServerPage::validate() {
  if (!ui::ConfigDialog::validate())
    return false;
  if (!isChecked(usePassword_))
    return true;
  ZeroingBuffer first = secretText(password_.getHandle());
  ZeroingBuffer second = secretText(confirm_.getHandle());
  if (strcmp(first.c_str(), second.c_str()) == 0)
    return true;
  ui::MsgBox(getHandle(), "Passwords do not match.", MB_OK | MB_ICONERROR);
  password_.setFocus();
  return false;
}

bool ServerPage::apply() {
  working_->setHost(host_.getText());
  // getCurSel gives a negative value when nothing is selected, and the stored level is then left
  // unchanged.
  int level = encryption_.getCurSel();
  if (level >= 0)
    working_->encryption.setParam(working_->encryption.getNames()[level], plat::PriorityUser);
  // An unticked user name stores an empty name rather than leaving the old one.
  working_->userName.setParam(isChecked(useUserName_) ? userName_.getText() : "",
                              plat::PriorityUser);
  // protect_ is reset on each apply, so an apply without a password always leaves it false.
  protect_ = false;
  if (isChecked(usePassword_)) {
    ZeroingBuffer plain = secretText(password_.getHandle());
    working_->setPassword(plain.c_str());
    protect_ = isChecked(protectPassword_);
  } else {
    // Passing null removes any stored password.
    working_->setPassword(nullptr);
  }
  // The other pages write their edits as they are made: what OK would sign
  // is known now.
  if (protect_ && !canSign())
    return false;
  // This is reached only after canSign has accepted or was not needed. On refusal, apply returns
  // false before this call, although working_ already holds the new values.
  return ui::ConfigDialog::apply();
}

// Protection asked for an entry that could not be opened again once
// signed: the user hears which settings stand in the way, and nothing of
// what was typed is lost.
bool ServerPage::canSign() {
  SigningRefusal refusal = working_->signingRefusal();
  // An empty reason means the entry can be signed.
  if (refusal.why.empty())
    return true;
  // An entry not yet named gets the name newEntryName derives from the host. For example, host
  // aUserNameb is named aUserNameb in the message.
  std::string name = entryName_.isNull() ? newEntryName(working_->getHost()) : entryName_.c_str();
  // refusal.settings picks the wording: with 2 it ends ". Change those settings", with 1 ". Change
  // that setting".
  std::string text = "The password of \"" + name + "\" cannot be protected: " + refusal.why +
                     (refusal.settings > 1 ? ". Change those settings" : ". Change that setting") +
                     ", or leave the password unprotected.";
  ui::MsgBox(getHandle(), text.c_str(), MB_OK | MB_ICONERROR);
  return false;
}

} // namespace addrbook
