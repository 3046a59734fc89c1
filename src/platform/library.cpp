#include "platform/library.h"

#include <windows.h>

#include <winver.h>

#include <vector>

namespace
{
constexpr char kVersionUnknown[] = "version unknown";
constexpr char kRootBlock[] = "\\";
// Paths longer than this are not asked for; the buffer doubles up to it.
constexpr DWORD kMaxPathLength = 32768;
constexpr DWORD kFirstPathLength = MAX_PATH;
} // namespace

CString FormatFileVersion(const FILE_VERSION& version)
{
    CString text;
    text.Format("v%d.%d.%d.%d", version.wParts[0], version.wParts[1], version.wParts[2], version.wParts[3]);
    return text;
}

bool CLibrary::Load(LPCSTR pszName)
{
    Free();
    if (pszName && *pszName)
        m_hModule.Attach(::LoadLibraryA(pszName));
    return IsLoaded();
}

bool CLibrary::Load(LPCWSTR pszName)
{
    Free();
    if (pszName && *pszName)
        m_hModule.Attach(::LoadLibraryW(pszName));
    return IsLoaded();
}

CString CLibrary::GetFileName() const
{
    if (!IsLoaded())
        return CString();
    for (DWORD nSize = kFirstPathLength; nSize <= kMaxPathLength; nSize *= 2)
    {
        CString path;
        const DWORD nLength = ::GetModuleFileNameA(m_hModule, path.GetBuffer(static_cast<int>(nSize)), nSize);
        // A full buffer may mean a cut path: try again with a larger one.
        if (nLength < nSize)
        {
            path.ReleaseBuffer(static_cast<int>(nLength));
            return path;
        }
    }
    return CString();
}

bool CLibrary::GetFileVersion(FILE_VERSION& version) const
{
    const CString path = GetFileName();
    if (path.IsEmpty())
        return false;
    DWORD dwHandle = 0;
    const DWORD nSize = ::GetFileVersionInfoSizeA(path, &dwHandle);
    if (nSize == 0)
        return false;
    std::vector<BYTE> block(nSize);
    if (!::GetFileVersionInfoA(path, 0, nSize, block.data()))
        return false;
    VS_FIXEDFILEINFO* pFixed = nullptr;
    UINT nFixedSize = 0;
    if (!::VerQueryValueA(block.data(), kRootBlock, reinterpret_cast<LPVOID*>(&pFixed), &nFixedSize) ||
        !pFixed || nFixedSize < sizeof(VS_FIXEDFILEINFO))
        return false;
    version = {{HIWORD(pFixed->dwFileVersionMS), LOWORD(pFixed->dwFileVersionMS),
                HIWORD(pFixed->dwFileVersionLS), LOWORD(pFixed->dwFileVersionLS)}};
    return true;
}

CString CLibrary::GetVersionText() const
{
    FILE_VERSION version{};
    return GetFileVersion(version) ? FormatFileVersion(version) : CString(kVersionUnknown);
}
