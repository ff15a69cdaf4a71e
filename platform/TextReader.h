// A buffered text stream over the file layer: whole lines and
// white-space-separated words. A line ends at LF; a CR before it is dropped.
#pragma once

#include "platform/File.h"

#include <cstddef>
#include <string>
#include <vector>

namespace corvale {

class CTextReader {
public:
    // The file must be open for reading; read errors raise CFileException.
    explicit CTextReader(CFile& file) : m_file(file) {}

    // False at the end of the file with nothing read.
    bool ReadLine(std::string& line);
    // The next word, skipping white space before it; false at the end of the
    // file. A word longer than maxLength is cut there (the rest is skipped).
    bool ReadWord(std::string& word, size_t maxLength);

private:
    // -1 at the end of the file.
    int Peek();
    int Get();

    CFile& m_file;
    std::vector<char> m_buffer = std::vector<char>(64 * 1024);
    size_t m_nPos = 0;
    size_t m_nEnd = 0;
};

} // namespace corvale
