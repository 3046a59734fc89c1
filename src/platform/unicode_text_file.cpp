#include "platform/unicode_text_file.h"

namespace
{
constexpr wchar_t kByteOrderMark = 0xFEFF;

template <typename TEXT> void TrimLineEnd(TEXT& line)
{
    if (line.size() >= 2 && line[line.size() - 2] == '\r' && line.back() == '\n')
        line.resize(line.size() - 2);
    else if (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
}
} // namespace

bool CUnicodeTextFile::IsFileUnicode(LPCSTR pszFileName)
{
    CFile file;
    if (!file.Open(pszFileName, modeRead | typeBinary))
        return false;
    wchar_t mark = 0;
    return file.Read(&mark, sizeof(mark)) == sizeof(mark) && mark == kByteOrderMark;
}

BOOL CUnicodeTextFile::Open(LPCSTR pszFileName, UINT nOpenFlags, CFileException* pError)
{
    m_bUnicode = false;
    const bool reading = (nOpenFlags & (modeCreate | modeWrite)) == 0;
    if ((nOpenFlags & typeText) && reading && IsFileUnicode(pszFileName))
    {
        m_bUnicode = true;
        nOpenFlags = (nOpenFlags & ~typeText) | typeBinary;
    }
    m_nOpenFlags = nOpenFlags;
    return CStdioFile::Open(pszFileName, nOpenFlags & ~typeUnicode, pError);
}

void CUnicodeTextFile::SkipByteOrderMark()
{
    if (GetPosition() == 0)
        Seek(sizeof(kByteOrderMark), begin);
}

BOOL CUnicodeTextFile::ReadWideLine(std::wstring& line)
{
    SkipByteOrderMark();
    line.clear();
    wchar_t character = 0;
    bool readAny = false;
    while (line.size() < kMaxLineChars && Read(&character, sizeof(character)) == sizeof(character))
    {
        readAny = true;
        line.push_back(character);
        if (character == L'\n')
            break;
    }
    return readAny;
}

BOOL CUnicodeTextFile::ReadString(CString& rString)
{
    if (!m_bUnicode)
    {
        if (!CStdioFile::ReadString(rString))
            return FALSE;
        std::string line = rString.GetString();
        TrimLineEnd(line);
        rString = line.c_str();
        return TRUE;
    }
    std::wstring line;
    if (!ReadWideLine(line))
        return FALSE;
    TrimLineEnd(line);
    rString = WideToMultiByte(line, WAN_CP_ANSI, "#").c_str();
    return TRUE;
}

BOOL CUnicodeTextFile::ReadString(CStringW& rString)
{
    if (!m_bUnicode)
        return FALSE;
    std::wstring line;
    if (!ReadWideLine(line))
        return FALSE;
    TrimLineEnd(line);
    rString = line.c_str();
    return TRUE;
}

BOOL CUnicodeTextFile::WriteString(LPCSTR pszText)
{
    if (!(m_nOpenFlags & typeUnicode))
        return CStdioFile::WriteString(pszText);
    if (GetPosition() == 0 && !Write(&kByteOrderMark, sizeof(kByteOrderMark)))
        return FALSE;
    const std::wstring text = MultiByteToWide(pszText ? pszText : "");
    return Write(text.data(), static_cast<UINT>(text.size() * sizeof(wchar_t)));
}
