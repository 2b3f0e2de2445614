// File, colour and message-box dialogs of the Qt backend.
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

#include "platform/qt/qt_backend.h"

namespace {

// "HDR files (*.hdr)" with "*.hdr" becomes the Qt filter "HDR files (*.hdr)";
// "*.*" means every file on Windows, so it becomes "*".
QStringList QtNameFilters(const std::string& filter) {
  QStringList filters;
  for (const FilterEntry& entry : ParseFileFilter(filter)) {
    // A description that itself ends in a pattern list loses it here, since the list is written
    // anew from entry.patterns. Only the last pair of brackets goes: "Images (old) (*.bmp)"
    // becomes "Images (old)". A description that starts with its only bracket is kept whole,
    // because cutting at position 0 would leave no text.
    QString description = QString::fromStdString(entry.description);
    int paren = description.lastIndexOf('(');
    if (paren > 0 && description.endsWith(')')) description = description.left(paren).trimmed();
    QStringList patterns;
    for (const std::string& p : entry.patterns) patterns << (p == "*.*" ? QString("*") : QString::fromStdString(p));
    // Qt reads the patterns out of the brackets, separated by spaces: "Images" with *.jpg and
    // *.jpeg gives "Images (*.jpg *.jpeg)".
    filters << description + " (" + patterns.join(' ') + ")";
  }
  return filters;
}

}  // namespace

bool QtBackend::RunFileDialog(FileDialogRequest& request) {
  QFileDialog dialog(ActiveWindow());
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (request.folder) {
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!request.initialName.empty()) dialog.setDirectory(QString::fromStdString(request.initialName));
    dialog.setWindowTitle("Select Folder");
    // On cancel the request is left as it was; chosenPath is written only after an accepted
    // choice.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    request.chosenPath = dialog.selectedFiles().first().toStdString();
    return true;
  }
  dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  // Only an open request with OFN_FILEMUSTEXIST insists on an existing file; otherwise a newly
  // typed name is accepted too.
  dialog.setFileMode(request.open && (request.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                          : QFileDialog::AnyFile);
  // Qt asks before overwriting by default, so it has to be switched off when a save request did
  // not ask for the prompt.
  if (!request.open && !(request.flags & OFN_OVERWRITEPROMPT)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  QStringList filters = QtNameFilters(request.filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
  if (!request.initialName.empty()) dialog.selectFile(QString::fromStdString(request.initialName));
  // Set after the name, so a given initial directory decides the folder even when the initial name
  // carries a path of its own.
  if (!request.initialDir.empty()) dialog.setDirectory(QString::fromStdString(request.initialDir));
  dialog.setWindowTitle(!request.title.empty() ? QString::fromStdString(request.title)
                                               : QString(request.open ? "Open" : "Save As"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  request.chosenPath = dialog.selectedFiles().first().toStdString();
  return true;
}

bool QtBackend::RunColorDialog(COLORREF initial, DWORD, COLORREF& chosen) {
  QColor color = QColorDialog::getColor(QColor(GetRValue(initial), GetGValue(initial), GetBValue(initial)),
                                        ActiveWindow(), "Color", QColorDialog::DontUseNativeDialog);
  // getColor reports a cancelled dialog as an invalid colour; chosen then keeps its old value.
  if (!color.isValid()) return false;
  chosen = RGB(static_cast<BYTE>(color.red()), static_cast<BYTE>(color.green()), static_cast<BYTE>(color.blue()));
  return true;
}

int QtBackend::RunMessageBox(CWnd*, const std::string& text, const std::string& caption, UINT type) {
  QMessageBox box(ActiveWindow());
  box.setText(QString::fromStdString(text));
  box.setWindowTitle(QString::fromStdString(caption));
  // The icon kinds are whole values, not single bits, so the field is masked out and compared.
  // MB_YESNO | MB_ICONWARNING is 0x34: the mask leaves 0x30 for the warning icon, and MB_TYPEMASK
  // further down leaves 4 for the Yes/No pair.
  switch (type & 0xF0) {
    case MB_ICONERROR:
      box.setIcon(QMessageBox::Critical);
      break;
    case MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case MB_ICONWARNING:
      box.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONINFORMATION:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      break;
  }
  struct Button {
    QMessageBox::StandardButton qt;
    int id;
  };
  // One table serves both directions: it says which Qt buttons to show, and afterwards maps the
  // pressed one back to its Win32 id. Each case fills in at least one entry, which the front()
  // calls below depend on.
  std::vector<Button> buttons;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    case MB_ABORTRETRYIGNORE:
      buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
      break;
    case MB_YESNOCANCEL:
      buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    case MB_YESNO:
      buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
      break;
    case MB_RETRYCANCEL:
      buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    default:
      buttons = {{QMessageBox::Ok, IDOK}};
      break;
  }
  QMessageBox::StandardButtons set;
  for (const Button& b : buttons) set |= b.qt;
  box.setStandardButtons(set);
  box.setDefaultButton(buttons.front().qt);
  // exec returns the StandardButton value of the button pressed, not a Win32 id, hence the lookup.
  int result = box.exec();
  for (const Button& b : buttons)
    if (result == b.qt) return b.id;
  // Closed without a button: the Cancel answer if there is one, else the first.
  for (const Button& b : buttons)
    if (b.id == IDCANCEL) return IDCANCEL;
  return buttons.front().id;
}
