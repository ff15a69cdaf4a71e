/*
 * Reads a file in buffered blocks and hands out lines or words. Both readers go through Peek and
 * Get, so they share one position and calls may be mixed.
 */
#include "platform/TextReader.h"

namespace corvale {

namespace {

bool IsSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

int CTextReader::Peek()
{
    if (m_nPos == m_nEnd) {
        m_nEnd = m_file.Read(m_buffer.data(), m_buffer.size());
        m_nPos = 0;
        if (m_nEnd == 0)
            return -1;
    }
    // Through unsigned char, byte 0xFF gives 255 and cannot be mistaken for the -1 at the end.
    return static_cast<unsigned char>(m_buffer[m_nPos]);
}

int CTextReader::Get()
{
    const int c = Peek();
    if (c >= 0)
        ++m_nPos;
    return c;
}

bool CTextReader::ReadLine(std::string& line)
{
    line.clear();
    int c = Get();
    // Only a read that gets no byte at all returns false; an empty line still returns true.
    if (c < 0)
        return false;
    for (; c >= 0 && c != '\n'; c = Get())
        line.push_back(static_cast<char>(c));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

bool CTextReader::ReadWord(std::string& word, size_t maxLength)
{
    word.clear();
    int c = Peek();
    while (c >= 0 && IsSpace(c)) {
        Get();
        c = Peek();
    }
    if (c < 0)
        return false;
    for (; c >= 0 && !IsSpace(c); c = Peek()) {
        if (word.size() < maxLength)
            word.push_back(static_cast<char>(c));
        Get();
    }
    return true;
}

} // namespace corvale
