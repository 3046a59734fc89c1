#include <support/pellum/atomic_file.h>

#include <support/sondrel/diagnostic.h>

#include <platform/handles.h>
#include <platform/string_convert.h>

#include <string>

namespace
{

constexpr char kCategory[] = "PELLUM";
constexpr wchar_t kTempPrefix[] = L"vwt";

std::wstring DirectoryOf(const std::wstring& path)
{
    size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos)
        return L".";
    return separator == 0 ? path.substr(0, 1) : path.substr(0, separator);
}

} // namespace

bool ReadFileBytes(const wchar_t* path, std::vector<BYTE>& bytes)
{
    CHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return false;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart >= MAXDWORD)
        return false;
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    return bytes.empty() || (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) &&
                             got == bytes.size());
}

bool FileExists(const wchar_t* path)
{
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool WriteAll(HANDLE file, const void* data, DWORD size)
{
    DWORD written = 0;
    return WriteFile(file, data, size, &written, nullptr) && written == size;
}

bool WriteFileAtomically(const wchar_t* path, const ATOMIC_FILE_WRITER& writer)
{
    if (!path || !*path || !writer)
        return false;
    const std::string shown = WideToMultiByte(path);
    wchar_t temp[MAX_PATH];
    if (!GetTempFileNameW(DirectoryOf(path).c_str(), kTempPrefix, 0, temp))
    {
        CDiagnostic::Logf(kCategory, "WriteFileAtomically: no temporary file beside %s (%lu)", shown.c_str(),
                          GetLastError());
        return false;
    }
    bool written = false;
    DWORD error = ERROR_SUCCESS;
    {
        CHandle file(
            CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        written = file.IsValid() && writer(file) && FlushFileBuffers(file);
        error = GetLastError();
    }
    if (written && MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    if (written)
        error = GetLastError();
    DeleteFileW(temp);
    CDiagnostic::Logf(kCategory, "WriteFileAtomically: %s keeps its old content (%lu)", shown.c_str(), error);
    SetLastError(error);
    return false;
}

bool WriteFileAtomically(const char* path, const ATOMIC_FILE_WRITER& writer)
{
    if (!path)
        return false;
    return WriteFileAtomically(MultiByteToWide(path).c_str(), writer);
}

bool WriteFileAtomically(const char* path, const void* data, DWORD size)
{
    return WriteFileAtomically(path, [&](HANDLE file) { return WriteAll(file, data, size); });
}
