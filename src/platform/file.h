// CFile and CStdioFile: files on the C run time's streams, for the text files beside the executable.
//
// Text mode turns CR LF into LF on reading and back on writing; binary mode keeps every byte. A file
// object is closed when it goes out of scope. Errors are answered, never thrown.
#pragma once

#include <wan/wan_string.h>

#include <windows.h>

#include <cstdio>

// Why an Open failed.
class CFileException
{
public:
    enum CAUSE
    {
        none,
        genericException,
        fileNotFound,
        accessDenied,
        sharingViolation,
    };

    CAUSE m_cause = none;
    LONG m_lOsError = 0; // the run time's errno
    CString m_strFileName;
};

class CFile
{
public:
    enum OpenFlags : UINT
    {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum SeekPosition : UINT
    {
        begin = 0,
        current = 1,
        end = 2,
    };

    CFile() noexcept = default;
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens in binary mode unless typeText is given. Flags this class does not know are ignored.
    virtual BOOL Open(LPCSTR pszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    virtual void Close() noexcept;

    bool IsOpen() const noexcept { return m_pStream != nullptr; }
    UINT Read(void* pBuffer, UINT nCount);
    BOOL Write(const void* pBuffer, UINT nCount);
    // The new position, or -1 when the file is not open or the position is refused.
    LONGLONG Seek(LONGLONG lOffset, UINT nFrom);
    LONGLONG GetPosition() const;
    LONGLONG GetLength() const;
    const CString& GetFilePath() const noexcept { return m_strFileName; }

    FILE* m_pStream = nullptr;

protected:
    virtual bool OpensAsText(UINT nOpenFlags) const noexcept { return (nOpenFlags & typeText) != 0; }

private:
    CString m_strFileName;
};

// A file read and written by lines. It opens in text mode unless typeBinary is given.
class CStdioFile : public CFile
{
public:
    // One line without its LF; a CR before the LF stays in binary mode. FALSE at the end of the file.
    virtual BOOL ReadString(CString& rString);
    virtual BOOL WriteString(LPCSTR pszText);

protected:
    bool OpensAsText(UINT nOpenFlags) const noexcept override { return (nOpenFlags & typeBinary) == 0; }
};
