// The common dialogs: open and save file dialogs and the colour dialog,
// realised by the backend. Filters use MFC's "Text|*.txt|All|*.*||" form;
// colours are 0x00BBGGRR. Held by tests/platform/win/common_dialogs_test.cpp.
#pragma once

#include <string>

#include "platform/win/afx_types.h"

class CWnd;

struct OPENFILENAME {
  DWORD Flags = 0;
  LPCTSTR lpstrTitle = nullptr;       // the dialog's caption; nullptr for "Open" or "Save As"
  LPCTSTR lpstrInitialDir = nullptr;  // the folder it opens in
};

class CFileDialog {
 public:
  CFileDialog(BOOL openFileDialog, LPCTSTR defExt = nullptr, LPCTSTR fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR filter = nullptr,
              CWnd* parentWnd = nullptr);
  virtual ~CFileDialog() = default;

  // IDOK with a chosen path, IDCANCEL otherwise. A chosen name without an
  // extension gets the default one, as the Windows dialog does.
  virtual INT_PTR DoModal();
  CString GetPathName() const { return CString(m_path); }
  CString GetFileName() const;
  CString GetFileExt() const;

  OPENFILENAME m_ofn;
  BOOL m_bOpenFileDialog;

 private:
  std::string m_defExt;
  std::string m_fileName;
  std::string m_filter;
  std::string m_path;
};

// MFC's folder picker: IDOK with a chosen folder (GetPathName), IDCANCEL
// otherwise. Answered by AfxPresetFileDialogAnswer like the file dialogs.
class CFolderPickerDialog {
 public:
  explicit CFolderPickerDialog(LPCTSTR folder = nullptr, DWORD flags = 0, CWnd* parentWnd = nullptr);
  virtual ~CFolderPickerDialog() = default;
  virtual INT_PTR DoModal();
  CString GetPathName() const { return CString(m_path); }
  CString GetFolderPath() const { return CString(m_path); }

 private:
  std::string m_initial;
  DWORD m_flags;
  std::string m_path;
};

struct CHOOSECOLOR {
  COLORREF rgbResult = 0;
  DWORD Flags = 0;
};

class CColorDialog {
 public:
  explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parentWnd = nullptr);
  virtual ~CColorDialog() = default;
  virtual INT_PTR DoModal();  // IDOK or IDCANCEL
  COLORREF GetColor() const { return m_cc.rgbResult; }

  CHOOSECOLOR m_cc;
};

// The next file dialog takes `path` as chosen without asking the user (a
// queue: one answer per dialog). The viewer's command line opens its files
// through the same commands as the File menu this way.
void AfxPresetFileDialogAnswer(const std::string& path);
