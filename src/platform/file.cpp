#include "platform/file.h"

#include <cerrno>
#include <share.h>
#include <string>

namespace
{
// The C run time's open mode for the flags, as Windows' own class library chose it: a new file is
// written ("w", or "a" to keep it), an existing one read ("r") or appended ("a"), with "+" wherever the
// mode alone would refuse the other direction.
std::string StreamMode(UINT nOpenFlags, bool bText)
{
    std::string mode;
    if (nOpenFlags & CFile::modeCreate)
        mode = (nOpenFlags & CFile::modeNoTruncate) ? "a" : "w";
    else if (nOpenFlags & CFile::modeWrite)
        mode = "a";
    else
        mode = "r";
    const bool bReadWrite = (nOpenFlags & CFile::modeReadWrite) != 0;
    const bool bWriteOnly = (nOpenFlags & CFile::modeWrite) != 0;
    if ((mode == "r" && bReadWrite) || (mode != "r" && !bWriteOnly))
        mode += "+";
    mode += bText ? "t" : "b";
    return mode;
}

int ShareFlag(UINT nOpenFlags)
{
    switch (nOpenFlags & 0x70)
    {
    case CFile::shareExclusive:
        return _SH_DENYRW;
    case CFile::shareDenyWrite:
        return _SH_DENYWR;
    case CFile::shareDenyRead:
        return _SH_DENYRD;
    default:
        return _SH_DENYNO;
    }
}

CFileException::CAUSE CauseOf(int error)
{
    switch (error)
    {
    case ENOENT:
        return CFileException::fileNotFound;
    case EACCES:
        return CFileException::accessDenied;
    default:
        return CFileException::genericException;
    }
}

// Lines are read in pieces of this many characters.
constexpr int kLinePiece = 128;
} // namespace

CFile::~CFile()
{
    Close();
}

BOOL CFile::Open(LPCSTR pszFileName, UINT nOpenFlags, CFileException* pError)
{
    Close();
    if (!pszFileName || !*pszFileName)
    {
        if (pError)
            pError->m_cause = CFileException::fileNotFound;
        return FALSE;
    }
    const std::string mode = StreamMode(nOpenFlags, OpensAsText(nOpenFlags));
    m_pStream = ::_fsopen(pszFileName, mode.c_str(), ShareFlag(nOpenFlags));
    if (!m_pStream)
    {
        if (pError)
        {
            pError->m_lOsError = errno;
            pError->m_cause = CauseOf(errno);
            pError->m_strFileName = pszFileName;
        }
        return FALSE;
    }
    m_strFileName = pszFileName;
    return TRUE;
}

void CFile::Close() noexcept
{
    if (m_pStream)
        std::fclose(m_pStream);
    m_pStream = nullptr;
    m_strFileName.Empty();
}

UINT CFile::Read(void* pBuffer, UINT nCount)
{
    if (!m_pStream || !pBuffer)
        return 0;
    return static_cast<UINT>(std::fread(pBuffer, 1, nCount, m_pStream));
}

BOOL CFile::Write(const void* pBuffer, UINT nCount)
{
    if (!m_pStream || (!pBuffer && nCount))
        return FALSE;
    return std::fwrite(pBuffer, 1, nCount, m_pStream) == nCount;
}

LONGLONG CFile::Seek(LONGLONG lOffset, UINT nFrom)
{
    static constexpr int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (!m_pStream || nFrom > end || ::_fseeki64(m_pStream, lOffset, kOrigins[nFrom]) != 0)
        return -1;
    return GetPosition();
}

LONGLONG CFile::GetPosition() const
{
    return m_pStream ? ::_ftelli64(m_pStream) : -1;
}

LONGLONG CFile::GetLength() const
{
    if (!m_pStream)
        return -1;
    const LONGLONG position = ::_ftelli64(m_pStream);
    ::_fseeki64(m_pStream, 0, SEEK_END);
    const LONGLONG length = ::_ftelli64(m_pStream);
    ::_fseeki64(m_pStream, position, SEEK_SET);
    return length;
}

BOOL CStdioFile::ReadString(CString& rString)
{
    rString.Empty();
    if (!m_pStream)
        return FALSE;
    bool bRead = false;
    for (;;)
    {
        const int nOldLength = rString.GetLength();
        char* pBuffer = rString.GetBuffer(nOldLength + kLinePiece);
        if (!std::fgets(pBuffer + nOldLength, kLinePiece + 1, m_pStream))
        {
            rString.ReleaseBuffer(nOldLength);
            return bRead;
        }
        bRead = true;
        rString.ReleaseBuffer();
        // A NUL in the line ends it early; the run time's line reader cannot tell such a line apart.
        if (rString.GetLength() == nOldLength)
            return TRUE;
        if (rString[rString.GetLength() - 1] == '\n')
        {
            rString.Delete(rString.GetLength() - 1);
            return TRUE;
        }
    }
}

BOOL CStdioFile::WriteString(LPCSTR pszText)
{
    if (!m_pStream || !pszText)
        return FALSE;
    return std::fputs(pszText, m_pStream) >= 0;
}
