// CUnicodeTextFile: a line file that is read alike whether it was saved as 8-bit text or as UTF-16
// little-endian with a byte-order mark, as the translated data files beside the executable are.
//
// A UTF-16 file is opened in binary mode, so that the run time's text mode cannot split its
// characters; its lines are then cut here, at most kMaxLineChars characters each.
#pragma once

#include "platform/file.h"
#include "platform/string_convert.h"

class CUnicodeTextFile : public CStdioFile
{
public:
    // An open flag of this class: written text is converted to UTF-16, after a byte-order mark.
    static constexpr UINT typeUnicode = 0x20000;
    static constexpr UINT kMaxLineChars = 4096;

    // A text-mode read of a UTF-16 file becomes a binary one.
    BOOL Open(LPCSTR pszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
    // The line in the ANSI code page (characters it cannot show become '#'), without its line end.
    BOOL ReadString(CString& rString) override;
    // The line of a UTF-16 file; FALSE for an 8-bit file.
    BOOL ReadString(CStringW& rString);
    BOOL WriteString(LPCSTR pszText) override;

    // True when the file starts with the UTF-16 little-endian byte-order mark.
    static bool IsFileUnicode(LPCSTR pszFileName);

private:
    // One UTF-16 line without its LF; FALSE at the end of the file.
    BOOL ReadWideLine(std::wstring& line);
    void SkipByteOrderMark();

    bool m_bUnicode = false;
    UINT m_nOpenFlags = 0;
};
