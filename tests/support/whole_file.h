// Whole files for the tests: written at once from text or bytes, read back
// at once. Writing returns false when the file could not be written in full;
// reading a missing file gives an empty result.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

inline bool WriteWholeFile(const std::string& path, std::string_view content) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = content.empty() || std::fwrite(content.data(), 1, content.size(), f) == content.size();
  return std::fclose(f) == 0 && ok;
}

inline bool WriteWholeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  return WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

inline std::string ReadWholeFile(const std::string& path) {
  std::string content;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return content;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) content.append(buffer, n);
  std::fclose(f);
  return content;
}

inline std::vector<unsigned char> ReadWholeFileBytes(const std::string& path) {
  const std::string content = ReadWholeFile(path);
  return std::vector<unsigned char>(content.begin(), content.end());
}
