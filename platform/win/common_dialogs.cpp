// File and colour dialogs, the filter format and the key state query.
#include "platform/win/common_dialogs.h"

#include <deque>
#include <filesystem>
#include <string>

#include "platform/win/window_backend.h"

// Runs the file, folder and colour dialogs by packing their settings into a request and passing it
// to the backend. File and folder dialogs go through AnswerFileDialog, which takes a queued preset
// answer before it asks the backend. The chosen path or colour is stored in the dialog object,
// where the getters read it after DoModal has returned IDOK. A cancelled dialog keeps the value it
// had before.
std::vector<FilterEntry> ParseFileFilter(const std::string& filter) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < filter.size()) {
    size_t bar = filter.find('|', start);
    if (bar == std::string::npos) break;  // a trailing part without its bar is dropped
    parts.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<FilterEntry> entries;
  // Parts are read in pairs of description and patterns; a last part without a partner is ignored.
  // "Text|*.txt|All|*.*||" splits into five parts and gives two entries.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty()) break;  // the closing "||"
    FilterEntry entry;
    entry.description = parts[i];
    size_t p = 0;
    const std::string& patterns = parts[i + 1];
    // The bound includes size() so that a last pattern without a semicolon is handled; p then
    // becomes size() + 1 and ends the loop. Empty patterns, as in "*.a;;*.b", are skipped.
    while (p <= patterns.size()) {
      size_t semi = patterns.find(';', p);
      if (semi == std::string::npos) semi = patterns.size();
      if (semi > p) entry.patterns.push_back(patterns.substr(p, semi - p));
      p = semi + 1;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

CFileDialog::CFileDialog(BOOL openFileDialog, LPCTSTR defExt, LPCTSTR fileName, DWORD flags, LPCTSTR filter,
                         CWnd*)
    : m_bOpenFileDialog(openFileDialog),
      m_defExt(defExt ? defExt : ""),
      m_fileName(fileName ? fileName : ""),
      m_filter(filter ? filter : "") {
  m_ofn.Flags = flags;
}

namespace {

// One queue serves file and folder dialogs alike, so answers must be preset in the order in which
// the dialogs will run.
std::deque<std::string>& PresetFileDialogAnswers() {
  static std::deque<std::string> answers;
  return answers;
}

}  // namespace

void AfxPresetFileDialogAnswer(const std::string& path) { PresetFileDialogAnswers().push_back(path); }

namespace {

// A preset answer, else the backend's dialog; false when nothing was chosen.
bool AnswerFileDialog(FileDialogRequest& request) {
  if (!PresetFileDialogAnswers().empty()) {
    request.chosenPath = PresetFileDialogAnswers().front();
    PresetFileDialogAnswers().pop_front();
  } else if (!AfxGetBackend().RunFileDialog(request)) {
    return false;
  }
  // An empty path counts as cancelled, whether it was preset or came from the backend.
  return !request.chosenPath.empty();
}

}  // namespace

INT_PTR CFileDialog::DoModal() {
  FileDialogRequest request;
  request.open = m_bOpenFileDialog != FALSE;
  request.defaultExtension = m_defExt;
  request.initialName = m_fileName;
  request.filter = m_filter;
  request.flags = m_ofn.Flags;
  request.title = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : "";
  request.initialDir = m_ofn.lpstrInitialDir ? m_ofn.lpstrInitialDir : "";
  if (!AnswerFileDialog(request)) return IDCANCEL;
  m_path = request.chosenPath;
  size_t slash = m_path.find_last_of('/');
  std::string name = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
  // A name typed without an extension gets the default one, unless an open
  // dialog names a file that exists as typed (a FIFO or a device as well).
  std::error_code ec;
  // The error_code overloads report a failed lookup as false instead of throwing.
  const bool existsAsTyped = m_bOpenFileDialog && std::filesystem::exists(m_path, ec) &&
                             !std::filesystem::is_directory(m_path, ec);
  // Just the part after the last slash is searched for a dot: with default "txt", "/data.d/notes"
  // becomes "/data.d/notes.txt", while "notes.v2" stays as it is.
  if (!m_defExt.empty() && name.find('.') == std::string::npos && !existsAsTyped) m_path += "." + m_defExt;
  return IDOK;
}

CString CFileDialog::GetFileName() const {
  size_t slash = m_path.find_last_of('/');
  return CString(slash == std::string::npos ? m_path : m_path.substr(slash + 1));
}

CString CFileDialog::GetFileExt() const {
  std::string name = GetFileName().Str();
  // The last dot decides, so "a.tar.gz" yields "gz"; a name without a dot yields an empty string.
  size_t dot = name.find_last_of('.');
  return CString(dot == std::string::npos ? std::string() : name.substr(dot + 1));
}

CFolderPickerDialog::CFolderPickerDialog(LPCTSTR folder, DWORD flags, CWnd*)
    : m_initial(folder ? folder : ""), m_flags(flags) {}

INT_PTR CFolderPickerDialog::DoModal() {
  FileDialogRequest request;
  request.open = true;
  request.folder = true;
  request.initialName = m_initial;
  request.flags = m_flags;
  if (!AnswerFileDialog(request)) return IDCANCEL;
  m_path = request.chosenPath;
  return IDOK;
}

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd*) {
  m_cc.rgbResult = initial;
  m_cc.Flags = flags;
}

INT_PTR CColorDialog::DoModal() {
  COLORREF chosen = m_cc.rgbResult;
  // The result goes into a separate variable so that cancelling leaves the initial colour in m_cc.
  if (!AfxGetBackend().RunColorDialog(m_cc.rgbResult, m_cc.Flags, chosen)) return IDCANCEL;
  m_cc.rgbResult = chosen & 0x00FFFFFFu;
  return IDOK;
}

SHORT GetAsyncKeyState(int vKey) { return AfxGetBackend().AsyncKeyState(vKey); }
